// KExtendable: a container that a child can ask for more room, and
// extend_view_by, the one way a view asks for it.
//
// A request walks up the view tree to the first KExtendable ancestor, which
// decides; without one it grows the window, within the main screen. A view
// whose resizing mode is B_FOLLOW_NONE ends the walk: nothing above it grows.
#pragma once

#include <SupportDefs.h>

class BView;

class KExtendable {
public:
    virtual ~KExtendable() = default;

    // Grows this container by dx, dy because its child `from` needs it; with
    // set_limits the window's minimum size becomes the size reached.
    virtual void ExtendBy(float dx, float dy, bool set_limits, BView* from) = 0;
};

// Carries a growth request from `view` up the tree (see KExtendable). When it
// reaches the window, the window grows by the request as far as the main
// screen allows; it never shrinks, whatever part of it lies off screen.
// `from` is not consulted: an ancestor always hears of the view just below it.
void extend_view_by(BView* view, float dx, float dy, bool set_limits, BView* from);

// Adds `child` to `parent` as a view whose size the parent decides (a pane
// in its container): while it is attached, when a pack view places its
// queued children, it follows nothing, so the growth those children ask for
// stops at it instead of growing the parent's ancestors and the window. It
// then gets its resizing mode back; the caller sizes it.
void adopt_sized_view(BView* parent, BView* child);
