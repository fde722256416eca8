/*
 * Implements the nodes of a window's view tree: placement, scrolling, hiding, hooks, drawing state
 * and drawing calls. A view's frame is in its parent's coordinates, and OffsetInWindow adds up the
 * chain of parents to reach window coordinates, on which clipping, invalidation and mouse
 * positions are based. Drawing calls get a painter from the window through BeginDrawing, draw with
 * the top entry of the state stack, and report the touched area through EndDrawing. Frame changes
 * run through SetFrame, which moves the children along, queues the exposed area for redrawing and
 * then calls the frame hooks. Attaching sets the window pointers of a whole subtree before any
 * hook runs, and detaching runs the hooks before it clears them.
 */
#include <View.h>

#include <ScrollBar.h>

#include <Bitmap.h>
#include <Button.h>
#include <Message.h>
#include <String.h>
#include <Window.h>

#include "DisplayServer.h"
#include "Painter.h"
#include "ViewPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::Painter;
using BPrivate::ViewState;

namespace {

// Runs during static initialisation, so that instantiate_object can make a view from an archive
// that names this class. InitData mentions the constant to count as a use of it.
const bool kRegistered = BPrivate::register_archivable_class("BView", BView::Instantiate);

// How far an edge moves when its parent grows by delta, by the nibble of the
// resizing mode that names the parent edge it follows.
float EdgeShift(uint32 rule, float delta) {
    switch (rule) {
    case 3: // bottom
    case 4: // right
        return delta;
    case 5: // centre
        // A centred view has this rule on both opposite edges, so both move by half. If the parent
        // grows by 20, left and right each move by 10 and the width stays the same.
        return delta / 2;
    default: // left, top, or none
        return 0;
    }
}

BRect Widen(BRect rect, float by) {
    // Normalised first: lines and triangles may come in any order.
    BRect out(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
              std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
    // A negative inset grows the rect. A line from (10, 5) to (2, 9) widened by 1 gives left 1,
    // top 4, right 11 and bottom 10.
    out.InsetBy(-by, -by);
    return out;
}

// Needs at least one point, because the first is read without a check. The polygon methods turn
// away a count of 0 before they get here.
BRect BoundsOf(const BPoint* points, int32 count) {
    BRect out(points[0], points[0]);
    for (int32 i = 1; i < count; ++i) {
        out.left = std::min(out.left, points[i].x);
        out.right = std::max(out.right, points[i].x);
        out.top = std::min(out.top, points[i].y);
        out.bottom = std::max(out.bottom, points[i].y);
    }
    return out;
}

// Lets the overloads that take a centre and radii share the code of those that take a rect: centre
// (50, 50) with radii 20 and 10 gives (30, 40, 70, 60).
BRect EllipseRect(BPoint center, float xRadius, float yRadius) {
    return BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius);
}

} // namespace

// #pragma mark - construction

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) : BHandler(name) {
    InitData(frame, name, resizingMode, flags);
}

BView::BView(BMessage* archive) : BHandler(archive) {
    // These values stand for any field the archive lacks. The right and bottom of -1 make the
    // default frame an invalid, empty rect.
    BRect frame(0, 0, -1, -1);
    uint32 mode = B_FOLLOW_NONE;
    uint32 flags = 0;
    if (archive != NULL) {
        archive->FindRect("_frame", &frame);
        archive->FindUInt32("_resize_mode", &mode);
        archive->FindUInt32("_flags", &flags);
    }
    // Must come before the colours are read, because it creates the first entry of the state
    // stack, which State() refers to.
    InitData(frame, Name(), mode, flags);
    if (archive == NULL)
        return;
    const void* data = NULL;
    ssize_t size = 0;
    // The size is compared before the copy, so a field of another length is skipped and the
    // default colour from InitData stays.
    if (archive->FindData("_color", B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
        size == sizeof(rgb_color))
        std::memcpy(&fViewColor, data, sizeof(rgb_color));
    if (archive->FindData("_high", B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
        size == sizeof(rgb_color))
        std::memcpy(&State().draw.high, data, sizeof(rgb_color));
    if (archive->FindData("_low", B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
        size == sizeof(rgb_color))
        std::memcpy(&State().draw.low, data, sizeof(rgb_color));
    BMessage child;
    // Children come back in the order they were stored, up to the first missing index. An object
    // that isn't a view is deleted here, since nobody else would own it.
    for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; ++i) {
        BArchivable* object = instantiate_object(&child);
        if (BView* view = dynamic_cast<BView*>(object))
            AddChild(view);
        else
            delete object;
    }
}

void BView::InitData(BRect frame, const char* /*name*/, uint32 resizingMode, uint32 flags) {
    (void)kRegistered;
    fWindow = NULL;
    fParent = NULL;
    fFrame = frame;
    fScrollOrigin = BPoint(0, 0);
    fResizingMode = resizingMode;
    fFlags = flags;
    fHideLevel = 0;
    fViewColor = make_color(255, 255, 255);
    fViewBitmapFollow = 0;
    fViewBitmapOptions = 0;
    fEventMask = 0;
    fEventOptions = 0;
    fPersistentEventMask = 0;
    fPersistentEventOptions = 0;
    // From here on the stack holds at least one entry. State() takes the last one without a check,
    // and PopState refuses to remove the final one.
    fStates.emplace_back();
    fStates.back().draw.font = *be_plain_font;
    fStateSerial = 1;
    fMouseInside = false;
    // Counts how far the attach hooks have got: 0 for none, 1 once AttachedToWindow is due or
    // done, 2 the same for AllAttached.
    fAttachState = 0;
}

// Owns and deletes its children. By the time this runs, a subclass's part of the object is gone,
// so detach hooks called for this view from here reach BView's own empty versions. A subclass that
// needs them has to be removed from the window before it is deleted.
BView::~BView() {
    // Scroll bars hold a plain pointer to their target, which would otherwise outlive the view.
    for (BScrollBar* bar : {fHorizontalBar, fVerticalBar})
        if (bar != NULL)
            bar->fTarget = NULL;
    // Deleting an attached view would leave the window with dangling
    // pointers; take it out first.
    if (fWindow != NULL || fParent != NULL)
        RemoveSelf();
    // Clearing fParent first means the child's own destructor finds no parent to leave. Otherwise
    // it would erase itself from fChildren while this loop is walking it.
    for (BView* child : fChildren) {
        child->fParent = NULL;
        child->SetNextHandler(NULL);
        delete child;
    }
    fChildren.clear();
}

// Gives back a new view that the caller owns, or NULL when the archive isn't one of this class.
BArchivable* BView::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BView"))
        return NULL;
    return new BView(archive);
}

// Writes the fields that the constructor from a message reads, so a name or type changed here must
// change there too. The high and low colours are those of the top state; lower levels of the stack
// aren't stored.
status_t BView::Archive(BMessage* archive, bool deep) const {
    status_t status = BHandler::Archive(archive, deep);
    if (status != B_OK)
        return status;
    archive->AddRect("_frame", fFrame);
    archive->AddUInt32("_resize_mode", fResizingMode);
    archive->AddUInt32("_flags", fFlags);
    archive->AddData("_color", B_RGB_COLOR_TYPE, &fViewColor, sizeof(rgb_color));
    archive->AddData("_high", B_RGB_COLOR_TYPE, &State().draw.high, sizeof(rgb_color));
    archive->AddData("_low", B_RGB_COLOR_TYPE, &State().draw.low, sizeof(rgb_color));
    if (deep) {
        // Each child archives its own subtree in turn. One that fails is left out and the others
        // still go in.
        for (const BView* child : fChildren) {
            BMessage childArchive;
            if (child->Archive(&childArchive, true) == B_OK)
                archive->AddMessage("_views", &childArchive);
        }
    }
    return B_OK;
}

// #pragma mark - hooks

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::DrawAfterChildren(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}

// Default handling of a key that the view didn't use itself. An override should call this for keys
// it doesn't want, or Tab navigation and the climb to the parent stop at that view.
void BView::KeyDown(const char* bytes, int32 numBytes) {
    if (fWindow == NULL)
        return;
    if (numBytes > 0 && bytes[0] == B_TAB) {
        int32 modifiers = 0;
        // Without a current message the modifiers stay 0, so the key counts as unmodified.
        if (BMessage* message = fWindow->CurrentMessage())
            message->FindInt32("modifiers", &modifiers);
        // Plain Tab moves the focus on and Shift+Tab moves it back. With Command or Control held,
        // Tab is treated like any other key and goes on to the parent.
        if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) == 0) {
            fWindow->MoveFocus((modifiers & B_SHIFT_KEY) != 0);
            return;
        }
    }
    // Unhandled keys go up the hierarchy, as other messages do; an Enter
    // nobody took goes to the window's default button.
    if (fParent != NULL && fWindow != NULL && fParent != fWindow->fTopView.get())
        fParent->KeyDown(bytes, numBytes);
    else if (numBytes == 1 && bytes[0] == B_ENTER && fWindow->DefaultButton() != NULL &&
             fWindow->DefaultButton() != this)
        fWindow->DefaultButton()->KeyDown(bytes, numBytes);
}

