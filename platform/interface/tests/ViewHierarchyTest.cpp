// The view tree: attach and detach order, resizing modes, frame hooks,
// coordinates, hiding, finding views.
#include "ViewFixture.h"

#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

using namespace view_test;

namespace {

// Drops an entry if hook occurs anywhere in it, not just at its start, and keeps the others in
// their order.
std::vector<std::string> Without(std::vector<std::string> entries, const std::string& hook) {
    std::vector<std::string> out;
    for (const std::string& entry : entries) {
        if (entry.find(hook) == std::string::npos)
            out.push_back(entry);
    }
    return out;
}

} // namespace

// AttachedToWindow goes to a parent before its children, AllAttached to the children before their
// parent. Removal makes the same two passes: DetachedFromWindow from the parent down, then
// AllDetached from the leaves up.
TEST(ViewHierarchy, AttachTopDownAllAttachedBottomUpDetachInReverse) {
    EventLog log;
    TestWindow window;
    auto* parent = new RecordingView(BRect(0, 0, 99, 49), "parent", &log);
    auto* child = new RecordingView(BRect(0, 0, 49, 49), "child", &log);
    auto* grandchild = new RecordingView(BRect(0, 0, 9, 9), "grandchild", &log);
    auto* sibling = new RecordingView(BRect(50, 0, 99, 49), "sibling", &log);
    parent->AddChild(child);
    child->AddChild(grandchild);
    parent->AddChild(sibling);
    EXPECT_TRUE(log.Entries().empty()) << "nothing is attached before the window has the tree";

    // The window is never shown here, so no other thread is involved: the hooks run inside this
    // call and the log can be read right after it.
    window->AddChild(parent);
    EXPECT_EQ(log.Entries(),
              (std::vector<std::string>{"parent:AttachedToWindow", "child:AttachedToWindow",
                                        "grandchild:AttachedToWindow", "sibling:AttachedToWindow",
                                        "grandchild:AllAttached", "child:AllAttached",
                                        "sibling:AllAttached", "parent:AllAttached"}));
    EXPECT_EQ(grandchild->Window(), window.Get());
    EXPECT_EQ(parent->Parent(), nullptr) << "the window's own top view stays hidden";
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(child->NextSibling(), sibling);
    EXPECT_EQ(sibling->PreviousSibling(), child);
    EXPECT_EQ(window->FindView("grandchild"), grandchild);
    // Counts direct children only; the other three views sit below parent.
    EXPECT_EQ(window->CountChildren(), 1);

    log.Clear();
    EXPECT_TRUE(parent->RemoveSelf());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{
                                 "parent:DetachedFromWindow", "child:DetachedFromWindow",
                                 "grandchild:DetachedFromWindow", "sibling:DetachedFromWindow",
                                 "grandchild:AllDetached", "child:AllDetached",
                                 "sibling:AllDetached", "parent:AllDetached"}));
    EXPECT_EQ(grandchild->Window(), nullptr);
    EXPECT_EQ(window->FindView("grandchild"), nullptr);
    // RemoveSelf hands the view back to the test, which must delete it. Its children go with it.
    delete parent;
}

// The child is added while the window is still attaching its parent. It must not be attached once
// by AddChild and a second time when the attach pass goes on to the parent's children.
TEST(ViewHierarchy, ChildAddedDuringAttachIsAttachedOnce) {
    EventLog log;
    TestWindow window;
    struct Adder : RecordingView {
        using RecordingView::RecordingView;
        void AttachedToWindow() override {
            RecordingView::AttachedToWindow();
            // Keeps the view from adding another child if it is ever attached again.
            if (CountChildren() == 0)
                AddChild(new RecordingView(BRect(0, 0, 5, 5), "late", log));
        }
        EventLog* log = nullptr;
    };
    auto* adder = new Adder(BRect(0, 0, 20, 20), "adder", &log);
    // The inherited constructor fills only RecordingView's private pointer, so this one is set by
    // hand. It has to happen before AddChild, which runs the hook that uses it.
    adder->log = &log;
    window->AddChild(adder);
    EXPECT_EQ(log.Matching("late:AttachedToWindow").size(), 1u);
    EXPECT_EQ(log.Matching("late:AllAttached").size(), 1u);
}

TEST(ViewHierarchy, DeletingTheWindowDetachesAndDeletesViews) {
    EventLog log;
    auto* window = new BWindow(BRect(0, 0, 99, 99), "gone", B_TITLED_WINDOW, 0);
    window->AddChild(new RecordingView(BRect(0, 0, 9, 9), "view", &log));
    window->Quit(); // never shown: deleted at once
    // The window and its view are gone by now, so the checks use only the log, which the test
    // itself owns.
    EXPECT_EQ(log.Matching("view:DetachedFromWindow").size(), 1u);
    EXPECT_EQ(log.Matching("view:AllDetached").size(), 1u);
}

