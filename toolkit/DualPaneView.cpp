/*
 * Lays out two panes with a split bar between them, side by side or one above the other, as
 * children of a pack view. The bar's posture decides the axis: the Along helpers read it and
 * reduce points and sizes to x for a vertical bar and to y for a horizontal one. Growth asked for
 * by the first pane moves the bar before the rest is passed to the container above, and a resize
 * that leaves the second pane too small takes room from the first.
 */
#include "DualPaneView.h"

#include <Message.h>
#include <Window.h>

#include "SplitView.h"

namespace {

// Packing to the left or right needs a bar stretched from top to bottom, which posture_for turns
// into B_VERTICAL; other sides give a horizontal bar.
uint32 stretch_for(uint32 side) {
    return side == K_PACK_LEFT || side == K_PACK_RIGHT ? K_FILL_VERTICAL : K_FILL_HORIZONTAL;
}

orientation posture_for(uint32 stretch) {
    return stretch == K_FILL_VERTICAL ? B_VERTICAL : B_HORIZONTAL;
}

} // namespace

KDualPaneView::KDualPaneView(BRect frame, const char* name, BView* first, BView* second,
                             uint32 side, uint32 resizingMode, uint32 flags, border_style border)
    : KPackView(frame, name, resizingMode, flags, border), fSplit(NULL), fFirstRecord(NULL),
      fSecondRecord(NULL), fSplitRecord(NULL) {
    const uint32 stretch = stretch_for(side);
    fSplit = new KSplitView(posture_for(stretch), "_split_");
    const BPoint noPad(0, 0);
    // The records handed back let Arrange change side and stretch later without packing the views
    // again.
    PackChild(first, side, K_PACK_LEFT, stretch, noPad, &fFirstRecord);
    PackChild(fSplit, side, K_PACK_LEFT, stretch, noPad, &fSplitRecord);
    PackChild(second, K_PACK_CENTER, K_PACK_TOP, K_FILL_BOTH, noPad, &fSecondRecord);
}

KDualPaneView::~KDualPaneView() = default;

BView* KDualPaneView::FirstPane() const {
    return fFirstRecord != NULL ? fFirstRecord->view : NULL;
}

BView* KDualPaneView::SecondPane() const {
    return fSecondRecord != NULL ? fSecondRecord->view : NULL;
}

float KDualPaneView::Along(BPoint point) const {
    return fSplit->Posture() == B_VERTICAL ? point.x : point.y;
}

// The other coordinate is 0, so adding the result to a point moves it along the split axis alone.
BPoint KDualPaneView::AlongPoint(float along) const {
    return fSplit->Posture() == B_VERTICAL ? BPoint(along, 0) : BPoint(0, along);
}

float KDualPaneView::PreferredAlong(BView* view) const {
    float width = 0;
    float height = 0;
    view->GetPreferredSize(&width, &height);
    return Along(BPoint(width, height));
}

float KDualPaneView::ExtentAlong(BView* view) const {
    const BRect bounds = view->Bounds();
    return Along(BPoint(bounds.Width(), bounds.Height()));
}

void KDualPaneView::MessageReceived(BMessage* message) {
    switch (message->what) {
    case K_DUAL_PANE_VERTICAL:
        Arrange(B_VERTICAL, K_PACK_LEFT, K_FILL_VERTICAL);
        break;
    case K_DUAL_PANE_HORIZONTAL:
        Arrange(B_HORIZONTAL, K_PACK_TOP, K_FILL_HORIZONTAL);
        break;
    case K_DUAL_PANE_TOGGLE:
        if (fSplit->Posture() == B_HORIZONTAL)
            Arrange(B_VERTICAL, K_PACK_LEFT, K_FILL_VERTICAL);
        else
            Arrange(B_HORIZONTAL, K_PACK_TOP, K_FILL_HORIZONTAL);
        break;
    default:
        KPackView::MessageReceived(message);
        break;
    }
}

void KDualPaneView::SetDirection(uint32 side) {
    const uint32 stretch = stretch_for(side);
    Arrange(posture_for(stretch), side, stretch);
}

