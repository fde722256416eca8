#include "HeaderView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <Cursor.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <Region.h>
#include <Window.h>

#include "ColumnCursors.h"
#include "ColumnList.h"

namespace {

// Half the width of the border zone around a column's right border.
constexpr float kBorderSlack = 5.0f;
// How close a dragged title must come to a neighbour's place to swap.
constexpr float kSwapSlack = 5.0f;
// One step per round with a pause of 10000 microseconds gives at most about 200 units a second.
constexpr float kAutoScrollStep = 2.0f;
constexpr bigtime_t kAutoScrollPause = 10000;
// The auto-scroller waits this long at most for the window's lock before it
// looks at its stop flag again.
constexpr bigtime_t kLockTimeout = 10000;

// A NULL column counts as having no flag, so fPressedColumn or the result of a lookup can be
// passed in unchecked.
bool has_flag(const KColumn* column, int32 flag) {
    return column != NULL && (column->Flags() & flag) != 0;
}

bool is_waiting(uint32 mode) {
    return mode == K_HEADER_WAITING_TO_RESIZE || mode == K_HEADER_WAITING_TO_REFIT;
}

} // namespace

// B_PULSE_NEEDED makes Pulse() run, which is how a change of the Shift key is noticed while the
// mouse stands still.
KHeaderView::KHeaderView(BRect frame, const char* name, KColumnList* list, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_PULSE_NEEDED), fList(list),
      fBackgroundColor(ViewColor()), fCursor(B_HAND_CURSOR) {
    if (list == NULL) {
        debugger("KHeaderView::KHeaderView needs a concrete KColumnList");
        return;
    }
    // The link is made before the bar has a window; fLinked keeps AttachedToWindow() from making
    // it a second time.
    fList->TargetedByHeaderView(this);
    fLinked = true;
}

KHeaderView::~KHeaderView() {
    if (Window() != NULL && fMode == K_HEADER_DRAGGED_OUT)
        EndRectTracking();
    StopAutoScrolling();
    // A bar that was never detached unlinks here: the list must still be
    // there then.
    Unlink();
}

// Clears the list's pointer only while it names this bar, so another bar that has taken over the
// list keeps its link. Once fLinked is false the list is not touched, which lets the destructor
// call this after a detach when the list may already be gone.
void KHeaderView::Unlink() {
    if (fLinked && fList->HeaderView() == this)
        fList->TargetedByHeaderView(NULL);
    fLinked = false;
}

void KHeaderView::AttachedToWindow() {
    BView::AttachedToWindow();
    // Reached when the bar comes back after a detach. The list may have scrolled meanwhile, so the
    // bar takes over its left edge.
    if (!fLinked) {
        fList->TargetedByHeaderView(this);
        fLinked = true;
        if (BView* list = ListView())
            ScrollTo(BPoint(list->Bounds().left, 0));
    }
    font_height height;
    GetFontHeight(&height);
    // An ascent of 9.4 and a descent of 2.3 make 11.7, rounded up to 12, plus 7 for borders and
    // margin: a height of 19.
    ResizeTo(Bounds().Width(), std::ceil(height.ascent + height.descent) + 7.0f);
    fBackgroundColor = Parent() != NULL ? Parent()->ViewColor() : ViewColor();
    SetViewColor(fBackgroundColor);
    SetLowColor(fBackgroundColor);
}

void KHeaderView::DetachedFromWindow() {
    // The auto-scroller locks this window: it must end before the bar leaves.
    StopAutoScrolling();
    if (fMode == K_HEADER_DRAGGED_OUT)
        EndRectTracking();
    // A gesture cut short by the detach must not resume with old column pointers if the bar is
    // attached again.
    fMode = K_HEADER_IDLE;
    fPressedColumn = NULL;
    fRefitNeighbour = NULL;
    // A window that goes detaches every view before it deletes any, so the
    // list is still there now, whichever of the two it deletes first.
    Unlink();
    BView::DetachedFromWindow();
}

// #pragma mark - drawing

