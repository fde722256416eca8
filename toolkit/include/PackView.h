// KPackView: a box that lays its children out by side packing.
//
// Each child goes against one side of the area still free (or takes all of
// it at the centre), at its preferred size, optionally stretched across; its
// resizing mode is set from where it went, so the layout then follows the
// window by itself. A child that does not fit grows the window through
// extend_view_by: a pack view never absorbs growth itself. Children packed
// before the view is in a window are queued and placed on its first
// attachment, which then runs ReadyToPrepare() once.
#pragma once

#include <Box.h>

#include "Extendable.h"
#include "PackInfo.h"

#include <memory>
#include <vector>

class KSplitView;
struct KPack;

enum split_mode {
    K_SPLIT_WITH_SEPARATOR = 1,
    K_SPLIT_WITH_SPLITVIEW = 2,
};

class KPackView : public BBox, public KExtendable {
public:
    KPackView(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
              border_style border);
    // A B_FOLLOW_ALL container without border at (0, 0, 1, 1) holding the
    // records of the NULL-terminated list (copied; the list stays the caller's).
    KPackView(const char* name, KPack** list);
    // Deletes the records, and the views still queued (never adopted).
    ~KPackView() override;

    void AttachedToWindow() override;
    void AllAttached() override;
    // Sum of the side children's preferred extents plus the largest across;
    // border, label and padding are not counted.
    void GetPreferredSize(float* width, float* height) override;

    // Packs `view` (adopted by the view tree) at `side`. The record is kept by
    // the container; *out, when given, receives it (or NULL when nothing was
    // packed) so that the caller may edit it and RePack().
    virtual void PackChild(BView* view, uint32 side, uint32 align, uint32 expand, BPoint pad,
                           pack_info** out = NULL);
    void PackChild(BView* view, uint32 side, uint32 align, uint32 expand) {
        PackChild(view, side, align, expand, BPoint(0, 0), NULL);
    }
    // Copies of the records (the caller keeps its own).
    void PackChild(KPack* record);
    void PackChild(KPack** list);
    // Places the records still queued.
    void PackQueued();

    // Runs once, on the first attachment, before AttachedToWindow(true).
    virtual void ReadyToPrepare();
    // Runs on every attachment once the queued children are placed.
    virtual void AttachedToWindow(bool first);
    // Places one child now; the container takes the record.
    virtual void really_pack_child(pack_info* record);

    // Further children go into a new sub-container after the last packed
    // child, behind a separator (the given view, else one made by `mode`).
    // NULL, with nothing packed, when there is no last child or it is centred.
    KPackView* Split(split_mode mode, BView* separator);
    // Places every packed child again from scratch, in packing order. Child
    // views without a record are removed and deleted.
    void RePack();
    // The free area recomputed from the current child sizes.
    BRect ComputeFreeParcel() const;

    // Passes the whole request up: extend_view_by(this, dx, dy, set_limits, this).
    void ExtendBy(float dx, float dy, bool set_limits, BView* from) override;

    // What was left free after the last placement.
    BRect FreeArea() const { return fFreeArea; }
    // The container that receives PackChild calls (itself until Split).
    KPackView* SplitTarget() const { return fSplitTarget; }
    // The splitter Split made here, or NULL (a child view of the container).
    KSplitView* SplitViewOf() const { return fSplitView; }

private:
    void Queue(std::unique_ptr<pack_info> record);
    // Places the queued records in order, with the window's updates off.
    void PlacePending();
    // The splitter made here takes its minima from the panes around it.
    void RefreshSplitLimits();

    std::vector<std::unique_ptr<pack_info>> fPending; // request order
    std::vector<std::unique_ptr<pack_info>> fPacked;  // packing order
    bool fAttachedBefore;
    BRect fFreeArea;
    BPoint fSideSize; // x: left and right children, y: top and bottom children
    float fCrossWidth;
    float fCrossHeight;
    KPackView* fSplitTarget; // itself, or a descendant sub-container (view tree owns it)
    KSplitView* fSplitView;  // a child view, or NULL
    pack_info* fLastRecord;  // one of the records above, or NULL
};
