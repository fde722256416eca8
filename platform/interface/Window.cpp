/*
 * Runs a window: its message thread, its tree of views under one top view, and the back buffer the
 * views paint into. Messages enter at DispatchMessage, which passes input to the view under the
 * pointer, the capturing view or the focus view. Invalid areas collect in fUpdateRegion, DoUpdate
 * has the views draw them through one shared Painter, and Present hands the pixels noted in fDirty
 * to the display server. The Painter stays set up for one view until that view's state or
 * fClipSerial changes. An offscreen window uses the same code with a bitmap as its buffer and no
 * server window.
 */
#include <Window.h>

#include <AppDefs.h>
#include <Application.h>
#include <Autolock.h>
#include <Bitmap.h>
#include <Button.h>
#include <List.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <View.h>
#include <private/app/ApplicationPrivate.h>

#include "DisplayServer.h"
#include "MenuShortcutHook.h"
#include "OffscreenWindow.h"
#include "Painter.h"
#include "ViewPrivate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>

using BPrivate::DisplayServer;
using BPrivate::Painter;
using BPrivate::ViewAccess;

namespace BPrivate {

// One key binding of a window, which owns the message it sends. Key and modifiers are stored in
// the reduced form that HandleShortcut computes for a key press, so that the two can be compared
// with plain equality. When toApplication is set, the target fields are not looked at.
struct WindowShortcut {
    uint32 key;       // lower-case character
    uint32 modifiers; // B_COMMAND_KEY and the other required modifiers
    std::unique_ptr<BMessage> message;
    BHandler* target;     // borrowed; NULL for the window
    BMessenger messenger; // to a target in another looper
    bool toApplication;
};

// HandleShortcut asks this hook first, if one is set. It gets the window, the lower-case key and
// the held modifiers, and a true result ends the search.
MenuShortcutHook gMenuShortcutHook = NULL;
MenuKeyHook gMenuKeyHook = NULL;

} // namespace BPrivate

namespace {

// Runs during static initialisation and ties the class name to Instantiate, so that archives
// naming BWindow can be turned back into windows.
const bool kRegistered = BPrivate::register_archivable_class("BWindow", BWindow::Instantiate);

// Posted to itself when an update is pending.
constexpr uint32 kMsgUpdate = '_UPD';
// In microseconds, so two pulses a second.
constexpr bigtime_t kDefaultPulseRate = 500000;
// The largest width or height of a window (inclusive), so 8192 pixels.
constexpr float kMaxExtent = 8191;
// The modifiers that tell shortcuts apart. Lock keys are left out on purpose: with Caps Lock on,
// Command-W must still equal the stored Command-W.
constexpr uint32 kShortcutModifiers =
    B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY | B_MENU_KEY;

// The application's list of windows, for quitting them and counting them.
class WindowRegistry {
public:
    // Never destroyed: window threads may still take themselves out while
    // the process exits.
    static WindowRegistry& Default() {
        static WindowRegistry* registry = new WindowRegistry;
        return *registry;
    }

    void Add(BWindow* window) {
        std::lock_guard<std::mutex> guard(fLock);
        fWindows.push_back(window);
    }

    // Quit calls this and the destructor calls it again; the second call finds nothing to erase.
    void Remove(BWindow* window) {
        std::lock_guard<std::mutex> guard(fLock);
        fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
    }

    // Hands out messengers instead of pointers, because a window may be gone by the time the
    // caller reaches it. They are made under the lock, while each listed window has yet to take
    // itself out.
    std::vector<BMessenger> Messengers() {
        std::lock_guard<std::mutex> guard(fLock);
        std::vector<BMessenger> out;
        for (BWindow* window : fWindows)
            out.emplace_back(window);
        return out;
    }

    int32 Count() {
        std::lock_guard<std::mutex> guard(fLock);
        return static_cast<int32>(fWindows.size());
    }

    BWindow* At(int32 index) {
        std::lock_guard<std::mutex> guard(fLock);
        if (index < 0 || index >= static_cast<int32>(fWindows.size()))
            return NULL;
        return fWindows[index];
    }

private:
    // Runs at the first call of Default, and from then on the application reaches its windows
    // through these hooks. They can hold a plain this because the registry is never destroyed.
    WindowRegistry() {
        BPrivate::ApplicationWindowHooks hooks;
        hooks.quitWindows = [this] { return QuitAll(); };
        hooks.countWindows = [this] { return Count(); };
        hooks.windowAt = [this](int32 index) { return At(index); };
        BPrivate::ApplicationAccess::SetWindowHooks(std::move(hooks));
    }

    // Asks every window, in order; the first that refuses ends the quit.
    bool QuitAll() {
        // The loop works on a copy and without holding fLock. Quit below calls Remove, which takes
        // that lock, and a std::mutex must not be locked twice by one thread.
        for (const BMessenger& messenger : Messengers()) {
            // A window that has gone since the list was made cannot be locked and is passed over.
            if (!messenger.LockTarget())
                continue;
            BLooper* looper = NULL;
            messenger.Target(&looper);
            BWindow* window = dynamic_cast<BWindow*>(looper);
            if (window == NULL) {
                if (looper != NULL)
                    looper->Unlock();
                continue;
            }
            // The windows asked before this one have already quit and stay closed; the one that
            // refuses is unlocked and kept.
            if (!window->QuitRequested()) {
                window->Unlock();
                return false;
            }
            // There is no Unlock after this: Quit expects the window locked, and the window may
            // not be touched afterwards.
            window->Quit();
        }
        return true;
    }

    std::mutex fLock;
    std::vector<BWindow*> fWindows; // borrowed; each removes itself when it quits
};

// Splits a window type into the look and feel that the rest of the class works with. A type
// without a case of its own gets the titled look and the normal feel.
void LookAndFeelOf(window_type type, window_look* look, window_feel* feel) {
    switch (type) {
    case B_DOCUMENT_WINDOW:
        *look = B_DOCUMENT_WINDOW_LOOK;
        *feel = B_NORMAL_WINDOW_FEEL;
        break;
    case B_MODAL_WINDOW:
        *look = B_MODAL_WINDOW_LOOK;
        *feel = B_MODAL_APP_WINDOW_FEEL;
        break;
    case B_FLOATING_WINDOW:
        *look = B_FLOATING_WINDOW_LOOK;
        *feel = B_FLOATING_APP_WINDOW_FEEL;
        break;
    case B_BORDERED_WINDOW:
        *look = B_BORDERED_WINDOW_LOOK;
        *feel = B_NORMAL_WINDOW_FEEL;
        break;
    default:
        *look = B_TITLED_WINDOW_LOOK;
        *feel = B_NORMAL_WINDOW_FEEL;
        break;
    }
}

// The way back from LookAndFeelOf. A pair that no listed type produces, such as a document look
// with a floating feel, is B_UNTYPED_WINDOW.
window_type TypeOf(window_look look, window_feel feel) {
    if (look == B_DOCUMENT_WINDOW_LOOK && feel == B_NORMAL_WINDOW_FEEL)
        return B_DOCUMENT_WINDOW;
    if (look == B_MODAL_WINDOW_LOOK && feel == B_MODAL_APP_WINDOW_FEEL)
        return B_MODAL_WINDOW;
    if (look == B_FLOATING_WINDOW_LOOK && feel == B_FLOATING_APP_WINDOW_FEEL)
        return B_FLOATING_WINDOW;
    if (look == B_BORDERED_WINDOW_LOOK && feel == B_NORMAL_WINDOW_FEEL)
        return B_BORDERED_WINDOW;
    if (look == B_TITLED_WINDOW_LOOK && feel == B_NORMAL_WINDOW_FEEL)
        return B_TITLED_WINDOW;
    return B_UNTYPED_WINDOW;
}

// Rectangles include their last pixel, so an extent of 299 means 300 pixels and an extent of 0
// means one. An extent of -1 or less gives 0.
int32 PixelCount(float extent) {
    return std::max<int32>(0, static_cast<int32>(std::floor(extent + 0.5f)) + 1);
}

BRect PixelRect(BRect rect) {
    return BRect(std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right),
                 std::ceil(rect.bottom));
}

// The views of the subtree in depth-first order (the order of Tab).
void CollectViews(BView* view, std::vector<BView*>* out) {
    out->push_back(view);
    for (BView* child : ViewAccess::Children(view))
        CollectViews(child, out);
}

// Walks up from view through its parents. A view counts as containing itself.
bool Contains(const BView* ancestor, const BView* view) {
    for (const BView* at = view; at != NULL; at = at->Parent() != NULL ? at->Parent() : NULL) {
        if (at == ancestor)
            return true;
    }
    return false;
}

} // namespace

// #pragma mark - construction

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title) {
    window_look look;
    window_feel feel;
    LookAndFeelOf(type, &look, &feel);
    InitData(frame, title, look, feel, flags, workspace);
    // InitData has derived a type from look and feel; the type asked for replaces it, since
    // several types can share the default look and feel.
    fType = type;
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title) {
    InitData(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BMessage* archive) : BLooper(archive) {
    BRect frame(100, 100, 399, 299);
    const char* title = Name();
    int32 look = B_TITLED_WINDOW_LOOK;
    int32 feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;
    uint32 workspaces = B_CURRENT_WORKSPACE;
    if (archive != NULL) {
        archive->FindRect("_frame", &frame);
        archive->FindString("_title", &title);
        archive->FindInt32("_wlook", &look);
        archive->FindInt32("_wfeel", &feel);
        archive->FindUInt32("_flags", &flags);
        archive->FindUInt32("_wspace", &workspaces);
    }
    InitData(frame, title, static_cast<window_look>(look), static_cast<window_feel>(feel), flags,
             workspaces);
    if (archive == NULL)
        return;
    // The children can be added just now, because AddChild passes them to the top view that
    // InitData made. An archived object that is not a view is deleted, as nobody else would own
    // it.
    BMessage child;
    for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; ++i) {
        BArchivable* object = instantiate_object(&child);
        if (BView* view = dynamic_cast<BView*>(object))
            AddChild(view);
        else
            delete object;
    }
}

