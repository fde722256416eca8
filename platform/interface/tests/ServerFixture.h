// Helpers for the display server's tests: a looper that records what the
// server posts to it (and acknowledges it, as a window does), and windows
// made of such loopers.
#pragma once

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <DisplayServer.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace server_test {

struct Received {
    BMessage message;
    BMessenger returnAddress;
};

// Records every message; B_QUIT_REQUESTED too, without quitting.
class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY);

    void DispatchMessage(BMessage* message, BHandler* handler) override;

    // Copies of what arrived with that what (0: everything but server syncs).
    std::vector<Received> Got(uint32 what = 0) const;
    void Clear();

private:
    mutable std::mutex fMutex;
    std::vector<Received> fReceived;
};

// A shown server window whose target is a running RecordingLooper; both
// go away with it.
class TestWindow {
public:
    TestWindow(BRect frame, uint32 feel = 0, uint32 flags = 0,
               int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~TestWindow();

    int32 Id() const { return fId; }
    RecordingLooper& Looper() const { return *fLooper; }
    std::vector<Received> Got(uint32 what = 0) const { return fLooper->Got(what); }
    void Clear() { fLooper->Clear(); }
    // Presents a solid colour (a B_RGB32 word) over the whole window.
    void Fill(uint32 color, BRect area = BRect());

    BRect frame;

private:
    RecordingLooper* fLooper; // owned: quit in the destructor
    int32 fId;
};

// Puts the pointer and keys back to rest, so each test starts the same.
void reset_input();

// Fails the test when the server does not go idle in time.
void wait_idle();

// Why the SDL backend cannot be tried here (no X display, or SDL could not
// open it), or NULL when it can. The executable asks for SDL
// (CORVANE_DISPLAY=sdl) before main().
const char* sdl_unavailable();

} // namespace server_test