// Climbs the parents as KeyDown does, stopping below the window's top view, but with no special
// case for Tab or Enter.
void BView::KeyUp(const char* bytes, int32 numBytes) {
    if (fParent != NULL && fWindow != NULL && fParent != fWindow->fTopView.get())
        fParent->KeyUp(bytes, numBytes);
}

void BView::Pulse() {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::WindowActivated(bool) {}
void BView::TargetedByScrollView(BScrollView*) {}

void BView::MakeFocus(bool focus) {
    // Asking for the state the view is already in does nothing, so repeated calls don't disturb
    // the window's focus.
    if (fWindow == NULL || focus == IsFocus())
        return;
    if (focus) {
        // The old focus is told through its own MakeFocus, not just replaced in the window, so
        // that an override there can react. It has let go before this view takes over.
        BView* previous = fWindow->CurrentFocus();
        if (previous != NULL)
            previous->MakeFocus(false);
        fWindow->SetFocus(this);
    } else
        fWindow->SetFocus(NULL);
}

void BView::SetFlags(uint32 flags) {
    // The old flags are kept to spot the moment when pulsing is switched on. A view without a
    // window needs no action here, as AttachTo checks the flag later.
    const uint32 old = fFlags;
    fFlags = flags;
    if (fWindow != NULL && (flags & B_PULSE_NEEDED) != 0 && (old & B_PULSE_NEEDED) == 0)
        fWindow->StartPulse();
}

void BView::SetResizingMode(uint32 mode) {
    fResizingMode = mode;
}

// The default answer is the current size, so ResizeToPreferred changes nothing unless a subclass
// overrides this. Either pointer may be NULL.
void BView::GetPreferredSize(float* width, float* height) {
    if (width != NULL)
        *width = fFrame.Width();
    if (height != NULL)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred() {
    float width = 0;
    float height = 0;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

void BView::MessageReceived(BMessage* message) {
    BHandler::MessageReceived(message);
}

BHandler* BView::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                                  const char* property) {
    return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BView::GetSupportedSuites(BMessage* data) {
    return BHandler::GetSupportedSuites(data);
}

status_t BView::Perform(perform_code code, void* arg) {
    return BHandler::Perform(code, arg);
}

// #pragma mark - hierarchy

void BView::AddChild(BView* child, BView* before) {
    // A child that already has a parent or a window is turned away silently and stays with its
    // owner. Once accepted it belongs to this view, whose destructor deletes it.
    if (child == NULL || child == this || child->fParent != NULL || child->fWindow != NULL)
        return;
    // When before is NULL, or isn't a child of this view, the new child goes to the end of the
    // list.
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(before != NULL ? at : fChildren.end(), child);
    child->fParent = this;
    child->SetNextHandler(this);
    if (fWindow == NULL)
        return;
    // The order matters: the whole subtree gets its window first, so that hooks can rely on
    // Window() in any view of it. AttachedToWindow then runs from the parent down and AllAttached
    // from the children up. The drawing request comes last, after the hooks have had the chance to
    // move or hide the child.
    child->AttachTo(fWindow);
    fWindow->GeometryChanged();
    child->CallAttached();
    child->CallAllAttached();
    if (child->IsVisibleInWindow())
        fWindow->InvalidateWindowRect(child->VisibleInWindow());
}

// Takes the child out without deleting it; ownership goes back to the caller. Returns false if the
// view isn't a direct child.
bool BView::RemoveChild(BView* child) {
    if (child == NULL || child->fParent != this)
        return false;
    if (BWindow* window = child->fWindow) {
        // The area has to be worked out while the child still has its window and parent, since
        // VisibleInWindow gives an empty rect without a window.
        if (child->IsVisibleInWindow())
            window->InvalidateWindowRect(child->VisibleInWindow());
        // Both hook passes come before DetachFrom, so Window() still works inside
        // DetachedFromWindow and AllDetached.
        child->CallDetached();
        child->CallAllDetached();
        child->DetachFrom();
        window->GeometryChanged();
    }
    // Searched for only now, because the hooks above may have changed the list and an earlier
    // position would no longer hold.
    fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
    child->fParent = NULL;
    child->SetNextHandler(NULL);
    return true;
}

bool BView::RemoveSelf() {
    if (fParent != NULL)
        return fParent->RemoveChild(this);
    return false;
}

int32 BView::CountChildren() const {
    return static_cast<int32>(fChildren.size());
}

BView* BView::ChildAt(int32 index) const {
    if (index < 0 || index >= CountChildren())
        return NULL;
    return fChildren[index];
}

BView* BView::NextSibling() const {
    if (fParent == NULL)
        return NULL;
    const auto& siblings = fParent->fChildren;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    if (at == siblings.end() || at + 1 == siblings.end())
        return NULL;
    return *(at + 1);
}

BView* BView::PreviousSibling() const {
    if (fParent == NULL)
        return NULL;
    const auto& siblings = fParent->fChildren;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    if (at == siblings.end() || at == siblings.begin())
        return NULL;
    return *(at - 1);
}

BView* BView::Parent() const {
    // The window's top view is the window's own business.
    if (fParent != NULL && fWindow != NULL && fParent == fWindow->fTopView.get())
        return NULL;
    return fParent;
}

BWindow* BView::Window() const {
    return fWindow;
}

// Searches depth first, starting with the view itself, so if a name is used twice the first match
// in child order wins. The const_cast lets a const search hand back a view the caller can change.
BView* BView::FindView(const char* name) const {
    if (name == NULL)
        return NULL;
    if (Name() != NULL && std::strcmp(Name(), name) == 0)
        return const_cast<BView*>(this);
    for (const BView* child : fChildren) {
        if (BView* found = child->FindView(name))
            return found;
    }
    return NULL;
}

// Sets up pointers and handlers for the subtree and calls no hooks. CallAttached and
// CallAllAttached have to follow.
void BView::AttachTo(BWindow* window) {
    fWindow = window;
    window->AddHandler(this);
    if ((fFlags & B_PULSE_NEEDED) != 0)
        window->StartPulse();
    for (BView* child : fChildren)
        child->AttachTo(window);
}

void BView::CallAttached() {
    // A child added inside AttachedToWindow has already been attached in full by AddChild when the
    // loop below reaches it. The state check keeps its hook from running a second time, and
    // setting the state before the call covers re-entry.
    if (fAttachState < 1) {
        fAttachState = 1;
        AttachedToWindow();
    }
    // By index: AttachedToWindow may add children (attached on the spot).
    for (size_t i = 0; i < fChildren.size(); ++i)
        fChildren[i]->CallAttached();
}

void BView::CallAllAttached() {
    // Children go first, so when a view's AllAttached runs, everything below it has been told
    // already. As in CallAttached, the walk is by index because hooks may add children.
    for (size_t i = 0; i < fChildren.size(); ++i)
        fChildren[i]->CallAllAttached();
    if (fAttachState < 2) {
        fAttachState = 2;
        AllAttached();
    }
}

void BView::CallDetached() {
    // The state isn't reset here. CallAllDetached still needs it to tell which views had been
    // attached.
    if (fAttachState > 0)
        DetachedFromWindow();
    for (size_t i = 0; i < fChildren.size(); ++i)
        fChildren[i]->CallDetached();
}

void BView::CallAllDetached() {
    for (size_t i = 0; i < fChildren.size(); ++i)
        fChildren[i]->CallAllDetached();
    if (fAttachState > 0)
        AllDetached();
    // Back to 0 only after both detach passes, so the attach hooks run again if the view is added
    // to a window later.
    fAttachState = 0;
}

void BView::DetachFrom() {
    for (BView* child : fChildren)
        child->DetachFrom();
    // The window drops what it holds about the view before the view loses its pointer to the
    // window.
    if (fWindow != NULL) {
        fWindow->ForgetView(this);
        fWindow->RemoveHandler(this);
    }
    fWindow = NULL;
    fMouseInside = false;
    // Only the mask set through SetMouseEventMask ends with the window. The persistent one from
    // SetEventMask is kept for the next window.
    fEventMask = 0;
    fEventOptions = 0;
}

// #pragma mark - geometry

BRect BView::Frame() const {
    return fFrame;
}

// The same size as the frame, but with its left top corner at the scroll origin. A frame of (10,
// 10, 109, 59) scrolled to (0, 30) has bounds of (0, 30, 99, 79).
BRect BView::Bounds() const {
    return fFrame.OffsetToCopy(fScrollOrigin);
}

void BView::MoveBy(float dx, float dy) {
    SetFrame(fFrame.OffsetByCopy(dx, dy));
}

void BView::MoveTo(BPoint where) {
    SetFrame(fFrame.OffsetToCopy(where));
}

void BView::MoveTo(float x, float y) {
    MoveTo(BPoint(x, y));
}

void BView::ResizeBy(float dx, float dy) {
    BRect frame = fFrame;
    frame.right += dx;
    frame.bottom += dy;
    SetFrame(frame);
}

void BView::ResizeTo(float width, float height) {
    // Width and height are differences between edges, so a width of 99 covers 100 columns of
    // pixels.
    ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

// The one place where an existing view's frame changes: moving, resizing and following the parent
// all come here. An equal frame returns at once, without redrawing or hooks.
void BView::SetFrame(BRect frame) {
    if (frame == fFrame)
        return;
    const BRect old = fFrame;
    // What the view showed before must be recorded now, because VisibleInWindow works from fFrame,
    // which is about to change.
    const bool visible = IsVisibleInWindow();
    BRegion exposed;
    if (visible)
        exposed.Set(VisibleInWindow());
    fFrame = frame;
    const float dx = frame.Width() - old.Width();
    const float dy = frame.Height() - old.Height();
    const bool moved = frame.LeftTop() != old.LeftTop();
    const bool resized = dx != 0 || dy != 0;
    if (resized) {
        // Children are adjusted before the window hears of the change, each through its own
        // SetFrame and so down the whole subtree. The walk is by index because a frame hook of a
        // child may change the list.
        for (size_t i = 0; i < fChildren.size(); ++i)
            fChildren[i]->ParentResized(dx, dy);
    }
    if (fWindow != NULL) {
        fWindow->GeometryChanged();
        // The view may have come into sight or gone out of it by this change, so being visible on
        // either side is enough to need redrawing.
        if (visible || IsVisibleInWindow()) {
            const BRect now = IsVisibleInWindow() ? VisibleInWindow() : BRect();
            if (moved || (fFlags & B_FULL_UPDATE_ON_RESIZE) != 0) {
                // Everything the view covered or covers now is drawn again.
                exposed.Include(now);
            } else {
                // Only what changed hands: the strips the view gave up
                // (its parent draws them) and those it gained.
                BRegion gained(now);
                BRegion kept(now);
                // kept becomes the overlap of the old and new areas, and must be computed before
                // the gained area is added to exposed, or it would equal the whole new area. The
                // result is the union less the overlap: growing from 100 to 120 columns redraws
                // just the last 20.
                kept.IntersectWith(exposed);
                exposed.Include(&gained);
                exposed.Exclude(&kept);
            }
            fWindow->InvalidateWindowRegion(exposed);
        }
    }
    // The hooks come last, when the frame, the children and the window agree, so a hook may safely
    // measure the view or change its frame again. They run without a window too, as long as the
    // flag is set.
    if ((fFlags & B_FRAME_EVENTS) != 0) {
        if (moved)
            FrameMoved(frame.LeftTop());
        if (resized)
            FrameResized(frame.Width(), frame.Height());
    }
}

void BView::ParentResized(float dx, float dy) {
    // The mode holds one nibble per edge, in the order top, left, bottom, right from the high end.
    // With 0x1234 and a parent that grows by 20 across and 10 down, top and left stay, bottom
    // moves by 10 and right by 20, so the view grows along. With 4 for both left and right it
    // would shift by 20 and keep its width.
    const uint32 mode = fResizingMode;
    BRect frame = fFrame;
    frame.top += EdgeShift((mode >> 12) & 0xf, dy);
    frame.left += EdgeShift((mode >> 8) & 0xf, dx);
    frame.bottom += EdgeShift((mode >> 4) & 0xf, dy);
    frame.right += EdgeShift(mode & 0xf, dx);
    SetFrame(frame);
}

void BView::ScrollBy(float dx, float dy) {
    ScrollTo(BPoint(fScrollOrigin.x + dx, fScrollOrigin.y + dy));
}

void BView::ScrollTo(BPoint where) {
    if (where == fScrollOrigin)
        return;
    const BPoint delta = where - fScrollOrigin;
    // With nothing on show there are no pixels to move. Changing the origin is enough, and the
    // window is told since the children's places in it have changed.
    if (fWindow == NULL || !IsVisibleInWindow()) {
        fScrollOrigin = where;
        if (fWindow != NULL)
            fWindow->GeometryChanged();
    } else {
        // Scrolling leaves the view's own area in the window where it was, because the origin that
        // Bounds adds is the one OffsetInWindow takes away. Only what lies inside it, children
        // included, shifts.
        const BRect visible = VisibleInWindow();
        fScrollOrigin = where;
        fWindow->GeometryChanged();
        fWindow->ScrollPixels(visible, delta);
    }
    // A bar's SetValue does nothing when it is there already, so a scroll
    // that the bar itself made does not come back to this view.
    if (fHorizontalBar != NULL)
        fHorizontalBar->SetValue(where.x);
    if (fVerticalBar != NULL)
        fVerticalBar->SetValue(where.y);
}

BScrollBar* BView::ScrollBar(orientation direction) const {
    return direction == B_VERTICAL ? fVerticalBar : fHorizontalBar;
}

uint32 BView::ResizingMode() const {
    return fResizingMode;
}

uint32 BView::Flags() const {
    return fFlags;
}

bool BView::IsHidden() const {
    return IsHidden(NULL);
}

bool BView::IsHidden(const BView* looking) const {
    // Walks upwards and checks each view before comparing it with looking, so looking's own hide
    // level counts but those of views above it don't.
    for (const BView* view = this; view != NULL; view = view->fParent) {
        if (view->fHideLevel > 0)
            return true;
        if (view == looking)
            return false;
    }
    // Only a question without a reference view takes the window itself into account. Offscreen
    // windows are left out of that test.
    if (looking == NULL && fWindow != NULL && !fWindow->IsOffscreenWindow())
        return fWindow->IsHidden();
    return false;
}

// Hiding is counted: two calls need two calls of Show. Only the step from 0 to 1 changes what is
// on screen.
void BView::Hide() {
    if (++fHideLevel != 1 || fWindow == NULL)
        return;
    // The parent's area is used because this view's own is already empty, its hide level having
    // just been raised.
    const BRect was =
        fParent != NULL && fParent->IsVisibleInWindow() ? fParent->VisibleInWindow() : BRect();
    // What the view covered is its parent's to draw again.
    if (was.IsValid()) {
        // The frame is in the parent's coordinates, so the parent's offset is the one that brings
        // it to window coordinates.
        BRect covered = fFrame;
        covered.OffsetBy(fParent->OffsetInWindow());
        fWindow->InvalidateWindowRect(covered & was);
    }
    fWindow->ViewHidden(this);
    fWindow->GeometryChanged();
}

void BView::Show() {
    // An extra Show at level 0 stops at the first test, before the decrement, so the count can't
    // go negative. The rest runs only when the last Hide has been undone.
    if (fHideLevel <= 0 || --fHideLevel != 0 || fWindow == NULL)
        return;
    fWindow->GeometryChanged();
    // A parent may still be hidden, in which case the view stays out of sight and there is nothing
    // to draw.
    if (IsVisibleInWindow())
        fWindow->InvalidateWindowRect(VisibleInWindow());
}

// Gives what must be added to a point in this view to get window coordinates. A view at (10, 20)
// in a parent at (5, 5) scrolled to (0, 30) yields (15, -5), if the views above add nothing.
BPoint BView::OffsetInWindow() const {
    BPoint offset(0, 0);
    for (const BView* view = this; view != NULL; view = view->fParent)
        offset += view->fFrame.LeftTop() - view->fScrollOrigin;
    return offset;
}

// The part of the view inside the bounds of all its ancestors, in window coordinates. It is an
// invalid rect when the view has no window, is hidden at any level or lies wholly outside, which
// is what callers test for. Overlapping siblings aren't subtracted, and whether the window itself
// is hidden plays no part.
BRect BView::VisibleInWindow() const {
    if (fWindow == NULL)
        return BRect();
    BRect visible = Bounds();
    visible.OffsetBy(OffsetInWindow());
    for (const BView* view = this; view != NULL; view = view->fParent) {
        if (view->fHideLevel > 0)
            return BRect();
        if (view->fParent != NULL) {
            // Each ancestor's bounds are brought to window coordinates too, since rects can be
            // intersected only in a common system.
            BRect parent = view->fParent->Bounds();
            parent.OffsetBy(view->fParent->OffsetInWindow());
            visible = visible & parent;
            if (!visible.IsValid())
                return BRect();
        }
    }
    return visible;
}

bool BView::IsVisibleInWindow() const {
    return VisibleInWindow().IsValid();
}

// Bounds coordinates lose the scroll origin and gain the frame's position. With the frame at (10,
// 20) and scrolled to (0, 5), the point (3, 7) becomes (13, 22).
void BView::ConvertToParent(BPoint* point) const {
    *point += fFrame.LeftTop() - fScrollOrigin;
}

BPoint BView::ConvertToParent(BPoint point) const {
    ConvertToParent(&point);
    return point;
}

void BView::ConvertFromParent(BPoint* point) const {
    *point -= fFrame.LeftTop() - fScrollOrigin;
}

BPoint BView::ConvertFromParent(BPoint point) const {
    ConvertFromParent(&point);
    return point;
}

void BView::ConvertToParent(BRect* rect) const {
    rect->OffsetBy(fFrame.LeftTop() - fScrollOrigin);
}

BRect BView::ConvertToParent(BRect rect) const {
    ConvertToParent(&rect);
    return rect;
}

void BView::ConvertFromParent(BRect* rect) const {
    rect->OffsetBy(fScrollOrigin - fFrame.LeftTop());
}

BRect BView::ConvertFromParent(BRect rect) const {
    ConvertFromParent(&rect);
    return rect;
}

void BView::ConvertToScreen(BPoint* point) const {
    *point += OffsetInWindow();
    if (fWindow != NULL)
        fWindow->ConvertToScreen(point);
}

BPoint BView::ConvertToScreen(BPoint point) const {
    ConvertToScreen(&point);
    return point;
}

void BView::ConvertFromScreen(BPoint* point) const {
    // Undoes ConvertToScreen in reverse order: the window's place on the screen first, then the
    // view's place in the window.
    if (fWindow != NULL)
        fWindow->ConvertFromScreen(point);
    *point -= OffsetInWindow();
}

BPoint BView::ConvertFromScreen(BPoint point) const {
    ConvertFromScreen(&point);
    return point;
}

void BView::ConvertToScreen(BRect* rect) const {
    // Only the corner is converted and the rect is then moved to it, so its size can't change.
    BPoint leftTop = rect->LeftTop();
    ConvertToScreen(&leftTop);
    rect->OffsetTo(leftTop);
}

BRect BView::ConvertToScreen(BRect rect) const {
    ConvertToScreen(&rect);
    return rect;
}

void BView::ConvertFromScreen(BRect* rect) const {
    BPoint leftTop = rect->LeftTop();
    ConvertFromScreen(&leftTop);
    rect->OffsetTo(leftTop);
}

BRect BView::ConvertFromScreen(BRect rect) const {
    ConvertFromScreen(&rect);
    return rect;
}

// #pragma mark - input

bool BView::IsFocus() const {
    return fWindow != NULL && fWindow->CurrentFocus() == this;
}

// Needs a window, which is told of the mask as well. The values are held apart from those of
// SetEventMask, and EventMask gives the union of both.
status_t BView::SetMouseEventMask(uint32 mask, uint32 options) {
    if (fWindow == NULL)
        return B_ERROR;
    fEventMask = mask;
    fEventOptions = options;
    fWindow->SetEventMaskView(this, mask, options);
    return B_OK;
}

void BView::SetEventMask(uint32 mask, uint32 options) {
    fPersistentEventMask = mask;
    fPersistentEventOptions = options;
}

uint32 BView::EventMask() {
    return fPersistentEventMask | fEventMask;
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue) {
    // Without a window, or in an offscreen one, the answer is (0, 0) and no buttons. Either output
    // pointer may be NULL.
    BPoint where(0, 0);
    uint32 held = 0;
    if (fWindow != NULL && !fWindow->IsOffscreenWindow()) {
        fWindow->MouseState(&where, &held, checkMessageQueue);
        where -= OffsetInWindow();
    }
    if (location != NULL)
        *location = where;
    if (buttons != NULL)
        *buttons = held;
}

void BView::BeginRectTracking(BRect startRect, uint32 style) {
    if (fWindow == NULL)
        return;
    // The window works in its own coordinates, so the rect is converted once, at the start.
    startRect.OffsetBy(OffsetInWindow());
    fWindow->BeginRectTracking(this, startRect, style);
}

void BView::EndRectTracking() {
    if (fWindow != NULL)
        fWindow->EndRectTracking();
}

void BView::DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo) {
    if (message == NULL)
        return;
    // The offset tells where inside the rect it was grabbed. With the mouse at (15, 12) and the
    // rect's corner at (10, 10) it is (5, 2). Both are in view coordinates, as GetMouse converts
    // its result.
    BPoint where;
    GetMouse(&where, NULL, false);
    DoDragMessage(message, NULL, dragRect, where - dragRect.LeftTop(), replyTo);
}

void BView::DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo) {
    DragMessage(message, image, B_OP_COPY, offset, replyTo);
}

void BView::DragMessage(BMessage* message, BBitmap* image, drawing_mode, BPoint offset,
                        BHandler* replyTo) {
    // This call takes over the bitmap and deletes it on every way out, even when there is no
    // message. Callers must pass one made with new and not touch it afterwards. The drawing mode
    // isn't used.
    std::unique_ptr<BBitmap> owned(image);
    if (message == NULL)
        return;
    BRect rect = image != NULL ? image->Bounds() : BRect();
    DoDragMessage(message, image, rect, offset, replyTo);
}

void BView::DoDragMessage(BMessage* message, BBitmap* image, BRect dragRect, BPoint offset,
                          BHandler* replyTo) {
    // Dragging goes through the display server, so nothing happens unless the window has a server
    // window.
    if (fWindow == NULL || fWindow->fServerWindow < 0)
        return;
    // Replies come to this view unless the caller names another handler.
    BMessenger reply(replyTo != NULL ? replyTo : static_cast<BHandler*>(this));
    // The server takes the rect in screen coordinates.
    BRect screenRect = dragRect;
    if (image == NULL)
        ConvertToScreen(&screenRect);
    BPrivate::DisplayServer::Default().StartDrag(fWindow->fServerWindow, *message, image,
                                                 screenRect, offset, reply);
}

// #pragma mark - updates

void BView::Invalidate(BRect rect) {
    if (fWindow == NULL || !rect.IsValid())
        return;
    const BRect visible = VisibleInWindow();
    if (!visible.IsValid())
        return;
    // Moved before it is rounded, because the offset may itself be fractional. Edges at 10.3 and
    // 20.6 then become 10 and 21.
    rect.OffsetBy(OffsetInWindow());
    // Pixels touched by a fractional rect count whole.
    rect.Set(std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right),
             std::ceil(rect.bottom));
    rect = rect & visible;
    if (rect.IsValid())
        fWindow->InvalidateWindowRect(rect);
}

void BView::Invalidate(const BRegion* region) {
    if (region == NULL || fWindow == NULL)
        return;
    const BRect visible = VisibleInWindow();
    if (!visible.IsValid())
        return;
    BRegion windowRegion(*region);
    const BPoint offset = OffsetInWindow();
    // Regions are made of whole pixels, so the offset is rounded down. A plain cast would round
    // towards zero and give 0 for -0.5, where floor gives -1.
    windowRegion.OffsetBy(static_cast<int32>(std::floor(offset.x)),
                          static_cast<int32>(std::floor(offset.y)));
    BRegion clip(visible);
    windowRegion.IntersectWith(&clip);
    fWindow->InvalidateWindowRegion(windowRegion);
}

void BView::Invalidate() {
    Invalidate(Bounds());
}

void BView::Flush() const {
    if (fWindow != NULL)
        fWindow->Flush();
}

void BView::Sync() const {
    if (fWindow != NULL)
        fWindow->Sync();
}

// #pragma mark - state

ViewState& BView::State() {
    return fStates.back();
}

const ViewState& BView::State() const {
    return fStates.back();
}

void BView::StateChanged() {
    // A changed number shows a holder of an earlier one that the state is different. Setters for
    // drawing attributes, origin and clipping have to call this; moving the pen doesn't.
    ++fStateSerial;
}

// PushState starts a level with no origin of its own, so the real one is the sum over the stack.
// With (10, 10) below and (5, 0) on top it is (15, 10).
BPoint BView::EffectiveOrigin() const {
    BPoint origin(0, 0);
    for (const ViewState& state : fStates)
        origin += state.origin;
    return origin;
}

// The view colour isn't part of the state stack, so PushState and PopState leave it alone.
void BView::SetViewColor(rgb_color color) {
    if (fViewColor == color)
        return;
    fViewColor = color;
    // The background shows only at the next update.
}

void BView::SetViewColor(uchar red, uchar green, uchar blue, uchar alpha) {
    SetViewColor(make_color(red, green, blue, alpha));
}

rgb_color BView::ViewColor() const {
    return fViewColor;
}

void BView::SetHighColor(rgb_color color) {
    State().draw.high = color;
    StateChanged();
}

void BView::SetHighColor(uchar red, uchar green, uchar blue, uchar alpha) {
    SetHighColor(make_color(red, green, blue, alpha));
}

rgb_color BView::HighColor() const {
    return State().draw.high;
}

void BView::SetLowColor(rgb_color color) {
    State().draw.low = color;
    StateChanged();
}

void BView::SetLowColor(uchar red, uchar green, uchar blue, uchar alpha) {
    SetLowColor(make_color(red, green, blue, alpha));
}

rgb_color BView::LowColor() const {
    return State().draw.low;
}

void BView::SetDrawingMode(drawing_mode mode) {
    State().draw.mode = mode;
    StateChanged();
}

drawing_mode BView::DrawingMode() const {
    return State().draw.mode;
}

void BView::SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc) {
    State().draw.sourceAlpha = srcAlpha;
    State().draw.alphaFunction = alphaFunc;
    StateChanged();
}

