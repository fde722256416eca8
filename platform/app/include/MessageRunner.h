// BMessageRunner: sends a message to a target at an interval, a number of
// times or for ever.
//
// Every runner of the process is served by one shared timer thread, started
// with the first runner and stopped at exit; the destructor stops the runner,
// and after it returns no further message of that runner is sent.
#pragma once

#include <Messenger.h>

class BMessage;

class BMessageRunner {
public:
    // count -1 sends for ever; replies to the sent messages go to replyTo
    // (be_app when it is not valid).
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                   int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
                   BMessenger replyTo);
    BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                   int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count,
                   BMessenger replyTo);
    virtual ~BMessageRunner();

    // B_OK, or B_BAD_VALUE for a missing message or an interval <= 0.
    status_t InitCheck() const;

    // Restarts the interval from now.
    status_t SetInterval(bigtime_t interval);
    // The number of sends left; B_BAD_VALUE once the runner has ended.
    status_t SetCount(int32 count);
    status_t GetInfo(bigtime_t* interval, int32* count) const;

    // A runner that sends once and deletes itself; no handle is returned.
    static status_t StartSending(BMessenger target, const BMessage* message, bigtime_t interval,
                                 int32 count);
    static status_t StartSending(BMessenger target, const BMessage* message, bigtime_t interval,
                                 int32 count, BMessenger replyTo);

    BMessageRunner(const BMessageRunner&) = delete;
    BMessageRunner& operator=(const BMessageRunner&) = delete;

private:
    void InitData(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
                  BMessenger replyTo);

    int32 fToken; // the runner's token in the timer thread, or a status < 0
};
