#include <KThread.h>

namespace {

// Marks the object finished however its body leaves: by returning, by
// exit_thread or by the unwinding of a kill.
struct FinishGuard {
    std::atomic<int32>& state;
    ~FinishGuard() { state.store(KThread::K_THREAD_FINISHED); }
};

} // namespace

KThread::KThread() : fThread(-1), fState(K_THREAD_NONE), fExitValue(B_NO_INIT), fJoined(false) {}

KThread::~KThread() {
    const thread_id thread = fThread.load();
    if (thread < 0 || fJoined.load() || thread == find_thread(NULL))
        return;
    const int32 state = fState.load();
    // Nobody would resume these, so a plain join would wait for ever.
    if (state == K_THREAD_SPAWNED || state == K_THREAD_SUSPENDED)
        kill_thread(thread);
    status_t exitValue;
    wait_for_thread(thread, &exitValue);
}

void KThread::Reset() {
    fThread.store(-1);
    fState.store(K_THREAD_NONE);
    fExitValue.store(B_NO_INIT);
    fJoined.store(false);
}

int32 KThread::State() const {
    return fState.load();
}

thread_id KThread::Thread() const {
    return fThread.load();
}

status_t KThread::ExitValue() const {
    return fExitValue.load();
}

status_t KThread::Spawn(const char* name, int32 priority) {
    if (fThread.load() >= 0)
        return B_BUSY;
    const thread_id thread = spawn(name, priority);
    if (thread < 0)
        return thread;
    fJoined.store(false);
    fExitValue.store(B_NO_INIT);
    fThread.store(thread);
    fState.store(K_THREAD_SPAWNED);
    return B_OK;
}

status_t KThread::Resume() {
    for (;;) {
        int32 state = fState.load();
        switch (state) {
        case K_THREAD_NONE:
            return B_NO_INIT;
        case K_THREAD_SPAWNED:
        case K_THREAD_SUSPENDED: {
            // Running before the wake-up: the woken thread may suspend itself
            // again before resume() returns, and that state must not be lost.
            if (!fState.compare_exchange_strong(state, K_THREAD_RUNNING))
                continue; // changed meanwhile (a kill, a suspension)
            const status_t result = resume();
            if (result != B_OK && result != B_INTERRUPTED) {
                int32 expected = K_THREAD_RUNNING;
                fState.compare_exchange_strong(expected, state);
            }
            return result;
        }
        case K_THREAD_RUNNING:
        case K_THREAD_SLEEPING:
            // The thread may be about to suspend itself (a copy thread that
            // has just reported an error): the kernel keeps this resume for it.
            return resume();
        default:
            return B_NOT_ALLOWED;
        }
    }
}

status_t KThread::Suspend() {
    int32 previous = fState.load();
    if (previous != K_THREAD_RUNNING && previous != K_THREAD_SLEEPING)
        return B_NOT_ALLOWED;
    if (!fState.compare_exchange_strong(previous, K_THREAD_SUSPENDED))
        return B_NOT_ALLOWED;
    const status_t result = suspend();
    if (result != B_OK) {
        int32 expected = K_THREAD_SUSPENDED;
        fState.compare_exchange_strong(expected, previous);
    } else if (fThread.load() == find_thread(NULL)) {
        // Back from our own suspension: whoever resumed us may have found
        // the state running already (a resume that came first).
        int32 expected = K_THREAD_SUSPENDED;
        fState.compare_exchange_strong(expected, K_THREAD_RUNNING);
    }
    return result;
}

status_t KThread::Kill() {
    fState.store(K_THREAD_FINISHED);
    return kill_thread(fThread.load());
}

void KThread::Exit(status_t status) {
    fState.store(K_THREAD_FINISHED);
    fExitValue.store(status);
    exit_thread(status);
}

status_t KThread::WaitFor() {
    const thread_id thread = fThread.load();
    if (thread < 0)
        return B_BAD_THREAD_ID;
    status_t exitValue = B_OK;
    const status_t result = wait_for_thread(thread, &exitValue);
    if (result == B_OK || result == B_BAD_THREAD_ID)
        fJoined.store(true);
    fState.store(K_THREAD_FINISHED);
    return result;
}

status_t KThread::Snooze(bigtime_t microseconds) {
    fState.store(K_THREAD_SLEEPING);
    const status_t result = snooze(microseconds);
    int32 expected = K_THREAD_SLEEPING;
    fState.compare_exchange_strong(expected, K_THREAD_RUNNING);
    return result;
}

thread_id KThread::spawn(const char* name, int32 priority) {
    return spawn_thread(thread_func, name, priority, this);
}

status_t KThread::resume() {
    return resume_thread(fThread.load());
}

status_t KThread::suspend() {
    return suspend_thread(fThread.load());
}

int32 KThread::thread_func(void* data) {
    KThread* self = static_cast<KThread*>(data);
    FinishGuard guard{self->fState};
    const int32 result = self->ThreadFunc(self);
    self->fExitValue.store(result);
    return result;
}
