// The test fixture of the end-to-end scenarios: each test gets a session of
// its own (its own X screen, home and fixture folder), opens the browser on
// the fixture and acts on it as a user does, with the pointer and the keys,
// and reads the results from the screen, the window title and the disk.
// Waiting is polling with a deadline that fails the test. The captures a
// test looked at are written to its output folder when it fails.
//
// The fixture folder, in the order the list sorts it by name:
//   .hidden    a hidden file          locked/     a folder with a file, which
//   archive/   2023/report.txt,                   RestrictFolder makes
//              index.txt                          unreadable
//   café.txt   a UTF-8 name           notes.txt   a document
//   photo.png  a picture              pictures/   beach.png, trip/day1.png
//   shortcut   a link to notes.txt
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "EndToEndCapture.h"
#include "EndToEndLayout.h"
#include "EndToEndSession.h"

namespace end_to_end {

// Rows of the fixture, in the list's order.
enum FixtureRow {
    kHiddenRow,
    kArchiveRow,
    kCafeRow,
    kLockedRow,
    kNotesRow,
    kPhotoRow,
    kPicturesRow,
    kShortcutRow,
    kFixtureRows
};

// Heads of the header bar as the window opens.
enum DefaultHead { kIconHead, kNameHead, kSizeHead, kPermsHead, kModifiedHead };

// Shared by the scenarios.
bool SameNames(const std::vector<Ink>& a, const std::vector<Ink>& b);
// Where the ink is in the list of names, or -1.
int IndexOf(const std::vector<Ink>& names, const Ink& name);
void PrintTo(const Box& box, std::ostream* out);
// Where a user grabs a row: on its name.
int NameX(const EndToEndLayout& layout);
std::string FileContents(const std::string& path);
// Whether anything is at the path, a dangling link too.
bool Exists(const std::string& path);
// The names with the shown name at `at` put in there.
std::vector<Ink> WithOneAt(std::vector<Ink> names, int at, const std::vector<Ink>& shown);

// Titles of the menu bar, after the application's icon.
enum MenuTitle { kAppMenu, kFileMenu, kEditMenu, kParentsMenu, kVolumesMenu, kViewMenu };

class EndToEnd : public ::testing::Test {
protected:
    // A look at the screen: the whole screen and the browser window in it.
    struct Look {
        EndToEndCapture screen;
        Box frame;
        EndToEndCapture window;
    };
    using Check = std::function<bool(const EndToEndCapture& window, const EndToEndLayout& layout)>;

    void SetUp() override;
    void TearDown() override;

    EndToEndSession& Session() { return fSession; }
    std::string FixturePath(const std::string& relative) const;
    // Makes the folder unreadable to the program, which then runs unprivileged.
    bool RestrictFolder(const std::string& relative);

    // Starts the browser (on the fixture when no folder is given) and waits
    // for its window to show the rows; false when the test cannot go on
    // (it failed or was skipped).
    bool OpenBrowser(const std::vector<std::string>& folders = {}, int rows = kFixtureRows);
    // Quits with Ctrl+Q and waits for the program to end.
    void QuitBrowser();
    WindowId Browser() const { return fBrowser; }

    // The screen once it has stopped changing.
    Look Settled();
    // Polls settled looks until the check holds; fails the test when the
    // deadline passes first, keeping the last look.
    bool WaitFor(const std::string& what, const Check& check, double seconds = kDeadline);
    bool WaitForRows(int rows);
    // Polls a condition that needs no look at the screen (files, titles).
    bool WaitUntil(const std::string& what, const std::function<bool()>& condition,
                   double seconds = kDeadline);
    std::string Title() const;

    // Input, in the browser window's coordinates.
    void MoveTo(int x, int y);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y);
    // Presses at one point, moves there in small steps and releases; with
    // hover, the pointer rests at the start first (as before a resize).
    void Drag(int x0, int y0, int x1, int y1, bool hover = false);
    void Key(const std::string& keys);
    // Moves and sizes the window through the X server, as a window manager
    // would; the screen has none.
    void MoveWindow(int x, int y);
    void ResizeWindow(int width, int height);
    // Makes the window tall enough for a dozen more rows.
    bool MakeRoom();
    Box BrowserFrame() const;

    // Menus: opens one by clicking its point, waits for its window and
    // returns its items (screen coordinates) with its look.
    struct OpenedMenu {
        WindowId window = 0;
        Box frame;
        std::vector<Box> items;
    };
    OpenedMenu OpenMenuAt(int x, int y, int button = 1);
    OpenedMenu OpenMenu(MenuTitle title);
    // Clicks an item of an opened menu and waits for the menu to close.
    void PickItem(const OpenedMenu& menu, int item);
    void PickMenuItem(MenuTitle title, int item);

    // Keeps a capture to be written out if the test fails.
    void Keep(const std::string& label, const EndToEndCapture& capture);
    void Keep(const std::string& label, const Look& look) { Keep(label, look.screen); }

    static constexpr double kDeadline = 30;

private:
    void MakeFixture();
    std::vector<WindowId> MenuWindows() const;
    void WriteDiagnosis();

    EndToEndSession fSession;
    WindowId fBrowser = 0;
    std::vector<std::pair<std::string, EndToEndCapture>> fKept;
};

} // namespace end_to_end
