/*
 * Shows a single line of text, aligned across the view and centred from top to bottom. The stored
 * string is kept whole, and Draw shortens a copy when the view is too narrow. The setters
 * invalidate only on a real change, which saves redrawing when the same value is set again. Text
 * and alignment can go through an archive.
 */
#include <StringView.h>

#include <Message.h>
#include <String.h>

#include <cmath>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fText(text != NULL ? text : ""),
      fAlignment(B_ALIGN_LEFT), fTruncation(B_TRUNCATE_END) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
    SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

BStringView::BStringView(BMessage* archive)
    : BView(archive), fAlignment(B_ALIGN_LEFT), fTruncation(B_TRUNCATE_END) {
    if (archive == NULL)
        return;
    const char* text = NULL;
    if (archive->FindString("_text", &text) == B_OK && text != NULL)
        fText = text;
    int32 align = B_ALIGN_LEFT;
    // A value outside the enum's range is ignored and the text stays left aligned, so the cast
    // below cannot produce an unknown alignment.
    if (archive->FindInt32("_align", &align) == B_OK && align >= B_ALIGN_LEFT &&
        align <= B_ALIGN_CENTER)
        fAlignment = static_cast<alignment>(align);
}

BStringView::~BStringView() = default;

BArchivable* BStringView::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BStringView"))
        return NULL;
    return new BStringView(archive);
}

status_t BStringView::Archive(BMessage* archive, bool deep) const {
    status_t status = BView::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddString("_text", fText.c_str());
    // Left is what the archive constructor starts with, so it need not be written.
    if (status == B_OK && fAlignment != B_ALIGN_LEFT)
        status = archive->AddInt32("_align", fAlignment);
    return status;
}

void BStringView::AttachedToWindow() {
    // Matches the parent's background. A transparent parent offers no colour, and the panel colour
    // from the constructor remains.
    if (Parent() != NULL && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(ViewColor());
    }
    BView::AttachedToWindow();
}

void BStringView::Draw(BRect) {
    if (fText.empty())
        return;
    const BRect bounds = Bounds();
    // Truncation works on this copy, so the full text comes back once the view is wide enough
    // again.
    BString text(fText.c_str());
    const float available = bounds.Width() + 1.0f;
    if (StringWidth(text.String()) > available)
        TruncateString(&text, fTruncation, available);
    const float width = StringWidth(text.String());
    float x = bounds.left;
    // With bounds from 0 to 99 there are 100 pixels available; a text 40 wide starts at 60 when
    // right aligned and at 30 when centred.
    if (fAlignment == B_ALIGN_RIGHT)
        x = bounds.right + 1.0f - width;
    else if (fAlignment == B_ALIGN_CENTER)
        x = bounds.left + std::floor((available - width) / 2.0f);
    font_height metrics;
    GetFontHeight(&metrics);
    // Centres ascent plus descent in the height, then goes down by the ascent to the baseline.
    // With 20 pixels of height, ascent 9 and descent 3, that is (20 - 12) / 2 + 9 = 13.
    const float y =
        std::floor(bounds.top + (bounds.Height() + 1.0f - metrics.ascent - metrics.descent) / 2.0f +
                   metrics.ascent);
    DrawString(text.String(), BPoint(x, y));
}

void BStringView::GetPreferredSize(float* width, float* height) {
    font_height metrics;
    GetFontHeight(&metrics);
    // Measures the full text, not the shortened one, so a view resized to this width has room for
    // all of it.
    if (width != NULL)
        *width = std::ceil(StringWidth(fText.c_str()));
    if (height != NULL)
        *height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

void BStringView::ResizeToPreferred() {
    float width = 0;
    float height = 0;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

void BStringView::SetText(const char* text) {
    // Copying first keeps the call valid even when the argument is the pointer that Text()
    // returned, which points into fText.
    const std::string value = text != NULL ? text : "";
    if (value == fText)
        return;
    fText = value;
    Invalidate();
}

const char* BStringView::Text() const {
    return fText.c_str();
}

void BStringView::SetAlignment(alignment flag) {
    if (flag == fAlignment)
        return;
    fAlignment = flag;
    Invalidate();
}

alignment BStringView::Alignment() const {
    return fAlignment;
}

void BStringView::SetTruncation(uint32 mode) {
    if (mode == fTruncation)
        return;
    fTruncation = mode;
    Invalidate();
}

uint32 BStringView::Truncation() const {
    return fTruncation;
}