void KHeaderView::Draw(BRect update) {
    // No erasing here: inside an update the area has already been cleared with the view colour.
    InternalDraw(this, update, false);
}

void KHeaderView::InternalDraw(BView* view, BRect update, bool erase) {
    const BRect bounds = Bounds();
    float x = 0.0f;
    for (int32 index = 0; index < fList->CountColumns(); index++) {
        KColumn* column = fList->ColumnAt(index);
        if (!column->IsVisible() || has_flag(column, K_COLUMN_NO_HEADER))
            continue;
        // The extend column's cells reach the list's right edge: its head
        // reaches the bar's, so no text runs past the head of its column.
        const float right = column->IsExtend()
                                ? std::max(column->RightBorder(), bounds.right) + 1.0f
                                : column->RightBorder() + 1.0f;
        if (x <= update.right && (column->IsExtend() || update.left <= column->RightBorder())) {
            BRect head(x, bounds.top, right, bounds.bottom);
            view->PushState();
            view->SetLowColor(fBackgroundColor);
            BRegion clip(head);
            view->ConstrainClippingRegion(&clip);
            DrawHead(view, column, head, column == fPressedColumn && fPressedLook, erase);
            view->PopState();
        }
        x = right;
    }
    view->ConstrainClippingRegion(NULL);
    if (x < update.right) {
        BRect rest(x, bounds.top, update.right + 5.0f, bounds.bottom);
        rgb_color low = view->LowColor();
        view->SetLowColor(fBackgroundColor);
        DrawHead(view, NULL, rest, false, true);
        view->SetLowColor(low);
    }
}

void KHeaderView::DrawHead(BView* view, KColumn* column, BRect rect, bool pressed, bool erase) {
    const rgb_color low = view->LowColor();
    if (erase || pressed) {
        if (pressed)
            view->SetLowColor(tint_color(low, B_DARKEN_1_TINT));
        // All within the outer lines: the border draws the inner ones over
        // it, and the column left of the next head's line is no one else's
        // (a redraw without the display's erase would keep its old pixels).
        view->FillRect(rect.InsetByCopy(1.0f, 1.0f), B_SOLID_LOW);
    }
    if (column != NULL)
        DrawLabel(view, column, rect, pressed);
    DrawBorder(view, column, rect, low, pressed);
    view->SetLowColor(low);
}

// Swapping the light and dark sides is what turns a raised head into a sunken one.
void KHeaderView::DrawBorder(BView* view, KColumn*, BRect rect, rgb_color base, bool pressed) {
    const rgb_color outer = tint_color(base, B_DARKEN_4_TINT);
    const rgb_color light = tint_color(base, pressed ? B_DARKEN_3_TINT : B_LIGHTEN_2_TINT);
    const rgb_color dark = tint_color(base, pressed ? B_LIGHTEN_2_TINT : B_DARKEN_2_TINT);
    const BRect inner = rect.InsetByCopy(1.0f, 1.0f);
    // Must cover the number of AddLine() calls below; raise it when adding a line.
    view->BeginLineArray(6);
    // The right edge is the next head's left line.
    view->AddLine(rect.LeftBottom(), rect.RightBottom(), outer);
    view->AddLine(rect.LeftBottom(), rect.LeftTop(), outer);
    view->AddLine(rect.LeftTop(), rect.RightTop(), outer);
    view->AddLine(inner.LeftBottom(), inner.LeftTop(), light);
    view->AddLine(inner.LeftTop(), inner.RightTop(), light);
    view->AddLine(inner.LeftBottom(), inner.RightBottom(), dark);
    view->EndLineArray();
}

void KHeaderView::DrawLabel(BView* view, KColumn* column, BRect rect, bool) {
    BFont saved;
    view->GetFont(&saved);
    if (column == fList->CurrentColumn()) {
        BFont italic(saved);
        italic.SetFace(B_ITALIC_FACE);
        view->SetFont(&italic, B_FONT_FACE);
    }
    column->DrawAdjustedString(view, rect.InsetByCopy(KColumn::kTitleInset, KColumn::kTitleInset),
                               column->Name());
    view->SetFont(&saved);
}

