/*
 * Puts a bar of menus into a window and leaves the work of running them to a MenuTracker session.
 * OpenMenu copies the item frames in screen coordinates, sets fTracking and starts the session;
 * from then on the bar forwards its mouse events instead of acting on them. The session answers by
 * message: kMsgBarSelect moves the highlight, and kMsgMenusEnded clears fTracking and lets the
 * window end its menus. Keyboard shortcuts take another path, through a hook that searches the
 * item tree and invokes a match without opening a menu.
 */
#include <MenuBar.h>

#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "MenuShortcutHook.h"
#include "MenuTracker.h"

#include <cctype>

namespace {

// Searches depth first, so the first suitable bar in child order wins. A bar inside a menu field
// is passed over, but its children are still searched.
BMenuBar* FindBar(BView* view) {
    if (view == NULL)
        return NULL;
    // A menu field's button is no key menu bar.
    if (auto* bar = dynamic_cast<BMenuBar*>(view);
        bar != NULL && dynamic_cast<BMenuField*>(bar->Parent()) == NULL)
        return bar;
    for (int32 i = 0; i < view->CountChildren(); ++i)
        if (BMenuBar* bar = FindBar(view->ChildAt(i)))
            return bar;
    return NULL;
}

// Depth-first search in which the first match wins. The four relevant modifiers must agree
// exactly, so Command+Shift+S does not find an item with Command+S, while other bits are ignored.
// Only the item's character is lowered, so key has to arrive in lower case.
BMenuItem* FindShortcut(BMenu* menu, uint32 key, uint32 modifiers) {
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        BMenuItem* item = menu->ItemAt(i);
        uint32 itemModifiers = 0;
        const char shortcut = item->Shortcut(&itemModifiers);
        constexpr uint32 kRelevant = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;
        if (shortcut != 0 &&
            static_cast<uint32>(std::tolower(static_cast<unsigned char>(shortcut))) == key &&
            (itemModifiers & kRelevant) == (modifiers & kRelevant))
            return item;
        if (item->Submenu() != NULL)
            if (BMenuItem* found = FindShortcut(item->Submenu(), key, modifiers))
                return found;
    }
    return NULL;
}

// The result tells whether an item claims the key, not whether one was invoked. Views are searched
// only when the window has no key menu bar set.
bool MenuShortcut(BWindow* window, uint32 key, uint32 modifiers) {
    BMenuBar* bar = window->KeyMenuBar();
    if (bar == NULL) {
        for (int32 i = 0; i < window->CountChildren() && bar == NULL; ++i)
            bar = FindBar(window->ChildAt(i));
    }
    if (bar == NULL || FindShortcut(bar, key, modifiers) == NULL)
        return false;
    // The window brings its items up to date first, as when the menus open.
    window->MenusBeginning();
    // Searched again because MenusBeginning may have changed the items, which would leave the
    // first result stale. The first search only spares the window that call for keys no item uses.
    BMenuItem* item = FindShortcut(bar, key, modifiers);
    const bool taken = item != NULL && item->IsEnabled() && item->Submenu() == NULL;
    if (taken)
        item->Invoke();
    window->MenusEnded();
    // A disabled item still owns its key: it does nothing.
    return item != NULL;
}

// Initialising this constant is what stores MenuShortcut in the hook; the value itself carries
// nothing.
const bool kHookInstalled = [] {
    BPrivate::gMenuShortcutHook = &MenuShortcut;
    return true;
}();

} // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(name, layout), fBorder(B_BORDER_FRAME), fResizeToFit(resizeToFit), fTracking(false) {
    (void)kHookInstalled;
    SetResizingMode(resizingMode);
    MoveTo(frame.LeftTop());
    ResizeTo(frame.Width(), frame.Height());
    SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::SetBorder(menu_bar_border border) {
    fBorder = border;
    if (Window() != NULL)
        Invalidate();
}

menu_bar_border BMenuBar::Border() const {
    return fBorder;
}

