// Painter: the rasteriser behind every BView drawing call, over a pixel
// buffer the caller owns (a window's back buffer or a bitmap's bits).
//
// Shapes are drawn aliased with exact pixel coverage: a view coordinate c is
// the centre of pixel c, so an inclusive BRect (0, 0, 9, 9) fills exactly
// 10x10 pixels. cairo renders each shape as a coverage mask; the drawing mode,
// the pattern and the high/low colours are then combined per pixel by our own
// code, since cairo has no operator for most of the platform's modes. Text is
// laid out by pango under the process-wide text lock (see Font.h).
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <Region.h>

#include <memory>
#include <vector>

class BBitmap;

namespace BPrivate {

struct DrawState {
    rgb_color high = make_color(0, 0, 0);
    rgb_color low = make_color(255, 255, 255);
    drawing_mode mode = B_OP_COPY;
    source_alpha sourceAlpha = B_PIXEL_ALPHA;
    alpha_function alphaFunction = B_ALPHA_OVERLAY;
    float penSize = 1.0f;
    cap_mode lineCap = B_BUTT_CAP;
    join_mode lineJoin = B_MITER_JOIN;
    float miterLimit = B_DEFAULT_MITER_LIMIT;
    BFont font;
};

// One line of StrokeLineArray.
struct LineArrayEntry {
    BPoint start;
    BPoint end;
    rgb_color color;
};

class Painter {
public:
    // bits is borrowed; it must hold height rows of bytesPerRow bytes. The
    // spaces drawn into are B_RGB32, B_RGBA32, B_CMAP8 and B_GRAY8.
    Painter(uint8* bits, int32 width, int32 height, int32 bytesPerRow, color_space space);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool IsValid() const;

    // Target pixel = view coordinate + origin.
    void SetOrigin(BPoint origin);
    BPoint Origin() const { return fOrigin; }
    // In target pixels; NULL = the whole buffer. The region is copied.
    void SetClipping(const BRegion* clip);
    void SetState(const DrawState& state);
    const DrawState& State() const { return fState; }

    void StrokeLine(BPoint a, BPoint b, const pattern& p = B_SOLID_HIGH);
    void StrokeLineArray(const LineArrayEntry* lines, int32 count);
    void StrokeRect(BRect r, const pattern& p = B_SOLID_HIGH);
    void FillRect(BRect r, const pattern& p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect r, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
    void FillRoundRect(BRect r, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
    void StrokeEllipse(BRect r, const pattern& p = B_SOLID_HIGH);
    void FillEllipse(BRect r, const pattern& p = B_SOLID_HIGH);
    // Angles in degrees, counter-clockwise from 3 o'clock.
    void StrokeArc(BRect r, float start, float span, const pattern& p = B_SOLID_HIGH);
    void FillArc(BRect r, float start, float span, const pattern& p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
                       const pattern& p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);
    // region in view coordinates.
    void FillRegion(const BRegion& region, const pattern& p = B_SOLID_HIGH);
    // Inverts the colours of the pixels, whatever the drawing mode.
    void InvertRect(BRect r);

    // Draws length bytes of UTF-8 text (-1: up to the NUL) in the state's
    // font and high colour, over the pixels already there (no background in
    // any mode). Glyphs stand on the baseline's pixel row, the pen starting
    // at the left edge of its pixel; answers the pen position after the text.
    BPoint DrawString(const char* text, int32 length, BPoint baseline);

    // source in the bitmap's coordinates, destination in view coordinates;
    // scaled (nearest pixel) when their sizes differ.
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    // Repeats the bitmap over destination, a tile's left-top at tileOrigin.
    void DrawTiledBitmap(const BBitmap* bitmap, BRect destination, BPoint tileOrigin);

    // In target pixels, no origin; only the clipping applies to the
    // destination. Overlapping areas are safe.
    void CopyBits(BRect source, BRect destination);

private:
    struct Mask;
    struct Paint;

    // Pixel index of a view coordinate, and the target pixels an inclusive
    // view rect covers (invalid when empty).
    int32 PixelX(float x) const;
    int32 PixelY(float y) const;
    clipping_rect TargetRect(BRect viewRect) const;
    // The part of r inside the buffer and the clipping, as a bounding box.
    bool Visible(clipping_rect& r) const;
    // The target pixels of a shape's bounds grown by the pen.
    clipping_rect ShapeBounds(BRect viewBounds, bool stroked) const;

    Paint MakePaint(const pattern& p) const;
    void Composite(const Mask& mask, const Paint& paint);
    void FillSpan(uint8* row, int32 y, int32 x0, int32 x1, const Paint& paint);
    void ShadePixel(uint8* pixel, int32 x, int32 y, uint8 coverage, const Paint& paint);
    void FillTarget(clipping_rect r, const Paint& paint);
    void ThinLine(Mask& mask, int32 x0, int32 y0, int32 x1, int32 y1);
    void StrokePath(const std::vector<BPoint>& points, bool closed, const pattern& p);
    void PathShape(BRect bounds, bool stroked, const pattern& p, int kind, float a, float b);
    void DrawBitmapPixels(const BBitmap* bitmap, clipping_rect source, clipping_rect destination,
                          bool tiled, int32 tileX, int32 tileY);
    bool TextFastPath() const;
    void EnsureCairo();

    uint8* fBits; // borrowed
    int32 fWidth;
    int32 fHeight;
    int32 fBytesPerRow;
    color_space fSpace;
    BPoint fOrigin;
    std::vector<clipping_rect> fClipRects; // target pixels, inside the buffer
    clipping_rect fClipFrame;
    DrawState fState;
    const color_map* fMap;

    // The cairo context over the whole buffer for text on B_RGB32, made on
    // first use; its clip follows fClipRects.
    struct CairoTarget;
    std::unique_ptr<CairoTarget> fCairo;
    bool fCairoClipValid = false;
};

} // namespace BPrivate