void KHeaderView::InvalidateAll() {
    Invalidate();
    if (BView* list = ListView())
        list->Invalidate();
}

// The bar scrolls along with the list, so horizontal positions hold for both views. The vertical
// range does not carry over and is taken from the list.
void KHeaderView::InvalidateAll(BRect rect) {
    Invalidate(rect);
    if (BView* list = ListView()) {
        const BRect listBounds = list->Bounds();
        list->Invalidate(BRect(rect.left, listBounds.top, rect.right, listBounds.bottom));
    }
}

// Paints at once instead of waiting for an update, so that bar and rows follow the pointer during
// a resize. The rect is in the bar's coordinates.
void KHeaderView::DrawAll(BRect rect) {
    InternalDraw(this, rect, true);
    BView* list = ListView();
    if (list == NULL)
        return;
    const BRect listBounds = list->Bounds();
    rect.top = listBounds.top;
    rect.bottom = listBounds.bottom;
    // Only the visible rows in rect are drawn: the list draws what meets
    // its update rect. Outside an update nothing clears the area first. The
    // limit sits on a state level below the one the list draws in, so the
    // rows' own cell clipping narrows it instead of replacing it.
    BRegion clip(rect);
    list->PushState();
    list->ConstrainClippingRegion(&clip);
    list->SetLowColor(list->ViewColor());
    list->FillRect(rect, B_SOLID_LOW);
    list->PushState();
    list->Draw(rect);
    list->PopState();
    list->PopState();
}

// NULL yields the whole bar, and an extending column reaches to the bar's right edge.
BRect KHeaderView::ColumnFrame(KColumn* column) const {
    BRect frame = Bounds();
    if (column == NULL)
        return frame;
    frame.left = column->LeftBorder();
    if (!column->IsExtend())
        frame.right = column->RightBorder();
    return frame;
}

// #pragma mark - modes

void KHeaderView::SelectColumn() {
    KColumn* column = fPressedColumn;
    if (has_flag(column, K_COLUMN_SELECTABLE)) {
        fList->Select(column);
        InvalidateAll();
    } else if (column != NULL) {
        // The redraw comes later, after MouseUp() has cleared fPressedLook, so the head is painted
        // in its normal look.
        Invalidate(ColumnFrame(column));
    }
}

// Changes the look only; the selection itself waits for MouseUp() over the same column.
void KHeaderView::StartSelectingColumn() {
    fMode = K_HEADER_PRESSED;
    fPressedLook = true;
    if (fPressedColumn != NULL)
        Invalidate(ColumnFrame(fPressedColumn));
}

// True means the point lies in the border zone and a waiting mode is set. With a right border at
// 100, x = 95 passes and x = 94 fails. On false the mode is left alone, and the caller has to
// reset it.
bool KHeaderView::StartWaitingForResizing(BPoint point) {
    KColumn* column = fList->ColumnAt(point, kBorderSlack);
    if (column == NULL || !has_flag(column, K_COLUMN_RESIZABLE) || column->IsExtend() ||
        point.x < column->RightBorder() - kBorderSlack)
        return false;
    SelectWaitForMode();
    return true;
}

void KHeaderView::SelectWaitForMode() {
    SetWaitForMode((modifiers() & B_SHIFT_KEY) != 0 ? K_HEADER_WAITING_TO_REFIT
                                                    : K_HEADER_WAITING_TO_RESIZE);
}

void KHeaderView::SetWaitForMode(uint32 mode) {
    // Pulses and moves come here repeatedly; an unchanged mode returns early, so the cursor is not
    // set each time.
    if (!is_waiting(mode) || mode == fMode)
        return;
    fMode = mode;
    SetBarCursor(mode == K_HEADER_WAITING_TO_RESIZE ? K_VERTICAL_SPLIT_CURSOR
                                                    : K_VERTICAL_FIT_CURSOR);
}

void KHeaderView::StartResizingColumn() {
    // The bar takes no keys: the focus stays with the list (or an edit in
    // it), so its keys go on working after a resize.
    fMode = K_HEADER_RESIZING;
    fPressedLook = false;
    fRefitNeighbour = NULL;
}

