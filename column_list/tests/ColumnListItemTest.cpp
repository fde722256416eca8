// Rows and cells: the cell table, cells asked once per column, change
// reporting at draw time, and the record rows' metrics.
#include <Bitmap.h>
#include <Font.h>
#include <View.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BitmapItem.h"
#include "Header.h"
#include "RecordItem.h"
#include "StretchArray.h"
#include "StretchItem.h"

namespace {

// Shared by the cells and columns of one test. It must outlive them, because a cell still writes
// to it from its destructor.
struct CellLog {
    std::vector<std::string> draws;
    int destroyed = 0;
};

class LoggingCell : public KColumnListCell {
public:
    LoggingCell(CellLog* log, std::string name) : fLog(log), fName(std::move(name)) {}
    ~LoggingCell() override { fLog->destroyed++; }
    void DrawCell(uint32, KColumn*, BView*, BRect, bool) override { fLog->draws.push_back(fName); }

private:
    CellLog* fLog;
    std::string fName;
};

// Makes a LoggingCell named after its title, or declines when told to.
class CellColumn : public KColumn {
public:
    CellColumn(const char* title, uint32 id, CellLog* log, bool declines = false)
        : KColumn(title, id, 50, 0, 0, B_ALIGN_LEFT, true), fLog(log), fDeclines(declines) {}
    // Counts the request before deciding, so refusals count as well. A cell made here passes to
    // the row that asked.
    status_t MakeCellForItem(KColumnListItem*, KColumnListCell** out) override {
        asked++;
        // A refusal is reported both ways, by a NULL cell and by an error status.
        if (fDeclines) {
            *out = nullptr;
            return B_BAD_TYPE;
        }
        *out = new LoggingCell(fLog, Name());
        return B_OK;
    }
    int asked = 0;

private:
    CellLog* fLog;
    bool fDeclines;
};

// Counts the draws that fall back to the empty cell because the column has no cell to offer.
class EmptyCountingRow : public KStretchItem {
public:
    void DrawEmptyCell(uint32, KColumn*, BView*, BRect, bool) override { empty++; }
    int empty = 0;
};

// One growth case: the indexes to set in turn, the table size expected afterwards, and whether the
// last Set is accepted.
struct GrowthRow {
    const char* name;
    std::vector<int32> sets;
    int32 count;
    bool lastStored;
};

class StretchArrayGrowth : public ::testing::TestWithParam<GrowthRow> {};

// After the sets, reads back the last index. An accepted one must return the stored pointer; a
// refused one must return NULL with B_BAD_INDEX, which shows that Get and Set agree on the table's
// limits.
TEST_P(StretchArrayGrowth, DoublesUntilTheIndexFits) {
    const GrowthRow& row = GetParam();
    KStretchArray table(5);
    int value = 0;
    bool stored = true;
    for (int32 index : row.sets)
        stored = table.Set(index, &value);
    EXPECT_EQ(table.Count(), row.count);
    EXPECT_EQ(stored, row.lastStored);
    int32 error = B_OK;
    EXPECT_EQ(table.Get(row.sets.back(), &error), stored ? &value : nullptr);
    EXPECT_EQ(error, stored ? B_OK : B_BAD_INDEX);
}

// Index 5 is one past a table of 5 and doubles it to 10; index 10 then doubles it to 20. Index 17
// needs two doublings in one call, 5 to 10 to 20. A negative index and kMaxCount itself are
// refused, and the table must stay at 5 rather than grow first.
INSTANTIATE_TEST_SUITE_P(Cases, StretchArrayGrowth,
                         ::testing::Values(GrowthRow{"inside", {4}, 5, true},
                                           GrowthRow{"one_past", {5}, 10, true},
                                           GrowthRow{"twice", {5, 10}, 20, true},
                                           GrowthRow{"far", {17}, 20, true},
                                           GrowthRow{"negative", {-1}, 5, false},
                                           GrowthRow{"wild", {KStretchArray::kMaxCount}, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty slot and a missing slot both read as NULL, so only the error code tells them apart:
// index 3 lies inside a table of 5, index 5 is the first one outside.
TEST(StretchArrayTest, UnsetSlotsAreNullAndOutsideIsAnError) {
    KStretchArray table(5);
    int32 error = -1;
    EXPECT_EQ(table.Get(3, &error), nullptr);
    EXPECT_EQ(error, B_OK);
    EXPECT_EQ(table.Get(5, &error), nullptr);
    EXPECT_EQ(error, B_BAD_INDEX);
}

TEST(StretchItemTest, ADecliningColumnIsAskedOnceAndDrawsEmpty) {
    CellLog log;
    KHeader header(20);
    auto* column = new CellColumn("declines", 'decl', &log, true);
    header.AddColumn(column);
    EmptyCountingRow row;
    for (int i = 0; i < 3; ++i)
        row.DrawCell(0, column, nullptr, BRect(0, 0, 9, 9), true);
    EXPECT_EQ(column->asked, 1);
    EXPECT_EQ(row.empty, 3);
    // Starts as a non-NULL value that is never dereferenced, so the check below proves that
    // FindCell itself wrote the NULL.
    KColumnListCell* cell = reinterpret_cast<KColumnListCell*>(1);
    EXPECT_EQ(row.FindCell(column->UnicID(), &cell), B_OK);
    EXPECT_EQ(cell, nullptr);
    // The refusal is remembered in the table but adds no cell to the row's list.
    EXPECT_EQ(row.CountCells(), 0);
}

TEST(StretchItemTest, SameColumnIdDifferentUniqueIdsGetCellsOfTheirOwn) {
    CellLog log;
    {
        // The inner block ends the row's life before the destroyed count is read. The row is
        // declared after the header, so it goes first, while the columns still exist.
        KHeader header(20);
        auto* a = new CellColumn("a", 'same', &log);
        auto* b = new CellColumn("b", 'same', &log);
        header.AddColumn(a);
        header.AddColumn(b);
        KStretchItem row;
        row.DrawCell(0, a, nullptr, BRect(0, 0, 9, 9), true);
        row.DrawCell(1, b, nullptr, BRect(10, 0, 19, 9), true);
        row.DrawCell(0, a, nullptr, BRect(0, 0, 9, 9), true);
        // The third draw must reuse the first cell of "a": three draws, yet each column was asked
        // once.
        EXPECT_EQ(log.draws, (std::vector<std::string>{"a", "b", "a"}));
        EXPECT_EQ(a->asked, 1);
        EXPECT_EQ(b->asked, 1);
        EXPECT_EQ(row.CountCells(), 2);
        EXPECT_EQ(row.CellForColumn(a), row.CellForColumn(a));
        EXPECT_NE(row.CellForColumn(a), row.CellForColumn(b));
    }
    EXPECT_EQ(log.destroyed, 2); // the row deleted its cells
}

TEST(StretchItemTest, ColumnsAddedLaterGrowTheTableAtTheFirstDraw) {
    CellLog log;
    KHeader header(20);
    std::vector<CellColumn*> columns;
    for (int i = 0; i < 12; ++i) {
        columns.push_back(new CellColumn("c", 'cccc', &log));
        header.AddColumn(columns.back());
    }
    KStretchItem row;
    // Pairs of a unique ID and the table size expected after asking that column. ID 4 still fits
    // in 5 slots, 5 doubles them to 10, 9 fits, and 11 doubles them to 20. The test counts on the
    // header numbering its columns from 0 in the order they are added.
    const std::vector<std::pair<int, int32>> steps = {{4, 5}, {5, 10}, {9, 10}, {11, 20}};
    for (const auto& [unique, count] : steps) {
        row.CellForColumn(columns[unique]);
        EXPECT_EQ(row.CellTable().Count(), count) << "unique ID " << unique;
    }
}

// AddCell owns the cell even when it refuses it. "y" repeats an ID and "z" has a negative one, so
// both are deleted at once, while "x" lives on in the row.
TEST(StretchItemTest, AddCellRefusesAColumnAskedBefore) {
    CellLog log;
    KStretchItem row;
    EXPECT_TRUE(row.AddCell(2, new LoggingCell(&log, "x")));
    EXPECT_FALSE(row.AddCell(2, new LoggingCell(&log, "y")));
    EXPECT_FALSE(row.AddCell(-3, new LoggingCell(&log, "z")));
    EXPECT_EQ(log.destroyed, 2); // refused cells are not leaked
    KColumnListCell* cell = nullptr;
    EXPECT_EQ(row.FindCell(2, &cell), B_OK);
    EXPECT_NE(cell, nullptr);
    EXPECT_EQ(row.FindCell(3, &cell), B_BAD_INDEX); // a slot, never asked
    EXPECT_EQ(cell, nullptr);
    // ID 99 lies beyond the table and ID 3 inside it, but the answer is the same, since neither
    // column was ever asked.
    EXPECT_EQ(row.FindCell(99, &cell), B_BAD_INDEX);
}

// Notes, at the moment of each callback, whether the row then reports that change as in progress.
class ChangeRow : public KColumnListItem {
public:
    void DrawCell(uint32, KColumn*, BView*, BRect, bool) override {}
    void SelectionChanged() override { selection.push_back(SelectionChanging()); }
    void ExpandChanged(BView*) override { expand.push_back(ExpandChanging()); }
    std::vector<bool> selection;
    std::vector<bool> expand;
};

// UpdateVisibleChange compares the row with the state last committed and calls the hooks;
// CommitVisibleChange makes the current state the new reference. The changing flags must hold
// between the two calls, so that drawing can see them, and drop after the commit.
TEST(ColumnListItemTest, ChangesAreReportedOnceAtTheNextDraw) {
    ChangeRow row;
    row.UpdateVisibleChange(nullptr);
    row.CommitVisibleChange();
    EXPECT_TRUE(row.selection.empty());
    row.Select();
    row.SetExpanded(false);
    row.UpdateVisibleChange(nullptr);
    EXPECT_TRUE(row.SelectionChanging());
    EXPECT_TRUE(row.ExpandChanging());
    row.CommitVisibleChange();
    EXPECT_FALSE(row.SelectionChanging());
    EXPECT_FALSE(row.ExpandChanging());
    row.UpdateVisibleChange(nullptr);
    row.CommitVisibleChange();
    // Three update rounds but one entry in each list: the round before the change and the one
    // after its commit report nothing.
    EXPECT_EQ(row.selection, std::vector<bool>{true});
    EXPECT_EQ(row.expand, std::vector<bool>{true});
    // Changed and changed back between two draws: nothing to report.
    row.Deselect();
    row.Select();
    row.UpdateVisibleChange(nullptr);
    // The committed state was already selected, so deselecting and selecting again leaves no
    // difference and the count stays at 1.
    EXPECT_EQ(row.selection.size(), 1u);
}

struct BitmapRow {
    const char* name;
    float pixelHeight;
    float fontSize;
};

class BitmapHeight : public ::testing::TestWithParam<BitmapRow> {};

// The expected heights are 6, 21 and 101. The font size varies against the picture size, 40 points
// for a picture 1 pixel high, to show that the font has no part in the height.
TEST_P(BitmapHeight, IsFivePixelsMoreThanThePicture) {
    const BitmapRow& row = GetParam();
    // The rectangle includes its bottom edge, so a picture 16 pixels high needs a bottom of 15.
    auto* bitmap = new BBitmap(BRect(0, 0, 15, row.pixelHeight - 1), B_RGB32);
    KBitmapItem item("picture", bitmap);
    BView view(BRect(0, 0, 99, 99), "v", B_FOLLOW_NONE, 0);
    BFont font;
    font.SetSize(row.fontSize);
    item.Update(&view, &font);
    EXPECT_FLOAT_EQ(item.Height(), row.pixelHeight + 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapHeight,
                         ::testing::Values(BitmapRow{"tiny_big_font", 1, 40},
                                           BitmapRow{"icon", 16, 12},
                                           BitmapRow{"thumbnail", 96, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected values come from a plain label row and from the view's own StringWidth, so the test
// does not depend on which font is installed. The record's width is both strings plus 50.
TEST(RecordItemTest, UpdateAddsTwoToTheHeightAndMeasuresLabelAndText) {
    BView view(BRect(0, 0, 99, 99), "v", B_FOLLOW_NONE, 0);
    BFont font;
    KLabelItem plain("Name");
    plain.Update(&view, &font);
    KRecordItem record("Name", "some text", true);
    record.Update(&view, &font);
    EXPECT_FLOAT_EQ(record.Height(), plain.Height() + 2);
    EXPECT_FLOAT_EQ(record.Width(), view.StringWidth("Name") + view.StringWidth("some text") + 50);
}

TEST(RecordItemTest, SetToAndSetTextStoreWithoutOpeningAnEditor) {
    KRecordItem record;
    EXPECT_EQ(record.SetTo("Size", "12 KB", false), B_OK);
    EXPECT_STREQ(record.Label(), "Size");
    EXPECT_STREQ(record.Text(), "12 KB");
    EXPECT_FALSE(record.IsEditable());
    EXPECT_EQ(record.SetText("13 KB"), B_OK);
    EXPECT_STREQ(record.Text(), "13 KB");
    // Init must also undo the editable flag that SetTo turned off above, not just clear the text.
    record.Init();
    EXPECT_STREQ(record.Text(), "");
    EXPECT_TRUE(record.IsEditable());
    EXPECT_TRUE(record.IsSelectable());
    // An editor opens at a draw, and this row was never drawn.
    EXPECT_EQ(record.Editor(), nullptr);
}

} // namespace
