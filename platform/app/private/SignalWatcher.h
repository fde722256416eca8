// Turns SIGINT and SIGTERM into B_QUIT_REQUESTED for the application.
//
// The signal handler only writes a byte to a pipe (async-signal-safe); the
// watcher's own thread reads it and posts the message. The destructor puts
// the previous handlers back, stops the thread and joins it.
#pragma once

#include <Messenger.h>

#include <csignal>
#include <thread>

namespace BPrivate {

class SignalWatcher {
public:
    explicit SignalWatcher(BMessenger target);
    ~SignalWatcher();

    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    void Watch();

    BMessenger fTarget;
    int fPipe[2] = {-1, -1};
    struct sigaction fOldInterrupt {};
    struct sigaction fOldTerminate {};
    std::thread fThread;
};

} // namespace BPrivate
