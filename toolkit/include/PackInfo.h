// pack_info: the record of one child placed by a side-packing container, with
// the side, alignment and stretch constants every packer of the toolkit uses.
//
// A record holds no size of its own: its extents are read from the child's
// current bounds plus the padding, so a child that was stretched counts at its
// stretched size when the free area is recomputed.
#pragma once

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <memory>
#include <vector>

class BView;

// Sides; the same bits serve as alignment inside a parcel.
enum : uint32 {
    K_PACK_TOP = 1,
    K_PACK_BOTTOM = 2,
    K_PACK_LEFT = 4,
    K_PACK_RIGHT = 8,
    K_PACK_CENTER = 16,
};

// Stretch bits.
enum : uint32 {
    K_FILL_NONE = 0,
    K_FILL_HORIZONTAL = 0x20,
    K_FILL_VERTICAL = 0x40,
    K_FILL_BOTH = 0x60,
};

struct pack_info {
    pack_info(BView* view, uint32 side, uint32 align, uint32 expand, bool take_rest, float pad_x,
              float pad_y);

    // The child's bounds width (height) plus the padding on both sides; the
    // padding alone when there is no view.
    float Width() const;
    float Height() const;

    BView* view; // borrowed: the view tree owns the child once it is added
    uint32 side;
    uint32 align;
    uint32 expand;
    bool take_rest;
    BPoint pad; // x left and right of the child, y above and below it
};

// Cuts the parcel of `info` off `free` by the record's side (anything but
// bottom, left or right cuts at the top), stores it in *parcel when parcel is
// not NULL and returns what is left of `free`.
BRect compute_free_parcel(BRect free, const pack_info* info, BRect* parcel);

// Deletes the children of queued records that were never added to a view
// tree (a packer destroyed before it was attached), each once.
void delete_unadopted_views(const std::vector<std::unique_ptr<pack_info>>& queued);

// Places a child in its slot (its parcel less the padding): glues it across
// the packing axis by the record's alignment (gluedVertically for left and
// right children, gluedHorizontally for top and bottom ones), stretches it by
// the record's fill bits, moves it and gives it `mode` plus what gluing and
// stretching add.
void place_in_slot(BView* child, const pack_info* info, BRect slot, bool gluedVertically,
                   bool gluedHorizontally, uint32 mode);