void BView::GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const {
    if (srcAlpha != NULL)
        *srcAlpha = State().draw.sourceAlpha;
    if (alphaFunc != NULL)
        *alphaFunc = State().draw.alphaFunction;
}

void BView::SetPenSize(float size) {
    // A negative size is taken as 0.
    State().draw.penSize = std::max(0.0f, size);
    StateChanged();
}

float BView::PenSize() const {
    return State().draw.penSize;
}

void BView::SetLineMode(cap_mode lineCap, join_mode lineJoin, float miterLimit) {
    State().draw.lineCap = lineCap;
    State().draw.lineJoin = lineJoin;
    State().draw.miterLimit = miterLimit;
    StateChanged();
}

cap_mode BView::LineCapMode() const {
    return State().draw.lineCap;
}

join_mode BView::LineJoinMode() const {
    return State().draw.lineJoin;
}

float BView::LineMiterLimit() const {
    return State().draw.miterLimit;
}

// The pen lives in the state, and PushState copies it, so PopState puts it back where it was
// before the push.
void BView::MovePenTo(BPoint point) {
    State().pen = point;
}

void BView::MovePenTo(float x, float y) {
    MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float x, float y) {
    State().pen += BPoint(x, y);
}

BPoint BView::PenLocation() const {
    return State().pen;
}

