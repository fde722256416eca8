// Helpers for the toolkit's control and form tests: a shown window that
// records the messages its views send, real pointer input through the
// headless display server, and the window's presented pixels.
#pragma once

#include <GraphicsDefs.h>
#include <Message.h>
#include <Point.h>
#include <Rect.h>
#include <Window.h>

#include <functional>
#include <mutex>
#include <vector>

class BBitmap;
class BView;

namespace control_window {

// What a recorded message carried.
struct Sent {
    uint32 what;
    int32 value; // "be:value", or -1 when absent
};

// Records the messages whose code starts with a lower-case letter (the
// tests' own codes) and passes the window's own traffic on.
class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame);
    void MessageReceived(BMessage* message) override;
    std::vector<Sent> Messages() const;
    void Clear();

private:
    mutable std::mutex fMutex;
    std::vector<Sent> fSent;
};

// A recording window shown for one test and quit when it ends. Input is
// scripted through the display server, so grabs and transits are real.
class ShownWindow {
public:
    explicit ShownWindow(BRect frame = BRect(100, 100, 499, 399));
    ~ShownWindow();

    RecordingWindow* Get() const { return fWindow; }
    RecordingWindow* operator->() const { return fWindow; }
    // Adds the view to the window's top view (under its lock).
    void Add(BView* view);
    void Locked(const std::function<void()>& work);
    // Every message posted so far has been handled and drawn.
    void Sync();
    // A point of view (its own coordinates) on the screen.
    BPoint OnScreen(BView* view, BPoint where);

    void MoveTo(BPoint screen);
    void Press(BPoint screen);
    void Release();
    void Click(BPoint screen);
    // The messages recorded so far, after a round trip.
    std::vector<Sent> Messages();

    // The colour the window shows at a point of its own coordinates.
    rgb_color PixelAt(BPoint windowPoint);

private:
    RecordingWindow* fWindow; // owned until Quit
};

bool SameColor(rgb_color a, rgb_color b);

// A bitmap of one colour (B_RGB32), for telling pictures apart on screen.
BBitmap* SolidBitmap(BRect bounds, rgb_color color);

} // namespace control_window
