// KEmptyItem: a disabled row 10 px high that draws nothing, for lists that
// need a placeholder row.
#pragma once

#include <ListItem.h>

class KEmptyItem : public BListItem {
public:
    KEmptyItem();
    ~KEmptyItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    void Update(BView* owner, const BFont* font) override;
};
