// KOutlineListJob: the listing job of one folder of an outline entry list.
//
// Rows are made on the worker thread from the entry alone (no stat, no icon:
// those are read when a row is first drawn), so a large folder costs one
// allocation per row here.
#pragma once

#include <KContentsJob.h>
#include <Mime.h>

#include <memory>

class KEntryPrefetch;

// Posted to the view after K_FEED_DONE, with the template's int32
// "momentum" and int64 "listing": which listing ended, so the view can let
// go of the folder of a listing it no longer wants.
enum : uint32 {
    K_LISTING_ENDED = 'kOLe',
};

class KOutlineListJob : public KContentsJob {
public:
    KOutlineListJob(const BMessenger& target, BMessage* batchTemplate, KPureEntry* folder,
                    icon_size size, int32 level, bool foldersOnly, int32 batchSize);
    ~KOutlineListJob() override;

    // A new KDirectoryEntryItem, or NULL for a non-folder in folders-only mode.
    void* MakeItem(entry_ref* ref, KPureEntry* entry) override;
    void FreeItem(void* item) override;
    int32 Start() override;

private:
    icon_size fIconSize;
    int32 fLevel;
    bool fFoldersOnly;
    BMessenger fTarget;
    BMessage fEnded;
    std::unique_ptr<KEntryPrefetch> fPrefetch; // during Start, for a large local folder
};
