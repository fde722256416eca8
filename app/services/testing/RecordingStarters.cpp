/*
 * Swaps three recording lambdas into KDropStarters and holds the functions they replaced until the
 * destructor puts them back. Each lambda hands its label, the refs and the target's name to
 * Record, which replaces the last record under the lock and reports B_OK, so the dropping code
 * sees a successful start.
 */
#include "RecordingStarters.h"

#include <Entry.h>
#include <Message.h>

#include "KPureEntry.h"

RecordingStarters::RecordingStarters() {
    // The lambdas capture this, so no start may still be running when the object goes, and nested
    // recorders must be destroyed in reverse order.
    fMove = KDropStarters::SetMoveStarter([this](BMessage& refs, KPureEntry* target) {
        return Record("move", refs, target->Name());
    });
    fCopy = KDropStarters::SetCopyStarter([this](BMessage& refs, KPureEntry* target) {
        return Record("copy", refs, target->Name());
    });
    fLaunch = KDropStarters::SetLauncher([this](const entry_ref& application, BMessage& refs) {
        return Record("launch", refs, application.name);
    });
}

RecordingStarters::~RecordingStarters() {
    KDropStarters::SetMoveStarter(std::move(fMove));
    KDropStarters::SetCopyStarter(std::move(fCopy));
    KDropStarters::SetLauncher(std::move(fLaunch));
}

RecordingStarters::Started RecordingStarters::Last() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fLast;
}

status_t RecordingStarters::Record(const char* starter, const BMessage& refs, const char* target) {
    std::lock_guard<std::mutex> guard(fLock);
    // The count is taken before the record is reset: a third start clears the names of the second
    // but stores 3.
    const int32 count = fLast.count + 1;
    fLast = Started();
    fLast.starter = starter;
    fLast.target = target != nullptr ? target : "";
    fLast.count = count;
    entry_ref ref;
    for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++) {
        fLast.refs.push_back(ref);
        fLast.names.push_back(ref.name != nullptr ? ref.name : "");
    }
    return B_OK;
}
