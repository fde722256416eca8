#include "AddOnWindow.h"

#include <InterfaceDefs.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Released once, by the end that brings the count to 0; -1 between runs.
std::atomic<sem_id> addon_lock{-1};
// The windows of the run not ended yet, plus one while BeginRun's caller
// builds them.
std::atomic<int32> addon_window_count{0};

// The looper threads of the run's ended windows, for EndRun to wait for.
std::mutex sThreadsLock;
std::vector<thread_id> sWindowThreads;

} // namespace

AddOnWindow::AddOnWindow(const char* title, BEntry* folder, int32 iconSize)
    : MyWindow(title, folder, iconSize) {
    addon_window_count.fetch_add(1);
    // The host's application would take the default Command-Q to itself.
    Lock();
    RemoveShortcut('q', B_COMMAND_KEY);
    Unlock();
    Show();
}

AddOnWindow::~AddOnWindow() {
    // Noted before the count goes: once it reaches 0, EndRun reads the list.
    // A window deleted without having run has no thread to wait for.
    if (Thread() >= 0) {
        std::lock_guard<std::mutex> lock(sThreadsLock);
        sWindowThreads.push_back(Thread());
    }
    if (addon_window_count.fetch_sub(1) == 1)
        release_sem(addon_lock.load());
}

status_t AddOnWindow::BeginRun() {
    const sem_id lock = create_sem(0, "CorVaneAddOnLock");
    if (lock < 0)
        return lock;
    {
        std::lock_guard<std::mutex> threads(sThreadsLock);
        sWindowThreads.clear();
    }
    addon_window_count.store(1);
    addon_lock.store(lock);
    return B_OK;
}

void AddOnWindow::EndRun() {
    const sem_id lock = addon_lock.load();
    if (addon_window_count.fetch_sub(1) == 1)
        release_sem(lock);
    while (acquire_sem(lock) == B_INTERRUPTED) {
    }
    std::vector<thread_id> threads;
    {
        std::lock_guard<std::mutex> guard(sThreadsLock);
        threads.swap(sWindowThreads);
    }
    for (const thread_id thread : threads) {
        status_t ignored = B_OK;
        wait_for_thread(thread, &ignored);
    }
    addon_lock.store(-1);
    delete_sem(lock);
}
