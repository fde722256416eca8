// BWindow: a looper that owns a back buffer and a tree of views.
//
// The window's thread (named "w>" + title) receives the display server's
// input messages and turns them into view hooks. Views draw straight into the
// window's B_RGB32 back buffer; invalidated areas are collected into one
// update region that is redrawn after the current message, and whatever was
// drawn is handed to the server (Present) at the end of each message. A
// window made for a bitmap that accepts views (BPrivate::
// create_offscreen_window) has no thread and no server window: it draws into
// the bitmap's bits at once.
#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <Region.h>

#include <memory>
#include <string>
#include <vector>

class BBitmap;
class BButton;
class BMenuBar;
class BMessageRunner;
class BView;
class BWindow;

namespace BPrivate {
class Painter;
class ViewAccess;
class WindowAccess;
struct WindowShortcut;
BWindow* create_offscreen_window(BBitmap* target);
} // namespace BPrivate

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags.
enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_AVOID_FRONT = 0x00000080,
    B_AVOID_FOCUS = 0x00002000,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_OUTLINE_RESIZE = 0x00001000,
    B_NO_WORKSPACE_ACTIVATION = 0x00000100,
    B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

// Workspaces.
constexpr uint32 B_CURRENT_WORKSPACE = 0;
constexpr uint32 B_ALL_WORKSPACES = 0xffffffffu;

class BWindow : public BLooper {
public:
    // The frame is the content area in screen coordinates.
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    explicit BWindow(BMessage* archive);
    // Deletes the views (detaching them first). Use Quit() on a running window.
    ~BWindow() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    // Hooks.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
    virtual void WorkspaceActivated(int32 workspace, bool active);
    virtual void ScreenChanged(BRect screenFrame, color_space depth);
    virtual void MenusBeginning();
    virtual void MenusEnded();
    virtual void Minimize(bool minimize);
    virtual void Zoom(BPoint origin, float width, float height);
    virtual void Show();
    virtual void Hide();
    virtual void SetTitle(const char* title);
    // The menu bar that takes the menu key; none until menus exist.
    virtual BMenuBar* KeyMenuBar() const;

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    void Quit() override;
    bool QuitRequested() override;
    thread_id Run() override;
    BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                               const char* property) override;
    status_t GetSupportedSuites(BMessage* data) override;
    status_t Perform(perform_code code, void* arg) override;

    // Views (added to and found under the top view); the window owns them
    // until RemoveChild hands one back.
    void AddChild(BView* child, BView* before = NULL);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* viewName) const;
    // The deepest shown view under a point in window coordinates, or NULL.
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const;
    BView* LastMouseMovedView() const;

    // Frame and state.
    BRect Bounds() const;
    BRect Frame() const;
    const char* Title() const;
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint point);
    void MoveTo(float x, float y);
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void CenterOnScreen();
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight);
    void SetZoomLimits(float maxWidth, float maxHeight);
    void Activate(bool active = true);
    bool IsActive() const;
    bool IsFront() const;
    bool IsHidden() const;
    bool IsMinimized() const;
    bool IsModal() const;
    bool IsFloating() const;
    window_type Type() const;
    status_t SetType(window_type type);
    window_look Look() const;
    status_t SetLook(window_look look);
    window_feel Feel() const;
    status_t SetFeel(window_feel feel);
    uint32 Flags() const;
    status_t SetFlags(uint32 flags);
    uint32 Workspaces() const;
    void SetWorkspaces(uint32 workspaces);
    status_t AddToSubset(BWindow* window);
    status_t RemoveFromSubset(BWindow* window);
    void SendBehind(const BWindow* window);

    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // Updates.
    void UpdateIfNeeded();
    // Nests: updates resume at the matching EnableUpdates.
    void DisableUpdates();
    void EnableUpdates();
    bool NeedsUpdate() const;
    // Hands what was drawn to the server now.
    void Flush() const;
    void Sync() const;

    // Pulse to views with B_PULSE_NEEDED every rate microseconds (0 stops it).
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const;

    // Shortcuts: the key with B_COMMAND_KEY (and `modifiers`) sends message
    // (taken) to target, the window when NULL.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers);

    // The default button comes with the controls; the window only keeps it.
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const;

    bool IsOffscreenWindow() const;

    BWindow(const BWindow&) = delete;
    BWindow& operator=(const BWindow&) = delete;

