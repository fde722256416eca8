/*
 * Draws and drives the bar between two sibling views. A press records where the bar was grabbed
 * and takes fresh minimum sizes from the siblings, pointer moves then pass new positions to
 * SplitTo, and the release ends the drag. A double click folds the first sibling away or brings it
 * back.
 */
#include "SplitView.h"

#include <cmath>

#include <Cursor.h>
#include <Message.h>
#include <Window.h>

#include "ColumnCursors.h"
#include "Palette.h"

// Arrows up and down around a bar 13 pixels long; black, outlined in white.
const uint8 K_HORIZONTAL_SPLIT_CURSOR[68] = {
    16, 1, 7, 0,
    // image
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x07, 0x00, 0x0f, 0x80, 0x1f, 0xc0, 0x00, 0x00, 0xff, 0xf8,
    0x00, 0x00, 0x1f, 0xc0, 0x0f, 0x80, 0x07, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // mask
    0x00, 0x00, 0x07, 0x00, 0x0f, 0x80, 0x1f, 0xc0, 0x3f, 0xe0, 0x3f, 0xe0, 0xff, 0xfc, 0xff, 0xfc,
    0xff, 0xfc, 0x3f, 0xe0, 0x3f, 0xe0, 0x1f, 0xc0, 0x0f, 0x80, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {

constexpr float kSplitWidth = 9;

// An int32 field of the message being handled by the view's window, or def.
int32 current_int32(const BView* view, const char* name, int32 def) {
    BWindow* window = view->Window();
    BMessage* message = window != NULL ? window->CurrentMessage() : NULL;
    int32 value = def;
    // A failed lookup must not leave its own result behind, so the default is put back.
    if (message != NULL && message->FindInt32(name, &value) != B_OK)
        value = def;
    return value;
}

} // namespace

KSplitView::KSplitView(orientation posture, const char* name)
    : KSeparatorView(posture, name, kSplitWidth), fDragging(false), fClickPoint(0, 0) {
    // The grip sits at the centre, so a resize moves it and the whole bar has to be redrawn. Draw
    // paints the background itself, hence the transparent view colour.
    SetFlags(Flags() | B_FULL_UPDATE_ON_RESIZE);
    SetViewColor(B_TRANSPARENT_32_BIT);
}

KSplitView::~KSplitView() = default;

void KSplitView::AllAttached() {
    KSeparatorView::AllAttached();
    SetDefaultLimits();
}

void KSplitView::SetDefaultLimits() {
    // The sizes the siblings have on attachment serve as first minimums; MouseDown replaces them
    // with preferred sizes. A second minimum of 10 or less is left as it is.
    if (BView* previous = PreviousSibling(); previous != NULL) {
        fFirstMinimum = AlongExtent(previous->Bounds());
        fBeforeHiding = fFirstMinimum;
    }
    if (BView* next = NextSibling(); next != NULL && fSecondMinimum > 10)
        fSecondMinimum = AlongExtent(next->Bounds());
}

void KSplitView::Draw(BRect updateRect) {
    SetHighColor(background_color);
    FillRect(updateRect);

    const BRect bounds = Bounds();
    BRect grip = Posture() == B_HORIZONTAL ? BRect(-5, -1, 5, 1) : BRect(-1, -5, 1, 5);
    // Bounds 8 wide and 99 high move the upright grip by (4, 49), to (3, 44) - (5, 54). Rounding
    // down keeps the lines on whole pixels.
    grip.OffsetBy(std::floor(bounds.Width() / 2), std::floor(bounds.Height() / 2));

    BeginLineArray(4);
    AddLine(grip.LeftTop(), grip.RightTop(), light_border_color);
    AddLine(grip.LeftTop(), grip.LeftBottom(), light_border_color);
    AddLine(grip.RightTop(), grip.RightBottom(), dark_border_color);
    AddLine(grip.LeftBottom(), grip.RightBottom(), dark_border_color);
    EndLineArray();
}

void KSplitView::MouseDown(BPoint where) {
    BView* previous = PreviousSibling();
    BView* next = NextSibling();
    switch (current_int32(this, "clicks", 1)) {
    case 1: {
        // Without this mask the moves and the release would be lost once the pointer leaves the
        // narrow bar, and fDragging would stay set.
        SetMouseEventMask(B_POINTER_EVENTS,
                          B_LOCK_WINDOW_FOCUS | B_SUSPEND_VIEW_FOCUS | B_NO_POINTER_HISTORY);
        fClickPoint = where;
        fDragging = true;
        float width = 0;
        float height = 0;
        if (previous != NULL) {
            previous->GetPreferredSize(&width, &height);
            fFirstMinimum = Posture() == B_VERTICAL ? width : height;
        }
        if (next != NULL) {
            next->GetPreferredSize(&width, &height);
            fSecondMinimum = Posture() == B_VERTICAL ? width : height;
        }
        break;
    }
    case 2:
        if (previous != NULL) {
            const BPoint origin = previous->Frame().LeftTop();
            if (previous->IsHidden())
                SplitTo(origin + AlongPoint(BeforeHidingSize() + 1), NULL);
            else
                SplitTo(origin, this);
        }
        set_cursor(B_HAND_CURSOR);
        break;
    default:
        break;
    }
}

void KSplitView::MouseUp(BPoint where) {
    fDragging = false;
    // While dragging, MouseMoved returns before its cursor code, so a pointer that left the bar
    // during the drag gets its hand cursor back here.
    if (!Bounds().Contains(where))
        set_cursor(B_HAND_CURSOR);
}

void KSplitView::MouseMoved(BPoint where, uint32 transit, const BMessage* /*dragMessage*/) {
    if (fDragging) {
        // Subtracting the grab point keeps the same spot of the bar under the pointer. Grabbed at
        // (4, 30) with the pointer now at (14, 30), the bar's origin is asked to move 10 to the
        // right.
        SplitTo(ConvertToParent(where - fClickPoint), this);
        return;
    }
    // A button held from elsewhere means some other drag is passing over, and its cursor is left
    // alone.
    if (current_int32(this, "buttons", 0) != 0)
        return;
    if (transit == B_ENTERED_VIEW)
        set_cursor(Posture() == B_VERTICAL ? K_VERTICAL_SPLIT_CURSOR : K_HORIZONTAL_SPLIT_CURSOR);
    else if (transit == B_EXITED_VIEW)
        set_cursor(B_HAND_CURSOR);
}
