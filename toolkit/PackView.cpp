/*
 * A box that lays out children by cutting strips from the sides of a shrinking free area. Children
 * packed before the box has a window wait in fPending; placing them goes through
 * really_pack_child(), which moves each record to fPacked and asks for growth when the child does
 * not fit. Packing order decides the layout, since a child gets only what earlier ones left. After
 * Split(), later PackChild() calls are passed on to the nested container in fSplitTarget.
 */
#include "PackView.h"

#include "Pack.h"
#include "SeparatorView.h"
#include "SplitView.h"

#include <Window.h>

#include <algorithm>
#include <utility>

namespace {

// The platform's inset of a box's content from its edges.
constexpr float kBorderInset = 5;
// Room left under a box's label.
constexpr float kLabelDrop = 10;

} // namespace

KPackView::KPackView(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
                     border_style border)
    : BBox(frame, name, resizingMode, flags | B_FRAME_EVENTS | B_WILL_DRAW, border),
      fAttachedBefore(false), fFreeArea(Bounds()), fSideSize(0, 0), fCrossWidth(0), fCrossHeight(0),
      fSplitTarget(this), fSplitView(NULL), fLastRecord(NULL) {
    fPending.reserve(20);
    fPacked.reserve(20);
}

KPackView::KPackView(const char* name, KPack** list)
    : KPackView(BRect(0, 0, 1, 1), name, B_FOLLOW_ALL, 0, B_NO_BORDER) {
    PackChild(list);
}

KPackView::~KPackView() {
    // Queued children were never adopted by the view tree: they go with the
    // container that took them.
    delete_unadopted_views(fPending);
}

void KPackView::AttachedToWindow() {
    BBox::AttachedToWindow();
    if (BView* parent = Parent())
        SetViewColor(parent->ViewColor());
    // Queued children are placed before the two hooks run, so the hooks find them already in the
    // view tree.
    PlacePending();
    const bool first = !fAttachedBefore;
    if (first)
        ReadyToPrepare();
    AttachedToWindow(first);
    fAttachedBefore = true;
    RefreshSplitLimits();
}

void KPackView::AllAttached() {
    BBox::AllAttached();
    RefreshSplitLimits();
}

// Extents along the packing sides add up, while those across take the largest child: a left child
// 50 wide and a centre child 100 wide give 150.
void KPackView::GetPreferredSize(float* width, float* height) {
    if (width != NULL)
        *width = fCrossWidth + fSideSize.x;
    if (height != NULL)
        *height = fCrossHeight + fSideSize.y;
}

// out receives the record the container keeps, or NULL when the view is refused. The pointer
// survives placing and RePack(), which move records between lists without copying them.
void KPackView::PackChild(BView* view, uint32 side, uint32 align, uint32 expand, BPoint pad,
                          pack_info** out) {
    if (fSplitTarget != this) {
        fSplitTarget->PackChild(view, side, align, expand, pad, out);
        return;
    }
    if (out != NULL)
        *out = NULL;
    if (view == NULL || view == this)
        return;
    auto record = std::make_unique<pack_info>(view, side, align, expand, true, pad.x, pad.y);
    if (out != NULL)
        *out = record.get();
    Queue(std::move(record));
}

// Queues a copy of the record, so the KPack stays the caller's, while the view it names is taken
// over.
void KPackView::PackChild(KPack* record) {
    if (fSplitTarget != this) {
        fSplitTarget->PackChild(record);
        return;
    }
    if (record == NULL || record->view == NULL || record->view == this)
        return;
    Queue(std::make_unique<pack_info>(*record));
}

void KPackView::PackChild(KPack** list) {
    for (KPack** at = list; at != NULL && *at != NULL; ++at)
        PackChild(*at);
}

void KPackView::PackQueued() {
    PlacePending();
}

void KPackView::ReadyToPrepare() {}

void KPackView::AttachedToWindow(bool /*first*/) {}

// In a window the child is placed at once, otherwise it waits for PlacePending(). fLastRecord
// stays usable either way, and Split() reads it to find the side to continue from.
void KPackView::Queue(std::unique_ptr<pack_info> record) {
    fLastRecord = record.get();
    if (Window() != NULL)
        really_pack_child(record.release());
    else
        fPending.push_back(std::move(record));
}

