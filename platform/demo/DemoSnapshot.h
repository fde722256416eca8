// The --snapshot run of a window demo: given "--snapshot out.png", the demo
// draws its window on the headless display, saves it as out.png and quits,
// so that a test checks the demo without a person. The demo's application
// owns one and hands it its arguments, its window once shown, and its
// messages. The save waits on a timer and then for the display to go idle,
// so the window has drawn everything it was asked to first.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>

class BApplication;
class BLooper;
class BMessage;
class BWindow;

class DemoSnapshot {
public:
    // `program` names the demo in what it prints; it must outlive this.
    explicit DemoSnapshot(const char* program);

    // Takes the path of "--snapshot <path>" from the application's arguments.
    void ArgvReceived(int32 argc, char** argv);

    // Called once `window`, the one to save, shows: when a snapshot was
    // asked for, has `application` sent the request a moment later.
    void ReadyToRun(BApplication* application, BWindow* window);

    // Answers whether `message` is that request; if so, saves the window,
    // calls `more` (if given) with the path for any further pictures the
    // demo takes, and then asks the application to quit.
    bool MessageReceived(const BMessage* message,
                         const std::function<void(const std::string& path)>& more = {});

    // Saves what `window` (a BWindow) last presented as a PNG at `path` and
    // says so on stdout, or that it could not on stderr.
    status_t Save(const BLooper* window, const std::string& path) const;

private:
    const char* fProgram;              // borrowed, see the constructor
    std::string fPath;                 // empty: no snapshot asked for
    BApplication* fApplication = NULL; // the demo's, set by ReadyToRun
    BWindow* fWindow = NULL;           // the demo's, set by ReadyToRun
};
