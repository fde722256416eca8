#include "StretchItem.h"

#include <algorithm>

#include "Column.h"

KStretchItem::KStretchItem(uint32 outlineLevel, bool expanded)
    : KColumnListItem(outlineLevel, expanded), fTable(5) {
    // The cell list grows as columns make cells: a row that is never drawn
    // (most rows of a large folder) makes none.
}

// Cells first, then the records and the table (members, in reverse order
// of declaration).
KStretchItem::~KStretchItem() {
    fCells.clear();
}

void KStretchItem::Update(BView* owner, const BFont* font) {
    KColumnListItem::Update(owner, font);
    // The row is as tall as its tallest part: an own height of 14 with cells of 12 and 20 gives
    // 20. Only cells made so far count.
    float height = Height();
    for (const auto& cell : fCells) {
        cell->Update(owner, font);
        height = std::max(height, cell->Height());
    }
    SetHeight(height);
}

void KStretchItem::DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                            bool complete) {
    if (KColumnListCell* made = CellForColumn(column))
        made->DrawCell(visibleIndex, column, owner, cell, complete);
    else
        DrawEmptyCell(visibleIndex, column, owner, cell, complete);
}

void KStretchItem::SelectCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                              BPoint where) {
    if (KColumnListCell* made = CellForColumn(column))
        made->SelectCell(visibleIndex, column, owner, cell, where);
}

void KStretchItem::DrawEmptyCell(uint32, KColumn*, BView*, BRect, bool) {}

KColumnListCell* KStretchItem::CellForColumn(KColumn* column) {
    if (column == nullptr)
        return nullptr;
    KColumnListCell* cell = nullptr;
    // B_OK with a null cell means the column was asked before and gave none, which is a final
    // answer here.
    if (FindCell(column->UnicID(), &cell) == B_OK)
        return cell;
    if (column->MakeCellForItem(this, &cell) != B_OK) {
        // A column that fails yet hands something back must not leak it.
        delete cell;
        cell = nullptr;
    }
    // A column with an ID the table refuses (never given by a header) is
    // asked again at each draw rather than cached wrongly.
    if (!AddCell(column->UnicID(), cell))
        return nullptr;
    return cell;
}

// Takes ownership of cell at once, so a false return has already deleted it and the caller must
// not use the pointer. An ID that already has a record is refused, keeping the first cell.
bool KStretchItem::AddCell(int32 uniqueID, KColumnListCell* cell) {
    std::unique_ptr<KColumnListCell> owned(cell);
    int32 error = B_OK;
    if (fTable.Get(uniqueID, &error) != nullptr)
        return false;
    // The table keeps this record's raw address, so the record is allocated separately and does
    // not move when fStates grows.
    auto state = std::make_unique<cell_state>();
    state->has_cell = cell != nullptr;
    state->cell = cell;
    if (!fTable.Set(uniqueID, state.get()))
        return false;
    fStates.push_back(std::move(state));
    if (owned != nullptr)
        fCells.push_back(std::move(owned));
    return true;
}

// B_BAD_INDEX means no record yet; a recorded refusal gives B_OK and a null *out.
status_t KStretchItem::FindCell(int32 uniqueID, KColumnListCell** out) const {
    if (out != nullptr)
        *out = nullptr;
    const auto* state = static_cast<const cell_state*>(fTable.Get(uniqueID));
    if (state == nullptr)
        return B_BAD_INDEX;
    if (out != nullptr)
        *out = state->cell;
    return B_OK;
}
