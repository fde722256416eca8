// Counting semaphores: a table of them by id (never reused).
//
// Waiters queue in arrival order and only the first one may take units, so
// a thread that wants many units is not starved by a stream of small
// requests. get_sem_count answers the free units minus what the queue waits
// for, which is negative while threads wait.

#include <OS.h>

#include "ThreadRecord.h"
#include <private/kernel/ThreadWait.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace {

// Implements blocking acquire and release on counted units. A call looks the id up under the
// table's lock, lets that lock go and then works under the semaphore's own mutex, so the two are
// not held together. An acquire that cannot be served at once queues a ticket and sleeps in
// interruptible_wait; release and delete change the state and wake all sleepers, which then check
// for themselves whether they may go on.
struct Semaphore {
    std::mutex mutex; // guards the fields below
    std::condition_variable condition;
    std::string name;
    int64 count = 0;
    bool deleted = false;
    thread_id latestHolder = -1;
    uint64 nextTicket = 0;
    // Tickets and wanted counts of the waiters, in arrival order.
    std::deque<std::pair<uint64, int32>> queue;
};

struct SemaphoreTable {
    std::mutex lock; // guards the fields below
    // Shared pointers let a thread inside a call keep its semaphore after delete_sem has removed
    // it from the table.
    std::unordered_map<sem_id, std::shared_ptr<Semaphore>> semaphores;
    sem_id nextId = 1;
};

SemaphoreTable& semaphore_table() {
    // Never destroyed: threads may still use semaphores while the process exits.
    static SemaphoreTable* table = new SemaphoreTable;
    return *table;
}

std::shared_ptr<Semaphore> find_semaphore(sem_id sem) {
    SemaphoreTable& table = semaphore_table();
    std::lock_guard guard(table.lock);
    auto found = table.semaphores.find(sem);
    return found == table.semaphores.end() ? nullptr : found->second;
}

// Summed in 64 bits, since several int32 requests can exceed 32 bits. The caller holds the
// semaphore's mutex.
int64 waited_count(const Semaphore& semaphore) {
    int64 total = 0;
    for (const auto& [ticket, wanted] : semaphore.queue)
        total += wanted;
    return total;
}

void copy_name(char* to, const std::string& name) {
    // Longer names are cut; strncpy then writes no terminator, so the next line does.
    std::strncpy(to, name.c_str(), B_OS_NAME_LENGTH - 1);
    to[B_OS_NAME_LENGTH - 1] = '\0';
}

} // namespace

sem_id create_sem(int32 count, const char* name) {
    if (count < 0)
        return B_BAD_VALUE;
    auto semaphore = std::make_shared<Semaphore>();
    semaphore->count = count;
    semaphore->name = name != nullptr ? name : "unnamed semaphore";
    SemaphoreTable& table = semaphore_table();
    std::lock_guard guard(table.lock);
    // Ids are not reused, so creation fails for good once the counter reaches INT32_MAX.
    if (table.nextId == INT32_MAX)
        return B_NO_MORE_SEMS;
    const sem_id id = table.nextId++;
    table.semaphores.emplace(id, std::move(semaphore));
    return id;
}

status_t delete_sem(sem_id sem) {
    std::shared_ptr<Semaphore> semaphore;
    {
        SemaphoreTable& table = semaphore_table();
        std::lock_guard guard(table.lock);
        auto found = table.semaphores.find(sem);
        if (found == table.semaphores.end())
            return B_BAD_SEM_ID;
        semaphore = std::move(found->second);
        table.semaphores.erase(found);
    }
    std::lock_guard guard(semaphore->mutex);
    // Waiters test this flag under the same mutex, so each one either sees it before sleeping or
    // is woken by the notification.
    semaphore->deleted = true;
    semaphore->condition.notify_all();
    return B_OK;
}

status_t acquire_sem(sem_id sem) {
    return acquire_sem_etc(sem, 1, 0, 0);
}

