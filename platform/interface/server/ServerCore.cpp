/*
 * Keeps the records of all windows and moves input and pixels between them and a display backend,
 * which works on one server thread. Callers on other threads take fMutex, change a record and
 * queue a command; the server thread runs the commands in order, then pumps the backend for events
 * and routes them to windows as messages. fZOrder lists window ids front to back and decides which
 * window is hit, raised or activated next. Posted messages carry a rising number per window, and
 * NoteHandled reports that number back, which is how WaitForIdle knows that windows have caught
 * up. fCommandMutex may be taken while fMutex is held, never the other way round.
 */
#include "ServerCore.h"

#include "HeadlessBackend.h"
#include "KeyboardMap.h"
#include "MenuShortcutHook.h"
#include "SDLBackend.h"

#include <Bitmap.h>
#include <Entry.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Path.h>
#include <Window.h>
#include <private/app/MessagePrivate.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

// SendNow stamps these two fields on each message it sends, and NoteHandled reads them back to
// find the window and the number that was handled.
constexpr const char* kWindowField = "be:_server_window";
constexpr const char* kSeqField = "be:_server_seq";
// How far apart two clicks may be and still count as one multiple click.
constexpr float kClickSlop = 4;
// How long the server waits for input when nothing is pending, and when a
// window's backlog waits for room.
constexpr bigtime_t kIdleWait = 50000;
// Shorter than the idle wait because a window that frees room in its queue does not wake the
// server; the backlog is simply tried again after each pump.
constexpr bigtime_t kBacklogWait = 2000;
// The stacking layer of modal windows; normal windows are layer 0.
constexpr int32 kModalLayer = 3;

// An explicit choice wins over the environment: "headless" returns false even if DISPLAY is set.
// Another value, or none, falls through to the two display variables, and a variable that is set
// but empty counts as unset.
bool wants_sdl() {
    const char* choice = std::getenv("CORVANE_DISPLAY");
    if (choice != nullptr && std::strcmp(choice, "headless") == 0)
        return false;
    if (choice != nullptr && std::strcmp(choice, "sdl") == 0)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Replacing comes first because a message may already carry the field, as when SendNow stamps it
// again on a retry. Adding alone would append a second value under the same name, and a plain find
// would still return the old one.
void set_int32(BMessage& message, const char* name, int32 value) {
    if (message.ReplaceInt32(name, value) != B_OK)
        message.AddInt32(name, value);
}

void set_int64(BMessage& message, const char* name, int64 value) {
    if (message.ReplaceInt64(name, value) != B_OK)
        message.AddInt64(name, value);
}

bool is_pointer_move(const BMessage& message) {
    return message.what == B_MOUSE_MOVED;
}

// A copy of a bitmap's pixels as non-premultiplied B_RGBA32 words, or false
// for a space the drag image does not show.
bool copy_drag_image(const BBitmap* image, DragImage* into) {
    if (image == nullptr || !image->IsValid())
        return false;
    const int32 width = image->PixelWidth();
    const int32 height = image->PixelHeight();
    const color_space space = image->ColorSpace();
    if (space != B_RGB32 && space != B_RGBA32 && space != B_CMAP8)
        return false;
    // The target is packed, width words to a row, while the source rows are stepped by
    // BytesPerRow, which may include padding.
    into->pixels.resize(size_t(width) * size_t(height));
    const uint8* bits = static_cast<const uint8*>(image->Bits());
    for (int32 y = 0; y < height; y++) {
        const uint8* row = bits + ptrdiff_t(y) * image->BytesPerRow();
        for (int32 x = 0; x < width; x++) {
            uint32 word;
            if (space == B_CMAP8) {
                const uint8 index = row[x];
                // Palette pixels become alpha, red, green and blue from the top byte down, so pure
                // red gives 0xffff0000. The one transparent index keeps its colour but gets alpha
                // 0.
                const rgb_color c = system_colors()->color_list[index];
                const uint32 alpha = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
                word = (alpha << 24) | (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
            } else {
                std::memcpy(&word, row + x * 4, 4);
                // The fourth byte of B_RGB32 holds no alpha, so it is forced to opaque; B_RGBA32
                // pixels keep the alpha they have.
                if (space == B_RGB32)
                    word |= 0xff000000u;
            }
            into->pixels[size_t(y) * width + x] = word;
        }
    }
    into->width = width;
    into->height = height;
    return true;
}

bool bitmap_is_readable(const BBitmap* into) {
    return into != nullptr && into->IsValid() &&
           (into->ColorSpace() == B_RGB32 || into->ColorSpace() == B_RGBA32);
}

} // namespace

// #pragma mark - life

ServerCore::ServerCore() {
    // The wait holds the constructor until Run has chosen a backend and read its properties. That
    // is why later calls can use fBackend and fHeadless without a lock: neither is assigned again
    // after the promise is set.
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    fThread = std::thread([this, &started] { Run(&started); });
    ready.wait();
}

ServerCore::~ServerCore() {
    Stop();
}

// Setting fStopping under fCommandMutex makes Queue refuse new commands, Wake ends a pump that is
// waiting, and the join lets the commands already accepted run. A second call finds the thread
// joined and returns early. It must come from another thread, since a thread cannot join itself.
void ServerCore::Stop() {
    {
        std::lock_guard<std::mutex> lock(fCommandMutex);
        if (fStopping && !fThread.joinable())
            return;
        fStopping = true;
    }
    if (fBackend)
        fBackend->Wake();
    if (fThread.joinable())
        fThread.join();
    Lock lock(fMutex);
    // Messages still waiting are dropped; nobody reads them any more.
    for (auto& [id, window] : fWindows)
        window->backlog.clear();
}

void ServerCore::Run(std::promise<void>* started) {
    if (wants_sdl()) {
        // A backend that cannot be made or started is dropped, and the headless one takes its
        // place, so fBackend is set from here on whatever the environment asked for.
        fBackend = make_sdl_backend();
        if (fBackend && fBackend->Start() != B_OK)
            fBackend.reset();
    }
    if (!fBackend) {
        fBackend = std::make_unique<HeadlessBackend>();
        fBackend->Start();
    }
    fHeadless = fBackend->IsHeadless();
    fScreenFrame = fBackend->ScreenFrame();
    started->set_value();

    std::vector<BackendEvent> events;
    while (true) {
        // The batch is swapped out and run after fCommandMutex is released, because a command may
        // queue another one: the command of StartDrag does so through RoutePointer. With the mutex
        // still held, that would deadlock.
        std::vector<Command> commands;
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(fCommandMutex);
            commands.swap(fCommands);
            // Read in the same locked step as the swap. Once it is true Queue accepts nothing
            // more, so this batch is the last; the loop runs it, comes round with an empty batch
            // and only then ends.
            stopping = fStopping;
        }
        for (Command& command : commands)
            command();
        if (stopping && commands.empty())
            break;

        bool backlog;
        {
            Lock lock(fMutex);
            backlog = HasBacklogLocked();
        }
        bool moreCommands;
        {
            std::lock_guard<std::mutex> lock(fCommandMutex);
            // Commands queued while the batch ran, or a stop, turn the pump into a plain poll with
            // a wait of 0, so they are not held up for the idle time.
            moreCommands = !fCommands.empty() || fStopping;
        }
        events.clear();
        // Called without fMutex, so other threads can go on changing window records while the
        // server waits for input.
        fBackend->Pump(events, moreCommands ? 0 : (backlog ? kBacklogWait : kIdleWait));

        Lock lock(fMutex);
        for (const BackendEvent& event : events)
            Route(event);
        RetryBacklogsLocked();
    }
    {
        // Windows that still have a record are taken down in the backend before it stops; their
        // records stay in fWindows.
        Lock lock(fMutex);
        for (auto& [id, window] : fWindows)
            fBackend->WindowDestroyed(*window);
    }
    fBackend->Stop();
}

