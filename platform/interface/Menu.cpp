/*
 * Holds an ordered set of menu items, lays them out in a row or a column, draws them and keeps
 * track of the highlighted one. Changes go through Refresh, which clears fLaidOut; LayoutItems
 * then computes item frames and the preferred size, at once, on a posted message, or when the menu
 * is next attached, drawn or measured. Menus nest through fSuperitem, the item that holds this
 * menu, and both the enabled state and the label of a marked item use that link. Items still in
 * the menu are deleted with it.
 */
#include <Menu.h>

#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <SeparatorItem.h>
#include <Window.h>

#include "MenuTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kColumnExtra = 18.0f + 10.0f; // mark margin and right padding
constexpr float kShortcutGap = 16.0f;
constexpr float kSubmenuArrow = 14.0f;
constexpr float kBorder = 1.0f;

} // namespace

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLayout(layout),
      fSuperitem(NULL), fSelected(-1), fMaxContentWidth(0), fPreferredWidth(0), fPreferredHeight(0),
      fEnabled(true), fRadioMode(false), fLabelFromMarked(false), fLaidOut(false) {
    SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::~BMenu() {
    for (BMenuItem* item : fItems) {
        // Unlinked first, so that nothing run by the item's destruction can reach back into the
        // vector being walked.
        item->fSuper = NULL;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item) {
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index) {
    // An item belongs to one menu at a time; it must be removed from its menu before it can be
    // added to another. On false the caller still owns it.
    if (item == NULL || index < 0 || index > CountItems() || item->fSuper != NULL)
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->fSuper = this;
    // Keeps the highlight on the same item: inserting at 1 moves a highlight from 3 to 4.
    if (fSelected >= index)
        ++fSelected;
    // An item that arrives marked has to clear the other marks in radio mode and may pass its
    // label on, just like one marked later.
    if (item->fMarked)
        ItemMarked(item);
    Refresh();
    return true;
}

bool BMenu::AddItem(BMenu* submenu) {
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index) {
    if (submenu == NULL || submenu->fSuperitem != NULL || index < 0 || index > CountItems())
        return false;
    auto* item = new BMenuItem(submenu);
    if (!AddItem(item, index)) {
        // Both links are cut before the wrapper item is deleted, so the submenu stays with the
        // caller, free to be added again.
        item->fSubmenu = NULL;
        submenu->fSuperitem = NULL;
        delete item;
        return false;
    }
    return true;
}

bool BMenu::AddSeparatorItem() {
    return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item) {
    const int32 index = IndexOf(item);
    if (index < 0)
        return false;
    // The item is unlinked but not deleted, and ownership passes to the caller. A highlight behind
    // it moves up by one, and a highlight on it is cleared.
    fItems.erase(fItems.begin() + index);
    item->fSuper = NULL;
    item->fSelected = false;
    if (fSelected == index)
        fSelected = -1;
    else if (fSelected > index)
        --fSelected;
    Refresh();
    return true;
}

BMenuItem* BMenu::RemoveItem(int32 index) {
    BMenuItem* item = ItemAt(index);
    if (item != NULL)
        RemoveItem(item);
    return item;
}

// Deletes the item that held the submenu, unlike the other single-item removals, which hand the
// item back.
bool BMenu::RemoveItem(BMenu* submenu) {
    const int32 index = IndexOf(submenu);
    if (index < 0)
        return false;
    delete RemoveItem(index);
    return true;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems) {
    if (index < 0 || count < 0 || index + count > CountItems())
        return false;
    for (int32 i = 0; i < count; ++i) {
        // Uses the same index on each pass, because the items behind move up. Without deleteItems
        // the caller must already hold the pointers to keep the items reachable.
        BMenuItem* item = RemoveItem(index);
        if (deleteItems)
            delete item;
    }
    return true;
}

int32 BMenu::CountItems() const {
    return static_cast<int32>(fItems.size());
}

BMenuItem* BMenu::ItemAt(int32 index) const {
    if (index < 0 || index >= CountItems())
        return NULL;
    return fItems[static_cast<size_t>(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const {
    BMenuItem* item = ItemAt(index);
    return item != NULL ? item->Submenu() : NULL;
}

int32 BMenu::IndexOf(BMenuItem* item) const {
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found == fItems.end() ? -1 : static_cast<int32>(found - fItems.begin());
}

int32 BMenu::IndexOf(BMenu* submenu) const {
    for (size_t i = 0; i < fItems.size(); ++i)
        if (submenu != NULL && fItems[i]->Submenu() == submenu)
            return static_cast<int32>(i);
    return -1;
}

// Searches depth first: an item is compared before its own submenu, and that submenu before the
// next item, so the first match in this order wins when labels repeat.
BMenuItem* BMenu::FindItem(const char* label) const {
    if (label == NULL)
        return NULL;
    for (BMenuItem* item : fItems) {
        if (std::strcmp(item->Label(), label) == 0)
            return item;
        if (item->Submenu() != NULL)
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
    }
    return NULL;
}

BMenuItem* BMenu::FindItem(uint32 command) const {
    for (BMenuItem* item : fItems) {
        if (item->Message() != NULL && item->Message()->what == command)
            return item;
        if (item->Submenu() != NULL)
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
    }
    return NULL;
}

BMenuItem* BMenu::FindMarked() {
    for (BMenuItem* item : fItems)
        if (item->IsMarked())
            return item;
    return NULL;
}

int32 BMenu::FindMarkedIndex() {
    return IndexOf(FindMarked());
}

// A failure does not stop the loop; the remaining items still get the target, and the last error
// is returned.
status_t BMenu::SetTargetForItems(BHandler* target) {
    status_t result = B_OK;
    for (BMenuItem* item : fItems)
        if (status_t status = item->SetTarget(target); status != B_OK)
            result = status;
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger) {
    status_t result = B_OK;
    for (BMenuItem* item : fItems)
        if (status_t status = item->SetTarget(messenger); status != B_OK)
            result = status;
    return result;
}

void BMenu::SetEnabled(bool enabled) {
    if (fEnabled == enabled)
        return;
    fEnabled = enabled;
    // The item that holds this menu sits in another menu, which has to refresh as well.
    if (fSuperitem != NULL && fSuperitem->Menu() != NULL)
        fSuperitem->Menu()->ItemChanged(fSuperitem);
    Refresh();
}

bool BMenu::IsEnabled() const {
    if (!fEnabled)
        return false;
    // A menu counts as enabled only if each menu above it is enabled too, so disabling one turns
    // off its whole subtree without changing the flags below.
    BMenu* super = Supermenu();
    return super == NULL || super->IsEnabled();
}

void BMenu::SetRadioMode(bool on) {
    fRadioMode = on;
    // Taking the label from the marked item relies on radio mode, so both end together;
    // SetLabelFromMarked turns radio mode on for the same reason.
    if (!on)
        fLabelFromMarked = false;
}

bool BMenu::IsRadioMode() const {
    return fRadioMode;
}

void BMenu::SetLabelFromMarked(bool on) {
    fLabelFromMarked = on;
    if (on) {
        fRadioMode = true;
        // Copies the current mark right away, since ItemMarked only acts on later changes.
        if (BMenuItem* marked = FindMarked(); marked != NULL && fSuperitem != NULL)
            fSuperitem->SetLabel(marked->Label());
    }
}

bool BMenu::IsLabelFromMarked() const {
    return fLabelFromMarked;
}

void BMenu::SetMaxContentWidth(float width) {
    // Zero means no limit, and negative widths are treated as zero. Only the column layout applies
    // the limit.
    fMaxContentWidth = std::max(0.0f, width);
    Refresh();
}

float BMenu::MaxContentWidth() const {
    return fMaxContentWidth;
}

menu_layout BMenu::Layout() const {
    return fLayout;
}

BMenuItem* BMenu::Superitem() const {
    return fSuperitem;
}

BMenu* BMenu::Supermenu() const {
    return fSuperitem != NULL ? fSuperitem->Menu() : NULL;
}

BMenuItem* BMenu::CurrentSelection() const {
    return ItemAt(fSelected);
}

void BMenu::AttachedToWindow() {
    BView::AttachedToWindow();
    LayoutItems();
}

void BMenu::Draw(BRect updateRect) {
    if (!fLaidOut)
        LayoutItems();
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    SetHighColor(background);
    FillRect(updateRect);
    for (BMenuItem* item : fItems)
        if (item->Frame().Intersects(updateRect))
            item->Draw();
    // A bevel around the menu.
    const BRect bounds = Bounds();
    SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
    // The one-point StrokeLine calls continue from the pen position, so the order matters: left
    // and top edges in the light tint, then right and bottom in the dark one.
    StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
    StrokeLine(bounds.RightTop());
    SetHighColor(tint_color(background, B_DARKEN_2_TINT));
    StrokeLine(bounds.RightBottom());
    StrokeLine(bounds.LeftBottom());
}

void BMenu::GetPreferredSize(float* width, float* height) {
    // Lays out again on each call, so the size also reflects content that changed without a
    // Refresh.
    LayoutItems();
    if (width != NULL)
        *width = fPreferredWidth;
    if (height != NULL)
        *height = fPreferredHeight;
}

void BMenu::MessageReceived(BMessage* message) {
    if (message->what == BPrivate::kMsgMenuRefresh) {
        LayoutItems();
        Invalidate();
        return;
    }
    if (message->what == BPrivate::kMsgMenuRelabel) {
        void* item = NULL;
        const char* label = NULL;
        // The item may have left the menu since: only the pointer is compared.
        if (message->FindPointer("item", &item) == B_OK &&
            message->FindString("label", &label) == B_OK &&
            IndexOf(static_cast<BMenuItem*>(item)) >= 0)
            static_cast<BMenuItem*>(item)->SetLabel(label);
        return;
    }
    BView::MessageReceived(message);
}

bool BMenu::AddDynamicItem(add_state) {
    return false;
}

void BMenu::LayoutItems() {
    fLaidOut = true;
    if (fLayout == B_ITEMS_IN_ROW) {
        float x = kBorder + 1;
        float height = 0;
        for (BMenuItem* item : fItems) {
            float w = 0, h = 0;
            item->GetContentSize(&w, &h);
            height = std::max(height, h + 6);
            // The bottom edge is filled in later, once the tallest item is known. Content 30 wide
            // and 14 high spans x from 2 to 47, the next item starts at 48, and the row is 20
            // high.
            item->fFrame = BRect(x, kBorder, x + std::ceil(w) + 15, kBorder);
            x = item->fFrame.right + 1;
        }
        // With no items, or none that gives a height, the row takes one line of text so that it
        // does not collapse.
        if (height == 0) {
            font_height fh;
            GetFontHeight(&fh);
            height = std::ceil(fh.ascent + fh.descent + fh.leading) + 6;
        }
        for (BMenuItem* item : fItems)
            item->fFrame.bottom = kBorder + height - 1;
        fPreferredWidth = x + kBorder;
        fPreferredHeight = height + 2 * kBorder - 1;
        return;
    }
    float width = 0;
    float y = kBorder + 1;
    for (BMenuItem* item : fItems) {
        float w = 0, h = 0;
        item->GetContentSize(&w, &h);
        if (fMaxContentWidth > 0)
            w = std::min(w, fMaxContentWidth);
        // The content limit applies before the extras, so shortcut and arrow keep their room.
        // Content of 50.3 by 14.2 gives 51 + 28 = 79 wide and 15 + 4 = 19 high, so the first item
        // spans y from 2 to 20.
        float full = std::ceil(w) + kColumnExtra;
        if (item->fShortcut != 0)
            full += kShortcutGap + StringWidth(item->ShortcutText().c_str());
        if (item->Submenu() != NULL)
            full += kSubmenuArrow;
        width = std::max(width, std::ceil(full));
        const float itemHeight = std::ceil(h) + 4;
        item->fFrame = BRect(kBorder, y, kBorder, y + itemHeight - 1);
        y += itemHeight;
    }
    width = std::max(width, 40.0f);
    // The right edge waits for the widest item, so all frames end in the same column.
    for (BMenuItem* item : fItems)
        item->fFrame.right = kBorder + width - 1;
    fPreferredWidth = width + 2 * kBorder - 1;
    fPreferredHeight = y + kBorder;
}

void BMenu::SetItemFrame(BMenuItem* item, BRect frame) {
    if (item != NULL && item->fSuper == this)
        item->fFrame = frame;
}

// Lays out directly only if the calling thread holds the window's lock. Otherwise it posts a
// message, and the window's thread does the same work in MessageReceived. Without a window the
// cleared flag is enough.
void BMenu::Refresh() {
    fLaidOut = false;
    BWindow* window = Window();
    if (window == NULL)
        return;
    if (window->IsLocked()) {
        LayoutItems();
        Invalidate();
    } else {
        BMessenger(this).SendMessage(BPrivate::kMsgMenuRefresh);
    }
}

void BMenu::ItemChanged(BMenuItem*) {
    Refresh();
}

void BMenu::ItemMarked(BMenuItem* item) {
    if (fRadioMode)
        for (BMenuItem* other : fItems)
            if (other != item && other->fMarked) {
                other->fMarked = false;
            }
    // From here on the mark's label goes to the superitem; without one, or with the option off,
    // clearing the other marks was all there was to do.
    if (!fLabelFromMarked || fSuperitem == NULL)
        return;
    // The menu session marks the chosen item on its own thread, while the
    // superitem belongs to the window of the bar (a menu field's button) and
    // is drawn by that window's thread: that thread changes the label.
    BMenu* owner = fSuperitem->Menu();
    // An owner without a window has no other thread drawing the superitem, so the label is then
    // set directly at the end.
    BWindow* window = owner != NULL ? owner->Window() : NULL;
    if (window != NULL && !window->IsLocked()) {
        BMessage relabel(BPrivate::kMsgMenuRelabel);
        relabel.AddPointer("item", fSuperitem);
        relabel.AddString("label", item->Label());
        BMessenger(owner).SendMessage(&relabel);
        return;
    }
    fSuperitem->SetLabel(item->Label());
}

void BMenu::Select(int32 index) {
    // The old item is switched off before the new one goes on, so at most one is highlighted
    // through this menu. An index out of range, such as -1, just clears the highlight.
    if (BMenuItem* old = ItemAt(fSelected))
        old->Select(false);
    fSelected = ItemAt(index) != NULL ? index : -1;
    if (BMenuItem* now = ItemAt(fSelected))
        now->Select(true);
    if (Window() != NULL)
        Invalidate();
}
