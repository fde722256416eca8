// BScreen: the screen our windows are shown on.
//
// There is one screen, the display server's. Its pixels as far as the
// program can know them are those of our own windows, composed in z-order on
// black (GetBitmap); the colour calls answer with the system palette of 8-bit
// bitmaps, system_colors().
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

class BBitmap;
class BWindow;

struct screen_id {
    int32 id;
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    // The screen the window is on.
    explicit BScreen(BWindow* window);
    ~BScreen();

    bool IsValid() const { return fValid; }
    // There is no other screen: B_ERROR, and the object stays on this one.
    status_t SetToNext();
    screen_id ID() const { return B_MAIN_SCREEN_ID; }

    color_space ColorSpace() const;
    BRect Frame() const;
    // Answers at once: there is no retrace to wait for.
    status_t WaitForRetrace(bigtime_t timeout = B_INFINITE_TIMEOUT);

    uint8 IndexForColor(rgb_color color) const;
    uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
    rgb_color ColorForIndex(uint8 index) const;
    uint8 InvertIndex(uint8 index) const;
    const color_map* ColorMap() const;

    // A new B_RGB32 bitmap (the caller owns it) of what the screen shows in
    // bounds (screen coordinates; NULL: the whole screen), with the cursor
    // drawn over it when drawCursor is true.
    status_t GetBitmap(BBitmap** bitmap, bool drawCursor = true, BRect* bounds = nullptr);
    // The same into a B_RGB32/B_RGBA32 bitmap of the caller, from bounds'
    // left-top (the bitmap's size says how much).
    status_t ReadBitmap(BBitmap* bitmap, bool drawCursor = true, BRect* bounds = nullptr);

    rgb_color DesktopColor() const;

private:
    bool fValid;
};
