/*
 * Hands outline level and expansion state to the base row.
 */
#include "ColumnListCell.h"

KColumnListCell::KColumnListCell(uint32 outlineLevel, bool expanded)
    : KColumnListItem(outlineLevel, expanded) {}

KColumnListCell::~KColumnListCell() = default;
