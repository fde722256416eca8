// A file-manager add-on installed in the user's add-ons folder, run on the
// selection with its Add-Ons menu key (Command-Option, that is Ctrl+Super):
// the probe add-on writes what it got to a file in the home folder. An add-on
// still at work does not keep the program from quitting.
#include "EndToEnd.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

class EndToEndAddOns : public EndToEnd {};

TEST_F(EndToEndAddOns, AnInstalledAddOnRunsOnTheSelectionFromItsMenuKey) {
    const std::string folder = Session().DataHome() + "/corvane/add-ons/Tracker";
    fs::create_directories(folder);
    fs::copy_file(CORVANE_PROBE_ADDON, folder + "/Probe-p", fs::copy_options::overwrite_existing);
    const std::string record = Session().Home() + "/add-on-record";
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    Click(NameX(layout), layout.Row(kNotesRow).CenterY());
    Key("ctrl+super+p");
    ASSERT_TRUE(WaitUntil("the add-on's record", [&] { return fs::exists(record); }));
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << FileContents(record);
    EXPECT_EQ(lines[0], "folder " + Session().Fixture());
    EXPECT_EQ(lines[1], "ref " + FixturePath("notes.txt"));
}

TEST_F(EndToEndAddOns, QuittingWhileAnAddOnRunsEndsTheProgram) {
    const std::string folder = Session().DataHome() + "/corvane/add-ons/Tracker";
    fs::create_directories(folder);
    fs::copy_file(CORVANE_BLOCKING_ADDON, folder + "/Busy-b", fs::copy_options::overwrite_existing);
    if (!OpenBrowser())
        return;
    Key("ctrl+super+b");
    ASSERT_TRUE(WaitUntil("the add-on to start",
                          [&] { return fs::exists(Session().Home() + "/add-on-running"); }));
    QuitBrowser();
}

} // namespace
} // namespace end_to_end