void KHeaderView::StartRefittingColumn() {
    // The neighbour is the next visible column: a hidden one would trade
    // width the user cannot see. The last visible column has none, and is
    // resized instead.
    KColumn* neighbour = fPressedColumn != NULL ? fPressedColumn->Next() : NULL;
    if (neighbour == NULL) {
        // The cursor still shows the refit shape from the waiting mode and has to match the
        // gesture that really starts.
        SetBarCursor(K_VERTICAL_SPLIT_CURSOR);
        StartResizingColumn();
        return;
    }
    fMode = K_HEADER_REFITTING;
    fRefitNeighbour = neighbour;
    fPressedLook = false;
}

// The width is measured from the column's left edge, not added up from moves, so skipped moves
// cause no drift. With a right border at 150 and a width of 100 the left edge is 50, and a pointer
// at 180 gives 130.
void KHeaderView::ResizeColumn(KColumn* column, BPoint point) {
    if (column == NULL)
        return;
    const float left = column->RightBorder() - column->Width();
    const float width = point.x - left;
    // Too small a width is ignored, not clamped: the column keeps its last accepted width, which
    // stays above the minimum.
    if (width <= column->MinWidth())
        return;
    column->SetWidth(width);
    fList->Update();
    // Later columns shift with the new width, so everything from this column's left edge to the
    // end of the bar is redrawn.
    BRect rect = Bounds();
    rect.left = left;
    DrawAll(rect);
}

// Moves the border between two columns while the sum of their widths stays the same. With widths
// 100 and 80, a border at 100 and the pointer at 110, delta is 10 and the widths become 110 and
// 70.
void KHeaderView::RefitColumn(KColumn* column, KColumn* neighbour, BPoint point) {
    if (column == NULL)
        return;
    if (neighbour == NULL) {
        ResizeColumn(column, point);
        return;
    }
    const float delta = point.x - column->RightBorder();
    // If either column would reach its minimum, the whole move is dropped; changing just one would
    // break the constant sum.
    if (column->Width() + delta <= column->MinWidth() ||
        neighbour->Width() - delta <= neighbour->MinWidth())
        return;
    column->SetWidth(column->Width() + delta);
    neighbour->SetWidth(neighbour->Width() - delta);
    fList->Update();
    // From the pressed column's left: its aligned text may move as well.
    BRect rect = Bounds();
    rect.left = column->LeftBorder();
    // The neighbour's right border stays in place, so columns behind it need no redraw.
    if (!neighbour->IsExtend())
        rect.right = neighbour->RightBorder();
    DrawAll(rect);
}

void KHeaderView::DragColumn(KColumn* column, BPoint where, BPoint grab) {
    if (column == NULL)
        return;
    // grab is the way from the pressed point to the column's left edge. Left edge 100 pressed at
    // 130 gives -30, so a pointer at 170 puts the dragged edge at 140.
    const float dragLeft = where.x + grab.x;
    // The neighbours are the visible ones: hidden columns have no place on
    // screen to compare with, and are passed over.
    const int32 index = fList->IndexOfColumn(column);
    KColumn* next = column->IsVisible() ? column->Next() : NULL;
    // Tests against the place the column would take after the swap. From 100 with a next column 60
    // wide that is 160, so the swap comes at a dragged edge of 155; swapping back then needs 105
    // or less.
    if (next != NULL && column->LeftBorder() + next->Width() <= dragLeft + kSwapSlack) {
        fList->MoveColumn(column, fList->IndexOfColumn(next));
        InvalidateAll();
        return;
    }
    KColumn* previous = NULL;
    for (int32 i = index - 1; i >= 0 && previous == NULL; i--) {
        KColumn* candidate = fList->ColumnAt(i);
        if (candidate->IsVisible())
            previous = candidate;
    }
    // A column that sticks to the left is never passed, which keeps it in front of the dragged
    // one.
    if (previous != NULL && !has_flag(previous, K_COLUMN_STICK_LEFT) &&
        dragLeft - kSwapSlack <= previous->LeftBorder()) {
        fList->MoveColumn(column, fList->IndexOfColumn(previous));
        InvalidateAll();
        return;
    }
    const BRect bounds = Bounds();
    // Repainting the whole bar wipes the outline of the previous move before the new one is drawn.
    InternalDraw(this, bounds, true);
    const rgb_color high = HighColor();
    SetHighColor(0, 0, 200);
    StrokeRect(BRect(dragLeft, bounds.top, dragLeft + column->Width(), bounds.bottom));
    SetHighColor(high);
}

