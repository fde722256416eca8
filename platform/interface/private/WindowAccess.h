// What tests and the kit's own code read of a window's internals: its back
// buffer and its server window.
#pragma once

#include <GraphicsDefs.h>
#include <Window.h>

namespace BPrivate {

class WindowAccess {
public:
    static const uint8* Bits(const BWindow* window) { return window->fBits; }
    static int32 BytesPerRow(const BWindow* window) { return window->fBytesPerRow; }
    static int32 Width(const BWindow* window) { return window->fBufferWidth; }
    static int32 Height(const BWindow* window) { return window->fBufferHeight; }
    static int32 ServerWindow(const BWindow* window) { return window->fServerWindow; }
    // The back buffer's pixel at (x, y), window coordinates; alpha is 255.
    static rgb_color PixelAt(const BWindow* window, int32 x, int32 y) {
        if (window->fBits == NULL || x < 0 || y < 0 || x >= window->fBufferWidth ||
            y >= window->fBufferHeight)
            return make_color(0, 0, 0, 0);
        const uint8* pixel = window->fBits + y * window->fBytesPerRow + x * 4;
        return make_color(pixel[2], pixel[1], pixel[0], 255);
    }
};

} // namespace BPrivate
