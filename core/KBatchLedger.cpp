/*
 * Settles who frees the rows of a batch sent without waiting for a reply. Record files the row
 * pointers under a new id and writes that id into the batch; whichever of Take and DropFor removes
 * the entry first gets the rows, under one lock.
 */
#include "KBatchLedger.h"

#include <Message.h>

#include <map>
#include <mutex>

namespace {

constexpr const char* kLedgerField = "ledger";

struct Entry {
    BMessenger target;
    std::vector<void*> items;
};

struct Ledger {
    std::mutex lock;
    std::map<int64, Entry> open;
    int64 next = 1;
};

Ledger& ledger() {
    static Ledger* instance = new Ledger; // lives as long as the process
    return *instance;
}

} // namespace

void KBatchLedger::Record(const BMessenger& target, BMessage* batch) {
    Entry entry{target, {}};
    void* item = nullptr;
    for (int32 i = 0; batch->FindPointer("items", i, &item) == B_OK; i++)
        entry.items.push_back(item);
    Ledger& book = ledger();
    std::lock_guard<std::mutex> guard(book.lock);
    const int64 id = book.next++;
    book.open.emplace(id, std::move(entry));
    // A leftover id would stay first in the field, and Take reads the first.
    batch->RemoveName(kLedgerField);
    batch->AddInt64(kLedgerField, id);
}

bool KBatchLedger::Take(const BMessage* batch) {
    int64 id = 0;
    if (batch == nullptr || batch->FindInt64(kLedgerField, &id) != B_OK)
        return true;
    Ledger& book = ledger();
    std::lock_guard<std::mutex> guard(book.lock);
    // False means the entry was already taken or dropped: these rows must not be touched.
    return book.open.erase(id) > 0;
}

std::vector<void*> KBatchLedger::DropFor(const BMessenger& target) {
    std::vector<void*> items;
    Ledger& book = ledger();
    std::lock_guard<std::mutex> guard(book.lock);
    for (auto it = book.open.begin(); it != book.open.end();) {
        if (it->second.target == target) {
            items.insert(items.end(), it->second.items.begin(), it->second.items.end());
            it = book.open.erase(it);
        } else {
            ++it;
        }
    }
    return items;
}
