/*
 * Arranges a row of tabs above a box in which the selected tab's page is shown. The list of tabs
 * and the indexes fSelection and fFocus are the shared state; -1 in either index means none.
 * Clicks and keys end in Select and SetFocusTab, which tell the old tab and the new one and
 * invalidate the view. Tab positions are not stored: TabFrame works them out from the labels for
 * drawing and hit testing alike, so both agree. Tabs in the list are owned by this view until
 * RemoveTab hands one back.
 */
#include <TabView.h>

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// The usual width is a minimum that longer labels exceed. The label padding is the total for both
// sides of the text, while the box inset applies to each side.
constexpr float kUsualTabWidth = 100.0f;
constexpr float kLabelPadding = 20.0f;
constexpr float kBoxInset = 3.0f;

} // namespace

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), fContainer(NULL), fTabWidth(width), fTabHeight(0),
      fSelection(-1), fFocus(-1) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
    font_height height;
    be_plain_font->GetHeight(&height);
    fTabHeight = std::ceil(height.ascent + height.descent + height.leading) + 8;
    // The tab height has to be set before this, because ContainerFrame places the page area below
    // the tabs by it.
    fContainer = new BView(ContainerFrame(), "view container", B_FOLLOW_ALL, 0);
    fContainer->SetViewColor(ViewColor());
    AddChild(fContainer);
}

BTabView::~BTabView() {
    // The tabs take their views out of the container before it goes.
    for (BTab* tab : fTabs)
        delete tab;
    fTabs.clear();
}

// The page area lies inside the box. With bounds from (0, 0) to (299, 199) and a tab height of 24
// it runs from (3, 26) to (296, 196).
BRect BTabView::ContainerFrame() const {
    BRect bounds = Bounds();
    return BRect(bounds.left + kBoxInset, bounds.top + fTabHeight + kBoxInset - 1,
                 bounds.right - kBoxInset, bounds.bottom - kBoxInset);
}

void BTabView::AttachedToWindow() {
    BView::AttachedToWindow();
    // AddTab selects nothing while there is no window, so the choice is made here: a selection
    // already recorded, otherwise the first tab.
    if (!fTabs.empty() && (fSelection < 0 || !fTabs[static_cast<size_t>(fSelection)]->IsSelected()))
        Select(fSelection >= 0 ? fSelection : 0);
}

void BTabView::AllAttached() {
    BView::AllAttached();
}

void BTabView::Draw(BRect) {
    DrawBox(DrawTabs());
}

BRect BTabView::DrawTabs() {
    // The tabs behind first, so that the front one overlaps its neighbours.
    for (int32 i = 0; i < CountTabs(); i++) {
        if (i == fSelection)
            continue;
        const tab_position position = i == 0 ? B_TAB_FIRST : B_TAB_ANY;
        // The last argument is false for the left neighbour of the front tab, which then draws no
        // right edge of its own.
        fTabs[static_cast<size_t>(i)]->DrawTab(this, TabFrame(i), position, i + 1 != fSelection);
    }
    if (fSelection < 0 || fSelection >= CountTabs())
        return BRect();
    const BRect selected = TabFrame(fSelection);
    fTabs[static_cast<size_t>(fSelection)]->DrawTab(this, selected, B_TAB_FRONT, true);
    return selected;
}

void BTabView::DrawBox(BRect selected) {
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color dark = tint_color(panel, B_DARKEN_3_TINT);
    const BRect b = Bounds();
    const float top = selected.IsValid() ? selected.bottom : b.top + fTabHeight - 1;
    BeginLineArray(5);
    // The top line is broken under the front tab, so that tab and page look like one surface.
    // Without a front tab it runs right across.
    if (selected.IsValid()) {
        AddLine(BPoint(b.left, top), BPoint(selected.left, top), light);
        AddLine(BPoint(selected.right, top), BPoint(b.right, top), light);
    } else
        AddLine(BPoint(b.left, top), BPoint(b.right, top), light);
    AddLine(BPoint(b.left, top), BPoint(b.left, b.bottom), light);
    AddLine(BPoint(b.right, top + 1), BPoint(b.right, b.bottom), dark);
    AddLine(BPoint(b.left + 1, b.bottom), BPoint(b.right, b.bottom), dark);
    EndLineArray();
}

