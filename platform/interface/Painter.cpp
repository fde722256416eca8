/*
 * Draws lines, shapes, text and bitmaps into a pixel buffer supplied by the caller, under an
 * origin, a set of clip rectangles and a drawing state. Rectangular fills go to the pixels by way
 * of FillTarget and FillSpan. Other shapes are first rasterised into a coverage mask, by cairo or
 * by ThinLine, and Composite then applies pattern and drawing mode once per covered pixel. Text is
 * drawn by cairo straight into the buffer where format and mode allow it, and through a mask
 * otherwise. Clip rectangles are kept within the buffer, and the pixel loops rely on that.
 */
#include "Painter.h"

#include "PixelAccess.h"
#include "TextEngine.h"

#include <Bitmap.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BPrivate {

namespace {

// Coordinates beyond this are clamped before they become pixel indexes, so
// that no integer arithmetic on them can overflow.
constexpr double kCoordinateLimit = 1 << 24;

// Rounds to the nearest pixel with halves going up: 2.5 gives 3 and -2.5 gives -2. NaN has to be
// caught first, as clamping would pass it on to the integer conversion.
int32 to_pixel(double value) {
    if (!(value == value))
        return 0; // NaN
    value = std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
    return static_cast<int32>(std::floor(value + 0.5));
}

// Edges are inclusive, so left equal to right is one pixel wide, and {0, 0, -1, -1} serves as the
// empty rectangle.
bool is_empty(const clipping_rect& r) {
    return r.left > r.right || r.top > r.bottom;
}

// Rectangles that do not meet give a result with crossed edges, which is_empty recognises: 0 to 3
// with 5 to 8 gives left 5 and right 3.
clipping_rect intersect(const clipping_rect& a, const clipping_rect& b) {
    return clipping_rect{std::max(a.left, b.left), std::max(a.top, b.top),
                         std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

clipping_rect grow(clipping_rect r, int32 by) {
    return clipping_rect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

BRect normalized(BRect r) {
    return BRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

// The pattern repeats every 8 pixels and is anchored to the buffer, so neighbouring shapes join
// without a seam. The highest bit is the leftmost pixel: x = 9 uses column 1, bit 6.
bool pattern_bit(const pattern& p, int32 x, int32 y) {
    return ((p.data[y & 7] >> (7 - (x & 7))) & 1) != 0;
}

// amount runs from 0, which gives from, to 255, which gives to. The 127 rounds to nearest: from 0
// to 100 by 128 is 12927 / 255 = 50.
uint8 mix(uint8 from, uint8 to, uint32 amount) {
    return static_cast<uint8>((from * (255 - amount) + to * amount + 127) / 255);
}

rgb_color mix(rgb_color from, rgb_color to, uint32 amount) {
    return rgb_color{mix(from.red, to.red, amount), mix(from.green, to.green, amount),
                     mix(from.blue, to.blue, amount), mix(from.alpha, to.alpha, amount)};
}

// The weights add up to 256, so the result runs from 0 to 65280. It serves to compare brightness
// and is not scaled back to a byte.
int luma(rgb_color c) {
    return c.red * 77 + c.green * 150 + c.blue * 29;
}

bool same_rgb(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The drawing mode's colour for a target pixel d drawn with source s; false
// leaves the pixel as it is.
bool combine(const DrawState& state, rgb_color d, rgb_color s, rgb_color* out) {
    // B_OP_ERASE ignores the source, and the modes that calculate with the target's channels keep
    // the target's alpha. A mode not listed falls out of the switch and leaves the pixel alone.
    switch (state.mode) {
    case B_OP_COPY:
    case B_OP_OVER:
        *out = s;
        return true;
    case B_OP_ERASE:
        *out = state.low;
        return true;
    case B_OP_INVERT:
        *out = rgb_color{static_cast<uint8>(255 - d.red), static_cast<uint8>(255 - d.green),
                         static_cast<uint8>(255 - d.blue), d.alpha};
        return true;
    case B_OP_ADD:
        *out = rgb_color{static_cast<uint8>(std::min(255, d.red + s.red)),
                         static_cast<uint8>(std::min(255, d.green + s.green)),
                         static_cast<uint8>(std::min(255, d.blue + s.blue)), d.alpha};
        return true;
    case B_OP_SUBTRACT:
        *out = rgb_color{static_cast<uint8>(std::max(0, d.red - s.red)),
                         static_cast<uint8>(std::max(0, d.green - s.green)),
                         static_cast<uint8>(std::max(0, d.blue - s.blue)), d.alpha};
        return true;
    // The average rounds up: 10 and 13 give (10 + 13 + 1) / 2 = 12.
    case B_OP_BLEND:
        *out = rgb_color{static_cast<uint8>((d.red + s.red + 1) / 2),
                         static_cast<uint8>((d.green + s.green + 1) / 2),
                         static_cast<uint8>((d.blue + s.blue + 1) / 2), d.alpha};
        return true;
    // Picks one of the two colours whole rather than channel by channel; at equal brightness the
    // target stays.
    case B_OP_MIN:
        *out = luma(s) < luma(d) ? s : d;
        return true;
    case B_OP_MAX:
        *out = luma(s) > luma(d) ? s : d;
        return true;
    // Exchanges the high and low colours where they occur and skips all other pixels, so drawing
    // the same shape twice brings the pixels' colours back.
    case B_OP_SELECT:
        if (same_rgb(d, state.high))
            *out = state.low;
        else if (same_rgb(d, state.low))
            *out = state.high;
        else
            return false;
        return true;
    case B_OP_ALPHA: {
        // The blending weight is either one value for the whole drawing, the high colour's alpha,
        // or each source pixel's own. In composite mode the target's alpha grows with it: 128 over
        // 255 gives 128 + 255 * 127 / 255 = 255.
        const uint32 alpha = state.sourceAlpha == B_CONSTANT_ALPHA ? state.high.alpha : s.alpha;
        rgb_color result = mix(d, s, alpha);
        result.alpha = state.alphaFunction == B_ALPHA_COMPOSITE
                           ? static_cast<uint8>(alpha + d.alpha * (255 - alpha) / 255)
                           : d.alpha;
        *out = result;
        return true;
    }
    }
    return false;
}

// cairo has three caps, and whatever is neither round nor square becomes butt.
cairo_line_cap_t cairo_cap(cap_mode cap) {
    switch (cap) {
    case B_ROUND_CAP:
        return CAIRO_LINE_CAP_ROUND;
    case B_SQUARE_CAP:
        return CAIRO_LINE_CAP_SQUARE;
    case B_BUTT_CAP:
        break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

// cairo has three joins as well: B_BUTT_JOIN is drawn as bevel and B_SQUARE_JOIN as miter.
cairo_line_join_t cairo_join(join_mode join) {
    switch (join) {
    case B_ROUND_JOIN:
        return CAIRO_LINE_JOIN_ROUND;
    case B_BEVEL_JOIN:
    case B_BUTT_JOIN:
        return CAIRO_LINE_JOIN_BEVEL;
    case B_MITER_JOIN:
    case B_SQUARE_JOIN:
        break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

// The formats accepted for both the target buffer and the bitmaps drawn into it. They take 1 or 4
// bytes per pixel, which FillSpan depends on.
bool drawable_space(color_space space) {
    return space == B_RGB32 || space == B_RGBA32 || space == B_CMAP8 || space == B_GRAY8;
}

// cairo keeps coordinates in 24.8 fixed point, so paths far outside the
// buffer are cut to the mask (plus a margin) by our own code first.
constexpr double kHugeCoordinate = 1 << 21;

struct DevicePoint {
    double x;
    double y;
};

bool any_huge(const std::vector<DevicePoint>& points) {
    for (const DevicePoint& p : points) {
        if (std::fabs(p.x) > kHugeCoordinate || std::fabs(p.y) > kHugeCoordinate)
            return true;
    }
    return false;
}

// Sutherland-Hodgman against the box [low, high] on both axes.
std::vector<DevicePoint> clip_polygon(std::vector<DevicePoint> points, double lowX, double lowY,
                                      double highX, double highY) {
    // One pass per box side, in the order left, right, top, bottom, each working on the result of
    // the one before. A polygon wholly beyond one side becomes empty and ends the loop.
    for (int edge = 0; edge < 4 && !points.empty(); edge++) {
        auto inside = [&](const DevicePoint& p) {
            switch (edge) {
            case 0:
                return p.x >= lowX;
            case 1:
                return p.x <= highX;
            case 2:
                return p.y >= lowY;
            default:
                return p.y <= highY;
            }
        };
        // Called just for an edge with one end on either side of the limit, so the divisor is not
        // zero. From x = -10 to 30 with the limit at 0, t is 10 / 40 = 0.25.
        auto cut = [&](const DevicePoint& a, const DevicePoint& b) {
            double t;
            switch (edge) {
            case 0:
                t = (lowX - a.x) / (b.x - a.x);
                break;
            case 1:
                t = (highX - a.x) / (b.x - a.x);
                break;
            case 2:
                t = (lowY - a.y) / (b.y - a.y);
                break;
            default:
                t = (highY - a.y) / (b.y - a.y);
                break;
            }
            return DevicePoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        std::vector<DevicePoint> result;
        for (size_t i = 0; i < points.size(); i++) {
            const DevicePoint& current = points[i];
            // The point before the first is the last one, so the points are treated as a closed
            // ring.
            const DevicePoint& previous = points[(i + points.size() - 1) % points.size()];
            if (inside(current)) {
                if (!inside(previous))
                    result.push_back(cut(previous, current));
                result.push_back(current);
            } else if (inside(previous)) {
                result.push_back(cut(previous, current));
            }
        }
        points = std::move(result);
    }
    return points;
}

// Adds the polygon or polyline (device coordinates) to cr's path, cut to a
// box around the mask when it reaches far outside.
void add_device_path(cairo_t* cr, const std::vector<DevicePoint>& points, bool closed, double width,
                     double height, double margin) {
    // The points are already in device coordinates, so the current transform must not apply to
    // them. Restoring it afterwards does not disturb the path, which cairo keeps outside the saved
    // state.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double lowX = -margin, lowY = -margin, highX = width + margin, highY = height + margin;
    if (!any_huge(points)) {
        for (size_t i = 0; i < points.size(); i++) {
            if (i == 0)
                cairo_move_to(cr, points[i].x, points[i].y);
            else
                cairo_line_to(cr, points[i].x, points[i].y);
        }
        if (closed)
            cairo_close_path(cr);
    } else if (closed) {
        // Clipping adds edges that run along the box. They lie margin pixels outside the mask, and
        // the callers choose a margin wider than the pen, so stroking these edges leaves no line
        // in the mask.
        const std::vector<DevicePoint> clipped = clip_polygon(points, lowX, lowY, highX, highY);
        for (size_t i = 0; i < clipped.size(); i++) {
            if (i == 0)
                cairo_move_to(cr, clipped[i].x, clipped[i].y);
            else
                cairo_line_to(cr, clipped[i].x, clipped[i].y);
        }
        if (!clipped.empty())
            cairo_close_path(cr);
    } else {
        // Each segment on its own, cut by Liang-Barsky.
        for (size_t i = 0; i + 1 < points.size(); i++) {
            DevicePoint a = points[i], b = points[i + 1];
            double t0 = 0.0, t1 = 1.0;
            // t0 and t1 bound the part of the segment inside the box. A negative pp means the
            // segment enters across that side and raises t0; a positive one means it leaves and
            // lowers t1. For a.x = -100, dx = 400 and lowX = -4, t is -96 / -400 = 0.24, which is
            // x = -4.
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double pp[4] = {-dx, dx, -dy, dy};
            const double qq[4] = {a.x - lowX, highX - a.x, a.y - lowY, highY - a.y};
            bool visible = true;
            for (int k = 0; k < 4 && visible; k++) {
                // A segment parallel to a side is kept or dropped by its position alone; dividing
                // would be a division by zero.
                if (pp[k] == 0) {
                    visible = qq[k] >= 0;
                } else {
                    const double t = qq[k] / pp[k];
                    if (pp[k] < 0)
                        t0 = std::max(t0, t);
                    else
                        t1 = std::min(t1, t);
                }
            }
            if (!visible || t0 > t1)
                continue;
            // Each cut segment starts a path of its own, so in this branch segments are not joined
            // to each other.
            cairo_move_to(cr, a.x + t0 * dx, a.y + t0 * dy);
            cairo_line_to(cr, a.x + t1 * dx, a.y + t1 * dy);
        }
    }
    cairo_restore(cr);
}

bool finite_point(const BPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// A coverage mask over a box of target pixels: 0 leaves a pixel, 255 paints
// it fully. Shapes are rasterised into it (aliased, so 0 or 255), text with
// its antialiasing.
struct Painter::Mask {
    clipping_rect bounds{0, 0, -1, -1};
    int32 width = 0;
    int32 height = 0;
    int32 stride = 0;
    std::vector<uint8> data;

    // The box must not be empty, which callers ensure by passing it through Visible first. That
    // also limits the mask to the clip frame, however large the shape is.
    explicit Mask(clipping_rect box) : bounds(box) {
        width = box.right - box.left + 1;
        height = box.bottom - box.top + 1;
        // cairo asks for aligned rows, so stride can exceed width and rows must be stepped by
        // stride.
        stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
        data.assign(static_cast<size_t>(stride) * height, 0);
    }
    // y is a buffer row, not a row of the mask. The columns are not shifted: callers take
    // bounds.left off themselves.
    uint8* Row(int32 y) { return data.data() + static_cast<size_t>(y - bounds.top) * stride; }
    const uint8* Row(int32 y) const {
        return data.data() + static_cast<size_t>(y - bounds.top) * stride;
    }
    // Pixels outside the box are dropped silently, which lets ThinLine run past the mask's edges.
    void Set(int32 x, int32 y) {
        if (x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom)
            Row(y)[x - bounds.left] = 255;
    }
    void SetRect(clipping_rect r) {
        r = intersect(r, bounds);
        // The emptiness test in the loop matters for a rectangle that has rows but no columns,
        // where the length given to memset would not be positive.
        for (int32 y = r.top; y <= r.bottom && !is_empty(r); y++)
            std::memset(Row(y) + (r.left - bounds.left), 255, r.right - r.left + 1);
    }
};

// cairo drawing into a mask, aliased; user space is the view's coordinates,
// with a view coordinate c at the centre (c + 0.5) of its pixel.
class MaskCanvas {
public:
    // Draws into memory owned by the mask, so the mask must outlive the canvas. dx and dy shift
    // user space; callers with points in mask coordinates pass 0. Switching antialiasing off here
    // affects shapes, while text takes its setting from the font options.
    MaskCanvas(uint8* data, int32 width, int32 height, int32 stride, double dx, double dy) {
        fSurface =
            cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A8, width, height, stride);
        fCairo = cairo_create(fSurface);
        cairo_set_antialias(fCairo, CAIRO_ANTIALIAS_NONE);
        cairo_translate(fCairo, dx, dy);
        cairo_set_source_rgba(fCairo, 0, 0, 0, 1);
    }
    ~MaskCanvas() {
        cairo_destroy(fCairo);
        // cairo may hold back drawing until a flush, so the mask's bytes may be read or written
        // directly only after the canvas is gone. The callers end its scope before they do so.
        cairo_surface_flush(fSurface);
        cairo_surface_destroy(fSurface);
    }
    // A copy would release the same surface and context a second time.
    MaskCanvas(const MaskCanvas&) = delete;
    MaskCanvas& operator=(const MaskCanvas&) = delete;
    cairo_t* operator*() const { return fCairo; }

private:
    cairo_surface_t* fSurface;
    cairo_t* fCairo;
};

// What one drawing call needs to colour a pixel, worked out once by MakePaint instead of per
// pixel. It goes with the drawing mode of that moment and must not be kept across a mode change.
struct Painter::Paint {
    rgb_color high;
    rgb_color low;
    pattern pat;
    bool solidHigh; // every bit set: no pattern lookups
    bool lowDraws;  // whether the mode paints the pattern's low bits
};

// Owns a cairo surface laid over the target buffer and its context, and releases the context
// before the surface it draws on.
struct Painter::CairoTarget {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~CairoTarget() {
        if (cr != nullptr)
            cairo_destroy(cr);
        if (surface != nullptr)
            cairo_surface_destroy(surface);
    }
};

Painter::Painter(uint8* bits, int32 width, int32 height, int32 bytesPerRow, color_space space)
    : fBits(bits), fWidth(width), fHeight(height), fBytesPerRow(bytesPerRow), fSpace(space),
      fMap(system_colors()) {
    // A buffer that cannot be drawn to is turned into a null one of size 0, and the drawing calls
    // then find nothing visible and return. The row length is compared in 64 bits, since width
    // times pixel size could overflow 32.
    if (fBits == nullptr || width <= 0 || height <= 0 || !drawable_space(space) ||
        static_cast<int64>(bytesPerRow) <
            static_cast<int64>(width) * static_cast<int64>(bytes_per_pixel(space))) {
        fBits = nullptr;
        fWidth = fHeight = 0;
    }
    // The initial clip is the whole buffer, or no rectangle at all if the buffer was refused.
    SetClipping(nullptr);
}

Painter::~Painter() = default;

bool Painter::IsValid() const {
    return fBits != nullptr;
}

// An origin that is not finite is ignored and the previous one stays in force.
void Painter::SetOrigin(BPoint origin) {
    if (std::isfinite(origin.x) && std::isfinite(origin.y))
        fOrigin = origin;
}

// The region is in buffer pixels and is not moved by the origin. NULL opens the whole buffer,
// whereas an empty region shuts off all drawing.
void Painter::SetClipping(const BRegion* clip) {
    fClipRects.clear();
    const clipping_rect buffer{0, 0, fWidth - 1, fHeight - 1};
    if (fBits != nullptr) {
        if (clip == nullptr) {
            fClipRects.push_back(buffer);
        } else {
            for (int32 i = 0; i < clip->CountRects(); i++) {
                // Cutting to the buffer here is what keeps the later loops inside fBits; they
                // index it without a check of their own.
                const clipping_rect r = intersect(clip->RectAtInt(i), buffer);
                if (!is_empty(r))
                    fClipRects.push_back(r);
            }
        }
    }
    // The frame is the bounding box of the clip rectangles and a first, coarse test. A pixel
    // inside it may still lie between the rectangles.
    fClipFrame = clipping_rect{0, 0, -1, -1};
    for (const clipping_rect& r : fClipRects) {
        if (is_empty(fClipFrame))
            fClipFrame = r;
        else
            fClipFrame = clipping_rect{
                std::min(fClipFrame.left, r.left), std::min(fClipFrame.top, r.top),
                std::max(fClipFrame.right, r.right), std::max(fClipFrame.bottom, r.bottom)};
    }
    // The cairo context keeps its own copy of the clip, which is now stale; DrawString rebuilds it
    // before the next direct text.
    fCairoClipValid = false;
}

void Painter::SetState(const DrawState& state) {
    fState = state;
    // The negated test catches NaN as well as negative sizes. Size 0 is kept and drawn as a
    // one-pixel line, and the upper limit keeps margins and masks calculable.
    if (!(fState.penSize >= 0.0f) || !std::isfinite(fState.penSize))
        fState.penSize = 1.0f;
    fState.penSize = std::min(fState.penSize, 10000.0f);
}

// The origin is added before rounding. With x = 2.25 and an origin of 0.25 the sum 2.5 becomes
// pixel 3, while rounding each alone would give 2.
int32 Painter::PixelX(float x) const {
    return to_pixel(static_cast<double>(x) + fOrigin.x);
}

int32 Painter::PixelY(float y) const {
    return to_pixel(static_cast<double>(y) + fOrigin.y);
}

// The result includes its right and bottom pixels, so a rectangle from 0 to 9 covers ten columns.
clipping_rect Painter::TargetRect(BRect viewRect) const {
    if (!viewRect.IsValid())
        return clipping_rect{0, 0, -1, -1};
    return clipping_rect{PixelX(viewRect.left), PixelY(viewRect.top), PixelX(viewRect.right),
                         PixelY(viewRect.bottom)};
}

// Shrinks r to the clip frame as well as testing it. A caller that needs the shape's full extent
// later has to keep a copy.
bool Painter::Visible(clipping_rect& r) const {
    if (fBits == nullptr || is_empty(r) || is_empty(fClipFrame))
        return false;
    r = intersect(r, fClipFrame);
    return !is_empty(r);
}

clipping_rect Painter::ShapeBounds(BRect viewBounds, bool stroked) const {
    clipping_rect r = TargetRect(normalized(viewBounds));
    // Half the pen on either side of the path plus a pixel for rounding: a pen of 5 gives 3 + 1 =
    // 4. A fill needs just the one pixel.
    const int32 margin = stroked ? static_cast<int32>(std::ceil(fState.penSize / 2.0f)) + 1 : 1;
    return grow(r, margin);
}

void Painter::ShadePixel(uint8* pixel, int32 x, int32 y, uint8 coverage, const Paint& paint) {
    const bool high = paint.solidHigh || pattern_bit(paint.pat, x, y);
    // A low pattern bit in a mode that leaves these alone, such as B_OP_OVER, keeps the pixel.
    if (!high && !paint.lowDraws)
        return;
    const rgb_color source = high ? paint.high : paint.low;
    const rgb_color target = read_pixel(fSpace, pixel, fMap);
    rgb_color result;
    if (!combine(fState, target, source, &result))
        return;
    // Coverage is applied after the drawing mode: a half-covered glyph edge ends up halfway
    // between the old pixel and what the mode would have made of it.
    if (coverage < 255)
        result = mix(target, result, coverage);
    write_pixel(fSpace, pixel, result, fMap);
}

// Paints the pixels x0 to x1, both included, of a row that is already clipped. The three modes
// tested first do not depend on the old pixel, so a pattern row of one colour can be written
// without reading the target.
void Painter::FillSpan(uint8* row, int32 y, int32 x0, int32 x1, const Paint& paint) {
    const size_t pixelSize = bytes_per_pixel(fSpace);
    const drawing_mode mode = fState.mode;
    if (mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_ERASE) {
        // A row of the pattern that is all high or all low paints one colour.
        const uint8 bits = paint.solidHigh ? 0xff : paint.pat.data[y & 7];
        // An all-high row paints the high colour, or the low one when erasing. An all-low row
        // paints low in B_OP_COPY and nothing in the other two. A mixed row leaves color null and
        // goes through the loop at the end.
        const rgb_color* color = nullptr;
        if (bits == 0xff)
            color = mode == B_OP_ERASE ? &fState.low : &paint.high;
        else if (bits == 0x00 && mode == B_OP_COPY)
            color = &paint.low;
        else if (bits == 0x00)
            return;
        if (color != nullptr) {
            uint8 value[4];
            write_pixel(fSpace, value, *color, fMap);
            uint8* p = row + static_cast<size_t>(x0) * pixelSize;
            const int32 count = x1 - x0 + 1;
            if (pixelSize == 1) {
                std::memset(p, value[0], static_cast<size_t>(count));
            } else {
                // One pixel, then ever larger copies of what is done: a row of
                // a window erases in a handful of memcpy calls.
                std::memcpy(p, value, 4);
                // For 100 pixels done goes 4, 8, 16, 32, 64, 128, 256, 400, which is seven copies
                // after the first pixel. chunk never exceeds done, so source and destination of a
                // copy do not overlap.
                size_t done = 4;
                const size_t total = static_cast<size_t>(count) * 4;
                while (done < total) {
                    const size_t chunk = std::min(done, total - done);
                    std::memcpy(p + done, p, chunk);
                    done += chunk;
                }
            }
            return;
        }
    }
    uint8* p = row + static_cast<size_t>(x0) * pixelSize;
    for (int32 x = x0; x <= x1; x++, p += pixelSize)
        ShadePixel(p, x, y, 255, paint);
}

void Painter::FillTarget(clipping_rect r, const Paint& paint) {
    if (!Visible(r))
        return;
    // A pixel must lie in one clip rectangle at most, since modes such as B_OP_INVERT or B_OP_ADD
    // would otherwise act on it twice. The rectangles of a BRegion do not overlap.
    for (const clipping_rect& clip : fClipRects) {
        const clipping_rect part = intersect(clip, r);
        if (is_empty(part))
            continue;
        for (int32 y = part.top; y <= part.bottom; y++)
            FillSpan(fBits + static_cast<size_t>(y) * fBytesPerRow, y, part.left, part.right,
                     paint);
    }
}

// Turns a mask into pixels. Each covered pixel is painted once, however many strokes or edges set
// it, which is why outlines that cross themselves stay right in modes such as B_OP_INVERT.
void Painter::Composite(const Mask& mask, const Paint& paint) {
    const size_t pixelSize = bytes_per_pixel(fSpace);
    for (const clipping_rect& clip : fClipRects) {
        const clipping_rect part = intersect(clip, mask.bounds);
        if (is_empty(part))
            continue;
        for (int32 y = part.top; y <= part.bottom; y++) {
            // Shifted so that the row can be indexed by the buffer's x. The loop stays within
            // part, and so within the mask.
            const uint8* coverage = mask.Row(y) - mask.bounds.left;
            uint8* row = fBits + static_cast<size_t>(y) * fBytesPerRow;
            for (int32 x = part.left; x <= part.right;) {
                if (coverage[x] == 0) {
                    x++;
                } else if (coverage[x] == 255) {
                    // Runs of full coverage are gathered so that FillSpan can write them at once;
                    // the limit is tested before the next byte is read.
                    int32 end = x;
                    while (end < part.right && coverage[end + 1] == 255)
                        end++;
                    FillSpan(row, y, x, end, paint);
                    x = end + 1;
                } else {
                    ShadePixel(row + x * pixelSize, x, y, coverage[x], paint);
                    x++;
                }
            }
        }
    }
}

// Bresenham's line between two target pixels, both ends included. Very long
// lines are first cut to the mask, so their cost follows what is visible.
void Painter::ThinLine(Mask& mask, int32 x0, int32 y0, int32 x1, int32 y1) {
    // One pixel larger than the mask, so that cut ends fall on or beyond its border, where Set
    // discards what lies outside.
    const clipping_rect box = grow(mask.bounds, 1);
    // A mask of 100 by 50 pixels cuts lines longer than 600 pixels; shorter ones are stepped
    // through in full. Coordinates come from to_pixel, and its limit keeps these differences
    // within 32 bits.
    if (std::max(std::abs(x1 - x0), std::abs(y1 - y0)) > 4 * (mask.width + mask.height)) {
        // Liang-Barsky against the mask box.
        double t0 = 0.0, t1 = 1.0;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {static_cast<double>(x0 - box.left),
                             static_cast<double>(box.right - x0), static_cast<double>(y0 - box.top),
                             static_cast<double>(box.bottom - y0)};
        for (int i = 0; i < 4; i++) {
            if (p[i] == 0) {
                if (q[i] < 0)
                    return;
            } else {
                const double t = q[i] / p[i];
                if (p[i] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
            }
        }
        if (t0 > t1)
            return;
        const int32 nx0 = to_pixel(x0 + t0 * dx), ny0 = to_pixel(y0 + t0 * dy);
        const int32 nx1 = to_pixel(x0 + t1 * dx), ny1 = to_pixel(y0 + t1 * dy);
        x0 = nx0;
        y0 = ny0;
        x1 = nx1;
        y1 = ny1;
    }
    const int32 dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32 dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // error weighs the steps in x against those in y, with dy held negative. From (0, 0) to (3, 1)
    // it starts at 3 - 1 = 2 and the pixels set are (0, 0), (1, 0), (2, 1) and (3, 1).
    int32 error = dx + dy;
    while (true) {
        mask.Set(x0, y0);
        // Tested after setting the pixel, so the last one is included and a line of no length
        // still sets one.
        if (x0 == x1 && y0 == y1)
            break;
        const int32 e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void Painter::StrokeLine(BPoint a, BPoint b, const pattern& p) {
    StrokePath({a, b}, false, p);
}

void Painter::StrokeLineArray(const LineArrayEntry* lines, int32 count) {
    if (lines == nullptr || count <= 0)
        return;
    // Just the high colour changes from line to line; pen and mode apply to all of them. The saved
    // state brings back the caller's colour.
    const DrawState saved = fState;
    for (int32 i = 0; i < count; i++) {
        fState.high = lines[i].color;
        StrokePath({lines[i].start, lines[i].end}, false, B_SOLID_HIGH);
    }
    fState = saved;
}

// The common path for lines, polygons and thick rectangles. Pens up to 1 are drawn pixel by pixel
// with ThinLine, thicker ones by cairo. One point that is not finite drops the whole path.
void Painter::StrokePath(const std::vector<BPoint>& points, bool closed, const pattern& p) {
    if (fBits == nullptr || points.empty())
        return;
    for (const BPoint& point : points) {
        if (!finite_point(point))
            return;
    }
    BRect bounds(points[0], points[0]);
    for (const BPoint& point : points)
        bounds = bounds | BRect(point, point);
    clipping_rect box = ShapeBounds(bounds, true);
    // A miter join can reach past the half pen width allowed so far, up to the miter limit times
    // half the pen: a pen of 4 with limit 10 adds 20 pixels. Without this the mask would cut off
    // the spikes.
    if (fState.lineJoin == B_MITER_JOIN && fState.penSize > 1.0f && points.size() > 2)
        box = grow(box, static_cast<int32>(std::ceil(fState.penSize * fState.miterLimit / 2.0f)));
    if (!Visible(box))
        return;
    Mask mask(box);
    if (fState.penSize <= 1.0f) {
        // A closed path has one edge more, from the last point back to the first. At least one
        // edge is drawn, so that a single point gives one pixel.
        const size_t edges = closed ? points.size() : points.size() - 1;
        for (size_t i = 0; i < std::max<size_t>(edges, 1); i++) {
            const BPoint& from = points[i % points.size()];
            const BPoint& to = points[(i + 1) % points.size()];
            ThinLine(mask, PixelX(from.x), PixelY(from.y), PixelX(to.x), PixelY(to.y));
        }
    } else {
        // Moves view coordinates into the mask, with the half placing a coordinate at its pixel's
        // centre: x = 10 in a box starting at 8 becomes 2.5, the middle of column 2.
        const double dx = fOrigin.x - box.left + 0.5, dy = fOrigin.y - box.top + 0.5;
        std::vector<DevicePoint> device;
        device.reserve(points.size());
        for (const BPoint& point : points)
            device.push_back(DevicePoint{point.x + dx, point.y + dy});
        const bool dot = points.size() == 1 || (points.size() == 2 && points[0] == points[1]);
        if (!closed && !dot && fState.lineCap == B_BUTT_CAP) {
            // Lines include both end pixels, as thin lines do: butt ends
            // reach the outer edges of those pixels.
            auto extend = [](DevicePoint& end, const DevicePoint& toward) {
                // Moves the end half a pixel away from its neighbour. A line from 2 to 6 runs
                // between the centres 2.5 and 6.5 and becomes 2.0 to 7.0, which covers five
                // pixels. If both points coincide there is no direction and the end stays.
                const double lx = end.x - toward.x, ly = end.y - toward.y;
                const double length = std::hypot(lx, ly);
                if (length > 0) {
                    end.x += 0.5 * lx / length;
                    end.y += 0.5 * ly / length;
                }
            };
            extend(device.front(), device[1]);
            extend(device.back(), device[device.size() - 2]);
        }
        MaskCanvas canvas(mask.data.data(), mask.width, mask.height, mask.stride, 0, 0);
        cairo_t* cr = *canvas;
        cairo_set_line_width(cr, fState.penSize);
        cairo_set_line_cap(cr, cairo_cap(fState.lineCap));
        cairo_set_line_join(cr, cairo_join(fState.lineJoin));
        cairo_set_miter_limit(cr, std::max(1.0f, fState.miterLimit));
        // The margin lies beyond the reach of the pen, so box edges added by clipping stay out of
        // the mask.
        add_device_path(cr, device, closed, mask.width, mask.height, fState.penSize + 4);
        if (dot) {
            // A zero-length line still shows as a dot of the pen's size.
            cairo_set_line_cap(cr, fState.lineCap == B_ROUND_CAP ? CAIRO_LINE_CAP_ROUND
                                                                 : CAIRO_LINE_CAP_SQUARE);
        }
        cairo_stroke(cr);
    }
    Composite(mask, MakePaint(p));
}

// The switch decides what low pattern bits do: in the modes of the first group they paint the low
// colour, in those of the second they leave the pixel untouched.
Painter::Paint Painter::MakePaint(const pattern& p) const {
    bool lowDraws = false;
    switch (fState.mode) {
    case B_OP_COPY:
    case B_OP_ADD:
    case B_OP_SUBTRACT:
    case B_OP_BLEND:
    case B_OP_MIN:
    case B_OP_MAX:
    case B_OP_ALPHA:
        lowDraws = true;
        break;
    case B_OP_OVER:
    case B_OP_ERASE:
    case B_OP_INVERT:
    case B_OP_SELECT:
        break;
    }
    return Paint{fState.high, fState.low, p, p == B_SOLID_HIGH, lowDraws};
}

void Painter::StrokeRect(BRect r, const pattern& p) {
    if (!r.IsValid() || fBits == nullptr)
        return;
    if (fState.penSize > 1.0f) {
        const std::vector<BPoint> corners = {r.LeftTop(), r.RightTop(), r.RightBottom(),
                                             r.LeftBottom()};
        // Square corners are wanted whatever join is set, so the join is switched for this one
        // path and then put back.
        const join_mode join = fState.lineJoin;
        fState.lineJoin = B_MITER_JOIN;
        StrokePath(corners, true, p);
        fState.lineJoin = join;
        return;
    }
    const clipping_rect outline = TargetRect(r);
    // Visible shrinks box, while outline keeps the true edges. Drawing the sides from the shrunken
    // box would put lines along the clip frame.
    clipping_rect box = outline;
    if (!Visible(box))
        return;
    Mask mask(box);
    // The corner pixels belong to two sides each. Setting them twice in the mask is harmless,
    // whereas filling four rectangles directly would invert or add to them twice.
    mask.SetRect({outline.left, outline.top, outline.right, outline.top});
    mask.SetRect({outline.left, outline.bottom, outline.right, outline.bottom});
    mask.SetRect({outline.left, outline.top, outline.left, outline.bottom});
    mask.SetRect({outline.right, outline.top, outline.right, outline.bottom});
    Composite(mask, MakePaint(p));
}

void Painter::FillRect(BRect r, const pattern& p) {
    if (!r.IsValid())
        return;
    FillTarget(TargetRect(r), MakePaint(p));
}

// kind: 0 round rect (a, b radii), 1 ellipse, 2 arc (a start, b span).
void Painter::PathShape(BRect r, bool stroked, const pattern& p, int kind, float a, float b) {
    // The common path for round rectangles, ellipses and arcs: the outline becomes a polygon in
    // mask coordinates, which cairo strokes or fills.
    if (fBits == nullptr || !r.IsValid() || !finite_point(r.LeftTop()) ||
        !finite_point(r.RightBottom()))
        return;
    clipping_rect box = ShapeBounds(r, stroked);
    if (!Visible(box))
        return;
    // Fills cover the pixels of the inclusive rect, out to their edges;
    // strokes run through the centres of its outer pixels.
    const double outward = stroked ? 0.0 : 0.5;
    // For a rectangle from 0 to 9 and a mask starting at 0, a fill spans 0 to 10, ten whole
    // pixels, and a stroke runs from 0.5 to 9.5.
    const double dx = fOrigin.x - box.left + 0.5, dy = fOrigin.y - box.top + 0.5;
    const double left = r.left - outward + dx, top = r.top - outward + dy;
    const double right = r.right + outward + dx, bottom = r.bottom + outward + dy;
    const double width = right - left, height = bottom - top;
    // Without width or height there is no curve to follow, so the diagonal of the rectangle stands
    // in for the shape.
    if (stroked && (width < 0.5 || height < 0.5)) {
        // A shape flattened to a line.
        StrokePath({r.LeftTop(), r.RightBottom()}, false, p);
        return;
    }
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;

    // The outline as a polygon in device coordinates: cairo would flatten
    // the curves the same way, and a polygon can be cut when it is huge.
    std::vector<DevicePoint> outline;
    auto ellipsePoints = [&](double ex, double ey, double rx, double ry, double from, double to) {
        // Enough segments that no chord strays half a pixel from the curve,
        // within a bound for enormous shapes.
        const double radius = std::max(rx, ry);
        // The formula allows a chord to stray a tenth of a pixel. For a full circle of radius 50 a
        // step spans about 0.1265 radians, which takes 50 steps, rounded up to 52. The inner
        // maximum prevents a division by zero for a radius of 0.
        const double sweep = std::fabs(to - from);
        int steps = static_cast<int>(std::ceil(
            sweep / (2.0 * std::acos(std::max(-1.0, 1.0 - 0.1 / std::max(radius, 0.1))))));
        // Whole turns in multiples of four steps, so that the polygon is as
        // symmetric as the ellipse.
        steps = std::clamp((steps + 3) / 4 * 4, 4, 8192);
        for (int i = 0; i <= steps; i++) {
            const double angle = from + (to - from) * i / steps;
            outline.push_back(DevicePoint{ex + rx * std::cos(angle), ey + ry * std::sin(angle)});
        }
    };
    bool closed = true;
    if (kind == 0) {
        // Radii are limited to half the size so that opposite corners cannot overlap. Below half a
        // pixel a corner has no visible curve and a plain rectangle is used.
        const double rx = std::clamp(static_cast<double>(a), 0.0, width / 2.0);
        const double ry = std::clamp(static_cast<double>(b), 0.0, height / 2.0);
        if (rx < 0.5 || ry < 0.5) {
            outline = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        } else {
            // Four quarter turns, clockwise on the screen from the top right corner. The straight
            // sides arise from joining the end of one arc to the start of the next.
            ellipsePoints(right - rx, top + ry, rx, ry, -M_PI / 2, 0);
            ellipsePoints(right - rx, bottom - ry, rx, ry, 0, M_PI / 2);
            ellipsePoints(left + rx, bottom - ry, rx, ry, M_PI / 2, M_PI);
            ellipsePoints(left + rx, top + ry, rx, ry, M_PI, 3 * M_PI / 2);
        }
    } else {
        const double rx = width / 2.0, ry = height / 2.0;
        // Platform angles run counter-clockwise on the screen; cairo's y axis
        // points down, so they become negative.
        double start = 0.0, span = 2 * M_PI;
        if (kind == 2) {
            // A start of 90 with a span of 90 runs from -pi/2, the top, to -pi, the left side:
            // counter-clockwise as seen on screen. The span is limited to one full turn either
            // way.
            start = -a * M_PI / 180.0;
            span = std::clamp(static_cast<double>(b), -360.0, 360.0) * M_PI / 180.0;
        }
        // A filled arc is a pie slice, so its polygon begins at the centre. A stroked arc has no
        // centre point and stays open.
        if (kind == 2 && !stroked)
            outline.push_back(DevicePoint{cx, cy});
        ellipsePoints(cx, cy, rx, ry, start, start - span);
        closed = kind == 1 || !stroked;
    }

    Mask mask(box);
    {
        // The inner scope ends the canvas, and so flushes it, before Composite reads the mask.
        MaskCanvas canvas(mask.data.data(), mask.width, mask.height, mask.stride, 0, 0);
        cairo_t* cr = *canvas;
        // Without antialiasing a stroke thinner than a pixel could miss pixel centres and leave
        // gaps, so the pen is at least 1 wide.
        const double pen = std::max(1.0f, fState.penSize);
        add_device_path(cr, outline, closed, mask.width, mask.height, pen + 4);
        if (stroked) {
            cairo_set_line_width(cr, pen);
            cairo_set_line_cap(cr, cairo_cap(fState.lineCap));
            cairo_set_line_join(cr, cairo_join(fState.lineJoin));
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
    Composite(mask, MakePaint(p));
}

void Painter::StrokeRoundRect(BRect r, float xRadius, float yRadius, const pattern& p) {
    PathShape(r, true, p, 0, xRadius, yRadius);
}

void Painter::FillRoundRect(BRect r, float xRadius, float yRadius, const pattern& p) {
    PathShape(r, false, p, 0, xRadius, yRadius);
}

void Painter::StrokeEllipse(BRect r, const pattern& p) {
    PathShape(r, true, p, 1, 0, 0);
}

void Painter::FillEllipse(BRect r, const pattern& p) {
    PathShape(r, false, p, 1, 0, 0);
}

void Painter::StrokeArc(BRect r, float start, float span, const pattern& p) {
    // PathShape checks the rectangle but not the angles, so angles that are not finite are turned
    // away here.
    if (std::isfinite(start) && std::isfinite(span))
        PathShape(r, true, p, 2, start, span);
}

void Painter::FillArc(BRect r, float start, float span, const pattern& p) {
    if (std::isfinite(start) && std::isfinite(span))
        PathShape(r, false, p, 2, start, span);
}

void Painter::StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p) {
    StrokePath({a, b, c}, true, p);
}

void Painter::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p) {
    const BPoint points[3] = {a, b, c};
    FillPolygon(points, 3, p);
}

void Painter::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p) {
    if (points == nullptr || count <= 0)
        return;
    StrokePath(std::vector<BPoint>(points, points + count), closed, p);
}

// The interior and the outline the thin stroke of the same polygon would
// draw: fills include their edges, as FillRect does.
void Painter::FillPolygon(const BPoint* points, int32 count, const pattern& p) {
    if (fBits == nullptr || points == nullptr || count <= 0)
        return;
    BRect bounds(points[0], points[0]);
    // A single point that is not finite cancels the fill before anything is drawn.
    for (int32 i = 0; i < count; i++) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return;
        bounds = bounds | BRect(points[i], points[i]);
    }
    clipping_rect box = ShapeBounds(bounds, false);
    if (!Visible(box))
        return;
    Mask mask(box);
    // One or two points enclose nothing, so just the outline below is drawn for them.
    if (count >= 3) {
        const double dx = fOrigin.x - box.left + 0.5, dy = fOrigin.y - box.top + 0.5;
        std::vector<DevicePoint> device;
        device.reserve(static_cast<size_t>(count));
        for (int32 i = 0; i < count; i++)
            device.push_back(DevicePoint{points[i].x + dx, points[i].y + dy});
        // The canvas lives in this block so that its drawing is flushed before ThinLine writes to
        // the same bytes.
        MaskCanvas canvas(mask.data.data(), mask.width, mask.height, mask.stride, 0, 0);
        add_device_path(*canvas, device, true, mask.width, mask.height, 4);
        cairo_fill(*canvas);
    }
    // Draws the closing edge too, as the index wraps to 0. Interior and edges overlap in the mask,
    // but the pixels are still painted once.
    for (int32 i = 0; i < count; i++) {
        const BPoint& from = points[i];
        const BPoint& to = points[(i + 1) % count];
        ThinLine(mask, PixelX(from.x), PixelY(from.y), PixelX(to.x), PixelY(to.y));
    }
    Composite(mask, MakePaint(p));
}

void Painter::FillRegion(const BRegion& region, const pattern& p) {
    const Paint paint = MakePaint(p);
    // The origin is rounded once for the whole region, so rectangles that touch each other still
    // touch after the move.
    const int32 dx = to_pixel(fOrigin.x), dy = to_pixel(fOrigin.y);
    for (int32 i = 0; i < region.CountRects(); i++) {
        clipping_rect r = region.RectAtInt(i);
        FillTarget(clipping_rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, paint);
    }
}

void Painter::InvertRect(BRect r) {
    if (!r.IsValid())
        return;
    const drawing_mode mode = fState.mode;
    // Both MakePaint and the pixel code read the mode from the state, so it must stay switched
    // until the fill is done.
    fState.mode = B_OP_INVERT;
    FillTarget(TargetRect(r), MakePaint(B_SOLID_HIGH));
    fState.mode = mode;
}

// The direct route needs a buffer laid out like cairo's RGB24 and a mode whose result cairo's own
// blending can give. The other modes need combine, and with it a mask.
bool Painter::TextFastPath() const {
    if (fSpace != B_RGB32)
        return false;
    switch (fState.mode) {
    case B_OP_COPY:
    case B_OP_OVER:
        return true;
    case B_OP_ALPHA:
        return true;
    default:
        return false;
    }
}

// Created at the first direct text and kept, since the surface lies over the buffer itself. The
// new context has no clip yet, so the clip is marked stale.
void Painter::EnsureCairo() {
    if (fCairo)
        return;
    fCairo = std::make_unique<CairoTarget>();
    fCairo->surface = cairo_image_surface_create_for_data(fBits, CAIRO_FORMAT_RGB24, fWidth,
                                                          fHeight, fBytesPerRow);
    fCairo->cr = cairo_create(fCairo->surface);
    fCairoClipValid = false;
}

// Draws the text and returns the pen position after it, in view coordinates. The position is
// returned even if nothing is visible, so that callers can go on from it; empty or invalid input
// returns the baseline unchanged.
BPoint Painter::DrawString(const char* text, int32 length, BPoint baseline) {
    if (text == nullptr || length == 0 || fBits == nullptr || !std::isfinite(baseline.x) ||
        !std::isfinite(baseline.y))
        return baseline;
    const BFont& font = fState.font;
    const double rotation = font.Rotation() * M_PI / 180.0;
    // A shear of 90 degrees is upright and gives 0; an angle of 80 gives about 0.18.
    const double skew = std::tan((90.0 - font.Shear()) * M_PI / 180.0);
    const bool transformed = rotation != 0.0 || skew != 0.0;
    // Glyphs sit on the bottom edge of the baseline's pixel row; the pen
    // starts at the left edge of its pixel.
    const double x = static_cast<double>(baseline.x) + fOrigin.x;
    // For baseline 10 and origin 0 this is floor(10.5) + 1 = 11, the lower edge of pixel row 10.
    const double y = std::floor(static_cast<double>(baseline.y) + fOrigin.y + 0.5) + 1.0;

    TextEngine& engine = TextEngine::Default();
    // Layout and context belong to the shared engine, so the lock is held until the glyphs have
    // been drawn.
    auto lock = engine.Acquire();
    PangoLayout* layout = engine.LayoutLocked(font, text, length);
    // Only the logical extents: ink extents would cost a second pass over
    // the glyphs, and a margin covers what glyphs draw outside their cell.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double ascent = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    const double advance = static_cast<double>(logical.width) / PANGO_SCALE;
    // Rotation runs counter-clockwise while y grows downward, hence the minus sign for y.
    const BPoint penAfter(static_cast<float>(baseline.x + advance * std::cos(rotation)),
                          static_cast<float>(baseline.y - advance * std::sin(rotation)));
    if (logical.width <= 0 || logical.height <= 0)
        return penAfter;

    // The text's transform from layout space (origin at the layout's top
    // left) to target pixels.
    cairo_matrix_t matrix;
    // A layout point passes these steps in reverse: up by the ascent, which puts the baseline at
    // 0, then sheared, rotated and moved to the pen. The order matters, since shear and rotation
    // have to turn about the baseline's start.
    cairo_matrix_init_translate(&matrix, x, y);
    cairo_matrix_rotate(&matrix, -rotation);
    cairo_matrix_t shear;
    // x becomes x - skew * y. Above the baseline y is negative, so with a skew of 0.25 a point 8
    // pixels up moves 2 to the right.
    cairo_matrix_init(&shear, 1, 0, -skew, 1, 0, 0);
    cairo_matrix_multiply(&matrix, &shear, &matrix);
    cairo_matrix_translate(&matrix, 0, -ascent);

    // The layout's box in target pixels.
    const double margin = std::ceil(font.Size() * 0.5) + 2.0;
    const double boxLeft = static_cast<double>(logical.x) / PANGO_SCALE - margin;
    const double boxTop = static_cast<double>(logical.y) / PANGO_SCALE - margin;
    const double boxRight = boxLeft + static_cast<double>(logical.width) / PANGO_SCALE + 2 * margin;
    const double boxBottom =
        boxTop + static_cast<double>(logical.height) / PANGO_SCALE + 2 * margin;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // Rotation or shear can make any corner the outermost one, so all four are transformed. Bit 0
    // selects right or left, bit 1 bottom or top.
    for (int corner = 0; corner < 4; corner++) {
        double cx = corner & 1 ? boxRight : boxLeft;
        double cy = corner & 2 ? boxBottom : boxTop;
        cairo_matrix_transform_point(&matrix, &cx, &cy);
        minX = std::min(minX, cx);
        maxX = std::max(maxX, cx);
        minY = std::min(minY, cy);
        maxY = std::max(maxY, cy);
    }
    auto clampCoordinate = [](double v) {
        // Limits the value before the conversion, because converting a double out of range to an
        // integer is undefined.
        return static_cast<int32>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
    };
    clipping_rect box{clampCoordinate(std::floor(minX)) - 1, clampCoordinate(std::floor(minY)) - 1,
                      clampCoordinate(std::ceil(maxX)) + 1, clampCoordinate(std::ceil(maxY)) + 1};
    if (!Visible(box))
        return penAfter;

    PangoContext* context = engine.ContextLocked((font.Flags() & B_DISABLE_ANTIALIASING) == 0);
    // Draws for both routes. The transform adds to what the context has: nothing in the direct
    // route, the shift to the mask's corner in the other.
    auto show = [&](cairo_t* cr) {
        cairo_transform(cr, &matrix);
        if (transformed) {
            pango_cairo_update_context(cr, context);
            pango_layout_context_changed(layout);
        }
        pango_cairo_show_layout(cr, layout);
        if (transformed) {
            // Context and layout come from the engine and may serve the next text, so the matrix
            // is taken back and the layout told again. Otherwise later upright text could be laid
            // out for this rotation.
            pango_context_set_matrix(context, nullptr);
            pango_layout_context_changed(layout);
        }
    };

    if (TextFastPath()) {
        EnsureCairo();
        cairo_t* cr = fCairo->cr;
        // The clip stays in the context from call to call and is built again just after
        // SetClipping. It is set outside the save and restore pair, which would otherwise drop it.
        // The + 1 turns inclusive edges into widths.
        if (!fCairoClipValid) {
            cairo_reset_clip(cr);
            for (const clipping_rect& r : fClipRects)
                cairo_rectangle(cr, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
            cairo_clip(cr);
            fCairoClipValid = true;
        }
        cairo_save(cr);
        const rgb_color& high = fState.high;
        const double alpha = fState.mode == B_OP_ALPHA ? high.alpha / 255.0 : 1.0;
        cairo_set_source_rgba(cr, high.red / 255.0, high.green / 255.0, high.blue / 255.0, alpha);
        show(cr);
        cairo_restore(cr);
        // Finishes cairo's drawing before other code touches the same pixels directly.
        cairo_surface_flush(fCairo->surface);
        return penAfter;
    }

    Mask mask(box);
    {
        // The shift by the box's corner lets show use buffer coordinates here as well.
        MaskCanvas canvas(mask.data.data(), mask.width, mask.height, mask.stride, -box.left,
                          -box.top);
        show(*canvas);
    }
    // The mask now holds the finished glyphs, so other users of the engine need not wait for the
    // compositing.
    lock.unlock();
    Composite(mask, MakePaint(B_SOLID_HIGH));
    return penAfter;
}

void Painter::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination) {
    if (bitmap == nullptr || bitmap->InitCheck() != B_OK || !source.IsValid() ||
        !destination.IsValid())
        return;
    const BRect bounds = bitmap->Bounds();
    // The source is given in the bitmap's own coordinates. With bounds starting at 10, a left edge
    // of 12 means pixel column 2.
    const clipping_rect from{to_pixel(static_cast<double>(source.left) - bounds.left),
                             to_pixel(static_cast<double>(source.top) - bounds.top),
                             to_pixel(static_cast<double>(source.right) - bounds.left),
                             to_pixel(static_cast<double>(source.bottom) - bounds.top)};
    DrawBitmapPixels(bitmap, from, TargetRect(destination), false, 0, 0);
}

void Painter::DrawTiledBitmap(const BBitmap* bitmap, BRect destination, BPoint tileOrigin) {
    if (bitmap == nullptr || bitmap->InitCheck() != B_OK || !destination.IsValid())
        return;
    const clipping_rect whole{0, 0, bitmap->PixelWidth() - 1, bitmap->PixelHeight() - 1};
    DrawBitmapPixels(bitmap, whole, TargetRect(destination), true, PixelX(tileOrigin.x),
                     PixelY(tileOrigin.y));
}

// Nearest-pixel scaling of source (bitmap pixels) onto destination (target
// pixels), or tiling of the whole bitmap from (tileX, tileY), in the drawing
// mode: COPY copies every pixel, the other modes skip transparent ones.
void Painter::DrawBitmapPixels(const BBitmap* bitmap, clipping_rect source,
                               clipping_rect destination, bool tiled, int32 tileX, int32 tileY) {
    const color_space sourceSpace = bitmap->ColorSpace();
    if (!drawable_space(sourceSpace) || is_empty(source))
        return;
    // destination stays uncut because scaling is measured against its full size. Only the copy is
    // cut to the clip.
    clipping_rect visible = destination;
    if (!Visible(visible))
        return;
    const int32 bitmapWidth = bitmap->PixelWidth(), bitmapHeight = bitmap->PixelHeight();
    const int64 sourceWidth = static_cast<int64>(source.right) - source.left + 1;
    const int64 sourceHeight = static_cast<int64>(source.bottom) - source.top + 1;
    const int64 destinationWidth = static_cast<int64>(destination.right) - destination.left + 1;
    const int64 destinationHeight = static_cast<int64>(destination.bottom) - destination.top + 1;
    const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
    const int32 sourceRow = bitmap->BytesPerRow();
    const size_t sourcePixel = bytes_per_pixel(sourceSpace);
    const size_t targetPixel = bytes_per_pixel(fSpace);
    // With equal formats and B_OP_COPY the bytes can go over as they are, with no conversion
    // through a colour.
    const bool rawCopy = fState.mode == B_OP_COPY && sourceSpace == fSpace;

    auto sourceX = [&](int32 x) -> int32 {
        if (tiled) {
            // The remainder takes the sign of the dividend, so pixels left of the tile origin need
            // correcting: -3 with a width of 8 gives -3, which becomes column 5.
            const int64 m = (static_cast<int64>(x) - tileX) % bitmapWidth;
            return static_cast<int32>(m < 0 ? m + bitmapWidth : m);
        }
        // Samples at the centre of the target pixel. Two source columns spread over four give 2/8,
        // 6/8, 10/8 and 14/8, that is columns 0, 0, 1, 1. The products are formed in 64 bits so
        // that large sizes do not overflow.
        return static_cast<int32>(
            source.left + ((2 * (static_cast<int64>(x) - destination.left) + 1) * sourceWidth) /
                              (2 * destinationWidth));
    };
    auto sourceY = [&](int32 y) -> int32 {
        if (tiled) {
            const int64 m = (static_cast<int64>(y) - tileY) % bitmapHeight;
            return static_cast<int32>(m < 0 ? m + bitmapHeight : m);
        }
        return static_cast<int32>(
            source.top + ((2 * (static_cast<int64>(y) - destination.top) + 1) * sourceHeight) /
                             (2 * destinationHeight));
    };

    std::vector<int32> columns;
    for (const clipping_rect& clip : fClipRects) {
        const clipping_rect part = intersect(clip, visible);
        if (is_empty(part))
            continue;
        // The source column depends on x alone, so it is calculated once per clip rectangle and
        // reused for each of its rows.
        columns.resize(static_cast<size_t>(part.right - part.left + 1));
        for (int32 x = part.left; x <= part.right; x++)
            columns[x - part.left] = sourceX(x);
        for (int32 y = part.top; y <= part.bottom; y++) {
            const int32 sy = sourceY(y);
            // Source rows and columns outside the bitmap are skipped, which leaves the target as
            // it was there.
            if (sy < 0 || sy >= bitmapHeight)
                continue;
            const uint8* in = bits + static_cast<size_t>(sy) * sourceRow;
            uint8* out = fBits + static_cast<size_t>(y) * fBytesPerRow;
            for (int32 x = part.left; x <= part.right; x++) {
                const int32 sx = columns[x - part.left];
                if (sx < 0 || sx >= bitmapWidth)
                    continue;
                const uint8* s = in + sx * sourcePixel;
                uint8* d = out + x * targetPixel;
                if (rawCopy) {
                    std::memcpy(d, s, targetPixel);
                    continue;
                }
                const rgb_color color = read_pixel(sourceSpace, s, fMap);
                // B_OP_COPY is settled before the transparency test, so transparent source pixels
                // overwrite the target too.
                if (fState.mode == B_OP_COPY) {
                    write_pixel(fSpace, d, color, fMap);
                    continue;
                }
                if (color.alpha == 0)
                    continue; // transparent
                if (fState.mode == B_OP_OVER &&
                    (sourceSpace == fSpace ||
                     (targetPixel == 4 && (sourceSpace == B_RGB32 || sourceSpace == B_RGBA32)))) {
                    // Opaque pixels are copied as they are: palette indexes
                    // stay exact.
                    std::memcpy(d, s, targetPixel);
                    continue;
                }
                const rgb_color target = read_pixel(fSpace, d, fMap);
                rgb_color result;
                if (combine(fState, target, color, &result))
                    write_pixel(fSpace, d, result, fMap);
            }
        }
    }
}

// Copies pixels within the buffer, scaling them if the sizes differ. Both rectangles are in buffer
// pixels, without the origin. The drawing mode plays no part, and the clip limits where pixels are
// written, not where they are read.
void Painter::CopyBits(BRect sourceRect, BRect destinationRect) {
    if (fBits == nullptr || !sourceRect.IsValid() || !destinationRect.IsValid())
        return;
    clipping_rect source{to_pixel(sourceRect.left), to_pixel(sourceRect.top),
                         to_pixel(sourceRect.right), to_pixel(sourceRect.bottom)};
    clipping_rect destination{to_pixel(destinationRect.left), to_pixel(destinationRect.top),
                              to_pixel(destinationRect.right), to_pixel(destinationRect.bottom)};
    const int64 sourceWidth = static_cast<int64>(source.right) - source.left + 1;
    const int64 sourceHeight = static_cast<int64>(source.bottom) - source.top + 1;
    const int64 destinationWidth = static_cast<int64>(destination.right) - destination.left + 1;
    const int64 destinationHeight = static_cast<int64>(destination.bottom) - destination.top + 1;
    const bool scaled = sourceWidth != destinationWidth || sourceHeight != destinationHeight;
    const clipping_rect buffer{0, 0, fWidth - 1, fHeight - 1};
    if (!scaled) {
        // Only what lies inside the buffer can be copied.
        const clipping_rect inside = intersect(source, buffer);
        if (is_empty(inside))
            return;
        // The destination shrinks by what the source lost, so each pixel keeps its partner: a
        // source starting at -5 is cut to 0 and the destination's left edge moves 5 to the right.
        destination.left += inside.left - source.left;
        destination.top += inside.top - source.top;
        destination.right -= source.right - inside.right;
        destination.bottom -= source.bottom - inside.bottom;
        source = inside;
    }
    clipping_rect visible = destination;
    if (!Visible(visible))
        return;
    // A scaled source is not trimmed above, since that would change the ratio, so it may still
    // reach outside the buffer. This is the part that can be read.
    const clipping_rect readable = intersect(source, buffer);
    if (is_empty(readable))
        return;
    // The source is copied aside first, so overlapping areas are safe.
    const size_t pixelSize = bytes_per_pixel(fSpace);
    const int32 copyWidth = readable.right - readable.left + 1;
    const size_t copyRow = static_cast<size_t>(copyWidth) * pixelSize;
    std::vector<uint8> copy(copyRow * static_cast<size_t>(readable.bottom - readable.top + 1));
    for (int32 y = readable.top; y <= readable.bottom; y++)
        std::memcpy(copy.data() + static_cast<size_t>(y - readable.top) * copyRow,
                    fBits + static_cast<size_t>(y) * fBytesPerRow + readable.left * pixelSize,
                    copyRow);
    for (const clipping_rect& clip : fClipRects) {
        const clipping_rect part = intersect(clip, visible);
        if (is_empty(part))
            continue;
        for (int32 y = part.top; y <= part.bottom; y++) {
            // Scaled rows sample at the pixel's centre, as in DrawBitmapPixels; unscaled ones
            // differ by a fixed offset.
            const int64 sy =
                scaled ? source.top +
                             ((2 * (static_cast<int64>(y) - destination.top) + 1) * sourceHeight) /
                                 (2 * destinationHeight)
                       : static_cast<int64>(y) - destination.top + source.top;
            // Rows that map to a place outside the buffer are not written.
            if (sy < readable.top || sy > readable.bottom)
                continue;
            const uint8* in = copy.data() + static_cast<size_t>(sy - readable.top) * copyRow;
            uint8* out = fBits + static_cast<size_t>(y) * fBytesPerRow;
            if (!scaled) {
                // The clip may start to the right of the destination's left edge, and the source
                // has to skip as many pixels: with the destination at 20 and the clip at 25,
                // reading starts 5 pixels in.
                std::memcpy(out + part.left * pixelSize,
                            in + (part.left - destination.left + source.left - readable.left) *
                                     pixelSize,
                            static_cast<size_t>(part.right - part.left + 1) * pixelSize);
                continue;
            }
            for (int32 x = part.left; x <= part.right; x++) {
                const int64 sx =
                    source.left +
                    ((2 * (static_cast<int64>(x) - destination.left) + 1) * sourceWidth) /
                        (2 * destinationWidth);
                if (sx < readable.left || sx > readable.right)
                    continue;
                std::memcpy(out + x * pixelSize, in + (sx - readable.left) * pixelSize, pixelSize);
            }
        }
    }
}

} // namespace BPrivate
