/*
 * A list column that shows one file attribute, described by an extended_attr_info that comes from
 * the caller, from an archive or from the MIME database. The constructors and the lookup by name
 * end in SetTo(info, mimeType), which takes name, width and alignment from the description. Until
 * that has succeeded once the column has no description: InitCheck answers an error and AttrName
 * an empty string.
 */
#include "AttrColumn.h"

#include <Font.h>
#include <Message.h>
#include <MimeType.h>

#include <EntryColumnCodes.h>
#include <EntryItem.h>

#include <cmath>
#include <cstring>

namespace {

const bool kRegistered = register_entry_column_classes();

// Widths come from archives and the MIME database; a column wider than a
// screen row is a damaged value.
constexpr float kMaxWidth = 10000;
constexpr float kMinWidth = 10;

} // namespace

KAttrColumn::KAttrColumn(extended_attr_info* info, const char* mimeType, int32 flags,
                         int32 actionFlags, bool visible)
    : KColumn(info != NULL ? info->public_name.c_str() : "", K_ATTR_COLUMN, 200, flags,
              actionFlags | K_COLUMN_SORT_ON_SELECT, B_ALIGN_LEFT, visible) {
    SetTo(info, mimeType);
}

// Reads two archive forms: a full description under "attr:name", or just a type and an attribute
// name to look up in the MIME database. The first form wins, and if it cannot be extracted the
// second is not tried.
KAttrColumn::KAttrColumn(BMessage* archive) : KColumn(archive) {
    if (archive == NULL)
        return;
    const char* mime = NULL;
    archive->FindString("attr_column::mime", &mime);
    if (archive->HasString("attr:name")) {
        extended_attr_info info;
        if (extract_attr_info(archive, 0, &info) == 0)
            SetTo(&info, mime);
        return;
    }
    const char* attr = NULL;
    if (mime != NULL && archive->FindString("attr_column::attr", &attr) == B_OK && attr != NULL)
        SetTo(mime, attr);
}

KAttrColumn::~KAttrColumn() = default;

void KAttrColumn::SetTo(const char* mimeType, const char* attrName) {
    if (mimeType == NULL || attrName == NULL)
        return;
    // A type that is not installed has no attribute list to search, so the column keeps what it
    // had before.
    BMimeType type(mimeType);
    if (type.InitCheck() != B_OK || !type.IsValid() || !type.IsInstalled())
        return;
    BMessage info;
    if (type.GetAttrInfo(&info) != B_OK || !info.HasString("attr:name"))
        return;
    const char* name = NULL;
    for (int32 index = 0; info.FindString("attr:name", index, &name) == B_OK; index++) {
        if (name == NULL || strcmp(name, attrName) != 0)
            continue;
        extended_attr_info found;
        if (extract_attr_info(&info, index, &found) == 0)
            SetTo(&found, mimeType);
        return;
    }
}

void KAttrColumn::SetTo(const extended_attr_info* info, const char* mimeType) {
    fMimeType = mimeType != NULL ? mimeType : "";
    if (info == NULL) {
        fInfo.reset();
        return;
    }
    // The name is set before the width because the title takes part in the fitting width. A width
    // of 3 becomes 10, 20000 becomes 10000 and a NaN becomes 200, before the title may raise it.
    fInfo = std::make_unique<extended_attr_info>(info);
    SetName(fInfo->public_name.c_str());
    float width = static_cast<float>(fInfo->width);
    width = std::isfinite(width) ? std::fmin(std::fmax(width, kMinWidth), kMaxWidth) : 200;
    // Never narrower than its title in the plain font the lists draw in.
    SetWidth(std::fmax(width, FittingWidth(*be_plain_font, 0, KEntryItem::kTextInset)));
    int32 align = fInfo->alignment;
    SetAlignment(align >= B_ALIGN_LEFT && align <= B_ALIGN_CENTER ? static_cast<alignment>(align)
                                                                  : B_ALIGN_LEFT);
}

status_t KAttrColumn::InitCheck() {
    status_t status = KColumn::InitCheck();
    if (status != B_OK)
        return status;
    return fInfo ? B_OK : B_ERROR;
}

status_t KAttrColumn::Archive(BMessage* archive, bool deep) const {
    status_t status = KColumn::Archive(archive, deep);
    if (status == B_OK && fInfo)
        status = add_attr_info(archive, fInfo.get());
    if (status == B_OK)
        status = archive->AddString("attr_column::mime", fMimeType);
    return status;
}

BArchivable* KAttrColumn::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "KAttrColumn"))
        return NULL;
    return new KAttrColumn(archive);
}

// Makes no cell: the out pointer is cleared so that a caller who ignores the error does not use a
// stale one.
status_t KAttrColumn::MakeCellForItem(KColumnListItem*, KColumnListCell** out) {
    if (out != NULL)
        *out = NULL;
    return B_ERROR;
}

const char* KAttrColumn::AttrName() const {
    return fInfo ? fInfo->name.c_str() : "";
}
