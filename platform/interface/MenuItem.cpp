/*
 * Holds one entry of a menu: its state, the message it sends and the way it is painted. An item is
 * not a view, so it draws through fSuper, the menu that holds it, and paints nothing while that is
 * NULL. The setters for label, mark, shortcut and enabled state store the value and then report it
 * to the menu through ItemChanged. Invoke refuses disabled items, marks the item in a radio menu,
 * stamps a copy of the message and picks a target. Draw has a fixed order: Highlight clears the
 * frame first, then mark, label, shortcut and arrow go on top.
 */
#include <MenuItem.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <Message.h>
#include <Window.h>

#include "MenuTracker.h"

#include <cctype>
#include <cmath>

namespace {

// The check mark in Draw reaches from 5 to 14 pixels off the left edge, so this margin has to stay
// wider than that.
constexpr float kMarkWidth = 18.0f;
constexpr float kColumnPadTop = 2.0f;
constexpr float kRowPadLeft = 8.0f;
constexpr float kRowPadTop = 3.0f;
// Kept free at the right edge when a shortcut and a submenu arrow share a row.
constexpr float kSubmenuArrow = 14.0f;

// How a key that is no printable character is labelled after the modifiers:
// arrows as the arrow glyphs (the menu font has them), other keys by name.
const char* SpecialKeyLabel(char key) {
    switch (static_cast<unsigned char>(key)) {
    case B_LEFT_ARROW:
        return "\u2190";
    case B_UP_ARROW:
        return "\u2191";
    case B_RIGHT_ARROW:
        return "\u2192";
    case B_DOWN_ARROW:
        return "\u2193";
    case B_ENTER:
        return "Enter";
    case B_TAB:
        return "Tab";
    case B_SPACE:
        return "Space";
    case B_BACKSPACE:
        return "Backspace";
    case B_DELETE:
        return "Del";
    case B_INSERT:
        return "Ins";
    case B_HOME:
        return "Home";
    case B_END:
        return "End";
    case B_PAGE_UP:
        return "PgUp";
    case B_PAGE_DOWN:
        return "PgDn";
    case B_ESCAPE:
        return "Esc";
    default:
        // NULL tells ShortcutText to build a label from the key code itself.
        return NULL;
    }
}

font_height MenuFontHeight(const BMenu* menu) {
    font_height height;
    if (menu != NULL)
        menu->GetFontHeight(&height);
    else
        be_plain_font->GetHeight(&height);
    return height;
}

} // namespace

// A shortcut implies B_COMMAND_KEY whether or not the caller passes it. Without a shortcut the
// modifiers are dropped and stored as 0.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, NULL, NULL), fLabel(label != NULL ? label : ""), fShortcut(shortcut),
      fModifiers(shortcut != 0 ? modifiers | B_COMMAND_KEY : 0), fMarked(false), fEnabled(true),
      fSelected(false), fSubmenu(NULL), fSuper(NULL) {}

// The label is the submenu's name, unless the submenu is labelled from its marked item and has
// one. The item also becomes the submenu's superitem and its owner.
BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, NULL, NULL), fShortcut(0), fModifiers(0), fMarked(false), fEnabled(true),
      fSelected(false), fSubmenu(submenu), fSuper(NULL) {
    if (submenu != NULL) {
        if (submenu->Name() != NULL)
            fLabel = submenu->Name();
        submenu->fSuperitem = this;
        if (submenu->IsLabelFromMarked())
            if (BMenuItem* marked = submenu->FindMarked())
                fLabel = marked->Label();
    }
}

BMenuItem::~BMenuItem() {
    delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label) {
    fLabel = label != NULL ? label : "";
    if (fSuper != NULL)
        fSuper->ItemChanged(this);
}

const char* BMenuItem::Label() const {
    return fLabel.c_str();
}

void BMenuItem::SetEnabled(bool enabled) {
    if (fEnabled == enabled)
        return;
    fEnabled = enabled;
    if (fSuper != NULL)
        fSuper->ItemChanged(this);
}

