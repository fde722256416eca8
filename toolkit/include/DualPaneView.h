// KDualPaneView: a side-packing container holding exactly two panes with a
// split bar between them, side by side or stacked.
//
// The container keeps the packing records of the first pane, the bar and the
// second pane for its whole life and edits them to switch arrangements. It
// absorbs growth the first pane asks for along the split axis by moving the
// bar; any other growth, from either pane, goes up to the window. Shrinking
// the container gives the second pane its preferred extent first and then
// stops the window from shrinking further along the split axis.
#pragma once

#include "PackView.h"

class KSplitView;

// First pane to the left of the second.
constexpr uint32 K_DUAL_PANE_VERTICAL = 'kSVT';
// First pane above the second.
constexpr uint32 K_DUAL_PANE_HORIZONTAL = 'kSHZ';
// The other of the two arrangements.
constexpr uint32 K_DUAL_PANE_TOGGLE = 'kTGL';

class KDualPaneView : public KPackView {
public:
    // The panes are adopted by the view tree; the first goes at side
    // (K_PACK_LEFT or K_PACK_TOP for the usual arrangements).
    KDualPaneView(BRect frame, const char* name, BView* first, BView* second, uint32 side,
                  uint32 resizingMode, uint32 flags, border_style border);
    ~KDualPaneView() override;

    void MessageReceived(BMessage* message) override;
    void FrameResized(float width, float height) override;
    void ExtendBy(float dx, float dy, bool set_limits, BView* from) override;

    // Re-arranges with the first pane at side.
    void SetDirection(uint32 side);

    // Borrowed: children of this view.
    KSplitView* SplitView() const { return fSplit; }
    BView* FirstPane() const;
    BView* SecondPane() const;

private:
    void Arrange(orientation posture, uint32 side, uint32 stretch);
    // The along component (x side by side, y stacked) of a point or extent.
    float Along(BPoint point) const;
    BPoint AlongPoint(float along) const;
    float PreferredAlong(BView* view) const;
    float ExtentAlong(BView* view) const;
    // Moves the bar by delta along for a growth request of the first pane;
    // answers how far it really moved.
    float MoveBarBy(float delta);

    KSplitView* fSplit;      // named "_split_", a child of this view
    pack_info* fFirstRecord; // owned by the pack view, like the two below
    pack_info* fSecondRecord;
    pack_info* fSplitRecord;
};
