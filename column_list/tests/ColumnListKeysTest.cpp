// The keyboard in the flat and the outline column list, each focused in a
// real headless window: the keys every platform list answers (arrows, Home,
// End, Page Up, Page Down, Enter) move the selection the same way and scroll
// it into view, with the header bar above the list.
#include <ListView.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ColumnListFixture.h"
#include "ColumnListView.h"
#include "HeaderView.h"
#include "OutlineColumnListView.h"

using namespace column_list_test;

namespace {

namespace headless = BPrivate::headless;

constexpr int32 kRows = 40;
constexpr uint32 kInvoked = 'invk';

// Key codes and bytes as the display sends them.
struct Key {
    const char* name;
    int32 code;
    const char* bytes;
};

const Key kUp{"up", 0x57, "\x1e"};
const Key kDown{"down", 0x62, "\x1f"};
const Key kHome{"home", 0x20, "\x01"};
const Key kEnd{"end", 0x35, "\x04"};
const Key kPageUp{"page up", 0x21, "\x0b"};
const Key kPageDown{"page down", 0x36, "\x0c"};
const Key kEnter{"enter", 0x47, "\n"};

// Counts the list's invocations.
class InvokeCounter : public BView {
public:
    InvokeCounter() : BView(BRect(0, 0, 0, 0), "counter", B_FOLLOW_NONE, 0) {}
    void MessageReceived(BMessage* message) override {
        if (message->what == kInvoked)
            ++invoked;
        else
            BView::MessageReceived(message);
    }
    int32 invoked = 0; // read with the window locked
};

// selected: the row selected afterwards, or kAPage: a page on from the
// row before, that is more than one row and no more than the rows shown.
constexpr int32 kAPage = -2;

struct KeyStep {
    const Key* key;
    int32 selected;
};

// A list of 40 rows of at most 20 pixels under a header, 100 pixels of it
// shown; the outline list's first row holds three collapsed children, which
// the keys pass over.
class ColumnListKeys : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const BRect frame(0, 30, 299, 129);
        if (GetParam()) {
            auto* outline = new KOutlineColumnListView(frame, "outline");
            fList = outline;
            fColumns = outline;
        } else {
            auto* flat = new KColumnListView(frame, "flat");
            fList = flat;
            fColumns = flat;
        }
        fColumns->AddColumn(
            MakeColumn("key", kKey1, 100, K_COLUMN_SELECTABLE | K_COLUMN_RESIZABLE));
        fColumns->AddColumn(MakeColumn("other", kKey2, 80, K_COLUMN_SELECTABLE));
        for (int32 i = 0; i < kRows; ++i) {
            fRows.push_back(std::make_unique<KeyRow>("r" + std::to_string(i), "", "", 0, i != 0));
            fList->AddItem(fRows.back().get());
            for (int32 child = 0; i == 0 && GetParam() && child < 3; ++child) {
                fRows.push_back(std::make_unique<KeyRow>("c" + std::to_string(child), "", "", 1));
                fList->AddItem(fRows.back().get());
            }
        }
        fHeader = new KHeaderView(BRect(0, 0, 299, 29), "header", fColumns, B_FOLLOW_LEFT_RIGHT, 0);
        fCounter = new InvokeCounter();
        fList->SetInvocationMessage(new BMessage(kInvoked));
        fWindow.Add(fHeader);
        fWindow.Add(fList);
        fWindow.Add(fCounter);
        fWindow.Show();
        fWindow.Locked([&] {
            fList->SetTarget(fCounter);
            fList->MakeFocus(true);
        });
    }
    void TearDown() override {
        fWindow.Locked([&] { fList->MakeEmpty(); });
    }

    // Presses and releases key, then checks the selection against expected
    // (kAPage: a page on from previous) and that it is in view.
    void Type(const Key& key, int32 expected, int32 previous = -1) {
        SCOPED_TRACE(key.name);
        headless::PressKey(key.code, key.bytes, 0);
        headless::ReleaseKey(key.code, key.bytes, 0);
        fWindow.Sync();
        fWindow.Locked([&] {
            ASSERT_EQ(fList->CountItems(), kRows);
            const int32 selected = fList->CurrentSelection(0);
            if (expected == kAPage) {
                EXPECT_GT(std::abs(selected - previous), 1);
                EXPECT_LE(std::abs(selected - previous), 6);
            } else {
                EXPECT_EQ(selected, expected);
            }
            EXPECT_EQ(fList->CurrentSelection(1), -1);
            const BRect shown = fList->Bounds();
            const BRect item = fList->ItemFrame(selected);
            EXPECT_GE(item.top, shown.top) << "scrolled into view";
            EXPECT_LE(item.bottom, shown.bottom) << "scrolled into view";
            EXPECT_EQ(fHeader->Bounds().left, shown.left) << "the bar follows";
        });
    }
    int32 Selected() {
        int32 selected = -1;
        fWindow.Locked([&] { selected = fList->CurrentSelection(0); });
        return selected;
    }
    int32 Invoked() {
        int32 invoked = 0;
        fWindow.Locked([&] { invoked = fCounter->invoked; });
        return invoked;
    }

    ShownWindow fWindow{BRect(100, 100, 399, 279)};
    BListView* fList = nullptr;        // the window's
    KColumnList* fColumns = nullptr;   // the same view
    KHeaderView* fHeader = nullptr;    // the window's
    InvokeCounter* fCounter = nullptr; // the window's
    std::vector<std::unique_ptr<KeyRow>> fRows;
};

TEST_P(ColumnListKeys, KeysMoveTheSelectionAndScrollItIntoView) {
    const std::vector<KeyStep> walk = {{&kDown, 0},
                                       {&kDown, 1},
                                       {&kUp, 0},
                                       {&kEnd, kRows - 1},
                                       {&kUp, kRows - 2},
                                       {&kHome, 0},
                                       {&kPageDown, kAPage},
                                       {&kPageDown, kAPage},
                                       {&kPageUp, kAPage},
                                       {&kHome, 0},
                                       {&kPageUp, 0},
                                       {&kEnd, kRows - 1},
                                       {&kPageDown, kRows - 1},
                                       {&kDown, kRows - 1},
                                       {&kPageUp, kAPage}};
    for (const KeyStep& step : walk) {
        const int32 before = Selected();
        Type(*step.key, step.selected, before);
    }
    EXPECT_EQ(Invoked(), 0);
    Type(kEnter, Selected());
    EXPECT_EQ(Invoked(), 1) << "Enter invokes the selection once";
}

// Resizing a column with the header bar leaves the keyboard with the list.
TEST_P(ColumnListKeys, KeysStillReachTheListAfterAColumnIsResized) {
    Type(kDown, 0);
    headless::MoveMouse(fWindow.ToScreen(fHeader, BPoint(100, 10)));
    fWindow.Sync();
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    fWindow.Sync();
    headless::MoveMouse(fWindow.ToScreen(fHeader, BPoint(140, 10)));
    fWindow.Sync();
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    fWindow.Sync();
    fWindow.Locked([&] {
        EXPECT_FLOAT_EQ(fColumns->ColumnAt(0)->Width(), 140);
        EXPECT_TRUE(fList->IsFocus());
    });
    Type(kDown, 1);
    Type(kEnd, kRows - 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, ColumnListKeys, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "outline" : "flat"; });

} // namespace
