/*
 * Runs the real program on a display of its own and judges it by what it draws. Input goes out
 * through xdotool, and results come back as screen captures that EndToEndLayout turns into rows,
 * headers and menu titles. SetUp starts the display and builds the fixture, a test then calls
 * OpenBrowser, and the other helpers act on the window it stores in fBrowser. Since nothing tells
 * a test when the program is done, each step is followed by polling up to a deadline. Captures are
 * gathered along the way and written out when a test fails.
 */
#include "EndToEnd.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace end_to_end {

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

constexpr double kWindowSeconds = 60;
// The screen is settled when two captures this far apart are the same.
constexpr int kSettleMs = 150;
// Limits the wait for a screen that never stops changing; the last capture is then used as it is.
constexpr double kSettleSeconds = 15;
constexpr int kPollMs = 100;
// Drags move in steps of this many pixels, as a hand does.
constexpr int kDragStep = 6;
constexpr size_t kMaxKept = 40;

// Built on the steady clock, so a change of the system time cannot stretch or cut a wait.
// Fractions work down to a millisecond: 0.5 becomes 500 ms.
Clock::time_point DeadlineIn(double seconds) {
    return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Writes exactly `size` bytes, running through the alphabet: 28 bytes are a to z followed by "ab".
void WriteFile(const fs::path& path, size_t size) {
    std::ofstream file(path, std::ios::binary);
    for (size_t i = 0; i < size; i++)
        file.put(char('a' + i % 26));
}

// A small real picture.
void WritePicture(const fs::path& path, uint32_t colour) {
    // 6 by 4 pixels need the 24 values given here.
    EndToEndCapture(6, 4, std::vector<uint32_t>(24, colour)).SavePng(path.string());
}

// Turns a label into a file name: "timed out: 4 rows" becomes "timed-out--4-rows". Slashes are
// replaced too, so a label cannot point into another folder.
std::string FileName(std::string label) {
    for (char& c : label) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '-';
    }
    return label;
}

} // namespace

// Names are compared as drawn, not as text, and both order and count must agree.
bool SameNames(const std::vector<Ink>& a, const std::vector<Ink>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (!SameInk(a[i], b[i]))
            return false;
    }
    return true;
}

// The first match counts; -1 when the name is not shown.
int IndexOf(const std::vector<Ink>& names, const Ink& name) {
    for (size_t i = 0; i < names.size(); i++) {
        if (SameInk(names[i], name))
            return int(i);
    }
    return -1;
}

// gtest calls this to print a Box in a failure message, where it would otherwise show raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
    *out << "(" << box.left << "," << box.top << ")-(" << box.right << "," << box.bottom << ")";
}

int NameX(const EndToEndLayout& layout) {
    return layout.Head(kNameHead).left + 24;
}

// A file that cannot be opened reads as empty, so use Exists where the difference matters.
std::string FileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    // Looks at the link itself, so a symlink whose target is gone still exists.
    return fs::exists(fs::symlink_status(path, ignored));
}

// Gives the list expected once the name at `at` in `shown` has been added: [a, b] with [a, x, b]
// and 1 gives [a, x, b]. An index outside `shown`, such as the -1 of IndexOf, gives an empty list.
std::vector<Ink> WithOneAt(std::vector<Ink> names, int at, const std::vector<Ink>& shown) {
    if (at < 0 || at >= int(shown.size()))
        return {};
    names.insert(names.begin() + at, shown[size_t(at)]);
    return names;
}

void EndToEnd::SetUp() {
    const std::string missing = EndToEndSession::MissingTools();
    // Skipping in SetUp keeps gtest from running the test body, so no test has to check for the
    // tools itself.
    if (!missing.empty())
        GTEST_SKIP() << "the end-to-end scenarios need " << missing << " on PATH";
    std::string error;
    ASSERT_TRUE(fSession.StartDisplay(&error)) << error;
    MakeFixture();
}

void EndToEnd::TearDown() {
    // CORVANE_E2E_KEEP=1 writes the captures of passing tests too.
    const char* keep = std::getenv("CORVANE_E2E_KEEP");
    if (HasFailure() || (keep != nullptr && *keep == '1'))
        WriteDiagnosis();
    fSession.StopBrowser();
}

