// Helpers for the view and window tests: a log the window thread writes and
// the test reads, a view that logs its hooks, and a shown window that is
// quit at the end of the test.
#pragma once

#include <GraphicsDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace view_test {

class EventLog {
public:
    void Add(const std::string& entry);
    std::vector<std::string> Entries() const;
    // The entries that start with prefix.
    std::vector<std::string> Matching(const std::string& prefix) const;
    void Clear();

private:
    mutable std::mutex fMutex;
    std::vector<std::string> fEntries;
};

std::string TransitName(uint32 transit);

// Logs "name:Hook" (with details for the input hooks) and, in Draw, fills
// the update rect with fill (unless fill's alpha is 0) and then calls draw.
class RecordingView : public BView {
public:
    RecordingView(BRect frame, const char* name, EventLog* log,
                  uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                  uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS);

    void AttachedToWindow() override;
    void AllAttached() override;
    void DetachedFromWindow() override;
    void AllDetached() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameMoved(BPoint where) override;
    void FrameResized(float width, float height) override;
    void Pulse() override;
    void MessageReceived(BMessage* message) override;

    rgb_color fill = make_color(0, 0, 0, 0);
    std::function<void(BView*, BRect)> draw;
    std::function<void(BView*, BPoint)> mouseDown;
    // Messages with these codes are taken (and logged); others pass up.
    std::vector<uint32> handled;
    bool passKeysUp = false;
    std::vector<BRect> updateRects; // written on the window thread

private:
    EventLog* fLog; // borrowed; outlives the view
};

// A window shown for a test and quit when the test ends.
class TestWindow {
public:
    explicit TestWindow(BRect frame = BRect(100, 100, 299, 199), uint32 flags = 0,
                        const char* title = "test");
    // Takes a window made by the test (not yet shown).
    explicit TestWindow(BWindow* window);
    ~TestWindow();

    BWindow* operator->() const { return fWindow; }
    BWindow* Get() const { return fWindow; }
    // Shows the window and waits until it has handled its first update.
    void Show();
    // A round trip through the window's queue: everything posted before has
    // been handled, drawn and presented.
    void Sync();
    void Locked(const std::function<void()>& work);
    rgb_color Pixel(int32 x, int32 y);
    // Posts a message as the display server would.
    void Post(const BMessage& message);

private:
    BWindow* fWindow; // owned until Quit
};

// A window that logs its hooks and the messages that reach it.
class LoggingWindow : public BWindow {
public:
    LoggingWindow(BRect frame, EventLog* log, uint32 flags = 0);

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void FrameMoved(BPoint where) override;
    void FrameResized(float width, float height) override;
    void WindowActivated(bool active) override;

    bool allowQuit = true;

private:
    EventLog* fLog; // borrowed; outlives the window
};

// A B_MOUSE_* message as the server posts it; where in window coordinates.
BMessage MouseMessage(uint32 what, BPoint where, uint32 buttons = 0, int32 transit = B_INSIDE_VIEW);
BMessage KeyMessage(const char* bytes, uint32 modifiers = 0, int32 key = 0);

bool SameColor(rgb_color a, rgb_color b);

} // namespace view_test
