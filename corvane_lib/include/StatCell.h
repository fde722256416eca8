// KStatCell: the text one KStatColumn shows for one entry row.
//
// The text is computed when the cell is made and again only after the row
// was pointed at another entry (KEntryItem::SetTo raises the row's
// revision), so a renamed row shows its new name and path. "-" stands for
// any value that cannot be read.
#pragma once

#include <ColumnListCell.h>
#include <String.h>

class BFont;
class KEntryItem;

class KStatCell : public KColumnListCell {
public:
    // row is borrowed: the row owns its cells, so it outlives this one.
    KStatCell(KEntryItem* row, uint32 stat, uint32 level = 0, bool expanded = true);
    ~KStatCell() override;

    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;
    void Check() override {}

    // The current text (recomputed first when the row changed).
    const char* Text();
    uint32 Stat() const { return fStat; }

    // The text of stat for row, as a cell shows it.
    static BString TextFor(KEntryItem* row, uint32 stat);
    // The width in font of the widest text a cell of stat can show: any
    // permissions, size or time (in every month, weekday and time of day of
    // the time format), "-" included. 0 for names and paths, which have no
    // bound.
    static float WidestTextWidth(uint32 stat, const BFont& font);

private:
    KEntryItem* fRow; // borrowed, see the constructor
    uint32 fStat;
    uint32 fRevision;
    BString fText;
};
