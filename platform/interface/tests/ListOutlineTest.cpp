// Outline list structure: every edit (add, add under, remove, expand,
// collapse, swap, sort, replace) is checked against a table of cases, and
// after every edit the list's kept indexes (parents, subtree sizes, full and
// visible indexes) are checked against a fresh derivation from the levels.
#include <OutlineListView.h>
#include <StringItem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// "A" level 0, ".B" level 1, "..C" level 2; a trailing "-" starts collapsed.
struct Tree {
    // `list` holds plain pointers to items owned through `items`; the destructor body empties the
    // one and then deletes through the other before either member is destroyed.
    BOutlineListView list{BRect(0, 0, 199, 199), "outline", B_MULTIPLE_SELECTION_LIST};
    std::map<std::string, BStringItem*> items;

    // The rows are added one by one at the end of the list, so the dots alone place them: a row
    // becomes a subitem of the nearest row above that has fewer dots.
    explicit Tree(const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
            list.AddItem(Make(row));
    }
    // Every item made and not deleted by the case is still in `items`.
    ~Tree() {
        // The list must let go of its items before they are deleted, or it would be emptied while
        // it holds pointers to freed items.
        list.MakeEmpty();
        for (auto& [name, item] : items)
            delete item;
    }
    // Turns one row of the notation into an item and records it in `items`, which makes the
    // destructor its owner whether or not a list accepts it later. ".B-" gives name "B", level 1,
    // collapsed. Names must differ within a tree: a second item of the same name takes over the
    // map entry, and the first would no longer be deleted.
    BStringItem* Make(const std::string& row) {
        size_t level = 0;
        while (level < row.size() && row[level] == '.')
            ++level;
        std::string name = row.substr(level);
        bool expanded = true;
        // The test for an empty name keeps back() from being called on an empty string, as a row
        // of dots alone would leave one.
        if (!name.empty() && name.back() == '-') {
            expanded = false;
            name.pop_back();
        }
        auto* item = new BStringItem(name.c_str(), static_cast<uint32>(level), expanded);
        items[name] = item;
        return item;
    }
    // at() throws for a name that is not in the map, so a case has to fetch its pointer before it
    // erases the name.
    BStringItem* operator[](const std::string& name) { return items.at(name); }
    // Row counts the rows shown, Full counts hidden ones too. With {"A-", ".B", "D"}, D is row 1
    // but has full index 2.
    int32 Row(const std::string& name) { return list.IndexOf(items.at(name)); }
    int32 Full(const std::string& name) { return list.FullListIndexOf(items.at(name)); }
};

// The dots come from the level the item has now, not from the row it was made from: "...X" added
// right below A is printed as ".X". The cast holds because the items in these tests are all
// BStringItems.
std::string Describe(const BListItem* item) {
    const auto* text = static_cast<const BStringItem*>(item);
    return std::string(text->OutlineLevel(), '.') + text->Text();
}

// Writes the full list, hidden items included, on one line for comparison with a case's `full`; an
// empty list gives an empty string.
std::string FullList(const BOutlineListView& list) {
    std::string out;
    for (int32 i = 0; i < list.FullListCountItems(); ++i)
        out += (i ? " " : "") + Describe(list.FullListItemAt(i));
    return out;
}

// The same line for the rows shown, since CountItems and ItemAt of an outline list leave out what
// lies under a collapsed item.
std::string Shown(const BOutlineListView& list) {
    std::string out;
    for (int32 i = 0; i < list.CountItems(); ++i)
        out += (i ? " " : "") + Describe(list.ItemAt(i));
    return out;
}