// Builds a window that draws straight into the bitmap's memory. It gets no server window, which
// fServerWindow -1 marks, no entry in the registry, no shortcuts and no pulse. The bitmap is
// borrowed and its memory must stay in place while the Painter uses it.
BWindow::BWindow(BBitmap* target, OffscreenTag) : BLooper("offscreen") {
    fOffscreenTarget = target;
    fServerWindow = -1;
    fBits = static_cast<uint8*>(target->Bits());
    fBytesPerRow = target->BytesPerRow();
    fBufferWidth = target->PixelWidth();
    fBufferHeight = target->PixelHeight();
    fBufferSpace = target->ColorSpace();
    fFrame = target->Bounds();
    fTitle = "offscreen";
    fType = B_UNTYPED_WINDOW;
    fLook = B_NO_BORDER_WINDOW_LOOK;
    fFeel = B_NORMAL_WINDOW_FEEL;
    fFlags = 0;
    fWorkspaces = B_CURRENT_WORKSPACE;
    fMinWidth = fMinHeight = 0;
    fMaxWidth = fMaxHeight = fMaxZoomWidth = fMaxZoomHeight = 32768;
    fActive = false;
    fShowLevel = 0;
    fMinimized = false;
    fLooperStarted = false;
    fQuitting = false;
    fFocus = fMouseView = fEventMaskView = NULL;
    fMouseButtons = 0;
    fMouseConsumedUntil = 0;
    fUpdatePosted = false;
    fInUpdate = false;
    fDisableUpdates = 0;
    fPainterView = NULL;
    fPainterStateSerial = 0;
    fPainterClipSerial = 0;
    fPainterEmpty = true;
    fClipSerial = 1;
    fPulseRate = 0;
    fDefaultButton = NULL;
    fTrackingView = NULL;
    fTrackingStyle = 0;
    fTrackingDrawn = false;
    if (fBits != NULL)
        fPainter = std::make_unique<Painter>(fBits, fBufferWidth, fBufferHeight, fBytesPerRow,
                                             fBufferSpace);
    // The top view's coordinates are the bitmap's, and it never erases:
    // the bitmap keeps whatever it holds until a view draws.
    InitTopView(BRect(0, 0, fBufferWidth - 1, fBufferHeight - 1), target->Bounds().LeftTop());
    fTopView->SetViewColor(B_TRANSPARENT_COLOR);
}

// Common part of the ordinary constructors. The order matters: all fields first, since the calls
// after them read them; then the buffer and the top view; then the server window, whose messages
// need both; and last the first invalidation, which posts a message to this looper.
void BWindow::InitData(BRect frame, const char* title, window_look look, window_feel feel,
                       uint32 flags, uint32 workspace) {
    (void)kRegistered;
    fOffscreenTarget = NULL;
    fServerWindow = -1;
    fBits = NULL;
    fBytesPerRow = 0;
    fBufferWidth = 0;
    fBufferHeight = 0;
    fBufferSpace = B_RGB32;
    fFrame = frame;
    fTitle = title != NULL ? title : "";
    fLook = look;
    fFeel = feel;
    fType = TypeOf(look, feel);
    fFlags = flags;
    fWorkspaces = workspace == B_CURRENT_WORKSPACE ? 1u : workspace;
    fMinWidth = 0;
    fMinHeight = 0;
    fMaxWidth = 32768;
    fMaxHeight = 32768;
    fMaxZoomWidth = 32768;
    fMaxZoomHeight = 32768;
    fActive = false;
    fShowLevel = 0;
    fMinimized = false;
    fLooperStarted = false;
    fQuitting = false;
    fFocus = NULL;
    fMouseView = NULL;
    fEventMaskView = NULL;
    fMouseButtons = 0;
    fMouseConsumedUntil = 0;
    fUpdatePosted = false;
    fInUpdate = false;
    fDisableUpdates = 0;
    fPainterView = NULL;
    fPainterStateSerial = 0;
    fPainterClipSerial = 0;
    fPainterEmpty = true;
    fClipSerial = 1;
    fPulseRate = kDefaultPulseRate;
    fDefaultButton = NULL;
    fTrackingView = NULL;
    fTrackingStyle = 0;
    fTrackingDrawn = false;

    // Frames may come from archives: keep them to what a back buffer can hold.
    if (!std::isfinite(fFrame.left) || !std::isfinite(fFrame.top) || !std::isfinite(fFrame.right) ||
        !std::isfinite(fFrame.bottom))
        fFrame.Set(0, 0, 99, 99);
    // Size is rounded to whole pixels and limited, while the position is kept as given. A width of
    // 300.4 becomes 300, a negative one 0, and 20000 becomes 8191.
    fFrame.right = fFrame.left + std::clamp(std::floor(fFrame.Width() + 0.5f), 0.0f, kMaxExtent);
    fFrame.bottom = fFrame.top + std::clamp(std::floor(fFrame.Height() + 0.5f), 0.0f, kMaxExtent);
    SetBackBuffer(PixelCount(fFrame.Width()), PixelCount(fFrame.Height()));
    InitTopView(Bounds(), BPoint(0, 0));
    InstallDefaultShortcuts();

    BPrivate::ServerWindowSettings settings;
    settings.frame = fFrame;
    settings.title = fTitle;
    settings.look = fLook;
    settings.feel = fFeel;
    settings.flags = fFlags;
    settings.workspaces = fWorkspaces;
    // The server posts to the preferred handler, which is the window itself
    // unless a view has the focus; DispatchMessage sorts out what is whose.
    fServerWindow = DisplayServer::Default().CreateWindow(settings, BMessenger(NULL, this));
    WindowRegistry::Default().Add(this);
    InvalidateWindowRect(Bounds());
}

// Creates the root of the view tree. It is attached by hand, as it has no parent whose AddChild
// could do it. The window becomes its next handler, so a message that no view handles passes up to
// the window.
void BWindow::InitTopView(BRect bounds, BPoint origin) {
    fTopView = std::make_unique<BView>(bounds, "_top_view_", B_FOLLOW_ALL, B_WILL_DRAW);
    BView* top = fTopView.get();
    top->fScrollOrigin = origin;
    top->fWindow = this;
    top->fAttachState = 2;
    AddHandler(top);
    top->SetNextHandler(this);
}

// Command-Q goes to the application and Command-W to this window. The entries are put in directly
// because AddShortcut can make none that goes to the application. A later AddShortcut with the
// same key and modifiers replaces them like others.
void BWindow::InstallDefaultShortcuts() {
    auto quit = std::make_unique<BPrivate::WindowShortcut>();
    quit->key = 'q';
    quit->modifiers = B_COMMAND_KEY;
    quit->message = std::make_unique<BMessage>(B_QUIT_REQUESTED);
    quit->target = NULL;
    quit->toApplication = true;
    fShortcuts.push_back(std::move(quit));
    if ((fFlags & B_NOT_CLOSABLE) == 0) {
        auto close = std::make_unique<BPrivate::WindowShortcut>();
        close->key = 'w';
        close->modifiers = B_COMMAND_KEY;
        close->message = std::make_unique<BMessage>(B_QUIT_REQUESTED);
        close->target = NULL;
        close->toApplication = false;
        fShortcuts.push_back(std::move(close));
    }
}

// Takes the window apart from the outside in: first the sources of new messages and the registry
// entry, then the views, then the server's window, and the painter last. The pixels in
// fBufferStore are freed after the server has been told to drop the window.
BWindow::~BWindow() {
    fPulseRunner.reset();
    WindowRegistry::Default().Remove(this);
    if (fTopView != NULL) {
        BView* top = fTopView.get();
        // The list is read afresh at each step because a detach hook may change it.
        // DetachedFromWindow-style calls run for all children before the second loop begins.
        for (size_t i = 0; i < ViewAccess::Children(top).size(); ++i)
            ViewAccess::Children(top)[i]->CallDetached();
        for (size_t i = 0; i < ViewAccess::Children(top).size(); ++i)
            ViewAccess::Children(top)[i]->CallAllDetached();
        top->DetachFrom();
        // The views destroyed by the reset must not find their way back to a window that is half
        // gone.
        top->fWindow = NULL;
        fTopView.reset();
    }
    if (fServerWindow >= 0)
        DisplayServer::Default().DestroyWindow(fServerWindow);
    fServerWindow = -1;
    fPainter.reset();
}

BArchivable* BWindow::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BWindow"))
        return NULL;
    return new BWindow(archive);
}

// Writes the fields that the archive constructor reads. With deep set, the children follow in
// order under "_views", which keeps their stacking when they are added again. A child that cannot
// be archived is left out and the rest go on.
status_t BWindow::Archive(BMessage* archive, bool deep) const {
    status_t status = BLooper::Archive(archive, deep);
    if (status != B_OK)
        return status;
    archive->AddRect("_frame", fFrame);
    archive->AddString("_title", fTitle.c_str());
    archive->AddInt32("_wlook", fLook);
    archive->AddInt32("_wfeel", fFeel);
    archive->AddUInt32("_flags", fFlags);
    archive->AddUInt32("_wspace", fWorkspaces);
    if (deep && fTopView != NULL) {
        for (const BView* child : ViewAccess::Children(fTopView.get())) {
            BMessage childArchive;
            if (child->Archive(&childArchive, true) == B_OK)
                archive->AddMessage("_views", &childArchive);
        }
    }
    return B_OK;
}