void BView::SetFont(const BFont* font, uint32 mask) {
    if (font == NULL)
        return;
    BFont& current = State().draw.font;
    // A full mask replaces the font as a whole. Otherwise only the attributes named in the mask
    // are taken over, so B_FONT_SIZE alone keeps the current family, style and the rest.
    if (mask == B_FONT_ALL) {
        current = *font;
    } else {
        if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
            font_family family;
            font_style style;
            font->GetFamilyAndStyle(&family, &style);
            current.SetFamilyAndStyle(family, style);
        }
        if ((mask & B_FONT_SIZE) != 0)
            current.SetSize(font->Size());
        if ((mask & B_FONT_SHEAR) != 0)
            current.SetShear(font->Shear());
        if ((mask & B_FONT_ROTATION) != 0)
            current.SetRotation(font->Rotation());
        if ((mask & B_FONT_SPACING) != 0)
            current.SetSpacing(font->Spacing());
        if ((mask & B_FONT_ENCODING) != 0)
            current.SetEncoding(font->Encoding());
        if ((mask & B_FONT_FACE) != 0)
            current.SetFace(font->Face());
        if ((mask & B_FONT_FLAGS) != 0)
            current.SetFlags(font->Flags());
    }
    StateChanged();
}

void BView::GetFont(BFont* font) const {
    if (font != NULL)
        *font = State().draw.font;
}

