// XScrollView: the platform scroll view that takes its parent's colour, and
// add_scrollview, which wraps a view in one.
//
// The wrapped view's resizing mode moves to the scroll view (the view then
// follows all sides inside it), so the pair packs like the view alone.
#pragma once

#include <ScrollView.h>

class XScrollView : public BScrollView {
public:
    // The target is adopted as a child (owned by the scroll view from then).
    XScrollView(const char* name, BView* target, uint32 resizing_mode, uint32 flags,
                bool horizontal, bool vertical, border_style border);
    ~XScrollView() override;

    void AttachedToWindow() override;
};

// A new scroll view "scoll_<view's name>" around `view`, with the view's
// former resizing mode and the requested bars and border; the caller adds it
// where the view was to go (NULL when view is NULL). A view that already has
// a parent is taken out of it first.
XScrollView* add_scrollview(BView* view, bool horizontal, bool vertical, border_style border);
