/*
 * A list row with a single text: it fills the background of its cells but draws the label only in
 * the column whose ID is K_LABEL_COLUMN_ID.
 */
#include "LabelItem.h"

#include <View.h>

#include "Column.h"

KLabelItem::KLabelItem(const char* label, uint32 outlineLevel, bool expanded)
    : KColumnListItem(outlineLevel, expanded), fLabel(label != nullptr ? label : "") {}

KLabelItem::KLabelItem(uint32 outlineLevel, bool expanded)
    : KColumnListItem(outlineLevel, expanded), fLabel("<label>") {}

KLabelItem::~KLabelItem() = default;

void KLabelItem::Update(BView* owner, const BFont* font) {
    BListItem::Update(owner, font);
}

void KLabelItem::DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                          bool complete) {
    if (owner == nullptr || column == nullptr)
        return;
    const rgb_color low = owner->LowColor();
    const rgb_color high = owner->HighColor();
    // The darker low colour applies to the cell with visible index 1 and serves both the fill and
    // the text drawn on it.
    if (visibleIndex == 1)
        owner->SetLowColor(tint_color(low, B_DARKEN_1_TINT));
    if (complete)
        owner->FillRect(cell, B_SOLID_LOW);
    if (column->ID() == K_LABEL_COLUMN_ID)
        DrawLabel(Label(), visibleIndex, column, owner, cell, complete);
    // DrawLabel() leaves its high colour set for a selected row, so both colours are put back
    // here.
    owner->SetLowColor(low);
    owner->SetHighColor(high);
}

void KLabelItem::DrawLabel(const char* label, uint32, KColumn* column, BView* owner, BRect cell,
                           bool) {
    cell.InsetBy(2, 2);
    if (IsSelected())
        owner->SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    column->DrawAdjustedString(owner, cell, label);
}