void BView::SetFontSize(float size) {
    State().draw.font.SetSize(size);
    StateChanged();
}

void BView::ForceFontAliasing(bool enable) {
    BFont& font = State().draw.font;
    // The sense turns round here: enabling aliasing sets the flag that disables antialiasing.
    font.SetFlags(enable ? (font.Flags() | B_DISABLE_ANTIALIASING)
                         : (font.Flags() & ~uint32(B_DISABLE_ANTIALIASING)));
    StateChanged();
}

void BView::GetFontHeight(font_height* height) const {
    State().draw.font.GetHeight(height);
}

// Measures with the font of the top state and needs no window, as do the other text measuring
// calls here.
float BView::StringWidth(const char* string) const {
    return State().draw.font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const {
    return State().draw.font.StringWidth(string, length);
}

void BView::GetStringWidths(const char* stringArray[], int32 lengthArray[], int32 numStrings,
                            float widthArray[]) const {
    State().draw.font.GetStringWidths(stringArray, lengthArray, numStrings, widthArray);
}

void BView::TruncateString(BString* inOut, uint32 mode, float width) const {
    State().draw.font.TruncateString(inOut, mode, width);
}

// Replaces the origin of the current level only. It is relative to the levels below, which
// EffectiveOrigin adds in.
void BView::SetOrigin(BPoint origin) {
    State().origin = origin;
    StateChanged();
}

void BView::SetOrigin(float x, float y) {
    SetOrigin(BPoint(x, y));
}

BPoint BView::Origin() const {
    return State().origin;
}

void BView::PushState() {
    ViewState next;
    // Colours, font and the other drawing attributes carry over along with the pen, so drawing
    // goes on unchanged until something is set.
    next.draw = State().draw;
    next.pen = State().pen;
    // The new level starts with no origin and no clipping of its own; those
    // of the levels below still apply.
    fStates.push_back(next);
    StateChanged();
}

void BView::PopState() {
    if (fStates.size() <= 1)
        return;
    fStates.pop_back();
    StateChanged();
}

void BView::ConstrainClippingRegion(BRegion* region) {
    ViewState& state = State();
    if (region == NULL) {
        // NULL lifts the clipping of this level, while that of lower levels still holds. An empty
        // region is different: it counts as clipping and lets nothing through.
        state.hasClipping = false;
        state.clipping.MakeEmpty();
    } else {
        state.hasClipping = true;
        state.clipping = *region;
        // The region is stored in view coordinates, using the origin in force now. A later
        // SetOrigin therefore doesn't move clipping that is already set.
        const BPoint origin = EffectiveOrigin();
        state.clipping.OffsetBy(static_cast<int32>(std::floor(origin.x)),
                                static_cast<int32>(std::floor(origin.y)));
    }
    StateChanged();
}

void BView::GetClippingRegion(BRegion* region) const {
    if (region == NULL)
        return;
    // Emptied first, so each early return below reports that nothing can be drawn.
    region->MakeEmpty();
    if (fWindow == NULL)
        return;
    const BRect visible = VisibleInWindow();
    if (!visible.IsValid())
        return;
    BRegion clip(visible);
    // fCurrentUpdate is in window coordinates, so it has to be applied before the region is moved
    // into the view's.
    if (fWindow->fInUpdate)
        clip.IntersectWith(&fWindow->fCurrentUpdate);
    const BPoint offset = OffsetInWindow();
    const int32 dx = static_cast<int32>(std::floor(offset.x));
    const int32 dy = static_cast<int32>(std::floor(offset.y));
    clip.OffsetBy(-dx, -dy);
    // Clipping adds up over the stack: a pushed level can narrow what is allowed but not widen it.
    for (const ViewState& state : fStates) {
        if (state.hasClipping)
            clip.IntersectWith(&state.clipping);
    }
    const BPoint origin = EffectiveOrigin();
    // The last step goes to the coordinates that callers draw in. It rounds as
    // ConstrainClippingRegion does, so a region set and read back under the same origin lines up.
    clip.OffsetBy(-static_cast<int32>(std::floor(origin.x)),
                  -static_cast<int32>(std::floor(origin.y)));
    *region = clip;
}

// #pragma mark - view bitmap

void BView::SetViewBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect, uint32 followFlags,
                          uint32 options) {
    if (bitmap == NULL || !bitmap->IsValid()) {
        ClearViewBitmap();
        return;
    }
    // The view makes and owns its own bitmap from the caller's, so the caller keeps responsibility
    // for the one passed in.
    fViewBitmap = std::make_unique<BBitmap>(bitmap, false, false);
    fViewBitmapSource = srcRect;
    fViewBitmapDest = dstRect;
    fViewBitmapFollow = followFlags;
    fViewBitmapOptions = options;
    Invalidate();
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options) {
    if (bitmap == NULL) {
        ClearViewBitmap();
        return;
    }
    // The bitmap is placed unscaled with its corner at (0, 0) of the view.
    const BRect bounds = bitmap->Bounds();
    SetViewBitmap(bitmap, bounds, bounds.OffsetToCopy(0, 0), followFlags, options);
}

