#include "KTabView.h"

#include "KTab.h"
#include "PackView.h"
#include "Palette.h"
#include "TabPage.h"

#include <algorithm>

using toolkit_private::kTabSlant;

namespace {

constexpr float kDefaultTabOffset = 10;
// Room around a page inside the tab area (twice the page inset).
constexpr float kPageMargin = 10;
// Room under the tabs for the frame and the page inset.
constexpr float kFrameRoom = 30;
// Height asked for when the selected tab has no page to measure.
constexpr float kHeightWithoutPage = 300;

} // namespace

KTabView::KTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BTabView(frame, name, width, resizingMode, flags), fTabOffset(kDefaultTabOffset) {}

KTabView::~KTabView() = default;

void KTabView::AttachedToWindow() {
    SetTabWidth(B_WIDTH_FROM_WIDEST);
    BTabView::AttachedToWindow();
}

void KTabView::AllAttached() {}

BRect KTabView::TabFrame(int32 index) const {
    BRect frame = BTabView::TabFrame(index);
    if (index < 0 || index >= CountTabs())
        return frame;
    const float shift = fTabOffset + kTabSlant * static_cast<float>(index);
    frame.left += shift;
    frame.right += shift + kTabSlant;
    return frame;
}

void KTabView::GetPreferredSize(float* width, float* height) {
    // Without tabs the tab row is empty but keeps its height.
    BRect last(0, 0, 0, TabHeight() - 1);
    if (CountTabs() > 0)
        last = TabFrame(CountTabs() - 1);
    float w = 0;
    float h = 0;
    if (BView* page = ViewForTab(Selection())) {
        page->GetPreferredSize(&w, &h);
        w = std::max(last.right, w + kPageMargin);
        h = h + (last.bottom - last.top) + kFrameRoom;
    } else {
        BTabView::GetPreferredSize(&w, &h);
        w = last.right;
        h = kHeightWithoutPage;
    }
    if (width != NULL)
        *width = w;
    if (height != NULL)
        *height = h;
}

BRect KTabView::DrawTabs() {
    if (CountTabs() > 0) {
        const BRect first = TabFrame(0);
        const BRect last = TabFrame(CountTabs() - 1);
        BeginLineArray(1);
        AddLine(BPoint(first.left + kTabSlant, 0), BPoint(last.right - kTabSlant, 0),
                light_border_color);
        EndLineArray();
    }
    return BTabView::DrawTabs();
}

void KTabView::DrawBox(BRect s) {
    const BRect b = Bounds();
    BeginLineArray(7);
    if (!s.IsValid()) {
        // No tab selected: a closed frame under the tab row.
        const float top = TabHeight() - 1;
        AddLine(BPoint(b.right, top), BPoint(b.right, b.bottom), dark_border_color);
        AddLine(BPoint(b.right, b.bottom), BPoint(b.left, b.bottom), dark_border_color);
        AddLine(BPoint(b.left, b.bottom), BPoint(b.left, top), light_border_color);
        AddLine(BPoint(b.left, top), BPoint(b.right, top), light_border_color);
        EndLineArray();
        return;
    }
    AddLine(BPoint(b.left + 1, s.bottom + 1), BPoint(b.right, s.bottom + 1), background_color);
    AddLine(BPoint(b.right, s.bottom), BPoint(b.right, b.bottom), dark_border_color);
    AddLine(BPoint(b.right, b.bottom), BPoint(b.left, b.bottom), dark_border_color);
    AddLine(BPoint(b.left, b.bottom), BPoint(b.left, s.bottom), light_border_color);
    AddLine(BPoint(0, s.bottom), BPoint(s.left, s.bottom), light_border_color);
    AddLine(BPoint(s.right, s.bottom), BPoint(b.right, s.bottom), light_border_color);
    EndLineArray();
}

void KTabView::AddTab(BView* page, BTab* tab) {
    if (tab != NULL) {
        BTabView::AddTab(page, tab);
        return;
    }
    if (page == NULL)
        return;
    if (dynamic_cast<KPackView*>(page) == NULL) {
        // A plain page is packed into a container named like it, so it is
        // stretched over the tab area like every other page.
        auto* wrapper = new KPackView(page->Bounds(), page->Name(), B_FOLLOW_ALL, 0, B_NO_BORDER);
        wrapper->PackChild(page, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH, BPoint(0, 0));
        page = wrapper;
    }
    BTabView::AddTab(page, new KTab(page));
}
