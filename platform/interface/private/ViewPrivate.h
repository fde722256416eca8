// The drawing state a view keeps per PushState level, and the window's
// access to a view's internals.
#pragma once

#include <Painter.h>
#include <Region.h>
#include <View.h>

#include <memory>
#include <vector>

namespace BPrivate {

// One level of a view's state stack. The origin is relative to the level
// below; the clipping (in the coordinates of this level's origin, already
// moved into the view's own) narrows the levels below.
struct ViewState {
    DrawState draw;
    BPoint pen;
    BPoint origin;
    bool hasClipping = false;
    BRegion clipping; // view coordinates (origins of all levels applied)
};

// Lines collected between BeginLineArray and EndLineArray.
struct ViewLineArray {
    std::vector<LineArrayEntry> lines;
    int32 capacity = 0;
};

// What the window reaches inside its views.
class ViewAccess {
public:
    static BPoint OffsetInWindow(const BView* view) { return view->OffsetInWindow(); }
    static BRect VisibleInWindow(const BView* view) { return view->VisibleInWindow(); }
    static bool IsVisibleInWindow(const BView* view) { return view->IsVisibleInWindow(); }
    static const std::vector<BView*>& Children(const BView* view) { return view->fChildren; }
    static uint32 EventMask(const BView* view) { return view->fEventMask; }
    static uint32 EventOptions(const BView* view) { return view->fEventOptions; }
    static void ClearEventMask(BView* view) {
        view->fEventMask = 0;
        view->fEventOptions = 0;
    }
    static bool MouseInside(const BView* view) { return view->fMouseInside; }
    static void SetMouseInside(BView* view, bool inside) { view->fMouseInside = inside; }
    static rgb_color ViewColor(const BView* view) { return view->fViewColor; }
    static const BBitmap* ViewBitmap(const BView* view) { return view->fViewBitmap.get(); }
    static bool Navigable(const BView* view) { return view->Navigable(); }
    // Draws the background (view colour and bitmap) over rect, window coordinates.
    static void EraseBackground(BView* view, const BRegion& windowRegion);
};

} // namespace BPrivate
