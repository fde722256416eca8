// BMessageRunner: sends a message at an interval through the shared timer thread.

#include <MessageRunner.h>

#include <Message.h>

#include "RunnerThread.h"

using BPrivate::RunnerThread;

// Registers a repeating message with the shared RunnerThread and keeps the token it gets back.
// Every constructor goes through InitData, and the later calls pass the token on to the thread.
// fToken has two uses: above 0 it names a running entry, otherwise it is the error that InitCheck
// returns. The static StartSending makes an entry without keeping a token.
BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
    : fToken(B_NO_INIT) {
    InitData(target, message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count, BMessenger replyTo)
    : fToken(B_NO_INIT) {
    InitData(target, message, interval, count, replyTo);
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
    : fToken(B_NO_INIT) {
    InitData(target, &message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count, BMessenger replyTo)
    : fToken(B_NO_INIT) {
    InitData(target, &message, interval, count, replyTo);
}

// Ends the sending with the object. A failed runner has an error code in fToken, not an entry to
// remove.
BMessageRunner::~BMessageRunner() {
    if (fToken > 0)
        RunnerThread::Default().Remove(fToken);
}

void BMessageRunner::InitData(BMessenger target, const BMessage* message, bigtime_t interval,
                              int32 count, BMessenger replyTo) {
    // A negative count is let through, only 0 is refused. With count 0, InitCheck gives
    // B_BAD_VALUE, while SetInterval, SetCount and GetInfo give B_NO_INIT.
    if (message == nullptr || interval <= 0 || count == 0) {
        fToken = B_BAD_VALUE;
        return;
    }
    fToken = RunnerThread::Default().Add(target, *message, interval, count, replyTo);
}

status_t BMessageRunner::InitCheck() const {
    return fToken > 0 ? B_OK : fToken;
}

status_t BMessageRunner::SetInterval(bigtime_t interval) {
    if (fToken <= 0)
        return B_NO_INIT;
    return RunnerThread::Default().SetInterval(fToken, interval);
}

status_t BMessageRunner::SetCount(int32 count) {
    if (fToken <= 0)
        return B_NO_INIT;
    return RunnerThread::Default().SetCount(fToken, count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const {
    if (fToken <= 0)
        return B_NO_INIT;
    return RunnerThread::Default().GetInfo(fToken, interval, count);
}

status_t BMessageRunner::StartSending(BMessenger target, const BMessage* message,
                                      bigtime_t interval, int32 count) {
    return StartSending(target, message, interval, count, BMessenger());
}

// Stricter than InitData: a count of -1 is accepted there but refused here, because no token is
// kept with which to remove the entry later.
status_t BMessageRunner::StartSending(BMessenger target, const BMessage* message,
                                      bigtime_t interval, int32 count, BMessenger replyTo) {
    // Nobody holds the runner, so it must end by itself.
    if (message == nullptr || interval <= 0 || count <= 0)
        return B_BAD_VALUE;
    RunnerThread::Default().Add(target, *message, interval, count, replyTo);
    return B_OK;
}
