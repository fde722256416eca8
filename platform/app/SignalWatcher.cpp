// Turns SIGINT and SIGTERM into B_QUIT_REQUESTED for the application.

#include "SignalWatcher.h"

#include <AppDefs.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Carries a signal from its handler to ordinary thread code through a pipe. The handler writes one
// byte to the descriptor held here, and the watcher thread reads it and sends the quit message,
// since sending is not something a signal handler may do. The destructor sends a different byte
// through the same pipe to end the thread.
std::atomic<int> sSignalFd{-1};

constexpr char kSignalByte = 's';
constexpr char kStopByte = 'q';

extern "C" void on_quit_signal(int) {
    // The write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const int fd = sSignalFd.load();
    if (fd >= 0) {
        const char byte = kSignalByte;
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(BMessenger target) : fTarget(std::move(target)) {
    if (pipe2(fPipe, O_CLOEXEC) != 0) {
        fPipe[0] = fPipe[1] = -1;
        return;
    }
    // Stored before the handlers are installed, so the first signal already finds the pipe.
    sSignalFd.store(fPipe[1]);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &fOldInterrupt);
    sigaction(SIGTERM, &action, &fOldTerminate);
    fThread = std::thread([this] { Watch(); });
}

SignalWatcher::~SignalWatcher() {
    if (fPipe[1] < 0)
        return;
    sigaction(SIGINT, &fOldInterrupt, nullptr);
    sigaction(SIGTERM, &fOldTerminate, nullptr);
    sSignalFd.store(-1);
    const char byte = kStopByte;
    // Repeated after an interruption, because the join below relies on this byte to end Watch.
    while (write(fPipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    if (fThread.joinable())
        fThread.join();
    close(fPipe[0]);
    close(fPipe[1]);
}

void SignalWatcher::Watch() {
    while (true) {
        char byte = 0;
        const ssize_t got = read(fPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == kStopByte)
            return;
        fTarget.SendMessage(B_QUIT_REQUESTED);
    }
}

} // namespace BPrivate
