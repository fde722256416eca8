/*
 * Drives real controls from the test thread and collects the messages they send. Each harness
 * action posts input to the window and then waits in Sync(), so the input has been handled when
 * the call returns. The control's own message reaches RecordingWindow::MessageReceived() on the
 * window's thread, which is why the recorded list is guarded by a mutex. Messages() and Codes()
 * sync once more before copying it.
 */
#include "ControlsFixture.h"

#include <InterfaceDefs.h>
#include <View.h>

#include <gtest/gtest.h>

namespace control_test {

RecordingWindow::RecordingWindow(BRect frame) : BWindow(frame, "controls", B_TITLED_WINDOW, 0) {}

void RecordingWindow::MessageReceived(BMessage* message) {
    // A four-character code keeps its first character in the top byte, so 'slid' gives 's' here;
    // 'tsyn' fits the pattern too but must reach the base class.
    const uint32 top = message->what >> 24;
    if (top >= 'a' && top <= 'z' && message->what != 'tsyn') {
        Sent sent{message->what, -1, 0, false, false};
        message->FindInt32("be:value", &sent.value);
        message->FindInt32("be:notify", &sent.notify);
        void* source = NULL;
        sent.hasSource = message->FindPointer("source", &source) == B_OK && source != NULL;
        int64 when = 0;
        sent.hasWhen = message->FindInt64("when", &when) == B_OK;
        std::lock_guard<std::mutex> lock(fMutex);
        fSent.push_back(sent);
        return;
    }
    BWindow::MessageReceived(message);
}

std::vector<Sent> RecordingWindow::Messages() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fSent;
}

std::vector<uint32> RecordingWindow::Codes() const {
    std::vector<uint32> codes;
    // Messages() takes the lock and hands back a copy. Locking here as well would deadlock, as
    // std::mutex is not recursive.
    for (const Sent& sent : Messages())
        codes.push_back(sent.what);
    return codes;
}

void RecordingWindow::Clear() {
    std::lock_guard<std::mutex> lock(fMutex);
    fSent.clear();
}

ControlHarness::ControlHarness()
    : fRecording(new RecordingWindow(BRect(100, 100, 399, 299))), fWindow(fRecording) {
    fWindow.Show();
}

void ControlHarness::Add(BView* view) {
    fWindow.Locked([&] { fRecording->AddChild(view); });
    fWindow.Sync();
}

void ControlHarness::Activate() {
    BMessage activated(B_WINDOW_ACTIVATED);
    activated.AddBool("active", true);
    fWindow.Post(activated);
    fWindow.Sync();
}

void ControlHarness::Press(BPoint where) {
    fWindow.Post(view_test::MouseMessage(B_MOUSE_DOWN, where, B_PRIMARY_MOUSE_BUTTON));
    fWindow.Sync();
}

void ControlHarness::Drag(BPoint where) {
    fWindow.Post(view_test::MouseMessage(B_MOUSE_MOVED, where, B_PRIMARY_MOUSE_BUTTON));
    fWindow.Sync();
}

void ControlHarness::Release(BPoint where) {
    fWindow.Post(view_test::MouseMessage(B_MOUSE_UP, where, 0));
    fWindow.Sync();
}

void ControlHarness::Click(BPoint where) {
    Press(where);
    Release(where);
}

void ControlHarness::Key(const char* bytes, uint32 modifiers) {
    BMessage down = view_test::KeyMessage(bytes, modifiers);
    fWindow.Post(down);
    // The key-up is a copy of the key-down with only its code changed, so both carry the same
    // bytes and modifiers.
    BMessage up = down;
    up.what = B_KEY_UP;
    fWindow.Post(up);
    fWindow.Sync();
}

std::vector<Sent> ControlHarness::Messages() {
    fWindow.Sync();
    return fRecording->Messages();
}

std::vector<uint32> ControlHarness::Codes() {
    fWindow.Sync();
    return fRecording->Codes();
}

void ControlHarness::Focus(BView* view) {
    fWindow.Locked([&] {
        // With NULL the current focus view, if there is one, gives up the focus.
        if (view != NULL)
            view->MakeFocus(true);
        else if (fRecording->CurrentFocus() != NULL)
            fRecording->CurrentFocus()->MakeFocus(false);
    });
    fWindow.Sync();
}

} // namespace control_test