// Posture and records must be changed before RePack, which lays the children out from them. The
// second pane's record stays as it is, since centre and fill-both suit either direction.
void KDualPaneView::Arrange(orientation posture, uint32 side, uint32 stretch) {
    fSplit->SetPosture(posture);
    for (pack_info* record : {fFirstRecord, fSplitRecord}) {
        if (record != NULL) {
            record->side = side;
            record->expand = stretch;
        }
    }
    // Back to a square so that the bar is stretched anew along the new axis.
    fSplit->ResizeTo(fSplit->Width(), fSplit->Width());
    RePack();
}

// Returns how far the bar really went, at least 0, so that the caller can pass on the rest: asked
// for 30, a bar that goes from 100 to 120 gives 20. The second try is made just when the first did
// not move the bar forward; a partial move is not repeated.
float KDualPaneView::MoveBarBy(float delta) {
    const float before = Along(fSplit->Frame().LeftTop());
    fSplit->SplitTo(fSplit->Frame().LeftTop() + AlongPoint(delta), fSplit);
    float moved = Along(fSplit->Frame().LeftTop()) - before;
    if (moved <= 0) {
        // A move the second pane's minimum refused has grown the container
        // for it first; now the room is there.
        fSplit->SplitTo(fSplit->Frame().LeftTop() + AlongPoint(delta), fSplit);
        moved = Along(fSplit->Frame().LeftTop()) - before;
    }
    return moved > 0 ? moved : 0;
}

void KDualPaneView::ExtendBy(float dx, float dy, bool set_limits, BView* from) {
    BView* first = FirstPane();
    // Growth reported by anything but a visible first pane goes up whole. With a vertical bar, a
    // dx of 30 of which the bar gives 20 leaves 10 for the container.
    if (from != NULL && from == first && fSplit->Parent() == this && !first->IsHidden()) {
        // Growth of the first pane along the split axis moves the bar; what
        // the bar could not give, and growth across, goes up like any other.
        if (fSplit->Posture() == B_HORIZONTAL && dy > 0)
            dy -= MoveBarBy(dy);
        else if (fSplit->Posture() == B_VERTICAL && dx > 0)
            dx -= MoveBarBy(dx);
    }
    // Shrinking is not passed on. When both are 0, extend_view_by returns at once and leaves the
    // window's limits alone too, whatever set_limits says.
    if (dx < 0)
        dx = 0;
    if (dy < 0)
        dy = 0;
    // The search for a container starts at this view's parent, so the call does not come back
    // here.
    extend_view_by(this, dx, dy, set_limits, this);
}

void KDualPaneView::FrameResized(float width, float height) {
    KPackView::FrameResized(width, height);
    BView* first = FirstPane();
    BView* second = SecondPane();
    // Frames can be compared just while both panes and the bar are direct children; elsewhere they
    // are in another view's coordinates.
    if (first == NULL || second == NULL || first->Parent() != this || second->Parent() != this ||
        fSplit->Parent() != this)
        return;

    // A second pane that prefers 200 and has 150 is 50 short, so the bar is asked to go back by
    // 50.
    const float deficit = PreferredAlong(second) - ExtentAlong(second);
    if (deficit <= 0)
        return;
    // The first pane gives room up to its hiding; a hidden one has none left.
    if (!first->IsHidden())
        fSplit->SplitTo(fSplit->Frame().LeftTop() - AlongPoint(deficit), NULL);

    BWindow* window = Window();
    if (window == NULL)
        return;
    // The first pane now has nothing left to give, so the window's present size becomes its
    // minimum along the split axis. The other limits are set again as they were read.
    if (first->IsHidden() || ExtentAlong(first) < PreferredAlong(first)) {
        float minWidth = 0;
        float maxWidth = 0;
        float minHeight = 0;
        float maxHeight = 0;
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        const BRect bounds = window->Bounds();
        if (fSplit->Posture() == B_VERTICAL)
            minWidth = bounds.Width();
        else
            minHeight = bounds.Height();
        window->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
    }
}
