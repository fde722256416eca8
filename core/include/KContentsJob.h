// KContentsJob: the background listing of one folder for one view.
//
// The job runs once on a job-team worker: it starts watching the folder for
// the view, lets the folder entry list its children into the job, turns each
// child into a row through the subclass's MakeItem (off the window thread) and
// posts the rows in K_FEED_ITEMS batches. Full batches are sent
// synchronously, so a slow view slows the listing and a view that changed
// folder stops the job by answering K_FEED_STOP. The watch is started before
// the folder is read, during the job's initial wait, so that no change made
// during the listing is lost (the view drops duplicates); it is taken back
// when the view refused a batch. Rows of a batch that never reached the view
// are handed back to FreeItem; a view takes the rows of a batch through
// KBatchLedger::Take and frees those still on their way when it goes.
#pragma once

#include <KContents.h>
#include <KEncapsuledEntry.h>
#include <KJob.h>

#include <Message.h>
#include <Messenger.h>
#include <SupportDefs.h>

// The listing protocol.
enum : uint32 {
    // The template's fields (int32 "momentum", the view's listing generation,
    // and whatever else the view asked for), then one pointer "items" per row
    // in listing order.
    K_FEED_ITEMS = 'kFad',
    // int32 "error": the listing's result (B_OK when the folder was listed);
    // entry_ref "dir": the folder. Sent after the last batch.
    K_FEED_DONE = 'kFxx',
    // The view's reply to a batch it will not take; the job stops.
    K_FEED_STOP = 0xFFFFFFFF,
};

class KContentsJob : public KContents, public KJob, public KEncapsuledEntry {
public:
    // The template is copied (NULL gives an empty K_FEED_ITEMS template); the
    // folder is held for the job's life. batchSize below 1 counts as 1.
    KContentsJob(const BMessenger& target, BMessage* batchTemplate, KPureEntry* folder,
                 int32 batchSize);
    ~KContentsJob() override;

    KContentsJob(const KContentsJob&) = delete;
    KContentsJob& operator=(const KContentsJob&) = delete;

    // KContents: called by the folder's Explore on the worker thread.
    void SendItem(entry_ref* ref, KPureEntry* entry) override;
    bool Continue() override;

    // The row for one child, made on the worker thread; NULL leaves the
    // child out (it does not count towards the batch).
    virtual void* MakeItem(entry_ref* ref, KPureEntry* entry) = 0;
    // Frees a row that MakeItem made but that never reached the view.
    virtual void FreeItem(void* item) = 0;

    // KJob body: watch during the wait, list, last batch, end message.
    int32 Start() override;

    // True once the view refused a batch or could not be reached.
    bool Stopped() const { return fStop; }

private:
    void FlushBatch(bool synchronous);
    void FreeBatchItems(BMessage* batch);
    void ResetBatch();
    void UndoWatch();

    BMessenger fTarget;
    BMessage fTemplate;
    BMessage fBatch;
    int32 fCount = 0;
    int32 fBatchSize = 1;
    bool fStop = false;
    bool fWatching = false;
};
