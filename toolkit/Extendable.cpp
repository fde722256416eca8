/*
 * Passes a view's request for more room up its chain of parents. The first KExtendable ancestor
 * takes the request over; if there is none, the window itself grows within the main screen. A
 * separate helper moves a view to another parent with its resizing mode kept.
 */
#include "Extendable.h"

#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <algorithm>

namespace {

// The new extent of a window along one axis: it grows by `grow` (never
// shrinks), stays within the screen when it lies wholly on it, and is capped
// at the screen's extent when part of it is off screen.
float GrownExtent(float start, float extent, float grow, float screenStart, float screenEnd) {
    if (!(grow > 0))
        return extent;
    const float wanted = extent + grow;
    float room;
    // With a screen from 0 to 639, a window at 100 that is 400 wide and asks for 300 more gets
    // min(700, 539) = 539.
    if (start >= screenStart && start + extent <= screenEnd)
        room = screenEnd - start;
    else
        room = screenEnd - screenStart;
    // The outer max keeps a window that already exceeds the room at its present extent.
    return std::max(extent, std::min(wanted, room));
}

} // namespace

void extend_view_by(BView* view, float dx, float dy, bool set_limits, BView* /*from*/) {
    if (view == NULL)
        return;
    for (BView* v = view;;) {
        // A view that doesn't follow its parent ends the walk, and a zero request leaves the
        // limits untouched too, even with set_limits.
        if (v->ResizingMode() == B_FOLLOW_NONE || (dx == 0 && dy == 0))
            return;
        BView* parent = v->Parent();
        if (parent == NULL)
            break;
        if (auto* extendable = dynamic_cast<KExtendable*>(parent)) {
            extendable->ExtendBy(dx, dy, set_limits, v);
            return;
        }
        v = parent;
    }

    BWindow* window = view->Window();
    if (window == NULL)
        return;
    const BRect frame = window->Frame();
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    const float width = GrownExtent(frame.left, frame.Width(), dx, screen.left, screen.right);
    const float height = GrownExtent(frame.top, frame.Height(), dy, screen.top, screen.bottom);
    if (width != frame.Width() || height != frame.Height())
        window->ResizeTo(width, height);

    if (set_limits) {
        float minWidth, maxWidth, minHeight, maxHeight;
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        const BRect bounds = window->Bounds();
        // The size just reached becomes the minimum; the maximums stay.
        window->SetSizeLimits(bounds.Width(), maxWidth, bounds.Height(), maxHeight);
    }
}

void adopt_sized_view(BView* parent, BView* child) {
    if (parent == NULL || child == NULL || child->Parent() == parent)
        return;
    const uint32 mode = child->ResizingMode();
    // B_FOLLOW_NONE holds during the move, so the child's own mode cannot resize it between
    // parents.
    child->SetResizingMode(B_FOLLOW_NONE);
    child->RemoveSelf();
    parent->AddChild(child);
    child->SetResizingMode(mode);
}