// After a stop the command is discarded without being run, so a caller that waits for its result
// needs a time limit of its own. Callers often hold fMutex here, which is why commands take that
// lock themselves when they run, and not when they are queued.
void ServerCore::Queue(Command command) {
    {
        std::lock_guard<std::mutex> lock(fCommandMutex);
        if (fStopping)
            return;
        fCommands.push_back(std::move(command));
    }
    fBackend->Wake();
}

// Carries the id and not a pointer, as the window may be destroyed before the command runs. The
// backend reads the record at that later moment, so after several quick changes each command shows
// it the newest state.
void ServerCore::QueueWindowChanged(int32 id) {
    Queue([this, id] {
        Lock lock(fMutex);
        if (ServerWindow* window = Find(id))
            fBackend->WindowChanged(*window);
    });
}

// Commands run in the order they were queued, so once this one has run, all those queued before it
// have too. The deadline is an absolute system_time() value. The flag is shared because the
// command may still run after a caller has timed out and left.
bool ServerCore::Barrier(bigtime_t deadline) {
    auto done = std::make_shared<bool>(false);
    Queue([this, done] {
        Lock lock(fMutex);
        *done = true;
        fChanged.notify_all();
    });
    Lock lock(fMutex);
    // fChanged is also signalled for handled messages and destroyed windows, so a wakeup proves
    // nothing by itself and the flag is checked each time.
    while (!*done) {
        const bigtime_t left = deadline - system_time();
        if (left <= 0)
            return false;
        fChanged.wait_for(lock, std::chrono::microseconds(left));
    }
    return true;
}

bool ServerCore::IsHeadless() const {
    return fHeadless;
}

BRect ServerCore::ScreenFrame() const {
    Lock lock(fMutex);
    return fScreenFrame;
}

// #pragma mark - window records

ServerWindow* ServerCore::Find(int32 id) const {
    // The record belongs to fWindows, so the pointer holds only as long as the caller keeps
    // fMutex. An unknown id gives null, which is how callers notice a window that has gone in the
    // meantime.
    auto found = fWindows.find(id);
    return found == fWindows.end() ? nullptr : found->second.get();
}

int32 ServerCore::CreateWindow(const ServerWindowSettings& settings, const BMessenger& target) {
    Lock lock(fMutex);
    const int32 id = fNextId++;
    auto window = std::make_unique<ServerWindow>();
    window->id = id;
    window->settings = settings;
    window->target = target;
    // Frame edges are inclusive: a frame from 0 to 99 covers 100 pixels, hence the added 1. An
    // empty or inverted frame still gets a buffer of one by one.
    const BRect frame = settings.frame;
    window->ResizePixels(std::max(1, frame.IntegerWidth() + 1),
                         std::max(1, frame.IntegerHeight() + 1));
    fWindows.emplace(id, std::move(window));
    // The place at the back is only temporary; Raise takes the id out again and puts it at the
    // front of its layer.
    fZOrder.push_back(id);
    Raise(*Find(id));
    Queue([this, id] {
        Lock lock(fMutex);
        if (ServerWindow* window = Find(id))
            fBackend->WindowCreated(*window);
    });
    return id;
}

// The record leaves fWindows at once, so nothing more is routed to it, but the queued command
// holds it until the backend has been told. An unknown id is ignored, which makes a second call
// harmless.
void ServerCore::DestroyWindow(int32 id) {
    Lock lock(fMutex);
    auto found = fWindows.find(id);
    if (found == fWindows.end())
        return;
    std::shared_ptr<ServerWindow> window(std::move(found->second));
    fWindows.erase(found);
    ForgetWindowLocked(id);
    // A destroyed window no longer counts in CaughtUpLocked, so a thread in WaitForIdle may be
    // able to go on.
    fChanged.notify_all();
    Queue([this, window] {
        Lock lock(fMutex);
        fBackend->WindowDestroyed(*window);
    });
}

// Clears each place that remembers the window by id. It runs after the record has been erased, so
// the search for the next active window cannot pick this one, and fActive is zeroed directly
// because there is no window left to tell.
void ServerCore::ForgetWindowLocked(int32 id) {
    fZOrder.erase(std::remove(fZOrder.begin(), fZOrder.end(), id), fZOrder.end());
    if (fImplicitGrab == id)
        fImplicitGrab = 0;
    if (fPointerGrab == id)
        fPointerGrab = 0;
    if (fLastClick.window == id)
        fLastClick = LastClick();
    if (fDrag && fDrag->overWindow == id)
        fDrag->overWindow = 0;
    if (fActive == id) {
        fActive = 0;
        ActivateNextLocked();
    }
}

void ServerCore::SetFrame(int32 id, BRect frame) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr || !frame.IsValid())
        return;
    // The window gets no message for a move or resize asked for here. When the backend reports the
    // same frame back, Route finds nothing changed and stays silent too.
    window->settings.frame = frame;
    QueueWindowChanged(id);
}

void ServerCore::SetTitle(int32 id, const char* title) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr)
        return;
    window->settings.title = title != nullptr ? title : "";
    QueueWindowChanged(id);
}

// Replaces the settings as a whole, including the frame and title set through SetFrame and
// SetTitle, so a caller has to pass the current ones to keep them. A new feel can mean another
// stacking layer, which is why a shown window is raised again.
void ServerCore::SetSettings(int32 id, const ServerWindowSettings& settings) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr)
        return;
    window->settings = settings;
    if (window->shown)
        Raise(*window);
    QueueWindowChanged(id);
}

void ServerCore::SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight,
                               float maxHeight) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr)
        return;
    // Each maximum is lifted to at least its minimum, since std::clamp in Route needs ordered
    // bounds. With a minimum of 200 and a maximum of 100, both become 200. The present frame is
    // not adjusted here.
    window->minWidth = std::max(0.0f, minWidth);
    window->maxWidth = std::max(window->minWidth, maxWidth);
    window->minHeight = std::max(0.0f, minHeight);
    window->maxHeight = std::max(window->minHeight, maxHeight);
    QueueWindowChanged(id);
}

void ServerCore::Show(int32 id) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr || window->shown)
        return;
    // Has to be set before the activation below, because ActivateLocked refuses a window that is
    // not shown.
    window->shown = true;
    Raise(*window);
    // A window that is shown takes the focus, as on the desktop.
    if ((window->settings.flags & B_AVOID_FOCUS) == 0)
        ActivateLocked(id, true);
    QueueWindowChanged(id);
}

