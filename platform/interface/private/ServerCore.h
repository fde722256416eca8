// ServerCore: the display server's state, its thread and its input routing.
//
// One mutex guards the window records and the input state; calls from window
// threads change them at once under it, while every backend call is queued
// to the server's thread, which also pumps the backend's input and routes it.
// Scripted input of tests is queued the same way (Inject), so it follows the
// exact path of real input. Posting to a window never blocks: a full queue
// keeps the message in the window's backlog (pointer moves there collapse
// into the latest) and the server retries it on its next turn.
#pragma once

#include <BackendEvent.h>
#include <CursorRecord.h>
#include <DisplayBackend.h>
#include <DisplayServer.h>
#include <DragSession.h>
#include <ServerWindow.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BBitmap;
class BLooper;

namespace BPrivate {

class ServerCore {
public:
    ServerCore();
    ~ServerCore();

    // Stops the thread (the backend closes on it); idempotent.
    void Stop();

    bool IsHeadless() const;
    BRect ScreenFrame() const;

    int32 CreateWindow(const ServerWindowSettings& settings, const BMessenger& target);
    void DestroyWindow(int32 id);
    void SetFrame(int32 id, BRect frame);
    void SetTitle(int32 id, const char* title);
    void SetSettings(int32 id, const ServerWindowSettings& settings);
    void SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight, float maxHeight);
    void Show(int32 id);
    void Hide(int32 id);
    void Minimize(int32 id, bool minimize);
    void Activate(int32 id, bool active);
    void SetPointerGrab(int32 id, bool grab);
    void Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
                 BRect dirty);

    void GetMouse(BPoint* screenWhere, uint32* buttons) const;
    uint32 Modifiers() const;

    status_t StartDrag(int32 window, const BMessage& message, const BBitmap* image, BRect dragRect,
                       BPoint offset, const BMessenger& replyTo);
    bool IsDragging() const;

    void SetCursor(const void* cursorData);
    CursorRecord CurrentCursor() const;

    // The screen from origin (screen coordinates) on; into's size says how
    // much is read.
    status_t ComposeScreen(BPoint origin, BBitmap* into) const;
    status_t ReadWindow(int32 id, BBitmap* into) const;
    // What the backend really shows of the window (B_NOT_SUPPORTED headless).
    status_t ReadBack(int32 id, BBitmap* into);
    status_t WindowSize(int32 id, int32* width, int32* height) const;
    int32 WindowFor(const BLooper* looper) const;
    // The ids of the shown windows, front to back.
    std::vector<int32> ZOrder() const;
    int32 ActiveWindow() const;

    void NoteHandled(const BMessage* message);

    // The desktop's text clipboard, through the backend on the server thread;
    // waits for the answer.
    status_t SetClipboardText(const std::string& text);
    status_t GetClipboardText(std::string* text);

    // Queues input to be routed on the server's thread as if it came from
    // the screen.
    void Inject(BackendEvent event);
    status_t WaitForIdle(bigtime_t timeout);

private:
    using Command = std::function<void()>;
    using Lock = std::unique_lock<std::mutex>;

    void Run(std::promise<void>* started);
    void Queue(Command command);
    // The backend learns on the server thread that the window changed, if it
    // still exists by then.
    void QueueWindowChanged(int32 id);
    // False once Stop began: queued commands would never run.
    bool AcceptsCommands();
    // Waits until every command queued so far has run.
    bool Barrier(bigtime_t deadline);

    ServerWindow* Find(int32 id) const;
    int32 WindowAt(BPoint screenWhere) const;
    int32 LayerOf(const ServerWindow& window) const;
    void Raise(ServerWindow& window);
    // The front-most shown application-modal window, or 0.
    int32 ModalWindowLocked() const;
    // fromDesktop: the desktop changed the focus (nothing to raise there).
    void ActivateLocked(int32 id, bool active, bool fromDesktop = false);
    void ActivateNextLocked();
    void ForgetWindowLocked(int32 id);
    int32 PointerTargetLocked() const;

    // Routing, on the server thread with fMutex held.
    void Route(const BackendEvent& event);
    void RoutePointer(BPoint where, bigtime_t when, bool sendInside);
    void RouteButtonsDown(const BackendEvent& event);
    void RouteButtonsUp(const BackendEvent& event);
    void RouteKey(const BackendEvent& event);
    void RouteModifiers(uint32 modifiers, bigtime_t when);
    void RouteDropFiles(const BackendEvent& event);
    // cancelled: the drag ends without a drop anywhere.
    void EndDrag(bigtime_t when, int32 alreadyGotUp, bool cancelled = false);

    BMessage MouseMessage(uint32 what, const ServerWindow& window, BPoint where,
                          bigtime_t when) const;
    // Posts without blocking; droppable moves collapse while the window's
    // queue is full.
    void PostLocked(ServerWindow& window, BMessage message, bool droppable = false,
                    const BMessenger& replyTo = BMessenger());
    bool SendNow(ServerWindow& window, PendingMessage& pending);
    void RetryBacklogsLocked();
    bool HasBacklogLocked() const;
    bool CaughtUpLocked() const;

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::map<int32, std::unique_ptr<ServerWindow>> fWindows;
    // Every window, front to back.
    std::vector<int32> fZOrder;
    int32 fNextId = 1;
    int32 fActive = 0;
    int32 fImplicitGrab = 0;
    int32 fPointerGrab = 0;
    BPoint fPointer;
    uint32 fButtons = 0;
    uint32 fModifiers = 0;
    std::optional<DragSession> fDrag;
    CursorRecord fCursor;
    // Messages posted, except syncs; tells WaitForIdle whether input moved.
    int64 fPostCount = 0;

    struct LastClick {
        int32 window = 0;
        bigtime_t when = 0;
        BPoint where;
        uint32 buttons = 0;
        int32 count = 0;
    } fLastClick;

    // Set on the server thread before Start() returns, constant after.
    std::unique_ptr<DisplayBackend> fBackend;
    bool fHeadless = true;
    BRect fScreenFrame;

    std::mutex fCommandMutex;
    std::vector<Command> fCommands;
    bool fStopping = false;
    std::thread fThread;
};

} // namespace BPrivate
