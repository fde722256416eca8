// BackendEvent: one piece of input or one window event from a backend (or
// from the scripting API of tests), in the server's own neutral terms.
//
// Backends translate their events into these and the server routes them; so
// scripted input and real input go through the same code.
#pragma once

#include <OS.h>
#include <Point.h>
#include <Rect.h>

#include <string>
#include <vector>

namespace BPrivate {

struct BackendEvent {
    enum Type {
        kPointerMoved,    // where
        kButtonsDown,     // buttons (the ones that went down)
        kButtonsUp,       // buttons (the ones that went up)
        kWheel,           // dx, dy
        kKeyDown,         // key, bytes (empty: a key without character), rawChar, repeat
        kKeyUp,           // key, bytes, rawChar
        kModifiers,       // modifiers
        kCloseRequested,  // window
        kWindowMoved,     // window, frame (new content frame)
        kWindowResized,   // window, frame
        kWindowFocus,     // window, active
        kWindowMinimized, // window, active (true: minimised)
        kDropFiles,       // window (0: under the pointer), where, paths
        kScreenChanged,   // frame
    };

    Type type = kPointerMoved;
    bigtime_t when = 0;
    int32 window = 0;
    BPoint where;
    uint32 buttons = 0;
    float dx = 0, dy = 0;
    int32 key = 0;
    std::string bytes;
    int32 rawChar = 0;
    bool repeat = false;
    uint32 modifiers = 0;
    bool active = false;
    BRect frame;
    std::vector<std::string> paths;
};

} // namespace BPrivate
