// The pane status strip: item count texts, the option menu it builds, its
// mode icons, and that its commands travel up to the views above it.

#include <Application.h>
#include <Bitmap.h>
#include <Menu.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Resources.h>
#include <SeparatorItem.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PaneFixture.h"
#include "PaneInfoView.h"

namespace {

using pane_test::PaneWindow;

// One case: act is run on a fresh strip, then label and count must match what the strip reports.
struct CountRow {
    const char* name;
    std::function<void(KPaneInfoView*)> act;
    const char* label;
    int32 count;
};

// The strip needs no window for these cases, since the text and count are read from the object and
// not from the screen.
class CountTest : public ::testing::TestWithParam<CountRow> {};

TEST_P(CountTest, LabelFollowsTheCount) {
    KPaneInfoView info(BRect(0, 0, 10, 14), "info", nullptr);
    GetParam().act(&info);
    EXPECT_STREQ(info.Label(), GetParam().label);
    EXPECT_EQ(info.Contents(), GetParam().count);
}

// Each case name becomes part of the test name, so it must be unique and use just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    PaneInfoView, CountTest,
    ::testing::Values(CountRow{"fresh", [](KPaneInfoView*) {}, "no items", 0},
                      CountRow{"zero", [](KPaneInfoView* v) { v->SetContents(0); }, "no items", 0},
                      CountRow{"one", [](KPaneInfoView* v) { v->SetContents(1); }, "1 item", 1},
                      CountRow{"twelve", [](KPaneInfoView* v) { v->SetContents(12); }, "12 items",
                               12},
                      CountRow{"add_after_twelve",
                               [](KPaneInfoView* v) {
                                   v->SetContents(12);
                                   v->AddContents(1);
                               },
                               "13 items", 13},
                      CountRow{"add_down_to_one",
                               [](KPaneInfoView* v) {
                                   // 2 plus -1 leaves 1, so the text has to switch to the singular
                                   // as well.
                                   v->SetContents(2);
                                   v->AddContents(-1);
                               },
                               "1 item", 1},
                      CountRow{"label_kept_until_count",
                               [](KPaneInfoView* v) {
                                   // Setting a label changes the text alone; the count stays 3.
                                   v->SetContents(3);
                                   v->SetLabel("cannot read");
                               },
                               "cannot read", 3},
                      CountRow{"count_replaces_label",
                               [](KPaneInfoView* v) {
                                   // The label leaves the count at 0, so adding 2 gives 2, and the
                                   // count text takes the label's place.
                                   v->SetLabel("cannot read");
                                   v->AddContents(2);
                               },
                               "2 items", 2}),
    [](const ::testing::TestParamInfo<CountRow>& info) { return std::string(info.param.name); });

// The items must really move: a BMenu deletes the items it still holds, so if they stayed in this
// local menu as well, both menus would delete them.
TEST(PaneInfoView, TakesTheGivenItemsInOrderAndLeavesTheMenuEmpty) {
    BMenu options("given");
    options.AddItem(new BMenuItem("first", new BMessage('frst')));
    options.AddItem(new BMenuItem("second", new BMessage('scnd')));
    KPaneInfoView info(BRect(0, 0, 10, 14), "info", &options);
    EXPECT_EQ(options.CountItems(), 0);
    BPopUpMenu* menu = info.OptionMenu();
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_STREQ(menu->ItemAt(0)->Label(), "first");
    EXPECT_STREQ(menu->ItemAt(1)->Label(), "second");
    EXPECT_STREQ(menu->Name(), "option");
    EXPECT_FALSE(menu->IsRadioMode());
    EXPECT_FALSE(menu->IsLabelFromMarked());
}

TEST(PaneInfoView, IsWideEnoughForThousandsOfItems) {
    KPaneInfoView info(BRect(0, 0, 10, 14), "info", nullptr);
    // The frame passed in is 10 wide, so the strip must widen itself to the measured text plus 20,
    // while the height of 14 is kept as given.
    EXPECT_FLOAT_EQ(info.Bounds().Width(), info.StringWidth("9999 items") + 20);
    EXPECT_FLOAT_EQ(info.Bounds().Height(), 14);
    EXPECT_EQ(info.ResizingMode(), static_cast<uint32>(B_FOLLOW_LEFT | B_FOLLOW_BOTTOM));
}

