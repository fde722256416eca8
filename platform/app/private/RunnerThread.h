// The one timer thread that serves every BMessageRunner.
//
// Runners are kept by token; the thread sleeps until the earliest is due,
// sends its message (never waiting for room in a full queue: a tick that does
// not fit is skipped) and schedules it again. Removing a runner waits for a
// send of it that is in progress, so nothing of it is sent afterwards.
#pragma once

#include <Message.h>
#include <Messenger.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace BPrivate {

class RunnerThread {
public:
    static RunnerThread& Default();
    ~RunnerThread();

    // A new runner's token (> 0). count < 0: for ever.
    int32 Add(const BMessenger& target, const BMessage& message, bigtime_t interval, int32 count,
              const BMessenger& replyTo);
    void Remove(int32 token);
    status_t SetInterval(int32 token, bigtime_t interval);
    status_t SetCount(int32 token, int32 count);
    status_t GetInfo(int32 token, bigtime_t* interval, int32* count) const;

private:
    RunnerThread() = default;
    void Run();

    struct Runner {
        BMessenger target;
        BMessage message;
        BMessenger replyTo;
        bigtime_t interval;
        int32 count;
        bigtime_t next;
    };

    mutable std::mutex fMutex;
    std::condition_variable fCondition;
    std::condition_variable fSendDone;
    std::map<int32, Runner> fRunners;
    int32 fNextToken = 1;
    int32 fSending = 0; // the token being sent, 0 for none
    bool fStop = false;
    std::thread fThread;
};

} // namespace BPrivate