// An item counts as disabled when a menu anywhere above it is disabled, even though its own flag
// is still set.
bool BMenuItem::IsEnabled() const {
    if (!fEnabled)
        return false;
    for (BMenu* menu = fSuper; menu != NULL; menu = menu->Supermenu())
        if (!menu->IsEnabled())
            return false;
    return true;
}

void BMenuItem::SetMarked(bool marked) {
    if (fMarked == marked)
        return;
    // Stored before the menu is told, so a call back into SetMarked with the same value returns at
    // once.
    fMarked = marked;
    if (fSuper != NULL) {
        if (marked)
            fSuper->ItemMarked(this);
        fSuper->ItemChanged(this);
    }
}

bool BMenuItem::IsMarked() const {
    return fMarked;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers) {
    fShortcut = shortcut;
    fModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
    if (fSuper != NULL)
        fSuper->ItemChanged(this);
}

char BMenuItem::Shortcut(uint32* modifiers) const {
    if (modifiers != NULL)
        *modifiers = fModifiers;
    return fShortcut;
}

// Builds the text drawn at the right of the item: 's' with B_SHIFT_KEY gives "Ctrl+Shift+S",
// because B_COMMAND_KEY is part of the stored modifiers.
std::string BMenuItem::ShortcutText() const {
    if (fShortcut == 0)
        return std::string();
    // The keys as they are labelled on a PC keyboard.
    std::string text;
    if ((fModifiers & B_COMMAND_KEY) != 0)
        text += "Ctrl+";
    if ((fModifiers & B_CONTROL_KEY) != 0)
        text += "Alt+";
    if ((fModifiers & B_OPTION_KEY) != 0)
        text += "Super+";
    if ((fModifiers & B_SHIFT_KEY) != 0)
        text += "Shift+";
    const unsigned char key = static_cast<unsigned char>(fShortcut);
    // Asked first, because keys such as the arrows and Enter also have codes below 0x20 and would
    // otherwise get a caret label. A code of 0x02 has no name here and becomes "^B" (0x02 + 0x40).
    if (const char* label = SpecialKeyLabel(fShortcut))
        text += label;
    else if (key < 0x20)
        text += "^" + std::string(1, static_cast<char>(key + 0x40)); // no key of its own
    else if (key >= 0x80)
        text += "?"; // half of a character: not drawable alone
    else
        text += static_cast<char>(std::toupper(key));
    return text;
}

BMenu* BMenuItem::Submenu() const {
    return fSubmenu;
}

BMenu* BMenuItem::Menu() const {
    return fSuper;
}

BRect BMenuItem::Frame() const {
    return fFrame;
}

bool BMenuItem::IsSelected() const {
    return fSelected;
}

// A radio item is marked before the message is looked up, so it changes its mark even when there
// is no message and the result is B_BAD_VALUE.
status_t BMenuItem::Invoke(BMessage* message) {
    if (!IsEnabled())
        return B_NOT_ALLOWED;
    if (fSuper != NULL && fSuper->IsRadioMode())
        SetMarked(true);
    BMessage* source = message != NULL ? message : Message();
    if (source == NULL)
        return B_BAD_VALUE;
    // The fields go into a copy: added to the item's own message they would pile up with each
    // invocation.
    BMessage copy(*source);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("index", fSuper != NULL ? fSuper->IndexOf(this) : -1);
    if (Messenger().IsValid())
        return BInvoker::Invoke(&copy);
    // Without a target of its own, the item speaks to the window its menus
    // hang from (the bar's), else to the application.
    BMenu* root = fSuper;
    while (root != NULL && root->Supermenu() != NULL)
        root = root->Supermenu();
    // A MenuWindow lasts only as long as its menu session, so it is passed over as a target and
    // the message goes to the application.
    if (root != NULL && root->Window() != NULL &&
        dynamic_cast<BPrivate::MenuWindow*>(root->Window()) == NULL)
        return BMessenger(root->Window()).SendMessage(&copy, static_cast<BHandler*>(NULL), 0);
    if (be_app != NULL)
        return be_app->PostMessage(&copy);
    return B_BAD_HANDLER;
}

