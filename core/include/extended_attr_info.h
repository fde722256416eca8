// extended_attr_info: one attribute as a MIME type describes it.
//
// A record owns copies of its strings, so it never points into the message it
// was read from. The attribute-info message keeps seven parallel arrays:
// "attr:name", "attr:public_name", "attr:type", "attr:viewable",
// "attr:editable", "attr:width", "attr:alignment".
#pragma once

#include <SupportDefs.h>

#include <string>

class BMessage;

struct extended_attr_info {
    extended_attr_info() = default;
    extended_attr_info(const char* name, const char* public_name, int32 type, bool viewable,
                       bool editable, int32 width, int32 alignment);
    explicit extended_attr_info(const extended_attr_info* other);

    std::string name;
    std::string public_name;
    int32 type = 0;
    bool viewable = true;
    bool editable = false;
    int32 width = 60;
    int32 alignment = 0; // B_ALIGN_LEFT
};

// -1 when "attr:name" has no value at index (the record is left alone); else
// reads the seven fields at index (a missing one keeps the record's value)
// and answers 0.
status_t extract_attr_info(const BMessage* info, int32 index, extended_attr_info* out);
// Appends the seven fields; the first failing add's error, else 0.
status_t add_attr_info(BMessage* info, const extended_attr_info* in);
