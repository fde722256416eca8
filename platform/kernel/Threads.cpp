// Threads over pthreads.
//
// Every platform thread has a ThreadRecord in a table by id (ids count up
// from 1 and are never reused). A spawned thread waits on its record until
// resume_thread, runs its function under an entry that catches thread_killed
// and thread_exited, runs its on_exit_thread callbacks and reports its status.
// Joining: the first waiter claims the join; a thread that ends unclaimed
// detaches itself, so nothing is left to join. Records of finished threads
// nobody waited for stay (for a late wait_for_thread) up to a bound, oldest
// dropped first.

#include <OS.h>

#include "ThreadRecord.h"
#include "ThreadWaitInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>

namespace BPrivate {

namespace {

// How many finished, never-waited-for threads keep their record.
constexpr size_t kMaxUnwaitedRecords = 4096;
// pthread names are at most 15 bytes.
constexpr size_t kPthreadNameLength = 15;

struct ThreadTable {
    std::mutex lock; // guards the fields below; never taken under a record's mutex
    std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>> threads;
    std::deque<thread_id> unwaited;
    std::atomic<thread_id> nextId{1};
};

ThreadTable& thread_table() {
    // Never destroyed: threads may still run while the process exits.
    static ThreadTable* table = new ThreadTable;
    return *table;
}

void erase_record(const ThreadRecord& record) {
    ThreadTable& table = thread_table();
    std::lock_guard guard(table.lock);
    auto found = table.threads.find(record.id);
    if (found != table.threads.end() && found->second.get() == &record)
        table.threads.erase(found);
}

void run_exit_callbacks(ThreadRecord& self) {
    std::vector<std::pair<void (*)(void*), void*>> callbacks;
    {
        std::lock_guard guard(self.mutex);
        callbacks.swap(self.exitCallbacks);
    }
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
        try {
            it->first(it->second);
        } catch (const thread_killed&) {
            self.unwinding = true;
        } catch (const thread_exited&) {
        }
    }
}

// A thread that spawn_thread did not make: its record goes when it ends.
struct CurrentThread {
    std::shared_ptr<ThreadRecord> record;

