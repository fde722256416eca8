// KStretchItem: a row that asks each column once for a cell object and lets
// the cell draw and take clicks in that column.
//
// Cells are cached by the column's unique ID, so two columns with the same
// column ID still get cells of their own, and a column that declined is
// remembered and never asked again. The row owns its cells.
#pragma once

#include <memory>
#include <vector>

#include "ColumnListCell.h"
#include "ColumnListItem.h"
#include "StretchArray.h"

// What a row knows of one column it has asked.
struct cell_state {
    bool has_cell = false;
    KColumnListCell* cell = nullptr; // owned by the row's cell list; NULL when declined
};

class KStretchItem : public KColumnListItem {
public:
    explicit KStretchItem(uint32 outlineLevel = 0, bool expanded = true);
    ~KStretchItem() override;

    void Update(BView* owner, const BFont* font) override;
    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;
    void SelectCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                    BPoint where) override;
    virtual void DrawEmptyCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                               bool complete);

    // The row's cell for column (asking the column the first time), or NULL
    // when the column declined. The row keeps owning it.
    KColumnListCell* CellForColumn(KColumn* column);
    // Takes ownership of cell (which may be NULL: the column declined);
    // false, with cell deleted, when uniqueID cannot be stored or was
    // stored before.
    bool AddCell(int32 uniqueID, KColumnListCell* cell);
    // B_OK with *out (NULL for a declined column) when the column was asked
    // before; B_BAD_INDEX with *out NULL otherwise.
    status_t FindCell(int32 uniqueID, KColumnListCell** out) const;
    int32 CountCells() const { return static_cast<int32>(fCells.size()); }
    const KStretchArray& CellTable() const { return fTable; }

private:
    KStretchArray fTable;                                 // slots point into fStates
    std::vector<std::unique_ptr<cell_state>> fStates;     // owned records
    std::vector<std::unique_ptr<KColumnListCell>> fCells; // owned, in the order made
};
