// What the browser benchmarks read of a shown browser window from another
// thread: its list pane, whether the folder's listing has landed, and round
// trips through the window's queue (how long the window took to answer, and
// a wait until what was posted to it is handled and drawn).
//
// Only the benchmarks use it; the window is locked for each look and never
// changed.
#pragma once

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include <OutlineEntryListView.h>

#include <string>

namespace bench_probe {

// Answered by nobody in the window: the window's handler replies that it
// did not understand, which is all a round trip needs.
constexpr uint32 kPing = 'bPng';

// The list pane of a browser window ("dir_list"), or NULL; window locked.
inline KOutlineEntryListView* ListOf(BWindow* window) {
    return dynamic_cast<KOutlineEntryListView*>(window->FindView("dir_list"));
}

// The rows of the folder shown once its listing has ended and every row is
// merged; -1 while rows are still to come, -2 when the window is gone.
inline int32 LandedRows(BWindow* window) {
    if (!window->Lock())
        return -2;
    int32 rows = -1;
    KOutlineEntryListView* list = ListOf(window);
    if (list != nullptr && list->Entry() != nullptr && list->CountRunningListings() == 0 &&
        list->CountPendingRows() == 0)
        rows = list->FullListCountItems();
    window->Unlock();
    return rows;
}

// How long the window took to answer a message (µs), or -1 when it did not.
inline bigtime_t RoundTrip(BWindow* window) {
    BMessage ping(kPing);
    BMessage reply;
    const bigtime_t start = system_time();
    if (BMessenger(window).SendMessage(&ping, &reply, B_INFINITE_TIMEOUT, 60000000) != B_OK)
        return -1;
    return system_time() - start;
}

// Waits until what was posted to the window before is handled and drawn: a
// window draws after each message, so the second answer comes after the
// drawing that followed the first.
inline void Settle(BWindow* window) {
    RoundTrip(window);
    RoundTrip(window);
}

// The browser window whose looper thread is named after its title, or NULL.
inline BWindow* WindowTitled(const std::string& title) {
    const thread_id thread = find_thread(("w>" + title).c_str());
    if (thread < 0)
        return nullptr;
    return dynamic_cast<BWindow*>(BLooper::LooperForThread(thread));
}

} // namespace bench_probe