// Derives parents, subtree sizes and the rows shown from the full list
// alone and compares them with what the list answers.
void ExpectConsistent(BOutlineListView& list) {
    // Works in two passes: the first walks the full list once and rebuilds the tree from levels
    // and expanded flags, the second compares it with the list's answers. An ASSERT in here leaves
    // only this function, so a caller that wants to stop has to look for the failure itself.
    const int32 count = list.FullListCountItems();
    std::vector<BListItem*> chain;
    std::vector<BListItem*> shown;
    std::map<BListItem*, int32> descendants;
    std::map<BListItem*, std::vector<BListItem*>> children;
    for (int32 i = 0; i < count; ++i) {
        BListItem* item = list.FullListItemAt(i);
        ASSERT_EQ(list.FullListIndexOf(item), i);
        // `chain` holds the ancestors of the current item, outermost first. Items at the same
        // level or deeper cannot be its parent and go: in "A .B ..C .D" the chain is A, B, C when
        // D comes, C and B are popped, and A is left as D's parent.
        while (!chain.empty() && chain.back()->OutlineLevel() >= item->OutlineLevel())
            chain.pop_back();
        BListItem* parent = chain.empty() ? nullptr : chain.back();
        EXPECT_EQ(list.Superitem(item), parent) << Describe(item);
        // Top-level items are collected under the null key, which is compared below with what the
        // list answers for a null superitem.
        children[parent].push_back(item);
        // An item shows when its ancestors are all expanded; its own flag matters just to the
        // items under it.
        bool visible = true;
        for (BListItem* up : chain) {
            // An item counts for its whole chain of ancestors, so "..C" adds one to B and one to
            // A.
            ++descendants[up];
            visible = visible && up->IsExpanded();
        }
        if (visible)
            shown.push_back(item);
        chain.push_back(item);
    }
    // A second pass is needed because an item's subitems follow it in the list, so its count is
    // complete only once the first pass has ended.
    for (int32 i = 0; i < count; ++i) {
        BListItem* item = list.FullListItemAt(i);
        // For an item without subitems the map lookup creates the entry with 0, which is the count
        // expected of the list.
        EXPECT_EQ(list.CountItemsUnder(item, false), descendants[item]) << Describe(item);
        const std::vector<BListItem*>& direct = children[item];
        ASSERT_EQ(list.CountItemsUnder(item, true), static_cast<int32>(direct.size()));
        for (size_t k = 0; k < direct.size(); ++k)
            EXPECT_EQ(list.ItemUnderAt(item, true, static_cast<int32>(k)), direct[k]);
        // A subtree lies in one unbroken run right behind its top, so subitem k of the item at i
        // is the full list's item i + 1 + k.
        for (int32 k = 0; k < descendants[item]; ++k)
            EXPECT_EQ(list.ItemUnderAt(item, false, k), list.FullListItemAt(i + 1 + k));
        // The index one past the last subitem must give null, and for a leaf that is index 0.
        EXPECT_EQ(list.ItemUnderAt(item, false, descendants[item]), nullptr);
    }
    // A null superitem stands for the top of the tree: its direct subitems are the items without a
    // parent, and everything in the list lies under it.
    EXPECT_EQ(list.CountItemsUnder(nullptr, true), static_cast<int32>(children[nullptr].size()));
    EXPECT_EQ(list.CountItemsUnder(nullptr, false), count);
    // This must hold before the loop below asks for frames by row, because the loop runs over the
    // derived rows.
    ASSERT_EQ(list.CountItems(), static_cast<int32>(shown.size()));
    // Each row starts one past the end of the row before, because a frame covers its height plus
    // one pixel: with rows of height 14 the tops are 0, 15 and 30.
    float top = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(list.ItemAt(static_cast<int32>(i)), shown[i]);
        EXPECT_EQ(list.IndexOf(shown[i]), static_cast<int32>(i));
        EXPECT_FLOAT_EQ(list.ItemFrame(static_cast<int32>(i)).top, top);
        top += shown[i]->Height() + 1;
    }
    // The height the list keeps as rows come and go, against the rows'.
    float height = -1;
    // `height` starts at -1, which no sum of rows can equal, so a call that left it alone would
    // fail even for an empty list, where `top` is 0. Null says the width is not wanted.
    list.GetPreferredSize(nullptr, &height);
    EXPECT_FLOAT_EQ(height, top);
}

// Negating strcmp turns the order round: for Y and Z strcmp is negative, the result is positive,
// and Z sorts first.
int ByNameDescending(const BListItem* a, const BListItem* b) {
    return -std::strcmp(static_cast<const BStringItem*>(a)->Text(),
                        static_cast<const BStringItem*>(b)->Text());
}

