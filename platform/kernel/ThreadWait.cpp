// Killable waits. A waiting thread registers the condition and mutex it
// blocks on in its record, so that kill_thread can take that mutex and notify
// the condition: since the waiter holds the mutex from its last look at the
// kill flag until it blocks, the wake-up cannot fall between the two.

#include <private/kernel/ThreadWait.h>

#include "ThreadRecord.h"
#include "ThreadWaitInternal.h"

#include <cerrno>
#include <chrono>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Registers a wait for the life of a scope.
class WaitRegistration {
public:
    WaitRegistration(ThreadRecord& self, std::condition_variable& condition, std::mutex* mutex)
        : fSelf(self) {
        std::lock_guard guard(fSelf.waitLock);
        fSelf.waitCondition = &condition;
        fSelf.waitMutex = mutex;
    }
    ~WaitRegistration() {
        std::lock_guard guard(fSelf.waitLock);
        fSelf.waitCondition = nullptr;
        fSelf.waitMutex = nullptr;
    }
    WaitRegistration(const WaitRegistration&) = delete;
    WaitRegistration& operator=(const WaitRegistration&) = delete;

private:
    ThreadRecord& fSelf;
};

// Deadlines beyond this many microseconds would overflow the clock's
// nanoseconds; they count as waiting for ever.
constexpr bigtime_t kLongestDeadline = INT64_MAX / 1000 - 1;

// How often kill_thread tries the mutex a killed thread waits with.
constexpr int kWakeAttempts = 10000;

} // namespace

status_t kill_status(ThreadRecord& self) {
    if (!self.unwinding) {
        self.unwinding = true;
        throw thread_killed{};
    }
    return B_INTERRUPTED;
}

status_t wait_without_suspension(ThreadRecord& self, std::condition_variable& condition,
                                 std::unique_lock<std::mutex>& lock, bigtime_t deadline,
                                 const std::function<bool()>& ready) {
    if (self.unwinding)
        return ready() ? B_OK : B_INTERRUPTED;
    WaitRegistration registration(self, condition, lock.mutex());
    for (;;) {
        if (self.killed.load())
            return kill_status(self);
        if (ready())
            return B_OK;
        if (deadline == B_INFINITE_TIMEOUT || deadline > kLongestDeadline) {
            condition.wait(lock);
        } else {
            if (system_time() >= deadline)
                return B_TIMED_OUT;
            condition.wait_until(
                lock, std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline)));
        }
    }
}

status_t interruptible_wait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                            bigtime_t deadline, const std::function<bool()>& ready) {
    ThreadRecord& self = current_thread_record();
    while (!self.unwinding && self.suspendRequested.load() && !self.killed.load()) {
        // Another thread asked this one to stop: do it here, without the
        // caller's lock, so nobody else is blocked while it is suspended.
        lock.unlock();
        try {
            suspend_on_request(self);
        } catch (...) {
            lock.lock();
            throw;
        }
        lock.lock();
    }
    // A thread that was running shows as waiting while it blocks here.
    int32 running = B_THREAD_RUNNING;
    const bool marked = self.state.compare_exchange_strong(running, B_THREAD_WAITING);
    struct Restore {
        ThreadRecord& self;
        bool marked;
        ~Restore() {
            if (marked)
                self.state.store(B_THREAD_RUNNING);
        }
    } restore{self, marked};
    return wait_without_suspension(self, condition, lock, deadline, ready);
}

bool thread_kill_pending() {
    return current_thread_record().killed.load();
}

void check_thread_killed() {
    ThreadRecord& self = current_thread_record();
    if (!self.unwinding && self.suspendRequested.load() && !self.killed.load())
        suspend_on_request(self);
    if (self.killed.load() && !self.unwinding) {
        self.unwinding = true;
        throw thread_killed{};
    }
}

int thread_wake_fd() {
    ThreadRecord& self = current_thread_record();
    std::lock_guard guard(self.waitLock);
    if (self.wakeFd < 0) {
        self.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (self.wakeFd >= 0 && self.killed.load()) {
            const uint64_t one = 1;
            (void)!write(self.wakeFd, &one, sizeof one);
        }
    }
    return self.wakeFd;
}

void wake_killed_thread(ThreadRecord& target) {
    {
        std::lock_guard registration(target.waitLock);
        if (target.wakeFd >= 0) {
            const uint64_t one = 1;
            (void)!write(target.wakeFd, &one, sizeof one);
        }
    }
    // The caller set target.killed. The waiter holds its mutex from its last
    // look at the flag until it blocks, so a notification under that mutex
    // cannot be lost. The waiter takes waitLock while it holds its mutex, so
    // here the mutex is only tried. When the try fails, someone holds the
    // mutex: if that is not the waiter (the caller itself, say), the waiter
    // is blocked or will see the flag, so the notification without the
    // mutex reaches it; if it is the waiter, it lets go within moments and
    // the next try succeeds. The tries are bounded for the first case.
    for (int attempt = 0; attempt < kWakeAttempts; attempt++) {
        std::unique_lock registration(target.waitLock);
        if (target.waitMutex == nullptr)
            break;
        if (target.waitMutex->try_lock()) {
            target.waitCondition->notify_all();
            target.waitMutex->unlock();
            break;
        }
        target.waitCondition->notify_all();
        registration.unlock();
        sched_yield();
    }
    // A thread not yet started or suspended waits on its own condition.
    std::lock_guard guard(target.mutex);
    target.condition.notify_all();
}

} // namespace BPrivate
