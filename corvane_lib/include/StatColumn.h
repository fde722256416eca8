// KStatColumn: a list column that shows one stat field of each entry row
// (name, path, size, permissions or one of the times) through a KStatCell
// per row.
//
// The title, width and alignment come from the stat code when the column is
// made in code, the width widened to show the title and the widest value of
// the field whole in the plain font (FitToFont fits another font); a column
// restored from an archive keeps the archived ones.
#pragma once

#include <Column.h>

class BFont;

class KStatColumn : public KColumn {
public:
    KStatColumn(uint32 stat, int32 flags, int32 actionFlags, bool visible);
    explicit KStatColumn(BMessage* archive);
    ~KStatColumn() override;

    void Init(const char* title, float width, alignment align);
    // The narrowest width that shows the title and the widest value of the
    // field whole in font (names and paths have no widest value: the
    // title only).
    float FittingWidth(const BFont& font) const;
    // Widens the column to FittingWidth(font) when it is narrower.
    void FitToFont(const BFont& font);

    // The KColumn fields and int32 "stat_column::stat".
    status_t Archive(BMessage* archive, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    // A new KStatCell for a KEntryItem (B_OK); NULL and B_MISMATCHED_VALUES
    // for any other row.
    status_t MakeCellForItem(KColumnListItem* item, KColumnListCell** out) override;

    uint32 Stat() const { return fStat; }

private:
    uint32 fStat;
};
