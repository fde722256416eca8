// The tool tips through real headless windows and scripted pointer input.
// Each test runs its own manager, so every test starts from a fresh delay.

#include "Tips.h"
#include "TipsFixture.h"
#include "TipsManager.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <List.h>
#include <OS.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <memory>

using namespace BPrivate::headless;
using tips_test::ShownWindow;
using tips_test::WaitUntil;
using tips_test::WithWindow;

namespace {

// The manager of one test, quit at its end.
struct ManagerHolder {
    ManagerHolder() : manager(new KTipsManager) {}
    ~ManagerHolder() {
        if (manager->Lock())
            manager->Quit();
    }
    KTipsManager* operator->() const { return manager; }
    // More pulses than the longest wait of a first tip: waiting for pulses,
    // not for time, so a slow run cannot make the test pass wrongly.
    bool WaitLongerThanAnyDelay() {
        const int32 until = manager->PulseCount() + 8;
        return WaitUntil([&] { return manager->PulseCount() >= until; });
    }

    KTipsManager* manager; // deleted by its Quit
};

constexpr BPoint kOutside(20, 20);

BView* MakeView(BRect frame, const char* name) {
    return new BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
}

// The middle of a view in screen coordinates.
BPoint ScreenMiddle(ShownWindow& window, BView* view) {
    BPoint where;
    window.Locked([&] {
        BRect bounds = view->Bounds();
        where = view->ConvertToScreen(
            BPoint(bounds.left + bounds.Width() / 2, bounds.top + bounds.Height() / 2));
    });
    return where;
}

void MoveTo(BPoint where) {
    MoveMouse(where);
    ASSERT_EQ(WaitForIdle(), B_OK);
}

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MoveTo(kOutside);
        a = MakeView(BRect(10, 10, 89, 49), "a");
        child = MakeView(BRect(5, 5, 34, 24), "child");
        a->AddChild(child);
        b = MakeView(BRect(110, 10, 179, 49), "b");
        window->AddChild(a);
        window->AddChild(b);
        tipsA = manager->AddTips("Tip of a", a);
        tipsB = manager->AddTips("Tip of b", b);
        window.Show();
    }

    bool TipShown(KTips* tips) { return manager->ShownId() == tips->Id(); }
    bool NoTip() { return manager->ShownId() == 0 && !manager->TipsWindow().IsValid(); }

    ManagerHolder manager;
    ShownWindow window;
    BView* a = nullptr;     // owned by the window
    BView* child = nullptr; // owned by a
    BView* b = nullptr;     // owned by the window
    KTips* tipsA = nullptr; // owned by a
    KTips* tipsB = nullptr; // owned by b
};

TEST_F(TipsTest, RestShowsTheTipAfterTheDelayAndLeavingHidesIt) {
    MoveTo(ScreenMiddle(window, b));
    // The first tip waits for the delay: none right after the request.
    EXPECT_EQ(manager->ShownId(), 0);
    ASSERT_TRUE(WaitUntil([&] { return TipShown(tipsB); }));
    const BMessenger tipWindow = manager->TipsWindow();
    ASSERT_TRUE(tipWindow.IsValid());
    bool floating = false;
    EXPECT_TRUE(WithWindow(tipWindow, [&](BWindow* w) {
        floating =
            w->Feel() == B_FLOATING_SUBSET_WINDOW_FEEL && w->Look() == B_BORDERED_WINDOW_LOOK;
    }));
    EXPECT_TRUE(floating);
    // The tip never takes the focus from the window it explains.
    window.Locked([&] { EXPECT_TRUE(window->IsActive()); });

    MoveTo(kOutside);
    EXPECT_TRUE(WaitUntil([&] { return NoTip() && !tipWindow.IsValid(); }));
}

