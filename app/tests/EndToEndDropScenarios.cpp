// Files that another program drops on the browser, as a desktop's file
// manager drops them through XDND: copied in from another file system with
// the copy window (whose pause, resume and stop act on the copy), moved
// within one, into the shown folder or onto a folder's row, and a name that
// is taken already, which the window asks about. Results are read from the
// screen, the windows' titles and the disk.
#include "EndToEnd.h"

#include "XWindowWatch.h"
#include "XdndTestSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCopyTitle = "File Copy...";
constexpr const char* kMoveTitle = "Move Files...";
constexpr const char* kMoveErrorTitle = "Moving Error";

// Looks at a file that must not change.
constexpr int kSteadyLooks = 8;
constexpr int kSteadyLookMs = 250;
// The least height of a push button.
constexpr int kButtonHeight = 18;
// The progress windows' buttons: in a row at their bottom, 25 pixels wide.
constexpr int kProgressButtonBand = 34;
constexpr int kProgressButtonWidth = 20;
// Alerts' buttons: in a row at their bottom, at least 75 pixels wide.
constexpr int kAlertButtonBand = 40;
constexpr int kAlertButtonWidth = 50;
// Large enough that its copy takes some seconds. The scenario stops it
// early, and nothing of what it wrote is left.
constexpr off_t kLargeSize = off_t(16) << 30;

struct Node {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Node&) const = default;
};

bool NodeOf(const std::string& path, Node* node) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    *node = {st.st_dev, st.st_ino};
    return true;
}

// Bytes that differ from line to line, so that a copy out of order shows.
std::string Sample(size_t size) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < size; i++)
        bytes += "line " + std::to_string(i) + " of the dropped file\n";
    bytes.resize(size);
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// How much of a file is written from its start: the offset of its first
// hole (a copy sizes its file first and fills it in order); -1 when it is
// gone.
int64_t WrittenOf(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    const off_t hole = lseek(file, 0, SEEK_HOLE);
    close(file);
    return int64_t(hole);
}

// The temporary file a copy of `name` writes into folder before it takes
// the name, or empty: a hidden name that starts with the file's own.
std::string PartialOf(const std::string& folder, const std::string& name) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.rfind("." + name + ".", 0) == 0 && leaf.size() > name.size() + 6 &&
            leaf.compare(leaf.size() - 5, 5, ".part") == 0)
            return entry.path().string();
    }
    return {};
}

// The buttons in the lowest `band` rows of a window's capture, left to
// right: frames of ink as tall as a button, each the span between two
// columns inked that tall, closed by a row inked across it (its shadow).
// Buttons side by side share the columns between them.
std::vector<Box> ButtonsIn(const EndToEndCapture& window, int band, int width) {
    const Box bottom =
        window.Clip({0, window.Height() - band, window.Width() - 1, window.Height() - 1});
    if (!bottom.IsValid())
        return {};
    const uint32_t background = window.Background(bottom);
    auto inked = [&](const Box& box) {
        return window.Count(box, [&](uint32_t colour) {
            return ColourDistance(colour, background) > EndToEndCapture::kInkThreshold;
        });
    };
    // Runs of frame columns, as [first, last].
    std::vector<std::pair<int, int>> sides;
    for (int x = bottom.left; x <= bottom.right; x++) {
        if (inked({x, bottom.top, x, bottom.bottom}) < kButtonHeight)
            continue;
        if (!sides.empty() && sides.back().second == x - 1)
            sides.back().second = x;
        else
            sides.emplace_back(x, x);
    }
    std::vector<Box> buttons;
    for (size_t i = 0; i + 1 < sides.size(); i++) {
        const int left = sides[i].first;
        const int right = sides[i + 1].second;
        if (sides[i + 1].first - sides[i].second < width)
            continue;
        // A gap between two buttons has no line across it: a button's
        // shadow is one.
        bool closed = false;
        for (int y = bottom.top; y <= bottom.bottom && !closed; y++)
            closed = inked({left, y, right, y}) * 10 >= (right - left + 1) * 9;
        if (!closed)
            continue;
        Box frame{left, -1, right, -2};
        for (int y = bottom.top; y <= bottom.bottom; y++) {
            if (inked({left, y, left, y}) == 0)
                continue;
            if (frame.top < 0)
                frame.top = y;
            frame.bottom = y;
        }
        buttons.push_back(frame);
    }
    return buttons;
}