// #pragma mark - mouse

void KHeaderView::MouseDown(BPoint point) {
    KColumn* column = fList->ColumnAt(point, kBorderSlack);
    int32 buttons = 0;
    int32 keys = static_cast<int32>(modifiers());
    if (BMessage* message = Window() != NULL ? Window()->CurrentMessage() : NULL) {
        message->FindInt32("buttons", &buttons);
        message->FindInt32("modifiers", &keys);
    }
    if (column != NULL)
        fGrabPoint = BPoint(column->LeftBorder(), 0) - point;
    fPressPoint = point;
    const bool secondary = buttons == B_SECONDARY_MOUSE_BUTTON;

    if (secondary && fMode == K_HEADER_WAITING_TO_RESIZE && column != NULL) {
        SetWaitForMode(K_HEADER_WAITING_TO_REFIT);
        fPressedColumn = column;
        StartRefittingColumn();
    } else if (fMode == K_HEADER_WAITING_TO_RESIZE && column != NULL) {
        fPressedColumn = column;
        StartResizingColumn();
    } else if (fMode == K_HEADER_WAITING_TO_REFIT && column != NULL) {
        fPressedColumn = column;
        StartRefittingColumn();
    } else if (secondary) {
        InvokePopupMenu(point);
        return;
    } else if ((keys & B_CONTROL_KEY) != 0) {
        fGrabPoint = point;
        // On screen the pointer does not move when the list (and with it
        // the bar) scrolls, so the delta is the user's alone.
        fScrollGrabX = ConvertToScreen(point).x;
        fMode = K_HEADER_SCROLLING;
        TakePointerEvents();
        return;
    } else if (column != NULL && fMode == K_HEADER_IDLE) {
        fPressedColumn = column;
        StartSelectingColumn();
    }
    if (fPressedColumn != NULL)
        TakePointerEvents();
}

void KHeaderView::MouseMoved(BPoint point, uint32 transit, const BMessage*) {
    const BRect bounds = Bounds();
    switch (fMode) {
    case K_HEADER_IDLE:
        if (transit == B_INSIDE_VIEW || transit == B_ENTERED_VIEW)
            StartWaitingForResizing(point);
        return;
    case K_HEADER_WAITING_TO_RESIZE:
    case K_HEADER_WAITING_TO_REFIT:
        if (transit == B_INSIDE_VIEW || transit == B_ENTERED_VIEW) {
            if (StartWaitingForResizing(point))
                return;
        } else if (transit != B_EXITED_VIEW) {
            return;
        }
        fMode = K_HEADER_IDLE;
        SetBarCursor(B_HAND_CURSOR);
        return;
    case K_HEADER_RESIZING:
        ResizeColumn(fPressedColumn, point);
        return;
    case K_HEADER_REFITTING:
        RefitColumn(fPressedColumn, fRefitNeighbour, point);
        return;
    case K_HEADER_PRESSED:
        // A real click moves the pointer a little between press and
        // release: only a move beyond the drag distance starts a drag. The
        // bar does not scroll while pressed, so its points compare directly.
        if (!has_flag(fPressedColumn, K_COLUMN_MOVABLE) ||
            !is_beyond_drag_distance(fPressPoint, point))
            return;
        fMode = K_HEADER_DRAGGING;
        [[fallthrough]];
    case K_HEADER_DRAGGING:
        if (transit == B_ENTERED_VIEW || transit > B_OUTSIDE_VIEW)
            return;
        if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW) {
            if (has_flag(fPressedColumn, K_COLUMN_HIDDABLE) &&
                (point.y < bounds.top || point.y > bounds.bottom)) {
                const BRect former = ColumnFrame(fPressedColumn);
                fMode = K_HEADER_DRAGGED_OUT;
                fPressedColumn->Hide();
                BRect rect(0, 0, former.Width(), bounds.Height());
                rect.OffsetTo(point + fGrabPoint);
                BeginRectTracking(rect, B_TRACK_WHOLE_RECT);
                fList->Update();
                InvalidateAll();
                return;
            }
            if (point.y >= bounds.top && point.y <= bounds.bottom)
                ActiveAutoScrolling(true);
        }
        DragColumn(fPressedColumn, point, fGrabPoint);
        return;
    case K_HEADER_DRAGGED_OUT:
        if (transit == B_ENTERED_VIEW)
            DropDraggedOutColumn(point);
        else if (point.x > bounds.right || point.x < bounds.left)
            ActiveAutoScrolling(true);
        return;
    case K_HEADER_SCROLLING: {
        const float screenX = ConvertToScreen(point).x;
        ScrollListBy(screenX - fScrollGrabX);
        fScrollGrabX = screenX;
        fGrabPoint = point;
        return;
    }
    default:
        fMode = K_HEADER_IDLE;
        return;
    }
}

