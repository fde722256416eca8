// BSymLink: a symbolic link node, held without following it.
#pragma once

#include <Node.h>

class BPath;

class BSymLink : public BNode {
public:
    BSymLink();
    BSymLink(const entry_ref* ref);
    BSymLink(const BEntry* entry);
    BSymLink(const char* path);
    BSymLink(const BDirectory* dir, const char* path);
    BSymLink(const BSymLink& link);
    ~BSymLink() override;

    // The link's text, NUL-terminated when it fits; answers its length.
    // B_BAD_VALUE when the node is not a link.
    ssize_t ReadLink(char* buffer, size_t size);
    // The path the link names, taken relative to dirPath (or dir) when the
    // link is relative. Answers the path's length or a negative status.
    ssize_t MakeLinkedPath(const char* dirPath, BPath* path);
    ssize_t MakeLinkedPath(const BDirectory* dir, BPath* path);
    bool IsAbsolute();
};
