#include "KContentsJob.h"

#include <KBatchLedger.h>

#include <KPureEntry.h>

#include <AppDefs.h>
#include <NodeMonitor.h>
#include <OS.h>

KContentsJob::KContentsJob(const BMessenger& target, BMessage* batchTemplate, KPureEntry* folder,
                           int32 batchSize)
    : KEncapsuledEntry(folder), fTarget(target),
      fTemplate(batchTemplate != nullptr ? *batchTemplate : BMessage(K_FEED_ITEMS)),
      fBatch(fTemplate), fBatchSize(batchSize > 0 ? batchSize : 1) {}

// Start always leaves the batch empty (sent, or its rows freed), and a job
// that never ran made no rows, so nothing is left to free here; FreeItem,
// the subclass's, could not be called from here anyway.
KContentsJob::~KContentsJob() = default;

bool KContentsJob::Continue() {
    return !fStop;
}

void KContentsJob::SendItem(entry_ref* ref, KPureEntry* entry) {
    // A volume that ignores Continue must not make rows nobody will take.
    if (fStop)
        return;
    void* item = MakeItem(ref, entry);
    if (item == nullptr)
        return;
    if (fBatch.AddPointer("items", item) != B_OK) {
        FreeItem(item);
        return;
    }
    fCount++;
    if (fCount < fBatchSize)
        return;
    FlushBatch(true);
}

void KContentsJob::FlushBatch(bool synchronous) {
    if (synchronous) {
        BMessage reply;
        status_t status = fTarget.SendMessage(&fBatch, &reply);
        if (status != B_OK || reply.what == B_NO_REPLY) {
            // The view never saw this batch (a looper that quits answers
            // what it leaves unread with B_NO_REPLY): its rows are still ours.
            FreeBatchItems(&fBatch);
            fStop = true;
        } else if (reply.what == K_FEED_STOP) {
            // The view refused the batch and deleted its rows.
            fStop = true;
        }
        if (fStop)
            UndoWatch();
    } else {
        // Not waiting means not knowing whether the view reads it: the
        // ledger says who frees the rows.
        KBatchLedger::Record(fTarget, &fBatch);
        if (fTarget.SendMessage(&fBatch, static_cast<BHandler*>(nullptr)) != B_OK &&
            KBatchLedger::Take(&fBatch))
            FreeBatchItems(&fBatch);
    }
    ResetBatch();
}

void KContentsJob::FreeBatchItems(BMessage* batch) {
    void* item = nullptr;
    for (int32 i = 0; batch->FindPointer("items", i, &item) == B_OK; i++)
        FreeItem(item);
    batch->RemoveName("items");
}

void KContentsJob::ResetBatch() {
    fBatch = fTemplate;
    fCount = 0;
}

void KContentsJob::UndoWatch() {
    KPureEntry* folder = Entry();
    if (!fWatching || folder == nullptr)
        return;
    fWatching = false;
    // Only this folder's watch for the view is taken back: the view may be
    // watching its new folder through the same messenger already.
    if (folder->Handler() != nullptr)
        folder->StopWatching(fTarget);
    else
        folder->WatchNode(B_STOP_WATCHING, fTarget);
}

int32 KContentsJob::Start() {
    bigtime_t interval = 0;
    if (get_click_speed(&interval) != B_OK || interval < 0)
        interval = 0;
    const bigtime_t listAt = system_time() + interval / 2;

    fStop = false;
    ResetBatch();
    status_t result = B_ERROR;
    KPureEntry* folder = Entry();
    // Watching before the folder is read means a change made while it is
    // read still reaches the view. Setting the watch up (a large folder's
    // names are walked) is done in the wait that lets a double-click end,
    // so it delays the listing only when it takes longer than that.
    if (folder != nullptr)
        fWatching = folder->WatchNode(B_WATCH_DIRECTORY, fTarget) == B_OK;
    const bigtime_t left = listAt - system_time();
    if (left > 0)
        snooze(left);
    if (folder != nullptr)
        result = folder->Explore(this);

    if (fCount > 0 && !fStop)
        FlushBatch(false);
    else if (fCount > 0)
        FreeBatchItems(&fBatch);
    ResetBatch();

    BMessage done(K_FEED_DONE);
    done.AddInt32("error", result);
    entry_ref ref;
    if (folder != nullptr && folder->GetRef(&ref) == B_OK)
        done.AddRef("dir", &ref);
    fTarget.SendMessage(&done, static_cast<BHandler*>(nullptr));
    return 0;
}
