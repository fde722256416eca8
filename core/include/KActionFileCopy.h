// KActionFileCopy: a "copy" thread for one file between any two volumes.
//
// The single-file twin of KActionRecursiveCopy, with the same sides, checks
// and reports; it has no folder step, so both a reader and a writer are
// required. Its job-done carries "failed_count" (0 or 1).
#pragma once

#include <EntryRef.h>
#include <KFeedBack.h>
#include <KThread.h>

#include <memory>

class KBuffer;
class KCopyControl;
class KDataAccess;
class KPureEntry;

class KActionFileCopy : public KThread {
public:
    explicit KActionFileCopy(KFeedBack* feedback);
    ~KActionFileCopy() override;

    int32 ThreadFunc(void* data) override;
    void Reset() override;

    // B_ERROR unless both volumes give a side; B_NOT_ALLOWED for a copy of a
    // file onto itself.
    status_t SetTo(entry_ref* source, entry_ref* target);
    status_t SetTo(entry_ref* source, KPureEntry* target);
    status_t Init();
    status_t Run();

    void SuspendRequested();
    void QuitRequested();

private:
    std::unique_ptr<KCopyControl> fControl;
    entry_ref fSource;
    entry_ref fTarget;
    std::unique_ptr<KDataAccess> fReader;
    std::unique_ptr<KDataAccess> fWriter;
    std::unique_ptr<KBuffer> fBuffer;
};