void EndToEnd::MakeFixture() {
    const fs::path root = fSession.Fixture();
    // The folders come first, because WriteFile cannot create the folder of its file.
    for (const char* folder : {"archive/2023", "locked", "pictures/trip"})
        fs::create_directories(root / folder);
    const std::pair<const char*, size_t> files[] = {
        {".hidden", 3},   {"archive/index.txt", 120}, {"archive/2023/report.txt", 800},
        {"café.txt", 11}, {"locked/secret.txt", 5},   {"notes.txt", 40},
    };
    for (const auto& [name, size] : files)
        WriteFile(root / name, size);
    WritePicture(root / "photo.png", 0x3366cc);
    WritePicture(root / "pictures/beach.png", 0xf0c040);
    WritePicture(root / "pictures/trip/day1.png", 0x40a040);
    // The target is relative, so it is resolved next to the link and stays inside the fixture.
    fs::create_symlink("notes.txt", root / "shortcut");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Modes are set outright, since the umask shapes those of new files. Links are left out
        // because chmod would change their target.
        if (!it->is_symlink())
            chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
    }
    // The iterator visits what is below the root but not the root itself.
    chmod(root.c_str(), 0755);
}

std::string EndToEnd::FixturePath(const std::string& relative) const {
    return fSession.Fixture() + "/" + relative;
}

// Mode 0 does not keep root out, so the browser must first be set to run as an ordinary user.
// False means the restriction could not be put in place.
bool EndToEnd::RestrictFolder(const std::string& relative) {
    if (!fSession.RunUnprivileged())
        return false;
    return chmod(FixturePath(relative).c_str(), 0) == 0;
}

