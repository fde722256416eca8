#include "StatCell.h"

#include <Column.h>

#include <EntryColumnCodes.h>
#include <EntryItem.h>
#include <KPureEntry.h>
#include <KSizeFormat.h>

#include <Font.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The cells' time format: the locale's date and time.
constexpr const char* kTimeFormat = "%c";

BString time_text(bool known, time_t value) {
    if (!known)
        return "-";
    struct tm parts {};
    if (localtime_r(&value, &parts) == nullptr)
        return "-";
    char buffer[64];
    // strftime answers 0 when the text did not fit (or is empty): then the
    // buffer's contents are undefined.
    if (strftime(buffer, sizeof(buffer), kTimeFormat, &parts) == 0)
        return "-";
    return buffer;
}

// The permission bits in the order of their letters.
constexpr struct {
    mode_t bit;
    char letter;
} kPermissionBits[9] = {{0400, 'r'}, {0200, 'w'}, {0100, 'x'}, {040, 'r'}, {020, 'w'},
                        {010, 'x'},  {04, 'r'},   {02, 'w'},   {01, 'x'}};

BString permission_text(bool known, mode_t mode) {
    if (!known)
        return "-";
    char letters[10] = "---------";
    for (int i = 0; i < 9; i++) {
        if ((mode & kPermissionBits[i].bit) != 0)
            letters[i] = kPermissionBits[i].letter;
    }
    return letters;
}

// Measures texts in a font as the widest text of their shape: every digit
// counts as the font's widest digit.
class ShapeMeter {
public:
    explicit ShapeMeter(const BFont& font) : fFont(font) {
        float widest = -1;
        for (char digit = '0'; digit <= '9'; digit++) {
            const float width = Width(std::string(1, digit));
            if (width > widest) {
                fDigit = digit;
                widest = width;
            }
        }
    }
    float Width(std::string text) const {
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }, fDigit);
        return fFont.StringWidth(text.c_str());
    }

private:
    const BFont& fFont;
    char fDigit = '0';
};

// strftime writes each field as it is given, so the fields are tried one at
// a time: the widest weekday, then the widest month with it, then the wider
// half of the day (a 12-hour clock's suffix).
float widest_time(const ShapeMeter& meter) {
    struct tm parts {};
    parts.tm_year = 2000 - 1900;
    parts.tm_mday = 28;
    parts.tm_hour = 11;
    parts.tm_min = 58;
    parts.tm_sec = 58;
    const auto width = [&]() {
        char buffer[64];
        return strftime(buffer, sizeof(buffer), kTimeFormat, &parts) != 0 ? meter.Width(buffer)
                                                                          : 0.0f;
    };
    float widest = 0;
    const auto widen = [&](int* field, const std::vector<int>& values) {
        int best = values.front();
        widest = -1;
        for (int value : values) {
            *field = value;
            if (const float w = width(); w > widest) {
                best = value;
                widest = w;
            }
        }
        *field = best;
    };
    widen(&parts.tm_wday, {0, 1, 2, 3, 4, 5, 6});
    widen(&parts.tm_mon, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    widen(&parts.tm_hour, {11, 23});
    return widest;
}

float widest_size(const ShapeMeter& meter) {
    // A size of each shape the short form writes: four digits of bytes, and
    // four significant digits, with or without a point, of each unit.
    constexpr off_t kSizes[] = {1000,         1000LL << 10, 1025LL << 10, 1000LL << 20,
                                1025LL << 20, 1000LL << 30, 1025LL << 30, 9999LL << 30};
    float widest = 0;
    for (off_t size : kSizes) {
        char buffer[64];
        strfsizeshort(buffer, sizeof(buffer), size);
        widest = std::max(widest, meter.Width(buffer));
    }
    return widest;
}

float widest_permissions(const BFont& font) {
    // At each place the wider of its letter and '-'.
    const float dash = font.StringWidth("-");
    std::string widest;
    for (const auto& bit : kPermissionBits) {
        const std::string letter(1, bit.letter);
        widest += font.StringWidth(letter.c_str()) > dash ? letter : std::string("-");
    }
    return font.StringWidth(widest.c_str());
}

} // namespace

float KStatCell::WidestTextWidth(uint32 stat, const BFont& font) {
    // "-" stands for any value that cannot be read.
    const float unknown = font.StringWidth("-");
    switch (stat) {
    case K_STAT_NAME:
    case K_STAT_PATH:
        return 0;
    case K_STAT_SIZE:
        return std::max(unknown, widest_size(ShapeMeter(font)));
    case K_STAT_PERMISSIONS:
        return std::max(unknown, widest_permissions(font));
    case K_STAT_ACCESSED:
    case K_STAT_CREATED:
    case K_STAT_MODIFIED:
        return std::max(unknown, widest_time(ShapeMeter(font)));
    default:
        return font.StringWidth(" - ");
    }
}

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
