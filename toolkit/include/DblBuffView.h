// KDblBuffView: a double-buffered view: the picture is drawn into a bitmap of
// a size the view chooses and copied onto the screen, so nothing flickers.
//
// The buffer is rebuilt (all stale) when the view is resized; only its stale
// parts are redrawn, through DrawOffscreen.
#pragma once

#include <View.h>

#include <memory>

class BBitmap;

namespace KToolkitPrivate {
class OffscreenBuffer;
} // namespace KToolkitPrivate

class KDblBuffView : public BView {
public:
    KDblBuffView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~KDblBuffView() override;

    void AttachedToWindow() override;
    void FrameResized(float newWidth, float newHeight) override;
    void Draw(BRect updateRect) override;

    // Makes a buffer of width × height pixels; false when it cannot be made.
    bool InitBuffer(float width, float height);
    // The buffer and its drawing view (owned by this view), or NULL.
    BBitmap* DblBuffer() const;
    BView* OffscreenView() const;
    void InvalidateBuffer(BRect rect, bool redraw = true);

protected:
    // Draws rect of the picture into offscreen. The default fills it with
    // the view colour.
    virtual void DrawOffscreen(BView* offscreen, BRect rect);

private:
    std::unique_ptr<KToolkitPrivate::OffscreenBuffer> fBuffer;
};
