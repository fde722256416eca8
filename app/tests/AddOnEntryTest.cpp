// The add-on entry called where it must not open anything.
#include "AddOnEntry.h"

#include <Application.h>
#include <Entry.h>
#include <OS.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <atomic>

#include "MyApplicationFixture.h"

using namespace app_test;

namespace {

// Runs process_refs on a thread of its own, so that a call that blocks fails the test instead of
// hanging it. The flag is atomic because the test thread polls it meanwhile.
struct Call {
    entry_ref dir;
    std::atomic<bool> returned{false};

    static status_t Main(void* data) {
        auto* call = static_cast<Call*>(data);
        process_refs(call->dir, nullptr, nullptr);
        call->returned.store(true);
        return B_OK;
    }
};

TEST(AddOnEntry, InsideTheApplicationOpensNothingAndReturnsAtOnce) {
    Scratch scratch;
    scratch.Make("folder", true);
    MyApplication application;
    ASSERT_EQ(application.InitCheck(), B_OK);
    // Taken before the call, so windows the application already has are not counted against it.
    const int32 windowsBefore = application.CountWindows();

    Call call;
    call.dir = scratch.Ref("folder");
    const thread_id thread = spawn_thread(&Call::Main, "tracker_call", B_NORMAL_PRIORITY, &call);
    ASSERT_GE(thread, 0);
    ASSERT_EQ(resume_thread(thread), B_OK);
    const bigtime_t end = system_time() + kTimeout;
    while (!call.returned.load() && system_time() < end)
        snooze(5000);
    EXPECT_TRUE(call.returned.load()) << "the call waits for windows of its own";
    EXPECT_EQ(application.CountWindows(), windowsBefore);
    // Whatever it opened goes, so the call can end.
    for (int32 i = application.CountWindows() - 1; i >= windowsBefore; i--) {
        if (BWindow* window = application.WindowAt(i); window != nullptr && window->Lock())
            window->Quit();
    }
    status_t ignored = B_OK;
    // The thread uses `call`, which lives on this stack, so it has to end before the test returns.
    wait_for_thread(thread, &ignored);
}

} // namespace