BWindow* BPrivate::create_offscreen_window(BBitmap* target) {
    if (target == NULL || target->Bits() == NULL)
        return NULL;
    const color_space space = target->ColorSpace();
    // The formats an offscreen window accepts. For others no window is made and the caller gets
    // NULL.
    if (space != B_RGB32 && space != B_RGBA32 && space != B_CMAP8 && space != B_GRAY8)
        return NULL;
    BWindow* window = new BWindow(target, BWindow::OffscreenTag());
    // A looper is born locked by its maker; the bitmap's Lock() takes it from here.
    window->Unlock();
    return window;
}

// #pragma mark - hooks

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::WindowActivated(bool) {}
void BWindow::WorkspacesChanged(uint32, uint32) {}
void BWindow::WorkspaceActivated(int32, bool) {}
void BWindow::ScreenChanged(BRect, color_space) {}
void BWindow::MenusBeginning() {}
void BWindow::MenusEnded() {}

void BWindow::Minimize(bool minimize) {
    // The state is compared first so that a request repeating the present state does not go to the
    // server again.
    if (fMinimized == minimize || IsOffscreenWindow())
        return;
    fMinimized = minimize;
    DisplayServer::Default().Minimize(fServerWindow, minimize);
}

void BWindow::Zoom(BPoint origin, float width, float height) {
    MoveTo(origin);
    ResizeTo(width, height);
}

BMenuBar* BWindow::KeyMenuBar() const {
    return NULL;
}

void BWindow::Show() {
    if (IsOffscreenWindow())
        return;
    if (!fLooperStarted) {
        // The first Show starts the window's thread; the thread that made
        // the window holds its lock until then.
        fShowLevel = 1;
        DisplayServer::Default().Show(fServerWindow);
        Run();
        return;
    }
    BAutolock lock(this);
    // Show and Hide count. After one Show, two calls of Hide take the level from 1 to -1, and it
    // needs two calls of Show to reach 1 again; just the second of them shows the window.
    if (++fShowLevel == 1) {
        DisplayServer::Default().Show(fServerWindow);
        InvalidateWindowRect(Bounds());
    }
}

void BWindow::Hide() {
    if (IsOffscreenWindow())
        return;
    BAutolock lock(this);
    // Acts only on the step from 1 to 0. A hidden window also gives up its capture, so that it
    // does not go on holding the pointer.
    if (--fShowLevel == 0) {
        DisplayServer::Default().Hide(fServerWindow);
        ReleaseEventMask();
    }
}

// The title is kept in three places that must agree: fTitle, the looper's name and the server's
// window. A running thread is renamed as well, with the same prefix that Run uses.
void BWindow::SetTitle(const char* title) {
    fTitle = title != NULL ? title : "";
    SetName(fTitle.c_str());
    if (fServerWindow >= 0)
        DisplayServer::Default().SetTitle(fServerWindow, fTitle.c_str());
    if (fLooperStarted && Thread() >= 0)
        rename_thread(Thread(), ("w>" + fTitle).c_str());
}

thread_id BWindow::Run() {
    if (fLooperStarted)
        return B_ALREADY_RUNNING;
    fLooperStarted = true;
    // The thread is named after the title, as the platform names window threads.
    const std::string name = Name() != NULL ? Name() : "";
    // The looper's name is changed just for the call, as BLooper::Run names the new thread after
    // it, and then put back so that Name() returns the title without the prefix.
    SetName(("w>" + fTitle).c_str());
    const thread_id thread = BLooper::Run();
    SetName(name.c_str());
    return thread;
}

// Closes the window. The block runs once, however often Quit is called, and setting fQuitting
// first keeps ScheduleUpdate and StartPulse from starting anything new. BLooper::Quit comes last
// because it ends the looper, and with it this object.
void BWindow::Quit() {
    if (!IsLocked())
        Lock();
    if (!fQuitting) {
        fQuitting = true;
        WindowRegistry::Default().Remove(this);
        fPulseRunner.reset();
        if (fServerWindow >= 0 && fShowLevel > 0)
            DisplayServer::Default().Hide(fServerWindow);
        // The application is asked by message, not called, so it decides in its own thread after
        // this window has gone on closing.
        if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) != 0 && be_app != NULL)
            be_app->PostMessage(B_QUIT_REQUESTED);
    }
    BLooper::Quit();
}

bool BWindow::QuitRequested() {
    return BLooper::QuitRequested();
}

BHandler* BWindow::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                                    const char* property) {
    return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BWindow::GetSupportedSuites(BMessage* data) {
    return BLooper::GetSupportedSuites(data);
}

status_t BWindow::Perform(perform_code code, void* arg) {
    return BLooper::Perform(code, arg);
}

void BWindow::MessageReceived(BMessage* message) {
    BLooper::MessageReceived(message);
}

// #pragma mark - dispatching

void BWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    // The server addresses the preferred handler, which is the focus view if there is one. A
    // message for it or for the window is therefore routed by the window itself, while one sent to
    // some other handler goes straight there.
    if (message->WasDropped() && (handler == this || handler == PreferredHandler())) {
        HandleDrop(message);
    } else {
        switch (message->what) {
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
            // Mouse messages from the server carry window coordinates, and HandleMouse finds the
            // view they belong to.
            if (handler == this || handler == PreferredHandler())
                HandleMouse(message);
            else
                BLooper::DispatchMessage(message, handler);
            break;
        case B_KEY_DOWN:
        case B_KEY_UP:
        case B_UNMAPPED_KEY_DOWN:
        case B_UNMAPPED_KEY_UP:
        case B_MODIFIERS_CHANGED:
            // Keys from the server pass through shortcuts, capture and focus in HandleKey. Keys
            // sent to a particular view skip all of that and call its hook directly; a key message
            // without bytes is dispatched as an ordinary message.
            if (handler == this || handler == PreferredHandler())
                HandleKey(message);
            else if (BView* view = dynamic_cast<BView*>(handler)) {
                const char* bytes = NULL;
                if (message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK)
                    view->KeyDown(bytes, static_cast<int32>(std::strlen(bytes)));
                else if (message->what == B_KEY_UP && message->FindString("bytes", &bytes) == B_OK)
                    view->KeyUp(bytes, static_cast<int32>(std::strlen(bytes)));
                else
                    BLooper::DispatchMessage(message, handler);
            } else
                BLooper::DispatchMessage(message, handler);
            break;
        case B_MOUSE_WHEEL_CHANGED:
            HandleWheel(message);
            break;
        case B_WINDOW_ACTIVATED: {
            bool active = false;
            if (message->FindBool("active", &active) == B_OK)
                HandleActivation(active);
            break;
        }
        case B_WINDOW_MOVED: {
            BPoint where;
            // The true tells DoMove that the server knows this position already, so that it is not
            // sent back.
            if (message->FindPoint("where", &where) == B_OK)
                DoMove(where, true);
            break;
        }
        case B_WINDOW_RESIZED: {
            int32 width = 0;
            int32 height = 0;
            if (message->FindInt32("width", &width) == B_OK &&
                message->FindInt32("height", &height) == B_OK)
                DoResize(static_cast<float>(width), static_cast<float>(height), true);
            break;
        }
        case B_MINIMIZE: {
            bool minimize = true;
            message->FindBool("minimize", &minimize);
            Minimize(minimize);
            break;
        }
        case B_ZOOM: {
            BRect screen = DisplayServer::Default().ScreenFrame();
            // The zoomed size is the smallest of the zoom limit, the size limit and the screen.
            // With the initial limits of 32768 and a screen 1920 pixels wide, whose Width() is
            // 1919, the window gets a width of 1919.
            const float width = std::min(fMaxZoomWidth, std::min(fMaxWidth, screen.Width()));
            const float height = std::min(fMaxZoomHeight, std::min(fMaxHeight, screen.Height()));
            Zoom(screen.LeftTop(), width, height);
            break;
        }
        case B_WORKSPACE_ACTIVATED: {
            int32 workspace = 0;
            bool active = false;
            message->FindInt32("workspace", &workspace);
            message->FindBool("active", &active);
            WorkspaceActivated(workspace, active);
            break;
        }
        case B_WORKSPACES_CHANGED: {
            uint32 oldWorkspaces = 0;
            uint32 newWorkspaces = 0;
            message->FindUInt32("old", &oldWorkspaces);
            message->FindUInt32("new", &newWorkspaces);
            WorkspacesChanged(oldWorkspaces, newWorkspaces);
            break;
        }
        case B_SCREEN_CHANGED: {
            BRect frame = DisplayServer::Default().ScreenFrame();
            message->FindRect("frame", &frame);
            ScreenChanged(frame, B_RGB32);
            break;
        }
        case B_PULSE:
            if (handler == this)
                DoPulse(fTopView.get());
            else
                BLooper::DispatchMessage(message, handler);
            break;
        case kMsgUpdate:
            // The drawing itself happens after the switch, as for other messages. Clearing the
            // flag here lets the next invalidation post a new update message.
            fUpdatePosted = false;
            break;
        case BPrivate::kMsgServerSync:
            break;
        case B_QUIT_REQUESTED:
            // The close box asks the window, whoever has the focus.
            BLooper::DispatchMessage(message, handler == PreferredHandler() ? this : handler);
            break;
        default:
            BLooper::DispatchMessage(message, handler);
            break;
        }
    }
    // What the message invalidated is drawn now, and what was drawn is shown.
    if (!fQuitting) {
        DoUpdate();
        Present();
    }
    // Told last, when the effects of the message have been drawn and presented, unless the window
    // is quitting.
    if (!IsOffscreenWindow())
        DisplayServer::Default().NoteHandled(message);
}

