// DisplayServer: the one display server of the process, between windows and
// the screen.
//
// It runs on its own thread, started on first use, and owns the backend (SDL2
// or headless); every backend call happens on that thread. Windows draw into
// their own back buffers and hand the changed area over with Present; the
// server keeps a copy of each window's pixels, composes the screen from them
// and turns input into B_MOUSE_* / B_KEY_* messages posted to the window's
// target. Posting never blocks the server: a full queue drops a move (a
// later one carries the news) and keeps any other message for a retry.
//
// Every message the server posts carries int32 "be:_server_window" and int64
// "be:_server_seq"; a window calls NoteHandled() after it dispatched a
// message, which lets WaitForIdle know when every window caught up.
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

#include <memory>
#include <string>

class BBitmap;
class BLooper;

namespace BPrivate {

class ServerCore;

struct ServerWindowSettings {
    BRect frame; // screen coordinates of the content area
    std::string title;
    uint32 look = 0;
    uint32 feel = 0;
    uint32 flags = 0;
    uint32 workspaces = 0xffffffff;
};

// Sent by WaitForIdle to every window: the window draws what is pending
// (UpdateIfNeeded), presents it, and then acknowledges with NoteHandled.
constexpr uint32 kMsgServerSync = '_SSY';

class DisplayServer {
public:
    static DisplayServer& Default();

    bool IsHeadless() const;
    BRect ScreenFrame() const;

    // Windows. A new window is hidden; its id is > 0. Show also activates
    // the window unless its flags have B_AVOID_FOCUS; while an
    // application-modal window is shown, clicks on the windows below it only
    // bring it forward.
    int32 CreateWindow(const ServerWindowSettings& settings, const BMessenger& target);
    void DestroyWindow(int32 id);
    void SetFrame(int32 id, BRect frame);
    void SetTitle(int32 id, const char* title);
    void SetSettings(int32 id, const ServerWindowSettings& settings);
    // Bounds of the content size a user may resize the window to (inclusive
    // widths and heights, as BWindow::SetSizeLimits takes them).
    void SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight, float maxHeight);
    void Show(int32 id);
    void Hide(int32 id);
    void Minimize(int32 id, bool minimize);
    void Activate(int32 id, bool active = true);
    // While a window holds the pointer grab it gets every pointer event, in
    // or out of its frame (B_POINTER_EVENTS of SetMouseEventMask).
    void SetPointerGrab(int32 id, bool grab);

    // The client draws into its own back buffer (B_RGB32) and hands over the
    // changed area (content coordinates, inclusive).
    void Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
                 BRect dirty);

    // Input state as the server last saw it.
    void GetMouse(BPoint* screenWhere, uint32* buttons) const;
    uint32 Modifiers() const;

    // Starts a drag session for the buttons held now; the server keeps a
    // copy of message and of image (NULL: the outline of dragRect is shown).
    status_t StartDrag(int32 window, const BMessage& message, const BBitmap* image, BRect dragRect,
                       BPoint offset, const BMessenger& replyTo);
    bool IsDragging() const;

    // The cursor: a 68-byte cursor record, or NULL for the default cursor.
    void SetCursor(const void* cursorData);

    // What our windows show, composed in z-order (the screen outside them is
    // black), and the last presented content of one window. `into` must be a
    // B_RGB32 or B_RGBA32 bitmap; its size chooses how much is read.
    status_t ReadScreen(BBitmap* into) const;
    status_t ReadWindow(int32 id, BBitmap* into) const;
    // The id of the window whose target is that looper, or -1.
    int32 WindowFor(const BLooper* looper) const;

    // Called by a window after it dispatched a message; a no-op for messages
    // that did not come from the server.
    void NoteHandled(const BMessage* message);

    // The desktop's text clipboard (UTF-8). GetClipboardText answers
    // B_NAME_NOT_FOUND when it holds no text.
    status_t SetClipboardText(const std::string& text);
    status_t GetClipboardText(std::string* text);

    // Stops the server thread and closes the backend; used at exit.
    void Shutdown();

    // Internal: the server's state, for the scripting API of tests.
    ServerCore& Core() const { return *fCore; }

private:
    DisplayServer();
    ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    std::unique_ptr<ServerCore> fCore;
};

} // namespace BPrivate
