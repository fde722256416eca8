/*
 * Runs a menu session on a looper thread of its own, from the opening of the first menu to the
 * choice or dismissal. Open menus form a stack, fLevels, with the bar (which has no window here)
 * or the pop-up at the bottom and the deepest submenu on top. Menu windows forward mouse and key
 * events as messages; HandleMouse and HandleKey turn them into SelectIn calls, which close deeper
 * levels and open submenus through OpenLevel. Finish takes the stack down and reports the result.
 * gSession names the current tracker for other threads and is guarded by gSessionMutex.
 */
#include "MenuTracker.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <SeparatorItem.h>

#include "DisplayServer.h"
#include "MenuShortcutHook.h"
#include "WindowAccess.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace BPrivate {

namespace {

constexpr uint32 kMsgMenuOpen = '_mOp';

std::mutex gSessionMutex;
BMessenger gSession; // the running tracker
// Mirrors the size of fLevels, so that other threads can read it without touching the tracker's
// own data.
std::atomic<int32> gOpenMenus{0};

bool IsSeparator(const BMenuItem* item) {
    return dynamic_cast<const BSeparatorItem*>(item) != NULL;
}

} // namespace

MenuWindow::MenuWindow(BRect frame, const BMessenger& tracker)
    : BWindow(frame, "menu", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                  B_NOT_MINIMIZABLE | B_WILL_ACCEPT_FIRST_CLICK),
      fTracker(tracker) {}

// Mouse and key events go to the tracker instead of the views in this window; the rest takes the
// normal path.
void MenuWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED: {
        BPoint where;
        if (message->FindPoint("where", &where) == B_OK) {
            BMessage forward(kMsgMenuMouse);
            forward.AddInt32("what", static_cast<int32>(message->what));
            // Sent in screen coordinates, because the tracker compares the point with the frames
            // of several windows at once.
            forward.AddPoint("screen", ConvertToScreen(where));
            int32 buttons = 0;
            message->FindInt32("buttons", &buttons);
            forward.AddInt32("buttons", buttons);
            fTracker.SendMessage(&forward, static_cast<BHandler*>(NULL), 0);
        }
        DisplayServer::Default().NoteHandled(message);
        return;
    }
    case B_KEY_DOWN: {
        BMessage forward(*message);
        forward.what = kMsgMenuKey;
        fTracker.SendMessage(&forward, static_cast<BHandler*>(NULL), 0);
        DisplayServer::Default().NoteHandled(message);
        return;
    }
    default:
        BWindow::DispatchMessage(message, handler);
    }
}

MenuTracker::MenuTracker(BMenu* root, bool isBar, MenuSessionOptions options)
    : BLooper("menu tracker"), fRoot(root), fIsBar(isBar), fOptions(std::move(options)),
      fGrabWindow(-1), fFinished(false), fMoved(false), fButtonsSeenDown(false) {
    uint32 buttons = 0;
    // The pointer's place at the start of the session; HandleMouse measures from here whether the
    // pointer has been dragged.
    DisplayServer::Default().GetMouse(&fPressPoint, &buttons);
}

// Ends a running session before starting another. Nothing is opened on the caller's thread: the
// open message makes the tracker do it on its own.
void MenuTracker::Start(BMenu* root, bool isBar, int32 openIndex, BPoint where,
                        MenuSessionOptions options) {
    StopAll();
    auto* tracker = new MenuTracker(root, isBar, std::move(options));
    tracker->Run();
    {
        std::lock_guard<std::mutex> lock(gSessionMutex);
        // Published before the open message is sent, so a StopAll from another thread can already
        // reach this tracker.
        gSession = BMessenger(tracker);
    }
    BMessage open(kMsgMenuOpen);
    open.AddInt32("index", openIndex);
    open.AddPoint("where", where);
    BMessenger(tracker).SendMessage(&open, static_cast<BHandler*>(NULL), 0);
}

