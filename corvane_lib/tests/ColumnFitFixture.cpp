/*
 * Generates sample cell texts for a stat field and measures texts and titles against the room a
 * column leaves them. StatTexts picks a generator by stat code; its result is meant for
 * FirstShortened, which compares each text's width in the given font with the width left after the
 * insets. TitleShowsWhole does the same for the column's name with the header's insets. The
 * functions keep no state, so the result depends on the column, the font and the locale and time
 * zone in force.
 */
#include "ColumnFitFixture.h"

#include <Column.h>
#include <Font.h>

#include <EntryColumnCodes.h>
#include <EntryItem.h>
#include <KSizeFormat.h>

#include <ctime>

namespace column_fit_test {

namespace {

std::vector<std::string> TimeTexts() {
    std::vector<std::string> texts{"-"};
    // Days 22 to 28 of each month fall on every weekday.
    for (int month = 0; month < 12; ++month) {
        for (int day = 22; day <= 28; ++day) {
            // On a 12-hour clock these give one- and two-digit hours in both halves of the day: 8
            // and 20 both read 8, 11 and 23 both read 11.
            for (int hour : {0, 8, 11, 12, 20, 23}) {
                struct tm parts {};
                parts.tm_year = 2088 - 1900;
                parts.tm_mon = month;
                parts.tm_mday = day;
                parts.tm_hour = hour;
                parts.tm_min = 48;
                parts.tm_sec = 58;
                // With -1, mktime decides itself whether daylight saving time applies. The weekday
                // that %c prints comes from the conversion back through localtime_r, as it is not
                // set here.
                parts.tm_isdst = -1;
                const time_t when = mktime(&parts);
                struct tm local {};
                char buffer[64];
                if (localtime_r(&when, &local) != nullptr &&
                    strftime(buffer, sizeof(buffer), "%c", &local) != 0)
                    texts.emplace_back(buffer);
            }
        }
    }
    return texts;
}

std::vector<std::string> SizeTexts() {
    std::vector<std::string> texts{"-"};
    for (off_t unit : {off_t(1), off_t(1) << 10, off_t(1) << 20, off_t(1) << 30}) {
        // The counts crowd around the step to the next unit: 1023 with the extra half at unit 1024
        // is 1048064 bytes, just short of 1048576. For unit 1 every extra is 0, so texts repeat,
        // which does no harm. The products are computed in off_t because 8888 << 30 does not fit
        // 32 bits.
        for (off_t count : {0, 1, 8, 88, 888, 1000, 1008, 1018, 1023, 1024, 1025, 1088, 8888}) {
            for (off_t extra : {off_t(0), unit / 1000, unit / 8, unit / 2}) {
                char buffer[64];
                strfsizeshort(buffer, sizeof(buffer), count * unit + extra);
                texts.emplace_back(buffer);
            }
        }
    }
    return texts;
}

std::vector<std::string> PermissionTexts() {
    std::vector<std::string> texts{"-"};
    // Covers all 512 modes. Place 0 tests bit 0400 and place 8 tests bit 0001, with place % 3
    // choosing the letter, so 0640 gives "rw-r-----".
    for (int mode = 0; mode < 01000; ++mode) {
        std::string text;
        for (int place = 0; place < 9; ++place)
            text += (mode & (0400 >> place)) != 0 ? "rwx"[place % 3] : '-';
        texts.push_back(text);
    }
    return texts;
}

} // namespace

std::vector<std::string> StatTexts(uint32 stat) {
    switch (stat) {
    case K_STAT_ACCESSED:
    case K_STAT_CREATED:
    case K_STAT_MODIFIED:
        return TimeTexts();
    case K_STAT_SIZE:
        return SizeTexts();
    case K_STAT_PERMISSIONS:
        return PermissionTexts();
    default:
        // With no texts, FirstShortened returns "" and the check of values passes trivially.
        return {};
    }
}

std::string FirstShortened(const KColumn& column, const BFont& font,
                           const std::vector<std::string>& texts) {
    // A later cell runs from the previous border + 1 to the column's own.
    const float room = column.Width() - 1 - 2 * (KEntryItem::kTextInset + KColumn::kTextMargin);
    // A text exactly as wide as the room still counts as whole.
    for (const std::string& text : texts) {
        if (font.StringWidth(text.c_str()) > room)
            return text;
    }
    return "";
}

bool TitleShowsWhole(const KColumn& column, const BFont& font) {
    // A head runs from the previous border + 1 to the column's own + 1.
    const float room = column.Width() - 2 * (KColumn::kTitleInset + KColumn::kTextMargin);
    // A copy, so that changing the face leaves the caller's font alone.
    BFont italic(font);
    italic.SetFace(B_ITALIC_FACE);
    return font.StringWidth(column.Name()) <= room && italic.StringWidth(column.Name()) <= room;
}

} // namespace column_fit_test
