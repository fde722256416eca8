/*
 * Draws a single line of text whose position is worked out ahead of time, not while drawing. The
 * setters, attachment and resizing all go through update(), which stores the text origin and then
 * repaints, while Draw() just uses what was stored. A change of text, font or size therefore has
 * to be followed by update().
 */
#include "LabelView.h"

#include <Font.h>
#include <Window.h>

namespace {

constexpr float kDefaultLeftMargin = 5;

} // namespace

KLabelView::KLabelView(BRect frame, const char* name, const char* label, uint32 resizingMode,
                       uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fLabel(label != NULL ? label : ""),
      fLeftMargin(kDefaultLeftMargin), fRightMargin(0), fTextX(kDefaultLeftMargin), fBaseline(0),
      fAlignment(B_ALIGN_LEFT) {
    update(false);
}

KLabelView::~KLabelView() = default;

void KLabelView::SetLabel(const char* label) {
    fLabel = label != NULL ? label : "";
    update(false);
}

void KLabelView::SetMarging(float left, float right) {
    fLeftMargin = left;
    fRightMargin = right;
    update(false);
}

// Right and centre positions depend on the view's width, so frame events are requested; without
// them FrameResized() would not run.
void KLabelView::SetAlignment(alignment align) {
    fAlignment = align;
    // Idempotent: aligning again must not stop the layout following resizes.
    SetFlags(Flags() | B_FRAME_EVENTS);
    update(false);
}

// drawNow paints at once, otherwise the view is marked for a later redraw. Without a window only
// the origin is stored.
void KLabelView::update(bool drawNow) {
    const float width = StringWidth(fLabel.c_str());
    font_height fh;
    GetFontHeight(&fh);
    const BRect b = Bounds();
    // Centres the text's height in the view: height 20, ascent 9 and descent 3 give 9 + (20 - 12)
    // / 2 = 13.
    fBaseline = fh.ascent + ((b.bottom - b.top) - (fh.ascent + fh.descent)) / 2;
    switch (fAlignment) {
    case B_ALIGN_RIGHT:
        fTextX = b.right - width - fRightMargin;
        break;
    case B_ALIGN_CENTER:
        fTextX = ((b.right - b.left) - width) / 2;
        break;
    case B_ALIGN_LEFT:
    default:
        fTextX = fLeftMargin;
        break;
    }
    // Text too wide for the view keeps its start visible: centred, a width of 100 and text of 120
    // give -10, which becomes the left margin.
    if (fTextX < fLeftMargin)
        fTextX = fLeftMargin;
    if (Window() == NULL)
        return;
    if (drawNow)
        Draw(Bounds());
    else
        Invalidate();
}

void KLabelView::AttachedToWindow() {
    BView::AttachedToWindow();
    if (Parent() != NULL) {
        SetLowColor(Parent()->ViewColor());
        SetViewColor(Parent()->ViewColor());
    }
    // The font may have changed since the label was laid out.
    update(false);
}

void KLabelView::Draw(BRect updateRect) {
    FillRect(updateRect, B_SOLID_LOW);
    DrawString(fLabel.c_str(), BPoint(fTextX, fBaseline));
}

void KLabelView::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    update(true);
}

void KLabelView::GetPreferredSize(float* width, float* height) {
    font_height fh;
    GetFontHeight(&fh);
    if (width != NULL)
        *width = StringWidth(fLabel.c_str()) + fLeftMargin + fRightMargin;
    if (height != NULL)
        *height = (fh.ascent + fh.descent + fh.leading) * 1.5f;
}