// Merges the rows (levels as in Tree) under superitem, each top before the
// first subitem whose name is not smaller.
bool Merge(Tree& tree, BListItem* superitem, const std::vector<std::string>& rows) {
    // The items are in `tree.items` as soon as they are made, so a merge that is refused still
    // leaves them with an owner.
    std::vector<BListItem*> items;
    for (const std::string& row : rows)
        items.push_back(tree.Make(row));
    // The function answers whether a new item goes before one already there, and equal names
    // answer yes. Merging A, C and G into B, D, F puts A before B and C before D; G finds no place
    // and goes last.
    return tree.list.MergeUnder(superitem, items, [](const BListItem* item, const BListItem* at) {
        return std::strcmp(static_cast<const BStringItem*>(item)->Text(),
                           static_cast<const BStringItem*>(at)->Text()) <= 0;
    });
}

// One edit and its outcome: the tree is built from `rows`, `edit` runs once, then its return value
// and the two printed lists are compared with the rest.
struct Case {
    const char* name;
    std::vector<std::string> rows;
    // The edit also keeps `items` true to what is left alive: names of items the list deletes have
    // to be erased, and an item handed back is either deleted and erased here or left for the
    // destructor.
    std::function<bool(Tree&)> edit; // returns what the call returned
    bool result;
    const char* full;
    const char* shown;
};

