// KTabView: the platform's tab view with slanted tabs drawn in the toolkit's
// palette, all as wide as the widest label.
//
// Every tab is moved right by the tab offset plus 10 pixels per tab before
// it and made 10 pixels wider, which leaves room for the slanted edges
// (hit-testing follows, since it goes through TabFrame). A page added
// without a tab of its own gets a KTab, and a page that is not a side-packing
// container is wrapped in one named like the page, so every page is fitted
// to the tab area when it is shown.
#pragma once

#include <TabView.h>

class KTabView : public BTabView {
public:
    KTabView(BRect frame, const char* name, button_width width = B_WIDTH_FROM_WIDEST,
             uint32 resizingMode = B_FOLLOW_ALL,
             uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                            B_FRAME_EVENTS | B_NAVIGABLE);
    ~KTabView() override;

    void AttachedToWindow() override;
    // Does nothing: the tabs were selected in AttachedToWindow.
    void AllAttached() override;
    // Room for the selected page's preferred size under the tabs (300 high
    // when the selected tab has no page).
    void GetPreferredSize(float* width, float* height) override;
    BRect DrawTabs() override;
    void DrawBox(BRect selectedTab) override;
    BRect TabFrame(int32 index) const override;
    // Takes the page and the tab. A NULL page is refused (nothing is added).
    void AddTab(BView* page, BTab* tab = NULL) override;

    float TabOffset() const { return fTabOffset; }

private:
    float fTabOffset;
};
