// KLabelItem: a row that shows a label in the label column ('LABL') and
// darkens the background of the second visible column.
#pragma once

#include <String.h>

#include "ColumnListItem.h"

class KLabelItem : public KColumnListItem {
public:
    KLabelItem(const char* label, uint32 outlineLevel = 0, bool expanded = true);
    // With a placeholder label, to be replaced before the row is shown.
    explicit KLabelItem(uint32 outlineLevel = 0, bool expanded = true);
    ~KLabelItem() override;

    void Update(BView* owner, const BFont* font) override;
    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;
    virtual void DrawLabel(const char* label, uint32 visibleIndex, KColumn* column, BView* owner,
                           BRect cell, bool complete);

    const char* Label() const { return fLabel.String(); }
    void SetLabel(const char* label) { fLabel = label != nullptr ? label : ""; }

private:
    BString fLabel;
};
