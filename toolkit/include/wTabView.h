// wTabView: an older tab view, the platform's with tabs that fit their page
// above the tab row's height (see wTab). Kept for forms that still use it.
#pragma once

#include <TabView.h>

class wTabView : public BTabView {
public:
    wTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
             uint32 resizingMode = B_FOLLOW_ALL,
             uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                            B_FRAME_EVENTS | B_NAVIGABLE);
    ~wTabView() override;

    // Takes the page and the tab (a new wTab when NULL).
    void AddTab(BView* page, BTab* tab = NULL) override;
};
