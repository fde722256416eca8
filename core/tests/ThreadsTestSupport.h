// Helpers for the tests of threads, jobs, feeders and messages: a looper that
// records copies of what it receives and waits for them with a deadline, so a
// fault fails the test instead of hanging it.
#pragma once

#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace threads_test {

// How long a test waits for something before it fails.
constexpr bigtime_t kTimeout = 5000000;

// Waits up to kTimeout for `done` to answer true, polling.
inline bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = kTimeout) {
    const bigtime_t deadline = system_time() + timeout;
    while (!done()) {
        if (system_time() > deadline)
            return false;
        snooze(1000);
    }
    return true;
}

// A running looper that keeps a copy of every message it receives; Next()
// takes them in order. `onMessage` runs first, on the looper's thread.
class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(const char* name = "recorder") : BLooper(name) {}

    void MessageReceived(BMessage* message) override {
        if (onMessage)
            onMessage(message);
        std::lock_guard guard(fMutex);
        fMessages.push_back(std::make_unique<BMessage>(*message));
        fCondition.notify_all();
    }

    // The next message, or NULL after the timeout.
    std::unique_ptr<BMessage> Next(bigtime_t timeout = kTimeout) {
        std::unique_lock lock(fMutex);
        if (!fCondition.wait_for(lock, std::chrono::microseconds(timeout),
                                 [&] { return !fMessages.empty(); }))
            return nullptr;
        auto message = std::move(fMessages.front());
        fMessages.pop_front();
        return message;
    }

    size_t Pending() {
        std::lock_guard guard(fMutex);
        return fMessages.size();
    }

    std::function<void(BMessage*)> onMessage;

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    std::deque<std::unique_ptr<BMessage>> fMessages;
};

// Runs a looper for one test and quits it at the end of the scope.
template <typename Looper = RecordingLooper> class RunningLooper {
public:
    template <typename... Args> explicit RunningLooper(Args&&... args) {
        fLooper = new Looper(std::forward<Args>(args)...);
        fLooper->Run();
    }
    ~RunningLooper() {
        if (fLooper->Lock())
            fLooper->Quit();
    }
    RunningLooper(const RunningLooper&) = delete;
    RunningLooper& operator=(const RunningLooper&) = delete;

    Looper* operator->() const { return fLooper; }
    Looper* get() const { return fLooper; }

private:
    Looper* fLooper; // deleted by its own Quit()
};

} // namespace threads_test
