// KAttrCache: every attribute of one node, read into a message field each.
#pragma once

#include <Message.h>

class KAttrCache : public BMessage {
public:
    // The largest attribute value that is cached; larger ones are skipped.
    static constexpr off_t kMaxAttrSize = 16 * 1024 * 1024;

    KAttrCache();

    // Empties the message, then adds one field per attribute (its name, type
    // and data). The node's open error, else B_OK.
    status_t CacheAttr(const entry_ref* ref);
};