void BView::ClearViewBitmap() {
    if (fViewBitmap == NULL)
        return;
    fViewBitmap.reset();
    Invalidate();
}

// Paints what lies behind a view's drawing within the given window region: first the colour, then
// the background bitmap over it. Neither uses the view's own drawing state.
void BPrivate::ViewAccess::EraseBackground(BView* view, const BRegion& windowRegion) {
    BWindow* window = view->fWindow;
    Painter* painter = window->PainterForBackground(view, windowRegion);
    if (painter == NULL)
        return;
    const BPoint offset = view->OffsetInWindow();
    BRect area = windowRegion.Frame();
    area.OffsetBy(-offset.x, -offset.y);
    // A transparent view colour skips both ways of filling, so earlier pixels stay. The direct
    // stores fit the two 32-bit colour spaces only; others go through the painter.
    if (view->fViewColor != B_TRANSPARENT_COLOR &&
        (window->fBufferSpace == B_RGB32 || window->fBufferSpace == B_RGBA32)) {
        // The erase of every update covers the whole area: plain stores of
        // the colour's word are much cheaper than a painter fill.
        const rgb_color color = view->fViewColor;
        // Alpha is in the top byte, then red, green and blue. Red 255, green 128, blue 0 and alpha
        // 255 give 0xFFFF8000.
        const uint32 word = (uint32(color.alpha) << 24) | (uint32(color.red) << 16) |
                            (uint32(color.green) << 8) | uint32(color.blue);
        // One row in the background colour, as wide as the buffer, serves as the source for each
        // row of each rect below.
        const std::vector<uint32> line(static_cast<size_t>(window->fBufferWidth), word);
        for (int32 i = 0; i < windowRegion.CountRects(); ++i) {
            const clipping_rect rect = windowRegion.RectAtInt(i);
            // Copying memory has no clipping of its own, so the rect is cut to the buffer first.
            // Its edges are inclusive: left -5 and right 9 become columns 0 to 9, which is 10
            // pixels or 40 bytes.
            const int32 left = std::max<int32>(0, rect.left);
            const int32 right = std::min<int32>(window->fBufferWidth - 1, rect.right);
            const int32 top = std::max<int32>(0, rect.top);
            const int32 bottom = std::min<int32>(window->fBufferHeight - 1, rect.bottom);
            // Without this, a rect wholly beside the buffer would turn a negative width into a
            // huge unsigned size. One above or below needs no test, as its row loop doesn't run.
            if (left > right)
                continue;
            const size_t bytes = static_cast<size_t>(right - left + 1) * 4;
            for (int32 y = top; y <= bottom; ++y) {
                uint8* row = window->fBits + static_cast<size_t>(y) * window->fBytesPerRow;
                std::memcpy(row + static_cast<size_t>(left) * 4, line.data(), bytes);
            }
        }
    } else if (view->fViewColor != B_TRANSPARENT_COLOR) {
        DrawState state;
        state.high = view->fViewColor;
        state.mode = B_OP_COPY;
        painter->SetState(state);
        painter->FillRect(area, B_SOLID_HIGH);
    }
    if (view->fViewBitmap != NULL) {
        DrawState state;
        state.mode = B_OP_COPY;
        painter->SetState(state);
        BRect dest = view->fViewBitmapDest;
        // A background that follows the bounds' right or bottom edge moves with them.
        const BRect bounds = view->Bounds();
        const uint32 follow = view->fViewBitmapFollow;
        // Both horizontal nibbles must name the right edge, or the bitmap keeps its place. With
        // bounds 199 wide and a bitmap that ends at 49, it moves by 150. The next test does the
        // same for the bottom edge.
        if ((follow & 0xf) == 4 && ((follow >> 8) & 0xf) == 4)
            dest.OffsetBy(bounds.Width() - dest.right, 0);
        if (((follow >> 4) & 0xf) == 3 && ((follow >> 12) & 0xf) == 3)
            dest.OffsetBy(0, bounds.Height() - dest.bottom);
        const BBitmap* bitmap = view->fViewBitmap.get();
        const uint32 options = view->fViewBitmapOptions;
        // B_TILE_BITMAP combines the bits of both axes, so it takes an equality test to tell
        // tiling both ways from tiling along one.
        if ((options & B_TILE_BITMAP) == B_TILE_BITMAP)
            painter->DrawTiledBitmap(bitmap, area, dest.LeftTop());
        else if ((options & B_TILE_BITMAP) == 0)
            painter->DrawBitmap(bitmap, view->fViewBitmapSource, dest);
        else {
            // Tiled along one axis only: a band of tiles through dest.
            BRect band = area;
            // Tiling across keeps the destination's top and bottom and runs the full width of the
            // area; tiling down does the reverse.
            if ((options & B_TILE_BITMAP_X) != 0) {
                band.top = dest.top;
                band.bottom = dest.bottom;
            } else {
                band.left = dest.left;
                band.right = dest.right;
            }
            painter->DrawTiledBitmap(bitmap, band & area, dest.LeftTop());
        }
    }
    // The painter was just given states that aren't the view's own, so the window's note of the
    // view it is set up for is cleared.
    window->fPainterView = NULL;
}

