// The program's tips manager: made on first use, gone for good at shut-down.
// A process of its own, since nothing brings the manager back.

#include "Tips.h"
#include "TipsFixture.h"
#include "TipsManager.h"

#include <List.h>
#include <View.h>
#include <Window.h>

#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

using namespace BPrivate::headless;
using tips_test::ShownWindow;
using tips_test::WaitUntil;

namespace {

int32 CountFilters(BView* view) {
    return view->FilterList() != nullptr ? view->FilterList()->CountItems() : 0;
}

TEST(TipsShutdown, ShutDownTakesTheTipDownAndArmsNothingAfter) {
    EXPECT_EQ(KTipsManager::fMainTipsManager, nullptr);
    ShownWindow window;
    auto* view = new BView(BRect(10, 10, 89, 49), "v", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    window->AddChild(view);
    KTips* tips = add_tips("Tip", view);
    ASSERT_NE(tips, nullptr);
    KTipsManager* manager = KTipsManager::fMainTipsManager;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(tips_manager(), manager);
    window.Show();

    MoveMouse(BPoint(20, 20));
    MoveMouse(BPoint(150, 130));
    ASSERT_EQ(WaitForIdle(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return manager->ShownId() == tips->Id(); }));
    const BMessenger tipWindow = manager->TipsWindow();
    const BMessenger managerMessenger(manager);

    shutdown_tips_manager();
    EXPECT_EQ(KTipsManager::fMainTipsManager, nullptr);
    EXPECT_FALSE(managerMessenger.IsValid());
    EXPECT_TRUE(WaitUntil([&] { return !tipWindow.IsValid(); }));

    // The filters left on the view post to a manager that is gone: no effect.
    MoveMouse(BPoint(20, 20));
    MoveMouse(BPoint(150, 130));
    EXPECT_EQ(WaitForIdle(), B_OK);

    // After shut-down nothing is armed and no manager comes back.
    const int32 before = CountFilters(view);
    window.Locked([&] { EXPECT_EQ(add_tips("Late", view), nullptr); });
    EXPECT_EQ(CountFilters(view), before);
    EXPECT_EQ(tips_manager(), nullptr);
    shutdown_tips_manager();
}

} // namespace