// Puts a hidden column back when the pointer returns to the bar. fPressedColumn stays set and the
// mode is dragging again, so the same press can go on moving it.
void KHeaderView::DropDraggedOutColumn(BPoint point) {
    fMode = K_HEADER_DRAGGING;
    StopAutoScrolling();
    EndRectTracking();
    KColumn* column = fPressedColumn;
    if (column == NULL)
        return;
    if (has_flag(column, K_COLUMN_MOVABLE)) {
        // The column is hidden, so the visible layout is the one without it.
        KColumn* target = fList->ColumnAt(point, 0);
        if (target != NULL && fList->RemoveColumn(column)) {
            // Looked up after the removal, which may have shifted the target.
            int32 index = fList->IndexOfColumn(target);
            while (target != NULL && has_flag(target, K_COLUMN_STICK_LEFT))
                target = fList->ColumnAt(++index);
            // With a target from 100 to 200, a drop at 130 goes in front of it and one at 170
            // behind it. A drop left of the target, possible after sticky columns were skipped,
            // counts as in front.
            const bool leftHalf =
                target != NULL && point.x - target->LeftBorder() < target->RightBorder() - point.x;
            const int32 at = std::min(leftHalf ? index : index + 1, fList->CountColumns());
            // Whatever the place, the column goes back into the list.
            if (!fList->AddColumn(column, at))
                fList->AddColumn(column);
        }
    }
    // Runs for columns that were not moved as well; they reappear at their old place.
    column->Show();
    fList->Update();
    InvalidateAll();
}

void KHeaderView::MouseUp(BPoint point) {
    switch (fMode) {
    case K_HEADER_RESIZING:
    case K_HEADER_REFITTING:
        // The pointer may still rest on a border after the resize, so the waiting mode and its
        // cursor are taken up again without another move.
        if (!Bounds().Contains(point) || !StartWaitingForResizing(point)) {
            fMode = K_HEADER_IDLE;
            SetBarCursor(B_HAND_CURSOR);
        }
        break;
    case K_HEADER_PRESSED:
        // Releasing over another column cancels the selection.
        if (fList->ColumnAt(point, 0) == fPressedColumn)
            SelectColumn();
        else if (fPressedColumn != NULL)
            Invalidate(ColumnFrame(fPressedColumn));
        fMode = K_HEADER_IDLE;
        break;
    case K_HEADER_DRAGGING:
        fMode = K_HEADER_IDLE;
        Invalidate();
        break;
    case K_HEADER_DRAGGED_OUT:
        // The column stays hidden; the pop-up shows it again.
        EndRectTracking();
        fMode = K_HEADER_IDLE;
        break;
    default:
        if (is_waiting(fMode))
            SetBarCursor(B_HAND_CURSOR);
        fMode = K_HEADER_IDLE;
        break;
    }
    // Cleared after the switch, whose branches still read the pressed column.
    fPressedColumn = NULL;
    fRefitNeighbour = NULL;
    fPressedLook = false;
    StopAutoScrolling();
}

