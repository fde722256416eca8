// NodePathTable: where recently seen nodes that are not folders live.
//
// watch_node gets a bare node_ref, and Linux cannot open a node by number;
// folders are found in the folder table of EntryRef.h, other nodes here. The
// storage kit records a node's path whenever it hands out the node's node_ref,
// so the table holds what a program can have asked about lately. It is
// bounded (the oldest entries go first) and a path is only believed after a
// stat shows it still names that node. Listings record nodes from several
// threads at once, so the table is split into shards by node, each with its
// own lock and its share of the capacity.
#pragma once

#include <EntryRef.h>

#include <array>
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
    static constexpr size_t kShards = 16;

    struct Shard {
        std::mutex lock;
        std::unordered_map<node_ref, std::string> paths;
        std::deque<node_ref> order; // oldest first; may name forgotten nodes
    };

    Shard& ShardOf(const node_ref& node);

    size_t fShardCapacity;
    std::array<Shard, kShards> fShards;
};

} // namespace BPrivate
