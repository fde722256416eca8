/*
 * Replaces the cached set with the attributes of one node, passing each one that is readable and
 * within kMaxAttrSize to AddData with its type and bytes.
 */
#include <KAttrCache.h>

#include <Node.h>
#include <fs_attr.h>

#include <vector>

KAttrCache::KAttrCache() = default;

status_t KAttrCache::CacheAttr(const entry_ref* ref) {
    // Emptied before the checks, so a failed call leaves nothing of an earlier node behind.
    MakeEmpty();
    if (ref == nullptr)
        return B_BAD_VALUE;
    BNode node(ref);
    status_t result = node.InitCheck();
    if (result != B_OK)
        return result;
    char name[B_ATTR_NAME_LENGTH];
    std::vector<char> data;
    while (node.GetNextAttrName(name) == B_OK) {
        attr_info info;
        // One unreadable or oversized attribute is skipped without ending the loop or changing the
        // result.
        if (node.GetAttrInfo(name, &info) != B_OK || info.size < 0 || info.size > kMaxAttrSize)
            continue;
        data.resize(static_cast<size_t>(info.size));
        const ssize_t read = node.ReadAttr(name, info.type, 0, data.data(), data.size());
        if (read < 0)
            continue;
        AddData(name, info.type, data.data(), read, false);
    }
    return B_OK;
}
