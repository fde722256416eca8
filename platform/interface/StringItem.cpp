/*
 * Draws one line of text as a row of a list and can save that text to an archive and read it back.
 * Update measures the font and stores the baseline offset that DrawItem places the text by, so it
 * has to run before the first drawing and after a font change.
 */
#include <StringItem.h>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <Rect.h>
#include <View.h>

#include <cmath>

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fText(text != NULL ? text : ""), fBaselineOffset(0) {}

BStringItem::BStringItem(BMessage* archive) : BListItem(archive), fBaselineOffset(0) {
    const char* text = NULL;
    if (archive != NULL && archive->FindString("_label", &text) == B_OK)
        fText = text;
}

BStringItem::~BStringItem() = default;

BArchivable* BStringItem::Instantiate(BMessage* archive) {
    if (archive == NULL)
        return NULL;
    const char* name = NULL;
    if (archive->FindString("class", &name) != B_OK || std::string(name) != "BStringItem")
        return NULL;
    return new BStringItem(archive);
}

status_t BStringItem::Archive(BMessage* archive, bool deep) const {
    status_t status = BListItem::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddString("_label", fText.c_str());
    return status;
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete) {
    const rgb_color low = owner->LowColor();
    const rgb_color high = owner->HighColor();
    const rgb_color background =
        IsSelected() ? tint_color(owner->ViewColor(), B_HIGHLIGHT_BACKGROUND_TINT) : low;
    // An unselected row is filled only when complete drawing is asked for; a selected one is
    // filled each time, because its background differs from the owner's low colour.
    if (IsSelected() || complete) {
        owner->SetLowColor(background);
        owner->FillRect(frame, B_SOLID_LOW);
    }
    rgb_color text = ui_color(B_DOCUMENT_TEXT_COLOR);
    // The disabled text colour is derived from the background in use, so it follows the selection
    // too.
    if (!IsEnabled())
        text = tint_color(background, B_DISABLED_LABEL_TINT);
    owner->SetHighColor(text);
    owner->SetLowColor(background);
    owner->DrawString(fText.c_str(), BPoint(frame.left + 4, frame.top + fBaselineOffset));
    owner->SetHighColor(high);
    owner->SetLowColor(low);
}

void BStringItem::Update(BView* owner, const BFont* font) {
    BListItem::Update(owner, font);
    font_height height;
    font->GetHeight(&height);
    fBaselineOffset = std::ceil(height.ascent) + 1;
    // The 8 pixels are the 4 that DrawItem leaves on the left and as many on the right.
    SetWidth(font->StringWidth(fText.c_str()) + 8);
}

void BStringItem::SetText(const char* text) {
    fText = text != NULL ? text : "";
}
