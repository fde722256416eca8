/*
 * Lays out child views in a box by cutting slots from the sides of a shrinking free area. Children
 * given before the box has a window wait in fQueued and are packed in order at attachment; later
 * ones are packed at once. Packed children leave a record in fPacked, and the free area is worked
 * out afresh from those records before a new slot is cut. Where a child needs more room than is
 * left, the box grows, and its window with it if the box is extendable.
 */
#include "SimplePacker.h"

#include <View.h>
#include <Window.h>

#include <algorithm>
#include <utility>

namespace {

constexpr float kBorderInset = 5;
constexpr float kLabelDrop = 10;

} // namespace

// B_FRAME_EVENTS is added to the caller's flags because FrameResized, which keeps fFreeArea in
// step with the box, is not called without it.
wSimplePacker::wSimplePacker(BRect frame, const char* name, bool extendable, uint32 resizing_mode,
                             uint32 flags, border_style border)
    : BBox(frame, name, resizing_mode, flags | B_WILL_DRAW | B_FRAME_EVENTS, border),
      fExtendable(extendable), fAttachedOnce(false), fFreeArea(Bounds()), fLastBounds(Bounds()) {
    fQueued.reserve(20);
    fPacked.reserve(20);
    if (border != B_NO_BORDER)
        fFreeArea.InsetBy(kBorderInset, kBorderInset);
}

wSimplePacker::~wSimplePacker() {
    // Queued children were never adopted by the view tree: they go with the
    // box that took them.
    delete_unadopted_views(fQueued);
}

void wSimplePacker::AttachedToWindow() {
    BBox::AttachedToWindow();
    if (BView* parent = Parent())
        SetViewColor(parent->ViewColor());
    fFreeArea = Bounds();
    if (!fQueued.empty()) {
        BWindow* window = Window();
        window->DisableUpdates();
        // Emptying fQueued hands the children over: the destructor deletes whatever is still
        // queued, and these now belong to the view tree.
        std::vector<std::unique_ptr<pack_info>> batch;
        batch.swap(fQueued);
        for (auto& record : batch)
            really_pack_child(record.get());
        window->EnableUpdates();
    }
    // PrepareView runs at the first attachment alone, after the queue is packed, so what it packs
    // lands inside the queued children. The hook with the flag runs at later attachments too.
    const bool first = !fAttachedOnce;
    if (first)
        PrepareView();
    AttachedToWindow(first);
    fAttachedOnce = true;
}

void wSimplePacker::FrameResized(float width, float height) {
    BBox::FrameResized(width, height);
    // The free area takes the whole change in size since fLastBounds: a box that goes from 100 to
    // 120 wide moves the right edge by 20.
    fFreeArea.bottom += height - fLastBounds.Height();
    fFreeArea.right += width - fLastBounds.Width();
    fLastBounds = BRect(0, 0, width, height);
}

void wSimplePacker::PackChild(BView* child, uint32 side, uint32 align, uint32 expand,
                              bool take_rest, BPoint pad) {
    if (child == NULL || child == this)
        return;
    auto record = std::make_unique<pack_info>(child, side, align, expand, take_rest, pad.x, pad.y);
    if (Window() != NULL)
        really_pack_child(record.get());
    else
        fQueued.push_back(std::move(record));
}

void wSimplePacker::PrepareView() {}

void wSimplePacker::AttachedToWindow(bool /*first*/) {}

