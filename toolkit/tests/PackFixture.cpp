#include "PackFixture.h"

#include <Message.h>
#include <Messenger.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace pack_test {

SizedView::SizedView(const char* name, float width, float height, uint32 resizingMode)
    : BView(BRect(0, 0, 1, 1), name, resizingMode, B_WILL_DRAW), preferredWidth(width),
      preferredHeight(height) {}

void SizedView::GetPreferredSize(float* width, float* height) {
    if (width != NULL)
        *width = preferredWidth;
    if (height != NULL)
        *height = preferredHeight;
}

PackWindow::PackWindow(BRect frame) : fWindow(new BWindow(frame, "pack", B_TITLED_WINDOW, 0)) {
    fWindow->Show();
    Sync();
}

PackWindow::~PackWindow() {
    // Quit needs the lock held and destroys the window with its attached views, so no Unlock
    // follows.
    fWindow->Lock();
    fWindow->Quit();
}

void PackWindow::Locked(const std::function<void()>& work) {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

void PackWindow::Sync() {
    BMessage ping('psyn');
    BMessage reply;
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
}

std::string ModeName(uint32 mode) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04x", static_cast<unsigned>(mode));
    return text;
}

std::string RectText(BRect rect) {
    char text[96];
    std::snprintf(text, sizeof(text), "(%g,%g,%g,%g)", rect.left, rect.top, rect.right,
                  rect.bottom);
    return text;
}

BRect ScreenFrame() {
    return BScreen(B_MAIN_SCREEN_ID).Frame();
}

} // namespace pack_test
