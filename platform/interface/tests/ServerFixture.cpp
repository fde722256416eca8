/*
 * Connects tests to the display server: a window is created with a looper as its target, the
 * looper's thread copies what the server sends into a list, and the test reads that list under the
 * same mutex. Dispatched messages are also acknowledged to the server, which lets a wait for idle
 * finish. Tests therefore send input, call wait_idle and then look at what was recorded.
 */
#include "ServerFixture.h"

#include <InterfaceDefs.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace server_test {

RecordingLooper::RecordingLooper(int32 capacity)
    : BLooper("recorder", B_NORMAL_PRIORITY, capacity) {}

void RecordingLooper::DispatchMessage(BMessage* message, BHandler*) {
    if (message->what != BPrivate::kMsgServerSync) {
        std::lock_guard<std::mutex> lock(fMutex);
        fReceived.push_back(Received{*message, message->ReturnAddress()});
    }
    // Comes after the recording, so that a message the server counts as handled can already be
    // found by Got. Server syncs are acknowledged too, though they are not kept.
    BPrivate::DisplayServer::Default().NoteHandled(message);
}

std::vector<Received> RecordingLooper::Got(uint32 what) const {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<Received> found;
    for (const Received& received : fReceived) {
        if (what == 0 || received.message.what == what)
            found.push_back(received);
    }
    return found;
}

void RecordingLooper::Clear() {
    std::lock_guard<std::mutex> lock(fMutex);
    fReceived.clear();
}

TestWindow::TestWindow(BRect frame, uint32 feel, uint32 flags, int32 capacity)
    : frame(frame), fLooper(new RecordingLooper(capacity)) {
    fLooper->Run();
    BPrivate::ServerWindowSettings settings;
    settings.frame = frame;
    settings.title = "test";
    settings.feel = feel;
    settings.flags = flags;
    auto& server = BPrivate::DisplayServer::Default();
    fId = server.CreateWindow(settings, BMessenger(nullptr, fLooper));
    server.Show(fId);
}

TestWindow::~TestWindow() {
    // The server window goes before the looper it targets. Quit needs the lock and deletes the
    // looper.
    BPrivate::DisplayServer::Default().DestroyWindow(fId);
    if (fLooper->Lock())
        fLooper->Quit();
}

void TestWindow::Fill(uint32 color, BRect area) {
    // BRect edges are inclusive: a frame from 100 to 299 has an IntegerWidth of 199 but covers 200
    // pixels.
    const int32 width = frame.IntegerWidth() + 1;
    const int32 height = frame.IntegerHeight() + 1;
    std::vector<uint32> pixels(size_t(width) * height, color);
    // A default BRect is invalid and selects the whole window, in coordinates that start at its
    // own corner.
    if (!area.IsValid())
        area = BRect(0, 0, float(width - 1), float(height - 1));
    BPrivate::DisplayServer::Default().Present(fId, reinterpret_cast<const uint8*>(pixels.data()),
                                               width * 4, width, height, area);
}

void reset_input() {
    using namespace BPrivate::headless;
    // Buttons are released before the pointer moves, because a move with a button held still
    // belongs to the window that got the press.
    uint32 buttons = 0;
    get_mouse(nullptr, &buttons);
    if (buttons != 0)
        ReleaseButtons(buttons);
    SetModifiers(0);
    MoveMouse(BPoint(-100, -100));
    wait_idle();
}

void wait_idle() {
    ASSERT_EQ(BPrivate::headless::WaitForIdle(10000000), B_OK);
}

const char* sdl_unavailable() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "no X display";
    if (BPrivate::DisplayServer::Default().IsHeadless())
        return "SDL could not open the display";
    return NULL;
}

} // namespace server_test
