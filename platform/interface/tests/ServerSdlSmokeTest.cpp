// The SDL2 backend on a real X display (run under xvfb-run): two windows
// open, show presented pixels on the screen and in the composed capture.
#include "ServerFixture.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <private/interface/HeadlessDisplay.h>

#include <DisplayServer.h>
#include <ServerCore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace server_test;
using BPrivate::DisplayServer;

namespace {

// Runs before main(), whose test set-up only asks for headless when nothing
// was chosen yet.
const bool kWantsSdl = [] {
    setenv("CORVANE_DISPLAY", "sdl", 1);
    return true;
}();

uint32 pixel(const BBitmap& bitmap, int32 x, int32 y) {
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    return reinterpret_cast<const uint32*>(bits + ptrdiff_t(y) * bitmap.BytesPerRow())[x];
}

// The output of a shell command, or "" when it fails.
std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        if (pclose(pipe) != 0)
            text.clear();
    }
    return text;
}

// Skips where there is no X display or SDL cannot open it.
class ServerSdlSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kWantsSdl;
        if (const char* reason = sdl_unavailable())
            GTEST_SKIP() << reason;
    }
};

} // namespace

TEST_F(ServerSdlSmoke, TwoWindowsShowWhatTheyPresent) {
    auto& server = DisplayServer::Default();

    TestWindow left(BRect(20, 40, 219, 189));
    TestWindow right(BRect(300, 40, 459, 189));
    left.Fill(0xffff0000u);
    left.Fill(0xff00ff00u, BRect(10, 10, 29, 19));
    right.Fill(0xff0000ffu);
    ASSERT_EQ(BPrivate::headless::WaitForIdle(10000000), B_OK);

    // What SDL really shows in each window.
    BBitmap shown(BRect(0, 0, 199, 149), B_RGB32);
    ASSERT_EQ(server.Core().ReadBack(left.Id(), &shown), B_OK);
    EXPECT_EQ(pixel(shown, 0, 0), 0xffff0000u);
    EXPECT_EQ(pixel(shown, 15, 15), 0xff00ff00u);
    EXPECT_EQ(pixel(shown, 199, 149), 0xffff0000u);
    BBitmap shownRight(BRect(0, 0, 159, 149), B_RGB32);
    ASSERT_EQ(server.Core().ReadBack(right.Id(), &shownRight), B_OK);
    EXPECT_EQ(pixel(shownRight, 80, 80), 0xff0000ffu);

    // The composed capture puts both where the windows are.
    BBitmap screen(BRect(0, 0, 499, 299), B_RGB32);
    ASSERT_EQ(server.ReadScreen(&screen), B_OK);
    const BPoint origin = server.ScreenFrame().LeftTop();
    EXPECT_EQ(pixel(screen, int32(20 - origin.x), int32(40 - origin.y)), 0xffff0000u);
    EXPECT_EQ(pixel(screen, int32(35 - origin.x), int32(55 - origin.y)), 0xff00ff00u);
    EXPECT_EQ(pixel(screen, int32(400 - origin.x), int32(100 - origin.y)), 0xff0000ffu);
    BBitmap window(BRect(0, 0, 159, 149), B_RGB32);
    ASSERT_EQ(server.ReadWindow(right.Id(), &window), B_OK);
    EXPECT_EQ(pixel(window, 159, 149), 0xff0000ffu);
}

TEST_F(ServerSdlSmoke, TheDragImageFollowsThePointerOverOurWindows) {
    auto& server = DisplayServer::Default();
    using namespace BPrivate::headless;

    TestWindow source(BRect(20, 40, 219, 189));
    TestWindow target(BRect(300, 40, 459, 189));
    source.Fill(0xff000000u);
    target.Fill(0xff0000ffu);
    MoveMouse(BPoint(50, 60));
    PressButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(WaitForIdle(10000000), B_OK);

    BBitmap image(BRect(0, 0, 19, 19), B_RGB32);
    std::fill_n(static_cast<uint32*>(image.Bits()), image.BitsLength() / 4, 0xffffffffu);
    BMessage drag('DRAG');
    ASSERT_EQ(
        server.StartDrag(source.Id(), drag, &image, image.Bounds(), BPoint(10, 10), BMessenger()),
        B_OK);
    MoveMouse(BPoint(380, 110));
    ASSERT_EQ(WaitForIdle(10000000), B_OK);

    BBitmap shown(BRect(0, 0, 159, 149), B_RGB32);
    ASSERT_EQ(server.Core().ReadBack(target.Id(), &shown), B_OK);
    // Under the pointer the white image shows over the blue window, half
    // see-through; away from it the window is as presented.
    const uint32 under = pixel(shown, 80, 70);
    EXPECT_GT((under >> 16) & 0xff, 0x40u);
    EXPECT_EQ(pixel(shown, 5, 5), 0xff0000ffu);

    ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(WaitForIdle(10000000), B_OK);
    EXPECT_EQ(target.Got('DRAG').size(), 1u);
    ASSERT_EQ(server.Core().ReadBack(target.Id(), &shown), B_OK);
    EXPECT_EQ(pixel(shown, 80, 70), 0xff0000ffu);
}

// Without a window manager nothing holds a window to its size limits: the
// server puts a window made smaller than its minimum back to that minimum.
TEST_F(ServerSdlSmoke, AWindowMadeSmallerThanItsMinimumIsPutBack) {
    if (output_of("command -v xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    auto& server = DisplayServer::Default();
    auto* looper = new RecordingLooper;
    looper->Run();
    BPrivate::ServerWindowSettings settings;
    settings.frame = BRect(40, 60, 339, 259);
    settings.title = "held to its limits";
    const int32 id = server.CreateWindow(settings, BMessenger(nullptr, looper));
    server.SetSizeLimits(id, 249, 1000, 149, 1000);
    server.Show(id);
    wait_idle();

    const std::string found = output_of("xdotool search --name '^held to its limits$'");
    ASSERT_FALSE(found.empty()) << "the window is on the X display";
    const std::string xid = found.substr(0, found.find('\n'));
    ASSERT_FALSE(output_of("xdotool windowsize " + xid + " 120 90 && echo resized").empty());
    std::string geometry;
    for (int tries = 0; tries < 200; ++tries) {
        wait_idle();
        geometry = output_of("xdotool getwindowgeometry " + xid);
        if (geometry.find("Geometry: 250x150") != std::string::npos)
            break;
        snooze(10000);
    }
    EXPECT_NE(geometry.find("Geometry: 250x150"), std::string::npos) << geometry;
    const auto resized = looper->Got(B_WINDOW_RESIZED);
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(resized.back().message.GetInt32("width", 0), 249);
    EXPECT_EQ(resized.back().message.GetInt32("height", 0), 149);

    server.DestroyWindow(id);
    if (looper->Lock())
        looper->Quit();
}