private:
    friend class BView;
    friend class BPrivate::ViewAccess;
    friend class BPrivate::WindowAccess;
    friend BWindow* BPrivate::create_offscreen_window(BBitmap* target);

    struct OffscreenTag {};
    BWindow(BBitmap* target, OffscreenTag);

    void InitData(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                  uint32 workspace);
    void InitTopView(BRect bounds, BPoint origin);
    void InstallDefaultShortcuts();
    void SetBackBuffer(int32 width, int32 height);
    void DoResize(float width, float height, bool fromServer);
    void DoMove(BPoint where, bool fromServer);
    void SendSettings();
    // Input.
    void HandleMouse(BMessage* message);
    void HandleKey(BMessage* message);
    void HandleWheel(BMessage* message);
    void HandleDrop(BMessage* message);
    bool HandleShortcut(BMessage* message);
    void HandleActivation(bool active);
    void DeliverMoved(BView* view, BMessage* message, BPoint where, uint32 transit,
                      const BMessage* dragMessage);
    void ReplaceWhere(BMessage* message, BView* view, BPoint where);
    BView* ViewAt(BPoint where) const;
    // Moves the focus to the next (or previous) B_NAVIGABLE view.
    void MoveFocus(bool backward);
    void SetFocus(BView* view);
    void StartPulse();
    void DoPulse(BView* top);
    // Whether the view is (still) one of the window's views.
    bool InTree(const BView* view) const;
    bool NeedsPulse(const BView* view) const;
    void SetEventMaskView(BView* view, uint32 mask, uint32 options);
    void ReleaseEventMask();
    void MouseState(BPoint* where, uint32* buttons, bool checkQueue);
    // Called by views leaving the window: clears every pointer to them.
    void ForgetView(BView* view);
    void ViewHidden(BView* view);
    // Updates: collect, draw and present.
    void GeometryChanged();
    void InvalidateWindowRect(BRect rect);
    void InvalidateWindowRegion(const BRegion& region);
    void ScheduleUpdate();
    void DoUpdate();
    void DrawView(BView* view, const BRegion& region);
    BPrivate::Painter* PainterFor(BView* view);
    BPrivate::Painter* PainterForBackground(BView* view, const BRegion& region);
    void ScrollPixels(BRect visible, BPoint delta);
    void CopyWindowBits(BRect source, BRect destination, BRect visible);
    void AddDirty(BRect windowRect);
    void Present();
    void BeginRectTracking(BView* view, BRect windowRect, uint32 style);
    void EndRectTracking();
    void TrackTo(BPoint where);
    void InvertTrackingRect();

    std::unique_ptr<BView> fTopView;
    std::unique_ptr<BPrivate::Painter> fPainter;
    std::vector<uint8> fBufferStore; // the back buffer of an on-screen window
    uint8* fBits;                    // fBufferStore's data, or the bitmap's bits
    int32 fBytesPerRow;
    int32 fBufferWidth;
    int32 fBufferHeight;
    color_space fBufferSpace;
    BBitmap* fOffscreenTarget; // borrowed; the bitmap that owns this window, or NULL
    int32 fServerWindow;       // the server's id, or -1
    BRect fFrame;              // content area, screen coordinates
    std::string fTitle;
    window_type fType;
    window_look fLook;
    window_feel fFeel;
    uint32 fFlags;
    uint32 fWorkspaces;
    std::vector<BWindow*> fSubset; // borrowed
    float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
    float fMaxZoomWidth, fMaxZoomHeight;
    bool fActive;
    int32 fShowLevel; // shown while > 0
    bool fMinimized;
    bool fLooperStarted;
    bool fQuitting;
    BView* fFocus;         // borrowed, one of the views or NULL
    BView* fMouseView;     // the view last under the pointer
    BView* fEventMaskView; // the view capturing pointer events, or NULL
    uint32 fMouseButtons;
    BPoint fLastMouse;             // window coordinates
    bigtime_t fMouseConsumedUntil; // moves up to then were seen by GetMouse
    BRegion fUpdateRegion;         // window coordinates
    BRegion fDirty;                // drawn but not yet presented
    bool fUpdatePosted;
    bool fInUpdate;
    int32 fDisableUpdates;
    BRegion fCurrentUpdate; // during an update pass
    // What the painter is set up for.
    BView* fPainterView;
    uint32 fPainterStateSerial;
    uint32 fPainterClipSerial;
    bool fPainterEmpty;
    uint32 fClipSerial; // changes with the geometry and the update pass
    bigtime_t fPulseRate;
    std::unique_ptr<BMessageRunner> fPulseRunner;
    std::vector<std::unique_ptr<BPrivate::WindowShortcut>> fShortcuts;
    BButton* fDefaultButton; // borrowed
    // Rect tracking.
    BView* fTrackingView;
    BRect fTrackingRect;    // window coordinates
    BPoint fTrackingOffset; // pointer minus the rect's left-top
    uint32 fTrackingStyle;
    bool fTrackingDrawn;
};
