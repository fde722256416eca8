/*
 * Fits a page exactly into an area; a null page or invalid area changes nothing.
 */
#include "TabPage.h"

#include <View.h>

namespace toolkit_private {

void fit_tab_page(BView* page, BRect area) {
    if (page == nullptr || !area.IsValid())
        return;
    page->MoveTo(area.LeftTop());
    page->ResizeTo(area.Width(), area.Height());
}

} // namespace toolkit_private