class EndToEndDrops : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        fWatch = std::make_unique<x11_test::XWindowWatch>(Session().DisplayName());
        fSource = std::make_unique<x11_test::XdndTestSource>(Session().DisplayName());
        ASSERT_TRUE(fWatch->IsOpen() && fSource->IsOpen());
    }

    void TearDown() override {
        EndToEnd::TearDown();
        fSource.reset();
        fWatch.reset();
        std::error_code ignored;
        if (!fOtherFileSystem.empty())
            fs::remove_all(fOtherFileSystem, ignored);
    }

    // A folder on another file system than the fixture's (the shared
    // memory one), removed with the test; empty when there is none.
    std::string OtherFileSystem() {
        if (fOtherFileSystem.empty()) {
            char pattern[] = "/dev/shm/corvane-e2e-drop-XXXXXX";
            if (mkdtemp(pattern) == nullptr)
                return {};
            fOtherFileSystem = pattern;
        }
        Node folder;
        Node fixture;
        if (!NodeOf(fOtherFileSystem, &folder) || !NodeOf(Session().Fixture(), &fixture) ||
            folder.device == fixture.device)
            return {};
        return fOtherFileSystem;
    }

    // A folder beside the fixture, on its file system.
    std::string SameFileSystem() {
        const std::string folder = Session().Scratch() + "/outside";
        fs::create_directories(folder);
        return folder;
    }

    // Moves the pointer to a point of the browser window with real input,
    // then drops the files there from the other program.
    bool DropAt(int x, int y, const std::vector<std::string>& paths) {
        MoveTo(x, y);
        const x11_test::XdndTestSource::Outcome outcome = fSource->Drop(paths, kDeadline);
        EXPECT_TRUE(outcome.finished) << outcome.error;
        EXPECT_EQ(outcome.requests, 1) << "the browser asked for the files that often";
        return outcome.finished;
    }

    // Where the list has no row: below the last of the fixture's.
    void DropOnEmptySpace(const std::vector<std::string>& paths, int rows = kFixtureRows) {
        const Look look = Settled();
        const EndToEndLayout layout(look.window);
        Keep("before the drop", look);
        DropAt(NameX(layout), layout.Row(rows - 1).bottom + 20, paths);
    }

    // Waits until a window of that title shows; 0 when none did in time.
    WindowId WaitForWindow(const std::string& title) {
        WindowId found = 0;
        WaitUntil("a window \"" + title + "\"", [&] {
            for (const WindowId window : Session().ShownWindows()) {
                if (Session().Title(window) == title)
                    found = window;
            }
            return found != 0;
        });
        return found;
    }

    bool WaitForNoWindow(const std::string& title) {
        return WaitUntil("no window \"" + title + "\"", [&] {
            for (const WindowId window : Session().ShownWindows()) {
                if (Session().Title(window) == title)
                    return false;
            }
            return true;
        });
    }

    // Whether a window of that title was mapped, however briefly.
    bool WaitForMapped(const std::string& title) {
        return WaitUntil("a window \"" + title + "\" to have shown",
                         [&] { return fWatch->CountMapped(title) > 0; });
    }

    void ClickOnScreen(int x, int y) {
        Session().Xdotool(
            {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"});
    }

    // Waits for the next alert of the move window, which has that many
    // buttons, and presses one of them with the pointer.
    bool PressInAlert(int count, int button) {
        WindowId alert = 0;
        std::vector<Box> buttons;
        const bool shown = WaitUntil("an alert with " + std::to_string(count) + " buttons", [&] {
            // The window of an alert answered already may serve the next.
            if (fWatch->CountMapped(kMoveErrorTitle) <= fAnswered)
                return false;
            for (const WindowId window : Session().ShownWindows()) {
                if (Session().Title(window) != kMoveErrorTitle)
                    continue;
                const EndToEndCapture look = CaptureOf(window);
                buttons = ButtonsIn(look, kAlertButtonBand, kAlertButtonWidth);
                if (int(buttons.size()) == count) {
                    Keep("alert", look);
                    alert = window;
                    return true;
                }
            }
            return false;
        });
        if (!shown)
            return false;
        fAnswered++;
        const Box frame = Session().Frame(alert);
        const Box& pressed = buttons[size_t(button)];
        ClickOnScreen(frame.left + pressed.CenterX(), frame.top + pressed.CenterY());
        return true;
    }

    EndToEndCapture CaptureOf(WindowId window) {
        return Session().Capture(Session().Frame(window));
    }

    std::unique_ptr<x11_test::XWindowWatch> fWatch;
    std::unique_ptr<x11_test::XdndTestSource> fSource;

private:
    std::string fOtherFileSystem;
    // How many alerts were answered.
    int fAnswered = 0;
};

TEST_F(EndToEndDrops, AFileOfAnotherFileSystemDroppedOnTheFolderIsCopiedIntoIt) {
    const std::string outside = OtherFileSystem();
    if (outside.empty())
        GTEST_SKIP() << "/dev/shm is no other file system than the fixture's";
    // dropped.txt comes after café.txt.
    const std::string bytes = Sample(32 << 20);
    const std::string source = outside + "/dropped.txt";
    WriteBytes(source, bytes);
    if (!OpenBrowser() || !MakeRoom())
        return;
    const std::vector<Ink> names = EndToEndLayout(Settled().window).Names();

    DropOnEmptySpace({source});
    EXPECT_TRUE(WaitForMapped(kCopyTitle));
    const int at = kCafeRow + 1;
    EXPECT_TRUE(WaitFor("the copy's row", [&](const auto&, const EndToEndLayout& l) {
        const std::vector<Ink> shown = l.Names();
        return l.CountRows() == kFixtureRows + 1 && SameNames(shown, WithOneAt(names, at, shown));
    }));
    const std::string copy = FixturePath("dropped.txt");
    EXPECT_TRUE(WaitUntil("the copy on disk", [&] { return FileContents(copy) == bytes; }));
    EXPECT_TRUE(WaitForNoWindow(kCopyTitle));
    EXPECT_EQ(FileContents(source), bytes) << "a copy leaves the original";
    EXPECT_EQ(fWatch->CountMapped(kMoveTitle), 0);
}

TEST_F(EndToEndDrops, AFileOfTheSameFileSystemDroppedOnAFolderRowMovesIntoThatFolder) {
    const std::string outside = SameFileSystem();
    const std::string bytes = Sample(300);
    const std::string source = outside + "/moved.txt";
    WriteBytes(source, bytes);
    Node before;
    ASSERT_TRUE(NodeOf(source, &before));
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    const std::vector<Ink> names = layout.Names();

    DropAt(NameX(layout), layout.Row(kArchiveRow).CenterY(), {source});
    const std::string moved = FixturePath("archive/moved.txt");
    ASSERT_TRUE(
        WaitUntil("the file in archive/", [&] { return Exists(moved) && !Exists(source); }));
    Node after;
    ASSERT_TRUE(NodeOf(moved, &after));
    EXPECT_EQ(after, before) << "the file was copied, not moved";
    EXPECT_EQ(FileContents(moved), bytes);
    EXPECT_FALSE(Exists(FixturePath("moved.txt")));
    EXPECT_EQ(fWatch->CountMapped(kCopyTitle), 0);
    EXPECT_TRUE(WaitForNoWindow(kMoveTitle));
    // The folder's row stays closed and nothing joined the shown folder.
    EXPECT_TRUE(WaitFor("the list as it was", [&](const auto&, const EndToEndLayout& l) {
        return SameNames(l.Names(), names);
    }));
}

TEST_F(EndToEndDrops, AMoveOntoATakenNameAsksAndTheAnswerHolds) {
    const std::string outside = SameFileSystem();
    // The replace question's buttons from the left: "Don't replace",
    // "Replace", "Replace All"; a declined move is then reported, with
    // "Continue" and "Abort".
    enum { kDontReplace, kReplace, kReplaceAll };
    struct Case {
        const char* name;
        int answer;
        bool replaced;
    };
    const Case cases[] = {{"notes.txt", kReplace, true}, {"café.txt", kDontReplace, false}};
    if (!OpenBrowser() || !MakeRoom())
        return;
    const std::vector<Ink> names = EndToEndLayout(Settled().window).Names();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = outside + "/" + c.name;
        const std::string target = FixturePath(c.name);
        const std::string bytes = "from outside: " + std::string(c.name) + "\n";
        WriteBytes(source, bytes);
        const std::string kept = FileContents(target);
        Node moving;
        ASSERT_TRUE(NodeOf(source, &moving));

        DropOnEmptySpace({source});
        ASSERT_TRUE(PressInAlert(3, c.answer));
        if (!c.replaced) {
            ASSERT_TRUE(PressInAlert(2, 0));
        }
        EXPECT_TRUE(WaitForNoWindow(kMoveErrorTitle));
        EXPECT_TRUE(WaitForNoWindow(kMoveTitle));
        Node now;
        ASSERT_TRUE(NodeOf(target, &now));
        if (c.replaced) {
            EXPECT_EQ(FileContents(target), bytes);
            EXPECT_EQ(now, moving) << "the file was not moved";
            EXPECT_FALSE(Exists(source));
        } else {
            EXPECT_EQ(FileContents(target), kept);
            EXPECT_EQ(FileContents(source), bytes) << "the declined file changed";
        }
    }
    EXPECT_TRUE(WaitFor("the same rows", [&](const auto&, const EndToEndLayout& l) {
        return SameNames(l.Names(), names);
    }));
}

