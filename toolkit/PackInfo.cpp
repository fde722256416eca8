/*
 * Geometry and ownership helpers for packing children into a container. compute_free_parcel() cuts
 * a child's strip off one side of a rect, and place_in_slot() fits the child into its slot by
 * filling or aligning it. Views that were queued but never joined a view tree are deleted by
 * delete_unadopted_views().
 */
#include "PackInfo.h"

#include <algorithm>

#include <View.h>

pack_info::pack_info(BView* view, uint32 side, uint32 align, uint32 expand, bool take_rest,
                     float pad_x, float pad_y)
    : view(view), side(side), align(align), expand(expand), take_rest(take_rest),
      pad(pad_x, pad_y) {}

// Padding counts on both sides: a view of width 50 with a pad of 5 takes 60.
float pack_info::Width() const {
    const float extent = view != NULL ? view->Bounds().Width() : 0;
    return extent + 2 * pad.x;
}

float pack_info::Height() const {
    const float extent = view != NULL ? view->Bounds().Height() : 0;
    return extent + 2 * pad.y;
}

BRect compute_free_parcel(BRect free, const pack_info* info, BRect* parcel) {
    BRect cut = free;
    BRect remaining = free;
    if (info != NULL) {
        switch (info->side) {
        case K_PACK_RIGHT:
            // With free from 0 to 100 and a width of 20, the parcel runs from 80 to 100 and the
            // rest ends at 79.
            cut.left = free.right - info->Width();
            remaining.right = cut.left - 1;
            break;
        case K_PACK_LEFT:
            cut.right = free.left + info->Width();
            remaining.left = cut.right + 1;
            break;
        case K_PACK_BOTTOM:
            cut.top = free.bottom - info->Height();
            remaining.bottom = cut.top - 1;
            break;
        // Top, centre and unknown sides are all cut from the top.
        default:
            cut.bottom = free.top + info->Height();
            remaining.top = cut.bottom + 1;
            break;
        }
    }
    if (parcel != NULL)
        *parcel = cut;
    return remaining;
}

void delete_unadopted_views(const std::vector<std::unique_ptr<pack_info>>& queued) {
    // The checks all run before the first delete, because deleting a view also deletes its
    // children, and a later record could name one of them. A view queued twice is collected once.
    std::vector<BView*> orphans;
    for (const auto& record : queued) {
        BView* view = record->view;
        if (view != NULL && view->Parent() == NULL && view->Window() == NULL &&
            std::find(orphans.begin(), orphans.end(), view) == orphans.end())
            orphans.push_back(view);
    }
    for (BView* view : orphans)
        delete view;
}

// mode arrives with the follow bits for the child's side and gains those for the other axis.
// Filling an axis overrides aligning on it.
void place_in_slot(BView* child, const pack_info* info, BRect slot, bool gluedVertically,
                   bool gluedHorizontally, uint32 mode) {
    BPoint position = slot.LeftTop();
    if (gluedVertically && (info->expand & K_FILL_VERTICAL) == 0) {
        if ((info->align & K_PACK_BOTTOM) != 0) {
            position.y = slot.bottom - child->Bounds().Height();
            mode |= B_FOLLOW_BOTTOM;
        } else
            mode |= B_FOLLOW_TOP;
    }
    if (gluedHorizontally && (info->expand & K_FILL_HORIZONTAL) == 0) {
        if ((info->align & K_PACK_RIGHT) != 0) {
            position.x = slot.right - child->Bounds().Width();
            mode |= B_FOLLOW_RIGHT;
        } else
            mode |= B_FOLLOW_LEFT;
    }
    // A parcel left inverted by an earlier child must not give a negative size.
    if ((info->expand & K_FILL_HORIZONTAL) != 0) {
        child->ResizeTo(std::max(0.0f, slot.Width()), child->Bounds().Height());
        mode |= B_FOLLOW_LEFT_RIGHT;
    }
    if ((info->expand & K_FILL_VERTICAL) != 0) {
        child->ResizeTo(child->Bounds().Width(), std::max(0.0f, slot.Height()));
        mode |= B_FOLLOW_TOP_BOTTOM;
    }
    child->MoveTo(position);
    child->SetResizingMode(mode);
}
