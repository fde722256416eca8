// Helpers for the packing tests: a view with a fixed preferred size, a shown
// headless window whose views are worked on under its lock, and names for
// resizing modes so that failures read as modes.
#pragma once

#include <Rect.h>
#include <View.h>
#include <Window.h>

#include <functional>
#include <string>

namespace pack_test {

// A view whose preferred size is fixed (inclusive, like a frame's extent).
class SizedView : public BView {
public:
    SizedView(const char* name, float width, float height,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);
    void GetPreferredSize(float* width, float* height) override;

    float preferredWidth;
    float preferredHeight;
};

// A titled window on the headless screen, shown at construction and quit at
// the end of the test.
class PackWindow {
public:
    explicit PackWindow(BRect frame = BRect(100, 100, 299, 199));
    ~PackWindow();

    BWindow* Get() const { return fWindow; }
    BWindow* operator->() const { return fWindow; }
    // Runs work with the window locked.
    void Locked(const std::function<void()>& work);
    // A round trip through the window's queue.
    void Sync();

    PackWindow(const PackWindow&) = delete;
    PackWindow& operator=(const PackWindow&) = delete;

private:
    BWindow* fWindow; // owned until Quit
};

std::string ModeName(uint32 mode);
// "(left,top,right,bottom)", so that rect comparisons read in failures.
std::string RectText(BRect rect);
// The main screen's frame, which the growth cases are written against.
BRect ScreenFrame();

} // namespace pack_test