// #pragma mark - drawing

Painter* BView::BeginDrawing() {
    // Without a window there is no painter. The drawing methods check for NULL and return, so
    // drawing in a detached view has no visible effect.
    if (fWindow == NULL)
        return NULL;
    return fWindow->PainterFor(this);
}

// Reports the area a drawing call touched, in the coordinates it drew in. During an update nothing
// is added here.
void BView::EndDrawing(BRect touched) {
    if (fWindow == NULL || fWindow->fInUpdate)
        return;
    // Both the view's place and the summed origins of the state stack are needed to get from
    // drawing coordinates to the window's.
    touched.OffsetBy(OffsetInWindow() + EffectiveOrigin());
    fWindow->AddDirty(touched & VisibleInWindow());
}

// For drawing whose extent isn't easily known, such as rotated text: the whole visible part of the
// view counts as touched.
void BView::EndDrawing() {
    if (fWindow == NULL || fWindow->fInUpdate)
        return;
    fWindow->AddDirty(VisibleInWindow());
}

void BView::StrokeLine(BPoint toPoint, ::pattern p) {
    StrokeLine(State().pen, toPoint, p);
}

void BView::StrokeLine(BPoint start, BPoint end, ::pattern p) {
    // The pen moves before the painter is asked for, so it ends up at the line's end even if
    // nothing can be drawn.
    State().pen = end;
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeLine(start, end, p);
    // A stroke reaches about half the pen size to each side. The whole size plus a pixel leaves
    // room for the caps and for fractional edges.
    EndDrawing(Widen(BRect(start, end), PenSize() + 1));
}

void BView::BeginLineArray(int32 count) {
    // Replaces an array that was begun and not ended; its lines are dropped without being drawn.
    fLineArray = std::make_unique<BPrivate::ViewLineArray>();
    fLineArray->capacity = std::max<int32>(0, count);
    // Reserving is capped, so a very large count doesn't claim memory up front. The capacity still
    // allows the full number, and the vector grows as needed.
    fLineArray->lines.reserve(std::min<int32>(fLineArray->capacity, 4096));
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color) {
    // Lines added without BeginLineArray, or beyond the count given there, are ignored.
    if (fLineArray == NULL || static_cast<int32>(fLineArray->lines.size()) >= fLineArray->capacity)
        return;
    fLineArray->lines.push_back({start, end, color});
}

void BView::EndLineArray() {
    // Moving the array out leaves fLineArray NULL on each way out, so it is freed and later
    // AddLine calls do nothing until a new array is begun.
    std::unique_ptr<BPrivate::ViewLineArray> lines = std::move(fLineArray);
    if (lines == NULL || lines->lines.empty())
        return;
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeLineArray(lines->lines.data(), static_cast<int32>(lines->lines.size()));
    BRect touched(lines->lines[0].start, lines->lines[0].start);
    for (const auto& line : lines->lines) {
        // Widening by 0 just puts the corners in order, which the union needs for lines drawn
        // leftwards or upwards.
        touched = touched | Widen(BRect(line.start, line.end), 0);
    }
    EndDrawing(Widen(touched, PenSize() + 1));
}

void BView::StrokeRect(BRect rect, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeRect(rect, p);
    EndDrawing(Widen(rect, PenSize() + 1));
}

