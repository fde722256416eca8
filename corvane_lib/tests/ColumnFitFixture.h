// Helpers for the tests of the entry columns' default widths: the texts a
// stat cell can show, made the way the system makes them (every month,
// weekday and hour of the time format, sizes of every unit, every
// permission set), and the check that a column shows a text whole.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class BFont;
class KColumn;

namespace column_fit_test {

// The texts a cell of stat can show ("-" included); empty for names and
// paths.
std::vector<std::string> StatTexts(uint32 stat);

// The first text, if any, that a row cell of column would shorten in font
// (the cell of a column after the first, whose text the row insets by
// KEntryItem::kTextInset and DrawAdjustedString by its margins); empty when
// all show whole.
std::string FirstShortened(const KColumn& column, const BFont& font,
                           const std::vector<std::string>& texts);
// True when the header bar shows the column's title whole in font and in
// its italic face.
bool TitleShowsWhole(const KColumn& column, const BFont& font);

} // namespace column_fit_test
