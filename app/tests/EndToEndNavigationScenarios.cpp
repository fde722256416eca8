// Going to other folders through the menu bar: Parents opens the shown
// folder's parent, Volumes the home folder. Results are read from the
// window's title, which shows the folder's path.
#include "EndToEnd.h"

namespace end_to_end {
namespace {

using EndToEndNavigation = EndToEnd;

// The pictures folder: beach.png and trip/.
constexpr int kPicturesRows = 2;

TEST_F(EndToEndNavigation, ParentsOpensTheParentFolder) {
    const std::string pictures = FixturePath("pictures");
    if (!OpenBrowser({pictures}, kPicturesRows))
        return;
    ASSERT_TRUE(WaitUntil("the pictures folder in the title", [&] { return Title() == pictures; }));
    // The parent comes first.
    PickMenuItem(kParentsMenu, 0);
    const std::string fixture = Session().Fixture();
    EXPECT_TRUE(WaitUntil("the fixture folder in the title", [&] { return Title() == fixture; }))
        << Title();
    EXPECT_TRUE(WaitForRows(kFixtureRows));
}

TEST_F(EndToEndNavigation, VolumesOpensTheHomeFolder) {
    if (!OpenBrowser())
        return;
    const OpenedMenu menu = OpenMenu(kVolumesMenu);
    ASSERT_FALSE(menu.items.empty());
    // Home is the last item, after the volumes.
    PickItem(menu, int(menu.items.size()) - 1);
    const std::string home = Session().Home();
    EXPECT_TRUE(WaitUntil("the home folder in the title", [&] { return Title() == home; }))
        << Title();
}

} // namespace
} // namespace end_to_end
