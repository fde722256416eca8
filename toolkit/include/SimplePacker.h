// wSimplePacker: the older side-packing box, kept for the progress windows,
// the slide-show controller, the path panel and the thumbnail pane.
//
// Unlike KPackView it places a child at its current size (no preferred-size
// pass), may give a child all the room left (take_rest), and absorbs growth
// itself: an extendable box grows itself, its B_FOLLOW_NONE ancestors and the
// window, a box that is not extendable grows alone. It shares pack_info and
// the parcel cutting with KPackView.
#pragma once

#include <Box.h>

#include "PackInfo.h"

#include <memory>
#include <vector>

class wSimplePacker : public BBox {
public:
    wSimplePacker(BRect frame, const char* name, bool extendable, uint32 resizing_mode,
                  uint32 flags, border_style border);
    // Deletes the records, and the views still queued (never adopted).
    ~wSimplePacker() override;

    void AttachedToWindow() override;
    void FrameResized(float width, float height) override;

    // Packs `child` (adopted by the view tree); queued until the box is in a
    // window, placed at once afterwards.
    virtual void PackChild(BView* child, uint32 side, uint32 align, uint32 expand,
                           bool take_rest = false, BPoint pad = BPoint(0, 0));
    // Runs once, at the first attachment, after the queued children are placed.
    virtual void PrepareView();
    // Runs at every attachment after PrepareView; first is true the first time.
    virtual void AttachedToWindow(bool first);
    // Places one child now; the record stays the caller's (a copy is kept).
    virtual void really_pack_child(pack_info* info);

    // The free area recomputed from the bounds and the placed children.
    BRect ComputeFreeParcel() const;
    // Grows the box by (dx, dy): see the class comment.
    void ExtendBy(float dx, float dy);

    bool IsExtendable() const { return fExtendable; }
    BRect FreeArea() const { return fFreeArea; }

private:
    bool fExtendable;
    bool fAttachedOnce;
    std::vector<std::unique_ptr<pack_info>> fQueued; // request order
    std::vector<std::unique_ptr<pack_info>> fPacked; // copies, newest first
    BRect fFreeArea;                                 // the box's coordinates
    BRect fLastBounds;                               // at the last resize
};
