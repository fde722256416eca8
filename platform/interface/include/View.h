// BView: a rectangle of a window that draws itself and receives the input
// over it.
//
// Views form a tree under their window's top view. A view's frame is in its
// parent's coordinates and its bounds in its own, moved by the scrolling
// origin; rects are inclusive on both edges. Drawing goes straight into the
// window's back buffer (no command queue): every call clips to the part of
// the view its ancestors leave visible and, inside Draw(), to the region
// being updated. Messages a view does not handle pass to its parent view,
// then to the window, because each view's next handler is its parent.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <Region.h>

#include <memory>
#include <vector>

class BBitmap;
class BCursor;
class BMessage;
class BScrollBar;
class BScrollView;
class BString;
class BWindow;

namespace BPrivate {
class Painter;
struct ViewState;
struct ViewLineArray;
class ViewAccess;
} // namespace BPrivate

// Extra space DrawString puts after each character and each space.
struct escapement_delta {
    float nonspace;
    float space;
};

// Resizing modes: one nibble per edge (top, left, bottom, right from the high
// nibble down) saying which edge of the parent that edge follows.
enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = 0x0202,
    B_FOLLOW_RIGHT = 0x0404,
    B_FOLLOW_LEFT_RIGHT = 0x0204,
    B_FOLLOW_H_CENTER = 0x0505,
    B_FOLLOW_TOP = 0x1010,
    B_FOLLOW_BOTTOM = 0x3030,
    B_FOLLOW_TOP_BOTTOM = 0x1030,
    B_FOLLOW_V_CENTER = 0x5050,
    B_FOLLOW_ALL = 0x1234,
    B_FOLLOW_ALL_SIDES = B_FOLLOW_ALL,
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
    B_WILL_DRAW = 0x20000000u,
    B_PULSE_NEEDED = 0x10000000u,
    B_NAVIGABLE_JUMP = 0x08000000u,
    B_FRAME_EVENTS = 0x04000000u,
    B_NAVIGABLE = 0x02000000u,
    B_SUBPIXEL_PRECISE = 0x01000000u,
    B_DRAW_ON_CHILDREN = 0x00800000u,
    B_INPUT_METHOD_AWARE = 0x00400000u,
};

// Mouse event mask: what SetMouseEventMask captures.
enum : uint32 {
    B_POINTER_EVENTS = 0x00000001,
    B_KEYBOARD_EVENTS = 0x00000002,
};

// Mouse event options.
enum : uint32 {
    B_LOCK_WINDOW_FOCUS = 0x00000001,
    B_SUSPEND_VIEW_FOCUS = 0x00000002,
    B_NO_POINTER_HISTORY = 0x00000004,
    B_FULL_POINTER_HISTORY = 0x00000008,
};

// Rect tracking styles.
enum : uint32 {
    B_TRACK_WHOLE_RECT = 0,
    B_TRACK_RECT_CORNER = 1,
};

