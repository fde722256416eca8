/*
 * Remembers in bounded memory where nodes were seen, so that a node number can be turned back into
 * a path. Nodes are hashed onto shards with one lock each, and a full shard evicts its oldest
 * insertions. Files move without notice, so Find checks the disk before it answers.
 */
#include "NodePathTable.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace BPrivate {

NodePathTable& NodePathTable::Default() {
    static NodePathTable table;
    return table;
}

// Rounds up so the shards together hold at least the capacity: with 8 shards, 100 gives (100 + 7)
// / 8 = 13 each.
NodePathTable::NodePathTable(size_t capacity)
    : fShardCapacity(std::max<size_t>(1, (capacity + kShards - 1) / kShards)) {}

NodePathTable::Shard& NodePathTable::ShardOf(const node_ref& node) {
    return fShards[std::hash<node_ref>()(node) % kShards];
}

void NodePathTable::Remember(const node_ref& node, const std::string& path) {
    if (node.device < 0 || node.node < 0 || path.empty() || path[0] != '/')
        return;
    Shard& shard = ShardOf(node);
    std::lock_guard<std::mutex> lock(shard.lock);
    auto [it, inserted] = shard.paths.try_emplace(node, path);
    // An update replaces the path but keeps the node's place in the eviction order.
    if (!inserted) {
        it->second = path;
        return;
    }
    shard.order.push_back(node);
    while (shard.paths.size() > fShardCapacity && !shard.order.empty()) {
        shard.paths.erase(shard.order.front());
        shard.order.pop_front();
    }
    // Entries erased by Find leave stale names in the order; keep it bounded.
    if (shard.order.size() > 2 * fShardCapacity) {
        std::deque<node_ref> live;
        for (const node_ref& ref : shard.order) {
            if (shard.paths.count(ref) != 0)
                live.push_back(ref);
        }
        shard.order.swap(live);
    }
}

bool NodePathTable::Find(const node_ref& node, std::string* path) {
    Shard& shard = ShardOf(node);
    std::string known;
    {
        std::lock_guard<std::mutex> lock(shard.lock);
        auto it = shard.paths.find(node);
        if (it == shard.paths.end())
            return false;
        // Copied so that lstat, which can be slow, runs without the lock.
        known = it->second;
    }
    struct stat st;
    if (lstat(known.c_str(), &st) != 0 || static_cast<node_t>(st.st_ino) != node.node ||
        device_for_st_dev(st.st_dev) != node.device) {
        std::lock_guard<std::mutex> lock(shard.lock);
        auto it = shard.paths.find(node);
        // Another thread may have stored a newer path during the lstat; that one is kept.
        if (it != shard.paths.end() && it->second == known)
            shard.paths.erase(it);
        return false;
    }
    *path = known;
    return true;
}

size_t NodePathTable::Count() {
    size_t count = 0;
    for (Shard& shard : fShards) {
        std::lock_guard<std::mutex> lock(shard.lock);
        count += shard.paths.size();
    }
    return count;
}

} // namespace BPrivate
