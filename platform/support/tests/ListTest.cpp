// BList: insertion, removal, moves, sorting and out-of-range indices.

#include <List.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks a list of untyped pointers by filling it with addresses from this array, where the
// element at index n holds n. A test builds a list from a string of digits with make, edits it,
// and reads it back as digits with contents, so the expected order can be written as plain text.
// The list holds pointers into the array, so the array must outlive the lists and its values must
// stay unchanged.
int gItems[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Precondition: index is 0 to 9, as there is no range check.
void* item(int index) {
    return &gItems[index];
}

// The list as a string of item numbers, e.g. "0132".
std::string contents(const BList& list) {
    std::string result;
    for (int32 i = 0; i < list.CountItems(); i++)
        result += std::to_string(*static_cast<int*>(list.ItemAt(i)));
    return result;
}

// Takes digits only, since each character minus '0' becomes an index into the item array: "31"
// adds items 3 and 1 in that order.
BList make(const char* digits) {
    BList list(2);
    for (const char* c = digits; *c != '\0'; c++)
        list.AddItem(item(*c - '0'));
    return list;
}

} // namespace

TEST(ListTest, OutOfRangeAnswersNullOrFalse) {
    BList list = make("012");
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_EQ(list.ItemAt(3), nullptr);
    EXPECT_FALSE(list.AddItem(item(5), -1));
    // With 3 items, index 3 would still be valid for adding, as an append; 4 would leave a gap and
    // is refused.
    EXPECT_FALSE(list.AddItem(item(5), 4));
    // The int32 cast picks the overload that removes by index and returns the item; the one taking
    // a pointer answers a bool.
    EXPECT_EQ(list.RemoveItem(int32(3)), nullptr);
    EXPECT_EQ(list.RemoveItem(int32(-1)), nullptr);
    EXPECT_FALSE(list.RemoveItems(3, 1));
    EXPECT_FALSE(list.RemoveItems(0, -1));
    EXPECT_FALSE(list.ReplaceItem(3, item(9)));
    EXPECT_FALSE(list.SwapItems(0, 3));
    EXPECT_FALSE(list.MoveItem(-1, 0));
    EXPECT_FALSE(list.RemoveItem(item(9)));
    EXPECT_FALSE(list.AddList(nullptr));
    // None of the refused calls may have changed the list.
    EXPECT_EQ(contents(list), "012");

    BList empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.FirstItem(), nullptr);
    EXPECT_EQ(empty.LastItem(), nullptr);
    EXPECT_EQ(empty.IndexOf(item(0)), -1);
    // A null compare function and a null visitor must be harmless, at least on an empty list. The
    // cast on the next line chooses between the DoForEach overloads.
    empty.SortItems(nullptr);
    empty.DoForEach(static_cast<bool (*)(void*)>(nullptr));
}

struct EditCase {
    const char* name;
    const char* start;
    // A plain function pointer, so the lambdas in the table can't capture anything and must build
    // what they need themselves.
    void (*edit)(BList& list);
    const char* expected;
};

class ListEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ListEditTest, Edits) {
    BList list = make(GetParam().start);
    GetParam().edit(list);
    EXPECT_EQ(contents(list), GetParam().expected);
}

// For moves, the target index counts after the item is taken out: MoveItem(1, 3) turns "01234"
// into "0234" and then "02314". Adding a list to itself must insert the items it had at the start:
// "123" into itself at 1 gives "1", "123", "23". A removal count that is too large is cut at the
// end of the list.
INSTANTIATE_TEST_SUITE_P(
    Table, ListEditTest,
    ::testing::Values(
        EditCase{"addAtFront", "123", [](BList& l) { l.AddItem(item(0), 0); }, "0123"},
        EditCase{"addInMiddle", "013", [](BList& l) { l.AddItem(item(2), 2); }, "0123"},
        EditCase{"addAtEnd", "01", [](BList& l) { l.AddItem(item(2), 2); }, "012"},
        EditCase{"removeByIndex", "0123", [](BList& l) { l.RemoveItem(int32(1)); }, "023"},
        EditCase{"removeByItem", "0123", [](BList& l) { l.RemoveItem(item(3)); }, "012"},
        EditCase{"removeItemsClamped", "012345", [](BList& l) { l.RemoveItems(2, 100); }, "01"},
        EditCase{"replace", "012", [](BList& l) { l.ReplaceItem(1, item(9)); }, "092"},
        EditCase{"swap", "0123", [](BList& l) { l.SwapItems(0, 3); }, "3120"},
        EditCase{"moveForward", "01234", [](BList& l) { l.MoveItem(1, 3); }, "02314"},
        EditCase{"moveBackward", "01234", [](BList& l) { l.MoveItem(4, 0); }, "40123"},
        EditCase{"addList", "01",
                 [](BList& l) {
                     // other is destroyed when the lambda returns, but the pointers copied into l
                     // stay valid because they point into the static array.
                     BList other = make("789");
                     l.AddList(&other, 1);
                 },
                 "07891"},
        EditCase{"addListToItself", "123", [](BList& l) { l.AddList(&l, 1); }, "112323"},
        EditCase{"addListToItselfAtEnd", "12", [](BList& l) { l.AddList(&l); }, "1212"},
        EditCase{"makeEmpty", "0123", [](BList& l) { l.MakeEmpty(); }, ""},
        EditCase{"sort", "31402",
                 [](BList& l) {
                     // As with qsort, the arguments point to the list's slots and not to the
                     // items, hence the double dereference.
                     l.SortItems([](const void* a, const void* b) {
                         return **static_cast<int* const*>(a) - **static_cast<int* const*>(b);
                     });
                 },
                 "01234"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(ListTest, GrowsCopiesAndVisits) {
    BList list(1);
    for (int round = 0; round < 1000; round++)
        ASSERT_TRUE(list.AddItem(item(round % 10)));
    EXPECT_EQ(list.CountItems(), 1000);
    // ItemAtFast is used only with an index known to be valid; the last round added 999 % 10 = 9.
    EXPECT_EQ(list.ItemAtFast(999), item(9));
    BList copy(list);
    EXPECT_TRUE(copy == list);
    // Removing from the copy must leave the original as it was, so the two now differ.
    copy.RemoveItem(int32(0));
    EXPECT_TRUE(copy != list);
    copy = list;
    EXPECT_TRUE(copy == list);
    BList& alias = copy;
    // This assigns the list to itself, which must not lose its items.
    copy = alias;
    EXPECT_EQ(copy.CountItems(), 1000);

    BList small = make("01234");
    int sum = 0;
    small.DoForEach(
        [](void* entry, void* data) {
            *static_cast<int*>(data) += *static_cast<int*>(entry);
            return *static_cast<int*>(entry) == 2; // stops after item 2
        },
        &sum);
    // Returning true ends the walk, but item 2 was added first: 0 + 1 + 2 = 3.
    EXPECT_EQ(sum, 3);
    EXPECT_TRUE(small.HasItem(item(4)));
    EXPECT_EQ(small.IndexOf(item(4)), 4);
    EXPECT_EQ(small.FirstItem(), item(0));
    EXPECT_EQ(small.LastItem(), item(4));
}
