// The browser window on the SDL2 backend (run under xvfb-run): a window on
// a real folder shows its rows in the composed screen capture, the Parents
// menu chosen with the real pointer shows the parent folder, and a file
// that another X program drops on it through XDND arrives.
#include "BrowserWindowFixture.h"

#include <Bitmap.h>
#include <Entry.h>
#include <ListItem.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <MessageFilter.h>
#include <Path.h>
#include <Screen.h>
#include <private/interface/HeadlessDisplay.h>

// The display server itself is the interface kit's internal; only whether
// SDL opened a display is asked of it.
#include <../private/DisplayServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../../platform/interface/tests/SdlInputSupport.h"
#include "ActionWindows.h"
#include "MyWindow.h"
#include "OutlineEntryListView.h"
#include "XWindowWatch.h"
#include "XdndTestSource.h"

using namespace browser_test;

namespace {

// Runs before main(), whose set-up asks for headless only when nothing was
// chosen yet.
const bool kWantsSdl = [] {
    setenv("CORVANE_DISPLAY", "sdl", 1);
    return true;
}();

uint32 Pixel(const BBitmap& bitmap, int32 x, int32 y) {
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    return reinterpret_cast<const uint32*>(bits + ptrdiff_t(y) * bitmap.BytesPerRow())[x] &
           0xffffffu;
}

// The number of distinct colours in a rectangle of the capture.
int32 CountColours(const BBitmap& bitmap, BRect rect) {
    std::vector<uint32> seen;
    for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
        for (int32 x = int32(rect.left); x <= int32(rect.right); x++) {
            const uint32 colour = Pixel(bitmap, x, y);
            if (std::find(seen.begin(), seen.end(), colour) == seen.end())
                seen.push_back(colour);
        }
    }
    return static_cast<int32>(seen.size());
}

class BrowserSdlSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kWantsSdl;
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X display";
        if (BPrivate::DisplayServer::Default().IsHeadless())
            GTEST_SKIP() << "SDL could not open the display";
    }
};

TEST_F(BrowserSdlSmoke, TheWindowShowsTheFolderRows) {
    FixtureFolder folder;
    for (const char* name : {"first.txt", "second.txt", "third.txt"})
        folder.Make(name, 4);
    MyWindow::ResetCascade();
    ShownBrowser window(folder.Path().c_str());
    ASSERT_TRUE(window.WaitRows({"first.txt", "second.txt", "third.txt"}));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kTimeout), B_OK);

    BRect firstRow;
    BRect empty;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        ASSERT_NE(list, nullptr);
        firstRow = list->ConvertToScreen(list->ItemFrame(0));
        BRect last = list->ItemFrame(list->CountItems() - 1);
        empty = list->ConvertToScreen(
            BRect(last.left, last.bottom + 10, last.right, last.bottom + 10 + last.Height()));
        empty = empty & list->ConvertToScreen(list->Bounds());
    });
    const BRect screen = BPrivate::DisplayServer::Default().ScreenFrame();
    BBitmap capture(BRect(0, 0, screen.Width(), screen.Height()), B_RGB32);
    ASSERT_EQ(BPrivate::headless::ReadScreenPixels(&capture), B_OK);
    firstRow.OffsetBy(-screen.left, -screen.top);
    empty.OffsetBy(-screen.left, -screen.top);
    ASSERT_TRUE(firstRow.IsValid());
    ASSERT_TRUE(capture.Bounds().Contains(firstRow));
    // A row holds an icon and text in several shades; the list below the
    // rows is plain.
    EXPECT_GT(CountColours(capture, firstRow), 4);
    if (empty.IsValid() && capture.Bounds().Contains(empty)) {
        EXPECT_LE(CountColours(capture, empty), 2);
    }
}

// A folder on the shared-memory file system, removed with the object;
// empty when there is none.
class SharedMemoryFolder {
public:
    SharedMemoryFolder() {
        char pattern[] = "/dev/shm/corvane-drop-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
    }
    ~SharedMemoryFolder() {
        std::error_code ignored;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

constexpr size_t kDroppedSize = 32 << 20;

dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// Notes the paths of the refs of every drop the window receives, and lets
// the drop go on to its view.
class DropRecorder : public BMessageFilter {
public:
    DropRecorder() : BMessageFilter(B_SIMPLE_DATA) {}

    filter_result Filter(BMessage* message, BHandler**) override {
        if (!message->WasDropped())
            return B_DISPATCH_MESSAGE;
        std::lock_guard<std::mutex> lock(fLock);
        entry_ref ref;
        for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
            BPath path(&ref);
            fPaths.emplace_back(path.InitCheck() == B_OK ? path.Path() : "");
        }
        return B_DISPATCH_MESSAGE;
    }
    std::vector<std::string> Paths() const {
        std::lock_guard<std::mutex> lock(fLock);
        return fPaths;
    }

private:
    mutable std::mutex fLock;
    std::vector<std::string> fPaths;
};

} // namespace

