// Whole-buffer file and attribute steps that the copy code, the local
// entries and the settings files share.
//
// Inline, so that the core library needs no extra source for them.
#pragma once

#include <EntryRef.h>
#include <File.h>
#include <Node.h>
#include <StorageDefs.h>
#include <SupportDefs.h>
#include <SymLink.h>
#include <fs_attr.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

// The largest attribute value that is read whole: the attribute calls write
// nothing larger, so a size claimed beyond it is not believed.
inline constexpr off_t kMaxAttributeValue = 256LL * 1024 * 1024;
// Memory for a value is taken in pieces of at most this, as its bytes
// arrive, never all at once for what its size claims.
inline constexpr size_t kAttributeReadPiece = 1024 * 1024;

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

// The whole value of the attribute name that info describes, into *data.
// B_BAD_DATA for a size below 0 or above kMaxAttributeValue and for a value
// that ends before its size; the read's status when it fails; B_NO_MEMORY
// when memory runs out. A file's claims never end the process.
inline status_t read_attribute(const BNode& node, const char* name, const attr_info& info,
                               std::vector<char>* data) {
    if (info.size < 0 || info.size > kMaxAttributeValue)
        return B_BAD_DATA;
    const size_t size = static_cast<size_t>(info.size);
    size_t done = 0;
    try {
        data->clear();
        // An empty value is read too: a link to a value that is gone fails.
        do {
            const size_t piece = std::min(size - done, kAttributeReadPiece);
            data->resize(done + piece);
            const ssize_t got = node.ReadAttr(name, info.type, static_cast<off_t>(done),
                                              data->data() + done, piece);
            if (got < 0)
                return static_cast<status_t>(got);
            if (got == 0 && piece > 0)
                return B_BAD_DATA;
            done += std::min(static_cast<size_t>(got), piece);
        } while (done < size);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    data->resize(done);
    return B_OK;
}
