// The flat column list in a real headless window: cells laid out under the
// columns, rows that are not column rows, sorting on selection, the sort
// comparison's order, colours, preferred size and the header bar following
// the scroll.
#include <ListView.h>
#include <StringItem.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ColumnListFixture.h"
#include "ColumnListView.h"
#include "HeaderView.h"

using namespace column_list_test;

namespace {

// One column of a layout case, handed to MakeColumn in the loop of the test. Every column there
// gets the same ID and no actions, since these cases look only at where the cells lie.
struct ColumnSetup {
    const char* title;
    float width;
    int32 flags;
    bool visible;
    alignment align;
};

// left and right are the cell's first and last pixel, both inside it, in the list's own
// coordinates: scrolling sideways does not shift them.
struct ExpectedCell {
    const char* column;
    uint32 visibleIndex;
    float left;
    float right;
};

// cells holds the visible columns only, in the order they are drawn, so it is shorter than columns
// when one is hidden.
struct LayoutRow {
    const char* name;
    std::vector<ColumnSetup> columns;
    float scrollX;
    std::vector<ExpectedCell> cells;
};

class CellLayout : public ::testing::TestWithParam<LayoutRow> {};

// Draws a single row and compares the cells it logged with the expected ones.
TEST_P(CellLayout, CellsFollowTheColumnBorders) {
    const LayoutRow& row = GetParam();
    ShownWindow window(BRect(100, 100, 499, 299));
    auto* list = new KColumnListView(BRect(0, 0, 299, 199), "list");
    for (const ColumnSetup& setup : row.columns)
        list->AddColumn(MakeColumn(setup.title, kKey1, setup.width, setup.flags, 0, setup.visible,
                                   setup.align));
    std::vector<DrawnCell> log;
    auto first = std::make_unique<KeyRow>("r0");
    // Has to be set before the window is shown and draws the row. The row only borrows the log.
    first->log = &log;
    list->AddItem(first.get());
    window.Add(list);
    window.Show();
    window.Locked([&] {
        // Drops what was logged before the scroll, so the first entries afterwards come from the
        // scrolled list. The lock keeps the window from drawing between the three steps.
        log.clear();
        list->ScrollTo(BPoint(row.scrollX, 0));
        // Asks for a full redraw: with scrollX 0 the scroll moves nothing and would log no cells,
        // and a real scroll may repaint only the strip it uncovers.
        list->Invalidate();
    });
    window.Sync();
    std::vector<DrawnCell> seen;
    window.Locked([&] {
        // Copied under the lock because the window's thread appends to the log while it draws.
        seen = log;
        // The row is destroyed before the window, so the list must let go of it first. This stands
        // ahead of the ASSERT below, which can leave the test early.
        list->RemoveItem(first.get());
    });
    // More cells than expected are fine, as the row may be drawn more than once; only the first
    // pass is compared. With fewer, the loop would read past the end of seen, hence ASSERT.
    ASSERT_GE(seen.size(), row.cells.size());
    for (size_t i = 0; i < row.cells.size(); ++i) {
        SCOPED_TRACE(row.cells[i].column);
        EXPECT_EQ(seen[i].column, row.cells[i].column);
        EXPECT_EQ(seen[i].visibleIndex, row.cells[i].visibleIndex);
        EXPECT_FLOAT_EQ(seen[i].cell.left, row.cells[i].left);
        EXPECT_FLOAT_EQ(seen[i].cell.right, row.cells[i].right);
    }
}

// A first column of width 100 covers 0..100, and the next starts one pixel on: b, 60 wide, has its
// border at 100 + 60 = 160 and covers 101..160. A relative column adds its width to its own left
// instead, 101 + 60 = 161. A last visible column that is left aligned runs to the right edge, 299.
// Scrolled by 100 that edge is 399: c with its border at 390 is stretched to 399, c with its
// border at 410 keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellLayout,
    ::testing::Values(LayoutRow{"last_left_aligned_column_extends",
                                {{"a", 100, 0, true, B_ALIGN_LEFT},
                                 {"b", 60, 0, true, B_ALIGN_LEFT},
                                 {"c", 50, 0, true, B_ALIGN_LEFT}},
                                0,
                                {{"a", 0, 0, 100}, {"b", 1, 101, 160}, {"c", 2, 161, 299}}},
                      LayoutRow{"hidden_column_is_skipped",
                                {{"a", 100, 0, true, B_ALIGN_LEFT},
                                 {"h", 70, 0, false, B_ALIGN_LEFT},
                                 {"b", 60, 0, true, B_ALIGN_RIGHT}},
                                0,
                                {{"a", 0, 0, 100}, {"b", 1, 101, 160}}},
                      LayoutRow{"not_extendable_keeps_its_border",
                                {{"a", 100, 0, true, B_ALIGN_LEFT},
                                 {"b", 60, K_COLUMN_NOT_EXTENDABLE, true, B_ALIGN_LEFT}},
                                0,
                                {{"a", 0, 0, 100}, {"b", 1, 101, 160}}},
                      LayoutRow{"relative_column_is_left_plus_width",
                                {{"a", 100, 0, true, B_ALIGN_LEFT},
                                 {"b", 60, K_COLUMN_RELATIVE, true, B_ALIGN_RIGHT}},
                                0,
                                {{"a", 0, 0, 100}, {"b", 1, 101, 161}}},
                      // Scrolled sideways the cells stay where their columns are; the
                      // extend column reaches the visible right edge, or its own border
                      // when that lies beyond.
                      LayoutRow{"scrolled_sideways",
                                {{"a", 100, 0, true, B_ALIGN_LEFT},
                                 {"b", 260, 0, true, B_ALIGN_RIGHT},
                                 {"c", 30, 0, true, B_ALIGN_LEFT}},
                                100,
                                {{"a", 0, 0, 100}, {"b", 1, 101, 360}, {"c", 2, 361, 399}}},
                      LayoutRow{"extend_column_partly_out_of_sight",
                                {{"a", 100, 0, true, B_ALIGN_LEFT},
                                 {"b", 260, 0, true, B_ALIGN_RIGHT},
                                 {"c", 50, 0, true, B_ALIGN_LEFT}},
                                100,
                                {{"a", 0, 0, 100}, {"b", 1, 101, 360}, {"c", 2, 361, 410}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A row that draws one text in every cell through its column, black on
// white.
class TextRow : public KColumnListItem {
public:
    // Keeps the pointer without copying the text, so the text must outlive the row; the test
    // passes a literal.
    explicit TextRow(const char* text) : fText(text) {}
    // The white fill comes first so that the only dark pixels in a cell are those of its text,
    // which is what the test counts.
    void DrawCell(uint32, KColumn* column, BView* owner, BRect cell, bool) override {
        owner->SetHighColor(255, 255, 255);
        owner->FillRect(cell);
        owner->SetHighColor(0, 0, 0);
        column->DrawAdjustedString(owner, cell, fText);
    }

private:
    const char* fText;
};

// Text too wide for its column is shortened to end inside the cell's
// margins, on the side its alignment leaves free too: nothing is cut at the
// cell's edge, where a cut glyph would read as another letter.
TEST(ColumnListViewTest, TextTooWideForItsCellEndsInsideTheMargins) {
    ShownWindow window(BRect(100, 100, 399, 199));
    auto* list = new KColumnListView(BRect(0, 0, 299, 99), "list");
    list->AddColumn(MakeColumn("left", kKey1, 60));
    list->AddColumn(MakeColumn("right", kKey2, 60, 0, 0, true, B_ALIGN_RIGHT));
    // Centred, and so not stretched as a left aligned last column would be: it ends at 180 instead
    // of 299.
    list->AddColumn(MakeColumn("centre", kKey2, 60, 0, 0, true, B_ALIGN_CENTER));
    TextRow row("WWWWWWWWWWWWWWWWWWWW");
    list->AddItem(&row);
    window.Add(list);
    window.Show();
    BRect frame;
    // The list sits at the window's origin and is not scrolled, so this frame can be used directly
    // as window coordinates for reading pixels.
    window.Locked([&] { frame = list->ItemFrame(0); });
    // True if any pixel of the row at this x is darker than half in red. Faint edges of smoothed
    // glyphs do not count as ink.
    const auto dark = [&](float x) {
        for (float y = frame.top; y <= frame.bottom; y++) {
            const rgb_color c = window.Pixel(BPoint(x, y));
            if (c.red < 128)
                return true;
        }
        return false;
    };
    // The cells: left 0..60, right 61..120, centre 121..180.
    const struct {
        float left;
        float right;
    } cells[] = {{0, 60}, {61, 120}, {121, 180}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.left);
        int32 inked = 0;
        for (float x = cell.left; x <= cell.right; x++) {
            const bool ink = dark(x);
            inked += ink ? 1 : 0;
            // Four pixels on either side must stay free of ink: in the cell 0..60 that is x 0..3
            // and 57..60, leaving 4..56 for the text.
            if (x < cell.left + 4 || x > cell.right - 4) {
                EXPECT_FALSE(ink) << "ink in the margin at x " << x;
            }
        }
        // Guards against passing on an empty cell, which would also have clean margins.
        EXPECT_GT(inked, 20) << "the text is drawn";
    }
    // The row lives on the stack and goes before the window does, so the list has to forget it
    // here.
    window.Locked([&] { list->MakeEmpty(); });
}

// Derives from BListItem directly and so has no DrawCell. It records each frame it is asked to
// draw in, on the window's thread, so frames is read with the window locked.
class PlainRow : public BListItem {
public:
    void DrawItem(BView*, BRect frame, bool) override { frames.push_back(frame); }
    std::vector<BRect> frames;
};

TEST(ColumnListViewTest, ARowThatIsNotAColumnRowDrawsItselfAcrossTheRow) {
    ShownWindow window(BRect(100, 100, 399, 299));
    auto* list = new KColumnListView(BRect(0, 0, 199, 99), "list");
    list->AddColumn(MakeColumn("a", kKey1, 50));
    list->AddColumn(MakeColumn("b", kKey2, 50, 0, 0, true, B_ALIGN_RIGHT));
    PlainRow plain;
    list->AddItem(&plain);
    window.Add(list);
    window.Show();
    std::vector<BRect> frames;
    window.Locked([&] {
        frames = plain.frames;
        list->RemoveItem(&plain);
    });
    ASSERT_FALSE(frames.empty());
    // The columns end at 50 and 100, and the last is right aligned, so it does not stretch. A
    // right side of 199 can therefore only be the width of the list, not that of the columns.
    EXPECT_FLOAT_EQ(frames.back().left, 0);
    EXPECT_FLOAT_EQ(frames.back().right, 199);
}

// Three rows and three columns: key1 sorts on selection, key2 sorts on
// selection and starts descending, the third only becomes current.
struct SortFixture {
    // Declared ahead of the rows and so destroyed after them, which is why the destructor below
    // has to empty it.
    KColumnListView list{BRect(0, 0, 199, 99), "list"};
    KColumn* key1 = MakeColumn("k1", kKey1, 50);
    KColumn* key2 = MakeColumn("k2", kKey2, 50);
    KColumn* plain = MakeColumn("p", kKey1, 50, 0, 0);
    // Added as b a c, which is sorted by key1 in neither direction. By key2 descending (z y x) it
    // is already in order, so a case that ends on key2 has to pick key1 first to show a change.
    KeyRow b{"b", "2", "z"};
    KeyRow a{"a", "1", "y"};
    KeyRow c{"c", "3", "x"};

    SortFixture() {
        key2->SetSortOrder(K_SORT_DESCENDING);
        list.AddColumn(key1);
        list.AddColumn(key2);
        list.AddColumn(plain);
        list.AddItem(&b);
        list.AddItem(&a);
        list.AddItem(&c);
    }
    // Runs before the members are destroyed, while the rows the list points to still exist.
    ~SortFixture() { list.MakeEmpty(); }
    std::string Order() {
        std::vector<BListItem*> rows(list.Items(), list.Items() + list.CountItems());
        return Names(rows);
    }
};

// order is the sequence of names after the last pick. lastPickCompares tells a real sort from a
// mere reversal, which can give the same sequence.
struct PickRow {
    const char* name;
    std::vector<int> picks; // 1 key1, 2 key2, 3 plain
    const char* order;
    bool lastPickCompares;
    sort_order lastOrder;
};

class SortOnSelect : public ::testing::TestWithParam<PickRow> {};

TEST_P(SortOnSelect, PickingColumnsSortsOrReverses) {
    const PickRow& row = GetParam();
    SortFixture f;
    // The unused first entry lets the pick numbers 1 to 3 serve as indexes.
    KColumn* columns[] = {nullptr, f.key1, f.key2, f.plain};
    int before = 0;
    for (int pick : row.picks) {
        // Overwritten on each pick, so that in the end it holds the count just before the last
        // one. The counter is static and runs on across cases, so only the difference means
        // anything.
        before = KeyRow::comparisons;
        f.list.Select(columns[pick]);
    }
    EXPECT_EQ(f.Order(), row.order);
    // These rows offer no sort key, so a sort has to go through Compare and raise the counter.
    EXPECT_EQ(KeyRow::comparisons > before, row.lastPickCompares);
    EXPECT_EQ(columns[row.picks.back()]->SortOrder(), row.lastOrder);
}

// Picking the current column again flips its order and reverses the rows without a comparison.
// Each column keeps its order while another is current: in 1, 1, 2, 1 the second pick leaves key1
// descending, key2 then sorts, and the return to key1 sorts anew, still descending, to c b a.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortOnSelect,
    ::testing::Values(
        PickRow{"first_pick_sorts", {1}, "a b c", true, K_SORT_ASCENDING},
        PickRow{"second_pick_reverses_without_sorting", {1, 1}, "c b a", false, K_SORT_DESCENDING},
        PickRow{"third_pick_reverses_back", {1, 1, 1}, "a b c", false, K_SORT_ASCENDING},
        PickRow{"other_column_sorts_in_its_own_order", {1, 2}, "b a c", true, K_SORT_DESCENDING},
        PickRow{"column_without_sort_on_select_reorders_nothing",
                {3},
                "b a c",
                false,
                K_SORT_ASCENDING},
        PickRow{"back_to_a_column_sorts_again", {1, 1, 2, 1}, "c b a", true, K_SORT_DESCENDING}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows that offer sort keys are sorted by them; the order must be the one
// Compare gives, ties kept in place, selection kept on its rows.
TEST(ColumnListSortTest, SortingByKeysGivesTheCompareOrder) {
    // Chosen for the edge cases: two pairs of ties (rows 1 and 3, rows 0 and 6), an empty key, a
    // key that is the prefix of another, an upper case letter, and a byte above 127 that must sort
    // as unsigned, after the letters.
    const std::vector<std::string> keys = {"b", "a", "c", "a", "", "ab", "b", "\xff", "A"};
    for (sort_order order : {K_SORT_ASCENDING, K_SORT_DESCENDING}) {
        std::string results[2];
        // The Compare order goes into results[0], the key order into results[1].
        for (bool offersKey : {false, true}) {
            KColumnListView list(BRect(0, 0, 99, 99), "list", B_MULTIPLE_SELECTION_LIST);
            KColumn* column = MakeColumn("k", kKey1, 50);
            column->SetSortOrder(order);
            list.AddColumn(column);
            // Made current while the list is still empty, so no row is sorted before SortColumn
            // below.
            list.Select(column);
            std::vector<std::unique_ptr<KeyRow>> rows;
            for (size_t i = 0; i < keys.size(); ++i) {
                rows.push_back(std::make_unique<KeyRow>(std::to_string(i), keys[i]));
                rows.back()->offersKey = offersKey;
                list.AddItem(rows.back().get());
            }
            // Selects rows 3, 4 and 5 as one block. The ascending sort takes them to positions 3,
            // 0 and 4, so a selection kept by position instead of by row would be noticed.
            list.Select(3, 5);
            KeyRow::comparisons = 0;
            list.SortColumn(column);
            if (offersKey) {
                // Sorting by offered keys must not fall back on Compare, not even for ties.
                EXPECT_EQ(KeyRow::comparisons, 0);
            }
            std::vector<BListItem*> shown(list.Items(), list.Items() + list.CountItems());
            results[offersKey] = Names(shown);
            // rows is still in the order of adding, so the index here names the row wherever the
            // sort has put it.
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i]->IsSelected(), i >= 3 && i <= 5) << i;
            // The list's own record of the selection has to agree with the flags of the items at
            // their new places.
            for (int32 i = 0; i < list.CountItems(); ++i)
                EXPECT_EQ(list.IsItemSelected(i), list.ItemAt(i)->IsSelected());
            list.MakeEmpty();
        }
        EXPECT_EQ(results[1], results[0]);
        // Each digit is a row's index in keys. Descending is not ascending read backwards: the
        // ties 0 6 and 1 3 keep the order they were added in both ways.
        EXPECT_EQ(results[0],
                  order == K_SORT_ASCENDING ? "4 8 1 3 5 0 6 2 7" : "7 2 0 6 5 1 3 8 4");
    }
}

TEST(ColumnListViewTest, ReverseListSwapsEndsForEvenAndOddCounts) {
    // No row and one row leave nothing to swap, and an odd count has a middle row that stays put.
    for (int count : {0, 1, 2, 5, 6}) {
        KColumnListView list(BRect(0, 0, 99, 99), "list");
        std::vector<std::unique_ptr<KeyRow>> rows;
        std::string expected;
        for (int i = 0; i < count; ++i) {
            rows.push_back(std::make_unique<KeyRow>(std::to_string(i)));
            list.AddItem(rows.back().get());
            // Puts each new name in front, so three rows would give 2 1 0.
            expected = std::to_string(i) + (expected.empty() ? "" : " ") + expected;
        }
        if (count >= 2)
            list.Select(1);
        list.ReverseList();
        std::vector<BListItem*> shown(list.Items(), list.Items() + list.CountItems());
        EXPECT_EQ(Names(shown), expected) << count << " rows";
        if (count >= 2) {
            // The selection goes with its row: index 1 ends up at count - 1 - 1, so 3 of 5 rows
            // and 4 of 6.
            EXPECT_EQ(list.CurrentSelection(0), count - 2);
            EXPECT_EQ(list.CurrentSelection(1), -1);
        }
        list.MakeEmpty();
    }
}

// Reduces a comparison to -1, 0 or 1. Only the sign of a comparison has a meaning, so two results
// may differ in size and still agree.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Rows with the list's header, rows without one, and rows that are not
// column rows, in both sort orders: the comparison must be a strict weak
// order whichever side of it each row stands on.
TEST(ColumnListSortTest, ComparisonIsAStrictWeakOrderWithMissingHeaders) {
    for (sort_order order : {K_SORT_ASCENDING, K_SORT_DESCENDING}) {
        SortFixture f;
        f.key1->SetSortOrder(order);
        f.list.Select(f.key1);
        // Never added to the list, so these two have no header. Their keys would put them among
        // the others if they were used: 15 falls between 1 and 2, and 0 before 1.
        KeyRow loose1{"l1", "15"};
        KeyRow loose2{"l2", "0"};
        BStringItem other1("x");
        BStringItem other2("y");
        std::vector<BListItem*> rows = {&f.a, &f.b, &f.c, &loose1, &loose2, &other1, &other2};
        const auto cmp = [](BListItem* x, BListItem* y) {
            return Sign(KColumnList::sort_items_func_direct(x, y));
        };
        for (BListItem* x : rows) {
            EXPECT_EQ(cmp(x, x), 0);
            for (BListItem* y : rows) {
                // Swapping the sides must swap the sign. With the loops below, this is tried for
                // every pair and triple of the seven rows, each with itself included.
                EXPECT_EQ(cmp(x, y), -cmp(y, x)) << Names({x}) << " vs " << Names({y});
                // The indirect form takes pointers to the item pointers, as when sorting an array
                // of items, and has to give the same answer.
                EXPECT_EQ(Sign(KColumnList::sort_items_func_indirect(&x, &y)), cmp(x, y));
                for (BListItem* z : rows) {
                    if (cmp(x, y) < 0 && cmp(y, z) < 0) {
                        EXPECT_LT(cmp(x, z), 0);
                    }
                    // Ties must carry over too: if x ties with y and y with z, then x ties with z.
                    // Without this a sort could give different results for different starting
                    // orders.
                    if (cmp(x, y) == 0 && cmp(y, z) == 0) {
                        EXPECT_EQ(cmp(x, z), 0);
                    }
                }
            }
        }
        // Rows without the header go after the rows with it, in their own
        // order; the rows that are not column rows go last.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](BListItem* x, BListItem* y) { return cmp(x, y) < 0; });
        // Only a, b and c turn round with the sort order. The loose rows tie with each other and
        // keep their places in both, and the two string items show as question marks.
        EXPECT_EQ(Names(rows), order == K_SORT_ASCENDING ? "a b c l1 l2 ? ?" : "c b a l1 l2 ? ?");
    }
}

TEST(ColumnListViewTest, ColoursComeFromTheParentLightened) {
    ShownWindow window(BRect(100, 100, 399, 299));
    auto* container = new BView(BRect(0, 0, 299, 199), "container", B_FOLLOW_ALL, B_WILL_DRAW);
    const rgb_color base = make_color(200, 100, 50);
    // Set before the list is attached, so the colour is there when the list takes it from its
    // parent.
    container->SetViewColor(base);
    auto* list = new KColumnListView(BRect(10, 10, 209, 109), "list");
    list->AddColumn(MakeColumn("a", kKey1, 50));
    container->AddChild(list);
    window.Add(container);
    window.Show();
    const rgb_color expected = tint_color(base, B_LIGHTEN_1_TINT);
    window.Locked([&] {
        EXPECT_TRUE(SameColor(list->ViewColor(), expected));
        EXPECT_TRUE(SameColor(list->LowColor(), expected));
    });
    // The point lies within the list's frame, 10..209 by 10..109, and the list has no rows, so
    // this is its bare background and not the container's.
    EXPECT_TRUE(SameColor(window.Pixel(BPoint(100, 80)), expected));
}

TEST(ColumnListViewTest, PreferredSizeCountsEveryRowAndTheColumns) {
    KColumnListView list(BRect(0, 0, 99, 99), "list");
    list.AddColumn(MakeColumn("a", kKey1, 120));
    list.AddColumn(MakeColumn("b", kKey2, 30, 0, 0, false)); // hidden: its border is stale
    // Start values that no size could have, so a call that left them unset would fail the checks.
    float width = -1;
    float height = -1;
    list.GetPreferredSize(&width, &height);
    EXPECT_FLOAT_EQ(width, 0); // a hidden last column was never laid out
    EXPECT_FLOAT_EQ(height, 0);
    KeyRow r1("r1");
    KeyRow r2("r2");
    list.AddItem(&r1);
    list.AddItem(&r2);
    list.ColumnAt(1)->Show();
    // Called once the column is visible and the rows are in: b's border is then 120 + 30 = 150.
    list.Update();
    list.GetPreferredSize(&width, &height);
    // The wider of the columns and the widest row counts; both rows here are of the same kind.
    EXPECT_FLOAT_EQ(width, std::max(150.0f, r1.Width()));
    // A row of height h takes up h + 1 pixels, as its frame includes both its first and its last
    // line.
    EXPECT_FLOAT_EQ(height, r1.Height() + 1 + r2.Height() + 1);
    list.MakeEmpty();
}

TEST(ColumnListViewTest, HeaderBarFollowsTheHorizontalScroll) {
    ShownWindow window(BRect(100, 100, 399, 299));
    auto* list = new KColumnListView(BRect(0, 40, 199, 139), "list");
    list->AddColumn(MakeColumn("a", kKey1, 300));
    list->AddColumn(MakeColumn("b", kKey2, 300));
    auto* header = new KHeaderView(BRect(0, 0, 199, 39), "header", list, B_FOLLOW_LEFT_RIGHT, 0);
    // Constructing the header with the list is enough to tie the two together; the list is not
    // told separately.
    EXPECT_EQ(list->HeaderView(), header);
    window.Add(header);
    window.Add(list);
    window.Show();
    window.Locked([&] { list->ScrollTo(BPoint(40, 30)); });
    window.Sync();
    window.Locked([&] {
        // The bar takes over the 40 pixels sideways but none of the 30 downwards, or its titles
        // would scroll out of sight.
        EXPECT_EQ(header->Bounds().LeftTop(), BPoint(40, 0));
        EXPECT_EQ(list->Bounds().LeftTop(), BPoint(40, 30));
    });
}

// The whole path from the header bar: a click on a title sorts, a second
// click on it reverses, a click on another title sorts by that one.
TEST(ColumnListViewTest, ClicksOnTheHeaderSortAndReverseTheRows) {
    ShownWindow window(BRect(100, 100, 399, 299));
    auto* list = new KColumnListView(BRect(0, 40, 299, 199), "list");
    KColumn* key1 = MakeColumn("k1", kKey1, 100, K_COLUMN_SELECTABLE);
    KColumn* key2 = MakeColumn("k2", kKey2, 100, K_COLUMN_SELECTABLE);
    list->AddColumn(key1);
    list->AddColumn(key2);
    // Leaves no column current, so the first click on k1 is a new pick that sorts. A click on the
    // column that is already current would reverse the rows.
    list->Select(static_cast<KColumn*>(nullptr));
    KeyRow b{"b", "2", "z"};
    KeyRow a{"a", "1", "y"};
    KeyRow c{"c", "3", "x"};
    for (KeyRow* row : {&b, &a, &c})
        list->AddItem(row);
    auto* header = new KHeaderView(BRect(0, 0, 299, 39), "header", list, B_FOLLOW_LEFT_RIGHT, 0);
    window.Add(header);
    window.Add(list);
    window.Show();
    // Takes the lock for each look and releases it again, so the window can handle its messages
    // between the polls of WaitUntil.
    const auto order = [&] {
        std::string names;
        window.Locked([&] {
            std::vector<BListItem*> rows(list->Items(), list->Items() + list->CountItems());
            names = Names(rows);
        });
        return names;
    };
    // x 50 falls in k1 (0..100) and x 150 in k2 (101..200). The k2 keys x, y, z belong to c, a, b,
    // hence the last order.
    const std::vector<std::pair<BPoint, const char*>> clicks = {
        {BPoint(50, 20), "a b c"}, {BPoint(50, 20), "c b a"}, {BPoint(150, 20), "c a b"}};
    for (const auto& [where, expected] : clicks) {
        BPrivate::headless::Click(window.ToScreen(header, where));
        window.Sync();
        // Polls instead of looking once, so the check does not depend on the sort being finished
        // when Sync returns.
        EXPECT_TRUE(WaitUntil([&] { return order() == expected; })) << expected;
    }
    // The rows were declared after the window and are destroyed before it, so the list must not
    // hold them any longer.
    window.Locked([&] { list->MakeEmpty(); });
}

} // namespace
