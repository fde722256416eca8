// Shared names of the MIME database calls: icon sizes and application verbs.
//
// Icons are kept as the raw 8-bit colour-mapped pixels the icon attributes
// hold (32 x 32 = 1024 bytes, 16 x 16 = 256 bytes); the bitmap forms belong to
// the interface kit.
#pragma once

#include <SupportDefs.h>

// Icon sizes (the edge in pixels).
enum icon_size {
    B_LARGE_ICON = 32,
    B_MINI_ICON = 16,
};

// What an application is preferred for.
enum app_verb {
    B_OPEN = 0,
};

// Field names of BMimeType::GetSupportingApps.
#define B_SUPPORTING_APPS_FIELD "applications"
#define B_SUPPORTING_SUBTYPE_COUNT_FIELD "be:sub"
#define B_SUPPORTING_SUPERTYPE_COUNT_FIELD "be:super"

// Bytes of raw icon data of a size (0 for an unknown size).
constexpr size_t icon_data_length(icon_size size) {
    return size == B_LARGE_ICON ? 1024 : size == B_MINI_ICON ? 256 : 0;
}