TEST_F(EndToEndDrops, TheCopyWindowPausesResumesAndStopsTheCopyOfALargeFile) {
    const std::string outside = OtherFileSystem();
    if (outside.empty())
        GTEST_SKIP() << "/dev/shm is no other file system than the fixture's";
    // Holes cost the shared memory nothing; the copy writes every byte.
    const std::string source = outside + "/large.bin";
    std::ofstream(source, std::ios::binary).close();
    ASSERT_EQ(truncate(source.c_str(), kLargeSize), 0);
    if (!OpenBrowser() || !MakeRoom())
        return;

    DropOnEmptySpace({source});
    const WindowId window = WaitForWindow(kCopyTitle);
    ASSERT_NE(window, 0u);
    std::string partial;
    ASSERT_TRUE(WaitUntil("the copy's temporary file", [&] {
        partial = PartialOf(Session().Fixture(), "large.bin");
        return !partial.empty();
    }));
    const EndToEndCapture look = CaptureOf(window);
    Keep("the copy window", look);
    // "pause/play", then "stop".
    const std::vector<Box> buttons = ButtonsIn(look, kProgressButtonBand, kProgressButtonWidth);
    ASSERT_EQ(buttons.size(), 2u);
    const Box frame = Session().Frame(window);
    auto press = [&](const Box& button) {
        ClickOnScreen(frame.left + button.CenterX(), frame.top + button.CenterY());
    };

    press(buttons[0]);
    int64_t held = -1;
    ASSERT_TRUE(WaitUntil("the copy to pause", [&] {
        const int64_t now = WrittenOf(partial);
        const bool steady = now == held;
        held = now;
        return steady;
    }));
    ASSERT_GT(held, 0);
    for (int i = 0; i < kSteadyLooks; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSteadyLookMs));
        ASSERT_EQ(WrittenOf(partial), held) << "the paused copy went on";
    }
    Keep("paused", Session().Capture(frame));

    press(buttons[0]);
    EXPECT_TRUE(WaitUntil("the copy to go on", [&] { return WrittenOf(partial) > held; }));

    press(buttons[1]);
    EXPECT_TRUE(WaitForNoWindow(kCopyTitle));
    EXPECT_TRUE(WaitUntil("nothing of the copy left", [&] {
        return PartialOf(Session().Fixture(), "large.bin").empty() &&
               !Exists(FixturePath("large.bin"));
    }));
    EXPECT_EQ(fs::file_size(source), uintmax_t(kLargeSize)) << "the original changed";
}

