// The desktop clipboard through the SDL2 backend on a real X display (run
// under xvfb-run): text set by the clipboard link is what X offers, and
// be_clipboard reads it back.
#include <Clipboard.h>
#include <DisplayServer.h>
#include <Message.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using BPrivate::DisplayServer;

namespace {

// Runs before main(), whose test set-up only asks for headless when nothing
// was chosen yet.
const bool kWantsSdl = [] {
    setenv("CORVANE_DISPLAY", "sdl", 1);
    return true;
}();

std::string clipboard_text(BClipboard& clipboard) {
    std::string text;
    if (!clipboard.Lock())
        return text;
    const void* data = nullptr;
    ssize_t size = 0;
    if (clipboard.Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
        text.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    clipboard.Unlock();
    return text;
}

TEST(ServerSdlClipboardTest, TextGoesToTheDesktopAndBack) {
    (void)kWantsSdl;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display";
    DisplayServer& server = DisplayServer::Default();
    if (server.IsHeadless())
        GTEST_SKIP() << "SDL could not open the display";

    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    clipboard.Clear();
    const std::string path = "/home/user/Documents/r\xC3\xA9sum\xC3\xA9.txt";
    clipboard.Data()->AddData("text/plain", B_MIME_TYPE, path.data(),
                              static_cast<ssize_t>(path.size()));
    ASSERT_EQ(clipboard.Commit(), B_OK);
    clipboard.Unlock();
    std::string desktop;
    ASSERT_EQ(server.GetClipboardText(&desktop), B_OK);
    EXPECT_EQ(desktop, path);

    ASSERT_EQ(server.SetClipboardText("/tmp/from another program"), B_OK);
    EXPECT_EQ(clipboard_text(clipboard), "/tmp/from another program");
}

} // namespace