void ServerCore::Hide(int32 id) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr || !window->shown)
        return;
    // Cleared before the next window is chosen, or ActivateNextLocked could pick this one again.
    // The pointer state is reset without a message, so the window gets a fresh B_ENTERED_VIEW when
    // it is next under the pointer.
    window->shown = false;
    window->pointerInside = false;
    if (fImplicitGrab == id)
        fImplicitGrab = 0;
    if (fActive == id) {
        ActivateLocked(id, false);
        ActivateNextLocked();
    }
    QueueWindowChanged(id);
}

void ServerCore::Minimize(int32 id, bool minimize) {
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr || window->minimized == minimize)
        return;
    // Stored first for both directions: ActivateNextLocked must skip a window that has just been
    // minimized, and ActivateLocked would refuse one that still counts as minimized.
    window->minimized = minimize;
    if (minimize) {
        window->pointerInside = false;
        if (fActive == id) {
            ActivateLocked(id, false);
            ActivateNextLocked();
        }
    } else if (window->shown) {
        // A restored window comes back to the front.
        Raise(*window);
        if ((window->settings.flags & B_AVOID_FOCUS) == 0)
            ActivateLocked(id, true);
    }
    QueueWindowChanged(id);
}

void ServerCore::Activate(int32 id, bool active) {
    Lock lock(fMutex);
    ActivateLocked(id, active);
}

// Moves the focus and tells both windows. Deactivating works only on the window that is active and
// leaves none active; Hide and Minimize choose a successor themselves. Activating needs a shown,
// unminimized window. With fromDesktop set the backend is not asked to raise it again.
void ServerCore::ActivateLocked(int32 id, bool active, bool fromDesktop) {
    ServerWindow* window = Find(id);
    if (window == nullptr)
        return;
    if (!active) {
        if (fActive != id)
            return;
        fActive = 0;
        BMessage message(B_WINDOW_ACTIVATED);
        message.AddInt64("when", system_time());
        message.AddBool("active", false);
        PostLocked(*window, std::move(message));
        return;
    }
    if (!window->shown || window->minimized)
        return;
    Raise(*window);
    // The desktop raised the window itself when it gave it the focus.
    if (!fromDesktop && !fHeadless) {
        Queue([this, id] {
            Lock lock(fMutex);
            if (ServerWindow* window = Find(id))
                fBackend->WindowRaised(*window);
        });
    }
    // A window that is already active has still been raised above, but gets no second
    // B_WINDOW_ACTIVATED.
    if (fActive == id)
        return;
    // The old window hears that it lost the focus before the new one hears that it gained it. The
    // nested call also sets fActive to 0, so it must come before the assignment below.
    if (ServerWindow* old = Find(fActive))
        ActivateLocked(old->id, false);
    fActive = id;
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddInt64("when", system_time());
    message.AddBool("active", true);
    PostLocked(*window, std::move(message));
}

// Picks the frontmost visible window of normal feel that accepts focus; if there is none, fActive
// stays 0. The return right after the activation matters, because Raise changes fZOrder and the
// loop's iterator must not be used afterwards.
void ServerCore::ActivateNextLocked() {
    for (int32 id : fZOrder) {
        ServerWindow* window = Find(id);
        if (window != nullptr && window->shown && !window->minimized &&
            (window->settings.flags & B_AVOID_FOCUS) == 0 &&
            window->settings.feel == B_NORMAL_WINDOW_FEEL) {
            ActivateLocked(id, true);
            return;
        }
    }
}

// Only the window that holds the grab can release it, so a late release from one window does not
// end the grab another has taken since.
void ServerCore::SetPointerGrab(int32 id, bool grab) {
    Lock lock(fMutex);
    if (grab) {
        if (Find(id) != nullptr)
            fPointerGrab = id;
    } else if (fPointerGrab == id) {
        fPointerGrab = 0;
    }
}

// A higher layer is always in front of a lower one; Raise relies on these numbers to keep fZOrder
// sorted.
int32 ServerCore::LayerOf(const ServerWindow& window) const {
    switch (window.settings.feel) {
    case B_FLOATING_SUBSET_WINDOW_FEEL:
    case B_FLOATING_APP_WINDOW_FEEL:
        return 1;
    case B_FLOATING_ALL_WINDOW_FEEL:
        return 2;
    case B_MODAL_SUBSET_WINDOW_FEEL:
    case B_MODAL_APP_WINDOW_FEEL:
        return 3;
    case B_MODAL_ALL_WINDOW_FEEL:
        return 4;
    default:
        return 0;
    }
}

// Finds the frontmost visible window that blocks clicks on others, or 0. The subset modal feel
// shares layer 3 but is not looked for, so such a window stays in front without blocking.
int32 ServerCore::ModalWindowLocked() const {
    for (int32 id : fZOrder) {
        const ServerWindow* window = Find(id);
        if (window != nullptr && window->shown && !window->minimized &&
            (window->settings.feel == B_MODAL_APP_WINDOW_FEEL ||
             window->settings.feel == B_MODAL_ALL_WINDOW_FEEL))
            return id;
    }
    return 0;
}

// Puts the window in front of its own layer but behind higher ones, keeping fZOrder sorted by
// layer from high to low. With a modal window M and normal windows A and B ordered M, A, B,
// raising B takes it out, stops at A as the first entry of layer 0 or less, and gives M, B, A.
void ServerCore::Raise(ServerWindow& window) {
    fZOrder.erase(std::remove(fZOrder.begin(), fZOrder.end(), window.id), fZOrder.end());
    const int32 layer = LayerOf(window);
    auto position = std::find_if(fZOrder.begin(), fZOrder.end(), [&](int32 other) {
        const ServerWindow* record = Find(other);
        return record == nullptr || LayerOf(*record) <= layer;
    });
    fZOrder.insert(position, window.id);
}

// Since fZOrder runs front to back, the first frame that contains the point is the one the user
// sees there. The result 0 means the point is over none of the windows.
int32 ServerCore::WindowAt(BPoint where) const {
    for (int32 id : fZOrder) {
        const ServerWindow* window = Find(id);
        if (window != nullptr && window->shown && !window->minimized &&
            window->Frame().Contains(where))
            return id;
    }
    return 0;
}

std::vector<int32> ServerCore::ZOrder() const {
    Lock lock(fMutex);
    std::vector<int32> shown;
    for (int32 id : fZOrder) {
        const ServerWindow* window = Find(id);
        if (window != nullptr && window->shown && !window->minimized)
            shown.push_back(id);
    }
    return shown;
}

int32 ServerCore::ActiveWindow() const {
    Lock lock(fMutex);
    return fActive;
}

