#include "OutlineListJob.h"

#include <KActualEntry.h>
#include <KPureEntry.h>

#include "DirectoryEntryItem.h"
#include "EntryPrefetch.h"

KOutlineListJob::KOutlineListJob(const BMessenger& target, BMessage* batchTemplate,
                                 KPureEntry* folder, icon_size size, int32 level, bool foldersOnly,
                                 int32 batchSize)
    : KContentsJob(target, batchTemplate, folder, batchSize), fIconSize(size), fLevel(level),
      fFoldersOnly(foldersOnly), fTarget(target), fEnded(K_LISTING_ENDED) {
    // Both numbers are copied from the batch template so that the closing message carries the same
    // marks as the batches. A null template or an absent field leaves 0.
    int32 generation = 0;
    int64 listing = 0;
    if (batchTemplate != nullptr) {
        batchTemplate->FindInt32("momentum", &generation);
        batchTemplate->FindInt64("listing", &listing);
    }
    fEnded.AddInt32("momentum", generation);
    fEnded.AddInt64("listing", listing);
}

int32 KOutlineListJob::Start() {
    KPureEntry* folder = Entry();
    entry_ref ref;
    const int helpers = KEntryPrefetch::Helpers();
    // Only a plain local folder is read here as well; a volume lists itself.
    if (helpers > 0 && folder != nullptr && dynamic_cast<KActualEntry*>(folder) != nullptr &&
        !folder->IsRoot() && folder->IsDirectory() && folder->GetRef(&ref) == B_OK) {
        fPrefetch = std::make_unique<KEntryPrefetch>(ref, helpers);
        if (fPrefetch->Count() < KEntryPrefetch::kWorthFrom)
            fPrefetch.reset();
    }
    const int32 result = KContentsJob::Start();
    fPrefetch.reset();
    fTarget.SendMessage(&fEnded, static_cast<BHandler*>(nullptr));
    return result;
}

KOutlineListJob::~KOutlineListJob() = default;

void* KOutlineListJob::MakeItem(entry_ref* ref, KPureEntry* entry) {
    if (ref == nullptr)
        return nullptr;
    // A local listing hands only the reference: the row resolves the entry,
    // which is what tells a folder from a file.
    KPureEntry* prefetched = nullptr;
    bool known = false;
    if (entry == nullptr && fPrefetch != nullptr)
        prefetched = fPrefetch->Take(*ref, &known);
    // When the prefetch knows the reference, its answer is used even if that is null. Otherwise
    // the caller's entry goes to the row.
    auto* row = new KDirectoryEntryItem(ref, known ? prefetched : entry, fIconSize, fLevel);
    // Take() leaves one reference with this method, given back only after the row has been built
    // from the entry.
    if (prefetched != nullptr)
        prefetched->Release();
    // An entry that could not be resolved counts as no folder here and gets no row.
    if (fFoldersOnly && (row->Entry() == nullptr || !row->Entry()->HasContents())) {
        delete row;
        return nullptr;
    }
    return row;
}

// The cast must name the exact type MakeItem() returned, since a void pointer carries no type to
// adjust from.
void KOutlineListJob::FreeItem(void* item) {
    delete static_cast<KDirectoryEntryItem*>(item);
}
