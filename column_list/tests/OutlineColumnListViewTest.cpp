// The outline column list: sorting and reversing on every level keep each
// child under its own parent (tables of trees), indentation and the first
// column's minimum width, the latches drawn and clicked in a real window.
#include <OutlineListView.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ColumnListFixture.h"
#include "ColumnListView.h"
#include "OutlineColumnListView.h"

using namespace column_list_test;

namespace {

namespace headless = BPrivate::headless;

// Rows written "name:key" with a '.' per level; a trailing '-' starts a
// row collapsed.
struct Tree {
    KOutlineColumnListView list{BRect(0, 0, 299, 199), "outline"};
    std::vector<std::unique_ptr<KeyRow>> rows;
    KColumn* key = MakeColumn("key", kKey1, 100);

    // The lines must come in depth-first order, because a row carries just its level and not its
    // parent: the parent is the nearest earlier row with a smaller level. "..w:3" gives name w,
    // key 3, level 2.
    explicit Tree(const std::vector<std::string>& lines) {
        list.AddColumn(key);
        for (std::string row : lines) {
            uint32 level = 0;
            while (level < row.size() && row[level] == '.')
                ++level;
            row = row.substr(level);
            bool expanded = true;
            // The dash comes off before the colon is looked for, so it never ends up in the key.
            // "A-" becomes row A, starting collapsed.
            if (!row.empty() && row.back() == '-') {
                expanded = false;
                row.pop_back();
            }
            const size_t colon = row.find(':');
            const std::string name = row.substr(0, colon);
            // Without a colon the name doubles as the key. In that case colon is npos, and the
            // substr above has already taken the whole text as the name.
            const std::string k = colon == std::string::npos ? name : row.substr(colon + 1);
            rows.push_back(std::make_unique<KeyRow>(name, k, "", level, expanded));
            list.AddItem(rows.back().get());
        }
    }
    // Members are destroyed in reverse order, so rows would free its items while list still
    // pointed at them. Emptying the list here, before any member goes, prevents that; MakeEmpty
    // does not delete the items.
    ~Tree() { list.MakeEmpty(); }
    // Walks the full list, not the visible one, so rows under a collapsed parent show up in the
    // result as well.
    std::string Full() const {
        std::vector<BListItem*> items;
        for (int32 i = 0; i < list.FullListCountItems(); ++i)
            items.push_back(list.FullListItemAt(i));
        return Names(items);
    }
    // Every row's parent, by name: what must survive any reordering.
    std::map<std::string, std::string> Parents() const {
        // The map is keyed by row name, so names must be unique within a tree; a duplicate would
        // overwrite the earlier entry. Top-level rows have no superitem and are stored with an
        // empty parent name.
        std::map<std::string, std::string> parents;
        for (const auto& row : rows) {
            const auto* parent = dynamic_cast<const KeyRow*>(list.Superitem(row.get()));
            parents[row->name] = parent != nullptr ? parent->name : "";
        }
        return parents;
    }
};

// The folders have two, three and two direct children, and c1 has two of its own, so one tree
// covers even and odd counts as well as a third level.
const std::vector<std::string> kThreeFolders = {"A",   ".a1", ".a2", "B",     ".b1",   ".b2",
                                                ".b3", "C",   ".c1", "..c11", "..c12", ".c2"};

// One case: build tree, run the letters of actions from left to right, then compare the whole
// outline with full, where the dots again give the level.
struct OrderRow {
    const char* name;
    std::vector<std::string> tree;
    // 'r' ReverseList, 's' select the key column (sort, then reverse on the
    // next 's'), 'u' ReverseListUnder(second top-level row, one level).
    std::string actions;
    const char* full;
};

class OutlineOrder : public ::testing::TestWithParam<OrderRow> {};

TEST_P(OutlineOrder, ReorderingKeepsEveryChildUnderItsParent) {
    const OrderRow& row = GetParam();
    Tree tree(row.tree);
    // Taken before the first action. The map ignores row order, so it stays equal through any
    // reordering that leaves children with their parents.
    const auto parents = tree.Parents();
    for (char action : row.actions) {
        // For 'u', a null superitem means the top level and index 1 its second row, which is B in
        // kThreeFolders. Only B's children swap ends there: b3 b2 b1.
        if (action == 'r')
            tree.list.ReverseList();
        else if (action == 's')
            tree.list.Select(tree.key);
        else if (action == 'u')
            tree.list.ReverseListUnder(tree.list.ItemUnderAt(nullptr, true, 1), true);
    }
    EXPECT_EQ(tree.Full(), row.full);
    EXPECT_EQ(tree.Parents(), parents);
}

// In the sort cases siblings compare by key within their own parent: A:1 goes before B:2, a1:4
// before a2:5, and w:3 before x:7 inside a2. Case names become test names, so they must be unique
// and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineOrder,
    ::testing::Values(OrderRow{"reverse_three_expanded_folders", kThreeFolders, "r",
                               "C .c2 .c1 ..c12 ..c11 B .b3 .b2 .b1 A .a2 .a1"},
                      OrderRow{"reverse_twice_is_the_original", kThreeFolders, "rr",
                               "A .a1 .a2 B .b1 .b2 .b3 C .c1 ..c11 ..c12 .c2"},
                      OrderRow{"collapsed_children_are_reversed_too",
                               {"A-", ".a1", ".a2", "B", ".b1"},
                               "r",
                               "B .b1 A .a2 .a1"},
                      OrderRow{"reverse_one_level_under_a_row", kThreeFolders, "u",
                               "A .a1 .a2 B .b3 .b2 .b1 C .c1 ..c11 ..c12 .c2"},
                      OrderRow{"sort_orders_every_level",
                               {"B:2", ".b2:9", ".b1:1", "A:1", ".a2:5", "..x:7", "..w:3", ".a1:4"},
                               "s",
                               "A .a1 .a2 ..w ..x B .b1 .b2"},
                      // Sorting and reversing act on the same levels: picking the column
                      // again gives the descending order on every level.
                      OrderRow{"sort_then_reverse_is_descending_everywhere",
                               {"B:2", ".b2:9", ".b1:1", "A:1", ".a2:5", "..x:7", "..w:3", ".a1:4"},
                               "ss",
                               "B .b2 .b1 A .a2 ..x ..w .a1"},
                      OrderRow{"odd_counts_keep_the_middle",
                               {"A", "B", ".b1", ".b2", ".b3", "C"},
                               "r",
                               "C B .b3 .b2 .b1 A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutlineColumnListViewTest, RowsSortedWithoutAHeaderSetFirstStillGetOne) {
    Tree tree({"B:2", "A:1"});
    // Adding rows to the list does not give them a header; it is the Select below that sets it.
    for (const auto& row : tree.rows)
        EXPECT_EQ(row->Header(), nullptr);
    tree.list.Select(tree.key);
    EXPECT_EQ(tree.Full(), "A B");
    for (const auto& row : tree.rows)
        EXPECT_EQ(row->Header(), static_cast<KHeader*>(&tree.list));
}

// Each level indents latch and content by one latch room (16 pixels).
TEST(OutlineColumnListViewTest, LatchAndContentShiftOneStepPerLevel) {
    struct Probe : KOutlineColumnListView {
        Probe() : KOutlineColumnListView(BRect(0, 0, 99, 99), "p") {}
        using KOutlineColumnListView::ItemOffset;
        using KOutlineColumnListView::LatchRect;
    } probe;
    for (int32 level : {0, 1, 3}) {
        const float step = level * 16.0f;
        EXPECT_EQ(probe.LatchRect(BRect(0, 40, 99, 55), level), BRect(3 + step, 43, 13 + step, 53));
        EXPECT_FLOAT_EQ(probe.ItemOffset(level), step + 16.0f);
        // The next level's latch lies in this level's first 16 pixels of
        // content: under the icon or the start of the name.
        const BRect child = probe.LatchRect(BRect(0, 40, 99, 55), level + 1);
        EXPECT_GE(child.left, probe.ItemOffset(level));
        EXPECT_LE(child.right, probe.ItemOffset(level) + 16.0f);
    }
}

// Three levels drawn: cells start at the indentation, later cells one pixel
// right of the previous one, and the first column's minimum width grows to
// the deepest indentation + 20 and stays there.
TEST(OutlineColumnListViewTest, IndentedRowsKeepTheirCellsUnderTheColumns) {
    ShownWindow window(BRect(100, 100, 499, 299));
    auto* list = new KOutlineColumnListView(BRect(0, 0, 299, 199), "outline");
    KColumn* first = MakeColumn("first", kKey1, 100, K_COLUMN_RELATIVE);
    list->AddColumn(first);
    list->AddColumn(MakeColumn("second", kKey2, 60, 0, 0, true, B_ALIGN_RIGHT));
    std::vector<DrawnCell> log;
    std::vector<std::unique_ptr<KeyRow>> rows;
    for (uint32 level = 0; level < 3; ++level) {
        rows.push_back(std::make_unique<KeyRow>("l" + std::to_string(level), "", "", level));
        rows.back()->log = &log;
        list->AddItem(rows.back().get());
    }
    window.Add(list);
    window.Show();
    std::vector<DrawnCell> seen;
    float minWidth = 0;
    window.Locked([&] {
        seen = log;
        minWidth = first->MinWidth();
    });
    EXPECT_FLOAT_EQ(minWidth, 48 + 20);
    std::map<std::string, std::vector<DrawnCell>> byRow;
    for (const DrawnCell& cell : seen)
        byRow[cell.row].push_back(cell);
    for (uint32 level = 0; level < 3; ++level) {
        const auto& cells = byRow["l" + std::to_string(level)];
        ASSERT_GE(cells.size(), 2u);
        const float indent = level * 16.0f + 16.0f;
        EXPECT_FLOAT_EQ(cells[0].cell.left, indent);
        EXPECT_FLOAT_EQ(cells[0].cell.right, indent + 100); // relative: left + width
        EXPECT_FLOAT_EQ(cells[1].cell.left, indent + 101);
        EXPECT_FLOAT_EQ(cells[1].cell.right, 160);
    }
    // Collapsing the deep rows away does not shrink it back.
    window.Locked([&] {
        list->Collapse(rows[0].get());
        list->Invalidate();
    });
    window.Sync();
    window.Locked([&] {
        EXPECT_FLOAT_EQ(first->MinWidth(), 68);
        list->MakeEmpty();
    });
}

TEST(OutlineColumnListViewTest, LatchesAreDrawnAndClicked) {
    ShownWindow window(BRect(100, 100, 399, 299));
    auto* list = new KOutlineColumnListView(BRect(0, 0, 299, 199), "outline");
    list->AddColumn(MakeColumn("key", kKey1, 100));
    // Both rows live on the stack and are destroyed before the window, so the list has to let go
    // of them at the end of the test.
    KeyRow folder("folder");
    KeyRow child("child", "", "", 1);
    list->AddItem(&folder);
    list->AddItem(&child);
    window.Add(list);
    window.Show();
    const rgb_color fill = make_color(170, 170, 220);
    // Expanded: a down-pointing triangle, filled around (4, 5) of o = (3, 3).
    EXPECT_TRUE(SameColor(window.Pixel(BPoint(7, 8)), fill));
    // The point is in the list's coordinates, inside the first row's latch box from (3, 3) to (13,
    // 13), and is converted because the click takes screen coordinates.
    headless::Click(window.ToScreen(list, BPoint(8, 8)));
    window.Sync();
    window.Locked([&] { EXPECT_FALSE(folder.IsExpanded()); });
    // CountItems counts visible rows, so it drops from 2 to 1 once the child is hidden. Polling
    // allows for the window thread finishing later.
    EXPECT_EQ(WaitUntil([&] {
                  int32 count = -1;
                  window.Locked([&] { count = list->CountItems(); });
                  return count == 1;
              }),
              true);
    // Collapsed: a right-pointing triangle, filled around (5, 4) of o.
    EXPECT_TRUE(SameColor(window.Pixel(BPoint(8, 7)), fill));
    window.Locked([&] { list->MakeEmpty(); });
}

// Four levels, each but the last with a child: every latch is drawn one
// step right of its parent's, under the start of the parent's content, and
// a click on a deep latch opens and closes that row.
TEST(OutlineColumnListViewTest, NestedLatchesAreIndentedUnderTheirParents) {
    ShownWindow window(BRect(100, 100, 399, 299));
    auto* list = new KOutlineColumnListView(BRect(0, 0, 299, 199), "outline");
    list->AddColumn(MakeColumn("key", kKey1, 100, K_COLUMN_RELATIVE));
    std::vector<std::unique_ptr<KeyRow>> rows;
    for (uint32 level = 0; level < 4; ++level) {
        rows.push_back(std::make_unique<KeyRow>("l" + std::to_string(level), "", "", level));
        list->AddItem(rows.back().get());
    }
    window.Add(list);
    window.Show();
    const rgb_color fill = make_color(170, 170, 220);
    BRect frames[4];
    window.Locked([&] {
        for (int32 i = 0; i < 4; ++i)
            frames[i] = list->ItemFrame(i);
    });
    for (int32 level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        // Expanded: the inside of a down-pointing triangle at (7, 8) of the
        // latch's row when it is not indented.
        const BPoint inside = frames[level].LeftTop() + BPoint(7 + level * 16.0f, 8);
        EXPECT_TRUE(SameColor(window.Pixel(inside), fill));
        for (int32 other = 0; other < 4; ++other) {
            if (other != level) {
                EXPECT_FALSE(
                    SameColor(window.Pixel(inside + BPoint(16.0f * (other - level), 0)), fill))
                    << "no latch at level " << other << "'s place";
            }
        }
    }
    // The deepest row has no child: no latch.
    EXPECT_FALSE(SameColor(window.Pixel(frames[3].LeftTop() + BPoint(7 + 48, 8)), fill));
    headless::Click(window.ToScreen(list, frames[2].LeftTop() + BPoint(8 + 32, 8)));
    window.Sync();
    window.Locked([&] {
        EXPECT_FALSE(rows[2]->IsExpanded());
        EXPECT_TRUE(rows[1]->IsExpanded());
        EXPECT_EQ(list->CountItems(), 3);
    });
    // Collapsed: a right-pointing triangle, filled around (8, 7).
    EXPECT_TRUE(SameColor(window.Pixel(frames[2].LeftTop() + BPoint(8 + 32, 7)), fill));
    window.Locked([&] { list->MakeEmpty(); });
}

TEST(OutlineColumnListViewTest, ArchiveHoldsTheListAndTheColumns) {
    Tree tree({"A", ".a1"});
    BMessage archive;
    ASSERT_EQ(tree.list.Archive(&archive, true), B_OK);
    // A plain header, not a list, reads the archive back, so the columns must be restorable
    // without the outline around them.
    KHeader restored(20);
    EXPECT_EQ(restored.RestoreFromArchive(&archive, true), B_OK);
    // Has to stop the test on failure, because the next line dereferences the first column.
    ASSERT_EQ(restored.CountColumns(), 1);
    EXPECT_STREQ(restored.ColumnAt(0)->Name(), "key");
    EXPECT_TRUE(archive.HasString("class"));
}

} // namespace

namespace {

// A row that counts how often a list measured it.
class MeasuredRow : public KeyRow {
public:
    using KeyRow::KeyRow;
    void Update(BView* owner, const BFont* font) override {
        ++updates;
        KeyRow::Update(owner, font);
    }
    int updates = 0;
};

struct InsertionCase {
    const char* name;
    bool outline; // KOutlineColumnListView, else KColumnListView
    bool atFront; // each row goes first, else last
};

class ScrolledInsertion : public ::testing::TestWithParam<InsertionCase> {};

} // namespace

// A list in a scroll view of a shown window gains rows one at a time (as a
// listing merges them): each row is measured once, not the whole list per
// row, and the vertical bar spans the rows after each.
TEST_P(ScrolledInsertion, MeasuresEachRowOnceAndKeepsTheBarsRight) {
    const InsertionCase& test = GetParam();
    constexpr int kRows = 300;
    ShownWindow window;
    BListView* list = nullptr;
    if (test.outline)
        list = new KOutlineColumnListView(BRect(0, 0, 199, 99), "list", B_SINGLE_SELECTION_LIST,
                                          B_FOLLOW_NONE, B_WILL_DRAW);
    else
        list = new KColumnListView(BRect(0, 0, 199, 99), "list", B_SINGLE_SELECTION_LIST,
                                   B_FOLLOW_NONE, B_WILL_DRAW);
    auto* columns = dynamic_cast<KColumnList*>(list);
    columns->AddColumn(new KColumn("Key", kKey1, 150, K_COLUMN_SELECTABLE, 0, B_ALIGN_LEFT, true));
    columns->AddColumn(
        new KColumn("Other", kKey2, 400, K_COLUMN_SELECTABLE, 0, B_ALIGN_LEFT, true));
    window.Add(new BScrollView("scroll", list, B_FOLLOW_NONE, 0, true, true, B_PLAIN_BORDER));
    window.Show();
    std::vector<std::unique_ptr<MeasuredRow>> rows;
    window.Locked([&] {
        for (int i = 0; i < kRows; ++i) {
            rows.push_back(std::make_unique<MeasuredRow>("r" + std::to_string(i)));
            list->AddItem(rows.back().get(), test.atFront ? 0 : list->CountItems());
        }
    });
    window.Sync();
    window.Locked([&] {
        float height = 0;
        for (const auto& row : rows) {
            EXPECT_EQ(row->updates, 1) << row->name;
            height += row->Height() + 1;
        }
        BScrollBar* vertical = list->ScrollBar(B_VERTICAL);
        BScrollBar* horizontal = list->ScrollBar(B_HORIZONTAL);
        ASSERT_NE(vertical, nullptr);
        ASSERT_NE(horizontal, nullptr);
        float min = -1;
        float max = -1;
        vertical->GetRange(&min, &max);
        EXPECT_FLOAT_EQ(max, height - (list->Bounds().Height() + 1));
        horizontal->GetRange(&min, &max);
        const float columnsWidth = columns->ColumnAt(1)->RightBorder();
        EXPECT_GT(columnsWidth, list->Bounds().Width());
        EXPECT_FLOAT_EQ(max, columnsWidth - (list->Bounds().Width() + 1)) << "the columns' width";
        for (int i = 0; i < list->CountItems(); ++i)
            EXPECT_FLOAT_EQ(list->ItemFrame(i).top, i * (rows.front()->Height() + 1));
        list->MakeEmpty();
    });
}

INSTANTIATE_TEST_SUITE_P(Lists, ScrolledInsertion,
                         ::testing::Values(InsertionCase{"outline_appended", true, false},
                                           InsertionCase{"outline_prepended", true, true},
                                           InsertionCase{"flat_appended", false, false},
                                           InsertionCase{"flat_prepended", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });
