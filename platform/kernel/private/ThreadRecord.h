// The kernel's record of one platform thread, shared by the thread table, the
// thread itself and whoever waits for it.
//
// A record lives in a shared_ptr: the table drops its reference when the
// thread is waited for (or, for a thread nobody waits for, once it is gone),
// while a thread or waiter still using the record keeps it alive. Fields a
// thread changes while others read it are atomics or sit under `mutex`; the
// wait registration (which condition the thread blocks on, for kill_thread)
// sits under `waitLock`.
#pragma once

#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <utility>
#include <vector>

namespace BPrivate {

struct ThreadRecord {
    ThreadRecord(thread_id id, bool spawned) : id(id), spawned(spawned) {}
    ~ThreadRecord();

    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;

    const thread_id id;
    // Made by spawn_thread (its entry catches thread_killed/thread_exited).
    const bool spawned;
    thread_func function = nullptr;
    void* data = nullptr;

    std::mutex mutex; // guards the plain fields below
    // Signalled on start, resume, finish; snooze and suspend wait on it.
    std::condition_variable condition;
    std::string name;
    int32 priority = B_NORMAL_PRIORITY;
    pid_t tid = 0;
    pthread_t pthread{};
    bool started = false;
    bool resumePending = false;
    bool finished = false;
    bool joinClaimed = false;
    bool detached = false;
    bool waited = false;
    status_t exitStatus = B_OK;
    std::vector<std::pair<void (*)(void*), void*>> exitCallbacks;

    std::atomic<bool> killed{false};
    std::atomic<bool> suspendRequested{false};
    std::atomic<int32> state{B_THREAD_SUSPENDED};
    std::atomic<sem_id> waitingSem{-1};
    // Set once thread_killed was thrown; only the thread itself touches it.
    bool unwinding = false;

    std::mutex waitLock;                              // guards the registration below
    std::condition_variable* waitCondition = nullptr; // borrowed from the waiter
    std::mutex* waitMutex = nullptr;                  // borrowed from the waiter
    int wakeFd = -1;                                  // owned eventfd
};

// The calling thread's record, made on first use for threads that
// spawn_thread did not create.
ThreadRecord& current_thread_record();
std::shared_ptr<ThreadRecord> find_thread_record(thread_id thread);

// Blocks the calling thread until resumed (suspend_thread of itself). Throws
// thread_killed as interruptible_wait does.
status_t suspend_self(ThreadRecord& self);
// Stops the calling thread for the suspend another thread asked for, unless
// a resume cancelled that request since it was seen.
status_t suspend_on_request(ThreadRecord& self);

} // namespace BPrivate
