/*
 * A list row that shows a bitmap in the text column and leaves the other columns to the label
 * row's drawing, after filling each cell's background itself.
 */
#include "BitmapItem.h"

#include <Bitmap.h>
#include <View.h>

#include "Column.h"

KBitmapItem::KBitmapItem(const char* label, BBitmap* bitmap, uint32 outlineLevel, bool expanded)
    : KLabelItem(label, outlineLevel, expanded), fBitmap(bitmap) {}

KBitmapItem::~KBitmapItem() = default;

void KBitmapItem::Update(BView*, const BFont*) {
    // Bounds().Height() is one less than the pixel count, as for every rect.
    const float height = fBitmap != nullptr ? fBitmap->Bounds().Height() + 1.0f : 0.0f;
    // A bitmap 32 pixels high gives a row height of 37; without a bitmap it is 5.
    SetHeight(height + 5.0f);
}

void KBitmapItem::DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell, bool) {
    if (owner == nullptr || column == nullptr)
        return;
    const rgb_color low = owner->LowColor();
    const rgb_color high = owner->HighColor();
    // Indexes count visible columns from 0, so this darkens the second one.
    if (visibleIndex == 1)
        owner->SetLowColor(tint_color(low, B_DARKEN_1_TINT));
    owner->FillRect(cell, B_SOLID_LOW);
    if (column->ID() == K_TEXT_COLUMN_ID) {
        if (fBitmap != nullptr)
            owner->DrawBitmap(fBitmap.get(), cell.LeftTop());
    } else
        KLabelItem::DrawCell(visibleIndex, column, owner, cell, false);
    owner->SetLowColor(low);
    owner->SetHighColor(high);
}
