// DisplayBackend: what the display server needs of a screen.
//
// Every call is made on the server's thread, except Wake(). A backend shows
// the server's window records and reports input as BackendEvents; it keeps
// its own per-window state in ServerWindow::backendData.
#pragma once

#include <BackendEvent.h>
#include <ServerWindow.h>

#include <string>
#include <vector>

namespace BPrivate {

struct CursorRecord;
struct DragImage;

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    // Opens the screen; B_OK or an error (the server then falls back).
    virtual status_t Start() = 0;
    // Closes every window and the screen; no backend call follows.
    virtual void Stop() = 0;
    virtual bool IsHeadless() const = 0;
    virtual BRect ScreenFrame() const = 0;

    virtual void WindowCreated(ServerWindow& window) = 0;
    virtual void WindowDestroyed(ServerWindow& window) = 0;
    // Frame, title, limits, visibility or minimising changed.
    virtual void WindowChanged(ServerWindow& window) = 0;
    virtual void WindowRaised(ServerWindow& window) = 0;
    // New pixels in dirty (content coordinates).
    virtual void WindowPresented(ServerWindow& window, BRect dirty) = 0;

    // NULL: the default cursor.
    virtual void SetCursor(const CursorRecord* cursor) = 0;
    // The drag image follows the pointer over `under` (NULL: over no window
    // of ours, or the drag ended when image is NULL).
    virtual void ShowDrag(const DragImage* image, ServerWindow* under, BPoint screenWhere) = 0;
    // A drag of these files is at screenWhere, outside our windows: a
    // desktop backend offers them to the program there. Nothing by default.
    virtual void OfferDrag(const std::vector<std::string>& paths, BPoint screenWhere) {
        (void)paths, (void)screenWhere;
    }
    // The offer ends: dropped (the buttons went up outside our windows), or
    // withdrawn (back over ours, or cancelled). Nothing when none is up.
    virtual void EndOffer(bool dropped) { (void)dropped; }

    // What the screen really shows of the window (B_RGB32 words, width x
    // height), for checks of a desktop backend; B_NOT_SUPPORTED by default.
    virtual status_t ReadBack(ServerWindow& window, std::vector<uint32>* pixels, int32* width,
                              int32* height) {
        (void)window, (void)pixels, (void)width, (void)height;
        return B_NOT_SUPPORTED;
    }

    // The desktop's text clipboard (UTF-8); B_NOT_SUPPORTED by default.
    virtual status_t SetClipboardText(const std::string& text) {
        (void)text;
        return B_NOT_SUPPORTED;
    }
    // B_NAME_NOT_FOUND when the desktop clipboard holds no text.
    virtual status_t GetClipboardText(std::string* text) {
        (void)text;
        return B_NOT_SUPPORTED;
    }

    // Waits up to timeout for input (or a Wake) and appends what came.
    virtual void Pump(std::vector<BackendEvent>& events, bigtime_t timeout) = 0;
    // Any thread: ends a Pump wait early.
    virtual void Wake() = 0;
};

} // namespace BPrivate
