/*
 * Keeps one column's title, ID, width, visibility, flags and alignment, and carries them through a
 * BMessage and back. Archive writes the fields under "column::" names; Instantiate checks the
 * class name, then hands the message to the archive constructor, which reads the same names and
 * leaves its verdict in InitCheck. The rest places and measures text for heads and cells, and
 * gives neutral defaults for the menu and cell hooks.
 */
#include "Column.h"

#include <algorithm>
#include <cmath>

#include <Font.h>
#include <Message.h>
#include <View.h>

#include "ColumnClasses.h"

namespace {

// Runs during static initialisation; the name is the one Instantiate checks archives against.
const bool kRegistered = BPrivate::register_column_class("KColumn", KColumn::Instantiate);

} // namespace

KColumn::KColumn(const char* title, uint32 ID, float width, int32 flags, int32 actionFlags,
                 alignment align, bool visible)
    : fFlags(flags), fActionFlags(actionFlags), fTitle(title != NULL ? title : ""), fID(ID),
      fWidth(width), fVisible(visible), fAlignment(align) {}

KColumn::KColumn(BMessage* archive)
    : BArchivable(archive), fFlags(0), fActionFlags(0), fID(0), fWidth(0.0f), fVisible(false),
      fAlignment(B_ALIGN_LEFT) {
    if (archive == NULL) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    const char* title = NULL;
    if (archive->FindString("column::name", &title) == B_OK && title != NULL)
        fTitle = title;
    int32 value = 0;
    // The value is copied only when found, so an archive without an ID or flags leaves them at 0.
    if (archive->FindInt32("column::ID", &value) == B_OK)
        fID = static_cast<uint32>(value);
    archive->FindFloat("column::width", &fWidth);
    archive->FindBool("column::visible", &fVisible);
    if (archive->FindInt32("column::flags", &value) == B_OK)
        fFlags = value;
    if (archive->FindInt32("column::action_flags", &value) == B_OK)
        fActionFlags = value;
    int32 align = B_ALIGN_LEFT;
    archive->FindInt32("column::alignment", &align);
    // A width or alignment no column can have means the archive is damaged;
    // the header then keeps its own columns instead.
    if (!std::isfinite(fWidth) || fWidth < 0.0f || fWidth > 1.0e6f || align < B_ALIGN_LEFT ||
        align > B_ALIGN_CENTER) {
        fInitStatus = B_BAD_VALUE;
        fWidth = 0.0f;
        align = B_ALIGN_LEFT;
    }
    fAlignment = static_cast<alignment>(align);
}

KColumn::~KColumn() = default;

status_t KColumn::Archive(BMessage* archive, bool deep) const {
    if (archive == NULL)
        return B_BAD_VALUE;
    // The first failure skips the remaining fields and is returned, so the message may then be
    // partly filled.
    status_t status = BArchivable::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddString("column::name", fTitle);
    // The ID travels as a signed number and is cast back on reading: 0xFFFFFFFF is stored as -1
    // and returns unchanged.
    if (status == B_OK)
        status = archive->AddInt32("column::ID", static_cast<int32>(fID));
    if (status == B_OK)
        status = archive->AddFloat("column::width", fWidth);
    if (status == B_OK)
        status = archive->AddBool("column::visible", fVisible);
    if (status == B_OK)
        status = archive->AddInt32("column::flags", fFlags);
    if (status == B_OK)
        status = archive->AddInt32("column::action_flags", fActionFlags);
    if (status == B_OK)
        status = archive->AddInt32("column::alignment", static_cast<int32>(fAlignment));
    return status;
}

BArchivable* KColumn::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "KColumn"))
        return NULL;
    // A damaged archive still yields an object here, so the caller has to ask InitCheck before
    // using it.
    return new KColumn(archive);
}

status_t KColumn::InitCheck() {
    return fInitStatus;
}

void KColumn::DrawAdjustedString(BView* view, BRect rect, const char* text) {
    if (view == NULL || text == NULL)
        return;
    // Shortened rather than cut by the cell's clipping: a cut glyph reads as
    // another letter ("rwxr-xr-:").
    float width = view->StringWidth(text);
    const float room = rect.Width() - 2.0f * kTextMargin;
    BString shortened;
    if (width > room) {
        shortened = text;
        view->TruncateString(&shortened, B_TRUNCATE_END, std::max(room, 0.0f));
        text = shortened.String();
        // Measured again because right and centre alignment need the width of the shortened text.
        width = view->StringWidth(text);
    }
    // Centring example: a cell from 10 to 110 with text 40 wide gives x = (120 - 40) / 2 = 40,
    // leaving 30 on both sides.
    float x = rect.left + kTextMargin;
    if (fAlignment == B_ALIGN_RIGHT)
        x = rect.right - width - kTextMargin;
    else if (fAlignment == B_ALIGN_CENTER)
        x = (rect.left + rect.right - width) / 2.0f;
    // The pen's y is the baseline, so descenders reach below rect.bottom.
    view->MovePenTo(x, rect.bottom);
    view->DrawString(text);
}

float KColumn::FittingWidth(const BFont& font, float textWidth, float cellInset) const {
    BFont italic(font);
    italic.SetFace(B_ITALIC_FACE);
    // Both faces count because the header draws the current column's title in italics; selecting a
    // column then does not shorten its title.
    const float title = std::max(font.StringWidth(Name()), italic.StringWidth(Name()));
    // A head runs from the previous border + 1 to this border + 1, a cell
    // from the previous border + 1 to this border.
    const float head = title + 2.0f * (kTitleInset + kTextMargin);
    const float cell = textWidth + 2.0f * (cellInset + kTextMargin) + 1.0f;
    // Rounded up, as a fraction lost here would make DrawAdjustedString truncate the text.
    return std::ceil(std::max(head, cell));
}

void KColumn::BuildPopupMenu(BPopUpMenu*) {}

bool KColumn::PopupMenuAction(KHeader*, BMenuItem*, BMessage*) {
    return false;
}

status_t KColumn::MakeCellForItem(KColumnListItem*, KColumnListCell** out) {
    // Cleared so that a caller ignoring the error finds no stale pointer.
    if (out != NULL)
        *out = NULL;
    return B_BAD_TYPE;
}
