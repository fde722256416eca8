// KEntryPrefetch: resolves the entries of one local folder on a few helper
// threads ahead of a listing that walks the same folder.
//
// Resolving an entry (stat, type, plug-in check) is most of a listing's
// cost; the listing asks for each name in turn and takes the entry a helper
// made, or resolves it itself when no helper has reached it. Each entry is
// resolved once: a slot is claimed by whoever comes first. The entries of a
// burst of creation notices are resolved the same way, from their refs.
#pragma once

#include <EntryRef.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class KPureEntry;

class KEntryPrefetch {
public:
    // Reads the folder's names now; helpers start at once. Nothing is done
    // for a folder that cannot be read.
    KEntryPrefetch(const entry_ref& folder, int helpers);
    // Resolves the entries of refs (names of one folder, each once); with
    // existing, an entry that is not there any more resolves to nothing.
    KEntryPrefetch(std::vector<entry_ref> refs, int helpers, bool existing);
    // Stops and joins the helpers; releases the entries nobody took.
    ~KEntryPrefetch();

    KEntryPrefetch(const KEntryPrefetch&) = delete;
    KEntryPrefetch& operator=(const KEntryPrefetch&) = delete;

    // The entry of ref (one reference, now the caller's), or NULL when ref
    // is not one of the folder's names read at start (the caller resolves
    // it then) or it resolved to nothing.
    KPureEntry* Take(const entry_ref& ref, bool* known);
    size_t Count() const { return fCount; }

    // Below this many entries the helper threads cost more than they save.
    static constexpr size_t kWorthFrom = 64;
    // The helpers worth starting on this machine (0 on a single core).
    static int Helpers();

private:
    enum : int { kFree = 0, kClaimed = 1, kReady = 2, kTaken = 3 };
    struct Slot {
        entry_ref ref;
        std::atomic<int> state{kFree};
        KPureEntry* entry = nullptr; // one reference while ready
    };

    void StartHelpers(std::vector<entry_ref> refs, int helpers);
    void Help();
    KPureEntry* Resolve(entry_ref* ref) const;

    std::unique_ptr<Slot[]> fSlots;
    size_t fCount = 0;
    std::unordered_map<std::string, size_t> fIndex;
    std::atomic<size_t> fNext{0};
    std::atomic<bool> fQuit{false};
    bool fExisting = false;
    std::vector<std::thread> fHelpers;
};