int32 ServerCore::WindowFor(const BLooper* looper) const {
    // Failure is -1 here, unlike WindowAt and ModalWindowLocked, which answer 0 for no window.
    if (looper == nullptr)
        return -1;
    Lock lock(fMutex);
    for (const auto& [id, window] : fWindows) {
        // The target may name the looper itself or one of its handlers; the
        // pointer is only compared, never used.
        BLooper* targetLooper = nullptr;
        window->target.Target(&targetLooper);
        if (targetLooper == looper)
            return id;
    }
    return -1;
}

// #pragma mark - pixels

void ServerCore::Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
                         BRect dirty) {
    if (bits == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4 || width > 16384 ||
        height > 16384)
        return;
    Lock lock(fMutex);
    ServerWindow* window = Find(id);
    if (window == nullptr)
        return;
    // The stored buffer follows the size of what is presented, even if the dirty area turns out to
    // be empty.
    window->ResizePixels(width, height);
    // Clipping to the buffer keeps the copy below within both the source and the stored pixels.
    const BRect area = dirty & BRect(0, 0, float(width - 1), float(height - 1));
    if (!area.IsValid())
        return;
    // Fractional edges grow outward to whole pixels, and both edges are included. A dirty range
    // from 2.5 to 7.2 becomes columns 2 to 8, which is 7 pixels copied in each row.
    const int32 left = int32(std::floor(area.left));
    const int32 top = int32(std::floor(area.top));
    const int32 right = int32(std::ceil(area.right));
    const int32 bottom = int32(std::ceil(area.bottom));
    for (int32 y = top; y <= bottom; y++) {
        std::memcpy(&window->pixels[size_t(y) * width + left],
                    bits + ptrdiff_t(y) * bytesPerRow + left * 4, size_t(right - left + 1) * 4);
    }
    // A headless server has nothing to draw; ReadWindow and ComposeScreen take the pixels straight
    // from the record.
    if (fHeadless)
        return;
    const BRect copied{float(left), float(top), float(right), float(bottom)};
    Queue([this, id, copied] {
        Lock lock(fMutex);
        if (ServerWindow* window = Find(id))
            fBackend->WindowPresented(*window, copied);
    });
}

// Copies what the window last presented, from the record and not from the display; ReadBack asks
// the backend instead. The bitmap may differ in size from the window: the part beyond the window
// is filled with opaque black, and alpha is forced to opaque everywhere.
status_t ServerCore::ReadWindow(int32 id, BBitmap* into) const {
    if (!bitmap_is_readable(into))
        return B_BAD_VALUE;
    Lock lock(fMutex);
    const ServerWindow* window = Find(id);
    if (window == nullptr)
        return B_NAME_NOT_FOUND;
    uint8* bits = static_cast<uint8*>(into->Bits());
    for (int32 y = 0; y < into->PixelHeight(); y++) {
        uint32* row = reinterpret_cast<uint32*>(bits + ptrdiff_t(y) * into->BytesPerRow());
        for (int32 x = 0; x < into->PixelWidth(); x++) {
            row[x] = (x < window->width && y < window->height)
                         ? window->pixels[size_t(y) * window->width + x] | 0xff000000u
                         : 0xff000000u;
        }
    }
    return B_OK;
}

// Reports the size of the pixel buffer, which is the size last presented and can differ from the
// frame until the window has drawn after a resize.
status_t ServerCore::WindowSize(int32 id, int32* width, int32* height) const {
    Lock lock(fMutex);
    const ServerWindow* window = Find(id);
    if (window == nullptr)
        return B_NAME_NOT_FOUND;
    *width = window->width;
    *height = window->height;
    return B_OK;
}

// The backend is asked on the server thread, and the caller waits up to ten seconds for the
// status. Calling this from the server thread, or with fMutex held, would only run into that time
// limit, as the command could not run meanwhile.
status_t ServerCore::ReadBack(int32 id, BBitmap* into) {
    if (!bitmap_is_readable(into))
        return B_BAD_VALUE;
    auto result = std::make_shared<std::promise<status_t>>();
    std::future<status_t> done = result->get_future();
    Queue([this, id, into, result] {
        Lock lock(fMutex);
        ServerWindow* window = Find(id);
        std::vector<uint32> pixels;
        int32 width = 0, height = 0;
        status_t status = window == nullptr ? B_NAME_NOT_FOUND
                                            : fBackend->ReadBack(*window, &pixels, &width, &height);
        if (status == B_OK) {
            uint8* bits = static_cast<uint8*>(into->Bits());
            for (int32 y = 0; y < into->PixelHeight(); y++) {
                uint32* row = reinterpret_cast<uint32*>(bits + ptrdiff_t(y) * into->BytesPerRow());
                for (int32 x = 0; x < into->PixelWidth(); x++) {
                    row[x] = x < width && y < height ? pixels[size_t(y) * width + x] | 0xff000000u
                                                     : 0xff000000u;
                }
            }
        }
        result->set_value(status);
    });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return B_TIMED_OUT;
    return done.get();
}

// Builds a picture of the desktop from the stored pixels without using the backend. The origin is
// the screen point that lands on the bitmap's top left pixel, and places without a window stay
// opaque black.
status_t ServerCore::ComposeScreen(BPoint origin, BBitmap* into) const {
    if (!bitmap_is_readable(into))
        return B_BAD_VALUE;
    Lock lock(fMutex);
    const int32 width = into->PixelWidth();
    const int32 height = into->PixelHeight();
    uint8* bits = static_cast<uint8*>(into->Bits());
    for (int32 y = 0; y < height; y++) {
        uint32* row = reinterpret_cast<uint32*>(bits + ptrdiff_t(y) * into->BytesPerRow());
        std::fill_n(row, width, 0xff000000u);
    }
    const int32 originX = int32(std::floor(origin.x));
    const int32 originY = int32(std::floor(origin.y));
    // Walks from the back to the front, so windows nearer the front overwrite those behind them.
    for (auto id = fZOrder.rbegin(); id != fZOrder.rend(); ++id) {
        const ServerWindow* window = Find(*id);
        if (window == nullptr || !window->shown || window->minimized)
            continue;
        // The window's position within the bitmap may be negative. With a frame starting at 50 and
        // an origin of 100, left is -50, so the inner loop starts at column 50 of the window and
        // writes to column 0 of the bitmap.
        const int32 left = int32(std::floor(window->Frame().left)) - originX;
        const int32 top = int32(std::floor(window->Frame().top)) - originY;
        // What the window shows is its frame's size, of what it presented.
        const int32 shownWidth = std::min(window->width, window->Frame().IntegerWidth() + 1);
        const int32 shownHeight = std::min(window->height, window->Frame().IntegerHeight() + 1);
        for (int32 y = std::max(0, -top); y < shownHeight && top + y < height; y++) {
            uint32* row =
                reinterpret_cast<uint32*>(bits + ptrdiff_t(top + y) * into->BytesPerRow());
            for (int32 x = std::max(0, -left); x < shownWidth && left + x < width; x++)
                row[left + x] = window->pixels[size_t(y) * window->width + x] | 0xff000000u;
        }
    }
    return B_OK;
}

// #pragma mark - input state, cursor, drag

void ServerCore::GetMouse(BPoint* screenWhere, uint32* buttons) const {
    Lock lock(fMutex);
    if (screenWhere != nullptr)
        *screenWhere = fPointer;
    if (buttons != nullptr)
        *buttons = fButtons;
}

