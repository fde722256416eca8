/*
 * Counts a job's references and records the thread that starts it. The count begins at 0, so a
 * holder must call Acquire first.
 */
#include <KJob.h>

KJob::KJob() : fReferences(0), fThread(nullptr) {}

KJob::~KJob() = default;

void KJob::Acquire() {
    fReferences.fetch_add(1);
}

void KJob::Release() {
    // fetch_sub returns the old count: 1 gives 0 and deletes, and so does releasing a job that was
    // never acquired, at -1.
    if (fReferences.fetch_sub(1) - 1 <= 0)
        delete this;
}

int32 KJob::private_start(KThread* thread) {
    fThread.store(thread);
    return Start();
}

KThread* KJob::Thread() const {
    return fThread.load();
}

int32 KJob::CountReferences() const {
    return fReferences.load();
}