void BMenuItem::GetContentSize(float* width, float* height) {
    const font_height fh = MenuFontHeight(fSuper);
    if (width != NULL)
        *width = fSuper != NULL ? fSuper->StringWidth(fLabel.c_str())
                                : be_plain_font->StringWidth(fLabel.c_str());
    if (height != NULL)
        *height = std::ceil(fh.ascent + fh.descent + fh.leading);
}

// Draws at the pen position and in the colours that Draw has just set.
void BMenuItem::DrawContent() {
    if (fSuper != NULL)
        fSuper->DrawString(fLabel.c_str());
}

void BMenuItem::Draw() {
    if (fSuper == NULL)
        return;
    BMenu* menu = fSuper;
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    const bool enabled = IsEnabled();
    // Fills the whole frame and leaves its fill colour as the high colour, so it must run before
    // the text colour is set. A disabled item is never shown highlighted.
    Highlight(fSelected && enabled);
    const rgb_color text = fSelected && enabled ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR)
                                                : ui_color(B_MENU_ITEM_TEXT_COLOR);
    menu->SetHighColor(enabled ? text : tint_color(background, B_DISABLED_LABEL_TINT));
    menu->SetLowColor(fSelected && enabled ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR)
                                           : background);
    const font_height fh = MenuFontHeight(menu);
    const bool column = menu->Layout() != B_ITEMS_IN_ROW;
    if (column && fMarked) {
        // A check mark in the left margin.
        const float x = fFrame.left + 5;
        const float y = fFrame.top + fFrame.Height() / 2;
        menu->SetPenSize(2);
        menu->StrokeLine(BPoint(x, y), BPoint(x + 3, y + 3));
        menu->StrokeLine(BPoint(x + 3, y + 3), BPoint(x + 9, y - 4));
        menu->SetPenSize(1);
    }
    const BPoint content = ContentLocation();
    // DrawString works from the baseline, which lies one ascent below the top of the content.
    menu->MovePenTo(content.x, content.y + std::ceil(fh.ascent));
    DrawContent();
    if (column && fShortcut != 0) {
        const std::string keys = ShortcutText();
        const float width = menu->StringWidth(keys.c_str());
        // The text is right-aligned to this edge. With a frame ending at 200 it ends at 194, or at
        // 180 when the arrow needs its room.
        const float right = fFrame.right - 6 - (fSubmenu != NULL ? kSubmenuArrow : 0);
        menu->DrawString(keys.c_str(), BPoint(right - width, content.y + std::ceil(fh.ascent)));
    }
    if (column && fSubmenu != NULL) {
        const float x = fFrame.right - 10;
        const float y = fFrame.top + fFrame.Height() / 2;
        menu->FillTriangle(BPoint(x, y - 4), BPoint(x, y + 4), BPoint(x + 4, y));
    }
}

void BMenuItem::Highlight(bool on) {
    if (fSuper == NULL)
        return;
    fSuper->SetHighColor(on ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR)
                            : ui_color(B_MENU_BACKGROUND_COLOR));
    fSuper->FillRect(fFrame);
}

// For a frame starting at (0, 20) the content starts at (18, 22) in a column and at (8, 23) in a
// row.
BPoint BMenuItem::ContentLocation() const {
    if (fSuper != NULL && fSuper->Layout() == B_ITEMS_IN_ROW)
        return BPoint(fFrame.left + kRowPadLeft, fFrame.top + kRowPadTop);
    return BPoint(fFrame.left + kMarkWidth, fFrame.top + kColumnPadTop);
}

// Only sets the flag; it neither redraws nor tells the menu.
void BMenuItem::Select(bool selected) {
    fSelected = selected;
}