void KPackView::PlacePending() {
    if (fPending.empty())
        return;
    BWindow* window = Window();
    if (window != NULL)
        window->DisableUpdates();
    // Placing a child may attach a nested container that queues nothing here,
    // but take the records out first so the list is never walked while it changes.
    std::vector<std::unique_ptr<pack_info>> batch;
    batch.swap(fPending);
    for (auto& record : batch)
        really_pack_child(record.release());
    if (window != NULL)
        window->EnableUpdates();
}

// Takes ownership of raw and ends with the record in fPacked. The steps are: adopt the child, give
// it its preferred size, cut its parcel, place it, then grow the box if needed.
void KPackView::really_pack_child(pack_info* raw) {
    std::unique_ptr<pack_info> record(raw);
    if (record == NULL || record->view == NULL)
        return;
    BView* child = record->view;

    // B_FOLLOW_NONE first: a nested container packs its own queue as it is
    // attached, and its growth requests stop at it.
    child->SetResizingMode(B_FOLLOW_NONE);
    // A child that is already here is not added twice, and one with another parent leaves it
    // first.
    if (child->Parent() != this) {
        child->RemoveSelf();
        AddChild(child);
    }
    float w = 0;
    float h = 0;
    // Asked after AddChild(): a nested container packs its queue when it is attached to a window,
    // and only then knows its size.
    child->GetPreferredSize(&w, &h);
    child->ResizeTo(w, h);
    // W and H include the padding, while w and h do not.
    const float W = record->Width();
    const float H = record->Height();

    // Worked out before the record joins fPacked, or the child's own strip would already be cut
    // off.
    const BRect F = ComputeFreeParcel();
    fFreeArea = F;
    pack_info* placed = record.get();
    fPacked.push_back(std::move(record));

    BRect P = F;
    BRect R = F;
    float dx = 0;
    float dy = 0;
    uint32 mode = 0;
    const uint32 side = placed->side;
    // P is the child's parcel, R what stays free, and dx and dy how far the child sticks out
    // across its side. With F of width 100 and height 50, a left child with W 30 and H 70 gets P
    // from 0 to 30, R starts at 31, and dy is 70 - 50 = 20.
    switch (side) {
    case K_PACK_CENTER:
        fCrossWidth = std::max(fCrossWidth, w);
        fCrossHeight = std::max(fCrossHeight, h);
        R.top = F.bottom;
        dx = W - F.Width();
        dy = H - F.Height();
        break;
    case K_PACK_RIGHT:
        fSideSize.x += w;
        fCrossHeight = std::max(fCrossHeight, h);
        P.left = F.right - W;
        R.right = P.left - 1;
        dy = H - F.Height();
        mode = B_FOLLOW_RIGHT;
        break;
    case K_PACK_LEFT:
        fSideSize.x += w;
        fCrossHeight = std::max(fCrossHeight, h);
        P.right = F.left + W;
        R.left = P.right + 1;
        dy = H - F.Height();
        mode = B_FOLLOW_LEFT;
        break;
    case K_PACK_BOTTOM:
        fSideSize.y += h;
        fCrossWidth = std::max(fCrossWidth, w);
        P.top = F.bottom - H;
        R.bottom = P.top - 1;
        dx = W - F.Width();
        mode = B_FOLLOW_BOTTOM;
        break;
    default:
        fSideSize.y += h;
        fCrossWidth = std::max(fCrossWidth, w);
        P.bottom = F.top + H;
        R.top = P.bottom + 1;
        dx = W - F.Width();
        mode = B_FOLLOW_TOP;
        break;
    }

    fFreeArea = R;
    const BRect S = P.InsetByCopy(placed->pad.x, placed->pad.y);
    const bool acrossVertical = side == K_PACK_LEFT || side == K_PACK_RIGHT;
    // Unknown sides were placed as top children and are glued like them.
    const bool acrossHorizontal = side != K_PACK_CENTER && !acrossVertical;
    place_in_slot(child, placed, S, acrossVertical, acrossHorizontal, mode);

    // Growth comes after the child has its final resizing mode, so that it follows the box's edges
    // when the box is resized.
    if (dx > 0) {
        ExtendBy(dx, 0, true, NULL);
        fFreeArea.right += dx;
    }
    if (dy > 0) {
        ExtendBy(0, dy, true, NULL);
        fFreeArea.bottom += dy;
    }
    // A strip longer than the free area leaves it inverted: F from 0 to 50 and a top child with H
    // 70 give R from 71 to 50. across is then -21, and the box is asked to grow by 20.
    const float across = fFreeArea.bottom - fFreeArea.top;
    if (across < 0) {
        ExtendBy(0, -across - 1, true, NULL);
        fFreeArea.bottom = fFreeArea.top + 3;
    }
    const float along = fFreeArea.right - fFreeArea.left;
    if (along < 0) {
        ExtendBy(-along - 1, 0, true, NULL);
        fFreeArea.right = fFreeArea.left + 3;
    }
}

