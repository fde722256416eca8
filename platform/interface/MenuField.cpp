/*
 * Shows a label and, to the right of a divider, a button that opens a menu. The button is a
 * private menu bar with the given menu as its item, so clicks and tracking come from BMenuBar and
 * only layout and drawing are replaced. The field takes the keyboard focus itself and opens the
 * bar's menu on certain keys. fDivider ties the two together: when it or the field's size changes,
 * PlaceBar puts the button back in place.
 */
#include <MenuField.h>

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// The field's button: one item, drawn as a raised box with an arrow.
class FieldBar : public BMenuBar {
public:
    // The bar does not size itself, since the field does that. Unless the size is fixed, it
    // follows both sides and widens with the field.
    explicit FieldBar(BRect frame, bool fixedSize)
        : BMenuBar(frame, "_mf_bar_",
                   fixedSize ? B_FOLLOW_LEFT | B_FOLLOW_TOP : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                   B_ITEMS_IN_ROW, false) {
        SetFlags(Flags() | B_FRAME_EVENTS);
    }

    void LayoutItems() override {
        BMenuBar::LayoutItems();
        // One item that covers the whole button.
        SetItemFrame(ItemAt(0), Bounds());
    }

    // The item's frame is taken from the bounds, so without a new layout the item would keep its
    // old size.
    void FrameResized(float width, float height) override {
        BMenuBar::FrameResized(width, height);
        LayoutItems();
        Invalidate();
    }

    void Draw(BRect) override {
        const BRect bounds = Bounds();
        const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
        BMenuItem* item = ItemAt(0);
        const bool selected = item != NULL && item->IsSelected();
        SetHighColor(selected ? tint_color(background, B_DARKEN_1_TINT) : background);
        FillRect(bounds);
        // StrokeLine with one point continues from the pen, so these four calls must stay in
        // order: left and top in light, then right and bottom in dark.
        SetHighColor(tint_color(background, B_LIGHTEN_MAX_TINT));
        StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
        StrokeLine(bounds.RightTop());
        SetHighColor(tint_color(background, B_DARKEN_3_TINT));
        StrokeLine(bounds.RightBottom());
        StrokeLine(bounds.LeftBottom());
        if (item == NULL)
            return;
        font_height fh;
        GetFontHeight(&fh);
        const bool enabled = item->IsEnabled();
        SetHighColor(enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR)
                             : tint_color(background, B_DISABLED_LABEL_TINT));
        SetLowColor(selected ? tint_color(background, B_DARKEN_1_TINT) : background);
        // Centres the text vertically. With bounds from 0 to 20, ascent 10 and descent 3, this is
        // floor(27 / 2) + 1 = 14.
        const float baseline =
            std::floor((bounds.top + bounds.bottom + fh.ascent - fh.descent) / 2) + 1;
        DrawString(item->Label(), BPoint(bounds.left + 6, baseline));
        const float x = bounds.right - 12;
        const float y = std::floor((bounds.top + bounds.bottom) / 2);
        FillTriangle(BPoint(x, y - 2), BPoint(x + 6, y - 2), BPoint(x + 3, y + 2));
    }
};

} // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags) {
    InitData(label, menu, false);
}

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       bool fixedSize, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags) {
    InitData(label, menu, fixedSize);
}

BMenuField::~BMenuField() = default;

void BMenuField::InitData(const char* label, BMenu* menu, bool fixedSize) {
    SetFlags(Flags() | B_FRAME_EVENTS);
    fLabel = label != NULL ? label : "";
    fFixedSize = fixedSize;
    fEnabled = true;
    fMenu = menu;
    // A label 42.3 wide gives 43 + 5 = 48, so the button starts at 49; without a label it starts
    // at 1.
    fDivider = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str())) + 5;
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fBar = new FieldBar(BRect(fDivider + 1, 1, Bounds().right - 1, Bounds().bottom - 1), fixedSize);
    // With a null menu the bar has no item, a case that both its Draw and OpenMenu check for.
    if (menu != NULL)
        fBar->AddItem(menu);
    AddChild(fBar);
}

BMenu* BMenuField::Menu() const {
    return fMenu;
}

