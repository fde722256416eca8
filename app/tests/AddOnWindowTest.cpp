// The run of add-on windows: its count and its semaphore decide when the
// caller of the run may go on, whatever the order the windows end in.
#include "AddOnWindow.h"

#include <Entry.h>
#include <Messenger.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "MyApplicationFixture.h"

using namespace app_test;

namespace {

constexpr bigtime_t kPollStep = 5000;

// EndRun on a thread of its own, noting whether `watched` still existed
// when it returned.
struct Ending {
    BMessenger watched;
    std::atomic<bool> watchedAtReturn{false};

    static status_t Main(void* data) {
        auto* ending = static_cast<Ending*>(data);
        AddOnWindow::EndRun();
        ending->watchedAtReturn.store(ending->watched.IsValid());
        return B_OK;
    }
};

// Until the thread waits on the run's semaphore or has ended.
bool WaitUntilBlockedOrEnded(thread_id thread) {
    const bigtime_t end = system_time() + kTimeout;
    while (system_time() < end) {
        thread_info info;
        if (get_thread_info(thread, &info) != B_OK)
            return true;
        sem_info sem;
        if (info.sem >= 0 && get_sem_info(info.sem, &sem) == B_OK &&
            std::string(sem.name) == "CorVaneAddOnLock")
            return true;
        snooze(kPollStep);
    }
    return false;
}

void CloseAndWait(AddOnWindow* window) {
    ASSERT_TRUE(window->Lock());
    window->Quit(); // from another thread: returns once the window has ended
}

TEST(AddOnWindow, AWindowClosedWhileTheOthersAreMadeDoesNotEndTheRun) {
    Scratch scratch;
    BEntry first(scratch.Make("first", true).c_str());
    BEntry second(scratch.Make("second", true).c_str());
    ASSERT_EQ(AddOnWindow::BeginRun(), B_OK);
    // The user closes the first window before the second one exists.
    CloseAndWait(new AddOnWindow("cor_vane_window", &first));
    auto* open = new AddOnWindow("cor_vane_window", &second); // deletes itself when it quits

    Ending ending;
    ending.watched = BMessenger(open);
    const thread_id thread = spawn_thread(&Ending::Main, "ending", B_NORMAL_PRIORITY, &ending);
    ASSERT_GE(thread, 0);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(WaitUntilBlockedOrEnded(thread));
    CloseAndWait(open);
    status_t ignored = B_OK;
    wait_for_thread(thread, &ignored);
    EXPECT_FALSE(ending.watchedAtReturn.load()) << "the run ended with a window open";
}

TEST(AddOnWindow, ARunWhoseWindowsAreAllGoneEndsAtOnce) {
    Scratch scratch;
    BEntry folder(scratch.Make("folder", true).c_str());
    ASSERT_EQ(AddOnWindow::BeginRun(), B_OK);
    CloseAndWait(new AddOnWindow("cor_vane_window", &folder));
    Ending ending;
    const thread_id thread = spawn_thread(&Ending::Main, "ending", B_NORMAL_PRIORITY, &ending);
    ASSERT_GE(thread, 0);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(WaitUntilBlockedOrEnded(thread));
    thread_info info;
    // A run with nothing open has nothing to wait for: it ends by itself.
    const bigtime_t end = system_time() + kTimeout;
    while (get_thread_info(thread, &info) == B_OK && system_time() < end)
        snooze(kPollStep);
    EXPECT_NE(get_thread_info(thread, &info), B_OK) << "the run waits for a window that is gone";
    status_t ignored = B_OK;
    wait_for_thread(thread, &ignored);
}

} // namespace
