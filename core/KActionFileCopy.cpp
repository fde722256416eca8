/*
 * Copies one entry to one target on a thread of its own. SetTo gets a reader and a writer from the
 * handlers of the two refs, Run prepares the buffer and starts the thread, and the thread passes
 * all three to the control's MoveData. Pause and quit requests go to that same control.
 */
#include <KActionFileCopy.h>

#include <KBuffer.h>
#include <KCopyControl.h>
#include <KDataAccess.h>
#include <KPureEntry.h>
#include <KVFS_FileHandler.h>

KActionFileCopy::KActionFileCopy(KFeedBack* feedback)
    : fControl(std::make_unique<KCopyControl>(this)) {
    if (feedback != nullptr)
        fControl->SetFeedBack(*feedback);
}

KActionFileCopy::~KActionFileCopy() {
    // The thread uses the reader, writer and buffer, so it must end before Reset frees them.
    fControl->StopAndJoin();
    Reset();
}

void KActionFileCopy::Reset() {
    KThread::Reset();
    fReader.reset();
    fWriter.reset();
    fBuffer.reset();
    fControl->ForgetHandlers();
}

status_t KActionFileCopy::SetTo(entry_ref* source, entry_ref* target) {
    if (source == nullptr || target == nullptr)
        return B_BAD_VALUE;
    // Dropped first, so after a failed SetTo at least one of them is missing and Init answers
    // B_NO_INIT.
    fReader.reset();
    fWriter.reset();
    fSource = *source;
    fTarget = *target;
    if (KCopyControl::CheckDistinct(fSource, fTarget) != B_OK)
        return B_NOT_ALLOWED;
    KVFS_FileHandler* from = fControl->HandlerFor(&fSource);
    KVFS_FileHandler* to = fControl->HandlerFor(&fTarget);
    if (from == nullptr || to == nullptr)
        return B_ERROR;
    fReader.reset(from->InstanciateReader(&fSource));
    if (!fReader)
        return B_ERROR;
    fWriter.reset(to->InstanciateWriter(&fTarget));
    return fWriter ? B_OK : B_ERROR;
}

status_t KActionFileCopy::SetTo(entry_ref* source, KPureEntry* target) {
    if (target == nullptr)
        return B_BAD_VALUE;
    entry_ref ref;
    const status_t status = target->GetRef(&ref);
    return status == B_OK ? SetTo(source, &ref) : status;
}

status_t KActionFileCopy::Init() {
    if (!fReader || !fWriter)
        return B_NO_INIT;
    status_t status = fControl->Negotiate(fReader.get(), fWriter.get());
    if (status != B_OK)
        return status;
    fBuffer = std::make_unique<KBuffer>(fReader.get(), fWriter.get());
    return fBuffer->Init();
}

status_t KActionFileCopy::Run() {
    status_t status = Init();
    if (status != B_OK) {
        fControl->Check(status, "cannot initiate copy");
        return status;
    }
    // Announced before the thread exists, so the job is known before any progress on it.
    fControl->FeedBack().PrepareJob(fSource.name, fReader->Size());
    status = Spawn("copy", B_NORMAL_PRIORITY);
    if (status < B_OK) {
        fControl->Check(status, "cannot initiate copy");
        return status;
    }
    return Resume();
}

int32 KActionFileCopy::ThreadFunc(void* /*data*/) {
    const status_t status = fControl->MoveData(fReader.get(), fWriter.get(), fBuffer.get());
    // Released before Done, so the reader and writer are gone when the end is reported.
    fReader.reset();
    fWriter.reset();
    if (fControl->Stopping())
        return B_CANCELED;
    fControl->Done();
    return status;
}

void KActionFileCopy::SuspendRequested() {
    fControl->RequestPause();
}

void KActionFileCopy::QuitRequested() {
    fControl->RequestQuit();
}
