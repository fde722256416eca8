/*
 * Describes one file-attribute column of a list: its title, width and alignment come from a table
 * keyed by the stat code, and the same code tells the cells it makes which text to show. A column
 * is made either from a stat code or from an archive; the archive adds the code to what KColumn
 * stores, so a restored column makes the same cells.
 */
#include "StatColumn.h"

#include <Font.h>
#include <Message.h>

#include <EntryColumnCodes.h>
#include <EntryItem.h>
#include <StatCell.h>

#include <algorithm>

namespace {

// Wanted for the call itself, which runs with the static initializers.
const bool kRegistered = register_entry_column_classes();

struct StatLayout {
    uint32 stat;
    const char* title;
    float width;
    alignment align;
};

constexpr StatLayout kLayouts[] = {
    {K_STAT_ACCESSED, "Acceded", 100, B_ALIGN_LEFT},
    {K_STAT_CREATED, "Created", 100, B_ALIGN_LEFT},
    {K_STAT_MODIFIED, "Modified", 100, B_ALIGN_LEFT},
    {K_STAT_NAME, "Name", 80, B_ALIGN_LEFT},
    {K_STAT_PATH, "Path", 100, B_ALIGN_LEFT},
    {K_STAT_PERMISSIONS, "Perms", 55, B_ALIGN_LEFT},
    {K_STAT_SIZE, "Size", 70, B_ALIGN_RIGHT},
};

constexpr StatLayout kUnknownLayout = {0, "???", 30, B_ALIGN_LEFT};

} // namespace

KStatColumn::KStatColumn(uint32 stat, int32 flags, int32 actionFlags, bool visible)
    : KColumn("", K_STAT_COLUMN, 100, flags, actionFlags, B_ALIGN_LEFT, visible), fStat(stat) {
    const StatLayout* layout = &kUnknownLayout;
    for (const StatLayout& candidate : kLayouts) {
        if (candidate.stat == stat)
            layout = &candidate;
    }
    Init(layout->title, layout->width, layout->align);
    // Lists draw in the plain font unless told otherwise.
    FitToFont(*be_plain_font);
}

KStatColumn::KStatColumn(BMessage* archive) : KColumn(archive), fStat(0) {
    int32 stat = 0;
    if (archive != NULL && archive->FindInt32("stat_column::stat", &stat) == B_OK)
        fStat = static_cast<uint32>(stat);
}

KStatColumn::~KStatColumn() = default;

void KStatColumn::Init(const char* title, float width, alignment align) {
    SetName(title);
    SetWidth(width);
    SetAlignment(align);
}

float KStatColumn::FittingWidth(const BFont& font) const {
    return KColumn::FittingWidth(font, KStatCell::WidestTextWidth(fStat, font),
                                 KEntryItem::kTextInset);
}

void KStatColumn::FitToFont(const BFont& font) {
    // Only ever widens: a column of 70 becomes 85 when the font needs 85, and stays 70 when it
    // needs 60.
    SetWidth(std::max(Width(), FittingWidth(font)));
}

status_t KStatColumn::Archive(BMessage* archive, bool deep) const {
    status_t status = KColumn::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddInt32("stat_column::stat", static_cast<int32>(fStat));
    return status;
}

BArchivable* KStatColumn::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "KStatColumn"))
        return NULL;
    return new KStatColumn(archive);
}

// On B_OK the caller receives a new cell; an item that is not a KEntryItem sets the result to null
// and gives B_MISMATCHED_VALUES.
status_t KStatColumn::MakeCellForItem(KColumnListItem* item, KColumnListCell** out) {
    if (out == NULL)
        return B_BAD_VALUE;
    auto* row = dynamic_cast<KEntryItem*>(item);
    if (row == NULL) {
        *out = NULL;
        return B_MISMATCHED_VALUES;
    }
    *out = new KStatCell(row, fStat, 0, true);
    return B_OK;
}
