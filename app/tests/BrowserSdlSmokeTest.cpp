// The browser window on the SDL2 backend (run under xvfb-run): a window on
// a real folder shows its rows in the composed screen capture.
#include "BrowserWindowFixture.h"

#include <Bitmap.h>
#include <ListItem.h>
#include <Screen.h>
#include <private/interface/HeadlessDisplay.h>

// The display server itself is the interface kit's internal; only whether
// SDL opened a display is asked of it.
#include <../private/DisplayServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "MyWindow.h"
#include "OutlineEntryListView.h"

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

} // namespace
