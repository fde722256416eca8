/*
 * Carries descriptions of file attributes between records and a BMessage that holds them as
 * parallel "attr:" fields. add_attr_info appends one value to each of the seven fields, and
 * extract_attr_info reads the values at one index back. Record n is found at index n only while
 * every record adds all the fields.
 */
#include <extended_attr_info.h>

#include <Message.h>

extended_attr_info::extended_attr_info(const char* name_, const char* public_name_, int32 type_,
                                       bool viewable_, bool editable_, int32 width_,
                                       int32 alignment_)
    : name(name_ != nullptr ? name_ : ""), public_name(public_name_ != nullptr ? public_name_ : ""),
      type(type_), viewable(viewable_), editable(editable_), width(width_), alignment(alignment_) {}

extended_attr_info::extended_attr_info(const extended_attr_info* other) {
    // With a null pointer the members keep their default initialization.
    if (other != nullptr)
        *this = *other;
}

status_t extract_attr_info(const BMessage* info, int32 index, extended_attr_info* out) {
    if (info == nullptr || out == nullptr)
        return B_BAD_VALUE;
    const char* name = nullptr;
    // The name decides whether a record exists: with two names stored, index 2 gives -1 and leaves
    // out untouched, so a caller can count up until the first failure.
    if (index < 0 || info->FindString("attr:name", index, &name) != B_OK)
        return -1;
    out->name = name;
    const char* publicName = nullptr;
    if (info->FindString("attr:public_name", index, &publicName) == B_OK)
        out->public_name = publicName;
    // A field missing at index keeps the record's value.
    auto int32Field = [&](const char* field, int32* value) {
        int32 found;
        if (info->FindInt32(field, index, &found) == B_OK)
            *value = found;
    };
    auto boolField = [&](const char* field, bool* value) {
        bool found;
        if (info->FindBool(field, index, &found) == B_OK)
            *value = found;
    };
    int32Field("attr:type", &out->type);
    boolField("attr:viewable", &out->viewable);
    boolField("attr:editable", &out->editable);
    int32Field("attr:width", &out->width);
    int32Field("attr:alignment", &out->alignment);
    return 0;
}

status_t add_attr_info(BMessage* info, const extended_attr_info* in) {
    if (info == nullptr || in == nullptr)
        return B_BAD_VALUE;
    status_t result;
    // The chain stops at the first add that fails, and result holds that status; values added
    // before it stay in info.
    if ((result = info->AddString("attr:name", in->name.c_str())) != B_OK ||
        (result = info->AddString("attr:public_name", in->public_name.c_str())) != B_OK ||
        (result = info->AddInt32("attr:type", in->type)) != B_OK ||
        (result = info->AddBool("attr:viewable", in->viewable)) != B_OK ||
        (result = info->AddBool("attr:editable", in->editable)) != B_OK ||
        (result = info->AddInt32("attr:width", in->width)) != B_OK ||
        (result = info->AddInt32("attr:alignment", in->alignment)) != B_OK)
        return result;
    return 0;
}
