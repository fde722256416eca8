// Helpers for the control tests: a shown window that records the messages
// its controls send, with input posted as the display server would.
#pragma once

#include "ViewFixture.h"

#include <Message.h>
#include <Window.h>

#include <mutex>
#include <string>
#include <vector>

namespace control_test {

// What a recorded message carried.
struct Sent {
    uint32 what;
    int32 value;  // "be:value", or -1 when absent
    int32 notify; // "be:notify", or 0 when absent
    bool hasSource;
    bool hasWhen;
};

// Records the messages whose code starts with a lower-case letter (the
// tests' own codes), leaving the window's own traffic alone.
class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame);
    void MessageReceived(BMessage* message) override;
    std::vector<Sent> Messages() const;
    std::vector<uint32> Codes() const;
    void Clear();

private:
    mutable std::mutex fMutex;
    std::vector<Sent> fSent;
};

// A shown recording window; the window and its views are driven from the
// test thread with posted input and read under its lock.
class ControlHarness {
public:
    ControlHarness();
    // Adds the view to the window (under its lock).
    void Add(BView* view);
    void Activate();
    void Press(BPoint where);
    void Drag(BPoint where);
    void Release(BPoint where);
    void Click(BPoint where);
    void Key(const char* bytes, uint32 modifiers = 0);
    void Focus(BView* view);
    void Sync() { fWindow.Sync(); }
    void Locked(const std::function<void()>& work) { fWindow.Locked(work); }
    rgb_color Pixel(int32 x, int32 y) { return fWindow.Pixel(x, y); }
    RecordingWindow* Window() const { return fRecording; }
    // What the controls sent, after a round trip through the window's queue
    // (a message a control sent while handling input is queued behind the
    // input's own round trip).
    std::vector<Sent> Messages();
    std::vector<uint32> Codes();
    void Clear() { fRecording->Clear(); }

private:
    RecordingWindow* fRecording; // owned by fWindow
    view_test::TestWindow fWindow;
};

} // namespace control_test
