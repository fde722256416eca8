// KNameIndex<T>: the children of one folder of a volume tree by name.
//
// An open-addressing table of (hash, name, value) rows in one array: a
// folder of a hundred thousand children is looked up and filled without an
// allocation per child and mostly without touching the children themselves,
// which keeps a large folder about as fast per child as a small one. The
// names are views of text that the values own and that outlives their rows;
// the first value stored under a name is the one found.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

template <class T> class KNameIndex {
public:
    // The value stored under name, or NULL.
    T* Find(std::string_view name) const {
        if (fRows.empty())
            return nullptr;
        size_t hash = std::hash<std::string_view>()(name);
        size_t mask = fRows.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Row& row = fRows[at];
            if (row.value == nullptr)
                return nullptr;
            if (row.hash == hash && row.name == name)
                return row.value;
        }
    }

    // Stores value under name unless the name is there already.
    void Insert(std::string_view name, T* value) {
        if (value == nullptr)
            return;
        if ((fCount + 1) * 2 > fRows.size())
            Grow();
        size_t hash = std::hash<std::string_view>()(name);
        if (Place(hash, name, value))
            fCount++;
    }

    void Clear() {
        fRows.clear();
        fRows.shrink_to_fit();
        fCount = 0;
    }

    size_t Count() const { return fCount; }

private:
    struct Row {
        size_t hash = 0;
        std::string_view name;
        T* value = nullptr;
    };

    bool Place(size_t hash, std::string_view name, T* value) {
        size_t mask = fRows.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Row& row = fRows[at];
            if (row.value == nullptr) {
                row = Row{hash, name, value};
                return true;
            }
            if (row.hash == hash && row.name == name)
                return false;
        }
    }

    void Grow() {
        std::vector<Row> old;
        old.swap(fRows);
        fRows.resize(old.empty() ? 16 : old.size() * 2);
        for (const Row& row : old) {
            if (row.value != nullptr)
                Place(row.hash, row.name, row.value);
        }
    }

    std::vector<Row> fRows; // a power of two in size, at most half full
    size_t fCount = 0;
};
