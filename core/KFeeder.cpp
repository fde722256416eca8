/*
 * Runs Main on a thread of its own and lets others ask it to end and wait for that. Run moves the
 * state to running, RequestQuit to quit, and the end guard in thread_func to finished, after which
 * it releases a semaphore that WaitForEnd waits on. A quit is only a request: Main has to notice
 * it through the state. Quit also deletes the object.
 */
#include <KFeeder.h>

namespace {

constexpr const char* kFeederName = "feeder";

} // namespace

KFeeder::KFeeder(BHandler* owner, int32 priority)
    : fOwner(owner), fPriority(priority), fState(K_FEEDER_CREATED),
      fDoneSem(create_sem(0, "feeder done")) {}

KFeeder::~KFeeder() {
    const thread_id thread = fThread.load();
    // WaitForEnd can return once the state is finished, while the guard still has the semaphore to
    // release. Joining first keeps the object and semaphore alive until then. A thread cannot join
    // itself, hence the second test.
    if (thread >= 0 && thread != find_thread(NULL)) {
        status_t exitValue;
        wait_for_thread(thread, &exitValue);
    }
    if (fDoneSem >= 0)
        delete_sem(fDoneSem);
}

int32 KFeeder::State() {
    return fState.load();
}

BHandler* KFeeder::Owner() const {
    return fOwner;
}

void KFeeder::GameOver() {
    fState.store(K_FEEDER_FINISHED);
}

status_t KFeeder::Run() {
    // The thread id is not cleared at the end, so a feeder that has started once stays busy for
    // Run.
    if (fThread.load() >= 0)
        return B_BUSY;
    // Set before the thread can run; set later, it could overwrite the finished state of a short
    // Main.
    fState.store(K_FEEDER_RUNNING);
    const thread_id thread = spawn_thread(thread_func, kFeederName, fPriority, this);
    if (thread < 0) {
        fState.store(K_FEEDER_FINISHED);
        return thread;
    }
    fThread.store(thread);
    const status_t result = resume_thread(thread);
    if (result != B_OK) {
        // A thread that never ran cannot end by itself: end it unrun.
        kill_thread(thread);
        fState.store(K_FEEDER_FINISHED);
        return result;
    }
    return B_OK;
}

status_t KFeeder::Suspend() {
    const thread_id thread = fThread.load();
    return thread >= 0 ? suspend_thread(thread) : B_NO_INIT;
}

status_t KFeeder::Resume() {
    const thread_id thread = fThread.load();
    return thread >= 0 ? resume_thread(thread) : B_NO_INIT;
}

void KFeeder::RequestQuit() {
    int32 expected = K_FEEDER_RUNNING;
    // Only a running feeder changes to quit, so a finished state is not overwritten.
    fState.compare_exchange_strong(expected, K_FEEDER_QUIT);
}

status_t KFeeder::WaitForEnd(bigtime_t timeout) {
    if (fThread.load() < 0 || fState.load() == K_FEEDER_FINISHED)
        return B_OK;
    if (fDoneSem < 0) {
        // Without the semaphore only an unbounded wait is possible.
        status_t exitValue;
        wait_for_thread(fThread.load(), &exitValue);
        return B_OK;
    }
    status_t result;
    do {
        result = timeout == B_INFINITE_TIMEOUT
                     ? acquire_sem(fDoneSem)
                     : acquire_sem_etc(fDoneSem, 1, B_RELATIVE_TIMEOUT, timeout);
    } while (result == B_INTERRUPTED);
    if (result == B_OK) {
        // Let a later wait see the end as well.
        release_sem(fDoneSem);
        return B_OK;
    }
    return result == B_TIMED_OUT || result == B_WOULD_BLOCK ? B_TIMED_OUT : result;
}

void KFeeder::Quit() {
    Quit(B_INFINITE_TIMEOUT);
}

status_t KFeeder::Quit(bigtime_t timeout) {
    RequestQuit();
    const status_t result = WaitForEnd(timeout);
    // After a timeout the object stays alive, so the caller can wait again.
    if (result != B_OK)
        return result;
    // The feeder must come from new, and nobody may use it after this succeeds.
    delete this;
    return B_OK;
}

void KFeeder::StopAndQuit(BHandler* owner) {
    // A null owner matches any feeder; another owner's feeder is left running.
    if (owner != nullptr && owner != fOwner)
        return;
    Quit();
}

int32 KFeeder::thread_func(void* data) {
    auto* self = static_cast<KFeeder*>(data);
    // Signals the end however Main leaves (a return or a kill's unwinding).
    struct EndGuard {
        KFeeder* feeder;
        ~EndGuard() {
            // Stored before the release, so a woken waiter already sees the finished state.
            feeder->fState.store(K_FEEDER_FINISHED);
            if (feeder->fDoneSem >= 0)
                release_sem(feeder->fDoneSem);
        }
    } guard{self};
    return self->Main();
}