// Options of SetViewBitmap.
enum : uint32 {
    B_TILE_BITMAP_X = 0x00000001,
    B_TILE_BITMAP_Y = 0x00000002,
    B_TILE_BITMAP = 0x00000003,
};

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    explicit BView(BMessage* archive);
    // Deletes the children. The view must have been removed from its window.
    ~BView() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    // Hooks.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    virtual void Draw(BRect updateRect);
    virtual void DrawAfterChildren(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void Pulse();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void TargetedByScrollView(BScrollView* scrollView);
    virtual void MakeFocus(bool focus = true);
    virtual void SetFlags(uint32 flags);
    virtual void SetResizingMode(uint32 mode);
    virtual void GetPreferredSize(float* width, float* height);
    virtual void ResizeToPreferred();
    virtual void ScrollTo(BPoint where);
    virtual void SetViewColor(rgb_color color);
    virtual void SetHighColor(rgb_color color);
    virtual void SetLowColor(rgb_color color);
    virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    virtual void SetDrawingMode(drawing_mode mode);
    virtual void SetPenSize(float size);
    virtual void Show();
    virtual void Hide();
    virtual void MessageReceived(BMessage* message) override;
    BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                               const char* property) override;
    status_t GetSupportedSuites(BMessage* data) override;
    status_t Perform(perform_code code, void* arg) override;

    // Hierarchy. The view owns its children; RemoveChild hands the child
    // back to the caller.
    void AddChild(BView* child, BView* before = NULL);
    bool RemoveChild(BView* child);
    // Removes the view from its parent (or window); false when it has none.
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const;
    BWindow* Window() const;
    // A view of this subtree (itself included) by name, or NULL.
    BView* FindView(const char* name) const;

    // Geometry. Frame in the parent's coordinates, bounds in the view's own.
    BRect Frame() const;
    BRect Bounds() const;
    // The bar that scrolls this view on that axis (the one whose target it
    // is), or NULL; ScrollTo keeps it in step.
    BScrollBar* ScrollBar(orientation direction) const;
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ScrollBy(float dx, float dy);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
    uint32 ResizingMode() const;
    uint32 Flags() const;
    bool IsHidden() const;
    // Hidden, or any ancestor hidden, or the window hidden (when `looking` is NULL).
    bool IsHidden(const BView* looking) const;

    void ConvertToParent(BPoint* point) const;
    BPoint ConvertToParent(BPoint point) const;
    void ConvertFromParent(BPoint* point) const;
    BPoint ConvertFromParent(BPoint point) const;
    void ConvertToParent(BRect* rect) const;
    BRect ConvertToParent(BRect rect) const;
    void ConvertFromParent(BRect* rect) const;
    BRect ConvertFromParent(BRect rect) const;
    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // Focus and input.
    bool IsFocus() const;
    // Pointer (and keyboard) events go to this view until the buttons go up.
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
    // With checkMessageQueue, takes the next mouse message waiting for the
    // window (so tracking loops see every move); without, asks the server.
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
    void SetEventMask(uint32 mask, uint32 options = 0);
    uint32 EventMask();
    void BeginRectTracking(BRect startRect, uint32 style = B_TRACK_WHOLE_RECT);
    void EndRectTracking();
    void DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = NULL);
    // Takes the bitmap (deleted once the server has its copy).
    void DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo = NULL);
    void DragMessage(BMessage* message, BBitmap* image, drawing_mode dragMode, BPoint offset,
                     BHandler* replyTo = NULL);

    // Updates.
    void Invalidate(BRect invalRect);
    void Invalidate(const BRegion* invalRegion);
    void Invalidate();
    void Flush() const;
    void Sync() const;

    // State.
    rgb_color ViewColor() const;
    void SetViewColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color HighColor() const;
    void SetHighColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color LowColor() const;
    void SetLowColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    drawing_mode DrawingMode() const;
    void SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc);
    void GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const;
    float PenSize() const;
    void SetLineMode(cap_mode lineCap, join_mode lineJoin,
                     float miterLimit = B_DEFAULT_MITER_LIMIT);
    cap_mode LineCapMode() const;
    join_mode LineJoinMode() const;
    float LineMiterLimit() const;
    void MovePenTo(BPoint point);
    void MovePenTo(float x, float y);
    void MovePenBy(float x, float y);
    BPoint PenLocation() const;
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    void ForceFontAliasing(bool enable);
    void GetFontHeight(font_height* height) const;
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetStringWidths(const char* stringArray[], int32 lengthArray[], int32 numStrings,
                         float widthArray[]) const;
    void TruncateString(BString* inOut, uint32 mode, float width) const;
    // The drawing origin, in the view's coordinates (added to by PushState levels).
    void SetOrigin(BPoint origin);
    void SetOrigin(float x, float y);
    BPoint Origin() const;
    void PushState();
    void PopState();
    // Limits drawing to the region (in view coordinates); NULL lifts the limit.
    void ConstrainClippingRegion(BRegion* region);
    // The visible part of the view (within the update region during Draw),
    // in view coordinates.
    void GetClippingRegion(BRegion* region) const;

    // The background bitmap is copied; it is drawn under everything the view draws.
    void SetViewBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect,
                       uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT,
                       uint32 options = B_TILE_BITMAP);
    void SetViewBitmap(const BBitmap* bitmap, uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT,
                       uint32 options = B_TILE_BITMAP);
    void ClearViewBitmap();

    // Drawing.
    void StrokeLine(BPoint toPoint, ::pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, ::pattern p = B_SOLID_HIGH);
    void BeginLineArray(int32 count);
    void AddLine(BPoint start, BPoint end, rgb_color color);
    void EndLineArray();
    void StrokeRect(BRect rect, ::pattern p = B_SOLID_HIGH);
    void FillRect(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p = B_SOLID_HIGH);
    void FillRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BPoint center, float xRadius, float yRadius, ::pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, ::pattern p = B_SOLID_HIGH);
    void FillEllipse(BPoint center, float xRadius, float yRadius, ::pattern p = B_SOLID_HIGH);
    void FillEllipse(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                   ::pattern p = B_SOLID_HIGH);
    void StrokeArc(BRect rect, float startAngle, float arcAngle, ::pattern p = B_SOLID_HIGH);
    void FillArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                 ::pattern p = B_SOLID_HIGH);
    void FillArc(BRect rect, float startAngle, float arcAngle, ::pattern p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint pt1, BPoint pt2, BPoint pt3, ::pattern p = B_SOLID_HIGH);
    void FillTriangle(BPoint pt1, BPoint pt2, BPoint pt3, ::pattern p = B_SOLID_HIGH);
    void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
                       ::pattern p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, ::pattern p = B_SOLID_HIGH);
    void FillRegion(BRegion* region, ::pattern p = B_SOLID_HIGH);
    void InvertRect(BRect rect);
    // Draws at the pen location (or at `location`) and moves the pen past the text.
    void DrawString(const char* string, escapement_delta* delta = NULL);
    void DrawString(const char* string, BPoint location, escapement_delta* delta = NULL);
    void DrawString(const char* string, int32 length, escapement_delta* delta = NULL);
    void DrawString(const char* string, int32 length, BPoint location,
                    escapement_delta* delta = NULL);
    void DrawChar(char c);
    void DrawChar(char c, BPoint location);
    void DrawBitmap(const BBitmap* bitmap);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect dstRect);
    void DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
    void DrawBitmapAsync(const BBitmap* bitmap);
    void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect dstRect);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
    // Copies pixels of the view (source and destination in view coordinates).
    void CopyBits(BRect src, BRect dst);

    BView(const BView&) = delete;
    BView& operator=(const BView&) = delete;