// No folders means the fixture's root. A negative `rows` returns as soon as the window has its
// title; otherwise the list must also show that many rows.
bool EndToEnd::OpenBrowser(const std::vector<std::string>& folders, int rows) {
    std::string error;
    const std::vector<std::string> shown =
        folders.empty() ? std::vector<std::string>{fSession.Fixture()} : folders;
    if (!fSession.StartBrowser(shown, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    fBrowser = 0;
    const auto deadline = DeadlineIn(kWindowSeconds);
    while (fBrowser == 0) {
        for (const WindowId window : fSession.ShownWindows()) {
            // The title is the folder's path once the folder is shown.
            if (fSession.Title(window).rfind('/', 0) == 0)
                fBrowser = window;
        }
        if (fBrowser != 0)
            break;
        int status = 0;
        // A timeout of 0 only asks whether the program has ended. Without this a crash at startup
        // would be noticed only after the full 60 seconds.
        if (fSession.WaitForBrowserExit(0, &status)) {
            // Exec refused: the build's folders are closed to that user.
            if (fSession.IsUnprivileged() && WIFEXITED(status) && WEXITSTATUS(status) >= 126) {
                // GTEST_SKIP contains a return without a value, which a function returning bool
                // cannot hold, so it sits in a lambda of its own.
                [] { GTEST_SKIP() << "the program cannot be started as this user here"; }();
                return false;
            }
            ADD_FAILURE() << "the program ended before showing its window: "
                          << fSession.BrowserLog();
            return false;
        }
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "no browser window; log: " << fSession.BrowserLog();
            return false;
        }
        Pause(kPollMs);
    }
    return rows < 0 || WaitForRows(rows);
}

void EndToEnd::QuitBrowser() {
    Key("ctrl+q");
    int status = 0;
    EXPECT_TRUE(fSession.WaitForBrowserExit(kDeadline, &status)) << "Ctrl+Q did not quit";
    // From here on the frame is empty and the title blank, instead of being asked of a window that
    // is gone.
    fBrowser = 0;
}

bool EndToEnd::MakeRoom() {
    const Box frame = BrowserFrame();
    constexpr int kHeight = 560;
    // The new size is only requested here and takes effect later, which is why the capture's
    // height is awaited.
    ResizeWindow(frame.Width(), kHeight);
    return WaitFor("the window taller", [](const EndToEndCapture& window, const auto&) {
        return window.Height() == kHeight;
    });
}

Box EndToEnd::BrowserFrame() const {
    return fBrowser != 0 ? fSession.Frame(fBrowser) : Box{};
}

std::string EndToEnd::Title() const {
    return fBrowser != 0 ? fSession.Title(fBrowser) : std::string();
}

// Captures the whole screen until two pictures in a row are equal, so checks do not run on a
// half-drawn window. The window's picture is cut from that same capture and so agrees with it.
EndToEnd::Look EndToEnd::Settled() {
    const auto deadline = DeadlineIn(kSettleSeconds);
    EndToEndCapture previous = fSession.Capture(fSession.Screen());
    EndToEndCapture current;
    while (true) {
        Pause(kSettleMs);
        current = fSession.Capture(fSession.Screen());
        if (current == previous || Clock::now() >= deadline)
            break;
        previous = std::move(current);
    }
    Look look;
    look.frame = BrowserFrame();
    // Must come before the move two lines below, which empties `current`.
    look.window = current.Crop(look.frame);
    look.screen = std::move(current);
    return look;
}

// The check runs at least once, even with no time left. One settled look can take up to 15
// seconds, so the wait may run past `seconds`.
bool EndToEnd::WaitFor(const std::string& what, const Check& check, double seconds) {
    const auto deadline = DeadlineIn(seconds);
    while (true) {
        Look look = Settled();
        const EndToEndLayout layout(look.window);
        if (check(look.window, layout))
            return true;
        if (Clock::now() >= deadline) {
            Keep("timed out: " + what, look);
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        Pause(kPollMs);
    }
}

bool EndToEnd::WaitForRows(int rows) {
    return WaitFor(std::to_string(rows) + " rows",
                   [rows](const auto&, const EndToEndLayout& l) { return l.CountRows() == rows; });
}

// For conditions that do not need a picture: it polls without waiting for the screen to settle,
// and captures only on a timeout.
bool EndToEnd::WaitUntil(const std::string& what, const std::function<bool()>& condition,
                         double seconds) {
    const auto deadline = DeadlineIn(seconds);
    while (!condition()) {
        if (Clock::now() >= deadline) {
            Keep("timed out: " + what, Settled());
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        Pause(kPollMs);
    }
    return true;
}

void EndToEnd::MoveTo(int x, int y) {
    const Box frame = BrowserFrame();
    // Callers give positions inside the window; the frame's corner turns them into screen
    // positions.
    fSession.Xdotool({"mousemove", std::to_string(frame.left + x), std::to_string(frame.top + y)});
}

void EndToEnd::Click(int x, int y, int button) {
    const Box frame = BrowserFrame();
    // The short sleep gives the window time to notice the pointer before the button goes down.
    fSession.Xdotool({"mousemove", std::to_string(frame.left + x), std::to_string(frame.top + y),
                      "sleep", "0.1", "click", std::to_string(button)});
}

void EndToEnd::DoubleClick(int x, int y) {
    const Box frame = BrowserFrame();
    fSession.Xdotool({"mousemove", std::to_string(frame.left + x), std::to_string(frame.top + y),
                      "sleep", "0.1", "click", "--repeat", "2", "--delay", "120", "1"});
}

void EndToEnd::Drag(int x0, int y0, int x1, int y1, bool hover) {
    // Read once for the whole drag, so the positions hold only while the window stays where it is.
    const Box frame = BrowserFrame();
    auto at = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", std::to_string(frame.left + x),
                                        std::to_string(frame.top + y), "sleep", "0.03"};
    };
    std::vector<std::string> steps = at(x0, y0);
    // With `hover` the pointer rests longer on the start point before the press.
    steps.insert(steps.end(), {"sleep", hover ? "0.6" : "0.1", "mousedown", "1", "sleep", "0.15"});
    const int distance = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    // From x 10 to 40 the distance is 30, which makes 5 steps: 16, 22, 28, 34 and 40. Multiplying
    // before dividing puts the last one exactly on the target, and a drag shorter than 6 pixels
    // still gets one step.
    const int count = std::max(1, distance / kDragStep);
    for (int i = 1; i <= count; i++) {
        const std::vector<std::string> step =
            at(x0 + (x1 - x0) * i / count, y0 + (y1 - y0) * i / count);
        steps.insert(steps.end(), step.begin(), step.end());
    }
    steps.insert(steps.end(), {"sleep", "0.2", "mouseup", "1"});
    // The whole drag is a single xdotool call, so the button goes down and up within one run.
    fSession.Xdotool(steps);
}

void EndToEnd::Key(const std::string& keys) {
    fSession.Xdotool({"key", "--delay", "60", keys});
}

void EndToEnd::MoveWindow(int x, int y) {
    fSession.Xdotool(
        {"windowmove", std::to_string(fBrowser), std::to_string(x), std::to_string(y)});
}

void EndToEnd::ResizeWindow(int width, int height) {
    fSession.Xdotool(
        {"windowsize", std::to_string(fBrowser), std::to_string(width), std::to_string(height)});
}

// Any shown window other than the browser counts, menu or not; OpenMenuAt therefore compares the
// list before and after its click.
std::vector<WindowId> EndToEnd::MenuWindows() const {
    std::vector<WindowId> menus = fSession.ShownWindows();
    menus.erase(std::remove(menus.begin(), menus.end(), fBrowser), menus.end());
    return menus;
}

EndToEnd::OpenedMenu EndToEnd::OpenMenuAt(int x, int y, int button) {
    OpenedMenu menu;
    const std::vector<WindowId> before = MenuWindows();
    Click(x, y, button);
    if (!WaitUntil("a menu to open", [&] {
            for (const WindowId window : MenuWindows()) {
                if (std::find(before.begin(), before.end(), window) == before.end())
                    menu.window = window;
            }
            return menu.window != 0;
        }))
        return menu;
    // A click opens a menu that stays open: one that closes at once took the
    // click's release for a choice.
    bool closed = false;
    WaitUntil("the menu to show its items", [&] {
        const Look look = Settled();
        const std::vector<WindowId> shown = fSession.ShownWindows();
        closed = std::find(shown.begin(), shown.end(), menu.window) == shown.end();
        // Ends the wait at once, since a closed menu will never show items. The empty item list is
        // reported below.
        if (closed)
            return true;
        menu.frame = fSession.Frame(menu.window);
        menu.items = EndToEndLayout::MenuItems(look.screen.Crop(menu.frame));
        Keep("menu", look);
        return !menu.items.empty();
    });
    if (closed)
        Keep("the menu closed at once", Settled());
    if (menu.items.empty())
        ADD_FAILURE() << "no menu stayed open";
    // The items were found in a picture of the menu alone. Adding the menu's corner makes them
    // screen positions.
    for (Box& item : menu.items)
        item = item.Offset(menu.frame.left, menu.frame.top);
    return menu;
}

EndToEnd::OpenedMenu EndToEnd::OpenMenu(MenuTitle title) {
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    // Titles count from 0: with three shown, 2 is the last valid one and 3 is refused.
    if (int(layout.MenuTitles().size()) <= title) {
        Keep("no menu bar", look);
        ADD_FAILURE() << "the menu bar shows " << layout.MenuTitles().size() << " titles";
        return {};
    }
    const Box where = layout.MenuTitles()[size_t(title)];
    return OpenMenuAt(where.CenterX(), where.CenterY());
}

void EndToEnd::PickItem(const OpenedMenu& menu, int item) {
    // The menu never opened and that failure is already recorded, so no second one is added.
    if (menu.window == 0)
        return;
    if (item >= int(menu.items.size())) {
        ADD_FAILURE() << "the menu has " << menu.items.size() << " items, not " << item + 1;
        return;
    }
    const Box& where = menu.items[size_t(item)];
    // Items are already in screen positions, so xdotool is called directly; Click would add the
    // window's corner once more.
    fSession.Xdotool({"mousemove", std::to_string(where.left + 8), std::to_string(where.CenterY()),
                      "sleep", "0.2", "click", "1"});
    // The next action must not land on a menu that is still open.
    WaitUntil("the menu to close", [&] {
        const std::vector<WindowId> shown = fSession.ShownWindows();
        return std::find(shown.begin(), shown.end(), menu.window) == shown.end();
    });
}

void EndToEnd::PickMenuItem(MenuTitle title, int item) {
    PickItem(OpenMenu(title), item);
}

// Keeps the latest 40 captures: the 41st pushes out the oldest, since the end of a failed test
// tells the most.
void EndToEnd::Keep(const std::string& label, const EndToEndCapture& capture) {
    fKept.emplace_back(label, capture);
    if (fKept.size() > kMaxKept)
        fKept.erase(fKept.begin());
}

void EndToEnd::WriteDiagnosis() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder =
        fs::path(CORVANE_E2E_OUTPUT) / (std::string(test->test_suite_name()) + "." + test->name());
    std::error_code ignored;
    // Clears what an earlier run of the same test left, so old and new captures do not mix.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    Keep("at the end", fSession.Capture(fSession.Screen()));
    int index = 0;
    for (const auto& [label, capture] : fKept) {
        char prefix[16];
        // The number keeps the files in the order they were taken and keeps equal labels apart, as
        // in "00-menu.png" and "01-menu.png".
        std::snprintf(prefix, sizeof(prefix), "%02d-", index++);
        capture.SavePng((folder / (prefix + FileName(label) + ".png")).string());
    }
    std::ofstream(folder / "corvane.log") << fSession.BrowserLog();
    std::cerr << "captures and the program's log are in " << folder.string() << "\n";
}

} // namespace end_to_end
