// KHeaderView: the bar of column titles above a column list. It draws one
// bevelled head per visible column in step with the list's horizontal
// scrolling and edits the list's columns with the mouse: select, resize,
// refit (trade width with the next visible column), move, hide by dragging
// out, show by dragging back, Control-drag to scroll, and a pop-up that shows
// and hides columns.
//
// The bar is a small state machine (Mode(); the K_HEADER_* values): every
// mouse hook acts on the current mode and names the next one. The one other
// thread, the auto-scroller, holds the window's lock only for one step at a
// time, takes the lock with a timeout and ends at a flag, so the window
// thread can stop and join it while holding the lock itself.
#pragma once

#include <atomic>

#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <View.h>

class BMenuItem;
class BMessage;
class BPopUpMenu;
class KColumn;
class KColumnList;

// The message of the pop-up's show/hide items; int32 "index" is the column's
// index in the list, hidden columns counted.
enum : uint32 {
    K_TOGGLE_COLUMN = 'tggl',
};

// Mouse modes of the bar (stored values).
enum : uint32 {
    K_HEADER_IDLE = 0,
    K_HEADER_WAITING_TO_RESIZE = 1,
    K_HEADER_RESIZING = 2,
    K_HEADER_WAITING_TO_REFIT = 3,
    K_HEADER_REFITTING = 4,
    K_HEADER_PRESSED = 5,
    K_HEADER_DRAGGING = 6,
    K_HEADER_DRAGGED_OUT = 7,
    K_HEADER_SCROLLING = 8,
};

class KHeaderView : public BView {
public:
    // list is borrowed; NULL is a programming error (debugger stop). The bar
    // registers itself with the list (again on each attach) and unlinks
    // itself when it leaves its window, or, never attached, when deleted:
    // a bar outside a window must go before its list.
    KHeaderView(BRect frame, const char* name, KColumnList* list, uint32 resizingMode,
                uint32 flags);
    ~KHeaderView() override;

    KColumnList* Header() const { return fList; }

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect update) override;
    void MouseDown(BPoint point) override;
    void MouseUp(BPoint point) override;
    void MouseMoved(BPoint point, uint32 transit, const BMessage* message) override;
    void Pulse() override;

    virtual void InternalDraw(BView* view, BRect update, bool erase);
    // column is NULL for the empty head right of the last column.
    virtual void DrawHead(BView* view, KColumn* column, BRect rect, bool pressed, bool erase);
    virtual void DrawBorder(BView* view, KColumn* column, BRect rect, rgb_color base, bool pressed);
    virtual void DrawLabel(BView* view, KColumn* column, BRect rect, bool pressed);
    // clicked: the column under the secondary click, or NULL. Items added
    // belong to the menu.
    virtual void BuildPopupMenu(BPopUpMenu* menu, KColumn* clicked);
    // True when the choice was handled here.
    virtual bool PopupMenuAction(BMenuItem* item, BMessage* message, KColumn* clicked);

    // The bar, and the list over its whole height.
    void InvalidateAll();
    // rect in the bar, and the same x range over the list's whole height.
    void InvalidateAll(BRect rect);
    // Draws rect of the bar and the same x range of the list at once, so the
    // list follows the pointer without waiting for an update.
    void DrawAll(BRect rect);
    BRect ColumnFrame(KColumn* column) const;

    // Mode steps; each runs in the window's thread with the window locked.
    void SelectColumn();
    void StartSelectingColumn();
    // True when point lies in a resizable column's border zone; the bar then
    // waits to resize or refit.
    bool StartWaitingForResizing(BPoint point);
    void SelectWaitForMode();
    void SetWaitForMode(uint32 mode);
    void StartResizingColumn();
    void StartRefittingColumn();
    void ResizeColumn(KColumn* column, BPoint point);
    void RefitColumn(KColumn* column, KColumn* neighbour, BPoint point);
    void DragColumn(KColumn* column, BPoint where, BPoint grab);
    void InvokePopupMenu(BPoint point);
    void ActiveAutoScrolling(bool active);
    void AutoScrolling();
    static int32 thread_func(void* data);

    uint32 Mode() const { return fMode; }
    KColumn* PressedColumn() const { return fPressedColumn; }
    KColumn* RefitNeighbour() const { return fRefitNeighbour; }
    bool IsAutoScrolling() const { return fAutoScrolling; }
    // The cursor record the bar set last (B_HAND_CURSOR at first).
    const uint8* CurrentCursor() const { return fCursor; }

private:
    BView* ListView() const;
    // How far right the list may scroll: the last visible column's right
    // border at the list's right edge, never below 0.
    float MaxScrollX() const;
    // Scrolls the list by dx, kept within [0, MaxScrollX()] (a list already
    // scrolled further is never pushed on). Answers the distance moved.
    float ScrollListBy(float dx);
    void SetBarCursor(const uint8* cursor);
    void TakePointerEvents();
    void StopAutoScrolling();
    void ThreadLoop();
    void DropDraggedOutColumn(BPoint point);
    void Unlink();

    KColumnList* fList;              // borrowed
    bool fLinked = false;            // the list's header view is this bar
    KColumn* fPressedColumn = NULL;  // one of the list's columns, or NULL
    KColumn* fRefitNeighbour = NULL; // one of the list's columns, or NULL
    BPoint fGrabPoint;
    // Where the button went down, in the bar: a title drag starts only
    // beyond the drag distance from it.
    BPoint fPressPoint;
    // Control-scrolling: the pointer's last x on screen, which the list's
    // own scrolling does not move.
    float fScrollGrabX = 0.0f;
    bool fPressedLook = false;
    bool fAutoScrolling = false;
    thread_id fAutoScrollThread = 0;
    uint32 fMode = K_HEADER_IDLE;
    rgb_color fBackgroundColor;
    const uint8* fCursor; // one of the static cursor records
    // Auto-scroll stop request and wake-up; the thread reads both.
    std::atomic<bool> fStopAutoScroll{false};
    sem_id fWakeUp = -1;
    BWindow* fAutoScrollWindow = NULL; // the window the thread locks; borrowed
};
