// Whole-buffer file steps that the copy code and the settings files share.
//
// Inline, so that the core library needs no extra source for them.
#pragma once

#include <EntryRef.h>
#include <File.h>
#include <StorageDefs.h>
#include <SupportDefs.h>
#include <SymLink.h>

#include <string>

// Writes all of size bytes; the write error, or B_IO_ERROR for a write that
// moves nothing (retrying it would loop for ever).
inline status_t write_all(BFile& file, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = file.Write(data, size);
        if (written < 0)
            return static_cast<status_t>(written);
        if (written == 0)
            return B_IO_ERROR;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return B_OK;
}

// The text of the link at ref; B_NAME_TOO_LONG for a text that does not fit
// a path.
inline status_t read_link_text(const entry_ref& ref, std::string* text) {
    BSymLink link(&ref);
    char buffer[B_PATH_NAME_LENGTH];
    const ssize_t length = link.ReadLink(buffer, sizeof(buffer));
    if (length < 0)
        return static_cast<status_t>(length);
    if (static_cast<size_t>(length) >= sizeof(buffer))
        return B_NAME_TOO_LONG;
    text->assign(buffer, static_cast<size_t>(length));
    return B_OK;
}
