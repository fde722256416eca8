/*
 * A scroll view that takes on its parent's colour, with a helper that wraps an existing view in
 * one.
 */
#include "XScrollView.h"

#include <string>

XScrollView::XScrollView(const char* name, BView* target, uint32 resizing_mode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BScrollView(name, target, resizing_mode, flags, horizontal, vertical, border) {}

XScrollView::~XScrollView() = default;

void XScrollView::AttachedToWindow() {
    if (BView* parent = Parent())
        SetViewColor(parent->ViewColor());
    BScrollView::AttachedToWindow();
}

XScrollView* add_scrollview(BView* view, bool horizontal, bool vertical, border_style border) {
    if (view == NULL)
        return NULL;
    // The view must leave its old parent before the scroll view can adopt it. The result has no
    // parent yet, and the caller has to add it.
    view->RemoveSelf();
    // Read before the mode is overwritten: the scroll view inherits it, while the view now fills
    // the scroll view.
    const uint32 mode = view->ResizingMode();
    view->SetResizingMode(B_FOLLOW_ALL);
    const std::string name = std::string("scoll_") + (view->Name() != NULL ? view->Name() : "");
    return new XScrollView(name.c_str(), view, mode, B_WILL_DRAW, horizontal, vertical, border);
}