bool MenuTracker::Forward(BMessage* message) {
    BMessenger session;
    {
        std::lock_guard<std::mutex> lock(gSessionMutex);
        // Copied under the lock but used outside it. Finish takes the same mutex on the tracker's
        // thread, so a send that waited for the tracker while holding it could block both.
        session = gSession;
    }
    return session.IsValid() &&
           session.SendMessage(message, static_cast<BHandler*>(NULL), 0) == B_OK;
}

namespace {

// While menus are open the keyboard is theirs, whichever window is active
// as menu windows come and go.
bool ForwardKeyToMenus(BMessage* message) {
    BMessage forward(*message);
    forward.what = kMsgMenuKey;
    return MenuTracker::Forward(&forward);
}

// Initialising this constant installs the hook as the program loads; the value itself carries no
// meaning.
const bool kKeyHookInstalled = [] {
    gMenuKeyHook = &ForwardKeyToMenus;
    return true;
}();

} // namespace

bool MenuTracker::IsTracking() {
    std::lock_guard<std::mutex> lock(gSessionMutex);
    return gSession.IsValid();
}

int32 MenuTracker::CountOpenMenus() {
    return gOpenMenus.load();
}

// Returns without waiting. gSession is cleared here, so IsTracking says false at once, while
// CountOpenMenus drops only when the tracker has handled the stop.
void MenuTracker::StopAll() {
    BMessenger session;
    {
        std::lock_guard<std::mutex> lock(gSessionMutex);
        session = gSession;
        gSession = BMessenger();
    }
    if (session.IsValid())
        session.SendMessage(kMsgMenuStop);
}

