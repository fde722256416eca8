/*
 * Paces a copy from the test's side and observes the windows and alerts that come of it. The test
 * raises a byte limit in the gate, and the reader's Exchange blocks in Take until the limit passes
 * what was delivered; both sides share one mutex and one condition variable. The alert recorder
 * answers questions through a callback and keeps them for the test. The free functions at the end
 * watch a window through its messenger, and one of them feeds the gate until that window is gone.
 */
#include "ProgressFixture.h"

#include <KBuffer.h>
#include <Message.h>
#include <OS.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace progress_test {

void Gate::Allow(int64 bytes) {
    std::lock_guard guard(fLock);
    // Saturates instead of overflowing: from the initial kEverything, adding 65536 stays at
    // kEverything. SetAllowed must lower the limit before single steps have any effect.
    fAllowed =
        bytes == kEverything || fAllowed > kEverything - bytes ? kEverything : fAllowed + bytes;
    fChanged.notify_all();
}

void Gate::SetAllowed(int64 bytes) {
    std::lock_guard guard(fLock);
    fAllowed = bytes;
    fChanged.notify_all();
}

bool Gate::Waiting() {
    std::lock_guard guard(fLock);
    // fWaiting stays true from Allow until the reader wakes. With 100 delivered and 200 allowed
    // the reader is no longer blocked, so the second test keeps DrainUntilGone from adding a chunk
    // too many.
    return fWaiting && fDelivered >= fAllowed;
}

int64 Gate::Delivered() {
    std::lock_guard guard(fLock);
    return fDelivered;
}

bool Gate::WaitForDelivered(int64 bytes) {
    std::unique_lock guard(fLock);
    // Exchange does not call Take once the data is used up, so waiting here for the full size of
    // the data times out.
    return fChanged.wait_for(guard, std::chrono::microseconds(copy_test::kTimeout),
                             [&] { return fDelivered >= bytes && fWaiting; });
}

int64 Gate::Take(int64 wanted) {
    std::unique_lock guard(fLock);
    fWaiting = true;
    fChanged.notify_all();
    const bool open = fChanged.wait_for(guard, std::chrono::microseconds(copy_test::kTimeout),
                                        [&] { return fDelivered < fAllowed; });
    fWaiting = false;
    if (!open)
        return 0;
    // May grant less than asked: wanted 65536, allowed 100 and delivered 40 give 60.
    const int64 taken = std::min(wanted, fAllowed - fDelivered);
    fDelivered += taken;
    fChanged.notify_all();
    return taken;
}

GatedReader::GatedReader(entry_ref* ref, std::string data, std::shared_ptr<Gate> gate, int64 chunk)
    : KDataAccess(ref, K_ACCESS_SOURCE, 0), fData(std::move(data)), fGate(std::move(gate)),
      fChunk(chunk) {}

int64 GatedReader::Size() {
    return static_cast<int64>(fData.size());
}

status_t GatedReader::Init() {
    return B_OK;
}

status_t GatedReader::Open(off_t) {
    return B_OK;
}

status_t GatedReader::Accept() {
    return B_OK;
}

int32 GatedReader::Exchange(KBuffer* buffer) {
    // Bytes before failAt still go out: with failAt 100 and chunks of 64, the reads give 64, then
    // 36, then the error.
    if (fGate->failAt >= 0 && static_cast<int64>(fOffset) >= fGate->failAt)
        return B_IO_ERROR;
    int64 wanted =
        std::min<int64>({fChunk, static_cast<int64>(fData.size() - fOffset), buffer->WriterSize()});
    if (fGate->failAt >= 0)
        wanted = std::min<int64>(wanted, fGate->failAt - static_cast<int64>(fOffset));
    if (wanted <= 0) {
        buffer->WriterUnlock(0);
        return 0;
    }
    const int64 size = fGate->Take(wanted);
    if (size == 0)
        return B_TIMED_OUT; // the test never opened the gate
    memcpy(buffer->WriterData(), fData.data() + fOffset, static_cast<size_t>(size));
    fOffset += static_cast<size_t>(size);
    buffer->WriterUnlock(size);
    return static_cast<int32>(size);
}

status_t GatedReader::Close() {
    return B_OK;
}

AlertRecorder::AlertRecorder(std::function<std::string(const BPrivate::AlertQuestion&)> answer)
    : fAnswer(std::move(answer)), fAnswerer([this](const BPrivate::AlertQuestion& question) {
          // Called before the lock is taken, so the callback may itself use Asked().
          const std::string label = fAnswer(question);
          std::lock_guard guard(fLock);
          fAsked.push_back(question);
          for (size_t index = 0; index < question.buttons.size(); ++index)
              if (question.buttons[index] == label)
                  return static_cast<int32>(index);
          // A label that matches no button picks the last one.
          return static_cast<int32>(question.buttons.size()) - 1;
      }) {}

std::vector<BPrivate::AlertQuestion> AlertRecorder::Asked() {
    std::lock_guard guard(fLock);
    return fAsked;
}

bool WaitGone(const BMessenger& window) {
    return copy_test::WaitUntil([&] { return !window.IsValid(); });
}

bool Sync(const BMessenger& window) {
    BMessage ping('tsyn');
    BMessage reply;
    // The window handles its messages in order, so a reply to this one means the earlier ones are
    // done. What the reply says does not matter.
    return window.SendMessage(&ping, &reply, copy_test::kTimeout, copy_test::kTimeout) == B_OK;
}

bool DrainUntilGone(const BMessenger& window, Gate& gate, int64 chunk) {
    const bigtime_t deadline = system_time() + copy_test::kTimeout;
    while (window.IsValid()) {
        if (system_time() > deadline)
            return false;
        // One chunk at a time, only once the reader waits for it, and not in
        // a hurry: the window is to see its stop before the file is through.
        if (gate.Waiting())
            gate.Allow(chunk);
        snooze(5000);
    }
    return true;
}

} // namespace progress_test