TEST_F(TipsTest, MovingOntoAChildKeepsTheTipAndAnotherViewsTipShowsAtOnce) {
    MoveTo(ScreenMiddle(window, a));
    ASSERT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
    const BMessenger first = manager->TipsWindow();

    MoveTo(ScreenMiddle(window, child));
    ASSERT_TRUE(manager.WaitLongerThanAnyDelay());
    EXPECT_TRUE(TipShown(tipsA));
    EXPECT_EQ(manager->TipsWindow(), first);
    EXPECT_TRUE(first.IsValid());

    // A tip asked for while one is up shows at once, without a new delay:
    // it is up as soon as the manager has handled the request.
    MoveTo(ScreenMiddle(window, b));
    EXPECT_TRUE(TipShown(tipsB));
    EXPECT_NE(manager->TipsWindow(), first);
    EXPECT_TRUE(WaitUntil([&] { return !first.IsValid(); }));
}

TEST_F(TipsTest, NoTipWhileAButtonIsHeld) {
    MoveTo(ScreenMiddle(window, a));
    PressButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(WaitForIdle(), B_OK);
    ASSERT_TRUE(manager.WaitLongerThanAnyDelay());
    EXPECT_EQ(manager->ShownId(), 0);
    // The request waits for the button to come up.
    ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(WaitForIdle(), B_OK);
    EXPECT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
}

TEST_F(TipsTest, NoTipWhenTheWindowIsNotInFront) {
    ShownWindow other(BRect(400, 100, 499, 199));
    other.Show(); // takes the focus, once the server has shown it
    ASSERT_TRUE(WaitUntil([&] {
        bool active = true;
        window.Locked([&] { active = window->IsActive(); });
        return !active;
    }));
    MoveTo(ScreenMiddle(window, a));
    ASSERT_TRUE(manager.WaitLongerThanAnyDelay());
    EXPECT_EQ(manager->ShownId(), 0);
    window.Locked([&] { window->Activate(); });
    EXPECT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
}

TEST_F(TipsTest, ChildrenAddedLaterCarryNoTip) {
    BView* later = MakeView(BRect(40, 5, 59, 24), "later");
    window.Locked([&] { a->AddChild(later); });
    window.Locked([&] {
        ASSERT_NE(child->FilterList(), nullptr);
        ASSERT_EQ(child->FilterList()->CountItems(), 1);
        auto* childTips = static_cast<KTips*>(child->FilterList()->ItemAt(0));
        EXPECT_TRUE(childTips->IsChild());
        EXPECT_FALSE(tipsA->IsChild());
        EXPECT_EQ(childTips->Id(), tipsA->Id());
        EXPECT_EQ(childTips->Owner(), a);
        EXPECT_STREQ(childTips->Text().String(), "Tip of a");
        EXPECT_NE(tipsA->Id(), tipsB->Id());
        EXPECT_TRUE(later->FilterList() == nullptr || later->FilterList()->CountItems() == 0);
    });
}

TEST_F(TipsTest, DisabledManagerShowsNoTip) {
    MoveTo(ScreenMiddle(window, a));
    ASSERT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
    manager->Enable(false);
    EXPECT_FALSE(manager->IsEnabled());
    EXPECT_TRUE(WaitUntil([&] { return NoTip(); }));
    MoveTo(kOutside);
    MoveTo(ScreenMiddle(window, b));
    ASSERT_TRUE(manager.WaitLongerThanAnyDelay());
    EXPECT_TRUE(NoTip());
    manager->Enable(true);
    MoveTo(kOutside);
    MoveTo(ScreenMiddle(window, b));
    EXPECT_TRUE(WaitUntil([&] { return TipShown(tipsB); }));
}

// The window's thread never waits for the manager, and the manager never
// waits for a window for good: each side stays live while the other is held.
TEST_F(TipsTest, NeitherSideWaitsForTheOther) {
    ASSERT_TRUE(manager->Lock());
    for (int i = 0; i < 5; i++) {
        MoveMouse(ScreenMiddle(window, a));
        MoveMouse(kOutside);
    }
    EXPECT_EQ(WaitForIdle(), B_OK);
    manager->Unlock();

    // Each request ran a pulse at once: let the delay climb back first.
    ASSERT_TRUE(WaitUntil([&] { return manager->PendingDelay() >= 4; }));
    MoveTo(ScreenMiddle(window, a));
    ASSERT_TRUE(window->Lock());
    const bool pulsed = manager.WaitLongerThanAnyDelay();
    const int32 shown = manager->ShownId();
    window->Unlock();
    EXPECT_TRUE(pulsed);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
}