BMenuBar* BMenuField::MenuBar() const {
    return fBar;
}

BMenuItem* BMenuField::MenuItem() const {
    return fBar->ItemAt(0);
}

// Changes only the text: fDivider keeps its value, so the button stays put whatever the new
// label's width.
void BMenuField::SetLabel(const char* label) {
    fLabel = label != NULL ? label : "";
    if (Window() != NULL)
        Invalidate();
}

const char* BMenuField::Label() const {
    return fLabel.c_str();
}

void BMenuField::SetDivider(float divider) {
    // Rounded down and never negative: 80.7 becomes 80 and -3 becomes 0.
    fDivider = std::max(0.0f, std::floor(divider));
    PlaceBar();
    if (Window() != NULL)
        Invalidate();
}

float BMenuField::Divider() const {
    return fDivider;
}

void BMenuField::SetEnabled(bool enabled) {
    if (fEnabled == enabled)
        return;
    fEnabled = enabled;
    // Menu items look at their menus' state and not at the field's, so the bar has to be switched
    // along with fEnabled.
    fBar->SetEnabled(enabled);
    if (Window() != NULL) {
        Invalidate();
        fBar->Invalidate();
    }
}

bool BMenuField::IsEnabled() const {
    return fEnabled;
}

void BMenuField::AttachedToWindow() {
    BView::AttachedToWindow();
    // Draw uses the view colour behind the text, so taking the parent's makes the label blend in.
    if (Parent() != NULL)
        SetViewColor(Parent()->ViewColor());
    PlaceBar();
}

void BMenuField::Draw(BRect) {
    if (fLabel.empty())
        return;
    font_height fh;
    GetFontHeight(&fh);
    const BRect bounds = Bounds();
    const rgb_color background = ViewColor();
    SetLowColor(background);
    SetHighColor(fEnabled ? ui_color(B_PANEL_TEXT_COLOR)
                          : tint_color(background, B_DISABLED_LABEL_TINT));
    const float baseline =
        std::floor((bounds.top + bounds.bottom + fh.ascent - fh.descent) / 2) + 1;
    DrawString(fLabel.c_str(), BPoint(bounds.left, baseline));
    if (IsFocus()) {
        SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
        StrokeLine(BPoint(0, baseline + 2), BPoint(StringWidth(fLabel.c_str()), baseline + 2));
    }
}

void BMenuField::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    PlaceBar();
}

// Measures every label in the menu, so the button has room for whichever item it comes to show.
// With divider 48 and a widest label of 70.2, the width is 48 + 71 + 30 = 149. Either pointer may
// be null.
void BMenuField::GetPreferredSize(float* width, float* height) {
    font_height fh;
    GetFontHeight(&fh);
    float widest = 0;
    if (fMenu != NULL)
        for (int32 i = 0; i < fMenu->CountItems(); ++i)
            widest = std::max(widest, StringWidth(fMenu->ItemAt(i)->Label()));
    if (MenuItem() != NULL)
        widest = std::max(widest, StringWidth(MenuItem()->Label()));
    if (width != NULL)
        *width = fDivider + std::ceil(widest) + 30;
    if (height != NULL)
        *height = std::ceil(fh.ascent + fh.descent + fh.leading) + 8;
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && fEnabled &&
        (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
        // Sticky, because no mouse button is held whose release could end the session.
        fBar->OpenMenu(0, true);
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BMenuField::MakeFocus(bool focus) {
    BView::MakeFocus(focus);
    // The underline that shows the focus is painted by Draw, so a change of focus needs a repaint.
    if (Window() != NULL)
        Invalidate();
}

void BMenuField::PlaceBar() {
    const BRect bounds = Bounds();
    // Leaves a margin of one pixel. With bounds 200 by 24 and divider 48, the bar starts at (49,
    // 1) and is 150 wide and 22 high, ending at 199 and 23. The minimum of 10 keeps the size
    // positive when the divider lies beyond the right edge.
    fBar->MoveTo(fDivider + 1, 1);
    fBar->ResizeTo(std::max(10.0f, bounds.right - 1 - (fDivider + 1)),
                   std::max(10.0f, bounds.bottom - 2));
}
