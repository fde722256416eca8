// KAttrColumn: a list column that shows one string attribute declared by a
// MIME type; the entry rows draw and cache the values themselves.
//
// The column owns a copy of the attribute description; its title, width and
// alignment always follow that description (the width widened to show the
// title whole in the plain font). A column restored from an
// archive whose attribute cannot be found has no description and answers
// B_ERROR from InitCheck, so a restored header leaves it out.
#pragma once

#include <Column.h>
#include <String.h>

#include <memory>

#include <extended_attr_info.h>

class KAttrColumn : public KColumn {
public:
    // info may be NULL (no description until SetTo); mimeType may be NULL.
    KAttrColumn(extended_attr_info* info, const char* mimeType, int32 flags, int32 actionFlags,
                bool visible);
    explicit KAttrColumn(BMessage* archive);
    ~KAttrColumn() override;

    // Looks attrName up in the attribute information of an installed MIME
    // type; any failure leaves the column as it was.
    void SetTo(const char* mimeType, const char* attrName);
    // Takes a copy of info (NULL: no description) and the type.
    void SetTo(const extended_attr_info* info, const char* mimeType);

    status_t InitCheck() override;
    // The KColumn fields, the seven attribute-information fields and
    // "attr_column::mime".
    status_t Archive(BMessage* archive, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);
    // NULL and B_ERROR: the row draws attribute values itself.
    status_t MakeCellForItem(KColumnListItem* item, KColumnListCell** out) override;

    // "" when there is no description.
    const char* AttrName() const;
    const char* MimeString() const { return fMimeType.String(); }
    // The description (owned by the column), or NULL.
    const extended_attr_info* Info() const { return fInfo.get(); }

private:
    std::unique_ptr<extended_attr_info> fInfo;
    BString fMimeType;
};