uint32 ServerCore::Modifiers() const {
    Lock lock(fMutex);
    return fModifiers;
}

void ServerCore::SetCursor(const void* cursorData) {
    CursorRecord cursor;
    // Data that does not parse leaves the current cursor alone, while null brings back the default
    // CursorRecord.
    if (cursorData != nullptr && CursorRecord::Parse(cursorData, &cursor) != B_OK)
        return;
    Lock lock(fMutex);
    fCursor = cursor;
    // The command reads fCursor when it runs, so after several quick calls the backend ends up
    // with the last one.
    Queue([this] {
        Lock lock(fMutex);
        fBackend->SetCursor(&fCursor);
    });
}

CursorRecord ServerCore::CurrentCursor() const {
    Lock lock(fMutex);
    return fCursor;
}

// Prepares the session on the caller's thread and hands it over; B_OK means that it was prepared,
// not that the drag has begun. IsDragging answers true only once the server thread has taken the
// session.
status_t ServerCore::StartDrag(int32 window, const BMessage& message, const BBitmap* image,
                               BRect dragRect, BPoint offset, const BMessenger& replyTo) {
    DragSession session;
    session.message = message;
    session.replyTo = replyTo;
    session.sourceWindow = window;
    session.image.offset = offset;
    if (!copy_drag_image(image, &session.image)) {
        // Without a usable image only the size of dragRect is kept, with no pixels. A rectangle
        // from 0 to 31 gives 32, and an invalid one gives 0.
        session.image.pixels.clear();
        session.image.width = dragRect.IsValid() ? dragRect.IntegerWidth() + 1 : 0;
        session.image.height = dragRect.IsValid() ? dragRect.IntegerHeight() + 1 : 0;
    }
    // Only a simple data message with refs can be offered to other programs as files. Refs that do
    // not resolve to a path are left out, and the other paths keep their order.
    if (message.what == B_SIMPLE_DATA) {
        entry_ref ref;
        for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++) {
            BPath path(&ref);
            if (path.InitCheck() == B_OK)
                session.paths.emplace_back(path.Path());
        }
    }
    // Routing happens on the server's thread, after the input queued before.
    auto shared = std::make_shared<DragSession>(std::move(session));
    Queue([this, shared] {
        Lock lock(fMutex);
        fDrag = std::move(*shared);
        if (fButtons == 0) {
            // The buttons went up before the drag began: it ends where the
            // pointer is.
            EndDrag(system_time(), 0);
            return;
        }
        // From here PointerTargetLocked no longer honours the implicit grab, so the window under
        // the pointer can be told that the drag entered it. The pointer itself has not moved,
        // hence false for moves within a window.
        RoutePointer(fPointer, system_time(), false);
    });
    return B_OK;
}

bool ServerCore::IsDragging() const {
    Lock lock(fMutex);
    return fDrag.has_value();
}

// #pragma mark - posting

bool ServerCore::SendNow(ServerWindow& window, PendingMessage& pending) {
    // The number is used up only when the send succeeds: if number 8 finds no room, the retry is
    // number 8 again. NoteHandled and CaughtUpLocked depend on there being no number that was
    // counted but never delivered.
    const int64 seq = window.postedSeq + 1;
    set_int32(pending.message, kWindowField, window.id);
    set_int64(pending.message, kSeqField, seq);
    // The timeout of 0 keeps one slow window from holding up the server thread and everybody
    // waiting for fMutex. False tells the caller to keep the message; true means it is done with,
    // whether delivered or not.
    status_t status = window.target.SendMessage(&pending.message, pending.replyTo, 0);
    if (status == B_WOULD_BLOCK || status == B_TIMED_OUT)
        return false;
    if (status == B_OK)
        window.postedSeq = seq;
    // Any other error means the window is gone; the message goes nowhere.
    return true;
}

// Sends at once only if nothing is waiting, since a new message must not overtake the backlog. The
// caller holds fMutex.
void ServerCore::PostLocked(ServerWindow& window, BMessage message, bool droppable,
                            const BMessenger& replyTo) {
    // WaitForIdle compares this count before and after its round. Its own sync messages are left
    // out, or each round would look like new activity and the wait would never end.
    if (message.what != kMsgServerSync)
        fPostCount++;
    PendingMessage pending{std::move(message), replyTo, droppable};
    if (window.backlog.empty() && SendNow(window, pending))
        return;
    // Moves that wait are merged instead of piling up. A backlog of a button press and move A
    // becomes the press and move B when B arrives. Only the last entry is looked at, so a move
    // never jumps over a press, a release or an enter or exit.
    if (droppable && !window.backlog.empty() && window.backlog.back().droppable &&
        is_pointer_move(window.backlog.back().message)) {
        window.backlog.back() = std::move(pending);
        return;
    }
    window.backlog.push_back(std::move(pending));
}

void ServerCore::RetryBacklogsLocked() {
    for (auto& [id, window] : fWindows) {
        // Stops at the first message that still finds no room, which keeps the order within the
        // window; the other windows still get their turn.
        while (!window->backlog.empty() && SendNow(*window, window->backlog.front()))
            window->backlog.pop_front();
    }
}

bool ServerCore::HasBacklogLocked() const {
    for (const auto& [id, window] : fWindows) {
        if (!window->backlog.empty())
            return true;
    }
    return false;
}

bool ServerCore::CaughtUpLocked() const {
    for (const auto& [id, window] : fWindows) {
        // A window whose target has gone will not acknowledge anything more, so counting it would
        // keep WaitForIdle waiting until its deadline.
        if (!window->target.IsValid())
            continue;
        if (!window->backlog.empty() || window->handledSeq < window->postedSeq)
            return false;
    }
    return true;
}

namespace {

// One answer of the backend, handed from the server thread to the caller.
struct ClipboardCall {
    // Caller and command share the record, so a command that finishes after the caller has timed
    // out still has somewhere to write. The mutex guards the other members once the command has
    // been queued.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    status_t status = B_ERROR;
    std::string text;
};

// In microseconds, so two seconds.
constexpr bigtime_t kClipboardTimeout = 2000000;

} // namespace

// Lets the clipboard calls fail at once on a stopped server; Queue would discard their command and
// leave them to wait out the full timeout.
bool ServerCore::AcceptsCommands() {
    std::lock_guard<std::mutex> lock(fCommandMutex);
    return !fStopping;
}