void KHeaderView::Pulse() {
    if (is_waiting(fMode))
        SelectWaitForMode();
}

// The mask lasts until the button is released. Without pointer history the latest position is
// delivered, so slow redraws do not trail behind a queue of old moves.
void KHeaderView::TakePointerEvents() {
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
}

void KHeaderView::SetBarCursor(const uint8* cursor) {
    fCursor = cursor;
    set_cursor(cursor);
}

// #pragma mark - pop-up

void KHeaderView::InvokePopupMenu(BPoint point) {
    KColumn* clicked = fList->ColumnAt(point, 0);
    // The menu owns its items and their messages, so the chosen item has to be handled before this
    // function returns.
    auto menu = std::make_unique<BPopUpMenu>("", false, false, B_ITEMS_IN_COLUMN);
    BuildPopupMenu(menu.get(), clicked);
    if (menu->CountItems() == 0)
        return;
    // Synchronous: the choice is handled here, not sent as a message.
    BMenuItem* item = menu->Go(ConvertToScreen(point), false, true);
    if (item == NULL || item->Message() == NULL)
        return;
    // The bar's own items come first; what it does not know goes to the clicked column.
    if (!PopupMenuAction(item, item->Message(), clicked) && clicked != NULL)
        clicked->PopupMenuAction(fList, item, item->Message());
}

void KHeaderView::BuildPopupMenu(BPopUpMenu* menu, KColumn* clicked) {
    if (menu == NULL)
        return;
    for (int32 index = 0; index < fList->CountColumns(); index++) {
        KColumn* column = fList->ColumnAt(index);
        // Hidden columns are listed too, unmarked, as this is where they can be shown again.
        if (!has_flag(column, K_COLUMN_HIDDABLE))
            continue;
        auto* message = new BMessage(K_TOGGLE_COLUMN);
        message->AddInt32("index", index);
        auto* item = new BMenuItem(column->Name(), message);
        item->SetMarked(column->IsVisible());
        menu->AddItem(item);
    }
    if (clicked != NULL)
        clicked->BuildPopupMenu(menu);
}

// Returning false passes the item on to the clicked column, true ends the handling.
bool KHeaderView::PopupMenuAction(BMenuItem*, BMessage* message, KColumn*) {
    if (message == NULL || message->what != K_TOGGLE_COLUMN)
        return false;
    int32 index = -1;
    // A stale or foreign index names no column: handled, nothing changes.
    KColumn* column = message->FindInt32("index", &index) == B_OK ? fList->ColumnAt(index) : NULL;
    if (column == NULL)
        return true;
    column->ToggleVisibility();
    fList->Update();
    InvalidateAll();
    return true;
}

// #pragma mark - scrolling

BView* KHeaderView::ListView() const {
    // Casts across to the view side of the list object; the result is NULL if the list is not a
    // view, so callers check it.
    return dynamic_cast<BView*>(fList);
}

// Columns ending at 500 in a list 300 wide give 200; if they all fit, the result is 0.
float KHeaderView::MaxScrollX() const {
    BView* list = ListView();
    if (list == NULL)
        return 0.0f;
    float right = 0.0f;
    for (int32 index = 0; index < fList->CountColumns(); index++) {
        KColumn* column = fList->ColumnAt(index);
        if (column->IsVisible())
            right = std::max(right, column->RightBorder());
    }
    return std::max(0.0f, right - list->Bounds().Width());
}

// Returns the distance really moved: from 190 with a maximum of 200, a dx of 20 stops at 200 and
// returns 10.
float KHeaderView::ScrollListBy(float dx) {
    BView* list = ListView();
    if (list == NULL || dx == 0.0f)
        return 0.0f;
    const BRect listBounds = list->Bounds();
    const float x = listBounds.left;
    float target = x + dx;
    // A position already beyond a limit is kept, so a scroll request never moves the list the
    // opposite way.
    if (dx > 0.0f)
        target = std::min(target, std::max(MaxScrollX(), x));
    else
        target = std::max(target, std::min(0.0f, x));
    if (target == x)
        return 0.0f;
    list->ScrollTo(BPoint(target, listBounds.top));
    return target - x;
}