TEST_F(EndToEndDrops, AFileDroppedOnTheFolderThatHoldsItStaysAndTheStatusLineSaysWhy) {
    const std::string notes = FixturePath("notes.txt");
    Node before;
    ASSERT_TRUE(NodeOf(notes, &before));
    if (!OpenBrowser())
        return;
    ASSERT_EQ(EndToEndLayout(Settled().window).MessagePixels(), 0);

    DropOnEmptySpace({notes});
    EXPECT_TRUE(WaitFor("a whole message in the status line", [](const EndToEndCapture& window,
                                                                 const EndToEndLayout& l) {
        return l.MessagePixels() > 20 && l.MessageBounds().right < window.Width() - 4;
    }));
    Keep("the message", Settled());
    Node after;
    EXPECT_TRUE(NodeOf(notes, &after));
    EXPECT_EQ(after, before) << "the file moved";
    EXPECT_EQ(fWatch->CountMapped(kMoveTitle), 0);
    EXPECT_EQ(fWatch->CountMapped(kCopyTitle), 0);
}

TEST_F(EndToEndDrops, PasteWithNothingToPasteSaysWhy) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    ASSERT_EQ(EndToEndLayout(look.window).MessagePixels(), 0);
    // Edit: Cut, Copy, Paste, Select All, Select Next, Select Previous.
    PickMenuItem(kEditMenu, 2);
    EXPECT_TRUE(WaitFor("a message in the status line", [](const auto&, const EndToEndLayout& l) {
        return l.MessagePixels() > 20;
    }));
    const Look after = Settled();
    Keep("the message", after);
    EXPECT_EQ(EndToEndLayout(after.window).CountRows(), kFixtureRows);
}

} // namespace
} // namespace end_to_end
