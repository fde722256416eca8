// KBitmapItem: a label row that shows a picture at its own size in the text
// column ('TEXT'); the row is exactly 5 pixels taller than the picture.
#pragma once

#include <memory>

#include "LabelItem.h"

class BBitmap;

class KBitmapItem : public KLabelItem {
public:
    // Takes ownership of bitmap (which may be NULL: an empty picture).
    KBitmapItem(const char* label, BBitmap* bitmap, uint32 outlineLevel = 0, bool expanded = true);
    ~KBitmapItem() override;

    void Update(BView* owner, const BFont* font) override;
    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;

    const BBitmap* Bitmap() const { return fBitmap.get(); }

private:
    std::unique_ptr<BBitmap> fBitmap;
};