int32 count_separators(BMenu* menu) {
    int32 count = 0;
    for (int32 i = 0; i < menu->CountItems(); ++i)
        count += dynamic_cast<BSeparatorItem*>(menu->ItemAt(i)) != nullptr ? 1 : 0;
    return count;
}

// With true, a separator is added just when the menu is not empty and does not already end in one.
// The count goes 0 for the empty menu, 1 with the item, 2 with the first separator, still 2 after
// the repeat, 3 with the unconditional one and 4 with the submenu, which therefore sits at index
// 3.
TEST(PaneInfoView, SeparatorsOnlyWhereNeeded) {
    KPaneInfoView info(BRect(0, 0, 10, 14), "info", nullptr);
    info.AddSeparatorItem(true);
    EXPECT_EQ(info.OptionMenu()->CountItems(), 0) << "nothing to separate in an empty menu";
    info.AddItem(new BMenuItem("item", new BMessage('item')));
    info.AddSeparatorItem(true);
    info.AddSeparatorItem(true);
    EXPECT_EQ(info.OptionMenu()->CountItems(), 2);
    EXPECT_EQ(count_separators(info.OptionMenu()), 1);
    info.AddSeparatorItem(false);
    EXPECT_EQ(count_separators(info.OptionMenu()), 2) << "an unconditional one is always added";
    info.AddItem(new BMenu("submenu"));
    EXPECT_EQ(info.OptionMenu()->CountItems(), 4);
    EXPECT_NE(info.OptionMenu()->SubmenuAt(3), nullptr);
}

TEST(PaneInfoView, SetPopUpMenuReplacesTheMenu) {
    KPaneInfoView info(BRect(0, 0, 10, 14), "info", nullptr);
    info.AddItem(new BMenuItem("old", new BMessage('old ')));
    auto* menu = new BPopUpMenu("mine", false, false);
    menu->AddItem(new BMenuItem("new", new BMessage('new ')));
    info.SetPopUpMenu(menu);
    // Comparing pointers shows that the strip uses the given menu itself and does not move its
    // items into the old one.
    EXPECT_EQ(info.OptionMenu(), menu);
    EXPECT_STREQ(info.OptionMenu()->ItemAt(0)->Label(), "new");
}

struct IconRow {
    const char* name;
    const char* resource;
    status_t status;
};

class IconTest : public ::testing::TestWithParam<IconRow> {};

TEST_P(IconTest, LoadsTheNamedResource) {
    KPaneInfoView info(BRect(0, 0, 10, 14), "info", nullptr);
    // Loading a valid icon first gives the failing cases something to lose: after B_ERROR the
    // strip must have no icon, not the previous one.
    ASSERT_EQ(info.SetViewModeIcon("ICON:L:LISTVIEW"), B_OK) << "a previous icon to drop";
    EXPECT_EQ(info.SetViewModeIcon(GetParam().resource), GetParam().status);
    EXPECT_EQ(info.HasViewModeIcon(), GetParam().status == B_OK);
    // The failing cases name no loadable resource, and one has a null name, so the size check
    // below would make no sense for them.
    if (GetParam().status != B_OK)
        return;
    size_t size = 0;
    // The data belongs to the application's resources, so it must not be freed here.
    const void* data =
        BApplication::AppResources()->LoadResource('ICON', GetParam().resource, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 1024u) << "32 x 32 pixels, one byte each";
}

