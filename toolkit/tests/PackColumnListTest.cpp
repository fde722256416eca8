// A column list packed under its header bar in a simple packer.
#include "PackFixture.h"

#include <PackColumnList.h>
#include <SimplePacker.h>
#include <XScrollView.h>

#include <ColumnList.h>
#include <ColumnListView.h>
#include <HeaderView.h>

#include <Window.h>

#include <gtest/gtest.h>

using namespace pack_test;

namespace {

// A column list that is not a view (the sorting is not exercised here).
class BareColumnList : public KColumnList {
public:
    BareColumnList() : KColumnList(20) {}
    void SortColumn(KColumn*) override {}
    void ReverseList() override {}
};

TEST(PackColumnList, HeaderFillsTheTopAndTheScrolledListTakesTheRest) {
    auto* list = new KColumnListView(BRect(0, 0, 99, 49), "rows");
    wSimplePacker* packer =
        pack_column_list(BRect(0, 0, 199, 99), "lists", list, true, true, B_PLAIN_BORDER);
    ASSERT_NE(packer, nullptr);
    EXPECT_STREQ(packer->Name(), "lists");
    EXPECT_FALSE(packer->IsExtendable());
    EXPECT_EQ(ModeName(packer->ResizingMode()), ModeName(B_FOLLOW_ALL));
    EXPECT_EQ(packer->Border(), B_NO_BORDER);
    EXPECT_EQ(packer->CountChildren(), 0) << "queued until the packer is in a window";

    PackWindow window;
    window.Locked([&] {
        window->AddChild(packer);
        // Attachment empties the queue into two children, the bar and a scroll view. The list is
        // not a direct child, because the scroll view holds it as its target.
        ASSERT_EQ(packer->CountChildren(), 2);
        auto* header = dynamic_cast<KHeaderView*>(packer->FindView("header"));
        ASSERT_NE(header, nullptr);
        // KColumnListView is both a view and a KColumnList, so the cast picks out the KColumnList
        // part and both sides compare as the same pointer type.
        EXPECT_EQ(header->Header(), static_cast<KColumnList*>(list));
        EXPECT_EQ(list->HeaderView(), header);
        // The bar sets its own height; it fills the width at the top.
        const BRect bar = header->Frame();
        // bar.bottom stands on both sides, so this pins the left, top and right edges and leaves
        // the bar's height open.
        EXPECT_EQ(RectText(bar), RectText(BRect(0, 0, 199, bar.bottom)));
        EXPECT_EQ(ModeName(header->ResizingMode()), ModeName(B_FOLLOW_TOP | B_FOLLOW_LEFT_RIGHT));

        auto* scroll = dynamic_cast<XScrollView*>(packer->FindView("scoll_rows"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->Target(), list);
        EXPECT_NE(scroll->ScrollBar(B_HORIZONTAL), nullptr);
        EXPECT_NE(scroll->ScrollBar(B_VERTICAL), nullptr);
        EXPECT_EQ(scroll->Border(), B_PLAIN_BORDER);
        // BRect edges are inclusive, so the list starts one row below the bar's last row and runs
        // to the packer's own edges at 199 and 99.
        EXPECT_EQ(RectText(scroll->Frame()), RectText(BRect(0, bar.bottom + 1, 199, 99)));
        EXPECT_EQ(ModeName(scroll->ResizingMode()), ModeName(B_FOLLOW_ALL));
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 199, 99)))
            << "the packer does not grow the window";
    });
}

TEST(PackColumnList, ListThatIsNoViewGetsOnlyItsHeader) {
    // Not being a BView, this list can be neither a child nor a scroll target, which is why the
    // bar is the single child counted below.
    BareColumnList list;
    wSimplePacker* packer =
        pack_column_list(BRect(0, 0, 199, 99), "lists", &list, false, true, B_NO_BORDER);
    ASSERT_NE(packer, nullptr);
    packer->ResizeTo(199, 99);
    PackWindow window;
    window.Locked([&] {
        window->AddChild(packer);
        EXPECT_EQ(packer->CountChildren(), 1);
        EXPECT_NE(packer->FindView("header"), nullptr);
        // The bar goes before the list it points at.
        window->RemoveChild(packer);
        // RemoveChild hands the packer back to the test, so the window will no longer delete it
        // and the test has to.
        delete packer;
    });
}

TEST(PackColumnList, NoListNoPacker) {
    EXPECT_EQ(pack_column_list(BRect(0, 0, 9, 9), "lists", NULL, true, true, B_NO_BORDER), nullptr);
}

} // namespace
