// The browser window as a user meets it: the views and panes it switches
// between, its menus, and the settings it keeps when it quits.
#include "EndToEnd.h"

#include <cstring>
#include <fstream>

namespace end_to_end {
namespace {

using EndToEndWindow = EndToEnd;

// The status strip's pop-up: View settings, then the views.
enum StripItem { kViewSettingsItem, kListViewItem, kOutlineViewItem, kThumbnailViewItem };
// The View menu.
enum ViewItem { kAllInOneItem, kSplittedItem, kMultiItem, kSlideshowItem };

// Only the extents count here, so a window that was moved but not resized still passes.
bool SameSize(const Box& a, const Box& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// Both rows must show a latch. The scenarios read the negation as the list view, so a picture with
// just one latch drawn also counts as the list view.
bool HasLatches(const EndToEndLayout& layout) {
    return layout.Latch(kArchiveRow).IsValid() && layout.Latch(kPicturesRow).IsValid();
}

// "Splitted" shows the folder tree left of the list: the list's header
// starts well inside the window.
constexpr int kTreeWidth = 60;
// The limit shrinks with narrow windows: at 800 pixels wide it is min(60, 200) = 60, at 200 wide
// it is min(60, 50) = 50. HasHeader comes first so that Header is asked for nothing while no
// header is drawn.
bool IsSplitted(const EndToEndCapture& window, const EndToEndLayout& layout) {
    return layout.HasHeader() && layout.Header().left > std::min(kTreeWidth, window.Width() / 4);
}

// A header that starts between 10 and the limit of IsSplitted satisfies neither test, so a wait
// for one of the two modes cannot end on a layout in between.
bool IsAllInOne(const EndToEndLayout& layout) {
    return layout.HasHeader() && layout.Header().left < 10;
}

// The darkest pixel of an item's text: disabled items are drawn lighter.
int Darkest(const EndToEndCapture& screen, const Box& item) {
    // Starts at the lightest value, which is also the result for a box without pixels. Both edges
    // of the box are inclusive, hence the <= in the loops.
    int darkest = 255;
    for (int y = item.top; y <= item.bottom; y++) {
        for (int x = item.left; x <= item.right; x++)
            darkest = std::min(darkest, Luminance(screen.At(x, y)));
    }
    return darkest;
}

// Whether the bytes hold the rectangle as the platform stores one: four
// floats, left, top, right and bottom.
bool HoldsFrame(const std::string& bytes, const Box& frame) {
    // The values must be floats in the machine's own byte order, since the search below compares
    // raw bytes and not numbers.
    const float sides[4] = {float(frame.left), float(frame.top), float(frame.right),
                            float(frame.bottom)};
    std::string pattern(sizeof(sides), '\0');
    std::memcpy(pattern.data(), sides, sizeof(sides));
    // The pattern may hold zero bytes (300.0f is 0x43960000), so it is searched as a std::string
    // with its full length; a C string search would stop at the first zero. The match may lie at
    // any offset in the file.
    return bytes.find(pattern) != std::string::npos;
}

TEST_F(EndToEndWindow, TheStatusStripSwitchesBetweenListAndOutlineKeepingTheWindowSize) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout opened(look.window);
    // The loop below begins with a switch to the list, so the window has to start in the outline
    // view for that first step to change anything.
    ASSERT_TRUE(HasLatches(opened));
    const Box frame = BrowserFrame();

    struct Step {
        StripItem item;
        bool latches;
    };
    // Each step asks for the view that is not showing, so the wait after it cannot be met by the
    // picture from before the click.
    for (const Step step : {Step{kListViewItem, false}, Step{kOutlineViewItem, true},
                            Step{kListViewItem, false}, Step{kOutlineViewItem, true}}) {
        SCOPED_TRACE(step.item);
        const Box shown = EndToEndLayout(Settled().window).StatusStrip();
        const OpenedMenu menu = OpenMenuAt(shown.CenterX(), shown.CenterY());
        // StripItem values are used as indexes into this menu, so another number of items would
        // make PickItem choose the wrong one.
        ASSERT_EQ(menu.items.size(), 4u);
        PickItem(menu, step.item);
        ASSERT_TRUE(WaitFor(step.latches ? "the outline view" : "the list view",
                            [&](const auto&, const EndToEndLayout& l) {
                                // Missing latches alone would also fit a list that is not drawn
                                // yet; the full row count rules that out.
                                return l.CountRows() == kFixtureRows &&
                                       HasLatches(l) == step.latches;
                            }));
        EXPECT_TRUE(SameSize(BrowserFrame(), frame)) << "the switch resized the window";
    }

    // Smaller, the pane still shows its strip at the bottom. The height
    // asked for is below the window's minimum, which the window keeps.
    const Look before = Settled();
    // The strip's pixels are kept from before the resize and compared exactly afterwards, so the
    // strip must look the same as well as be found.
    const EndToEndCapture shownStrip =
        before.window.Crop(EndToEndLayout(before.window).StatusStrip());
    ResizeWindow(frame.Width() - 80, frame.Height() - 60);
    EXPECT_TRUE(WaitFor("the status strip at the bottom of the smaller window",
                        [&](const EndToEndCapture& window, const EndToEndLayout& l) {
                            // The width has to follow the request exactly. The height is only
                            // bounded by the old one, because the minimum height overrides the 60
                            // pixels asked for.
                            return window.Width() == frame.Width() - 80 &&
                                   window.Height() <= frame.Height() &&
                                   window.Crop(l.StatusStrip()) == shownStrip;
                        }));
}

TEST_F(EndToEndWindow, ColumnChangesOutliveASwitchToTheOtherViewAndBack) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout opened(look.window);
    const Box perms = opened.Head(kPermsHead);
    // Taken before the drag: once the permissions column is gone, the next title moves into its
    // place, and this ink is what the wait looks for there.
    const Ink modifiedTitle = opened.TitleOf(kModifiedHead);
    // Dropping the head 60 pixels below the header's lower edge, straight down, takes the column
    // out of the view.
    Drag(perms.CenterX(), perms.CenterY(), perms.CenterX(), perms.bottom + 60);
    ASSERT_TRUE(WaitFor("the permissions column hidden", [&](const auto&, const EndToEndLayout& l) {
        return SameInk(l.TitleOf(kPermsHead), modifiedTitle);
    }));