INSTANTIATE_TEST_SUITE_P(PaneInfoView, IconTest,
                         ::testing::Values(IconRow{"list", "ICON:L:LISTVIEW", B_OK},
                                           IconRow{"outline", "ICON:L:OUTLINELISTVIEW", B_OK},
                                           IconRow{"thumbnail", "ICON:L:THUMBNAILVIEW", B_OK},
                                           IconRow{"unknown", "ICON:L:NOSUCHVIEW", B_ERROR},
                                           IconRow{"null", nullptr, B_ERROR}),
                         [](const ::testing::TestParamInfo<IconRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(PaneInfoView, ModeIconsDiffer) {
    std::vector<std::string> seen;
    for (const char* name : {"ICON:L:LISTVIEW", "ICON:L:OUTLINELISTVIEW", "ICON:L:THUMBNAILVIEW"}) {
        size_t size = 0;
        const void* data = BApplication::AppResources()->LoadResource('ICON', name, &size);
        ASSERT_NE(data, nullptr) << name;
        // The explicit size matters: icon bytes may be zero, and a string built from the pointer
        // alone would stop at the first one.
        seen.emplace_back(static_cast<const char*>(data), size);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

// A parent that keeps what reaches it, as the switchable pane does with
// the strip's commands.
class Catcher : public BView {
public:
    Catcher() : BView(BRect(0, 0, 199, 99), "catcher", B_FOLLOW_ALL, B_WILL_DRAW) {}
    // Records the code and then passes the message on; without the base call it would stop here
    // and the window would not get it.
    void MessageReceived(BMessage* message) override {
        caught.push_back(message->what);
        BView::MessageReceived(message);
    }
    std::vector<uint32> caught;
};

TEST(PaneInfoView, CommandsTravelUpToTheParentViews) {
    auto* catcher = new Catcher();
    auto* info = new KPaneInfoView(BRect(0, 80, 10, 94), "info", nullptr);
    info->AddItem(new BMenuItem("command", new BMessage('cmnd')));
    catcher->AddChild(info);
    PaneWindow window(catcher);
    window.Locked([&] {
        // What MouseDown does before it opens the menu.
        info->OptionMenu()->SetTargetForItems(info);
        // Invoke just posts the message to the strip. It is handled by the window thread, which
        // needs the lock, so the results are checked in a second Locked call after Sync.
        info->OptionMenu()->ItemAt(0)->Invoke();
    });
    window.Sync();
    window.Locked([&] {
        // Sync addresses its ping to the window itself, not to this view, so it does not add to
        // the count. The assert also guards the access to the first element below.
        ASSERT_EQ(catcher->caught.size(), 1u);
        EXPECT_EQ(catcher->caught[0], static_cast<uint32>('cmnd'));
        EXPECT_EQ(window.Window()->Received('cmnd').size(), 1u) << "and on to the window";
    });
}

TEST(PaneInfoView, DrawsTheLabelAndTheMenuMark) {
    auto* info = new KPaneInfoView(BRect(0, 0, 10, 14), "info", nullptr);
    PaneWindow window(info);
    window.Locked([&] {
        info->SetContents(12);
        info->Invalidate();
    });
    window.Sync();
    // Covers the whole window. The strip sits at the window's origin, so its own coordinates can
    // be used as pixel positions; placed elsewhere it would need an offset.
    BBitmap pixels(window.Window()->Bounds(), B_RGBA32);
    ASSERT_EQ(BPrivate::headless::ReadWindowPixels(window.Window(), &pixels), B_OK);
    // The menu mark: a triangle in the high colour near the strip's right
    // bottom corner; the darkest pixel there is far darker than the panel.
    BRect bounds;
    // Read from the strip because its constructor changes the width it was given.
    window.Locked([&] { bounds = info->Bounds(); });
    // 765 is the sum for pure white, the highest a pixel can reach, so each pixel scanned can just
    // lower it.
    int darkest = 3 * 255;
    // Scans the bottom 8 rows and the rightmost 9 columns; with a bottom of 14 those are rows 7 to
    // 14.
    for (int32 y = static_cast<int32>(bounds.bottom) - 7; y <= static_cast<int32>(bounds.bottom);
         ++y) {
        // Rows are stepped by BytesPerRow, which may include padding beyond width times 4.
        const auto* row = static_cast<const uint8*>(pixels.Bits()) + y * pixels.BytesPerRow();
        for (int32 x = static_cast<int32>(bounds.right) - 8; x <= static_cast<int32>(bounds.right);
             ++x) {
            // Each pixel takes four bytes, with alpha last. The sum of the first three does not
            // depend on the order of the colours.
            const uint8* pixel = row + x * 4;
            darkest = std::min(darkest, pixel[0] + pixel[1] + pixel[2]);
        }
    }
    // The limit of 600 equals a grey of 200 per channel: a plain panel of 216 sums to 648 and
    // fails, so something darker must have been drawn in the corner.
    EXPECT_LT(darkest, 3 * 200) << "the strip's panel is white";
}

} // namespace