status_t ServerCore::SetClipboardText(const std::string& text) {
    // On the server thread the backend is called directly. Queueing and waiting there would time
    // out, because the thread that runs the commands would be the one waiting.
    if (std::this_thread::get_id() == fThread.get_id())
        return fBackend->SetClipboardText(text);
    if (!AcceptsCommands())
        return B_NO_INIT;
    auto call = std::make_shared<ClipboardCall>();
    call->text = text;
    Queue([this, call] {
        // The backend is called before the lock is taken, so a slow clipboard does not keep the
        // caller from giving up on time.
        const status_t status = fBackend->SetClipboardText(call->text);
        std::lock_guard<std::mutex> lock(call->mutex);
        call->status = status;
        call->finished = true;
        call->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(call->mutex);
    if (!call->done.wait_for(lock, std::chrono::microseconds(kClipboardTimeout),
                             [&] { return call->finished; }))
        return B_TIMED_OUT;
    return call->status;
}

status_t ServerCore::GetClipboardText(std::string* text) {
    if (text == nullptr)
        return B_BAD_VALUE;
    if (std::this_thread::get_id() == fThread.get_id())
        return fBackend->GetClipboardText(text);
    if (!AcceptsCommands())
        return B_NO_INIT;
    auto call = std::make_shared<ClipboardCall>();
    Queue([this, call] {
        std::string got;
        const status_t status = fBackend->GetClipboardText(&got);
        std::lock_guard<std::mutex> lock(call->mutex);
        call->status = status;
        call->text = std::move(got);
        call->finished = true;
        call->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(call->mutex);
    if (!call->done.wait_for(lock, std::chrono::microseconds(kClipboardTimeout),
                             [&] { return call->finished; }))
        return B_TIMED_OUT;
    // The caller's string is changed only on success; after an error or a timeout it keeps its old
    // content.
    if (call->status == B_OK)
        *text = call->text;
    return call->status;
}

// Marks a message as handled and wakes those who wait for it. Messages without both fields were
// not sent by SendNow and are ignored, as are those of a window that has since been destroyed.
void ServerCore::NoteHandled(const BMessage* message) {
    int32 id;
    int64 seq;
    if (message == nullptr || message->FindInt32(kWindowField, &id) != B_OK ||
        message->FindInt64(kSeqField, &seq) != B_OK)
        return;
    Lock lock(fMutex);
    if (ServerWindow* window = Find(id)) {
        // The number never goes back, even if messages are reported out of order: after 9, a
        // report of 7 leaves 9.
        window->handledSeq = std::max(window->handledSeq, seq);
        fChanged.notify_all();
    }
}

// Routes a made-up event just as if the backend had delivered it, on the server thread and in
// order with the other commands. A time of 0 is replaced by the current one.
void ServerCore::Inject(BackendEvent event) {
    if (event.when == 0)
        event.when = system_time();
    Queue([this, event = std::move(event)] {
        Lock lock(fMutex);
        Route(event);
    });
}

// Returns B_OK only after a full round in which nothing new was posted: queued commands have run,
// windows have handled their messages, shown windows have answered a sync, and the commands that
// caused have run as well. Anything posted in between starts another round, and the timeout covers
// all rounds together.
status_t ServerCore::WaitForIdle(bigtime_t timeout) {
    const bigtime_t deadline = system_time() + timeout;
    while (true) {
        if (!Barrier(deadline))
            return B_TIMED_OUT;
        Lock lock(fMutex);
        // Taken before the first wait, so that a post made while windows are still working through
        // older messages is noticed at the end of the round.
        const int64 round = fPostCount;
        auto wait = [&] {
            while (!CaughtUpLocked()) {
                const bigtime_t left = deadline - system_time();
                if (left <= 0)
                    return false;
                // Each sleep is cut to kIdleWait because a target that becomes invalid signals
                // nothing; the condition has to be looked at again from time to time.
                fChanged.wait_for(lock, std::chrono::microseconds(std::min(left, kIdleWait)));
            }
            return true;
        };
        if (!wait())
            return B_TIMED_OUT;
        // Every window draws what it still has pending and acknowledges.
        for (auto& [id, window] : fWindows) {
            if (window->shown && window->target.IsValid())
                PostLocked(*window, BMessage(kMsgServerSync));
        }
        if (!wait())
            return B_TIMED_OUT;
        // Barrier takes fMutex itself, and the command it waits for needs it too.
        lock.unlock();
        // The presents of the sync are with the backend once this returns.
        if (!Barrier(deadline))
            return B_TIMED_OUT;
        lock.lock();
        if (fPostCount == round && CaughtUpLocked())
            return B_OK;
    }
}

// #pragma mark - routing

BMessage ServerCore::MouseMessage(uint32 what, const ServerWindow& window, BPoint where,
                                  bigtime_t when) const {
    BMessage message(what);
    message.AddInt64("when", when);
    // Relative to the window's top left corner: a pointer at 130, 80 over a frame that starts at
    // 100, 50 gives 30, 30. The screen position goes along separately.
    message.AddPoint("where", where - window.Frame().LeftTop());
    message.AddPoint("be:screen_where", where);
    // This is the state after the change, since the button routes update fButtons before they
    // build a message. A B_MOUSE_UP therefore lists the buttons that are still held.
    message.AddInt32("buttons", int32(fButtons));
    message.AddInt32("modifiers", int32(fModifiers));
    return message;
}

// A grab set through SetPointerGrab goes first, then the window where the buttons went down.
// During a drag the second does not apply, so that the windows the drag passes over can see it.
// The result 0 means that the pointer's position decides.
int32 ServerCore::PointerTargetLocked() const {
    if (fPointerGrab != 0)
        return fPointerGrab;
    if (fButtons != 0 && !fDrag)
        return fImplicitGrab;
    return 0;
}

// Turns one backend event into changes of the records and messages to windows. It runs on the
// server thread with fMutex held, which the Locked methods it calls rely on.
void ServerCore::Route(const BackendEvent& event) {
    switch (event.type) {
    case BackendEvent::kPointerMoved:
        RoutePointer(event.where, event.when, true);
        break;
    case BackendEvent::kButtonsDown:
        RouteButtonsDown(event);
        break;
    case BackendEvent::kButtonsUp:
        RouteButtonsUp(event);
        break;
    case BackendEvent::kWheel: {
        int32 target = PointerTargetLocked();
        if (target == 0)
            target = WindowAt(fPointer);
        if (ServerWindow* window = Find(target)) {
            BMessage message(B_MOUSE_WHEEL_CHANGED);
            message.AddInt64("when", event.when);
            message.AddFloat("be:wheel_delta_x", event.dx);
            message.AddFloat("be:wheel_delta_y", event.dy);
            PostLocked(*window, std::move(message));
        }
        break;
    }
    case BackendEvent::kKeyDown:
    case BackendEvent::kKeyUp:
        RouteKey(event);
        break;
    case BackendEvent::kModifiers:
        RouteModifiers(event.modifiers, event.when);
        break;
    case BackendEvent::kCloseRequested:
        // Only passes the request on; the record stays until DestroyWindow is called.
        if (ServerWindow* window = Find(event.window)) {
            BMessage message(B_QUIT_REQUESTED);
            message.AddInt64("when", event.when);
            PostLocked(*window, std::move(message));
        }
        break;
    case BackendEvent::kWindowMoved:
        if (ServerWindow* window = Find(event.window)) {
            const BRect frame = window->Frame();
            // A position equal to the stored one is not news, as when the backend echoes a
            // SetFrame, so the window gets no message.
            if (frame.LeftTop() == event.frame.LeftTop())
                break;
            window->settings.frame.OffsetTo(event.frame.LeftTop());
            BMessage message(B_WINDOW_MOVED);
            message.AddInt64("when", event.when);
            message.AddPoint("where", event.frame.LeftTop());
            PostLocked(*window, std::move(message));
        }
        break;
    case BackendEvent::kWindowResized:
        if (ServerWindow* window = Find(event.window)) {
            // The size is held within the limits before it is stored. With a minimum width of 199,
            // a frame already 199 wide and a report of 149, the window is queued to be put back on
            // the screen but gets no message, because its stored size did not change.
            const float width = std::clamp(event.frame.Width(), window->minWidth, window->maxWidth);
            const float height =
                std::clamp(event.frame.Height(), window->minHeight, window->maxHeight);
            // Without a window manager the desktop lets any size through: a
            // size beyond the limits is put back on the screen.
            if (width != event.frame.Width() || height != event.frame.Height())
                QueueWindowChanged(event.window);
            BRect& frame = window->settings.frame;
            if (frame.Width() == width && frame.Height() == height)
                break;
            frame.right = frame.left + width;
            frame.bottom = frame.top + height;
            BMessage message(B_WINDOW_RESIZED);
            message.AddInt64("when", event.when);
            message.AddInt32("width", int32(width));
            message.AddInt32("height", int32(height));
            PostLocked(*window, std::move(message));
        }
        break;
    case BackendEvent::kWindowFocus:
        if (ServerWindow* window = Find(event.window);
            window != nullptr && (window->settings.flags & B_AVOID_FOCUS) == 0)
            ActivateLocked(event.window, event.active, true);
        break;
    case BackendEvent::kWindowMinimized:
        if (ServerWindow* window = Find(event.window)) {
            // For this event the active member tells whether the window is now minimized. An equal
            // state is skipped, so a Minimize call that the desktop reports back does not produce
            // a B_MINIMIZE.
            if (window->minimized == event.active)
                break;
            window->minimized = event.active;
            if (event.active) {
                window->pointerInside = false;
                ActivateLocked(window->id, false);
            }
            BMessage message(B_MINIMIZE);
            message.AddInt64("when", event.when);
            message.AddBool("minimize", event.active);
            PostLocked(*window, std::move(message));
        }
        break;
    case BackendEvent::kDropFiles:
        RouteDropFiles(event);
        break;
    case BackendEvent::kScreenChanged:
        fScreenFrame = event.frame;
        // Every window is told, hidden and minimized ones too.
        for (auto& [id, window] : fWindows) {
            BMessage message(B_SCREEN_CHANGED);
            message.AddInt64("when", event.when);
            message.AddRect("frame", event.frame);
            message.AddInt32("mode", B_RGB32);
            PostLocked(*window, std::move(message));
        }
        break;
    }
}

// Works out which windows the pointer entered, left or moved in, and tells them. With sendInside
// false the pointer has not moved but the situation has, as after a release; then only enters and
// exits are sent, not moves within a window.
void ServerCore::RoutePointer(BPoint where, bigtime_t when, bool sendInside) {
    fPointer = where;
    const int32 under = WindowAt(where);
    auto moved = [&](ServerWindow& window, int32 transit) {
        BMessage message = MouseMessage(B_MOUSE_MOVED, window, where, when);
        message.AddInt32("be:transit", transit);
        if (fDrag)
            message.AddMessage("be:drag_message", &fDrag->message);
        // Only moves that change nothing about being inside may be merged in the backlog. Losing
        // an enter or exit would leave the window with a wrong idea of where the pointer is.
        const bool droppable = transit == B_INSIDE_VIEW || transit == B_OUTSIDE_VIEW;
        PostLocked(window, std::move(message), droppable);
    };

    // While a window holds the pointer it alone gets moves, also from outside its frame. Leaving
    // the frame sends B_EXITED_VIEW once and B_OUTSIDE_VIEW after that. The other windows catch up
    // when the release routes the pointer again.
    if (const int32 grab = PointerTargetLocked(); grab != 0) {
        ServerWindow* window = Find(grab);
        if (window == nullptr)
            return;
        const bool inside = window->shown && window->Frame().Contains(where);
        int32 transit;
        if (inside)
            transit = window->pointerInside ? B_INSIDE_VIEW : B_ENTERED_VIEW;
        else
            transit = window->pointerInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW;
        window->pointerInside = inside;
        if (sendInside || transit == B_ENTERED_VIEW || transit == B_EXITED_VIEW)
            moved(*window, transit);
        return;
    }

    // Exits go out before the enter further down, so a window hears that the pointer left before
    // the next one hears that it arrived.
    for (int32 id : std::vector<int32>(fZOrder)) {
        ServerWindow* window = Find(id);
        if (window != nullptr && window->pointerInside && id != under) {
            window->pointerInside = false;
            moved(*window, B_EXITED_VIEW);
        }
    }
    if (fDrag)
        fDrag->overWindow = under;
    if (fDrag && !fHeadless) {
        // The backend reads the image on its own thread, from the session.
        Queue([this, where, under] {
            Lock lock(fMutex);
            // The drag may have ended between queueing and running; the session and its image are
            // then gone.
            if (!fDrag)
                return;
            fBackend->ShowDrag(&fDrag->image, Find(under), where);
            // Files dragged off our windows are offered to the program there.
            if (under == 0 && !fDrag->paths.empty())
                fBackend->OfferDrag(fDrag->paths, where);
            else
                fBackend->EndOffer(false);
        });
    }
    if (ServerWindow* window = Find(under)) {
        const bool entered = !window->pointerInside;
        window->pointerInside = true;
        if (entered || sendInside)
            moved(*window, entered ? B_ENTERED_VIEW : B_INSIDE_VIEW);
    }
}

void ServerCore::RouteButtonsDown(const BackendEvent& event) {
    // Only buttons that were not down yet count. With button 1 held and an event that names 1 and
    // 2, just 2 is pressed; an event that adds nothing is ignored.
    const uint32 pressed = event.buttons & ~fButtons;
    if (pressed == 0)
        return;
    int32 target = PointerTargetLocked();
    if (target == 0)
        target = WindowAt(fPointer);
    fButtons |= pressed;
    ServerWindow* window = Find(target);
    if (window == nullptr)
        return;
    // While an application-modal window is up, the other windows refuse
    // clicks; the modal one comes forward instead.
    if (LayerOf(*window) < kModalLayer) {
        if (const int32 modal = ModalWindowLocked(); modal != 0) {
            ActivateLocked(modal, true);
            return;
        }
    }
    // The first button fixes the grab. A second one pressed over another window leaves it where it
    // is, so the press, moves and releases of one gesture stay with one window.
    if (fImplicitGrab == 0 || (fButtons & ~pressed) == 0)
        fImplicitGrab = target;

    bigtime_t interval = 500000;
    get_click_speed(&interval);
    // A multiple click needs the same window, the same set of buttons, and closeness in time and
    // on both axes to the click just before, not to the first one. Presses at x 100, 103 and 106
    // count 1, 2 and 3, although the last is 6 away from the first.
    const bool again = fLastClick.window == target && fLastClick.buttons == fButtons &&
                       event.when - fLastClick.when <= interval &&
                       std::fabs(fLastClick.where.x - fPointer.x) <= kClickSlop &&
                       std::fabs(fLastClick.where.y - fPointer.y) <= kClickSlop;
    fLastClick.count = again ? fLastClick.count + 1 : 1;
    fLastClick.window = target;
    fLastClick.when = event.when;
    fLastClick.where = fPointer;
    fLastClick.buttons = fButtons;

    const uint32 flags = window->settings.flags;
    if ((flags & B_AVOID_FOCUS) == 0)
        ActivateLocked(target, true);
    else if ((flags & B_AVOID_FRONT) == 0)
        Raise(*window);

    BMessage message = MouseMessage(B_MOUSE_DOWN, *window, fPointer, event.when);
    message.AddInt32("clicks", fLastClick.count);
    PostLocked(*window, std::move(message));
}

void ServerCore::RouteButtonsUp(const BackendEvent& event) {
    const uint32 released = event.buttons & fButtons;
    if (released == 0)
        return;
    // The target is settled while the grab still stands, so a release outside the window goes to
    // the window that got the press.
    int32 target = fPointerGrab != 0 ? fPointerGrab : fImplicitGrab;
    fButtons &= ~released;
    if (fDrag) {
        // A drag lasts until the last button goes up; letting go of one of several posts nothing.
        if (fButtons == 0) {
            int32 gotUp = 0;
            if (ServerWindow* window = Find(target)) {
                PostLocked(*window, MouseMessage(B_MOUSE_UP, *window, fPointer, event.when));
                // Handed to EndDrag so that a drop onto the window that already got this release
                // does not send it a second one.
                gotUp = target;
            }
            fImplicitGrab = 0;
            EndDrag(event.when, gotUp);
            RoutePointer(fPointer, event.when, false);
        }
        return;
    }
    if (target == 0)
        target = WindowAt(fPointer);
    if (ServerWindow* window = Find(target))
        PostLocked(*window, MouseMessage(B_MOUSE_UP, *window, fPointer, event.when));
    if (fButtons == 0) {
        fImplicitGrab = 0;
        // With the grab gone, the window now under the pointer may be another than the one that
        // had it, and both need their enter or exit although the pointer did not move.
        RoutePointer(fPointer, event.when, false);
    }
}

// Needs a running drag, as it takes the session out of fDrag unchecked. The drag is cleared first,
// so whatever is routed or queued afterwards sees none.
void ServerCore::EndDrag(bigtime_t when, int32 alreadyGotUp, bool cancelled) {
    DragSession session = std::move(*fDrag);
    fDrag.reset();
    const int32 target = cancelled ? 0 : WindowAt(fPointer);
    ServerWindow* window = Find(target);
    if (!fHeadless) {
        // Dropped outside our windows: the program there gets the offer.
        const bool dropped = window == nullptr && !cancelled;
        Queue([this, dropped] {
            Lock lock(fMutex);
            fBackend->ShowDrag(nullptr, nullptr, fPointer);
            fBackend->EndOffer(dropped);
        });
    }
    if (window == nullptr)
        return; // dropped nowhere, or cancelled
    // The release comes before the drop, so the window has finished with the button when the data
    // arrives.
    if (target != alreadyGotUp)
        PostLocked(*window, MouseMessage(B_MOUSE_UP, *window, fPointer, when));
    BMessage drop(session.message);
    MessageAccess::SetDropped(&drop, fPointer, session.image.offset);
    // Not droppable, and carrying the source's reply target, so an answer to the drop goes back to
    // where the drag began.
    PostLocked(*window, std::move(drop), false, session.replyTo);
}

void ServerCore::RouteModifiers(uint32 modifiers, bigtime_t when) {
    if (modifiers == fModifiers)
        return;
    const uint32 old = fModifiers;
    fModifiers = modifiers;
    // The new state is stored even with no active window; a window activated later is not told,
    // but its next mouse or key message carries the current modifiers.
    if (ServerWindow* window = Find(fActive)) {
        BMessage message(B_MODIFIERS_CHANGED);
        message.AddInt64("when", when);
        message.AddInt32("modifiers", int32(modifiers));
        message.AddInt32("be:old_modifiers", int32(old));
        PostLocked(*window, std::move(message));
    }
}

void ServerCore::RouteKey(const BackendEvent& event) {
    // Comes first so that the window hears of changed modifiers before the key itself, and so that
    // fModifiers below is up to date.
    RouteModifiers(event.modifiers, event.when);
    // Escape takes back files being offered to another program; the
    // buttons' release then drops nothing.
    if (fDrag && !fHeadless && fDrag->overWindow == 0 && !fDrag->paths.empty() &&
        event.type == BackendEvent::kKeyDown && event.bytes == std::string(1, char(B_ESCAPE))) {
        EndDrag(event.when, 0, true);
        return;
    }
    ServerWindow* window = Find(fActive);
    if (window == nullptr)
        return;
    const bool down = event.type == BackendEvent::kKeyDown;
    // A key that produces no text is sent as unmapped, without the byte fields.
    const bool unmapped = event.bytes.empty();
    BMessage message(unmapped ? (down ? B_UNMAPPED_KEY_DOWN : B_UNMAPPED_KEY_UP)
                              : (down ? B_KEY_DOWN : B_KEY_UP));
    message.AddInt64("when", event.when);
    message.AddInt32("key", event.key);
    message.AddInt32("modifiers", int32(fModifiers));
    if (!unmapped) {
        message.AddString("bytes", event.bytes.c_str());
        // The text goes in once as a whole and once byte by byte, so a character of two UTF-8
        // bytes gives one "bytes" string and two "byte" values.
        for (char byte : event.bytes)
            message.AddInt8("byte", int8(byte));
        message.AddInt32("raw_char", event.rawChar);
    }
    if (down)
        message.AddInt32("be:key_repeat", event.repeat ? 1 : 0);
    // The hook sees mapped key presses only, before the window does. If it returns true the press
    // is used up and not posted; the release still goes to the active window.
    if (down && !unmapped && gMenuKeyHook != nullptr && gMenuKeyHook(&message))
        return;
    PostLocked(*window, std::move(message));
}

void ServerCore::RouteDropFiles(const BackendEvent& event) {
    fPointer = event.where;
    // The window named by the event has priority; 0 means that the drop position decides.
    int32 target = event.window != 0 ? event.window : WindowAt(event.where);
    ServerWindow* window = Find(target);
    if (window == nullptr)
        return;
    BMessage message(B_SIMPLE_DATA);
    for (const std::string& path : event.paths) {
        entry_ref ref;
        if (get_ref_for_path(path.c_str(), &ref) == B_OK)
            message.AddRef("refs", &ref);
    }
    // Paths that do not resolve were skipped above, so a drop in which none resolved sends nothing
    // instead of an empty message.
    if (message.IsEmpty())
        return;
    MessageAccess::SetDropped(&message, event.where, B_ORIGIN);
    PostLocked(*window, std::move(message));
}

} // namespace BPrivate
