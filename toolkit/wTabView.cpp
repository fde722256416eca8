/*
 * Gives each page added without a tab a wTab, so that it is fitted whenever it is selected.
 */
#include "wTabView.h"

#include "wTab.h"

wTabView::wTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BTabView(frame, name, width, resizingMode, flags) {}

wTabView::~wTabView() = default;

void wTabView::AddTab(BView* page, BTab* tab) {
    BTabView::AddTab(page, tab != NULL ? tab : new wTab(page));
}
