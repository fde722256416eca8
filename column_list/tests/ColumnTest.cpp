/*
 * Checks a KColumn on its own, with no list or window around it. The plain tests build a column
 * either from arguments or from a hand-filled BMessage and read its state back through the
 * getters. Two parameterized fixtures take their cases from tables instead, one of damaged
 * archives and one of alignments with cells. The drawing cases have no pixels to look at, so they
 * work out where the text went from the pen position left in the view.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <Message.h>
#include <View.h>

#include "Column.h"

namespace {

TEST(ColumnTest, ArchiveRoundTripKeepsArchivedFieldsOnly) {
    KColumn column("Name", 'name', 200.0f, 0x10F, K_COLUMN_SORT_ON_SELECT, B_ALIGN_RIGHT, true);
    // These setters move the state that is not archived away from the values expected of the copy,
    // so a field that leaked into the archive would show up below.
    column.SetUnicID(7);
    column.SetMinWidth(40.0f);
    column.ReverseSortOrder();
    column.Select(true);

    BMessage archive;
    ASSERT_EQ(column.Archive(&archive), B_OK);
    // The caller owns the instantiated object; the unique_ptr frees it, and copy only borrows it.
    std::unique_ptr<BArchivable> object(KColumn::Instantiate(&archive));
    auto* copy = dynamic_cast<KColumn*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->InitCheck(), B_OK);
    EXPECT_STREQ(copy->Name(), "Name");
    EXPECT_EQ(copy->ID(), uint32('name'));
    EXPECT_FLOAT_EQ(copy->Width(), 200.0f);
    EXPECT_EQ(copy->Flags(), 0x10F);
    EXPECT_EQ(copy->ActionFlags(), K_COLUMN_SORT_ON_SELECT);
    EXPECT_EQ(copy->Alignment(), B_ALIGN_RIGHT);
    EXPECT_TRUE(copy->IsVisible());
    // Layout and selection state is not persistent.
    EXPECT_EQ(copy->UnicID(), -1);
    // 20 is what a column has before SetMinWidth; reading 40 here would mean the original's limit
    // had travelled along.
    EXPECT_FLOAT_EQ(copy->MinWidth(), 20.0f);
    EXPECT_FLOAT_EQ(copy->RightBorder(), -1.0f);
    EXPECT_EQ(copy->SortOrder(), K_SORT_ASCENDING);
    EXPECT_FALSE(copy->IsSelected());
    EXPECT_EQ(copy->Next(), nullptr);
}

TEST(ColumnTest, InstantiateRefusesOtherClasses) {
    BMessage archive;
    archive.AddString("class", "BHandler");
    EXPECT_EQ(KColumn::Instantiate(&archive), nullptr);
    EXPECT_EQ(KColumn::Instantiate(nullptr), nullptr);
}

TEST(ColumnTest, MissingFieldsReadAsEmpty) {
    BMessage archive;
    // With the class name alone, each field read below is absent. Absence is not damage, so
    // InitCheck still passes.
    archive.AddString("class", "KColumn");
    KColumn column(&archive);
    EXPECT_EQ(column.InitCheck(), B_OK);
    EXPECT_STREQ(column.Name(), "");
    EXPECT_EQ(column.ID(), 0u);
    EXPECT_FLOAT_EQ(column.Width(), 0.0f);
    EXPECT_FALSE(column.IsVisible());
    EXPECT_EQ(column.Flags(), 0);
}

struct DamagedRow {
    const char* what;
    float width;
    int32 alignment;
};

class DamagedColumnTest : public ::testing::TestWithParam<DamagedRow> {};

// The archive's other fields stay missing, which by itself passes InitCheck, so a failure comes
// from the row's values.
TEST_P(DamagedColumnTest, InitCheckFails) {
    BMessage archive;
    archive.AddString("class", "KColumn");
    archive.AddFloat("column::width", GetParam().width);
    archive.AddInt32("column::alignment", GetParam().alignment);
    KColumn column(&archive);
    EXPECT_NE(column.InitCheck(), B_OK) << GetParam().what;
}

// Each row spoils one field and keeps the other acceptable, so a width check cannot hide a missing
// alignment check.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedColumnTest,
    ::testing::Values(DamagedRow{"nan width", std::numeric_limits<float>::quiet_NaN(), 0},
                      DamagedRow{"infinite width", std::numeric_limits<float>::infinity(), 0},
                      DamagedRow{"negative width", -5.0f, 0}, DamagedRow{"huge width", 1.0e9f, 0},
                      DamagedRow{"alignment out of range", 50.0f, 7},
                      DamagedRow{"negative alignment", 50.0f, -1}));

TEST(ColumnTest, SortOrderAndVisibility) {
    KColumn column("A", 'aaaa', 10.0f, 0, 0, B_ALIGN_LEFT, true);
    column.ReverseSortOrder();
    EXPECT_EQ(column.SortOrder(), K_SORT_DESCENDING);
    column.ReverseSortOrder();
    EXPECT_EQ(column.SortOrder(), K_SORT_ASCENDING);
    column.ToggleVisibility();
    EXPECT_FALSE(column.IsVisible());
    column.Show();
    EXPECT_TRUE(column.IsVisible());
    column.SetWidth(30.0f);
    column.SetRightBorder(100.0f);
    // The left border is derived from the other two values: 100 - 30 = 70.
    EXPECT_FLOAT_EQ(column.LeftBorder(), 70.0f);
}

TEST(ColumnTest, DefaultHooksDecline) {
    KColumn column("A", 'aaaa', 10.0f, 0, 0, B_ALIGN_LEFT, true);
    // A non-null start value, never dereferenced, so the null seen afterwards proves that the hook
    // cleared the pointer.
    KColumnListCell* cell = reinterpret_cast<KColumnListCell*>(&column);
    EXPECT_EQ(column.MakeCellForItem(nullptr, &cell), B_BAD_TYPE);
    EXPECT_EQ(cell, nullptr);
    EXPECT_FALSE(column.PopupMenuAction(nullptr, nullptr, nullptr));
    column.DrawAdjustedString(nullptr, BRect(0, 0, 10, 10), "x"); // no view: nothing
}

} // namespace

namespace {

struct AlignRow {
    alignment align;
    BRect cell;
};

class DrawAdjustedTest : public ::testing::TestWithParam<AlignRow> {};

// The pen ends where the text ends. Text that fits starts at the aligned x;
// text wider than the cell less its margins is shortened to end inside them
// (what is drawn is checked in pixels in the column list tests).
TEST_P(DrawAdjustedTest, TextStartsAtTheAlignedXAndEndsInsideTheMargins) {
    BView view(BRect(0, 0, 200, 20), "cell", 0, 0);
    const char* text = "A rather long file name";
    // Measured with the view's own font, the one the drawing uses, so both widths agree.
    const float width = view.StringWidth(text);
    KColumn column("A", 'aaaa', 10.0f, 0, 0, GetParam().align, true);
    const BRect cell = GetParam().cell;
    column.DrawAdjustedString(&view, cell, text);
    const float end = view.PenLocation().x;
    EXPECT_FLOAT_EQ(view.PenLocation().y, cell.bottom);
    EXPECT_LE(end, cell.right - 5.0f + 0.01f);
    // A cell from 10 to 60 is 50 wide and leaves 40 for text. The shortened width is not known
    // here, so only the bounds are checked: the end lies right of 15 and at most at 55.
    if (width > cell.Width() - 10.0f) {
        EXPECT_GT(end, cell.left + 5.0f);
        return;
    }
    float expected = cell.left + 5.0f;
    if (GetParam().align == B_ALIGN_RIGHT)
        expected = cell.right - width - 5.0f;
    else if (GetParam().align == B_ALIGN_CENTER)
        expected = (cell.left + cell.right - width) / 2.0f;
    // The pen stops after the text, so end - width gives its start. For a text 100 wide, right
    // alignment in 0..190 starts at 85, and centring in 0..150 at 25.
    EXPECT_NEAR(end - width, expected, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Rows, DrawAdjustedTest,
                         ::testing::Values(AlignRow{B_ALIGN_LEFT, BRect(10, 0, 60, 14)},
                                           AlignRow{B_ALIGN_LEFT, BRect(0, 0, 190, 14)},
                                           AlignRow{B_ALIGN_RIGHT, BRect(10, 0, 30, 14)},
                                           AlignRow{B_ALIGN_RIGHT, BRect(10, 0, 70, 14)},
                                           AlignRow{B_ALIGN_RIGHT, BRect(0, 0, 190, 14)},
                                           AlignRow{B_ALIGN_CENTER, BRect(0, 2, 150, 16)},
                                           AlignRow{B_ALIGN_CENTER, BRect(0, 2, 60, 16)}));

} // namespace
