// KOffscreenView: a view that draws through an off-screen bitmap of its own
// size and redraws into it only the parts marked stale.
//
// A plain Invalidate() only copies the buffer again; InvalidateBuffer() is
// what makes DrawOffscreen run, clipped to the stale part.
#pragma once

#include <View.h>

#include <memory>

namespace KToolkitPrivate {
class OffscreenBuffer;
} // namespace KToolkitPrivate

class KOffscreenView : public BView {
public:
    KOffscreenView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~KOffscreenView() override;

    void AttachedToWindow() override;
    void FrameResized(float newWidth, float newHeight) override;
    void Draw(BRect updateRect) override;

    // Marks rect (view coordinates) stale; with redraw the view is
    // invalidated too.
    void InvalidateBuffer(BRect rect, bool redraw = true);
    bool NeedUpdate() const;

protected:
    // Draws rect of the picture into offscreen (the buffer's view, in this
    // view's coordinates). The default fills it with the view colour.
    virtual void DrawOffscreen(BView* offscreen, BRect rect);

private:
    std::unique_ptr<KToolkitPrivate::OffscreenBuffer> fBuffer;
};
