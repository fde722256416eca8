// NodePathTable: where recently seen nodes that are not folders live.
//
// watch_node gets a bare node_ref, and Linux cannot open a node by number;
// folders are found in the folder table of EntryRef.h, other nodes here. The
// storage kit records a node's path whenever it hands out the node's node_ref,
// so the table holds what a program can have asked about lately. It is
// bounded (the oldest entries go first) and a path is only believed after a
// stat shows it still names that node.
#pragma once

#include <EntryRef.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace BPrivate {

class NodePathTable {
public:
    static NodePathTable& Default();

    explicit NodePathTable(size_t capacity = 4096);

    void Remember(const node_ref& node, const std::string& path);
    // The recorded path when it still names node (links not followed).
    bool Find(const node_ref& node, std::string* path);
    size_t Count();

private:
    std::mutex fLock;
    size_t fCapacity;
    std::unordered_map<node_ref, std::string> fPaths;
    std::deque<node_ref> fOrder; // oldest first; may name forgotten nodes
};

} // namespace BPrivate