// Like StopAll, but blocks with no time limit. It must not be called on the tracker's own thread,
// which would wait for itself, nor by a thread that holds the lock of an open menu window, which
// CloseLevelsFrom needs.
void MenuTracker::StopAndWait() {
    BMessenger session;
    {
        std::lock_guard<std::mutex> lock(gSessionMutex);
        session = gSession;
        gSession = BMessenger();
    }
    if (!session.IsValid())
        return;
    // Answered (B_NO_REPLY) once the stop has been handled.
    BMessage stop(kMsgMenuStop);
    BMessage reply;
    session.SendMessage(&stop, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

void MenuTracker::MessageReceived(BMessage* message) {
    // After Finish the levels are gone and fRoot may be deleted, so messages that were still
    // queued are dropped.
    if (fFinished)
        return;
    switch (message->what) {
    case kMsgMenuOpen: {
        int32 index = -1;
        BPoint where;
        message->FindInt32("index", &index);
        message->FindPoint("where", &where);
        // The bar is already on screen in a window of its own, so its level gets no window, and
        // its rectangles come from the options.
        if (fIsBar) {
            Level bar;
            bar.menu = fRoot;
            bar.window = NULL;
            bar.frame = fOptions.barFrame;
            bar.items = fOptions.barItems;
            fLevels.push_back(std::move(bar));
            gOpenMenus = static_cast<int32>(fLevels.size());
            SelectIn(0, index, true);
        } else if (!OpenLevel(fRoot, where, BRect())) {
            // Finish also releases the semaphore in the options, so a caller waiting on it is not
            // left hanging when the menu could not be opened.
            Finish(NULL);
        }
        break;
    }
    case kMsgMenuMouse:
        HandleMouse(message);
        break;
    case kMsgMenuKey:
        HandleKey(message);
        break;
    case kMsgMenuDynamic:
        StepDynamic();
        break;
    case kMsgMenuStop:
        Finish(NULL);
        break;
    default:
        BLooper::MessageReceived(message);
    }
}

// Puts the menu into a new window near the given point and pushes it as the deepest level. The
// rectangle to avoid is the parent menu's frame for a cascade, and invalid otherwise. Returns
// false, with nothing changed, for no menu or for one that is already attached to a window.
bool MenuTracker::OpenLevel(BMenu* menu, BPoint where, BRect avoid) {
    if (menu == NULL || menu->Window() != NULL)
        return false;
    Level level;
    level.menu = menu;
    // True means that the menu has more items to add; StepDynamic then fetches them in later
    // messages.
    level.dynamic = menu->AddDynamicItem(B_INITIAL_ADD);
    // Attached before it is measured: a menu may fill itself as it is
    // attached. The window is not shown yet, so its frame is still ours.
    auto* window = new MenuWindow(BRect(where, where), BMessenger(this));
    menu->MoveTo(0, 0);
    window->AddChild(menu);
    menu->LayoutItems();
    float width = 0, height = 0;
    menu->GetPreferredSize(&width, &height);
    BRect frame(where.x, where.y, where.x + width, where.y + height);
    const BRect screen = DisplayServer::Default().ScreenFrame();
    // On a screen from 0 to 1023, a menu 200 wide whose parent starts at 900 moves to 699 and so
    // ends at 899, just left of the parent. With no parent to avoid it moves to 823, against the
    // screen's edge.
    if (frame.right > screen.right) {
        // A cascade goes to the left of its item when the right side is full.
        const float left = avoid.IsValid() && avoid.left - width - 1 >= screen.left
                               ? avoid.left - width - 1
                               : screen.right - width;
        frame.OffsetTo(left, frame.top);
    }
    // A menu taller than the screen is aligned to the top, so its first items stay in reach.
    if (frame.bottom > screen.bottom)
        frame.OffsetTo(frame.left, std::max(screen.top, screen.bottom - height));
    // Checked last, so for a menu wider than the screen the left edge wins.
    if (frame.left < screen.left)
        frame.OffsetTo(screen.left, frame.top);
    window->MoveTo(frame.LeftTop());
    window->ResizeTo(width, height);
    menu->ResizeTo(width, height);
    level.window = window;
    level.frame = window->Frame();
    MeasureLevel(level);
    fLevels.push_back(std::move(level));
    gOpenMenus = static_cast<int32>(fLevels.size());
    // The pointer is ours before anyone can see the menu: a move made as soon
    // as it shows must reach the session, or the release that follows counts
    // as the one of the opening click and the menu stays open.
    UpdateGrab();
    window->Show();
    // Read from the stack, because the local level has been moved from.
    if (fLevels.back().dynamic)
        PostMessage(kMsgMenuDynamic);
    return true;
}

// Stores the item frames in screen coordinates for HitTest. The menu sits at the window's origin,
// so adding the window's corner is enough. The window must be locked or not yet shown. The bar is
// left out, since its rectangles were given at the start.
void MenuTracker::MeasureLevel(Level& level) {
    if (level.window == NULL)
        return;
    level.items.clear();
    for (int32 i = 0; i < level.menu->CountItems(); ++i) {
        BRect rect = level.menu->ItemAt(i)->Frame();
        rect.OffsetBy(level.frame.LeftTop());
        level.items.push_back(rect);
    }
}

// Pops levels from the deepest up until the given number is left; 0 closes the whole session's
// menus.
void MenuTracker::CloseLevelsFrom(size_t from) {
    while (fLevels.size() > from) {
        Level& level = fLevels.back();
        if (level.window == NULL) {
            // The bar's selection is cleared by message, as its window is not the tracker's to
            // lock.
            BMessage select(kMsgBarSelect);
            select.AddInt32("index", -1);
            fOptions.bar.SendMessage(&select, static_cast<BHandler*>(NULL), 0);
        } else {
            BWindow* window = level.window;
            window->Lock();
            // Lets a menu that is still adding items give up its unfinished work.
            if (level.dynamic)
                level.menu->AddDynamicItem(B_ABORT);
            level.menu->Select(-1);
            // The menu must leave the window before Quit, which would delete it along with the
            // window's other views. It belongs to its BMenuItem, or is the session's root, and may
            // be opened again.
            window->RemoveChild(level.menu);
            window->Quit();
        }
        fLevels.pop_back();
        // The keyboard goes back to the menu that is now the deepest.
        if (!fLevels.empty() && fLevels.back().window != NULL)
            DisplayServer::Default().Activate(WindowAccess::ServerWindow(fLevels.back().window));
    }
    gOpenMenus = static_cast<int32>(fLevels.size());
    UpdateGrab();
}

// The grab belongs to the shallowest level that has a window. It therefore stays put while
// submenus below it open and close, and changes only when that first window does.
void MenuTracker::UpdateGrab() {
    int32 id = -1;
    for (const Level& level : fLevels)
        if (level.window != NULL) {
            id = WindowAccess::ServerWindow(level.window);
            break;
        }
    if (id == fGrabWindow)
        return;
    if (fGrabWindow >= 0)
        DisplayServer::Default().SetPointerGrab(fGrabWindow, false);
    fGrabWindow = id;
    if (id >= 0)
        DisplayServer::Default().SetPointerGrab(id, true);
}

int32 MenuTracker::Selected(size_t level) const {
    return level < fLevels.size() ? fLevels[level].selected : -1;
}

// Makes an item the selection of one level and closes the levels below it. With openSubmenu set it
// also opens the item's submenu. An item of -1 clears the selection.
void MenuTracker::SelectIn(size_t index, int32 item, bool openSubmenu) {
    if (index >= fLevels.size())
        return;
    const bool submenuOpen = fLevels.size() > index + 1;
    // Pointer moves within one item arrive here again and again; without this return its open
    // submenu would be closed and reopened each time.
    if (fLevels[index].selected == item && (submenuOpen || !openSubmenu))
        return;
    CloseLevelsFrom(index + 1);
    Level& level = fLevels[index];
    BMenuItem* chosen = level.menu->ItemAt(item);
    // A separator cannot be selected; pointing at one clears the selection instead.
    if (chosen != NULL && IsSeparator(chosen))
        item = -1, chosen = NULL;
    level.selected = item;
    if (level.window == NULL) {
        BMessage select(kMsgBarSelect);
        select.AddInt32("index", item);
        fOptions.bar.SendMessage(&select, static_cast<BHandler*>(NULL), 0);
    } else {
        level.window->Lock();
        level.menu->Select(item);
        level.window->Unlock();
    }
    // An index without a measured rectangle has no place to open a submenu beside.
    if (!openSubmenu || chosen == NULL || chosen->Submenu() == NULL || !chosen->IsEnabled() ||
        static_cast<size_t>(item) >= level.items.size())
        return;
    const BRect rect = level.items[static_cast<size_t>(item)];
    const bool row = level.menu->Layout() == B_ITEMS_IN_ROW;
    // Below the bar for a row. For a column, just right of the menu and one pixel above the item.
    const BPoint where = row ? BPoint(rect.left, level.frame.bottom + 1)
                             : BPoint(level.frame.right + 1, rect.top - 1);
    // Must stay the last step: OpenLevel pushes onto fLevels, which may move the element that the
    // reference above points to.
    OpenLevel(chosen->Submenu(), where, row ? BRect() : level.frame);
}

// Searches from the deepest level, since a cascade can overlap its parents. On a hit outside the
// items the index is -1; on a miss the outputs are left untouched.
bool MenuTracker::HitTest(BPoint screen, size_t* level, int32* index) const {
    for (size_t i = fLevels.size(); i-- > 0;) {
        const Level& candidate = fLevels[i];
        if (!candidate.frame.Contains(screen))
            continue;
        *level = i;
        *index = -1;
        for (size_t j = 0; j < candidate.items.size(); ++j)
            if (candidate.items[j].Contains(screen))
                *index = static_cast<int32>(j);
        return true;
    }
    return false;
}

void MenuTracker::HandleMouse(BMessage* message) {
    int32 what = 0;
    BPoint screen;
    message->FindInt32("what", &what);
    message->FindPoint("screen", &screen);
    size_t level = 0;
    int32 index = -1;
    const bool hit = HitTest(screen, &level, &index);

    switch (static_cast<uint32>(what)) {
    case B_MOUSE_MOVED:
        // Once set it stays set, so returning to the starting point does not turn a drag back into
        // a click.
        if (is_beyond_drag_distance(fPressPoint, screen))
            fMoved = true;
        if (hit && index >= 0) {
            SelectIn(level, index, true);
        } else if (!fLevels.empty()) {
            // Off every item: the deepest menu loses its selection unless
            // it is a bar or the selected item shows its submenu.
            const size_t deepest = fLevels.size() - 1;
            // The pointer may cross the border of a shallower menu on its way to the cascade; that
            // leaves the deepest selection alone.
            if (fLevels[deepest].window != NULL && (!hit || level == deepest))
                SelectIn(deepest, -1, false);
        }
        break;
    case B_MOUSE_DOWN:
        fButtonsSeenDown = true;
        // A press outside the open menus ends the session.
        if (!hit) {
            Finish(NULL);
            return;
        }
        if (index >= 0)
            SelectIn(level, index, true);
        break;
    case B_MOUSE_UP: {
        const bool first = !fOptions.sticky;
        // Set even when this release is ignored. After a click that only opens the menus, a later
        // release outside no longer counts as the first one, so the menus stay until the next
        // press.
        fOptions.sticky = true;
        if (!fMoved && !fButtonsSeenDown)
            return; // the release of the click that opened the menus
        if (hit && index >= 0) {
            BMenuItem* item = fLevels[level].menu->ItemAt(index);
            // Only an enabled, plain item of a menu window is chosen. A release over a bar entry,
            // a submenu item, a separator or a disabled item keeps the menus open.
            if (fLevels[level].window != NULL && item != NULL && item->Submenu() == NULL &&
                item->IsEnabled() && !IsSeparator(item))
                Finish(item);
            return;
        }
        // Ends a press-drag-release that finishes outside the menus, unless the options ask for
        // the menus to stay open.
        if (!hit && first && !fButtonsSeenDown && !fOptions.openAnyway)
            Finish(NULL);
        break;
    }
    default:
        break;
    }
}

void MenuTracker::HandleKey(BMessage* message) {
    const char* bytes = NULL;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL || fLevels.empty())
        return;
    const size_t deepest = fLevels.size() - 1;
    // Opening a submenu may move the levels in memory, so the code below goes by the index and not
    // by this reference after such a SelectIn.
    Level& level = fLevels[deepest];
    const bool parentIsBar = deepest > 0 && fLevels[deepest - 1].window == NULL;
    auto moveBar = [&](int32 step) {
        const int32 count = fLevels[0].menu->CountItems();
        if (count == 0)
            return;
        // Adding the count keeps the remainder from going negative: stepping left from entry 0 of
        // 5 gives (0 - 1 + 5) % 5 = 4.
        const int32 next = (fLevels[0].selected + step + count) % count;
        SelectIn(0, next, true);
        if (fLevels.size() > 1)
            SelectIn(1, 0, false);
    };
    switch (bytes[0]) {
    case B_ESCAPE:
        // Escape steps back one submenu. From the root or a menu directly under the bar it ends
        // the session.
        if (deepest > 0 && !parentIsBar)
            CloseLevelsFrom(deepest);
        else
            Finish(NULL);
        break;
    case B_UP_ARROW:
    case B_DOWN_ARROW: {
        if (level.window == NULL) {
            // With nothing selected in the bar, its first entry is opened.
            SelectIn(deepest, std::max<int32>(0, level.selected), true);
            if (fLevels.size() > deepest + 1)
                SelectIn(deepest + 1, 0, false);
            break;
        }
        const int32 count = level.menu->CountItems();
        const int32 step = bytes[0] == B_DOWN_ARROW ? 1 : -1;
        int32 next = level.selected;
        // Steps over separators and wraps around: down from the last of 4 items gives (3 + 1 + 4)
        // % 4 = 0. With no selection, down starts at the first item and up at the last. Disabled
        // items are not skipped. The limit on tries ends the loop for a menu made only of
        // separators.
        for (int32 tries = 0; tries < count; ++tries) {
            next = next < 0 ? (step > 0 ? 0 : count - 1) : (next + step + count) % count;
            if (!IsSeparator(level.menu->ItemAt(next)))
                break;
        }
        if (count > 0)
            SelectIn(deepest, next, false);
        break;
    }
    case B_RIGHT_ARROW: {
        BMenuItem* item = level.menu->ItemAt(level.selected);
        if (level.window != NULL && item != NULL && item->Submenu() != NULL) {
            SelectIn(deepest, level.selected, true);
            if (fLevels.size() > deepest + 1)
                SelectIn(deepest + 1, 0, false);
        } else if (fIsBar) {
            moveBar(1);
        }
        break;
    }
    case B_LEFT_ARROW:
        // In a nested submenu this closes one level; elsewhere in a bar session it moves to the
        // neighbouring entry.
        if (deepest > 0 && !parentIsBar)
            CloseLevelsFrom(deepest);
        else if (fIsBar)
            moveBar(-1);
        break;
    case B_ENTER:
    case B_SPACE: {
        BMenuItem* item = level.menu->ItemAt(level.selected);
        if (item == NULL)
            break;
        if (item->Submenu() != NULL) {
            SelectIn(deepest, level.selected, true);
            if (fLevels.size() > deepest + 1)
                SelectIn(deepest + 1, 0, false);
        } else if (level.window != NULL && item->IsEnabled()) {
            Finish(item);
        }
        break;
    }
    default:
        break;
    }
}

// Fetches one batch for each menu that is still filling, then posts itself again while there is
// more, so that mouse and key messages are handled between batches.
void MenuTracker::StepDynamic() {
    bool more = false;
    for (Level& level : fLevels) {
        if (!level.dynamic || level.window == NULL)
            continue;
        level.window->Lock();
        level.dynamic = level.menu->AddDynamicItem(B_PROCESSING);
        level.menu->LayoutItems();
        float width = 0, height = 0;
        level.menu->GetPreferredSize(&width, &height);
        level.menu->ResizeTo(width, height);
        level.window->ResizeTo(width, height);
        level.menu->Invalidate();
        level.frame = level.window->Frame();
        // The new items need their screen rectangles before the next HitTest.
        MeasureLevel(level);
        level.window->Unlock();
        more = more || level.dynamic;
    }
    if (more)
        PostMessage(kMsgMenuDynamic);
}

// Ends the session once; a NULL item means that nothing was chosen. The menus are closed before
// the item is invoked, so its action does not run under an open menu.
void MenuTracker::Finish(BMenuItem* chosen) {
    if (fFinished)
        return;
    CloseLevelsFrom(0);
    fFinished = true;
    {
        std::lock_guard<std::mutex> lock(gSessionMutex);
        // StopAll may have cleared this already and Start may have put a newer tracker here, which
        // must not be erased.
        if (gSession == BMessenger(this))
            gSession = BMessenger();
    }
    if (chosen != NULL) {
        if (fOptions.deliver)
            chosen->Invoke();
        else if (chosen->Menu() != NULL && chosen->Menu()->IsRadioMode())
            chosen->SetMarked(true);
    }
    if (fOptions.result != nullptr)
        *fOptions.result = chosen;
    if (fOptions.bar.IsValid())
        fOptions.bar.SendMessage(kMsgMenusEnded);
    // Only after the chosen item has been used, since it may belong to this root and go with it.
    if (fOptions.autoDestruct)
        delete fRoot;
    // Released after the result is written, so the waiting caller finds it in place when it wakes.
    if (fOptions.done >= 0)
        release_sem(fOptions.done);
    Quit();
}

} // namespace BPrivate
