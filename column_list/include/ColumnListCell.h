// KColumnListCell: what one row shows in one column, made by the column
// (KColumn::MakeCellForItem) and owned by the KStretchItem it was made for.
// The row draws it and hands it the clicks of its cell.
#pragma once

#include "ColumnListItem.h"

class KColumnListCell : public KColumnListItem {
public:
    explicit KColumnListCell(uint32 outlineLevel = 0, bool expanded = true);
    ~KColumnListCell() override;
};
