#include "ControlWindowFixture.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Messenger.h>
#include <View.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

namespace headless = BPrivate::headless;

namespace control_window {

RecordingWindow::RecordingWindow(BRect frame)
    : BWindow(frame, "controls", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS) {}

void RecordingWindow::MessageReceived(BMessage* message) {
    // A four-character code keeps its first character in the top byte, so 'save' gives 's' and is
    // recorded. The 'tsyn' ping also starts with a lower-case letter and is let through, or each
    // Sync would add an entry.
    const uint32 top = message->what >> 24;
    if (top >= 'a' && top <= 'z' && message->what != 'tsyn') {
        Sent sent{message->what, -1};
        message->FindInt32("be:value", &sent.value);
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

void RecordingWindow::Clear() {
    std::lock_guard<std::mutex> lock(fMutex);
    fSent.clear();
}

ShownWindow::ShownWindow(BRect frame) : fWindow(new RecordingWindow(frame)) {
    fWindow->Show();
    Sync();
}

ShownWindow::~ShownWindow() {
    // The pointer may still hold a button from a failed test.
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    headless::WaitForIdle(5000000);
    // Quit needs the looper locked and deletes the window itself, so neither an Unlock nor a
    // delete follows.
    fWindow->Lock();
    fWindow->Quit();
}

void ShownWindow::Add(BView* view) {
    Locked([&] { fWindow->AddChild(view); });
    Sync();
}

void ShownWindow::Locked(const std::function<void()>& work) {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

void ShownWindow::Sync() {
    BMessage ping('tsyn');
    BMessage reply;
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
    ASSERT_EQ(headless::WaitForIdle(5000000), B_OK);
}

BPoint ShownWindow::OnScreen(BView* view, BPoint where) {
    BPoint screen;
    Locked([&] { screen = view->ConvertToScreen(where); });
    return screen;
}

void ShownWindow::MoveTo(BPoint screen) {
    headless::MoveMouse(screen);
    Sync();
}

void ShownWindow::Press(BPoint screen) {
    headless::MoveMouse(screen);
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    Sync();
}

void ShownWindow::Release() {
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    Sync();
}

void ShownWindow::Click(BPoint screen) {
    Press(screen);
    Release();
}

std::vector<Sent> ShownWindow::Messages() {
    Sync();
    return fWindow->Messages();
}

rgb_color ShownWindow::PixelAt(BPoint windowPoint) {
    Sync();
    BRect bounds;
    Locked([&] { bounds = fWindow->Bounds(); });
    BBitmap pixels(bounds, B_RGB32);
    if (headless::ReadWindowPixels(fWindow, &pixels) != B_OK)
        return make_color(0, 0, 0, 0);
    const int32 x = static_cast<int32>(windowPoint.x);
    const int32 y = static_cast<int32>(windowPoint.y);
    // PixelWidth is a count: bounds from 0 to 399 give 400 pixels, so 399 is the last valid x.
    if (x < 0 || y < 0 || x >= pixels.PixelWidth() || y >= pixels.PixelHeight())
        return make_color(0, 0, 0, 0);
    const uint8* p = static_cast<const uint8*>(pixels.Bits()) + y * pixels.BytesPerRow() + 4 * x;
    return make_color(p[2], p[1], p[0]);
}

bool SameColor(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

BBitmap* SolidBitmap(BRect bounds, rgb_color color) {
    auto* bitmap = new BBitmap(bounds, B_RGB32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 y = 0; y < bitmap->PixelHeight(); y++) {
        uint8* row = bits + y * bitmap->BytesPerRow();
        for (int32 x = 0; x < bitmap->PixelWidth(); x++) {
            row[4 * x] = color.blue;
            row[4 * x + 1] = color.green;
            row[4 * x + 2] = color.red;
            row[4 * x + 3] = 255;
        }
    }
    return bitmap;
}

} // namespace control_window