    ~CurrentThread() {
        // The main thread's record outlives its thread-locals: static
        // destructors, which run later on that thread, may still wait for
        // threads or take locks.
        if (record == nullptr || record->spawned || getpid() == gettid())
            return;
        run_exit_callbacks(*record);
        {
            std::lock_guard guard(record->mutex);
            record->finished = true;
            record->condition.notify_all();
        }
        erase_record(*record);
    }
};

thread_local CurrentThread tCurrent;
// The id alone, in a plain thread_local that needs no guard, for the fast
// path of find_thread(NULL) that every lock takes.
thread_local thread_id tCurrentId = -1;
// The record itself, trivially destructible so that it stays readable after
// tCurrent is gone (see ~CurrentThread).
thread_local ThreadRecord* tCurrentRecord = nullptr;

std::string short_name(const std::string& name) {
    if (name.size() <= kPthreadNameLength)
        return name;
    size_t length = kPthreadNameLength;
    // Do not cut a UTF-8 sequence in two.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        length--;
    return name.substr(0, length);
}

// Lower priorities become a per-thread nice value; raising needs privileges
// Linux may not grant, and priority must never make a call fail.
void apply_priority(pid_t tid, int32 priority) {
    if (tid <= 0)
        return;
    int nice = 0;
    if (priority < B_NORMAL_PRIORITY)
        nice = std::min<int>(19, (B_NORMAL_PRIORITY - std::max<int32>(priority, 0)) * 2);
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0 && current == nice)
        return;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

void finish_spawned(ThreadRecord& self, status_t status) {
    bool waited;
    {
        std::lock_guard guard(self.mutex);
        self.exitStatus = status;
        self.finished = true;
        if (!self.joinClaimed) {
            self.detached = true;
            pthread_detach(pthread_self());
        }
        waited = self.waited;
        self.condition.notify_all();
    }
    if (waited)
        return;
    ThreadTable& table = thread_table();
    std::lock_guard guard(table.lock);
    table.unwaited.push_back(self.id);
    while (table.unwaited.size() > kMaxUnwaitedRecords) {
        auto found = table.threads.find(table.unwaited.front());
        if (found != table.threads.end()) {
            // Only a finished record is ever queued here.
            table.threads.erase(found);
        }
        table.unwaited.pop_front();
    }
}

void* thread_entry(void* argument) {
    {
        std::unique_ptr<std::shared_ptr<ThreadRecord>> handed(
            static_cast<std::shared_ptr<ThreadRecord>*>(argument));
        tCurrent.record = std::move(*handed);
        tCurrentRecord = tCurrent.record.get();
    }
    tCurrentId = tCurrent.record->id;
    ThreadRecord& self = *tCurrent.record;
    std::string name;
    int32 priority;
    {
        std::unique_lock lock(self.mutex);
        self.tid = gettid();
        name = self.name;
        priority = self.priority;
    }
    pthread_setname_np(pthread_self(), short_name(name).c_str());
    apply_priority(gettid(), priority);
    {
        std::unique_lock lock(self.mutex);
        self.condition.wait(lock, [&] { return self.started || self.killed.load(); });
    }

    bool resumed;
    {
        std::lock_guard guard(self.mutex);
        resumed = self.started;
    }
    status_t status = B_INTERRUPTED;
    if (!resumed) {
        // Killed before it was ever resumed: the function never runs.
        self.unwinding = true;
    } else {
        // A thread killed after its resume still runs: it unwinds from its
        // first blocking call.
        try {
            status = self.function(self.data);
        } catch (const thread_killed&) {
            self.unwinding = true;
            status = B_INTERRUPTED;
        } catch (const thread_exited& exited) {
            status = exited.status;
        }
    }
    run_exit_callbacks(self);
    finish_spawned(self, status);
    return nullptr;
}

// Shows state in get_thread_info while the thread waits; the state before
// comes back however the wait ends.
class ShownState {
public:
    ShownState(ThreadRecord& record, int32 state)
        : fRecord(record), fPrevious(record.state.exchange(state)) {}
    ~ShownState() { fRecord.state.store(fPrevious); }

    ShownState(const ShownState&) = delete;
    ShownState& operator=(const ShownState&) = delete;

private:
    ThreadRecord& fRecord;
    const int32 fPrevious;
};

// Runs use(record) under the record's mutex when the thread exists and has
// not finished; B_BAD_THREAD_ID otherwise.
template <typename Use> status_t with_live_thread(thread_id thread, Use use) {
    auto record = find_thread_record(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    std::lock_guard guard(record->mutex);
    if (record->finished)
        return B_BAD_THREAD_ID;
    return use(*record);
}

} // namespace

ThreadRecord::~ThreadRecord() {
    if (wakeFd >= 0)
        close(wakeFd);
}

ThreadRecord& current_thread_record() {
    if (tCurrentRecord == nullptr) {
        ThreadTable& table = thread_table();
        auto record = std::make_shared<ThreadRecord>(table.nextId.fetch_add(1), false);
        record->started = true;
        record->tid = gettid();
        record->pthread = pthread_self();
        record->state.store(B_THREAD_RUNNING);
        char name[32] = {};
        if (getpid() == gettid())
            record->name = "main";
        else if (pthread_getname_np(pthread_self(), name, sizeof name) == 0)
            record->name = name;
        {
            std::lock_guard guard(table.lock);
            table.threads.emplace(record->id, record);
        }
        tCurrentRecord = record.get();
        tCurrent.record = std::move(record);
        tCurrentId = tCurrentRecord->id;
    }
    return *tCurrentRecord;
}

std::shared_ptr<ThreadRecord> find_thread_record(thread_id thread) {
    ThreadTable& table = thread_table();
    std::lock_guard guard(table.lock);
    auto found = table.threads.find(thread);
    return found == table.threads.end() ? nullptr : found->second;
}

namespace {

status_t wait_for_resume(ThreadRecord& self, std::unique_lock<std::mutex>& lock) {
    ShownState shown(self, B_THREAD_SUSPENDED);
    const status_t status = wait_without_suspension(self, self.condition, lock, B_INFINITE_TIMEOUT,
                                                    [&] { return self.resumePending; });
    if (status == B_OK)
        self.resumePending = false;
    return status;
}

} // namespace

status_t suspend_self(ThreadRecord& self) {
    std::unique_lock lock(self.mutex);
    self.suspendRequested.store(false);
    return wait_for_resume(self, lock);
}

status_t suspend_on_request(ThreadRecord& self) {
    std::unique_lock lock(self.mutex);
    // The request was seen without the lock: a resume_thread in between
    // cancelled it, and stopping now would wait for a resume that never comes.
    if (!self.suspendRequested.exchange(false))
        return B_OK;
    return wait_for_resume(self, lock);
}

} // namespace BPrivate

