/*
 * Changes a window's pixel buffer to a new size, keeping the top-left part that fits both sizes
 * and setting the rest to 0xff000000.
 */
#include "ServerWindow.h"

#include <algorithm>

namespace BPrivate {

void ServerWindow::ResizePixels(int32 newWidth, int32 newHeight) {
    if (newWidth == width && newHeight == height)
        return;
    std::vector<uint32> resized(size_t(newWidth) * size_t(newHeight), 0xff000000u);
    // Going from 4x3 to 2x5 copies three rows of two.
    const int32 rows = std::min(height, newHeight);
    const int32 columns = std::min(width, newWidth);
    for (int32 y = 0; y < rows; y++) {
        std::copy_n(pixels.begin() + ptrdiff_t(y) * width, columns,
                    resized.begin() + ptrdiff_t(y) * newWidth);
    }
    pixels = std::move(resized);
    width = newWidth;
    height = newHeight;
}

} // namespace BPrivate
