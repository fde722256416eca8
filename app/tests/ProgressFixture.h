// Helpers of the progress windows' tests: a reader of the scripted volume
// that hands out its bytes only as the test allows and fails at a chosen
// byte, an alert answerer that records what was asked, and waits on windows
// that close themselves.
#pragma once

#include "CopyFixture.h"

#include <KDataAccess.h>
#include <Messenger.h>
#include <private/interface/AlertTesting.h>

#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BWindow;
class KBuffer;

namespace progress_test {

constexpr int64 kEverything = std::numeric_limits<int64>::max();

// How far a gated reader may go; shared by the test and the reader.
class Gate {
public:
    // Lets `bytes` more through (kEverything: all that is left).
    void Allow(int64 bytes);
    // Lets `bytes` through in all.
    void SetAllowed(int64 bytes);
    int64 Delivered();
    // The reader waits for leave to go on.
    bool Waiting();
    // Waits until the reader delivered `bytes` in all and waits for more.
    bool WaitForDelivered(int64 bytes);

    // Reader side: waits for leave to go on; the bytes it may take (at most
    // wanted), 0 when the wait timed out.
    int64 Take(int64 wanted);

    int64 failAt = -1; // reads from this offset on answer B_IO_ERROR

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    int64 fAllowed = kEverything;
    int64 fDelivered = 0;
    bool fWaiting = false;
};

// A reader of `data` in chunks of at most `chunk` bytes, through the gate.
class GatedReader : public KDataAccess {
public:
    GatedReader(entry_ref* ref, std::string data, std::shared_ptr<Gate> gate, int64 chunk = 65536);
    using KDataAccess::Init;
    int64 Size() override;
    status_t Init() override;
    status_t Open(off_t position) override;
    status_t Accept() override;
    int32 Exchange(KBuffer* buffer) override;
    status_t Close() override;

private:
    std::string fData;
    std::shared_ptr<Gate> fGate;
    int64 fChunk;
    size_t fOffset = 0;
};

// Answers every alert with the button labelled by `answer` (asked again
// for each question) and records what was asked.
class AlertRecorder {
public:
    explicit AlertRecorder(std::function<std::string(const BPrivate::AlertQuestion&)> answer);
    std::vector<BPrivate::AlertQuestion> Asked();

private:
    std::mutex fLock;
    std::vector<BPrivate::AlertQuestion> fAsked;
    std::function<std::string(const BPrivate::AlertQuestion&)> fAnswer;
    BPrivate::ScopedAlertAnswerer fAnswerer;
};

// Waits until the window behind messenger has quit.
bool WaitGone(const BMessenger& window);
// Every message posted to the window so far was handled.
bool Sync(const BMessenger& window);
// Keeps opening the gate one chunk at a time until the window has quit,
// so a copy blocked in its reader reaches its next check.
bool DrainUntilGone(const BMessenger& window, Gate& gate, int64 chunk = 65536);

} // namespace progress_test