// The table is a static inside the function, so it is built on the first call and is ready
// whenever the instantiation below asks for it.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"BuildsFromLevels",
         {"A", ".B", "..C", ".D", "E"},
         [](Tree&) { return true; },
         true,
         "A .B ..C .D E",
         "A .B ..C .D E"},
        {"CollapsedHidesSubtree",
         {"A-", ".B", "..C", "D"},
         [](Tree&) { return true; },
         true,
         "A .B ..C D",
         "A D"},
        {"AddUnderGoesLastInSubtree",
         {"A", ".B", "..C", "D"},
         [](Tree& t) { return t.list.AddUnder(t.Make("X"), t["A"]); },
         true,
         "A .B ..C .X D",
         "A .B ..C .X D"},
        {"AddUnderCollapsedStaysHidden",
         {"A-", ".B", "D"},
         [](Tree& t) { return t.list.AddUnder(t.Make("X"), t["A"]); },
         true,
         "A .B .X D",
         "A D"},
        {"AddUnderHiddenGrandparent",
         {"A-", ".B", "D"},
         [](Tree& t) { return t.list.AddUnder(t.Make("X"), t["B"]); },
         true,
         "A .B ..X D",
         "A D"},
        {"MergeIntoTopLevel",
         {"B", "D", ".E", "F"},
         [](Tree& t) {
             // X and Y come along under C with their levels kept. F is smaller than G, so G ends
             // up behind everything.
             return Merge(t, nullptr, {"A", "C", ".X", "..Y", "G"});
         },
         true,
         "A B C .X ..Y D .E F G",
         "A B C .X ..Y D .E F G"},
        {"MergeIntoEmptyList",
         {},
         [](Tree& t) {
             // There is nothing to compare with, so the rows keep the order given, and C is hidden
             // from the start because B arrives collapsed.
             return Merge(t, nullptr, {"A", "B-", ".C"});
         },
         true,
         "A B .C",
         "A B"},
        {"MergeUnderExpandedSubitemKeepsTheRest",
         {"A", ".B", ".D", "E", ".F"},
         [](Tree& t) {
             // C is written at level 1 and Z at level 0, yet both are tops, because no earlier row
             // of the merge is shallower. Each ends one level below A, while X, one deeper than C,
             // stays its subitem.
             return Merge(t, t["A"], {".C", "..X", "Z"});
         },
         true,
         "A .B .C ..X .D .Z E .F",
         "A .B .C ..X .D .Z E .F"},
        {"MergeUnderCollapsedStaysHidden",
         {"A-", ".B", "C"},
         [](Tree& t) {
             // A1 and Z land on either side of B, but the rows shown stay A and C because A is
             // collapsed.
             return Merge(t, t["A"], {"A1", "Z"});
         },
         true,
         "A .A1 .B .Z C",
         "A C"},
        {"MergeUnderHiddenParent",
         {"A-", ".B", "C"},
         [](Tree& t) { return Merge(t, t["B"], {"X"}); },
         true,
         "A .B ..X C",
         "A C"},
        {"MergeUnderUnknownFails",
         {"A"},
         [](Tree& t) {
             // The stranger lives on the stack and is gone when the edit returns, so the list must
             // not keep a pointer to it.
             BStringItem stranger("S");
             return Merge(t, &stranger, {"X"});
         },
         false,
         "A",
         "A"},
        {"MergeOfAListedItemFails",
         {"A", "B"},
         [](Tree& t) {
             // The new item comes first and the listed one second, so this also shows that a
             // refusal is for the whole call: C is not left behind in the list.
             std::vector<BListItem*> items{t.Make("C"), t["A"]};
             return t.list.MergeUnder(nullptr, items,
                                      [](const BListItem*, const BListItem*) { return true; });
         },
         false,
         "A B",
         "A B"},
        {"RemoveSubtreesTakesEachWithItsSubitems",
         {"A", ".B", "..C", ".D", "E", ".F", "G"},
         [](Tree& t) {
             // C and F are not asked for themselves and are deleted by the list along with B and
             // E, so their names go first. B, E and G are handed back and stay in `items` for the
             // destructor. The result counts the 3 items asked for, though 5 leave the list.
             t.items.erase("C");
             t.items.erase("F");
             return t.list.RemoveSubtrees({t["B"], t["E"], t["G"]}) == 3;
         },
         true,
         "A .D",
         "A .D"},
        {"RemoveSubtreesOfHiddenAndNestedItems",
         {"A-", ".B", "..C", "D", ".E"},
         [](Tree& t) {
             // E lies under D: both are handed back, neither deleted.
             return t.list.RemoveSubtrees({t["C"], t["D"], t["E"]}) == 3;
         },
         true,
         "A .B",
         "A"},
        {"RemoveSubtreesIgnoresStrangers",
         {"A", "B"},
         [](Tree& t) {
             // Neither the stranger nor the null counts, so the answer for three entries is 1.
             BStringItem stranger("S");
             return t.list.RemoveSubtrees({&stranger, nullptr, t["B"]}) == 1;
         },
         true,
         "A",
         "A"},
        {"AddUnderUnknownFails",
         {"A"},
         [](Tree& t) {
             BStringItem stranger("S");
             return t.list.AddUnder(t.Make("X"), &stranger);
         },
         false,
         "A",
         "A"},
        {"AddAtIndexFindsParent",
         {"A", ".B", "C"},
         [](Tree& t) { return t.list.AddItem(t.Make(".X"), 2); },
         true,
         "A .B .X C",
         "A .B .X C"},
        {"AddSplittingSubtreeReparents",
         {"A", ".B", ".C"},
         [](Tree& t) { return t.list.AddItem(t.Make("X"), 2); },
         true,
         "A .B X .C",
         "A .B X .C"},
        {"AddAfterCollapsedSibling",
         {"A", ".B-", "..C", "D"},
         [](Tree& t) { return t.list.AddUnder(t.Make("X"), t["A"]); },
         true,
         "A .B ..C .X D",
         "A .B .X D"},
        {"AddWithSkippedLevelIsOneDeeper",
         {"A", "B"},
         [](Tree& t) { return t.list.AddItem(t.Make("...X"), 1); },
         true,
         "A .X B",
         "A .X B"},
        {"AddAtBadIndexFails",
         {"A"},
         [](Tree& t) { return t.list.AddItem(t.Make("X"), 5); },
         false,
         "A",
         "A"},
        {"RemoveTakesSubtree",
         {"A", ".B", "..C", "D"},
         [](Tree& t) {
             // The cast makes this the overload that takes an index and returns the item; the
             // overload that takes a pointer returns a bool.
             BListItem* removed = t.list.RemoveItem(static_cast<int32>(1));
             // Compared before "B" is erased, since the lookup would throw afterwards.
             const bool gotB = removed == t["B"];
             t.items.erase("B");
             t.items.erase("C"); // deleted with its superitem
             delete removed;
             return gotB;
         },
         true,
         "A D",
         "A D"},
        {"RemoveHiddenItem",
         {"A-", ".B", ".C", "D"},
         [](Tree& t) {
             // A hidden item has no row, so it is removed by pointer. It is handed back, not
             // deleted, and the caller frees it.
             BListItem* b = t["B"];
             const bool removed = t.list.RemoveItem(b);
             t.items.erase("B");
             delete b;
             return removed;
         },
         true,
         "A .C D",
         "A D"},
        {"CollapseHidesAllBelow",
         {"A", ".B", "..C", "D"},
         [](Tree& t) {
             // Collapse gives no result to test, so the check lies in the two lists. C disappears
             // too, although B above it is still expanded.
             t.list.Collapse(t["A"]);
             return true;
         },
         true,
         "A .B ..C D",
         "A D"},
        {"ExpandKeepsInnerCollapsed",
         {"A-", ".B-", "..C", ".E", "D"},
         [](Tree& t) {
             // Only A's flag changes: B and E appear, while C stays hidden behind B's own flag.
             t.list.Expand(t["A"]);
             return true;
         },
         true,
         "A .B ..C .E D",
         "A .B .E D"},
        {"ExpandUnderCollapsedShowsNothing",
         {"A-", ".B-", "..C"},
         [](Tree& t) {
             // B is hidden itself, so no row changes; the returned flag shows that the call took
             // effect all the same.
             t.list.Expand(t["B"]);
             return t["B"]->IsExpanded();
         },
         true,
         "A .B ..C",
         "A"},
        {"SwapSiblingsMovesSubtrees",
         {"A", ".B", "C", ".D", "..E"},
         [](Tree& t) { return t.list.SwapItems(t.Full("A"), t.Full("C")); },
         true,
         "C .D ..E A .B",
         "C .D ..E A .B"},
        {"SwapAcrossLevelsTakesDepth",
         {"A", ".B", "..C", "D"},
         [](Tree& t) { return t.list.SwapItems(t.Full("B"), t.Full("D")); },
         true,
         "A .D B .C",
         "A .D B .C"},
        {"SwapWithAncestorFails",
         {"A", ".B"},
         [](Tree& t) { return t.list.SwapItems(t.Full("A"), t.Full("B")); },
         false,
         "A .B",
         "A .B"},
        {"SwapInsideOneParent",
         {"R", ".A", "..X", ".B", "Z"},
         [](Tree& t) { return t.list.SwapItems(t.Full("A"), t.Full("B")); },
         true,
         "R .B .A ..X Z",
         "R .B .A ..X Z"},
        {"SwapHiddenItems",
         {"A-", ".B", ".C", "D"},
         [](Tree& t) { return t.list.SwapItems(t.Full("B"), t.Full("C")); },
         true,
         "A .C .B D",
         "A D"},
        {"SwapHiddenWithShown",
         {"A-", ".B", "C"},
         [](Tree& t) { return t.list.SwapItems(t.Full("B"), t.Full("C")); },
         true,
         "A .C B",
         "A B"},
        {"SortTopLevelOnly",
         {"A", ".Y", ".Z", "B", "C"},
         [](Tree& t) {
             // With true only the direct subitems of the superitem are sorted, here the top level.
             // Y and Z move along with A and keep their order.
             t.list.SortItemsUnder(nullptr, true, ByNameDescending);
             return true;
         },
         true,
         "C B A .Y .Z",
         "C B A .Y .Z"},
        {"SortWholeTree",
         {"A", ".Y", ".Z", "B-", ".P", ".Q"},
         [](Tree& t) {
             // With false the sort goes down the tree, ordering items among their siblings. P and
             // Q are sorted as well, though B is collapsed and they are not shown.
             t.list.SortItemsUnder(nullptr, false, ByNameDescending);
             return true;
         },
         true,
         "B .Q .P A .Z .Y",
         "B A .Z .Y"},
        {"SortUnderOneItem",
         {"A", ".X", ".Y", "B", ".M", ".N"},
         [](Tree& t) {
             t.list.SortItemsUnder(t["B"], true, ByNameDescending);
             return true;
         },
         true,
         "A .X .Y B .N .M",
         "A .X .Y B .N .M"},
        {"ReplaceKeepsChildren",
         {"A", ".B", "C"},
         [](Tree& t) {
             // The replaced item goes back to the caller, who frees it and drops its name so that
             // the destructor does not free it again; N takes over its place and its subitem.
             BListItem* old = t["A"];
             const bool done = t.list.ReplaceItem(0, t.Make("N"));
             t.items.erase("A");
             delete old;
             return done;
         },
         true,
         "N .B C",
         "N .B C"},
        {"RemoveItemsCountsSubtrees",
         {"A", ".B", "C", "D"},
         [](Tree& t) {
             // The count of 3 covers A, B and C, subitems included, which leaves D. B is deleted
             // by the list with A, so it is just erased from the map, while A and C come back and
             // are deleted here.
             BListItem* a = t["A"];
             BListItem* c = t["C"];
             t.items.erase("A");
             t.items.erase("B");
             t.items.erase("C");
             const bool done = t.list.RemoveItems(0, 3);
             delete a;
             delete c;
             return done;
         },
         true,
         "D",
         "D"},
    };
    return cases;
}