void wSimplePacker::really_pack_child(pack_info* info) {
    if (info == NULL || info->view == NULL)
        return;
    BView* child = info->view;
    child->SetResizingMode(B_FOLLOW_NONE);
    if (child->Parent() != this) {
        child->RemoveSelf();
        AddChild(child);
    }

    // Must come before the new record goes into fPacked, or the child's own slot would already be
    // cut out of the area it is to be placed in.
    const BRect r = ComputeFreeParcel();
    fFreeArea = r;
    fPacked.insert(fPacked.begin(), std::make_unique<pack_info>(*info));

    const float ww = info->Width();
    const float hh = info->Height();
    BRect p = r;
    BRect f = r;
    float dw = 0;
    float dh = 0;
    uint32 mode = 0;
    // p becomes the child's slot, f what is left, and dw and dh how much the child exceeds the
    // area across the packing direction. With r from 0 to 99 and a child 30 wide packed left, p
    // ends at 30 and f starts at 31.
    const uint32 side = info->side;
    if (info->take_rest) {
        f.top = p.bottom;
        dh = hh - p.Height();
        dw = ww - p.Width();
    } else if (side == K_PACK_RIGHT) {
        p.left = r.right - ww;
        f.right = p.left - 1;
        dh = hh - p.Height();
        mode = B_FOLLOW_RIGHT;
    } else if (side == K_PACK_LEFT) {
        p.right = r.left + ww;
        f.left = p.right + 1;
        dh = hh - p.Height();
        mode = B_FOLLOW_LEFT;
    } else if (side == K_PACK_BOTTOM) {
        p.top = r.bottom - hh;
        f.bottom = p.top - 1;
        dw = ww - p.Width();
        mode = B_FOLLOW_BOTTOM;
    } else {
        p.bottom = r.top + hh;
        f.top = p.bottom + 1;
        dw = ww - p.Width();
        mode = B_FOLLOW_TOP;
    }

    fFreeArea = f;
    const BRect c = p.InsetByCopy(info->pad.x, info->pad.y);
    place_in_slot(child, info, c, side == K_PACK_LEFT || side == K_PACK_RIGHT,
                  side == K_PACK_TOP || side == K_PACK_BOTTOM, mode);

    if (dw > 0) {
        ExtendBy(dw, 0);
        fFreeArea.right += dw;
    }
    if (dh > 0) {
        ExtendBy(0, dh);
        fFreeArea.bottom += dh;
    }
    // Overflow along the packing direction shows up here. A top slot 30 high in an area from 0 to
    // 20 leaves f from 31 to 20, so h is -11 and the box grows by 10, just to the end of the slot.
    const float h = fFreeArea.bottom - fFreeArea.top;
    if (h < 0) {
        ExtendBy(0, -h - 1);
        fFreeArea.bottom = fFreeArea.top + 3;
    }
    const float w = fFreeArea.right - fFreeArea.left;
    if (w < 0) {
        ExtendBy(-w - 1, 0);
        fFreeArea.right = fFreeArea.left + 3;
    }
}

BRect wSimplePacker::ComputeFreeParcel() const {
    BRect free = Bounds();
    if (Border() != B_NO_BORDER)
        free.InsetBy(kBorderInset, kBorderInset);
    if (Label() != NULL || LabelView() != NULL)
        free.top += kLabelDrop;
    // New records go in at the front, so walking backwards replays the slots oldest first, the
    // order in which they were cut.
    for (auto it = fPacked.rbegin(); it != fPacked.rend(); ++it)
        free = compute_free_parcel(free, it->get(), NULL);
    return free;
}

void wSimplePacker::ExtendBy(float dx, float dy) {
    if (dx == 0 && dy == 0)
        return;
    if (!fExtendable) {
        ResizeBy(dx, dy);
        return;
    }
    // Views that follow nothing do not grow with the window: grow them here.
    for (BView* v = this; v != NULL; v = v->Parent()) {
        if (v->ResizingMode() == B_FOLLOW_NONE)
            v->ResizeBy(dx, dy);
    }
    BWindow* window = Window();
    if (window == NULL)
        return;
    // The window's new size also becomes its minimum, so that the user cannot shrink it below what
    // the packed children need.
    window->ResizeBy(dx, dy);
    float minWidth, maxWidth, minHeight, maxHeight;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    const BRect bounds = window->Bounds();
    window->SetSizeLimits(bounds.Width(), maxWidth, bounds.Height(), maxHeight);
}