void BMenuBar::AttachedToWindow() {
    BMenu::AttachedToWindow();
    if (fResizeToFit) {
        float width = 0, height = 0;
        GetPreferredSize(&width, &height);
        if (Layout() == B_ITEMS_IN_ROW) {
            // A row reaches from its own left edge to the parent's right edge: at left 10 in a
            // parent 400 wide it becomes 390 wide. This needs the parent, so it waits for
            // attachment.
            const float parentWidth =
                Parent() != NULL ? Parent()->Bounds().Width() : Window()->Bounds().Width();
            ResizeTo(parentWidth - Frame().left, height);
        } else {
            ResizeTo(width, height);
        }
    }
}

void BMenuBar::DetachedFromWindow() {
    // Cleared first, so that a kMsgMenusEnded still on its way finds no session to end.
    if (fTracking) {
        fTracking = false;
        // The open menus are ours: they close before the bar goes.
        BPrivate::MenuTracker::StopAndWait();
    }
    BMenu::DetachedFromWindow();
}

void BMenuBar::Draw(BRect updateRect) {
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    SetHighColor(background);
    FillRect(updateRect);
    for (int32 i = 0; i < CountItems(); ++i) {
        BMenuItem* item = ItemAt(i);
        if (item->Frame().Intersects(updateRect))
            item->Draw();
    }
    // The edge lines come after the items, whose background fill could otherwise cover them.
    const BRect bounds = Bounds();
    SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
    StrokeLine(bounds.LeftTop(), bounds.RightTop());
    SetHighColor(tint_color(background, B_DARKEN_2_TINT));
    StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
}

int32 BMenuBar::ItemIndexAt(BPoint where) const {
    for (int32 i = 0; i < CountItems(); ++i)
        if (ItemAt(i)->Frame().Contains(where))
            return i;
    return -1;
}

void BMenuBar::MouseDown(BPoint where) {
    if (fTracking) {
        BMessage forward(BPrivate::kMsgMenuMouse);
        forward.AddInt32("what", B_MOUSE_DOWN);
        forward.AddPoint("screen", ConvertToScreen(where));
        BPrivate::MenuTracker::Forward(&forward);
        return;
    }
    const int32 index = ItemIndexAt(where);
    if (index < 0 || !IsEnabled())
        return;
    // Not sticky: if the button is held, dragged off the menus and released there, the session
    // ends.
    OpenMenu(index, false);
}

void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage*) {
    if (!fTracking)
        return;
    // Moves that reach the bar before the menu window holds the pointer.
    BMessage forward(BPrivate::kMsgMenuMouse);
    forward.AddInt32("what", B_MOUSE_MOVED);
    forward.AddPoint("screen", ConvertToScreen(where));
    BPrivate::MenuTracker::Forward(&forward);
}

void BMenuBar::MouseUp(BPoint where) {
    if (!fTracking)
        return;
    BMessage forward(BPrivate::kMsgMenuMouse);
    forward.AddInt32("what", B_MOUSE_UP);
    forward.AddPoint("screen", ConvertToScreen(where));
    BPrivate::MenuTracker::Forward(&forward);
}

void BMenuBar::OpenMenu(int32 index, bool sticky) {
    if (Window() == NULL || ItemAt(index) == NULL)
        return;
    // Gives the window its chance to update the items before their frames are copied below.
    Window()->MenusBeginning();
    BPrivate::MenuSessionOptions options;
    options.sticky = sticky;
    options.bar = BMessenger(this);
    options.barFrame = ConvertToScreen(Bounds());
    // The tracker hit-tests these copies from its own thread, so each position in the list must
    // equal the item's index.
    for (int32 i = 0; i < CountItems(); ++i)
        options.barItems.push_back(ConvertToScreen(ItemAt(i)->Frame()));
    fTracking = true;
    BPrivate::MenuTracker::Start(this, true, index, BPoint(), std::move(options));
}

void BMenuBar::MessageReceived(BMessage* message) {
    switch (message->what) {
    case BPrivate::kMsgBarSelect: {
        int32 index = -1;
        message->FindInt32("index", &index);
        Select(index);
        break;
    }
    case BPrivate::kMsgMenusEnded:
        // Without this test a late message would call MenusEnded with no session open.
        if (fTracking) {
            fTracking = false;
            Select(-1);
            if (Window() != NULL)
                Window()->MenusEnded();
        }
        break;
    default:
        BMenu::MessageReceived(message);
    }
}
