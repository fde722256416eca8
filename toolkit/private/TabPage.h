// Fitting a tab's page into the area its tab view shows it in.
#pragma once

#include <Rect.h>

class BView;

namespace toolkit_private {

// Moves the page to area's left-top and gives it area's size.
void fit_tab_page(BView* page, BRect area);

// The slanted edge width of the toolkit's tabs.
inline constexpr float kTabSlant = 10;
// Space between a tab area's edge and its page.
inline constexpr float kTabPageInset = 5;

} // namespace toolkit_private