class OutlineCase : public ::testing::TestWithParam<Case> {};

TEST_P(OutlineCase, EditGivesStructure) {
    const Case& c = GetParam();
    Tree tree(c.rows);
    // Checked before the edit as well, so that an error in building the tree is not taken for one
    // in the edit.
    ExpectConsistent(tree.list);
    EXPECT_EQ(c.edit(tree), c.result);
    EXPECT_EQ(FullList(tree.list), c.full);
    EXPECT_EQ(Shown(tree.list), c.shown);
    ExpectConsistent(tree.list);
}

INSTANTIATE_TEST_SUITE_P(Outline, OutlineCase, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The case's name becomes part of the test's name, so it must be
                             // unique in the table and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(OutlineList, CollapseDeselectsHiddenRows) {
    Tree tree({"A", ".B", ".C", "D"});
    // Selects rows 1 to 3, that is B, C and D; A stays unselected.
    tree.list.Select(tree.Row("B"), tree.Row("D"));
    ASSERT_EQ(tree.list.CurrentSelection(0), 1);
    tree.list.Collapse(tree["A"]);
    EXPECT_FALSE(tree["B"]->IsSelected());
    // With B and C gone D moves from row 3 to row 1, and its selection has to move with it, while
    // its full index stays 3.
    EXPECT_EQ(tree.list.CurrentSelection(0), tree.Row("D"));
    EXPECT_EQ(tree.list.CurrentSelection(1), -1);
    EXPECT_EQ(tree.list.FullListCurrentSelection(0), 3);
}