status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout) {
    if (count < 1)
        return B_BAD_VALUE;
    auto semaphore = find_semaphore(sem);
    if (semaphore == nullptr)
        return B_BAD_SEM_ID;
    // Without a timeout flag this stays in force and the timeout argument is ignored. If both
    // flags are set, the absolute one wins.
    bigtime_t deadline = B_INFINITE_TIMEOUT;
    bool tryOnly = false;
    if ((flags & B_ABSOLUTE_TIMEOUT) != 0) {
        deadline = timeout;
    } else if ((flags & B_RELATIVE_TIMEOUT) != 0) {
        if (timeout <= 0) {
            tryOnly = true;
        } else if (timeout != B_INFINITE_TIMEOUT) {
            const bigtime_t now = system_time();
            // Comparing with the difference avoids overflow in now + timeout; a sum that would
            // reach the limit becomes an endless wait.
            deadline = timeout >= B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
        }
    }

    BPrivate::ThreadRecord& self = BPrivate::current_thread_record();
    std::unique_lock lock(semaphore->mutex);
    // The semaphore may have been deleted between the lookup and this lock.
    if (semaphore->deleted)
        return B_BAD_SEM_ID;
    // Units are taken at once only if nobody queues, or a newcomer would overtake the waiters. A
    // killed thread skips this, so that a blocking call reaches the wait, which handles the kill.
    if (semaphore->queue.empty() && semaphore->count >= count && !self.killed.load()) {
        semaphore->count -= count;
        semaphore->latestHolder = self.id;
        return B_OK;
    }
    if (tryOnly)
        return B_WOULD_BLOCK;

    const uint64 ticket = semaphore->nextTicket++;
    semaphore->queue.emplace_back(ticket, count);
    // Must run with the mutex held on every way out of the wait: a ticket left at the front would
    // block all later waiters.
    auto leaveQueue = [&] {
        auto& queue = semaphore->queue;
        const bool wasFirst = !queue.empty() && queue.front().first == ticket;
        queue.erase(std::find_if(queue.begin(), queue.end(),
                                 [&](const auto& entry) { return entry.first == ticket; }));
        // The next waiter may be able to take what this one left.
        if (wasFirst)
            semaphore->condition.notify_all();
    };
    self.waitingSem.store(sem);
    // The old state is kept to be put back. As the thread already shows as waiting,
    // interruptible_wait does not mark it again.
    const int32 previousState = self.state.exchange(B_THREAD_WAITING);
    status_t status;
    try {
        status = BPrivate::interruptible_wait(semaphore->condition, lock, deadline, [&] {
            // With 3 units free and requests for 5 and then 1 queued, the second thread keeps
            // sleeping although 3 would do. The front always exists here, since this thread's own
            // ticket is queued.
            return semaphore->deleted ||
                   (semaphore->queue.front().first == ticket && semaphore->count >= count);
        });
    } catch (...) {
        // A killed thread leaves by an exception, which arrives with the mutex held, so the queue
        // can be repaired before it travels on.
        self.waitingSem.store(-1);
        self.state.store(previousState);
        leaveQueue();
        throw;
    }
    self.waitingSem.store(-1);
    self.state.store(previousState);
    leaveQueue();
    // Deletion is checked before the status, because the wait also ends with B_OK when the
    // semaphore was deleted.
    if (semaphore->deleted)
        return B_BAD_SEM_ID;
    if (status != B_OK)
        return status;
    // Waiters woken by leaveQueue need the mutex, so they see the count only after this
    // subtraction.
    semaphore->count -= count;
    semaphore->latestHolder = self.id;
    return B_OK;
}

status_t release_sem(sem_id sem) {
    return release_sem_etc(sem, 1, 0);
}

status_t release_sem_etc(sem_id sem, int32 count, uint32 /*flags*/) {
    if (count < 0)
        return B_BAD_VALUE;
    auto semaphore = find_semaphore(sem);
    if (semaphore == nullptr)
        return B_BAD_SEM_ID;
    std::lock_guard guard(semaphore->mutex);
    if (semaphore->deleted)
        return B_BAD_SEM_ID;
    // Bounds the total without overflow: with 2147483640 free units, releasing 10 fails, as the
    // limit is then 2147483637.
    if (semaphore->count > INT32_MAX - static_cast<int64>(count))
        return B_BAD_VALUE;
    semaphore->count += count;
    // All are woken because only the front waiter can proceed, and waking a single thread might
    // pick another. A count of 0 changes nothing.
    if (count > 0 && !semaphore->queue.empty())
        semaphore->condition.notify_all();
    return B_OK;
}

// With 3 units free and one waiter wanting 5, the answer is -2; sums below INT32_MIN are held
// there.
status_t get_sem_count(sem_id sem, int32* count) {
    if (count == nullptr)
        return B_BAD_VALUE;
    auto semaphore = find_semaphore(sem);
    if (semaphore == nullptr)
        return B_BAD_SEM_ID;
    std::lock_guard guard(semaphore->mutex);
    *count =
        static_cast<int32>(std::max<int64>(INT32_MIN, semaphore->count - waited_count(*semaphore)));
    return B_OK;
}

status_t get_sem_info(sem_id sem, sem_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    auto semaphore = find_semaphore(sem);
    if (semaphore == nullptr)
        return B_BAD_SEM_ID;
    std::lock_guard guard(semaphore->mutex);
    std::memset(info, 0, sizeof *info);
    info->sem = sem;
    info->team = current_team();
    copy_name(info->name, semaphore->name);
    info->count =
        static_cast<int32>(std::max<int64>(INT32_MIN, semaphore->count - waited_count(*semaphore)));
    // This is the thread that last took units, or -1 if none has; releasing does not reset it.
    info->latest_holder = semaphore->latestHolder;
    return B_OK;
}