using BPrivate::ThreadRecord;

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data) {
    if (function == nullptr)
        return B_BAD_VALUE;
    BPrivate::ThreadTable& table = BPrivate::thread_table();
    auto record = std::make_shared<ThreadRecord>(table.nextId.fetch_add(1), true);
    record->function = function;
    record->data = data;
    record->name = name != nullptr ? name : "thread";
    record->priority = priority;
    {
        std::lock_guard guard(table.lock);
        table.threads.emplace(record->id, record);
    }
    auto* handed = new std::shared_ptr<ThreadRecord>(record);
    pthread_t pthread;
    // The record's mutex is held so the new thread cannot read `pthread`
    // before it is stored.
    std::unique_lock lock(record->mutex);
    if (pthread_create(&pthread, nullptr, BPrivate::thread_entry, handed) != 0) {
        lock.unlock();
        delete handed;
        BPrivate::erase_record(*record);
        return B_NO_MORE_THREADS;
    }
    record->pthread = pthread;
    return record->id;
}

status_t resume_thread(thread_id thread) {
    return BPrivate::with_live_thread(thread, [](ThreadRecord& record) {
        if (!record.started) {
            record.started = true;
            record.state.store(B_THREAD_RUNNING);
        } else if (record.suspendRequested.exchange(false)) {
            // The thread had not stopped yet: the resume cancels the request.
        } else {
            // Counted once: a thread resumed twice before it suspends stops
            // for the next suspend after that.
            record.resumePending = true;
        }
        record.condition.notify_all();
        return B_OK;
    });
}

status_t suspend_thread(thread_id thread) {
    ThreadRecord& self = BPrivate::current_thread_record();
    if (thread == self.id)
        return BPrivate::suspend_self(self);
    return BPrivate::with_live_thread(thread, [](ThreadRecord& record) {
        if (record.started && record.state.load() != B_THREAD_SUSPENDED) {
            // POSIX cannot stop another thread: it stops itself at its next
            // blocking platform call.
            record.suspendRequested.store(true);
        }
        return B_OK;
    });
}