float BTabView::LabelWidth(int32 index) const {
    BFont font;
    GetFont(&font);
    return font.StringWidth(fTabs[static_cast<size_t>(index)]->Label());
}

BRect BTabView::TabFrame(int32 index) const {
    if (index < 0 || index >= CountTabs())
        return BRect();
    float widest = 0;
    // The widest label is measured once here rather than again for each tab inside the lambda.
    if (fTabWidth == B_WIDTH_FROM_WIDEST) {
        for (int32 i = 0; i < CountTabs(); i++)
            widest = std::max(widest, LabelWidth(i));
    }
    auto width = [&](int32 i) {
        const float label = std::ceil(LabelWidth(i)) + kLabelPadding;
        switch (fTabWidth) {
        case B_WIDTH_FROM_WIDEST:
            return std::ceil(widest) + kLabelPadding;
        case B_WIDTH_FROM_LABEL:
            return label;
        case B_WIDTH_AS_USUAL:
        default:
            return std::max(kUsualTabWidth, label);
        }
    };
    // Adds up the widths of the tabs to the left. In the usual mode, labels 51 and 95 pixels wide
    // give max(100, 71) = 100 and max(100, 115) = 115, so the frames run from 0 to 99 and from 100
    // to 214.
    float left = 0;
    for (int32 i = 0; i < index; i++)
        left += width(i);
    return BRect(left, 0, left + width(index) - 1, fTabHeight - 1);
}

void BTabView::MouseDown(BPoint where) {
    for (int32 i = 0; i < CountTabs(); i++) {
        if (TabFrame(i).Contains(where)) {
            // A click on a disabled tab ends here without changing selection or focus, and is not
            // passed to BView.
            if (!fTabs[static_cast<size_t>(i)]->IsEnabled())
                return;
            Select(i);
            SetFocusTab(i, true);
            return;
        }
    }
    BView::MouseDown(where);
}

void BTabView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes != 1 || CountTabs() == 0) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // Without a focused tab the keys start from the selected one, or from the first if none is
    // selected.
    const int32 focus = fFocus >= 0 ? fFocus : std::max<int32>(fSelection, 0);
    switch (bytes[0]) {
    case B_LEFT_ARROW:
        // Adding the count keeps the left operand from going negative: with 4 tabs, going left
        // from 0 gives (0 + 4 - 1) % 4 = 3. The arrows move only the focus; Enter or Space
        // selects.
        SetFocusTab((focus + CountTabs() - 1) % CountTabs(), true);
        break;
    case B_RIGHT_ARROW:
        SetFocusTab((focus + 1) % CountTabs(), true);
        break;
    case B_ENTER:
    case B_SPACE:
        Select(focus);
        break;
    default:
        BView::KeyDown(bytes, numBytes);
        break;
    }
}

void BTabView::MakeFocus(bool focus) {
    BView::MakeFocus(focus);
    // Focus that arrives for the first time goes to the selected tab, so the keyboard starts from
    // what is on screen.
    if (focus && fFocus < 0 && fSelection >= 0)
        SetFocusTab(fSelection, true);
    // Tabs draw their focus mark only while this view has the focus, so the strip is redrawn on
    // gain and on loss.
    Invalidate(BRect(0, 0, Bounds().right, fTabHeight));
}

void BTabView::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    Invalidate();
}

void BTabView::GetPreferredSize(float* width, float* height) {
    const float tabsRight = CountTabs() > 0 ? TabFrame(CountTabs() - 1).right + 1 : 0;
    float pageWidth = 100, pageHeight = 100;
    // With nothing selected ViewForTab returns NULL for index -1, and the 100 by 100 default
    // stands in for the page.
    if (BView* page = ViewForTab(fSelection))
        page->GetPreferredSize(&pageWidth, &pageHeight);
    if (width != NULL)
        *width = std::max(tabsRight, pageWidth + 2 * kBoxInset);
    if (height != NULL)
        *height = fTabHeight + pageHeight + 2 * kBoxInset;
}

