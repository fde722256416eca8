/*
 * Builds a packer that stacks a column header above its scrolling list.
 */
#include "PackColumnList.h"

#include "PackInfo.h"
#include "SimplePacker.h"
#include "XScrollView.h"

#include <ColumnList.h>
#include <HeaderView.h>

wSimplePacker* pack_column_list(BRect frame, const char* name, KColumnList* list, bool horizontal,
                                bool vertical, border_style border) {
    if (list == NULL)
        return NULL;
    auto* packer = new wSimplePacker(frame, name, false, B_FOLLOW_ALL, 0, B_NO_BORDER);
    auto* header =
        new KHeaderView(BRect(0, 0, 100, 40), "header", list, B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW);
    // Both children go on the top side, so the header is packed first to end up above the list.
    packer->PackChild(header, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL, false, BPoint(0, 0));
    // A list that is not also a view leaves a packer holding just the header.
    if (auto* view = dynamic_cast<BView*>(list)) {
        XScrollView* scroll = add_scrollview(view, horizontal, vertical, border);
        packer->PackChild(scroll, K_PACK_TOP, K_PACK_LEFT, K_FILL_BOTH, true, BPoint(0, 0));
    }
    return packer;
}
