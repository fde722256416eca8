/*
 * Moves a bar between two sibling views and resizes them to match. The geometry is written once
 * for both postures, with Along() and AlongPoint() translating between x and y and the directions
 * along and across the movement. SplitTo() turns the bar's new place into pane sizes, and may then
 * grow the parent, refuse the move, hide or show the first pane, or pass the request on to a later
 * bar. The class built on this supplies the siblings, the move itself and the pausing of updates.
 */
#include "Separator.h"

#include <algorithm>

#include <View.h>

#include "Extendable.h"

namespace {

// The first sibling after view that is shown, or NULL.
BView* first_shown_after(BView* view) {
    for (BView* next = view->NextSibling(); next != NULL; next = next->NextSibling()) {
        if (!next->IsHidden())
            return next;
    }
    return NULL;
}

// A resize that never asks for a negative extent.
void resize_to(BView* view, BPoint size) {
    view->ResizeTo(std::max(size.x, 0.0f), std::max(size.y, 0.0f));
}

} // namespace

KSeparator::KSeparator(float width, orientation posture)
    : fFirstMinimum(10), fSecondMinimum(10), fBeforeHiding(10), fPosture(posture), fWidth(width) {}

KSeparator::~KSeparator() = default;

float KSeparator::Along(BPoint point) const {
    return fPosture == B_HORIZONTAL ? point.y : point.x;
}

// A horizontal bar moves up and down, so AlongPoint(5, 20) is x 20, y 5 for it, and x 5, y 20 for
// a vertical one.
BPoint KSeparator::AlongPoint(float a, float c) const {
    return fPosture == B_HORIZONTAL ? BPoint(c, a) : BPoint(a, c);
}

float KSeparator::AlongExtent(BRect rect) const {
    return fPosture == B_HORIZONTAL ? rect.Height() : rect.Width();
}

void KSeparator::SetLimits(float first, float second) {
    fFirstMinimum = first;
    fBeforeHiding = first;
    if (fSecondMinimum > 10)
        fSecondMinimum = second;
}

// where is in the parent's coordinates, and just its part along the movement counts. The minimum
// sizes can refuse the move only when origin is this bar.
void KSeparator::SplitTo(BPoint where, float length, KSeparator* origin) {
    BView* previous = previous_sibling();
    BView* next = next_sibling();

    const BPoint toNext = AlongPoint(fWidth + 1);    // bar corner to next pane corner
    const BPoint across = AlongPoint(0, length + 1); // the bar's extent across
    const BPoint onePixel = AlongPoint(1);

    BPoint corner = AlongPoint(Along(where)); // across coordinate 0

    BPoint firstSize(0, 0);
    float size1 = 0;
    if (previous != NULL) {
        // A vertical bar moved to x 100, with the first pane at x 20, leaves 100 - 20 - 1 = 79
        // along. The across part is made up when the size is applied.
        firstSize = corner - previous->Frame().LeftTop() - onePixel;
        size1 = std::max(firstSize.x, firstSize.y);
    }

    BPoint secondSize(0, 0);
    float size2 = 0;
    if (next != NULL) {
        secondSize = next->Frame().RightBottom() - (corner + toNext + across);
        size2 = std::max(secondSize.x, secondSize.y);
    }

    const bool previousHidden = previous != NULL && previous->IsHidden();
    const bool nextHidden = next != NULL && next->IsHidden();

    // Each way out has to undo this, the early return included.
    disable_updates(true);

    // The next pane would get too small: grow the container first. The move
    // itself waits for the next request, since size2 keeps its value.
    if (next != NULL && size2 < fSecondMinimum && !previousHidden && !nextHidden) {
        BView* parent = next->Parent();
        if (parent != NULL) {
            // With a minimum of 30 and 12 left, the parent is asked for 18 more.
            const float grow = fSecondMinimum - Along(secondSize);
            const BPoint delta = AlongPoint(grow);
            extend_view_by(parent, delta.x, delta.y, false, NULL);
            secondSize = next->Frame().RightBottom() - (corner + toNext + across);
        }
    }

    // Hiding is decided before the limits are checked. With a first minimum of 40, a size of 25 is
    // refused, but 8 hides the pane.
    const bool hiding = previous != NULL && size1 <= 10 && !previousHidden;

    if (!hiding && origin == this) {
        const bool firstTooSmall = previous != NULL && size1 < fFirstMinimum;
        const bool secondTooSmall =
            next != NULL && !nextHidden && !previousHidden && size2 < fSecondMinimum;
        if (firstTooSmall || secondTooSmall) {
            disable_updates(false);
            return;
        }
    }

    // The bar moves to the hidden pane's corner, so the second pane gets the freed room.
    if (hiding) {
        corner = previous->Frame().LeftTop();
        if (next != NULL)
            secondSize = next->Frame().RightBottom() - (corner + toNext + across);
    }

    move_to(corner);

    if (next != NULL) {
        if (!nextHidden) {
            resize_to(next, secondSize + across);
            next->MoveTo(corner + toNext);
        } else {
            // The bar after a hidden pane follows this one.
            BView* following = first_shown_after(next);
            // The chain ends at a sibling that is no separator, and the bar that started the
            // request is not moved again.
            KSeparator* separator = dynamic_cast<KSeparator*>(following);
            if (separator != NULL && separator != origin)
                separator->SplitTo(corner + toNext, length, origin);
        }
    }

    if (previous != NULL) {
        // The pane comes back at the size it had when hidden; a later request resizes it.
        if (previousHidden) {
            previous->Show();
        } else if (hiding) {
            fBeforeHiding = AlongExtent(previous->Bounds());
            previous->Hide();
        } else {
            resize_to(previous, firstSize + across);
        }
    }

    disable_updates(false);
}

// The plain move, without limits, hiding, growth of the parent or passing on to other bars.
void KSeparator::XSplitTo(BPoint where, float length, KSeparator* /*origin*/) {
    BView* previous = previous_sibling();
    BView* next = next_sibling();
    const BPoint toNext = AlongPoint(fWidth + 1);
    const BPoint across = AlongPoint(0, length + 1);
    const BPoint corner = AlongPoint(Along(where));

    disable_updates(true);
    move_to(corner);
    if (previous != NULL)
        resize_to(previous, corner - previous->Frame().LeftTop() - AlongPoint(1) + across);
    if (next != NULL) {
        const BPoint size = next->Frame().RightBottom() - (corner + toNext + across);
        next->MoveTo(corner + toNext);
        resize_to(next, size + across);
    }
    disable_updates(false);
}
