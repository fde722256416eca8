/*
 * Turns one attribute of a row into the text of a list cell and draws it. The text is made once in
 * the constructor and kept together with the row's revision number. DrawCell() asks Text(), which
 * formats again only when that number has changed. A value that is unknown or does not apply shows
 * as a dash, so formatting problems never reach the caller as errors.
 */
#include "StatCell.h"

#include <Column.h>

#include <EntryColumnCodes.h>
#include <EntryItem.h>
#include <KPureEntry.h>
#include <KSizeFormat.h>

#include <ctime>

namespace {

BString time_text(bool known, time_t value) {
    if (!known)
        return "-";
    struct tm parts {};
    if (localtime_r(&value, &parts) == nullptr)
        return "-";
    char buffer[64];
    // strftime answers 0 when the text did not fit (or is empty): then the
    // buffer's contents are undefined.
    if (strftime(buffer, sizeof(buffer), "%c", &parts) == 0)
        return "-";
    return buffer;
}

// Tests the nine permission bits from owner to others: mode 0644 gives "rw-r--r--" and 0755 gives
// "rwxr-xr-x". Bits above these nine, such as set-user-ID, are not shown.
BString permission_text(bool known, mode_t mode) {
    if (!known)
        return "-";
    static constexpr struct {
        mode_t bit;
        char letter;
    } kBits[9] = {{0400, 'r'}, {0200, 'w'}, {0100, 'x'}, {040, 'r'}, {020, 'w'},
                  {010, 'x'},  {04, 'r'},   {02, 'w'},   {01, 'x'}};
    // Nine dashes plus the terminating zero fill the array, and the loop overwrites only the first
    // nine places.
    char letters[10] = "---------";
    for (int i = 0; i < 9; i++) {
        if ((mode & kBits[i].bit) != 0)
            letters[i] = kBits[i].letter;
    }
    return letters;
}

} // namespace

// The row is kept as a plain pointer and read again at each drawing, so it must outlive the cell.
KStatCell::KStatCell(KEntryItem* row, uint32 stat, uint32 level, bool expanded)
    : KColumnListCell(level, expanded), fRow(row), fStat(stat),
      fRevision(row != nullptr ? row->Revision() : 0), fText(TextFor(row, stat)) {}

KStatCell::~KStatCell() = default;

const char* KStatCell::Text() {
    // Any difference counts, not just a higher number. A change in the row that leaves its
    // revision alone does not show up here.
    if (fRow != nullptr && fRow->Revision() != fRevision) {
        fRevision = fRow->Revision();
        fText = TextFor(fRow, fStat);
    }
    return fText.String();
}

void KStatCell::DrawCell(uint32, KColumn* column, BView* owner, BRect cell, bool) {
    if (column != nullptr && owner != nullptr)
        column->DrawAdjustedString(owner, cell, Text());
}

// Formats from the row's present values and caches nothing itself. The local buffers are copied
// into the returned BString before they go out of scope.
BString KStatCell::TextFor(KEntryItem* row, uint32 stat) {
    if (row == nullptr)
        return "-";
    switch (stat) {
    case K_STAT_NAME:
        return row->Name();
    case K_STAT_PATH: {
        KPureEntry* entry = row->Entry();
        const char* path = entry != nullptr ? entry->Path() : nullptr;
        return path != nullptr ? BString(path) : BString("-");
    }
    case K_STAT_SIZE: {
        const KEntryItem::StatValues& values = row->Stats();
        // Anything that has contents, such as a folder, shows a dash even if a size is known.
        if (values.hasContents || !values.sizeKnown)
            return "-";
        char buffer[64];
        strfsizeshort(buffer, sizeof(buffer), values.size);
        return buffer;
    }
    case K_STAT_PERMISSIONS: {
        const KEntryItem::StatValues& values = row->Stats();
        return permission_text(values.permsKnown, values.perms);
    }
    case K_STAT_ACCESSED: {
        const KEntryItem::StatValues& values = row->Stats();
        return time_text(values.accessedKnown, values.accessed);
    }
    case K_STAT_CREATED: {
        const KEntryItem::StatValues& values = row->Stats();
        return time_text(values.createdKnown, values.created);
    }
    case K_STAT_MODIFIED: {
        const KEntryItem::StatValues& values = row->Stats();
        return time_text(values.modifiedKnown, values.modified);
    }
    default:
        return " - ";
    }
}
