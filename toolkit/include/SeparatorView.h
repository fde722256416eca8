// KSeparatorView: a fixed, shaded bar between two sibling panes.
//
// It draws nothing itself: its view colour (the low colour, darkened a step)
// is the whole bar. The separator geometry lives in KSeparator; this view
// only supplies its frame, its siblings and its window's update control.
#pragma once

#include <View.h>

#include "Separator.h"

class KSeparatorView : public BView, public KSeparator {
public:
    KSeparatorView(orientation posture, const char* name, float width);
    ~KSeparatorView() override;

    void GetPreferredSize(float* width, float* height) override;

    // KSeparator::SplitTo with the bar's own extent across as length.
    virtual void SplitTo(BPoint where, KSeparator* origin);
    using KSeparator::SplitTo;

    BRect frame() const override;
    BView* next_sibling() const override;
    BView* previous_sibling() const override;
    void move_to(BPoint where) override;
    void disable_updates(bool disable) override;

private:
    // Nesting of disable_updates(true) calls that reached a window, so that
    // only those are matched by EnableUpdates.
    int32 fUpdatesDisabled;
};

// Five one-pixel lines along the view's top edge (horizontal) or left edge
// (vertical) from its top-left corner, in shades of its low colour.
void draw_separator(BView* view, orientation posture);
