// BSymLink: a symbolic link node.

#include <SymLink.h>

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <Path.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

BSymLink::BSymLink() = default;

BSymLink::BSymLink(const entry_ref* ref) : BNode(ref) {}

BSymLink::BSymLink(const BEntry* entry) : BNode(entry) {}

BSymLink::BSymLink(const char* path) : BNode(path) {}

BSymLink::BSymLink(const BDirectory* dir, const char* path) : BNode(dir, path) {}

BSymLink::BSymLink(const BSymLink& link) : BNode(link) {}

BSymLink::~BSymLink() = default;

// Returns the full length of the link even when the buffer is too small, so a caller can notice
// truncation: with size 4 and the link "abcdef" the buffer gets "abc" and the result is 6.
ssize_t BSymLink::ReadLink(char* buffer, size_t size) {
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    char text[PATH_MAX];
    // An empty path reads the link the O_PATH descriptor holds.
    const ssize_t length = readlinkat(Descriptor(), "", text, sizeof(text));
    // These two errors are what a descriptor of something other than a link gives.
    if (length < 0)
        return errno == ENOENT || errno == EINVAL ? B_BAD_VALUE : status_from_errno(errno);
    if (size > 0) {
        const size_t copied = std::min(static_cast<size_t>(length), size - 1);
        memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return length;
}

ssize_t BSymLink::MakeLinkedPath(const char* dirPath, BPath* path) {
    if (dirPath == nullptr || path == nullptr)
        return B_BAD_VALUE;
    char text[PATH_MAX];
    const ssize_t length = ReadLink(text, sizeof(text));
    if (length < 0)
        return length;
    // ReadLink has terminated text, so even an empty link can be tested here. A relative target is
    // taken from dirPath, the folder that holds the link.
    const status_t status = text[0] == '/' ? path->SetTo(text) : path->SetTo(dirPath, text);
    if (status != B_OK)
        return status;
    return static_cast<ssize_t>(strlen(path->Path()));
}

ssize_t BSymLink::MakeLinkedPath(const BDirectory* dir, BPath* path) {
    if (dir == nullptr || path == nullptr)
        return B_BAD_VALUE;
    if (dir->InitCheck() != B_OK)
        return dir->InitCheck();
    return MakeLinkedPath(dir->PathString().c_str(), path);
}

bool BSymLink::IsAbsolute() {
    char text[PATH_MAX];
    // The length test comes first because text is not filled in when ReadLink fails.
    return ReadLink(text, sizeof(text)) > 0 && text[0] == '/';
}
