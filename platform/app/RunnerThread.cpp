// The one timer thread that serves every BMessageRunner.

#include "RunnerThread.h"

#include <algorithm>
#include <chrono>

namespace BPrivate {

// Sends the timed messages of all runners from one thread, which the first Add starts. The other
// methods edit the runner table under fMutex, and Add and SetInterval wake Run so that it works
// out its sleep again. Run sleeps until the earliest due time, copies that runner's data and sends
// with the mutex released. Meanwhile fSending holds the token, which is what Remove waits on.
RunnerThread& RunnerThread::Default() {
    static RunnerThread thread;
    return thread;
}

RunnerThread::~RunnerThread() {
    {
        // Set under the mutex so that Run cannot miss it between testing fStop and starting to
        // wait; the join would then never end.
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
    }
    fCondition.notify_all();
    if (fThread.joinable())
        fThread.join();
}

int32 RunnerThread::Add(const BMessenger& target, const BMessage& message, bigtime_t interval,
                        int32 count, const BMessenger& replyTo) {
    int32 token;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // The new thread blocks on fMutex until this block ends, so its first pass already sees
        // the runner.
        if (!fThread.joinable())
            fThread = std::thread([this] { Run(); });
        token = fNextToken++;
        fRunners.emplace(
            token, Runner{target, message, replyTo, interval, count, system_time() + interval});
    }
    fCondition.notify_all();
    return token;
}

void RunnerThread::Remove(int32 token) {
    std::unique_lock<std::mutex> lock(fMutex);
    fRunners.erase(token);
    // Erasing stops later sends, but one may be under way with the mutex released. Waiting for it
    // means that no send for this token is still running when Remove returns.
    fSendDone.wait(lock, [&] { return fSending != token; });
}

status_t RunnerThread::SetInterval(int32 token, bigtime_t interval) {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = fRunners.find(token);
        if (found == fRunners.end() || interval <= 0)
            return B_BAD_VALUE;
        found->second.interval = interval;
        // The new interval counts from now, not from the last send.
        found->second.next = system_time() + interval;
    }
    fCondition.notify_all();
    return B_OK;
}

status_t RunnerThread::SetCount(int32 token, int32 count) {
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fRunners.find(token);
    if (found == fRunners.end())
        return B_BAD_VALUE;
    found->second.count = count;
    return B_OK;
}

status_t RunnerThread::GetInfo(int32 token, bigtime_t* interval, int32* count) const {
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fRunners.find(token);
    if (found == fRunners.end())
        return B_BAD_VALUE;
    if (interval != nullptr)
        *interval = found->second.interval;
    if (count != nullptr)
        *count = found->second.count;
    return B_OK;
}

void RunnerThread::Run() {
    std::unique_lock<std::mutex> lock(fMutex);
    while (!fStop) {
        // Finished runners leave the table, so GetInfo then answers B_BAD_VALUE.
        for (auto it = fRunners.begin(); it != fRunners.end();)
            it = it->second.count == 0 ? fRunners.erase(it) : std::next(it);
        if (fRunners.empty()) {
            fCondition.wait(lock);
            continue;
        }
        auto due = std::min_element(fRunners.begin(), fRunners.end(),
                                    [](auto& a, auto& b) { return a.second.next < b.second.next; });
        const bigtime_t now = system_time();
        if (due->second.next > now) {
            // A notify may end this wait early, so the loop starts over and picks the earliest
            // runner again instead of sending at once.
            fCondition.wait_for(lock, std::chrono::microseconds(due->second.next - now));
            continue;
        }
        const int32 token = due->first;
        Runner& runner = due->second;
        BMessage message(runner.message);
        const BMessenger target = runner.target;
        const BMessenger replyTo = runner.replyTo;
        // A late runner does not send a burst to catch up. With next 1000, interval 100 and now
        // 1250, next becomes 1250 rather than 1100, so the missed times shrink to one prompt send.
        runner.next = std::max(runner.next + runner.interval, now);
        fSending = token;
        lock.unlock();
        // The zero timeout keeps a target with a full queue from holding up the other runners.
        const status_t status = target.SendMessage(&message, replyTo, 0);
        lock.lock();
        fSending = 0;
        fSendDone.notify_all();
        // The table may have changed during the send, so the earlier reference may be dangling and
        // the token is looked up again.
        auto still = fRunners.find(token);
        if (still == fRunners.end())
            continue;
        // A vanished target ends the runner: count 0 gets it erased on the next pass. Other
        // failures leave the count alone, and a negative count is never lowered, so it repeats
        // without end.
        if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER)
            still->second.count = 0;
        else if (status == B_OK && still->second.count > 0)
            --still->second.count;
    }
}

} // namespace BPrivate
