// Hooks of BApplication for the kits built over the app kit and for tests.
//
// The interface kit registers a window list so that quitting the application
// asks every window first; tests give the arguments Run() hands ArgvReceived
// instead of the process's own command line.
#pragma once

#include <Application.h>

#include <functional>
#include <string>
#include <vector>

class BWindow;

namespace BPrivate {

// Hooks the interface kit installs once at start-up; empty ones do nothing.
struct ApplicationWindowHooks {
    // Called on B_QUIT_REQUESTED before the application's QuitRequested():
    // answers false when a window refuses to quit (the quit is abandoned).
    std::function<bool()> quitWindows;
    // The number of windows, and the window at an index (NULL past the end).
    std::function<int32()> countWindows;
    std::function<BWindow*(int32)> windowAt;
};

// How the interface kit shows a cursor (BApplication::SetCursor).
struct ApplicationCursorHooks {
    std::function<void(const void* record)> setRecord;
    std::function<void(const BCursor* cursor)> setCursor;
};

class ApplicationAccess {
public:
    static void SetCursorHooks(ApplicationCursorHooks hooks);
    static void SetWindowHooks(ApplicationWindowHooks hooks);
    static const ApplicationWindowHooks& WindowHooks();

    // Arguments for the next Run() instead of /proc/self/cmdline; an empty
    // list (or only the program name) delivers no B_ARGV_RECEIVED.
    static void SetArguments(std::vector<std::string> arguments);
    static void ClearArguments();
};

} // namespace BPrivate
