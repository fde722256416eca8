/*
 * Puts a separator into the view tree: the split code decides where the bar goes, and this view
 * supplies its siblings, position and window. draw_separator() is independent of that and paints
 * five shaded lines on the view it is given.
 */
#include "SeparatorView.h"

#include <Window.h>

KSeparatorView::KSeparatorView(orientation posture, const char* name, float width)
    : BView(BRect(0, 0, width - 1, width - 1), name, B_FOLLOW_NONE, B_WILL_DRAW),
      KSeparator(width, posture), fUpdatesDisabled(0) {
    SetViewColor(tint_color(LowColor(), B_DARKEN_1_TINT));
}

KSeparatorView::~KSeparatorView() = default;

void KSeparatorView::GetPreferredSize(float* width, float* height) {
    if (width != NULL)
        *width = Width();
    if (height != NULL)
        *height = Width();
}

void KSeparatorView::SplitTo(BPoint where, KSeparator* origin) {
    const BRect bounds = Bounds();
    // The length is measured across the movement, so a horizontal bar uses its width.
    const float length = Posture() == B_HORIZONTAL ? bounds.Width() : bounds.Height();
    KSeparator::SplitTo(where, length, origin);
}

BRect KSeparatorView::frame() const {
    return Frame();
}

BView* KSeparatorView::next_sibling() const {
    return NextSibling();
}

BView* KSeparatorView::previous_sibling() const {
    return PreviousSibling();
}

void KSeparatorView::move_to(BPoint where) {
    MoveTo(where);
}

// Counts the calls that reached a window, so an enable without an earlier disable does nothing.
// This keeps the window's own nested count balanced.
void KSeparatorView::disable_updates(bool disable) {
    BWindow* window = Window();
    if (disable) {
        if (window != NULL) {
            window->DisableUpdates();
            fUpdatesDisabled++;
        }
    } else if (fUpdatesDisabled > 0) {
        fUpdatesDisabled--;
        if (window != NULL)
            window->EnableUpdates();
    }
}

void draw_separator(BView* view, orientation posture) {
    static const float kTints[5] = {B_DARKEN_3_TINT, B_NO_TINT, B_DARKEN_1_TINT, B_DARKEN_2_TINT,
                                    B_DARKEN_3_TINT};
    // Each tint is taken from this saved colour, not from the line before, and the colour is put
    // back at the end.
    const rgb_color low = view->LowColor();
    const BRect bounds = view->Bounds();
    for (int32 i = 0; i < 5; i++) {
        view->SetLowColor(tint_color(low, kTints[i]));
        if (posture == B_HORIZONTAL) {
            const float y = bounds.top + i;
            view->StrokeLine(BPoint(bounds.left, y), BPoint(bounds.right, y), B_SOLID_LOW);
        } else {
            const float x = bounds.left + i;
            view->StrokeLine(BPoint(x, bounds.top), BPoint(x, bounds.bottom), B_SOLID_LOW);
        }
    }
    view->SetLowColor(low);
}