// Finds the deepest visible view at a point in window coordinates. It starts at the top view and
// goes down one level at a time, so the result is the top view itself where no child is hit, and
// NULL outside the window.
BView* BWindow::ViewAt(BPoint where) const {
    BView* view = fTopView.get();
    if (view == NULL || !view->Bounds().Contains(view->ConvertFromParent(where)))
        return NULL;
    BPoint local = view->ConvertFromParent(where);
    while (true) {
        BView* hit = NULL;
        const auto& children = ViewAccess::Children(view);
        // Later siblings are drawn over earlier ones.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            BView* child = *it;
            if (child->fHideLevel > 0)
                continue;
            if (child->Frame().Contains(local)) {
                hit = child;
                break;
            }
        }
        if (hit == NULL)
            return view;
        // The point is carried along in the coordinates of the view reached, because Frame() of a
        // child is in those of its parent.
        local = hit->ConvertFromParent(local);
        view = hit;
    }
}

// Rewrites the position in the message for the view about to get it. One message may go to several
// views in turn, so the caller passes the window position each time and does not read it back from
// the message.
void BWindow::ReplaceWhere(BMessage* message, BView* view, BPoint where) {
    const BPoint local = where - view->OffsetInWindow();
    message->RemoveName("be:view_where");
    message->AddPoint("be:view_where", local);
    if (message->ReplacePoint("where", local) != B_OK)
        message->AddPoint("where", local);
}

// Routes a mouse message. Presses and releases go to the capturing view if there is one, otherwise
// to the view under the pointer. Moves also keep fMouseView up to date, from which the entered and
// exited transits are worked out.
void BWindow::HandleMouse(BMessage* message) {
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK)
        return;
    int32 buttons = 0;
    message->FindInt32("buttons", &buttons);
    // Noted before anything can return early, so that HandleWheel has the latest position even
    // when a move is not delivered.
    fLastMouse = where;
    fMouseButtons = static_cast<uint32>(buttons);
    BView* under = ViewAt(where);

    if (message->what == B_MOUSE_DOWN) {
        BView* target = fEventMaskView != NULL ? fEventMaskView : under;
        if (target == NULL)
            return;
        ReplaceWhere(message, target, where);
        target->MouseDown(where - target->OffsetInWindow());
        return;
    }

    if (message->what == B_MOUSE_UP) {
        BView* target = fEventMaskView != NULL ? fEventMaskView : under;
        if (target != NULL) {
            ReplaceWhere(message, target, where);
            target->MouseUp(where - target->OffsetInWindow());
        }
        // The capture of SetMouseEventMask lasts until the buttons go up.
        if (buttons == 0)
            ReleaseEventMask();
        return;
    }

    // B_MOUSE_MOVED. A tracking loop that read the pointer with GetMouse has
    // seen these already.
    int64 when = 0;
    // MouseState sets fMouseConsumedUntil to the time it was called. With 1500 there, a queued
    // move stamped 1400 is dropped and one stamped 1600 is delivered. A move without a time stamp
    // is always delivered.
    if (message->FindInt64("when", &when) == B_OK && when != 0 && when <= fMouseConsumedUntil)
        return;
    if (fTrackingView != NULL)
        TrackTo(where);
    int32 windowTransit = B_INSIDE_VIEW;
    message->FindInt32("be:transit", &windowTransit);
    // The pointer has left the window, so no view is under it even if the last position still lies
    // inside one.
    if (windowTransit == B_EXITED_VIEW || windowTransit == B_OUTSIDE_VIEW)
        under = NULL;
    BMessage drag;
    const BMessage* dragMessage = NULL;
    if (message->FindMessage("be:drag_message", &drag) == B_OK)
        dragMessage = &drag;

    BView* old = fMouseView;
    // The view that is left hears of it before the new one is entered. Moving from a button to the
    // list beside it gives the button B_EXITED_VIEW and the list B_ENTERED_VIEW; further moves in
    // the list are B_INSIDE_VIEW.
    if (old != under) {
        if (old != NULL) {
            ViewAccess::SetMouseInside(old, false);
            const uint32 serial = fClipSerial;
            DeliverMoved(old, message, where, B_EXITED_VIEW, dragMessage);
            // The hook may have changed the views.
            if (serial != fClipSerial && under != NULL)
                under = ViewAt(where);
        }
        fMouseView = under;
        if (under != NULL) {
            ViewAccess::SetMouseInside(under, true);
            DeliverMoved(under, message, where, B_ENTERED_VIEW, dragMessage);
        }
    } else if (under != NULL) {
        DeliverMoved(under, message, where, B_INSIDE_VIEW, dragMessage);
    }
    // A view that captured the pointer hears of every move.
    BView* mask = fEventMaskView;
    // Views already told above are passed over, so no view gets the same move twice. The transit
    // follows from where the pointer is and was: now inside is INSIDE or ENTERED, now outside is
    // EXITED or OUTSIDE.
    if (mask != NULL && mask != under && mask != old &&
        (ViewAccess::EventMask(mask) & B_POINTER_EVENTS) != 0) {
        const bool inside = mask->VisibleInWindow().Contains(where);
        const bool was = ViewAccess::MouseInside(mask);
        const uint32 transit = inside ? (was ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                                      : (was ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
        ViewAccess::SetMouseInside(mask, inside);
        DeliverMoved(mask, message, where, transit, dragMessage);
    }
}

// Sends one move to one view. The view's filters get a copy with the transit meant for this view,
// because the message itself carries the transit of the window; if they stop it, the hook is not
// called.
void BWindow::DeliverMoved(BView* view, BMessage* message, BPoint where, uint32 transit,
                           const BMessage* dragMessage) {
    ReplaceWhere(message, view, where);
    // The view's own filters see the move that reaches it, with its own
    // transit, as they see every message sent to the view.
    if (BList* filters = view->FilterList(); filters != NULL && !filters->IsEmpty()) {
        BMessage copy(*message);
        copy.RemoveName("be:transit");
        copy.AddInt32("be:transit", static_cast<int32>(transit));
        BHandler* target = view;
        if (!RunFilters(filters, &copy, &target))
            return;
    }
    view->MouseMoved(where - view->OffsetInWindow(), transit, dragMessage);
}

// Decides who gets a key. Shortcuts come first, then a capturing view that asked for keyboard
// events, then the focus view; with neither, the window itself uses Enter for the default button
// and Tab to move the focus.
void BWindow::HandleKey(BMessage* message) {
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);
    if (message->what == B_KEY_DOWN && (modifiers & B_COMMAND_KEY) != 0 && HandleShortcut(message))
        return;

    BView* target = fFocus;
    // A capture without keyboard events normally leaves keys with the focus view. With
    // B_SUSPEND_VIEW_FOCUS the key is dropped instead. Shortcuts were dealt with before this, so
    // they work during a capture.
    if (fEventMaskView != NULL) {
        if ((ViewAccess::EventMask(fEventMaskView) & B_KEYBOARD_EVENTS) != 0)
            target = fEventMaskView;
        else if ((ViewAccess::EventOptions(fEventMaskView) & B_SUSPEND_VIEW_FOCUS) != 0)
            return;
    }
    const char* bytes = NULL;
    if (message->FindString("bytes", &bytes) != B_OK)
        bytes = NULL;
    const int32 length = bytes != NULL ? static_cast<int32>(std::strlen(bytes)) : 0;

    switch (message->what) {
    case B_KEY_DOWN:
        // A target gets Enter and Tab like other keys, and has to move the focus itself if Tab
        // should do so. The branches below are for a window in which no view takes keys.
        if (target != NULL && bytes != NULL)
            target->KeyDown(bytes, length);
        else if (bytes != NULL && bytes[0] == B_ENTER && length == 1 && fDefaultButton != NULL)
            fDefaultButton->KeyDown(bytes, length);
        else if (bytes != NULL && bytes[0] == B_TAB &&
                 (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) == 0)
            MoveFocus((modifiers & B_SHIFT_KEY) != 0);
        break;
    case B_KEY_UP:
        if (target != NULL && bytes != NULL)
            target->KeyUp(bytes, length);
        break;
    default:
        // Modifier keys and unmapped keys: the focus view hears of them as
        // messages, which pass up when it does not handle them.
        if (target != NULL)
            BLooper::DispatchMessage(message, target);
        break;
    }
}