void KHeaderView::ActiveAutoScrolling(bool active) {
    if (!active) {
        StopAutoScrolling();
        return;
    }
    if (fAutoScrollThread > 0 || Window() == NULL)
        return;
    // Starts at zero, so the thread's pause runs its full time unless StopAutoScrolling() releases
    // it.
    fWakeUp = create_sem(0, "header_auto_scrolling wake-up");
    if (fWakeUp < 0)
        return;
    fStopAutoScroll = false;
    fAutoScrollWindow = Window();
    thread_id thread = spawn_thread(thread_func, "header_auto_scrolling", B_LOW_PRIORITY, this);
    if (thread < 0) {
        delete_sem(fWakeUp);
        fWakeUp = -1;
        return;
    }
    // Set before the thread runs: a call that comes back through MouseMoved() then finds it and
    // starts no second thread.
    fAutoScrollThread = thread;
    fAutoScrolling = resume_thread(thread) == B_OK;
    if (!fAutoScrolling)
        StopAutoScrolling();
}

void KHeaderView::StopAutoScrolling() {
    if (fAutoScrollThread > 0) {
        // The thread takes the window's lock with a timeout and looks at the
        // flag between tries, so joining here with the lock held is safe.
        fStopAutoScroll = true;
        // Cuts the thread's pause short, so the join does not wait it out.
        release_sem(fWakeUp);
        status_t exitValue = B_OK;
        wait_for_thread(fAutoScrollThread, &exitValue);
        fAutoScrollThread = 0;
    }
    if (fWakeUp >= 0) {
        delete_sem(fWakeUp);
        fWakeUp = -1;
    }
    fAutoScrolling = false;
    fAutoScrollWindow = NULL;
}

int32 KHeaderView::thread_func(void* data) {
    static_cast<KHeaderView*>(data)->ThreadLoop();
    return 0;
}

void KHeaderView::ThreadLoop() {
    // The messenger finds the window by token, so a window that is gone
    // answers an error instead of being touched.
    BWindow* looper = fAutoScrollWindow;
    const BMessenger window(looper);
    const sem_id wakeUp = fWakeUp;
    while (!fStopAutoScroll.load()) {
        status_t status = window.LockTargetWithTimeout(kLockTimeout);
        if (status == B_TIMED_OUT)
            continue;
        if (status != B_OK)
            break;
        // The flag may have been set while this thread waited for the lock.
        if (!fStopAutoScroll.load())
            AutoScrolling();
        // Unlocked before the pause, so the window can handle its events in between.
        looper->Unlock();
        acquire_sem_etc(wakeUp, 1, B_RELATIVE_TIMEOUT, kAutoScrollPause);
    }
}

void KHeaderView::AutoScrolling() {
    BPoint point;
    uint32 buttons = 0;
    // The false reads the current pointer state instead of taking mouse messages from the window's
    // queue.
    GetMouse(&point, &buttons, false);
    if (buttons == 0)
        return;
    const BRect bounds = Bounds();
    float moved = 0.0f;
    if (point.x > bounds.right)
        moved = ScrollListBy(kAutoScrollStep);
    else if (point.x < bounds.left && bounds.left > 0.0f)
        moved = ScrollListBy(-kAutoScrollStep);
    // Zero when the pointer is level with the bar or the list is at its limit; the thread keeps
    // running until it is stopped.
    if (moved == 0.0f)
        return;
    // The bar scrolled with the list: the pointer now lies that much further
    // along in its coordinates.
    point.x += moved;
    // Passed as an inside move, so it counts neither as leaving nor as coming back.
    // DropDraggedOutColumn(), which joins this thread, is therefore not reached from here.
    MouseMoved(point, B_INSIDE_VIEW, NULL);
}