private:
    friend class BWindow;
    friend class BScrollBar;
    friend class BPrivate::ViewAccess;

    void InitData(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Attaching and detaching the subtree, in the platform's order.
    void AttachTo(BWindow* window);
    void CallAttached();
    void CallAllAttached();
    void CallDetached();
    void CallAllDetached();
    void DetachFrom();
    // The parent resized by (dx, dy): apply the resizing mode.
    void ParentResized(float dx, float dy);
    // Moves and resizes the view, with the hooks, the children's resizing
    // modes and the invalidation that follow.
    void SetFrame(BRect frame);
    // Offset of the view's coordinates in window coordinates: a view point p
    // is at window point p + offset.
    BPoint OffsetInWindow() const;
    // The view's visible rect in window coordinates (bounds cut by every
    // ancestor); invalid when hidden or not attached.
    BRect VisibleInWindow() const;
    bool IsVisibleInWindow() const;
    // The window's painter set up for this view, or NULL when nothing of the
    // view can be drawn into.
    BPrivate::Painter* BeginDrawing();
    // Reports what a drawing call touched (view coordinates, already widened
    // by the pen).
    void EndDrawing(BRect touched);
    void EndDrawing();
    void StateChanged();
    BPrivate::ViewState& State();
    const BPrivate::ViewState& State() const;
    // Sum of the origins of every state level.
    BPoint EffectiveOrigin() const;
    bool Navigable() const;
    void DoDrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
    void DoDrawString(const char* string, int32 length, BPoint location);
    void DoDragMessage(BMessage* message, BBitmap* image, BRect dragRect, BPoint offset,
                       BHandler* replyTo);

    BWindow* fWindow;              // the window the view is attached to, or NULL
    BView* fParent;                // borrowed; owns this view, or NULL
    std::vector<BView*> fChildren; // owned
    BRect fFrame;                  // in the parent's coordinates
    BPoint fScrollOrigin;          // bounds' left-top
    uint32 fResizingMode;
    uint32 fFlags;
    int32 fHideLevel;
    rgb_color fViewColor;
    std::unique_ptr<BBitmap> fViewBitmap; // a copy of the background, or NULL
    BRect fViewBitmapSource;
    BRect fViewBitmapDest;
    uint32 fViewBitmapFollow;
    uint32 fViewBitmapOptions;
    uint32 fEventMask; // until the buttons go up
    uint32 fEventOptions;
    uint32 fPersistentEventMask; // SetEventMask
    uint32 fPersistentEventOptions;
    std::vector<BPrivate::ViewState> fStates; // the current state is back()
    std::unique_ptr<BPrivate::ViewLineArray> fLineArray;
    uint32 fStateSerial; // changes with every state change
    bool fMouseInside;   // for transit codes
    int32 fAttachState;  // 0, 1 AttachedToWindow called, 2 AllAttached too
    // The bars whose target this view is (borrowed; each bar unlinks itself
    // when it goes, and this view unlinks them when it goes first).
    BScrollBar* fHorizontalBar = NULL;
    BScrollBar* fVerticalBar = NULL;
};
