// ServerWindow: the display server's record of one window.
//
// The server keeps its own copy of what the window last presented (B_RGB32
// words, sized like the client's back buffer), so the screen can be composed
// and read back without asking the window's thread. The record also counts
// the messages posted to the window and those it has acknowledged, which is
// how WaitForIdle knows the window caught up.
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

#include <DisplayServer.h>

#include <deque>
#include <vector>

namespace BPrivate {

// A message waiting for room in a window's queue.
struct PendingMessage {
    BMessage message;
    BMessenger replyTo;
    // A pointer move that a later move makes obsolete.
    bool droppable = false;
};

struct ServerWindow {
    int32 id = 0;
    ServerWindowSettings settings;
    BMessenger target;
    bool shown = false;
    bool minimized = false;
    float minWidth = 0, maxWidth = 32768, minHeight = 0, maxHeight = 32768;

    // Pixels presented so far.
    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;

    // The pointer is inside the window's frame (window-level transit).
    bool pointerInside = false;
    // Messages that did not fit the window's queue yet, oldest first.
    std::deque<PendingMessage> backlog;
    int64 postedSeq = 0;
    int64 handledSeq = 0;

    // Per-window state of the backend (SDL: window, renderer, textures),
    // owned by the backend, which frees it in WindowDestroyed.
    void* backendData = nullptr;

    BRect Frame() const { return settings.frame; }
    // Grows or shrinks the pixel copy, keeping the overlap.
    void ResizePixels(int32 newWidth, int32 newHeight);
};

} // namespace BPrivate