enum class Loss { DeletedPending, DeletedShown, RemovedPending };

struct LossCase {
    const char* name;
    Loss loss;
};

class TipsLossTest : public TipsTest, public ::testing::WithParamInterface<LossCase> {};

// A view that goes while its tip is asked for or up is never touched again:
// the tip comes down and no later pulse shows it (ASan checks the "never").
TEST_P(TipsLossTest, TipOfAViewThatLeavesNeverShows) {
    const Loss loss = GetParam().loss;
    MoveTo(ScreenMiddle(window, a));
    BMessenger shownWindow;
    if (loss == Loss::DeletedShown) {
        ASSERT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
        shownWindow = manager->TipsWindow();
    }
    window.Locked([&] {
        window->RemoveChild(a);
        if (loss != Loss::RemovedPending) {
            delete a;
            a = nullptr;
        }
    });
    EXPECT_TRUE(WaitUntil([&] { return !shownWindow.IsValid(); }));
    ASSERT_TRUE(manager.WaitLongerThanAnyDelay());
    EXPECT_TRUE(NoTip());
    delete a; // the removed view is the test's again
}

INSTANTIATE_TEST_SUITE_P(Views, TipsLossTest,
                         ::testing::Values(LossCase{"DeletedPending", Loss::DeletedPending},
                                           LossCase{"DeletedShown", Loss::DeletedShown},
                                           LossCase{"RemovedPending", Loss::RemovedPending}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    const char* text;
};

class TipsSizeTest : public TipsTest, public ::testing::WithParamInterface<SizeCase> {};

// The tip window hugs its text: 3 pixels around one line, at the pointer.
TEST_P(TipsSizeTest, TipWindowFitsItsText) {
    tipsA->SetText(GetParam().text);
    const BPoint where = ScreenMiddle(window, a);
    MoveTo(where);
    ASSERT_TRUE(WaitUntil([&] { return TipShown(tipsA); }));
    BRect frame;
    float width = -1, height = -1;
    std::string text;
    ASSERT_TRUE(WithWindow(manager->TipsWindow(), [&](BWindow* w) {
        frame = w->Frame();
        auto* view = dynamic_cast<BTextView*>(w->ChildAt(0));
        ASSERT_NE(view, nullptr);
        text = view->Text();
        font_height fh;
        view->GetFontHeight(&fh);
        width = view->StringWidth(GetParam().text) + 6;
        height = fh.ascent + fh.descent + 6;
    }));
    EXPECT_EQ(text, GetParam().text);
    EXPECT_FLOAT_EQ(frame.Width(), width);
    EXPECT_FLOAT_EQ(frame.Height(), height);
    EXPECT_FLOAT_EQ(frame.left, where.x - 20);
    EXPECT_FLOAT_EQ(frame.top, where.y + 20);
}

INSTANTIATE_TEST_SUITE_P(Texts, TipsSizeTest,
                         ::testing::Values(SizeCase{"Word", "Open"},
                                           SizeCase{"Sentence", "Opens the parent folder"},
                                           SizeCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TipsEmpty, EmptyTextIsSixPixelsWide) {
    // Spelled out for the edge case: no text, only the margins.
    ManagerHolder manager;
    ShownWindow window;
    BView* view = MakeView(BRect(10, 10, 89, 49), "v");
    window->AddChild(view);
    KTips* tips = manager->AddTips(NULL, view);
    EXPECT_STREQ(tips->Text().String(), "");
    window.Show();
    MoveTo(kOutside);
    MoveTo(ScreenMiddle(window, view));
    ASSERT_TRUE(WaitUntil([&] { return manager->ShownId() == tips->Id(); }));
    float width = -1;
    ASSERT_TRUE(WithWindow(manager->TipsWindow(), [&](BWindow* w) { width = w->Frame().Width(); }));
    EXPECT_FLOAT_EQ(width, 6);
    EXPECT_EQ(manager->AddTips("x", NULL), nullptr);
}

} // namespace
