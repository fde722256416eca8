/*
 * Draws the small strip that shows an item count or a free label and opens an option menu when
 * clicked. The count, the label and the icon are kept as state, and each setter invalidates the
 * view so that Draw() picks up the change. The menu belongs to the strip through fMenu, and
 * whoever adds items or replaces the menu hands them over. An icon marks the view mode; without
 * one, a small triangle is drawn instead.
 */
#include "PaneInfoView.h"

#include <Application.h>
#include <Bitmap.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Resources.h>
#include <SeparatorItem.h>

#include <algorithm>
#include <string>

namespace {

constexpr type_code kIconType = 'ICON';
constexpr float kIconSide = 32;

} // namespace

KPaneInfoView::KPaneInfoView(BRect frame, const char* name, BMenu* options)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW), fCount(0),
      fMenu(NewOptionMenu()) {
    // The font size must be set before StringWidth() below, which measures with the view's current
    // font.
    SetFontSize(9);
    if (options != nullptr) {
        // Items are moved rather than copied: each is taken from the front, which keeps their
        // order, and options ends up empty. The emptied menu itself is not deleted here.
        while (options->CountItems() > 0) {
            BMenuItem* item = options->RemoveItem(static_cast<int32>(0));
            if (item == nullptr)
                break;
            fMenu->AddItem(item);
        }
    }
    ResizeTo(StringWidth("9999 items") + 20, frame.Height());
    SetContents(0);
}

KPaneInfoView::~KPaneInfoView() = default;

std::unique_ptr<BPopUpMenu> KPaneInfoView::NewOptionMenu() {
    return std::make_unique<BPopUpMenu>("option", false, false, B_ITEMS_IN_COLUMN);
}

status_t KPaneInfoView::SetViewModeIcon(const char* name) {
    // The old icon goes first, so every failure below leaves the strip with the triangle and not
    // with the icon of another mode.
    fIcon.reset();
    Invalidate();
    if (name == nullptr)
        return B_ERROR;
    BResources* resources = BApplication::AppResources();
    if (resources == nullptr)
        return B_ERROR;
    size_t size = 0;
    const void* data = resources->LoadResource(kIconType, name, &size);
    // One byte per pixel in B_CMAP8 makes 32 * 32 = 1024 bytes. A shorter resource is refused
    // because SetBits() would read past its end; bytes beyond 1024 are ignored.
    const size_t needed = static_cast<size_t>(kIconSide * kIconSide);
    if (data == nullptr || size < needed)
        return B_ERROR;
    auto icon = std::make_unique<BBitmap>(BRect(0, 0, kIconSide - 1, kIconSide - 1), B_CMAP8);
    if (!icon->IsValid())
        return B_ERROR;
    icon->SetBits(data, static_cast<int32>(needed), 0, B_CMAP8);
    fIcon = std::move(icon);
    return B_OK;
}

void KPaneInfoView::SetContents(int32 count) {
    fCount = count;
    if (count == 0)
        fLabel = "no items";
    else if (count == 1)
        fLabel = "1 item";
    else
        fLabel = std::to_string(count) + " items";
    Invalidate();
}

// Adds to the running count: after SetContents(3), AddContents(2) shows "5 items". SetLabel()
// leaves the count alone, so the next call here replaces a free label with the full total.
void KPaneInfoView::AddContents(int32 count) {
    SetContents(fCount + count);
}

void KPaneInfoView::SetLabel(const char* label) {
    fLabel = label != nullptr ? label : "";
    Invalidate();
}

void KPaneInfoView::AddItem(BMenuItem* item) {
    if (item != nullptr)
        fMenu->AddItem(item);
}

void KPaneInfoView::AddItem(BMenu* menu) {
    if (menu != nullptr)
        fMenu->AddItem(menu);
}

// With ifNeeded set, no separator is put at the top of an empty menu or directly after another
// one. Without it, one is added in any case.
void KPaneInfoView::AddSeparatorItem(bool ifNeeded) {
    if (ifNeeded) {
        const int32 count = fMenu->CountItems();
        if (count == 0)
            return;
        if (dynamic_cast<BSeparatorItem*>(fMenu->ItemAt(count - 1)) != nullptr)
            return;
    }
    fMenu->AddSeparatorItem();
}

// Takes ownership of the menu and deletes the previous one. Null installs a fresh empty menu, so
// fMenu stays usable for the AddItem() calls.
void KPaneInfoView::SetPopUpMenu(BPopUpMenu* menu) {
    fMenu.reset(menu != nullptr ? menu : NewOptionMenu().release());
}

void KPaneInfoView::Draw(BRect) {
    BRect bounds = Bounds();
    const rgb_color low = LowColor();
    const rgb_color high = HighColor();
    SetHighColor(tint_color(low, B_DARKEN_3_TINT));
    StrokeLine(bounds.LeftTop(), bounds.RightTop());
    bounds.InsetBy(0, 1);
    SetHighColor(tint_color(low, B_LIGHTEN_2_TINT));
    StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
    StrokeLine(bounds.LeftTop(), bounds.RightTop());
    // The label and the triangle use the view's own high color, so it is put back once the edge
    // lines are drawn.
    SetHighColor(high);
    if (fIcon != nullptr) {
        // The strip is only as tall as a scroll bar: the icon is shown
        // shrunk into a square at its right end, leaving the label readable.
        const float side = std::max(0.0f, bounds.Height() - 1);
        const BRect where(bounds.right - side - 1, bounds.top + 1, bounds.right - 1,
                          bounds.top + 1 + side);
        // B_OP_OVER leaves the icon's transparent pixels unpainted. With a strip 14 high, the
        // inset makes it 12, so the icon is drawn into a square of side 11.
        SetDrawingMode(B_OP_OVER);
        DrawBitmap(fIcon.get(), fIcon->Bounds(), where);
        SetDrawingMode(B_OP_COPY);
    }
    DrawString(fLabel.c_str(), BPoint(bounds.left + 2, bounds.bottom - 1));
    if (fIcon == nullptr) {
        const BPoint c(bounds.right - 4, bounds.bottom - 2);
        FillTriangle(c + BPoint(-3, -3), c + BPoint(3, -3), c);
    }
}

void KPaneInfoView::MouseDown(BPoint where) {
    if (fMenu == nullptr || fMenu->CountItems() == 0)
        return;
    // The target is set at each click because items may have been added since the last one. Go()
    // then runs asynchronously and delivers the chosen item's message to this view.
    fMenu->SetTargetForItems(this);
    ConvertToScreen(&where);
    fMenu->Go(where + BPoint(5, 0), true, false, true);
}