TEST(OutlineList, UnknownItemsAnswerNothing) {
    Tree tree({"A", ".B"});
    BStringItem stranger("S");
    EXPECT_EQ(tree.list.FullListIndexOf(&stranger), -1);
    EXPECT_EQ(tree.list.Superitem(&stranger), nullptr);
    EXPECT_EQ(tree.list.CountItemsUnder(&stranger, false), 0);
    EXPECT_EQ(tree.list.ItemUnderAt(&stranger, true, 0), nullptr);
    // A has a single subitem, so index 1 is just past the end and -1 just before the start.
    EXPECT_EQ(tree.list.ItemUnderAt(tree["A"], true, 1), nullptr);
    EXPECT_EQ(tree.list.ItemUnderAt(tree["A"], true, -1), nullptr);
    EXPECT_FALSE(tree.list.RemoveItem(&stranger));
    EXPECT_EQ(tree.list.FullListItemAt(7), nullptr);
    EXPECT_FALSE(tree.list.AddItem(tree["A"])); // already in the list
}

// Random edits of a small tree, checking every kept index after each.
TEST(OutlineList, RandomEditsStayConsistent) {
    Tree tree({});
    // The seed is fixed, so a given build draws the same edits on each run and a failing step can
    // be reached again.
    std::mt19937 random(7);
    // Goes up at every step, whether the name is used or not, which keeps the names in
    // `tree.items` distinct.
    int serial = 0;
    for (int step = 0; step < 3000; ++step) {
        const int32 count = tree.list.FullListCountItems();
        // Null while the list is empty. Cases 0, 1, 6 and 7 pass it on as the top level; the
        // branches that need an item test for it or for the count.
        BListItem* some =
            count > 0 ? tree.list.FullListItemAt(static_cast<int32>(random() % count)) : nullptr;
        const std::string name = "n" + std::to_string(serial++);
        switch (random() % 9) {
        case 0:
        case 1:
            tree.list.AddUnder(tree.Make(name), some);
            break;
        case 2:
            // The index is drawn from 0 to `count` inclusive, so adding at the very end is covered
            // too. The levels 0 to 2 may skip one.
            tree.list.AddItem(tree.Make(std::string(random() % 3, '.') + name),
                              count > 0 ? static_cast<int32>(random() % (count + 1)) : 0);
            break;
        case 3:
            // Items are taken out only above 20, so the tree first grows and then keeps enough
            // structure for the other edits.
            if (some != nullptr && count > 20) {
                // The subitems are dropped from the map while they can still be found by index.
                // With `some` at 4 and two subitems, those at 5 and 6 are erased; the list deletes
                // them, and `some` keeps its entry until it is freed below.
                for (auto it = tree.items.begin(); it != tree.items.end();) {
                    const int32 at = tree.list.FullListIndexOf(it->second);
                    const int32 top = tree.list.FullListIndexOf(some);
                    if (at > top && at <= top + tree.list.CountItemsUnder(some, false))
                        it = tree.items.erase(it);
                    else
                        ++it;
                }
                tree.list.RemoveItem(some);
                for (auto it = tree.items.begin(); it != tree.items.end(); ++it) {
                    if (it->second == some) {
                        tree.items.erase(it);
                        break;
                    }
                }
                delete some;
            }
            break;
        case 4:
            if (some != nullptr) {
                if (some->IsExpanded())
                    tree.list.Collapse(some);
                else
                    tree.list.Expand(some);
            }
            break;
        case 5:
            // Full indexes are wanted, and any number below the count of rows shown is one. The
            // two may be equal or lie one under the other, in which case the swap may be refused;
            // what matters here is that the indexes still agree.
            if (tree.list.CountItems() > 1)
                tree.list.SwapItems(static_cast<int32>(random() % tree.list.CountItems()),
                                    static_cast<int32>(random() % tree.list.CountItems()));
            break;
        case 6:
            tree.list.SortItemsUnder(some, random() % 2 == 0, ByNameDescending);
            break;
        case 7: {
            std::vector<std::string> forest;
            // n starts at 0 to 3 and runs down to 0, which makes one to four tops, about a third
            // of them with a subitem one or two levels deeper.
            for (int n = static_cast<int>(random() % 4); n >= 0; --n) {
                forest.push_back(name + "m" + std::to_string(n));
                if (random() % 3 == 0)
                    forest.push_back(std::string(1 + random() % 2, '.') + name + "c" +
                                     std::to_string(n));
            }
            Merge(tree, some, forest);
            break;
        }
        case 8:
            if (count > 20) {
                // A few items with their subtrees at once; the subitems not
                // asked for are deleted by the list.
                std::vector<BListItem*> asked;
                // The same item may be drawn twice, or one that lies under another.
                for (int n = 0; n < 3; ++n)
                    asked.push_back(tree.list.FullListItemAt(static_cast<int32>(random() % count)));
                std::vector<BListItem*> going;
                // The whole subtrees are noted before the removal, since afterwards the list no
                // longer knows them. Entries that occur twice do no harm, as `going` is just
                // searched.
                for (BListItem* item : asked) {
                    const int32 at = tree.list.FullListIndexOf(item);
                    for (int32 k = at; k <= at + tree.list.CountItemsUnder(item, false); ++k)
                        going.push_back(tree.list.FullListItemAt(k));
                }
                tree.list.RemoveSubtrees(asked);
                for (auto it = tree.items.begin(); it != tree.items.end();) {
                    // Items asked for are handed back and freed here; the rest of `going` was
                    // freed by the list and just leaves the map. Going through the map meets an
                    // item once, so one asked for twice is deleted once.
                    if (std::find(going.begin(), going.end(), it->second) != going.end()) {
                        if (std::find(asked.begin(), asked.end(), it->second) != asked.end())
                            delete it->second;
                        it = tree.items.erase(it);
                    } else
                        ++it;
                }
            }
            break;
        }
        ExpectConsistent(tree.list);
        // Stops at the first broken step, or the same damage would be reported again for the steps
        // that follow.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "after step " << step << ": " << FullList(tree.list);
            return;
        }
    }
}

} // namespace
