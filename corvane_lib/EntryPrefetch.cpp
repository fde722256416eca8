/*
 * Resolves the entries of a folder or a given list ahead of use, on helper threads. StartHelpers
 * fills the slots and the name index before any thread starts. Help and Take then compete for each
 * slot through its atomic state, which goes from kFree through kClaimed and kReady to kTaken, or
 * straight from kFree to kTaken. A resolved entry holds one reference, which Take hands to its
 * caller; the destructor releases those left in ready slots.
 */
#include "EntryPrefetch.h"

#include <Directory.h>
#include <KEncapsuledEntry.h>
#include <KPureEntry.h>
#include <OS.h>

#include <algorithm>

KEntryPrefetch::KEntryPrefetch(const entry_ref& folder, int helpers) {
    BDirectory directory(&folder);
    if (directory.InitCheck() != B_OK)
        return;
    std::vector<entry_ref> refs;
    entry_ref ref;
    while (directory.GetNextRef(&ref) == B_OK)
        refs.push_back(ref);
    StartHelpers(std::move(refs), helpers);
}

KEntryPrefetch::KEntryPrefetch(std::vector<entry_ref> refs, int helpers, bool existing)
    : fExisting(existing) {
    StartHelpers(std::move(refs), helpers);
}

int KEntryPrefetch::Helpers() {
    const unsigned cores = std::thread::hardware_concurrency();
    // One core is left for the caller: 8 cores give min(7, 4) = 4 helpers, 2 give 1, and 1 or an
    // unknown count (0) gives none.
    return cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
}

void KEntryPrefetch::StartHelpers(std::vector<entry_ref> refs, int helpers) {
    fCount = refs.size();
    fSlots = std::make_unique<Slot[]>(fCount);
    fIndex.reserve(fCount);
    for (size_t i = 0; i < fCount; ++i) {
        fSlots[i].ref = refs[i];
        // When a name comes twice, emplace keeps the first index, so Take never reaches the later
        // slot.
        fIndex.emplace(refs[i].name != nullptr ? refs[i].name : "", i);
    }
    for (int i = 0; i < helpers && fCount > 0; ++i)
        fHelpers.emplace_back([this] { Help(); });
}

KEntryPrefetch::~KEntryPrefetch() {
    fQuit.store(true, std::memory_order_release);
    // Helpers write to the slots, so they must all have ended before the entries are released.
    for (std::thread& helper : fHelpers)
        helper.join();
    for (size_t i = 0; i < fCount; ++i) {
        if (fSlots[i].state.load(std::memory_order_acquire) == kReady && fSlots[i].entry)
            fSlots[i].entry->Release();
    }
}

KPureEntry* KEntryPrefetch::Resolve(entry_ref* ref) const {
    KEncapsuledEntry holder(ref);
    KPureEntry* entry = holder.Entry();
    if (entry == nullptr)
        return nullptr;
    // An entry that resolved to a node was there a moment ago; a link to
    // nothing has none and is looked at again.
    node_ref node;
    if (fExisting && (entry->GetNodeRef(&node) != B_OK || node.node < 0) && !entry->Exists())
        return nullptr;
    // The holder goes out of scope at the return, so the result needs a reference of its own.
    entry->Acquire();
    return entry;
}

void KEntryPrefetch::Help() {
    while (!fQuit.load(std::memory_order_acquire)) {
        const size_t i = fNext.fetch_add(1, std::memory_order_relaxed);
        if (i >= fCount)
            return;
        Slot& slot = fSlots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel))
            continue;
        slot.entry = Resolve(&slot.ref);
        // The release order lets a thread that reads kReady see the entry stored just before.
        slot.state.store(kReady, std::memory_order_release);
    }
}

// Null with known true means the entry did not resolve or was taken already; with known false the
// ref has no slot to be found here.
KPureEntry* KEntryPrefetch::Take(const entry_ref& ref, bool* known) {
    *known = false;
    if (ref.name == nullptr)
        return nullptr;
    const auto found = fIndex.find(ref.name);
    if (found == fIndex.end() || !(fSlots[found->second].ref == ref))
        return nullptr;
    *known = true;
    Slot& slot = fSlots[found->second];
    int expected = kFree;
    // A slot no helper has reached is resolved on the calling thread instead of being waited for.
    if (slot.state.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel))
        return Resolve(&slot.ref);
    // A helper has it: it is ready in a moment.
    while (slot.state.load(std::memory_order_acquire) == kClaimed)
        std::this_thread::yield();
    expected = kReady;
    if (!slot.state.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel))
        return nullptr; // taken before: a name the folder listed twice
    KPureEntry* entry = slot.entry;
    slot.entry = nullptr;
    return entry;
}