// Looks for the binding of a Command key press and carries it out, returning true if the key was
// used. Just the first match in fShortcuts is sent; AddShortcut sees to it that it adds no second
// one for the same key.
bool BWindow::HandleShortcut(BMessage* message) {
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);
    int32 rawChar = 0;
    uint32 key = 0;
    // The raw character does not depend on the held modifiers, whereas bytes may contain a control
    // code or an upper-case letter. The first byte is used when there is no raw character.
    if (message->FindInt32("raw_char", &rawChar) == B_OK && rawChar > 0)
        key = static_cast<uint32>(rawChar);
    else {
        const char* bytes = NULL;
        if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL || bytes[0] == 0)
            return false;
        key = static_cast<uint8>(bytes[0]);
    }
    if (key < 128)
        key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    const uint32 held = static_cast<uint32>(modifiers) & kShortcutModifiers;
    // The items of the window's menus come before its own shortcuts.
    if (BPrivate::gMenuShortcutHook != NULL && BPrivate::gMenuShortcutHook(this, key, held))
        return true;
    for (const auto& shortcut : fShortcuts) {
        if (shortcut->key != key || shortcut->modifiers != held)
            continue;
        // The stored message serves for each press and must stay unchanged, so a copy is stamped
        // with the time and sent.
        BMessage copy(*shortcut->message);
        if (!copy.HasInt64("when"))
            copy.AddInt64("when", system_time());
        if (shortcut->toApplication) {
            if (be_app != NULL)
                be_app->PostMessage(&copy);
        } else if (shortcut->target != NULL && IndexOf(shortcut->target) >= 0)
            // Found among our handlers without touching it: the target may be gone.
            PostMessage(&copy, shortcut->target);
        else if (shortcut->target != NULL)
            shortcut->messenger.SendMessage(&copy, static_cast<BHandler*>(NULL), 0);
        else
            PostMessage(&copy, this);
        return true;
    }
    return false;
}

// The wheel acts on the view under the last known pointer position, whichever view has the focus.
// Outside the views the top view gets it.
void BWindow::HandleWheel(BMessage* message) {
    BView* view = ViewAt(fLastMouse);
    if (view == NULL)
        view = fTopView.get();
    BLooper::DispatchMessage(message, view);
}

void BWindow::HandleDrop(BMessage* message) {
    BPoint offset;
    // Drop points are in screen coordinates and ViewAt wants window coordinates.
    BPoint where = message->DropPoint(&offset);
    ConvertFromScreen(&where);
    BView* view = ViewAt(where);
    if (view == NULL)
        view = fTopView.get();
    BLooper::DispatchMessage(message, view);
}

void BWindow::HandleActivation(bool active) {
    // The server may repeat a state; the hooks run only when it changes.
    if (fActive == active)
        return;
    fActive = active;
    WindowActivated(active);
    std::vector<BView*> views;
    for (BView* child : ViewAccess::Children(fTopView.get()))
        CollectViews(child, &views);
    // The list was made before the hooks ran, and a hook may remove or delete views. InTree
    // compares pointers only, so a deleted view is skipped without being touched.
    for (BView* view : views) {
        if (InTree(view))
            view->WindowActivated(active);
    }
}

// #pragma mark - focus, pulse, masks

void BWindow::SetFocus(BView* view) {
    // The two are set together: the preferred handler is where the server's messages go, and
    // DispatchMessage takes a message for it as one for the window to route.
    fFocus = view;
    SetPreferredHandler(view);
}

BView* BWindow::CurrentFocus() const {
    return fFocus;
}

BView* BWindow::LastMouseMovedView() const {
    return fMouseView;
}

// Moves the focus to the next or previous view that is navigable and visible, wrapping around at
// both ends. The order is depth first, each parent before its children.
void BWindow::MoveFocus(bool backward) {
    std::vector<BView*> views;
    for (BView* child : ViewAccess::Children(fTopView.get()))
        CollectViews(child, &views);
    std::vector<BView*> navigable;
    for (BView* view : views) {
        if (ViewAccess::Navigable(view) && view->IsVisibleInWindow())
            navigable.push_back(view);
    }
    if (navigable.empty())
        return;
    auto at = std::find(navigable.begin(), navigable.end(), fFocus);
    BView* next = NULL;
    // The focus is on no listed view, or on none: going forward starts at the first and going
    // backward at the last.
    if (at == navigable.end())
        next = backward ? navigable.back() : navigable.front();
    else if (backward)
        next = at == navigable.begin() ? navigable.back() : *(at - 1);
    else
        next = at + 1 == navigable.end() ? navigable.front() : *(at + 1);
    next->MakeFocus(true);
}

// True if this view or one somewhere below it asks for pulses; the search stops at the first.
bool BWindow::NeedsPulse(const BView* view) const {
    if ((view->Flags() & B_PULSE_NEEDED) != 0)
        return true;
    for (const BView* child : ViewAccess::Children(view)) {
        if (NeedsPulse(child))
            return true;
    }
    return false;
}

// May be called repeatedly, as an existing runner is kept. A rate of 0, an offscreen window and a
// window that is quitting get none.
void BWindow::StartPulse() {
    if (fPulseRunner != NULL || fPulseRate <= 0 || IsOffscreenWindow() || fQuitting)
        return;
    BMessage pulse(B_PULSE);
    fPulseRunner = std::make_unique<BMessageRunner>(BMessenger(this), &pulse, fPulseRate);
}

// The old runner has the old interval built in, so it is dropped and a new one made if a view
// still needs it. A negative rate counts as 0, which turns pulses off.
void BWindow::SetPulseRate(bigtime_t rate) {
    fPulseRate = std::max<bigtime_t>(0, rate);
    fPulseRunner.reset();
    if (fPulseRate > 0 && fTopView != NULL && NeedsPulse(fTopView.get()))
        StartPulse();
}

bigtime_t BWindow::PulseRate() const {
    return fPulseRate;
}

void BWindow::DoPulse(BView* top) {
    // Collected first: a pulse may add or delete views, so each one is
    // looked up again (by pointer, without touching it) before its turn.
    std::vector<BView*> views;
    for (BView* child : ViewAccess::Children(top))
        CollectViews(child, &views);
    for (BView* view : views) {
        if (!InTree(view))
            continue;
        // IsHidden(NULL) also covers a view inside a hidden parent, so what is out of sight does
        // not pulse.
        if ((view->Flags() & B_PULSE_NEEDED) != 0 && !view->IsHidden(NULL))
            view->Pulse();
    }
}

// The argument is compared but never dereferenced, so a pointer to a deleted view may be passed.
// The whole tree is walked for each call.
bool BWindow::InTree(const BView* view) const {
    std::vector<BView*> views;
    CollectViews(fTopView.get(), &views);
    return std::find(views.begin(), views.end(), view) != views.end();
}

// Gives one view the capture; a view that held it before loses its mask. A mask of 0 ends the
// capture only if this view holds it, so one view cannot end another's. The pointer is grabbed at
// the server just for pointer events.
void BWindow::SetEventMaskView(BView* view, uint32 mask, uint32) {
    if (mask == 0) {
        if (fEventMaskView == view)
            ReleaseEventMask();
        return;
    }
    if (fEventMaskView != NULL && fEventMaskView != view)
        ViewAccess::ClearEventMask(fEventMaskView);
    fEventMaskView = view;
    if ((mask & B_POINTER_EVENTS) != 0 && fServerWindow >= 0)
        DisplayServer::Default().SetPointerGrab(fServerWindow, true);
}

// Ends the capture in all three places: the view's mask, the window's pointer and the server's
// grab.
void BWindow::ReleaseEventMask() {
    if (fEventMaskView == NULL)
        return;
    ViewAccess::ClearEventMask(fEventMaskView);
    fEventMaskView = NULL;
    if (fServerWindow >= 0)
        DisplayServer::Default().SetPointerGrab(fServerWindow, false);
}

// Answers from the server's present state, not from the last mouse message, so a loop that keeps
// asking sees the pointer move while the window's messages wait.
void BWindow::MouseState(BPoint* where, uint32* buttons, bool checkQueue) {
    BPoint screen;
    uint32 held = 0;
    DisplayServer::Default().GetMouse(&screen, &held);
    ConvertFromScreen(&screen);
    *where = screen;
    *buttons = held;
    // Just a call from the window's own thread can be such a loop; a question from another thread
    // must not make the window drop moves it has yet to deliver.
    if (checkQueue && find_thread(NULL) == Thread()) {
        // A tracking loop: the moves queued so far are its to see, and what
        // it drew must show while it runs.
        fMouseConsumedUntil = system_time();
        if (fTrackingView != NULL)
            TrackTo(screen);
        Present();
    }
}

// Clears the pointers to a view that is leaving the tree, which later messages would otherwise
// follow. Focus, capture and tracking are ended through their own functions because the preferred
// handler, the server's grab and the drawn outline must be undone with them.
void BWindow::ForgetView(BView* view) {
    if (fFocus == view)
        SetFocus(NULL);
    if (fMouseView == view)
        fMouseView = NULL;
    if (fEventMaskView == view)
        ReleaseEventMask();
    if (fTrackingView == view)
        EndRectTracking();
    if (fPainterView == view)
        fPainterView = NULL;
}

