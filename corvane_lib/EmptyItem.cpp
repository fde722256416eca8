#include "EmptyItem.h"

KEmptyItem::KEmptyItem() : BListItem(0, true) {
    SetEnabled(false);
    SetHeight(10);
}

KEmptyItem::~KEmptyItem() = default;

void KEmptyItem::DrawItem(BView*, BRect, bool) {}

void KEmptyItem::Update(BView*, const BFont*) {
    // The height is fixed whatever the font.
    SetHeight(10);
}
