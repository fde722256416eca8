/*
 * Turns a command line option into one delayed message that makes the application photograph its
 * window and quit. ArgvReceived stores the path, ReadyToRun schedules the message if there is one,
 * and MessageReceived acts on it, so they must run in that order.
 */
#include "DemoSnapshot.h"

#include <Application.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32 kMsgSnapshot = 'snap';
// Long enough for a window's first update to be under way, so that waiting
// for idle then waits for it.
constexpr bigtime_t kSnapshotDelay = 300000;
// Both times are in microseconds: 0.3 seconds before the request, then up to 5 seconds of waiting.
constexpr bigtime_t kIdleTimeout = 5000000;

} // namespace

DemoSnapshot::DemoSnapshot(const char* program) : fProgram(program) {}

void DemoSnapshot::ArgvReceived(int32 argc, char** argv) {
    // The bound keeps argv[i + 1] in range, so a final --snapshot without a path is ignored. If
    // the option is repeated, the last path wins.
    for (int32 i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--snapshot") == 0)
            fPath = argv[i + 1];
}

void DemoSnapshot::ReadyToRun(BApplication* application, BWindow* window) {
    fApplication = application;
    fWindow = window;
    if (fPath.empty())
        return;
    BMessage snapshot(kMsgSnapshot);
    if (BMessageRunner::StartSending(BMessenger(application), &snapshot, kSnapshotDelay, 1) !=
        B_OK) {
        std::fprintf(stderr, "%s: cannot schedule the snapshot\n", fProgram);
        // Without the timer nothing would ever end the run, so it quits here.
        application->PostMessage(B_QUIT_REQUESTED);
    }
}

bool DemoSnapshot::MessageReceived(const BMessage* message,
                                   const std::function<void(const std::string& path)>& more) {
    if (message->what != kMsgSnapshot || fApplication == NULL)
        return false;
    BPrivate::headless::WaitForIdle(kIdleTimeout);
    Save(fWindow, fPath);
    if (more)
        more(fPath);
    fApplication->PostMessage(B_QUIT_REQUESTED);
    return true;
}

status_t DemoSnapshot::Save(const BLooper* window, const std::string& path) const {
    const status_t status = BPrivate::headless::SaveWindowPNG(window, path.c_str());
    if (status != B_OK)
        std::fprintf(stderr, "%s: cannot save %s\n", fProgram, path.c_str());
    else
        std::printf("saved %s\n", path.c_str());
    return status;
}