void BWindow::ViewHidden(BView* view) {
    // The pointer may be in a view below the hidden one, so the whole branch is tested. The next
    // move then enters whichever view it finds, without an exit for the hidden one.
    if (fMouseView != NULL && Contains(view, fMouseView))
        fMouseView = NULL;
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before) {
    fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child) {
    return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const {
    return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const {
    return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* viewName) const {
    for (BView* child : ViewAccess::Children(fTopView.get())) {
        if (BView* found = child->FindView(viewName))
            return found;
    }
    return NULL;
}

BView* BWindow::FindView(BPoint point) const {
    BView* view = ViewAt(point);
    // The top view is internal to the window, so a point that hits no child is answered with NULL.
    return view == fTopView.get() ? NULL : view;
}

// #pragma mark - frame and state

BRect BWindow::Bounds() const {
    return fFrame.OffsetToCopy(0, 0);
}

BRect BWindow::Frame() const {
    return fFrame;
}

const char* BWindow::Title() const {
    return fTitle.c_str();
}

void BWindow::MoveBy(float dx, float dy) {
    DoMove(fFrame.LeftTop() + BPoint(dx, dy), false);
}

void BWindow::MoveTo(BPoint point) {
    DoMove(point, false);
}

void BWindow::MoveTo(float x, float y) {
    DoMove(BPoint(x, y), false);
}

// Moves the window for both sides: a request from the program is sent to the server, a report from
// the server is only recorded. FrameMoved is called in either case.
void BWindow::DoMove(BPoint where, bool fromServer) {
    if (IsOffscreenWindow())
        return;
    where.x = std::floor(where.x + 0.5f);
    where.y = std::floor(where.y + 0.5f);
    // This also ends the round trip: when the server reports a move that the program asked for,
    // the frame already has that position.
    if (where == fFrame.LeftTop())
        return;
    fFrame.OffsetTo(where);
    if (!fromServer)
        DisplayServer::Default().SetFrame(fServerWindow, fFrame);
    FrameMoved(where);
}

void BWindow::ResizeBy(float dx, float dy) {
    ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void BWindow::ResizeTo(float width, float height) {
    DoResize(width, height, false);
}

// Resizes the frame, the back buffer and the view tree, in that order, for a request of the
// program or a report of the server. Sizes are rounded and kept within the window's limits and the
// largest buffer.
void BWindow::DoResize(float width, float height, bool fromServer) {
    if (IsOffscreenWindow())
        return;
    // A clamp lets NaN through, and it would end up in the buffer size.
    if (std::isnan(width) || std::isnan(height))
        return;
    // Kept to see below whether the limits changed the request. If a user drags to 500 and the
    // maximum is 400, the server believes 500 and has to be told 400.
    const float askedWidth = width;
    const float askedHeight = height;
    width = std::floor(std::clamp(width, fMinWidth, fMaxWidth) + 0.5f);
    height = std::floor(std::clamp(height, fMinHeight, fMaxHeight) + 0.5f);
    width = std::clamp(width, 0.0f, kMaxExtent);
    height = std::clamp(height, 0.0f, kMaxExtent);
    if (width == fFrame.Width() && height == fFrame.Height()) {
        // A user resize beyond the limits is turned back.
        if (fromServer)
            DisplayServer::Default().SetFrame(fServerWindow, fFrame);
        return;
    }
    const float dx = width - fFrame.Width();
    const float dy = height - fFrame.Height();
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    SetBackBuffer(PixelCount(width), PixelCount(height));
    // A user resize within the limits is the server's already.
    if (!fromServer || width != askedWidth || height != askedHeight)
        DisplayServer::Default().SetFrame(fServerWindow, fFrame);
    // The top view changes by the same difference as the window, and its SetFrame passes the
    // change on to the children.
    BRect top = fTopView->Frame();
    top.right += dx;
    top.bottom += dy;
    fTopView->SetFrame(top);
    InvalidateWindowRect(Bounds());
    FrameResized(width, height);
}

// Replaces the back buffer with one of the given size, four bytes a pixel and at least 1 by 1. It
// also renews all that depends on the old one: the painter, the cached clipping and the area to
// present.
void BWindow::SetBackBuffer(int32 width, int32 height) {
    width = std::max<int32>(1, width);
    height = std::max<int32>(1, height);
    std::vector<uint8> store(static_cast<size_t>(width) * height * 4, 0);
    // Keep what was drawn, so that a resize shows no black before the update.
    if (!fBufferStore.empty()) {
        // Only the part common to both sizes is copied, row by row, because the row lengths
        // differ. Going from 300 to 200 pixels wide takes the first 800 bytes of each old row of
        // 1200.
        const int32 rows = std::min(height, fBufferHeight);
        const size_t bytes = static_cast<size_t>(std::min(width, fBufferWidth)) * 4;
        for (int32 y = 0; y < rows; ++y)
            std::memcpy(&store[static_cast<size_t>(y) * width * 4],
                        &fBufferStore[static_cast<size_t>(y) * fBytesPerRow], bytes);
    }
    fBufferStore.swap(store);
    fBits = fBufferStore.data();
    fBufferWidth = width;
    fBufferHeight = height;
    fBytesPerRow = width * 4;
    fBufferSpace = B_RGB32;
    // The old painter was made for the old memory, which is freed when store goes out of scope, so
    // a new one has to replace it here.
    fPainter =
        std::make_unique<Painter>(fBits, fBufferWidth, fBufferHeight, fBytesPerRow, fBufferSpace);
    fPainterView = NULL;
    GeometryChanged();
    // The server has yet to see this buffer, so all of it counts as changed, including the pixels
    // carried over.
    fDirty.MakeEmpty();
    fDirty.Include(BRect(0, 0, width - 1, height - 1));
}

void BWindow::CenterOnScreen() {
    const BRect screen = DisplayServer::Default().ScreenFrame();
    MoveTo(screen.left + (screen.Width() - fFrame.Width()) / 2,
           screen.top + (screen.Height() - fFrame.Height()) / 2);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    // A maximum below its minimum is raised to it: 200 and 100 become 200 and 200.
    if (maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight < minHeight)
        maxHeight = minHeight;
    fMinWidth = std::max(0.0f, minWidth);
    fMaxWidth = maxWidth;
    fMinHeight = std::max(0.0f, minHeight);
    fMaxHeight = maxHeight;
    if (fServerWindow >= 0)
        DisplayServer::Default().SetSizeLimits(fServerWindow, fMinWidth, fMaxWidth, fMinHeight,
                                               fMaxHeight);
    // The present size obeys the new limits at once.
    const float width = std::clamp(fFrame.Width(), fMinWidth, fMaxWidth);
    const float height = std::clamp(fFrame.Height(), fMinHeight, fMaxHeight);
    if (width != fFrame.Width() || height != fFrame.Height())
        ResizeTo(width, height);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) {
    if (minWidth != NULL)
        *minWidth = fMinWidth;
    if (maxWidth != NULL)
        *maxWidth = fMaxWidth;
    if (minHeight != NULL)
        *minHeight = fMinHeight;
    if (maxHeight != NULL)
        *maxHeight = fMaxHeight;
}

void BWindow::SetZoomLimits(float maxWidth, float maxHeight) {
    fMaxZoomWidth = maxWidth;
    fMaxZoomHeight = maxHeight;
}

void BWindow::Activate(bool active) {
    if (IsOffscreenWindow())
        return;
    DisplayServer::Default().Activate(fServerWindow, active);
}

bool BWindow::IsActive() const {
    return fActive;
}

bool BWindow::IsFront() const {
    return fActive;
}

// The level can go below zero through repeated calls of Hide, so the test is not just for zero.
bool BWindow::IsHidden() const {
    return fShowLevel <= 0;
}

bool BWindow::IsMinimized() const {
    return fMinimized;
}

bool BWindow::IsModal() const {
    return fFeel == B_MODAL_SUBSET_WINDOW_FEEL || fFeel == B_MODAL_APP_WINDOW_FEEL ||
           fFeel == B_MODAL_ALL_WINDOW_FEEL;
}

bool BWindow::IsFloating() const {
    return fFeel == B_FLOATING_SUBSET_WINDOW_FEEL || fFeel == B_FLOATING_APP_WINDOW_FEEL ||
           fFeel == B_FLOATING_ALL_WINDOW_FEEL;
}

window_type BWindow::Type() const {
    return fType;
}

status_t BWindow::SetType(window_type type) {
    LookAndFeelOf(type, &fLook, &fFeel);
    fType = type;
    SendSettings();
    return B_OK;
}

window_look BWindow::Look() const {
    return fLook;
}

status_t BWindow::SetLook(window_look look) {
    fLook = look;
    // The type follows from look and feel and is worked out again after either changes, so Type()
    // may become B_UNTYPED_WINDOW.
    fType = TypeOf(fLook, fFeel);
    SendSettings();
    return B_OK;
}

window_feel BWindow::Feel() const {
    return fFeel;
}

status_t BWindow::SetFeel(window_feel feel) {
    fFeel = feel;
    fType = TypeOf(fLook, fFeel);
    SendSettings();
    return B_OK;
}

uint32 BWindow::Flags() const {
    return fFlags;
}

status_t BWindow::SetFlags(uint32 flags) {
    fFlags = flags;
    SendSettings();
    return B_OK;
}

uint32 BWindow::Workspaces() const {
    return fWorkspaces;
}

void BWindow::SetWorkspaces(uint32 workspaces) {
    const uint32 old = fWorkspaces;
    // The constant for the current workspace is stored as a mask with the first bit set, as in
    // InitData.
    fWorkspaces = workspaces == B_CURRENT_WORKSPACE ? 1u : workspaces;
    SendSettings();
    if (old != fWorkspaces)
        WorkspacesChanged(old, fWorkspaces);
}

// Sends the whole set of settings, whichever of them changed. A window without a server window
// just keeps them in its fields.
void BWindow::SendSettings() {
    if (fServerWindow < 0)
        return;
    BPrivate::ServerWindowSettings settings;
    settings.frame = fFrame;
    settings.title = fTitle;
    settings.look = fLook;
    settings.feel = fFeel;
    settings.flags = fFlags;
    settings.workspaces = fWorkspaces;
    DisplayServer::Default().SetSettings(fServerWindow, settings);
}

status_t BWindow::AddToSubset(BWindow* window) {
    if (window == NULL || window == this)
        return B_BAD_VALUE;
    // Only the two subset feels have a list of windows they apply to; for other feels the call is
    // refused. Adding a window twice leaves one entry.
    if (fFeel != B_MODAL_SUBSET_WINDOW_FEEL && fFeel != B_FLOATING_SUBSET_WINDOW_FEEL)
        return B_BAD_VALUE;
    if (std::find(fSubset.begin(), fSubset.end(), window) == fSubset.end())
        fSubset.push_back(window);
    return B_OK;
}

status_t BWindow::RemoveFromSubset(BWindow* window) {
    auto at = std::find(fSubset.begin(), fSubset.end(), window);
    if (at == fSubset.end())
        return B_BAD_VALUE;
    fSubset.erase(at);
    return B_OK;
}

void BWindow::SendBehind(const BWindow*) {
    // The server keeps the z-order of user activations only.
}

void BWindow::ConvertToScreen(BPoint* point) const {
    // An offscreen window is nowhere on the screen, so its own coordinates pass unchanged through
    // all the conversions here.
    if (!IsOffscreenWindow())
        *point += fFrame.LeftTop();
}

BPoint BWindow::ConvertToScreen(BPoint point) const {
    ConvertToScreen(&point);
    return point;
}

void BWindow::ConvertFromScreen(BPoint* point) const {
    if (!IsOffscreenWindow())
        *point -= fFrame.LeftTop();
}

BPoint BWindow::ConvertFromScreen(BPoint point) const {
    ConvertFromScreen(&point);
    return point;
}

void BWindow::ConvertToScreen(BRect* rect) const {
    if (!IsOffscreenWindow())
        rect->OffsetBy(fFrame.LeftTop());
}

BRect BWindow::ConvertToScreen(BRect rect) const {
    ConvertToScreen(&rect);
    return rect;
}

void BWindow::ConvertFromScreen(BRect* rect) const {
    if (!IsOffscreenWindow())
        rect->OffsetBy(-fFrame.left, -fFrame.top);
}

BRect BWindow::ConvertFromScreen(BRect rect) const {
    ConvertFromScreen(&rect);
    return rect;
}

// #pragma mark - shortcuts, default button

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message) {
    AddShortcut(key, modifiers, message, NULL);
}

// Takes over the message and deletes it with the entry. Command is added to the modifiers whether
// or not the caller named it: 'S' with B_SHIFT_KEY is stored as 's' with Command and Shift. An
// earlier entry for the same combination is replaced.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target) {
    if (message == NULL)
        return;
    if (key < 128)
        key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    modifiers = (modifiers | B_COMMAND_KEY) & kShortcutModifiers;
    RemoveShortcut(key, modifiers);
    auto shortcut = std::make_unique<BPrivate::WindowShortcut>();
    shortcut->key = key;
    shortcut->modifiers = modifiers;
    shortcut->message.reset(message);
    shortcut->target = target;
    // A target in another looper is reached by messenger, made now while the target is known to
    // exist. For a target in this window HandleShortcut looks it up among the handlers when the
    // key is pressed.
    if (target != NULL && target->Looper() != NULL && target->Looper() != this)
        shortcut->messenger = BMessenger(target);
    shortcut->toApplication = false;
    fShortcuts.push_back(std::move(shortcut));
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers) {
    if (key < 128)
        key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    // The same reduction as in AddShortcut, so that a caller can remove a shortcut with the
    // arguments it was added with.
    modifiers = (modifiers | B_COMMAND_KEY) & kShortcutModifiers;
    fShortcuts.erase(std::remove_if(fShortcuts.begin(), fShortcuts.end(),
                                    [&](const auto& shortcut) {
                                        return shortcut->key == key &&
                                               shortcut->modifiers == modifiers;
                                    }),
                     fShortcuts.end());
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) {
    if (key < 128)
        key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    modifiers = (modifiers | B_COMMAND_KEY) & kShortcutModifiers;
    return std::any_of(fShortcuts.begin(), fShortcuts.end(), [&](const auto& shortcut) {
        return shortcut->key == key && shortcut->modifiers == modifiers;
    });
}

void BWindow::SetDefaultButton(BButton* button) {
    if (button == fDefaultButton)
        return;
    // The buttons redraw with or without the heavier border; each one's
    // MakeDefault calls back here and stops at the check above.
    BButton* previous = fDefaultButton;
    fDefaultButton = button;
    if (previous != NULL)
        previous->MakeDefault(false);
    if (button != NULL)
        button->MakeDefault(true);
}

BButton* BWindow::DefaultButton() const {
    return fDefaultButton;
}

bool BWindow::IsOffscreenWindow() const {
    return fOffscreenTarget != NULL;
}

// #pragma mark - updates

void BWindow::GeometryChanged() {
    // PainterFor compares this number with the one it last saw, so one increment makes it work out
    // the clipping again. It must follow whatever changes a visible area or fCurrentUpdate.
    ++fClipSerial;
}

void BWindow::InvalidateWindowRect(BRect rect) {
    // A bitmap's views draw when told to; nothing redraws them by itself.
    if (IsOffscreenWindow())
        return;
    // Rounded outwards and cut to the window; what lies wholly outside asks for no update.
    rect = PixelRect(rect) & Bounds();
    if (!rect.IsValid())
        return;
    fUpdateRegion.Include(rect);
    ScheduleUpdate();
}

void BWindow::InvalidateWindowRegion(const BRegion& region) {
    if (region.CountRects() == 0 || IsOffscreenWindow())
        return;
    // The region is cut to the window as a region, not as its bounding rectangle, so the gaps
    // between its parts are not redrawn.
    BRegion inside(region);
    BRegion bounds(Bounds());
    inside.IntersectWith(&bounds);
    fUpdateRegion.Include(&inside);
    ScheduleUpdate();
}

// Posts one message to wake the looper, however many areas are added before it is handled. The
// drawing is done at the end of DispatchMessage.
void BWindow::ScheduleUpdate() {
    if (fUpdatePosted || IsOffscreenWindow() || fQuitting)
        return;
    fUpdatePosted = true;
    // Never wait for room while holding the lock: with a full queue the
    // update comes after the next message anyway.
    BMessage update(kMsgUpdate);
    // The timeout of 0 makes a full queue an error at once. The flag is then taken back, so the
    // next invalidation tries again.
    if (BMessenger(this).SendMessage(&update, static_cast<BHandler*>(NULL), 0) != B_OK)
        fUpdatePosted = false;
}

bool BWindow::NeedsUpdate() const {
    return fUpdateRegion.CountRects() > 0;
}

void BWindow::UpdateIfNeeded() {
    // Once the looper runs, only its own thread draws at once; for another thread the area stays
    // pending until the looper gets to it.
    if (!IsOffscreenWindow() && fLooperStarted && find_thread(NULL) != Thread())
        return;
    DoUpdate();
    Present();
}

void BWindow::DisableUpdates() {
    // Calls may be nested. While the count is above 0, DoUpdate and Present do nothing, and the
    // areas to draw and to show go on collecting.
    ++fDisableUpdates;
}

void BWindow::EnableUpdates() {
    if (fDisableUpdates <= 0)
        return;
    // What was drawn or invalidated meanwhile shows after the next message.
    if (--fDisableUpdates == 0 && (NeedsUpdate() || fDirty.CountRects() > 0))
        ScheduleUpdate();
}

void BWindow::Flush() const {
    // Sends what has been painted so far. Areas that are still invalid are not drawn by this.
    const_cast<BWindow*>(this)->Present();
}

void BWindow::Sync() const {
    const_cast<BWindow*>(this)->Present();
}

// Draws all that is invalid. If updates are off or one is running, the region stays as it is for a
// later call.
void BWindow::DoUpdate() {
    if (fDisableUpdates > 0 || fInUpdate || fUpdateRegion.CountRects() == 0 || fPainter == NULL)
        return;
    // The tracking outline is taken off before the views draw and put back after. Otherwise they
    // would paint over parts of it, and the next inversion would leave those parts behind as
    // lines.
    const bool tracking = fTrackingDrawn;
    if (tracking)
        InvertTrackingRect();
    // The region is copied and emptied before drawing, so that what a Draw hook invalidates goes
    // into the next update and is not lost.
    BRegion region(fUpdateRegion);
    fUpdateRegion.MakeEmpty();
    fInUpdate = true;
    DrawView(fTopView.get(), region);
    fInUpdate = false;
    fCurrentUpdate.MakeEmpty();
    // The clipping used during the update was limited to fCurrentUpdate and must not be used for
    // drawing outside it.
    GeometryChanged();
    fDirty.Include(&region);
    if (tracking)
        InvertTrackingRect();
}

// Draws a view and then its children in order, so later siblings end up on top. The region is in
// window coordinates and is narrowed to the visible part at each level; a branch with nothing to
// draw is left out as a whole.
void BWindow::DrawView(BView* view, const BRegion& region) {
    if (view == NULL || view->fHideLevel > 0)
        return;
    const BRect visible = view->VisibleInWindow();
    if (!visible.IsValid())
        return;
    BRegion area(region);
    BRegion clip(visible);
    area.IntersectWith(&clip);
    if (area.CountRects() == 0)
        return;
    // PainterFor cuts the view's drawing to this area while fInUpdate is set, so the serial has to
    // change with it.
    fCurrentUpdate = area;
    GeometryChanged();
    // Around the children, not under them: each child erases itself, and one
    // whose colour is transparent keeps what was drawn there.
    const auto& children = ViewAccess::Children(view);
    BRegion erase(area);
    for (BView* child : children) {
        if (child->fHideLevel > 0)
            continue;
        const BRect childVisible = child->VisibleInWindow();
        if (childVisible.IsValid())
            erase.Exclude(childVisible);
    }
    ViewAccess::EraseBackground(view, erase);
    BRect updateRect = area.Frame();
    // Draw expects its own coordinates. For a view at (20, 30) in the window, a window rectangle
    // starting at (25, 40) becomes one starting at (5, 10).
    updateRect.OffsetBy(BPoint(0, 0) - view->OffsetInWindow());
    if ((view->Flags() & B_WILL_DRAW) != 0)
        view->Draw(updateRect);
    // By index: Draw may change the children.
    for (size_t i = 0; i < children.size(); ++i)
        DrawView(children[i], area);
    if ((view->Flags() & B_DRAW_ON_CHILDREN) != 0) {
        // The children have each set fCurrentUpdate to their own area, so the view's is put back
        // before it draws again.
        fCurrentUpdate = area;
        GeometryChanged();
        view->DrawAfterChildren(updateRect);
    }
}

// Returns the shared painter set up for this view, or NULL when nothing the view draws could be
// seen. It must be asked for again before each drawing, since another view may have set it up
// differently in between.
Painter* BWindow::PainterFor(BView* view) {
    if (fPainter == NULL)
        return NULL;
    // View, view state and clipping are as in the last call, so the painter is still right. An
    // empty clipping is remembered too, and answered without working it out again.
    if (view == fPainterView && view->fStateSerial == fPainterStateSerial &&
        fClipSerial == fPainterClipSerial)
        return fPainterEmpty ? NULL : fPainter.get();
    fPainterView = view;
    fPainterStateSerial = view->fStateSerial;
    fPainterClipSerial = fClipSerial;
    fPainterEmpty = true;
    const BRect visible = view->VisibleInWindow();
    if (!visible.IsValid())
        return NULL;
    BRegion clip(visible);
    if (fInUpdate)
        clip.IntersectWith(&fCurrentUpdate);
    const BPoint offset = view->OffsetInWindow();
    const int32 dx = static_cast<int32>(std::floor(offset.x));
    const int32 dy = static_cast<int32>(std::floor(offset.y));
    // Each saved state may carry a clipping of its own, and all of them apply at once. They are in
    // view coordinates and are shifted into the window before being intersected.
    for (const BPrivate::ViewState& state : view->fStates) {
        if (!state.hasClipping)
            continue;
        BRegion user(state.clipping);
        user.OffsetBy(dx, dy);
        clip.IntersectWith(&user);
    }
    if (clip.CountRects() == 0)
        return NULL;
    fPainter->SetClipping(&clip);
    fPainter->SetOrigin(offset + view->EffectiveOrigin());
    fPainter->SetState(view->State().draw);
    fPainterEmpty = false;
    return fPainter.get();
}

Painter* BWindow::PainterForBackground(BView* view, const BRegion& region) {
    if (fPainter == NULL || region.CountRects() == 0)
        return NULL;
    // The painter is about to get a clipping that PainterFor did not compute, so its cached view
    // is forgotten and the next call sets everything up again.
    fPainterView = NULL;
    fPainter->SetClipping(&region);
    fPainter->SetOrigin(view->OffsetInWindow());
    return fPainter.get();
}

// Scrolls by moving pixels already drawn and invalidating only what comes into view. With rows 0
// to 99 visible and a delta of 10 down, rows 10 to 99 are copied to 0 to 89 and rows 90 to 99 are
// drawn anew.
void BWindow::ScrollPixels(BRect visible, BPoint delta) {
    const float dx = delta.x;
    const float dy = delta.y;
    // Pixels cannot be moved by fractions, and during an update part of the area may not be drawn
    // yet; the whole area is then redrawn.
    if (fPainter == NULL || dx != std::floor(dx) || dy != std::floor(dy) || fInUpdate) {
        InvalidateWindowRect(visible);
        return;
    }
    // Content at window point q is now at q - delta.
    const BRect source = visible.OffsetByCopy(dx, dy) & visible;
    // Areas still waiting to be drawn move along with the content. Without this the copy would
    // carry stale pixels to a new place while the old place was marked for redrawing.
    BRegion pending(fUpdateRegion);
    BRegion inside(visible);
    pending.IntersectWith(&inside);
    fUpdateRegion.Exclude(visible);
    pending.OffsetBy(static_cast<int32>(-dx), static_cast<int32>(-dy));
    pending.IntersectWith(&inside);
    fUpdateRegion.Include(&pending);
    // The scroll is farther than the area is large, so no pixel can be kept.
    if (!source.IsValid()) {
        InvalidateWindowRect(visible);
        return;
    }
    const BRect destination = source.OffsetByCopy(-dx, -dy);
    const bool tracking = fTrackingDrawn;
    // The outline is not part of the content: it comes off before the copy, so that it does not
    // scroll along.
    if (tracking)
        InvertTrackingRect();
    fPainterView = NULL;
    BRegion clip(visible);
    fPainter->SetClipping(&clip);
    fPainter->CopyBits(source, destination);
    AddDirty(destination);
    if (tracking)
        InvertTrackingRect();
    BRegion exposed(visible);
    exposed.Exclude(destination);
    InvalidateWindowRegion(exposed);
}

// Copies pixels within the window for a view, limited to its visible area. Source and destination
// are rounded to whole pixels first.
void BWindow::CopyWindowBits(BRect source, BRect destination, BRect visible) {
    if (fPainter == NULL)
        return;
    source = PixelRect(source);
    destination = PixelRect(destination);
    fPainterView = NULL;
    BRegion clip(visible);
    fPainter->SetClipping(&clip);
    fPainter->CopyBits(source, destination);
    AddDirty(destination & visible);
    // What had no visible source to come from is drawn again.
    BRect copied = source & visible;
    BRegion missing(destination & visible);
    // The visible part of the source is shifted to where it landed, and what is left of the
    // destination is invalidated. If the left 10 columns of the source are hidden, the left 10 of
    // the destination are redrawn.
    if (copied.IsValid()) {
        copied.OffsetBy(destination.LeftTop() - source.LeftTop());
        missing.Exclude(copied);
    }
    InvalidateWindowRegion(missing);
}

// Notes painted pixels for the next Present. Unlike the invalidate functions it asks for no
// drawing.
void BWindow::AddDirty(BRect windowRect) {
    windowRect = PixelRect(windowRect) & Bounds();
    if (windowRect.IsValid())
        fDirty.Include(windowRect);
}

void BWindow::Present() {
    if (fServerWindow < 0 || fDisableUpdates > 0 || fDirty.CountRects() == 0 || fBits == NULL)
        return;
    // One rectangle goes to the server, the frame around all changed parts. Two small changes in
    // opposite corners therefore send nearly the whole buffer.
    const BRect dirty = fDirty.Frame() & BRect(0, 0, fBufferWidth - 1, fBufferHeight - 1);
    fDirty.MakeEmpty();
    if (!dirty.IsValid())
        return;
    DisplayServer::Default().Present(fServerWindow, fBits, fBytesPerRow, fBufferWidth,
                                     fBufferHeight, dirty);
}

// #pragma mark - rect tracking

void BWindow::BeginRectTracking(BView* view, BRect windowRect, uint32 style) {
    // An earlier outline has to come off first, as its position is about to be overwritten. The
    // distance from the rectangle's corner to the pointer is kept so that the rectangle does not
    // jump to the pointer.
    EndRectTracking();
    fTrackingView = view;
    fTrackingRect = windowRect;
    fTrackingStyle = style;
    BPoint where;
    uint32 buttons = 0;
    BPoint screen;
    DisplayServer::Default().GetMouse(&screen, &buttons);
    where = ConvertFromScreen(screen);
    fTrackingOffset = where - windowRect.LeftTop();
    InvertTrackingRect();
}

// Takes the outline off while fTrackingRect still says where it is. Calling it with no tracking
// going on does nothing.
void BWindow::EndRectTracking() {
    if (fTrackingView == NULL)
        return;
    if (fTrackingDrawn)
        InvertTrackingRect();
    fTrackingView = NULL;
}

// Follows the pointer in window coordinates: outline off, rectangle changed, outline on. The first
// step needs the old rectangle, so the order cannot change.
void BWindow::TrackTo(BPoint where) {
    if (fTrackingView == NULL)
        return;
    if (fTrackingDrawn)
        InvertTrackingRect();
    // In this style the left top stays and the right bottom follows the pointer, but not past the
    // left top. Otherwise the size stays: with an offset of (20, 10), a pointer at (60, 45) puts
    // the left top at (40, 35).
    if (fTrackingStyle == B_TRACK_RECT_CORNER) {
        fTrackingRect.right = std::max(fTrackingRect.left, where.x);
        fTrackingRect.bottom = std::max(fTrackingRect.top, where.y);
    } else
        fTrackingRect.OffsetTo(where - fTrackingOffset);
    InvertTrackingRect();
}

void BWindow::InvertTrackingRect() {
    // The outline is drawn by inverting, so drawing it twice takes it away.
    fTrackingDrawn = !fTrackingDrawn;
    if (fPainter == NULL)
        return;
    const BRect r = PixelRect(fTrackingRect);
    if (!r.IsValid())
        return;
    fPainterView = NULL;
    BRegion clip(Bounds());
    fPainter->SetClipping(&clip);
    fPainter->SetOrigin(BPoint(0, 0));
    // No pixel may be inverted twice, or it would show as a gap. The top and bottom rows include
    // the corners, the sides run between them, and a rectangle one pixel high or wide gets that
    // row or column once.
    fPainter->InvertRect(BRect(r.left, r.top, r.right, r.top));
    if (r.bottom > r.top)
        fPainter->InvertRect(BRect(r.left, r.bottom, r.right, r.bottom));
    if (r.bottom - r.top > 1) {
        fPainter->InvertRect(BRect(r.left, r.top + 1, r.left, r.bottom - 1));
        if (r.right > r.left)
            fPainter->InvertRect(BRect(r.right, r.top + 1, r.right, r.bottom - 1));
    }
    AddDirty(r);
}
