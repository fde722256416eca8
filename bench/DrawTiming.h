// Times how long a view takes to draw in a window of the headless display,
// for the drawing benchmarks. Each iteration sends the view one synchronous
// request to invalidate itself and update its window at once, so that it
// counts one whole update pass (erase, draw, present) plus the round trip to
// the window's thread: the same overhead in a benchmark and in its baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <ListView.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

// The request a DrawnOnRequest view answers.
constexpr uint32 kMsgDrawNow = 'bdrw';

// A ViewClass that, on kMsgDrawNow, redraws itself at once and then replies.
template <class ViewClass> class DrawnOnRequest : public ViewClass {
public:
    using ViewClass::ViewClass;

    void MessageReceived(BMessage* message) override {
        if (message->what != kMsgDrawNow) {
            ViewClass::MessageReceived(message);
            return;
        }
        this->Invalidate();
        this->Window()->UpdateIfNeeded();
        message->SendReply(B_REPLY);
    }
};

// A new window showing one DrawnOnRequest view, timed by Run; the window
// quits when the DrawTiming goes.
class DrawTiming {
public:
    // The window takes `view` (a DrawnOnRequest view) and shows at once.
    DrawTiming(BRect frame, BView* view)
        : fWindow(new BWindow(frame, "bench", B_TITLED_WINDOW, 0)), fView(view) {
        fWindow->AddChild(view);
        fWindow->Show();
    }

    ~DrawTiming() {
        fWindow->Lock();
        fWindow->Quit();
    }

    DrawTiming(const DrawTiming&) = delete;
    DrawTiming& operator=(const DrawTiming&) = delete;

    // Runs `step` with the window locked, as calls on a view from outside
    // its window's thread must be.
    template <class Step> void Locked(Step&& step) {
        fWindow->Lock();
        step();
        fWindow->Unlock();
    }

    // One draw of the view per iteration.
    void Run(benchmark::State& state) {
        const BMessenger messenger(fView);
        for (auto _ : state) {
            BMessage draw(kMsgDrawNow);
            BMessage reply;
            if (messenger.SendMessage(&draw, &reply) != B_OK) {
                state.SkipWithError("the window did not answer");
                break;
            }
        }
    }

private:
    BWindow* fWindow; // deletes itself when it quits
    BView* fView;     // a view of fWindow
};

// Times one screen of `list` (a DrawnOnRequest list) in a new window of
// `frame`, scrolled so that row `topRow` is at the top; the list lets go of
// its rows, which the caller owns, before the window quits.
inline void TimeListDraws(benchmark::State& state, BRect frame, BListView* list, int32 topRow) {
    DrawTiming timing(frame, list);
    timing.Locked([&] { list->ScrollTo(BPoint(0, list->ItemFrame(topRow).top)); });
    timing.Run(state);
    timing.Locked([&] { list->MakeEmpty(); });
}