// Another program drops a file of another file system on the list below
// its rows: the drop arrives as the file's ref, a copy window shows, and
// the copy's row joins the list.
TEST_F(BrowserSdlSmoke, AFileDroppedFromAnotherProgramIsCopiedIn) {
    FixtureFolder folder;
    folder.Make("first.txt", 4);
    SharedMemoryFolder outside;
    if (outside.Path().empty() || DeviceOf(outside.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "/dev/shm is no other file system than " << folder.Path();
    const std::string dropped = outside.Path() + "/dropped.txt";
    // Large enough that the copy window has shown before the copy ends.
    std::string bytes;
    for (int i = 0; bytes.size() < kDroppedSize; i++)
        bytes += "line " + std::to_string(i) + " from another program\n";
    std::ofstream(dropped, std::ios::binary) << bytes;

    x11_test::XWindowWatch watch;
    x11_test::XdndTestSource source;
    ASSERT_TRUE(watch.IsOpen() && source.IsOpen());
    // As the application does when it starts.
    install_action_windows();
    MyWindow::ResetCascade();
    ShownBrowser window(folder.Path().c_str());
    ASSERT_TRUE(window.WaitRows({"first.txt"}));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kTimeout), B_OK);
    auto* recorder = new DropRecorder();
    BRect empty;
    window.Locked([&] {
        window->AddCommonFilter(recorder);
        KOutlineEntryListView* list = window.List();
        ASSERT_NE(list, nullptr);
        const BRect last = list->ItemFrame(list->CountItems() - 1);
        empty = list->ConvertToScreen(
            BRect(last.left + 30, last.bottom + 20, last.left + 40, last.bottom + 30));
    });

    const x11_test::XdndTestSource::Outcome outcome =
        source.DropAt(int(empty.left), int(empty.top), {dropped}, 10);
    ASSERT_TRUE(outcome.finished) << outcome.error;
    EXPECT_EQ(outcome.requests, 1);
    ASSERT_TRUE(window.WaitFor([&] { return !recorder->Paths().empty(); }));
    EXPECT_EQ(recorder->Paths(), std::vector<std::string>{dropped});
    EXPECT_TRUE(window.WaitRows({"dropped.txt", "first.txt"}));
    EXPECT_TRUE(window.WaitFor([&] { return watch.CountMapped("File Copy...") > 0; }));
    std::ifstream copy(folder.PathOf("dropped.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), bytes);
}

namespace {

// A click of the real pointer at a point of the screen.
bool ClickAt(BPoint where) {
    return sdl_input::Xdotool(
        {"mousemove", std::to_string(int(where.x)), std::to_string(int(where.y)), "click", "1"});
}

} // namespace

TEST_F(BrowserSdlSmoke, ParentsShowsTheParentFolder) {
    FixtureFolder folder;
    folder.Make("inside.txt", 4);
    folder.Make("sub/");
    folder.Make("sub/leaf.txt", 4);
    MyWindow::ResetCascade();
    ShownBrowser window(folder.PathOf("sub").c_str());
    ASSERT_TRUE(window.WaitRows({"leaf.txt"}));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kTimeout), B_OK);

    BPoint title;
    BMenu* parents = nullptr;
    window.Locked([&] {
        BMenuBar* bar = window->MainMenuBar();
        BMenuItem* item = bar->FindItem("Parents");
        ASSERT_NE(item, nullptr);
        parents = item->Submenu();
        const BRect frame = item->Frame();
        title = bar->ConvertToScreen(
            BPoint(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2));
    });
    ASSERT_NE(parents, nullptr);
    ASSERT_TRUE(ClickAt(title));
    // The menu opens in a window of its own; its first item is the parent.
    BPoint first;
    ASSERT_TRUE(sdl_input::WaitUntil([&] {
        BWindow* shown = parents->Window();
        if (shown == nullptr || !shown->Lock())
            return false;
        bool ready = false;
        if (parents->Window() == shown && parents->CountItems() > 0) {
            const BRect frame = parents->ItemAt(0)->Frame();
            first = parents->ConvertToScreen(
                BPoint(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2));
            ready = true;
        }
        shown->Unlock();
        return ready;
    }));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kTimeout), B_OK);
    ASSERT_TRUE(ClickAt(first));
    EXPECT_TRUE(window.WaitFor([&] { return std::string(window->Title()) == folder.Path(); }));
    EXPECT_TRUE(window.WaitRows({"inside.txt", "sub"}));
    // The menu is gone before the next test drives the pointer.
    EXPECT_TRUE(sdl_input::WaitUntil([&] { return parents->Window() == nullptr; }));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kTimeout), B_OK);
}
