// The browser window's layout as a user changes it: switching the list pane
// between its kinds keeps the window's size, and at the window's smallest
// size the list's scroll bars and status strip stay inside the window.
#include "BrowserWindowFixture.h"

#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include <gtest/gtest.h>

#include "BrowserCommands.h"
#include "MyWindow.h"
#include "OutlineEntryListView.h"
#include "PaneContainer.h"
#include "PaneInfoView.h"
#include "PaneMessages.h"
#include "UniversalListView.h"

using namespace browser_test;

namespace {

// Whether the whole of `view` lies inside its window (window locked).
::testing::AssertionResult InsideTheWindow(BView* view) {
    if (view == nullptr)
        return ::testing::AssertionFailure() << "no view";
    const BRect rect = view->Window()->ConvertFromScreen(view->ConvertToScreen(view->Bounds()));
    if (view->IsHidden() || !view->Window()->Bounds().Contains(rect))
        return ::testing::AssertionFailure()
               << view->Name() << " at (" << rect.left << ", " << rect.top << ", " << rect.right
               << ", " << rect.bottom << ") is not in sight";
    return ::testing::AssertionSuccess();
}

class BrowserLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        MyWindow::ResetCascade();
        for (const char* name : {"a.txt", "b.txt", "sub/"})
            fFolder.Make(name, 3);
    }
    KUniversalListView* Switchable(ShownBrowser& window) {
        return dynamic_cast<KUniversalListView*>(window->FindView("single"));
    }
    // As the status strip's option menu does: the command goes to the strip
    // and travels up to the switchable pane.
    void Switch(ShownBrowser& window, pane_type type) {
        window.Locked([&] {
            KUniversalListView* pane = Switchable(window);
            ASSERT_NE(pane, nullptr);
            BMessage command(K_SET_PANE_TYPE);
            command.AddInt32("pane_type", type);
            EXPECT_EQ(window->PostMessage(&command, pane->PaneInfoView()), B_OK);
        });
        window.Sync();
        window.Sync();
    }
    // The list's scroll bars and status strip are all in sight.
    void ExpectBarsShown(ShownBrowser& window) {
        window.Locked([&] {
            KOutlineEntryListView* list = window.List();
            ASSERT_NE(list, nullptr);
            auto* scroll = dynamic_cast<BScrollView*>(list->Parent());
            ASSERT_NE(scroll, nullptr);
            EXPECT_TRUE(InsideTheWindow(scroll->ScrollBar(B_HORIZONTAL)));
            EXPECT_TRUE(InsideTheWindow(scroll->ScrollBar(B_VERTICAL)));
            EXPECT_TRUE(InsideTheWindow(list->PaneInfoView()));
        });
    }
    FixtureFolder fFolder;
};

TEST_F(BrowserLayoutTest, SwitchingTheListKindKeepsTheWindowSize) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows({"a.txt", "b.txt", "sub"}));
    BRect frame;
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    window.Locked([&] {
        frame = window->Frame();
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    });
    for (int round = 0; round < 3; round++) {
        for (pane_type type : {K_LIST_PANE, K_OUTLINE_LIST_PANE}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", kind " << type);
            Switch(window, type);
            ASSERT_TRUE(window.WaitRows({"a.txt", "b.txt", "sub"}));
            window.Locked([&] {
                EXPECT_EQ(Switchable(window)->PaneType(), type);
                EXPECT_EQ(window->Frame(), frame);
                float nowMinWidth = 0, nowMinHeight = 0, ignored = 0;
                window->GetSizeLimits(&nowMinWidth, &ignored, &nowMinHeight, &ignored);
                EXPECT_EQ(nowMinWidth, minWidth);
                EXPECT_EQ(nowMinHeight, minHeight);
            });
            ExpectBarsShown(window);
        }
    }
}

TEST_F(BrowserLayoutTest, ChoosingAnotherPaneKeepsTheWindowSize) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows({"a.txt", "b.txt", "sub"}));
    BRect frame;
    window.Locked([&] { frame = window->Frame(); });
    for (int32 index : {1, 0, 1, 0}) {
        SCOPED_TRACE(testing::Message() << "pane " << index);
        BMessage select(K_SELECT_PANE);
        select.AddInt32("index", index);
        window.Post(&select);
        window.Sync();
        window.Locked([&] {
            EXPECT_EQ(window->Panes()->CurrentPaneIndex(), index);
            EXPECT_EQ(window->Frame(), frame);
        });
    }
}

TEST_F(BrowserLayoutTest, AtItsSmallestTheWindowShowsTheScrollBarsAndTheStrip) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows({"a.txt", "b.txt", "sub"}));
    // The outline list the window opens with, then each kind switched to.
    for (pane_type type : {K_OUTLINE_LIST_PANE, K_LIST_PANE, K_OUTLINE_LIST_PANE}) {
        SCOPED_TRACE(testing::Message() << "kind " << type);
        pane_type shown = K_LIST_PANE;
        window.Locked([&] { shown = Switchable(window)->PaneType(); });
        if (shown != type)
            Switch(window, type);
        // As small as the window goes, then back to a size between.
        for (BPoint size : {BPoint(0, 0), BPoint(900, 700), BPoint(0, 0)}) {
            window.Locked([&] { window->ResizeTo(size.x, size.y); });
            window.Sync();
            ExpectBarsShown(window);
        }
        window.Locked([&] {
            float minWidth = 0, minHeight = 0, ignored = 0;
            window->GetSizeLimits(&minWidth, &ignored, &minHeight, &ignored);
            EXPECT_EQ(window->Bounds().Width(), minWidth);
            EXPECT_EQ(window->Bounds().Height(), minHeight);
        });
        window.Locked([&] { window->ResizeTo(500, 300); });
        window.Sync();
    }
}

} // namespace
