/*
 * A tab that fits its page to the tab view whenever it is selected, and draws itself as a label
 * between two slanted edges. The tab view must be in a window for the fitting to take place.
 */
#include "KTab.h"

#include "Palette.h"
#include "TabPage.h"

#include <View.h>

using toolkit_private::kTabPageInset;
using toolkit_private::kTabSlant;

KTab::KTab(BView* page) : BTab(page), fFirstSelection(true) {}

KTab::KTab(BMessage* archive) : BTab(archive), fFirstSelection(true) {}

KTab::~KTab() = default;

void KTab::Select(BView* owner) {
    auto fit = [&] {
        if (View() != NULL && owner != NULL && owner->Window() != NULL)
            toolkit_private::fit_tab_page(
                View(), owner->Bounds().InsetByCopy(kTabPageInset, kTabPageInset));
    };
    if (fFirstSelection) {
        // Sized before it is attached, so a packing page lays out once, at
        // its real size.
        fit();
        BTab::Select(owner);
    } else {
        // The tab view may have been resized while another page was shown, so the page is fitted
        // again on each later selection.
        BTab::Select(owner);
        fit();
    }
    fFirstSelection = false;
}

void KTab::Deselect() {
    BTab::Deselect();
}

void KTab::DrawTab(BView* owner, BRect frame, tab_position position, bool full) {
    // The owner's colours are changed for the label and must be put back, as the tab view goes on
    // drawing with them.
    const rgb_color high = owner->HighColor();
    const rgb_color low = owner->LowColor();
    owner->SetHighColor(background_color);
    owner->SetLowColor(text_color);
    DrawLabel(owner, frame);
    // Both edges lean inwards towards the top: a frame from 20 to 100 with a slant of 10 would
    // have its top from 30 to 90.
    const BPoint leftBottom(frame.left, frame.bottom);
    const BPoint leftTop(frame.left + kTabSlant, frame.top);
    const BPoint rightTop(frame.right - kTabSlant, frame.top);
    const BPoint rightBottom(frame.right, frame.bottom);
    owner->BeginLineArray(2);
    if (position == B_TAB_FRONT) {
        owner->AddLine(leftBottom, leftTop, light_border_color);
        owner->AddLine(rightTop, rightBottom, dark_border_color);
    } else {
        // A tab behind draws its left edge just when it is the first and its right edge just when
        // full is set, so it may draw none.
        if (position == B_TAB_FIRST)
            owner->AddLine(leftBottom, leftTop, light_border_color);
        if (full)
            owner->AddLine(rightTop, rightBottom, dark_border_color);
    }
    owner->EndLineArray();
    owner->SetHighColor(high);
    owner->SetLowColor(low);
}