    // Goes to the list and back to the outline, checking the column in both views, so a change
    // lost on either switch shows up.
    for (const StripItem item : {kListViewItem, kOutlineViewItem}) {
        const Box strip = EndToEndLayout(Settled().window).StatusStrip();
        PickItem(OpenMenuAt(strip.CenterX(), strip.CenterY()), item);
        EXPECT_TRUE(WaitFor("the view switched", [&](const auto&, const EndToEndLayout& l) {
            return l.CountRows() == kFixtureRows && HasLatches(l) == (item == kOutlineViewItem);
        }));
        EXPECT_TRUE(WaitFor("the permissions column still hidden",
                            [&](const auto&, const EndToEndLayout& l) {
                                return SameInk(l.TitleOf(kPermsHead), modifiedTitle);
                            }));
    }
}

TEST_F(EndToEndWindow, TheViewSettingsSubmenuIsFilledOnItsFirstHover) {
    if (!OpenBrowser())
        return;
    const EndToEndLayout layout(Settled().window);
    const Box strip = layout.StatusStrip();
    const OpenedMenu menu = OpenMenuAt(strip.CenterX(), strip.CenterY());
    ASSERT_FALSE(menu.items.empty());
    // Recorded while the strip's menu is already open, so that menu is not mistaken for the
    // submenu later.
    const std::vector<WindowId> before = Session().ShownWindows();
    const Box& item = menu.items[kViewSettingsItem];
    // The pointer is moved without a click, since hovering alone has to open the submenu.
    Session().Xdotool({"mousemove", std::to_string(item.left + 8), std::to_string(item.CenterY())});
    WindowId submenu = 0;
    ASSERT_TRUE(WaitUntil("the submenu to open", [&] {
        for (const WindowId window : Session().ShownWindows()) {
            // Whatever was not shown before the hover is the submenu. If several windows are new,
            // the topmost wins, as ShownWindows lists them bottom first.
            if (std::find(before.begin(), before.end(), window) == before.end())
                submenu = window;
        }
        return submenu != 0;
    }));
    // "Save current view settings" at least, in a menu tall enough for it.
    EXPECT_TRUE(WaitUntil("the submenu's items", [&] {
        // Captured anew on each try, because the submenu's window can be on screen before its
        // items are drawn.
        const Look look = Settled();
        Keep("submenu", look);
        const Box frame = Session().Frame(submenu);
        const std::vector<Box> items = EndToEndLayout::MenuItems(look.screen.Crop(frame));
        // An empty menu could be one bare strip. With a first item 18 pixels high, the frame must
        // be at least 23 high to pass.
        return !items.empty() && frame.Height() > items.front().Height() + 4;
    }));
    Key("Escape");
}

TEST_F(EndToEndWindow, TheViewMenuSwitchesBetweenAllInOneAndSplitted) {
    if (!OpenBrowser())
        return;
    const Box frame = BrowserFrame();
    ASSERT_TRUE(
        WaitFor("all in one", [](const auto&, const EndToEndLayout& l) { return IsAllInOne(l); }));
    PickMenuItem(kViewMenu, kSplittedItem);
    ASSERT_TRUE(WaitFor("the folder tree beside the list",
                        [](const EndToEndCapture& window, const EndToEndLayout& l) {
                            // The row count is checked too, so the folder tree must come in beside
                            // a complete list and not in place of it.
                            return IsSplitted(window, l) && l.CountRows() == kFixtureRows;
                        }));
    EXPECT_TRUE(SameSize(BrowserFrame(), frame));
    PickMenuItem(kViewMenu, kAllInOneItem);
    EXPECT_TRUE(WaitFor("the list alone", [](const auto&, const EndToEndLayout& l) {
        return IsAllInOne(l) && l.CountRows() == kFixtureRows;
    }));
    EXPECT_TRUE(SameSize(BrowserFrame(), frame));
}

TEST_F(EndToEndWindow, MultiIsDisabledInTheViewMenu) {
    if (!OpenBrowser())
        return;
    const OpenedMenu menu = OpenMenu(kViewMenu);
    // kSlideshowItem is the highest index used below, so this check covers the other two as well.
    ASSERT_GT(menu.items.size(), size_t(kSlideshowItem));
    const Look look = Settled();
    // Splitted serves as the sample of an enabled item and Slideshow as that of a disabled one.
    // All three items are read from the same capture, so no colour has to be written down here.
    const int enabled = Darkest(look.screen, menu.items[kSplittedItem]);
    const int disabled = Darkest(look.screen, menu.items[kSlideshowItem]);
    // With less contrast than this the midpoint below would not separate the two states.
    ASSERT_GT(disabled, enabled + 20);
    // Multi has to lie on the disabled side of the midpoint: with 0 for enabled and 120 for
    // disabled, its darkest pixel must be lighter than 60.
    EXPECT_GT(Darkest(look.screen, menu.items[kMultiItem]), (enabled + disabled) / 2)
        << "Multi is drawn as an item that can be chosen";
    Key("Escape");
}

TEST_F(EndToEndWindow, QuittingKeepsTheWindowFrameAndPane) {
    if (!OpenBrowser())
        return;
    MoveWindow(300, 200);
    ResizeWindow(800, 600);
    // Right and bottom are inclusive: 300 + 800 - 1 = 1099 and 200 + 600 - 1 = 799.
    const Box moved{300, 200, 1099, 799};
    ASSERT_TRUE(WaitUntil("the window moved and sized", [&] { return BrowserFrame() == moved; }));
    ASSERT_TRUE(WaitFor("the list laid out in the new size",
                        [](const EndToEndCapture& window, const EndToEndLayout& l) {
                            // A header reaching to within 30 pixels of the right edge shows that
                            // the content has followed the new width, not just the frame.
                            return l.HasHeader() && l.Header().right > window.Width() - 30 &&
                                   l.CountRows() == kFixtureRows;
                        }));
    PickMenuItem(kViewMenu, kSplittedItem);
    ASSERT_TRUE(WaitFor("the folder tree beside the list",
                        [](const EndToEndCapture& window, const EndToEndLayout& l) {
                            return IsSplitted(window, l);
                        }));
    // The settings file is read only after the program has quit, since quitting is what this
    // scenario expects to save them.
    QuitBrowser();
    const std::string settings = Session().ConfigHome() + "/corvane/corvane_settings";
    EXPECT_TRUE(HoldsFrame(FileContents(settings), moved)) << "the settings hold another frame";

    if (!OpenBrowser())
        return;
    // Unlike SameSize this compares the position too, so a window that comes back elsewhere fails.
    EXPECT_EQ(BrowserFrame(), moved);
    EXPECT_TRUE(WaitFor("the folder tree beside the list again",
                        [](const EndToEndCapture& window, const EndToEndLayout& l) {
                            return IsSplitted(window, l);
                        }));
}

} // namespace
} // namespace end_to_end