status_t kill_thread(thread_id thread) {
    ThreadRecord& self = BPrivate::current_thread_record();
    auto record = BPrivate::find_thread_record(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    if (!record->spawned)
        return B_NOT_ALLOWED; // nobody would catch the unwinding
    {
        std::lock_guard guard(record->mutex);
        if (record->finished)
            return B_BAD_THREAD_ID;
    }
    record->killed.store(true);
    if (record.get() == &self)
        return BPrivate::kill_status(self);
    BPrivate::wake_killed_thread(*record);
    return B_OK;
}

void exit_thread(status_t status) {
    ThreadRecord& self = BPrivate::current_thread_record();
    if (self.spawned)
        throw BPrivate::thread_exited{status};
    if (getpid() == gettid())
        std::exit(status);
    pthread_exit(nullptr);
}

status_t wait_for_thread(thread_id thread, status_t* exitValue) {
    ThreadRecord& self = BPrivate::current_thread_record();
    auto record = BPrivate::find_thread_record(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    if (record.get() == &self)
        return B_NOT_ALLOWED;
    std::unique_lock lock(record->mutex);
    if (!record->started && !record->killed.load()) {
        record->started = true;
        record->state.store(B_THREAD_RUNNING);
        record->condition.notify_all();
    }
    bool joiner = false;
    if (record->spawned && !record->finished && !record->joinClaimed && !record->detached)
        record->joinClaimed = joiner = true;
    auto giveUpJoin = [&] {
        if (joiner && !record->finished) {
            record->joinClaimed = false;
            joiner = false;
        }
    };
    status_t status;
    try {
        status = BPrivate::interruptible_wait(record->condition, lock, B_INFINITE_TIMEOUT,
                                              [&] { return record->finished; });
    } catch (...) {
        giveUpJoin();
        lock.unlock();
        if (joiner)
            pthread_join(record->pthread, nullptr);
        throw;
    }
    if (status != B_OK) {
        giveUpJoin();
        lock.unlock();
        if (joiner)
            pthread_join(record->pthread, nullptr);
        return status;
    }
    const status_t exitStatus = record->exitStatus;
    const bool first = !record->waited;
    record->waited = true;
    lock.unlock();
    if (joiner)
        pthread_join(record->pthread, nullptr);
    if (first)
        BPrivate::erase_record(*record);
    if (exitValue != nullptr)
        *exitValue = exitStatus;
    return B_OK;
}

status_t on_exit_thread(void (*callback)(void*), void* data) {
    if (callback == nullptr)
        return B_BAD_VALUE;
    ThreadRecord& self = BPrivate::current_thread_record();
    std::lock_guard guard(self.mutex);
    self.exitCallbacks.emplace_back(callback, data);
    return B_OK;
}

status_t rename_thread(thread_id thread, const char* name) {
    if (name == nullptr)
        return B_BAD_VALUE;
    return BPrivate::with_live_thread(thread, [name](ThreadRecord& record) {
        record.name = name;
        // Holding the mutex keeps an unfinished thread alive for this call.
        pthread_setname_np(record.pthread, BPrivate::short_name(record.name).c_str());
        return B_OK;
    });
}

status_t set_thread_priority(thread_id thread, int32 priority) {
    return BPrivate::with_live_thread(thread, [priority](ThreadRecord& record) {
        const int32 previous = record.priority;
        record.priority = priority;
        BPrivate::apply_priority(record.tid, priority);
        return previous;
    });
}

thread_id find_thread(const char* name) {
    if (name == nullptr) {
        const thread_id cached = BPrivate::tCurrentId;
        return cached > 0 ? cached : BPrivate::current_thread_record().id;
    }
    std::vector<std::shared_ptr<ThreadRecord>> records;
    {
        BPrivate::ThreadTable& table = BPrivate::thread_table();
        std::lock_guard guard(table.lock);
        for (const auto& [id, record] : table.threads)
            records.push_back(record);
    }
    thread_id found = B_NAME_NOT_FOUND;
    for (const auto& record : records) {
        std::lock_guard guard(record->mutex);
        if (!record->finished && record->name == name && (found < 0 || record->id < found))
            found = record->id;
    }
    return found;
}

status_t get_thread_info(thread_id thread, thread_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    return BPrivate::with_live_thread(thread, [info](ThreadRecord& record) {
        std::memset(info, 0, sizeof *info);
        info->thread = record.id;
        info->team = current_team();
        std::strncpy(info->name, record.name.c_str(), sizeof info->name - 1);
        info->state =
            record.started ? static_cast<thread_state>(record.state.load()) : B_THREAD_SUSPENDED;
        info->priority = record.priority;
        info->sem = record.waitingSem.load();
        return B_OK;
    });
}

team_id current_team() {
    return static_cast<team_id>(getpid());
}

status_t snooze_until(bigtime_t time, int timeBase) {
    if (timeBase != B_SYSTEM_TIMEBASE)
        return B_BAD_VALUE;
    ThreadRecord& self = BPrivate::current_thread_record();
    std::unique_lock lock(self.mutex);
    BPrivate::ShownState shown(self, B_THREAD_ASLEEP);
    const status_t status =
        BPrivate::interruptible_wait(self.condition, lock, time, [] { return false; });
    return status == B_TIMED_OUT ? B_OK : status;
}

status_t snooze(bigtime_t microseconds) {
    const bigtime_t now = system_time();
    if (microseconds <= 0)
        return snooze_until(now, B_SYSTEM_TIMEBASE);
    const bigtime_t deadline =
        microseconds >= B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + microseconds;
    return snooze_until(deadline, B_SYSTEM_TIMEBASE);
}