void BView::FillRect(BRect rect, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillRect(rect, p);
    // A fill doesn't involve the pen, so a pixel of margin for fractional edges is enough. The
    // other fills do the same.
    EndDrawing(Widen(rect, 1));
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeRoundRect(rect, xRadius, yRadius, p);
    EndDrawing(Widen(rect, PenSize() + 1));
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillRoundRect(rect, xRadius, yRadius, p);
    EndDrawing(Widen(rect, 1));
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, ::pattern p) {
    StrokeEllipse(EllipseRect(center, xRadius, yRadius), p);
}

void BView::StrokeEllipse(BRect rect, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeEllipse(rect, p);
    EndDrawing(Widen(rect, PenSize() + 1));
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, ::pattern p) {
    FillEllipse(EllipseRect(center, xRadius, yRadius), p);
}

void BView::FillEllipse(BRect rect, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillEllipse(rect, p);
    EndDrawing(Widen(rect, 1));
}

void BView::StrokeArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                      ::pattern p) {
    StrokeArc(EllipseRect(center, xRadius, yRadius), startAngle, arcAngle, p);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeArc(rect, startAngle, arcAngle, p);
    // The rect of the full ellipse is reported, whatever part of it the arc covers.
    EndDrawing(Widen(rect, PenSize() + 1));
}

void BView::FillArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                    ::pattern p) {
    FillArc(EllipseRect(center, xRadius, yRadius), startAngle, arcAngle, p);
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillArc(rect, startAngle, arcAngle, p);
    EndDrawing(Widen(rect, 1));
}

void BView::StrokeTriangle(BPoint pt1, BPoint pt2, BPoint pt3, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokeTriangle(pt1, pt2, pt3, p);
    const BPoint points[3] = {pt1, pt2, pt3};
    EndDrawing(Widen(BoundsOf(points, 3), PenSize() + 1));
}

void BView::FillTriangle(BPoint pt1, BPoint pt2, BPoint pt3, ::pattern p) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillTriangle(pt1, pt2, pt3, p);
    const BPoint points[3] = {pt1, pt2, pt3};
    EndDrawing(Widen(BoundsOf(points, 3), 1));
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, ::pattern p) {
    // Also protects BoundsOf below, which reads the first point unchecked.
    if (points == NULL || count <= 0)
        return;
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->StrokePolygon(points, count, closed, p);
    EndDrawing(Widen(BoundsOf(points, count), PenSize() + 1));
}

void BView::FillPolygon(const BPoint* points, int32 count, ::pattern p) {
    if (points == NULL || count <= 0)
        return;
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillPolygon(points, count, p);
    EndDrawing(Widen(BoundsOf(points, count), 1));
}

void BView::FillRegion(BRegion* region, ::pattern p) {
    if (region == NULL || region->CountRects() == 0)
        return;
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->FillRegion(*region, p);
    EndDrawing(Widen(region->Frame(), 1));
}

void BView::InvertRect(BRect rect) {
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->InvertRect(rect);
    EndDrawing(Widen(rect, 1));
}

void BView::DrawString(const char* string, escapement_delta*) {
    DoDrawString(string, -1, State().pen);
}

void BView::DrawString(const char* string, BPoint location, escapement_delta*) {
    DoDrawString(string, -1, location);
}

void BView::DrawString(const char* string, int32 length, escapement_delta*) {
    DoDrawString(string, length, State().pen);
}

void BView::DrawString(const char* string, int32 length, BPoint location, escapement_delta*) {
    DoDrawString(string, length, location);
}

void BView::DrawChar(char c) {
    // A single char has no terminator after it, so the length must be given. One byte also means
    // that a character of several bytes can't be drawn this way.
    DoDrawString(&c, 1, State().pen);
}

void BView::DrawChar(char c, BPoint location) {
    DoDrawString(&c, 1, location);
}

void BView::DoDrawString(const char* string, int32 length, BPoint location) {
    if (string == NULL)
        return;
    // A negative length means that the string runs to its terminator.
    if (length < 0)
        length = static_cast<int32>(std::strlen(string));
    Painter* painter = BeginDrawing();
    if (painter == NULL) {
        // The pen moves whether or not anything shows.
        State().pen = location + BPoint(StringWidth(string, length), 0);
        return;
    }
    const BPoint end = painter->DrawString(string, length, location);
    State().pen = end;
    // EndDrawing would do nothing during an update, so the work of measuring the font is saved.
    if (fWindow->fInUpdate)
        return;
    const BFont& font = State().draw.font;
    // A shear of 90 is upright. Turned or slanted text can leave the simple box worked out below,
    // so the whole view is reported instead.
    if (font.Rotation() != 0 || font.Shear() != 90) {
        EndDrawing();
        return;
    }
    font_height height;
    font.GetHeight(&height);
    // The location lies on the baseline, with the ascent above it and the descent below, plus 2
    // pixels all round. Text from (10, 50) to x 60 with ascent 9 and descent 3 gives (8, 39, 62,
    // 55).
    EndDrawing(BRect(location.x - 2, location.y - height.ascent - 2, end.x + 2,
                     location.y + height.descent + 2));
}

void BView::DrawBitmap(const BBitmap* bitmap) {
    DrawBitmap(bitmap, State().pen);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
    if (bitmap == NULL)
        return;
    const BRect bounds = bitmap->Bounds();
    // The destination has the size of the bitmap, so it isn't scaled. The overloads that take a
    // destination rect may stretch it.
    DoDrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dstRect) {
    if (bitmap == NULL)
        return;
    DoDrawBitmap(bitmap, bitmap->Bounds(), dstRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect) {
    DoDrawBitmap(bitmap, srcRect, dstRect);
}

// Drawing never waits for a server here, so the asynchronous calls are the
// synchronous ones.
void BView::DrawBitmapAsync(const BBitmap* bitmap) {
    DrawBitmap(bitmap);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where) {
    DrawBitmap(bitmap, where);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect dstRect) {
    DrawBitmap(bitmap, dstRect);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect srcRect, BRect dstRect) {
    DrawBitmap(bitmap, srcRect, dstRect);
}

void BView::DoDrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect) {
    // The bitmap calls all end here, so this is where unusable bitmaps and empty rects are
    // dropped. The overloads that read the bitmap's bounds have to test for NULL themselves
    // beforehand.
    if (bitmap == NULL || !bitmap->IsValid() || !srcRect.IsValid() || !dstRect.IsValid())
        return;
    // A bitmap drawn into its own views would read what it writes.
    if (fWindow != NULL && fWindow->fOffscreenTarget == bitmap)
        return;
    Painter* painter = BeginDrawing();
    if (painter == NULL)
        return;
    painter->DrawBitmap(bitmap, srcRect, dstRect);
    EndDrawing(Widen(dstRect, 1));
}

void BView::CopyBits(BRect src, BRect dst) {
    if (fWindow == NULL || !src.IsValid() || !dst.IsValid())
        return;
    const BRect visible = VisibleInWindow();
    if (!visible.IsValid())
        return;
    // Source and destination are in drawing coordinates and move by the same offset. The visible
    // part goes along so that the window can keep the copy inside the view.
    const BPoint offset = OffsetInWindow() + EffectiveOrigin();
    src.OffsetBy(offset);
    dst.OffsetBy(offset);
    fWindow->CopyWindowBits(src, dst, visible);
}

bool BView::Navigable() const {
    // Only the view's own hide level is looked at; a hidden parent doesn't change the answer.
    return (fFlags & (B_NAVIGABLE | B_NAVIGABLE_JUMP)) != 0 && fHideLevel == 0;
}
