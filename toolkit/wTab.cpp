/*
 * Fits a page to the tab view's area each time its tab is selected, leaving out the tab height and
 * an inset on all sides.
 */
#include "wTab.h"

#include "TabPage.h"

#include <TabView.h>

using toolkit_private::kTabPageInset;

wTab::wTab(BView* page) : BTab(page), fFirstSelection(true) {}

wTab::wTab(BMessage* archive) : BTab(archive), fFirstSelection(true) {}

wTab::~wTab() = default;

void wTab::Select(BView* owner) {
    auto fit = [&] {
        if (View() == NULL || owner == NULL || owner->Window() == NULL)
            return;
        BRect area = owner->Bounds();
        // The owner is the tab view's page container.
        if (auto* tabs = dynamic_cast<BTabView*>(owner->Parent()))
            area.bottom -= tabs->TabHeight();
        toolkit_private::fit_tab_page(View(), area.InsetByCopy(kTabPageInset, kTabPageInset));
    };
    // The first time, the page is sized before BTab::Select puts it in the owner; later it is
    // sized afterwards.
    if (fFirstSelection) {
        fit();
        BTab::Select(owner);
    } else {
        BTab::Select(owner);
        fit();
    }
    // Cleared even if fit() returned early for lack of a window.
    fFirstSelection = false;
}