void BTabView::Select(int32 index) {
    if (index < 0 || index >= CountTabs())
        return;
    BTab* tab = fTabs[static_cast<size_t>(index)];
    if (!tab->IsEnabled())
        return;
    // Both tests are needed: the index alone can match a tab whose page is not in the container
    // yet.
    if (index == fSelection && tab->IsSelected())
        return;
    // The old page leaves the container before the new one enters, so the two are not shown
    // together.
    if (fSelection >= 0 && fSelection < CountTabs() && fSelection != index)
        fTabs[static_cast<size_t>(fSelection)]->Deselect();
    fSelection = index;
    tab->Select(fContainer);
    Invalidate();
}

int32 BTabView::Selection() const {
    return fSelection;
}

void BTabView::SetFocusTab(int32 index, bool focused) {
    if (index < 0 || index >= CountTabs())
        return;
    if (focused) {
        // The old tab is told first, which keeps the mark on one tab at a time.
        if (fFocus >= 0 && fFocus < CountTabs())
            fTabs[static_cast<size_t>(fFocus)]->MakeFocus(false);
        fFocus = index;
        fTabs[static_cast<size_t>(index)]->MakeFocus(true);
    } else if (index == fFocus) {
        fTabs[static_cast<size_t>(index)]->MakeFocus(false);
        fFocus = -1;
    }
    Invalidate(BRect(0, 0, Bounds().right, fTabHeight));
}

int32 BTabView::FocusTab() const {
    return fFocus;
}

void BTabView::SetTabWidth(button_width width) {
    fTabWidth = width;
    Invalidate();
}

button_width BTabView::TabWidth() const {
    return fTabWidth;
}

void BTabView::SetTabHeight(float height) {
    if (height <= 0 || height == fTabHeight)
        return;
    fTabHeight = height;
    // The page area depends on the tab height, so the container must move and shrink or grow along
    // with it.
    const BRect frame = ContainerFrame();
    fContainer->MoveTo(frame.LeftTop());
    fContainer->ResizeTo(frame.Width(), frame.Height());
    Invalidate();
}

float BTabView::TabHeight() const {
    return fTabHeight;
}

BView* BTabView::ContainerView() const {
    return fContainer;
}

// Takes over the tab. If target differs from the page the tab already has, SetView deletes that
// page; a NULL target leaves it in place.
void BTabView::AddTab(BView* target, BTab* tab) {
    if (tab == NULL)
        tab = new BTab(target);
    else if (target != NULL && tab->View() != target)
        tab->SetView(target);
    fTabs.push_back(tab);
    // The first tab shows at once in a tab view that is already on screen.
    if (fTabs.size() == 1 && Window() != NULL)
        Select(0);
    Invalidate();
}

// Returns the tab to the caller, who then owns it together with its page. Indexes above the
// removed one move down: with selection 3 and focus 2, removing tab 1 leaves 2 and 1.
BTab* BTabView::RemoveTab(int32 index) {
    if (index < 0 || index >= CountTabs())
        return NULL;
    BTab* tab = fTabs[static_cast<size_t>(index)];
    const bool wasSelected = index == fSelection;
    // Has to come before the tab leaves the list, so that its page is out of the container when
    // the caller gets it.
    tab->Deselect();
    fTabs.erase(fTabs.begin() + index);
    if (fFocus == index)
        fFocus = -1;
    else if (fFocus > index)
        --fFocus;
    if (wasSelected) {
        // Select refuses a disabled tab; with -1 set beforehand the index then means none instead
        // of pointing at whichever tab moved into the place.
        fSelection = -1;
        if (!fTabs.empty())
            Select(std::min<int32>(index, CountTabs() - 1));
    } else if (fSelection > index)
        --fSelection;
    Invalidate();
    return tab;
}

BTab* BTabView::TabAt(int32 index) const {
    if (index < 0 || index >= CountTabs())
        return NULL;
    return fTabs[static_cast<size_t>(index)];
}

int32 BTabView::CountTabs() const {
    return static_cast<int32>(fTabs.size());
}

BView* BTabView::ViewForTab(int32 index) const {
    BTab* tab = TabAt(index);
    return tab != NULL ? tab->View() : NULL;
}