// Continues the layout beside the child packed last: an optional bar goes on that child's side,
// and a new nested container takes the rest. Returns NULL if nothing was packed yet or the last
// child was a centre one, which leaves no room to divide.
KPackView* KPackView::Split(split_mode mode, BView* separator) {
    KPackView* inner = this;
    // Each split nests one level deeper, and the innermost container is the one that targets
    // itself.
    while (inner->fSplitTarget != inner)
        inner = inner->fSplitTarget;
    const pack_info* last = inner->fLastRecord;
    if (last == NULL || last->side == K_PACK_CENTER)
        return NULL;
    const uint32 side = last->side;
    const uint32 align = last->align;
    const bool across = side == K_PACK_TOP || side == K_PACK_BOTTOM;
    const uint32 stretch = across ? K_FILL_HORIZONTAL : K_FILL_VERTICAL;
    const orientation posture = across ? B_HORIZONTAL : B_VERTICAL;

    // A separator passed in is used whatever the mode says.
    BView* bar = separator;
    if (bar == NULL && mode == K_SPLIT_WITH_SEPARATOR)
        bar = new KSeparatorView(posture, "split", 9);
    else if (bar == NULL && mode == K_SPLIT_WITH_SPLITVIEW) {
        auto* splitter = new KSplitView(posture, "split");
        inner->fSplitView = splitter;
        bar = splitter;
    }
    if (bar != NULL)
        inner->PackChild(bar, side, align, stretch, BPoint(0, 0), NULL);

    auto* sub = new KPackView(BRect(0, 0, 1, 1), "sub_pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
    inner->PackChild(sub, K_PACK_CENTER, align, K_FILL_BOTH, BPoint(0, 0), NULL);
    // Switched last: any earlier, PackChild() would forward sub to itself, where it is refused.
    inner->fSplitTarget = sub;
    return sub;
}

// Lays the children out again in their packing order. Pending ones are placed first so that
// fPacked holds all the records, and the swap then makes it the queue for the second
// PlacePending().
void KPackView::RePack() {
    PlacePending();
    fPending.swap(fPacked);

    // Every child goes; those with a record come back below.
    BView* label = LabelView();
    // Walks backwards, since removing a child shifts the later ones down by one index.
    for (int32 index = CountChildren() - 1; index >= 0; --index) {
        BView* child = ChildAt(index);
        if (child == label)
            continue;
        RemoveChild(child);
        const bool recorded =
            std::any_of(fPending.begin(), fPending.end(),
                        [child](const std::unique_ptr<pack_info>& r) { return r->view == child; });
        if (!recorded) {
            // Cleared before the delete, or RefreshSplitLimits() would use a dead view.
            if (child == static_cast<BView*>(fSplitView))
                fSplitView = NULL;
            delete child;
            continue;
        }
        // Hide() calls nest, so a child hidden twice needs two Show() calls. The guard ends the
        // loop after 64.
        for (int32 guard = 0; child->IsHidden(child) && guard < 64; ++guard)
            child->Show();
    }
    // really_pack_child() adds to these totals, so without a reset the preferred size would count
    // children twice.
    fSideSize = BPoint(0, 0);
    fCrossWidth = 0;
    fCrossHeight = 0;
    PlacePending();
}

BRect KPackView::ComputeFreeParcel() const {
    BRect free = Bounds();
    if (Border() != B_NO_BORDER)
        free.InsetBy(kBorderInset, kBorderInset);
    if (Label() != NULL || LabelView() != NULL)
        free.top += kLabelDrop;
    // Each record moves one edge inwards by its view's present size plus padding, so the direction
    // of the walk does not change the result. From 0 to 100, left children of widths 20 and 30
    // leave 52 to 100.
    for (auto it = fPacked.rbegin(); it != fPacked.rend(); ++it)
        free = compute_free_parcel(free, it->get(), NULL);
    return free;
}

void KPackView::RefreshSplitLimits() {
    if (fSplitView != NULL)
        fSplitView->SetDefaultLimits();
}

void KPackView::ExtendBy(float dx, float dy, bool set_limits, BView* /*from*/) {
    extend_view_by(this, dx, dy, set_limits, this);
}
