// Helpers for the app kit's tests: a handler that records what it receives
// and waits for it with a deadline, so a broken looper fails a test instead
// of hanging it.
#pragma once

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// How long a test waits for a message before it fails.
constexpr bigtime_t kTestTimeout = 5000000;

// Records copies of received messages (with the handler that got them).
class Recorder {
public:
    void Record(const BMessage& message, const char* handlerName);
    // The next message, or NULL after kTestTimeout.
    std::unique_ptr<BMessage> Next(bigtime_t timeout = kTestTimeout);
    // The name of the handler of the last message taken by Next.
    std::string LastHandler() const;
    int32 Count() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fCondition;
    std::deque<std::pair<std::unique_ptr<BMessage>, std::string>> fMessages;
    std::string fLastHandler;
};

class RecordingHandler : public BHandler {
public:
    RecordingHandler(const char* name, Recorder* recorder) : BHandler(name), fRecorder(recorder) {}
    void MessageReceived(BMessage* message) override;

    // Runs on the looper thread for each message before it is recorded.
    std::function<void(BMessage*)> onMessage;

private:
    Recorder* fRecorder; // borrowed from the test
};

class RecordingLooper : public BLooper {
public:
    RecordingLooper(const char* name, Recorder* recorder, int32 capacity = 200)
        : BLooper(name, B_NORMAL_PRIORITY, capacity), fRecorder(recorder) {}
    void MessageReceived(BMessage* message) override;

    std::function<void(BMessage*)> onMessage;

private:
    Recorder* fRecorder; // borrowed from the test
};

// A running looper that quits (from the test thread) when the guard goes.
struct LooperGuard {
    explicit LooperGuard(BLooper* looper) : looper(looper) {}
    ~LooperGuard() {
        if (looper != nullptr && looper->Lock())
            looper->Quit();
    }
    BLooper* looper; // quit and deleted by the guard
};
