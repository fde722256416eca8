#include "NodePathTable.h"

#include <sys/stat.h>

namespace BPrivate {

NodePathTable& NodePathTable::Default() {
    static NodePathTable table;
    return table;
}

NodePathTable::NodePathTable(size_t capacity) : fCapacity(capacity > 0 ? capacity : 1) {}

void NodePathTable::Remember(const node_ref& node, const std::string& path) {
    if (node.device < 0 || node.node < 0 || path.empty() || path[0] != '/')
        return;
    std::lock_guard<std::mutex> lock(fLock);
    auto [it, inserted] = fPaths.try_emplace(node, path);
    if (!inserted) {
        it->second = path;
        return;
    }
    fOrder.push_back(node);
    while (fPaths.size() > fCapacity && !fOrder.empty()) {
        fPaths.erase(fOrder.front());
        fOrder.pop_front();
    }
    // Entries erased by Find leave stale names in the order; keep it bounded.
    if (fOrder.size() > 2 * fCapacity) {
        std::deque<node_ref> live;
        for (const node_ref& ref : fOrder) {
            if (fPaths.count(ref) != 0)
                live.push_back(ref);
        }
        fOrder.swap(live);
    }
}

bool NodePathTable::Find(const node_ref& node, std::string* path) {
    std::string known;
    {
        std::lock_guard<std::mutex> lock(fLock);
        auto it = fPaths.find(node);
        if (it == fPaths.end())
            return false;
        known = it->second;
    }
    struct stat st;
    if (lstat(known.c_str(), &st) != 0 || static_cast<node_t>(st.st_ino) != node.node ||
        device_for_st_dev(st.st_dev) != node.device) {
        std::lock_guard<std::mutex> lock(fLock);
        auto it = fPaths.find(node);
        if (it != fPaths.end() && it->second == known)
            fPaths.erase(it);
        return false;
    }
    *path = known;
    return true;
}

size_t NodePathTable::Count() {
    std::lock_guard<std::mutex> lock(fLock);
    return fPaths.size();
}

} // namespace BPrivate
