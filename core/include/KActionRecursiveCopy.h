// KActionRecursiveCopy: the "copy" thread behind the user's copies (drops,
// pastes, the copy command): files, folder trees and lists of entries, from
// any volume to any volume.
//
// Entries still to copy wait in one pending list. A folder's children are
// appended at its end and consumed from the index where they begin; a
// sub-folder's own children follow them and are gone again when it is done,
// so a sub-folder is copied whole, in listing order, before the next entry of
// its parent. A child of a local folder is kept by its reference alone (it
// always resolves to a local entry, and making one per file would cost more
// than copying a small file); any other entry is held once. Progress goes to a window as K_FEEDBACK
// messages; on an error the thread reports and suspends itself until the window resumes it (go on)
// or asks it to quit. No copy destroys data: a target file is written under a temporary name and
// renamed only when complete, copies of an entry onto itself or of a folder into itself are
// refused, and a file that fails leaves nothing behind. Every job-done carries the count of failed
// files so far in the int32 field "failed_count"; a file copied without some
// of its attributes is reported before its job-done and kept in
// AttributeLosses.
#pragma once

#include <EntryRef.h>
#include <KAttributeLoss.h>
#include <KContents.h>
#include <KFeedBack.h>
#include <KThread.h>

#include <memory>
#include <vector>

class BMessage;
class KBuffer;
class KCopyControl;
class KDataAccess;
class KPureEntry;

class KActionRecursiveCopy : public KThread, public KContents {
public:
    // Keeps its own copy of feedback; NULL aims the reports nowhere.
    explicit KActionRecursiveCopy(KFeedBack* feedback);
    // Stops a running copy (cooperatively) and waits for it.
    ~KActionRecursiveCopy() override;

    int32 ThreadFunc(void* data) override;
    // Drops the sides, the buffer and every pending entry; mode 0.
    void Reset() override;

    // One step: a file (mode 1) or a folder (mode 2). B_NOT_ALLOWED for a
    // copy onto itself or into itself; B_ERROR when a side is missing.
    status_t SetTo(entry_ref* source, entry_ref* target);
    status_t SetTo(entry_ref* source, KPureEntry* target);
    // Every "refs" entry of message into folder (mode 3); announces one job
    // per reference that resolves, plus one for the whole list.
    status_t SetTo(BMessage* refs, KPureEntry* folder);
    // For a file step: negotiation, buffer and job announcement.
    status_t Init();
    // Spawns the thread "copy" and starts it.
    status_t Run();

    // KContents: children of the folder being explored join the pending list.
    void SendItem(entry_ref* ref, KPureEntry* entry) override;
    bool Continue() override;

    // From the window's thread: pause at the next check; stop (the thread
    // wakes from a wait, aborts what it does, sends its job-done and ends).
    void SuspendRequested();
    void QuitRequested();

    int32 Mode() const { return fMode; }
    int32 CountPending() const;
    int32 CountFailed() const;
    // The files copied so far without some of their source's attributes,
    // each with the reason; from any thread. A move asks before it removes
    // such a file's source.
    std::vector<KAttributeLoss> AttributeLosses() const;

protected:
    status_t Check(status_t status, const char* text);
    void Error(const char* text);
    void Progress(int64 bytes);
    void Done();

private:
    status_t CopyCurrentFile();
    status_t ExploreCurrentFile();
    status_t CopyCurrentFileList();
    // Releases the pending entries from index start on, each a failed job.
    void DropPendingFrom(int32 start);

    std::unique_ptr<KCopyControl> fControl;
    entry_ref fSource;
    entry_ref fTarget;
    std::unique_ptr<KDataAccess> fReader;
    std::unique_ptr<KDataAccess> fWriter;
    std::unique_ptr<KBuffer> fBuffer;
    int32 fMode = 0;
    struct Pending {
        entry_ref ref;
        KPureEntry* entry; // held once; NULL for a child of a local folder
    };
    void AddPending(const entry_ref& ref, KPureEntry* entry);

    std::vector<Pending> fPending;
    int32 fFirstPending = -1;
};
