/*
 * Keeps the state of one list row: its selected, enabled and expanded flags, its outline level and
 * its measured size. A row starts with zero height and width, so Update must run before a view
 * uses them to place rows.
 */
#include <ListItem.h>

#include <Font.h>
#include <Message.h>
#include <Rect.h>
#include <View.h>

#include <cmath>

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fHeight(0), fWidth(0), fLevel(outlineLevel), fSelected(false), fEnabled(true),
      fExpanded(expanded) {}

BListItem::BListItem(BMessage* archive)
    : BArchivable(archive), fHeight(0), fWidth(0), fLevel(0), fSelected(false), fEnabled(true),
      fExpanded(true) {
    if (archive == NULL)
        return;
    bool flag = false;
    if (archive->FindBool("_sel", &flag) == B_OK)
        fSelected = flag;
    // The field stores the inverse of fEnabled and is written only for a disabled row, so a
    // missing field keeps the default of true.
    if (archive->FindBool("_disable", &flag) == B_OK)
        fEnabled = !flag;
    if (archive->FindBool("_li_expanded", &flag) == B_OK)
        fExpanded = flag;
    int32 level = 0;
    if (archive->FindInt32("_li_outline_level", &level) == B_OK && level >= 0)
        fLevel = static_cast<uint32>(level);
}

BListItem::~BListItem() = default;

status_t BListItem::Archive(BMessage* archive, bool deep) const {
    status_t status = BArchivable::Archive(archive, deep);
    if (status != B_OK)
        return status;
    if (fSelected)
        archive->AddBool("_sel", true);
    if (!fEnabled)
        archive->AddBool("_disable", true);
    if (fExpanded)
        archive->AddBool("_li_expanded", true);
    if (fLevel != 0)
        archive->AddInt32("_li_outline_level", static_cast<int32>(fLevel));
    return B_OK;
}

void BListItem::Update(BView* owner, const BFont* font) {
    font_height height;
    font->GetHeight(&height);
    // Rounded up to whole pixels plus one: 11.2 + 2.9 + 0.4 = 14.5 gives 15 + 1 = 16.
    fHeight = std::ceil(height.ascent + height.descent + height.leading) + 1;
    if (owner != NULL)
        fWidth = owner->Bounds().Width();
}
