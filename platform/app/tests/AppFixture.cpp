/*
 * Looper threads push copies of received messages into a mutex-guarded queue, and the test thread
 * takes them out in arrival order, sleeping on a condition variable until one is there or the
 * timeout passes.
 */
#include "AppFixture.h"

#include <chrono>

void Recorder::Record(const BMessage& message, const char* handlerName) {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fMessages.emplace_back(std::make_unique<BMessage>(message),
                               handlerName != nullptr ? handlerName : "");
    }
    fCondition.notify_all();
}

std::unique_ptr<BMessage> Recorder::Next(bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fMutex);
    if (!fCondition.wait_for(lock, std::chrono::microseconds(timeout),
                             [this] { return !fMessages.empty(); }))
        return nullptr;
    // The pair is moved out before pop_front destroys it.
    auto [message, handler] = std::move(fMessages.front());
    fMessages.pop_front();
    fLastHandler = handler;
    return std::move(message);
}

std::string Recorder::LastHandler() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fLastHandler;
}

int32 Recorder::Count() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return static_cast<int32>(fMessages.size());
}

void RecordingHandler::MessageReceived(BMessage* message) {
    // The hook runs before recording, so once Next() returns a message, whatever its hook changed
    // is already done.
    if (onMessage)
        onMessage(message);
    fRecorder->Record(*message, Name());
}

void RecordingLooper::MessageReceived(BMessage* message) {
    if (onMessage)
        onMessage(message);
    fRecorder->Record(*message, Name());
}
