// Plain types the translation kit hands out: translator ids, the formats a
// translator reads and writes, and what Identify found out about a stream.
//
// The translators are built into the kit (JPEG, PNG, GIF, WebP); nothing is
// loaded from add-on folders, so translator ids are small numbers fixed at
// start (1, 2, ...) and stay valid for the run.
#pragma once

#include <StorageDefs.h>
#include <SupportDefs.h>

typedef uint32 translator_id;

// Supplied to readers and writers of translation_format/translator_info.
inline constexpr int32 B_TRANSLATION_NAME_LENGTH = 251;

struct translation_format {
    uint32 type;      // type code of the format ('JPEG', 'bits', ...)
    uint32 group;     // the group it belongs to (B_TRANSLATOR_BITMAP)
    float quality;    // how much of the group's information the format keeps, 0 to 1
    float capability; // how much of the format the translator handles, 0 to 1
    char MIME[B_TRANSLATION_NAME_LENGTH];
    char name[B_TRANSLATION_NAME_LENGTH];
};

struct translator_info {
    uint32 type; // the format of the stream that was identified
    translator_id translator;
    uint32 group;
    float quality;
    float capability;
    char name[B_TRANSLATION_NAME_LENGTH];
    char MIME[B_TRANSLATION_NAME_LENGTH];
};
