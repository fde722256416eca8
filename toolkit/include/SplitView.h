// KSplitView: the bar the user drags to share room between two panes.
//
// A click starts a drag (the pointer is captured and the minima are taken
// from the panes' preferred sizes); a double click hides the previous pane or
// brings it back at the size it had. The bar paints itself: the panel colour
// with a small grip in the middle.
#pragma once

#include "SeparatorView.h"

// The cursor over a horizontal bar: arrows up and down (68-byte record).
extern const uint8 K_HORIZONTAL_SPLIT_CURSOR[68];

class KSplitView : public KSeparatorView {
public:
    KSplitView(orientation posture, const char* name);
    ~KSplitView() override;

    void AllAttached() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

    // Minima and size before hiding from the panes' current extents.
    void SetDefaultLimits();

    bool IsDragging() const { return fDragging; }

private:
    bool fDragging;
    BPoint fClickPoint; // where the button went down, own coordinates
};