struct ResizeRow {
    const char* name;
    uint32 mode;
    BRect expected; // after the parent (0,0,199,99) grows by (40, 20)
};

class ViewResizingModes : public ::testing::TestWithParam<ResizeRow> {};

// The parent is in no window, which shows that the modes are applied by the views themselves. It
// lives on the stack and deletes the child when it goes, while the log is still there.
TEST_P(ViewResizingModes, ParentResizeAppliesMode) {
    const ResizeRow& row = GetParam();
    EventLog log;
    BView parent(BRect(0, 0, 199, 99), "parent", B_FOLLOW_NONE, 0);
    auto* child = new RecordingView(BRect(20, 10, 59, 29), "child", &log, row.mode);
    parent.AddChild(child);
    parent.ResizeBy(40, 20);
    EXPECT_EQ(child->Frame(), row.expected) << row.name;
}

// The child starts at (20, 10, 59, 29). Following the right edge shifts both its sides by 40, to
// 60 and 99; following left and right moves only the right side, to 99; centring shifts it by
// half, 20, to 40 and 79. Vertically the same holds with 20, so centring gives 20 and 39.
INSTANTIATE_TEST_SUITE_P(
    Modes, ViewResizingModes,
    ::testing::Values(
        ResizeRow{"none", B_FOLLOW_NONE, BRect(20, 10, 59, 29)},
        ResizeRow{"left_top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(20, 10, 59, 29)},
        ResizeRow{"right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(60, 10, 99, 29)},
        ResizeRow{"left_right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(20, 10, 99, 29)},
        ResizeRow{"h_center", B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(40, 10, 79, 29)},
        ResizeRow{"bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(20, 30, 59, 49)},
        ResizeRow{"top_bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(20, 10, 59, 49)},
        ResizeRow{"v_center", B_FOLLOW_LEFT | B_FOLLOW_V_CENTER, BRect(20, 20, 59, 39)},
        ResizeRow{"all", B_FOLLOW_ALL, BRect(20, 10, 99, 49)},
        ResizeRow{"right_bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(60, 30, 99, 49)}),
    [](const ::testing::TestParamInfo<ResizeRow>& info) { return std::string(info.param.name); });

// The window grows by (30, 10) and outer and inner grow with it. Pinned keeps its size and moves
// by the same amount, so it logs only a move, while the other two log only a resize. The hooks
// come from the deepest view up.
TEST(ViewHierarchy, ModesCascadeAndFrameHooksNeedFrameEvents) {
    EventLog log;
    TestWindow window(BRect(100, 100, 299, 199));
    auto* outer = new RecordingView(BRect(0, 0, 199, 99), "outer", &log, B_FOLLOW_ALL);
    auto* inner = new RecordingView(BRect(10, 10, 189, 89), "inner", &log, B_FOLLOW_ALL);
    auto* pinned = new RecordingView(BRect(150, 80, 189, 89), "pinned", &log,
                                     B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    // These flags leave out B_FRAME_EVENTS: the view grows to (0, 0, 39, 19) but logs nothing.
    auto* quiet = new RecordingView(BRect(0, 0, 9, 9), "quiet", &log, B_FOLLOW_ALL, B_WILL_DRAW);
    outer->AddChild(inner);
    inner->AddChild(pinned);
    inner->AddChild(quiet);
    window->AddChild(outer);
    log.Clear();
    window->ResizeBy(30, 10);
    EXPECT_EQ(outer->Frame(), BRect(0, 0, 229, 109));
    EXPECT_EQ(inner->Frame(), BRect(10, 10, 219, 99));
    EXPECT_EQ(pinned->Frame(), BRect(180, 90, 219, 99));
    EXPECT_EQ(quiet->Frame(), BRect(0, 0, 39, 19));
    // The logged sizes are right minus left and bottom minus top, so inner gives 219 - 10 = 209
    // and 99 - 10 = 89.
    const std::vector<std::string> frames = Without(log.Entries(), ":Draw");
    EXPECT_EQ(frames,
              (std::vector<std::string>{"pinned:FrameMoved:180,90", "inner:FrameResized:209,89",
                                        "outer:FrameResized:229,109"}));
}

TEST(ViewHierarchy, CoordinatesFollowFramesAndScrolling) {
    TestWindow window(BRect(100, 50, 399, 249));
    auto* parent = new BView(BRect(10, 20, 209, 119), "parent", B_FOLLOW_NONE, 0);
    auto* child = new BView(BRect(5, 5, 54, 54), "child", B_FOLLOW_NONE, 0);
    parent->AddChild(child);
    window->AddChild(parent);
    EXPECT_EQ(child->ConvertToParent(BPoint(1, 2)), BPoint(6, 7));
    // Adds up the origins of the window, the parent and the child: 100 + 10 + 5 = 115 and 50 + 20
    // + 5 = 75.
    EXPECT_EQ(child->ConvertToScreen(BPoint(0, 0)), BPoint(115, 75));
    EXPECT_EQ(child->ConvertFromScreen(BPoint(115, 75)), BPoint(0, 0));
    EXPECT_EQ(child->ConvertToScreen(BRect(0, 0, 9, 9)), BRect(115, 75, 124, 84));

    // Scrolling moves the origin of the parent's bounds, so its children shift the other way on
    // screen: the child goes from (115, 75) to (112, 71).
    parent->ScrollTo(BPoint(3, 4));
    EXPECT_EQ(parent->Bounds(), BRect(3, 4, 202, 103));
    EXPECT_EQ(parent->Frame(), BRect(10, 20, 209, 119)) << "scrolling leaves the frame";
    EXPECT_EQ(child->ConvertToScreen(BPoint(0, 0)), BPoint(112, 71));
    // ScrollBy is relative, so this undoes the ScrollTo above.
    parent->ScrollBy(-3, -4);
    EXPECT_EQ(parent->Bounds().LeftTop(), BPoint(0, 0));
}

// Hide and Show are counted: after two hides and one show the view is still hidden, and finding it
// by point gives null until the second show.
TEST(ViewHierarchy, HideAndShowNestAndFindViewSkipsHidden) {
    TestWindow window;
    auto* view = new BView(BRect(0, 0, 49, 49), "view", B_FOLLOW_NONE, 0);
    window->AddChild(view);
    EXPECT_EQ(window->FindView(BPoint(10, 10)), view);
    view->Hide();
    view->Hide();
    view->Show();
    // Passing the view itself asks about its own state only. That matters here because the window
    // has not been shown.
    EXPECT_TRUE(view->IsHidden(view));
    EXPECT_EQ(window->FindView(BPoint(10, 10)), nullptr);
    view->Show();
    EXPECT_FALSE(view->IsHidden(view));
    EXPECT_EQ(window->FindView(BPoint(10, 10)), view);
}

// A width is right minus left, so the plain view from 0 to 19 reports 19, not 20. Sized overrides
// the hook, and ResizeToPreferred must use its answer, which puts the right and bottom edges at 30
// and 12.
TEST(ViewHierarchy, PreferredSizeDefaultsToFrame) {
    struct Sized : BView {
        Sized() : BView(BRect(0, 0, 9, 9), "sized", B_FOLLOW_NONE, 0) {}
        void GetPreferredSize(float* width, float* height) override {
            *width = 30;
            *height = 12;
        }
    };
    BView plain(BRect(0, 0, 19, 9), "plain", B_FOLLOW_NONE, 0);
    float width = 0;
    float height = 0;
    plain.GetPreferredSize(&width, &height);
    EXPECT_EQ(width, 19);
    EXPECT_EQ(height, 9);
    Sized sized;
    sized.ResizeToPreferred();
    EXPECT_EQ(sized.Frame(), BRect(0, 0, 30, 12));
}

TEST(ViewHierarchy, ArchiveRoundTripKeepsFrameModeAndChildren) {
    BView parent(BRect(1, 2, 30, 40), "parent", B_FOLLOW_ALL, B_WILL_DRAW);
    parent.SetViewColor(10, 20, 30);
    parent.AddChild(new BView(BRect(0, 0, 4, 4), "kid", B_FOLLOW_NONE, 0));
    BMessage archive;
    // The second argument asks for a deep archive; without it the child would not be stored.
    ASSERT_EQ(parent.Archive(&archive, true), B_OK);
    // Instantiate returns a new object that the caller owns. The pointer deletes it, and its child
    // with it, at the end of the test.
    std::unique_ptr<BArchivable> object(BView::Instantiate(&archive));
    auto* copy = dynamic_cast<BView*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Frame(), BRect(1, 2, 30, 40));
    EXPECT_EQ(copy->ResizingMode(), B_FOLLOW_ALL);
    EXPECT_EQ(copy->Flags(), B_WILL_DRAW);
    EXPECT_TRUE(SameColor(copy->ViewColor(), make_color(10, 20, 30)));
    // An ASSERT, since the next line uses the first child and must not run if there is none.
    ASSERT_EQ(copy->CountChildren(), 1);
    EXPECT_STREQ(copy->ChildAt(0)->Name(), "kid");
}
