// Reading and writing single pixels of the colour spaces bitmaps and the
// painter support (B_RGB32, B_RGBA32, B_CMAP8, B_GRAY8).
//
// A B_RGB32 pixel whose colour is B_TRANSPARENT_32_BIT reads with alpha 0
// (its alpha byte is otherwise not trusted); B_CMAP8 index 255 reads as
// B_TRANSPARENT_32_BIT, and a colour with alpha below 128 writes index 255.
#pragma once

#include <GraphicsDefs.h>

namespace BPrivate {

inline bool is_transparent_magic(const uint8* p) {
    return p[0] == B_TRANSPARENT_COLOR.blue && p[1] == B_TRANSPARENT_COLOR.green &&
           p[2] == B_TRANSPARENT_COLOR.red;
}

inline uint8 gray_of(rgb_color c) {
    return static_cast<uint8>((c.red * 77 + c.green * 150 + c.blue * 29) >> 8);
}

inline rgb_color read_pixel(color_space space, const uint8* p, const color_map* map) {
    switch (space) {
    case B_RGB32:
        return is_transparent_magic(p) ? rgb_color{p[2], p[1], p[0], 0}
                                       : rgb_color{p[2], p[1], p[0], 255};
    case B_RGBA32:
        return rgb_color{p[2], p[1], p[0], p[3]};
    case B_CMAP8:
        return map->color_list[p[0]];
    case B_GRAY8:
        return rgb_color{p[0], p[0], p[0], 255};
    default:
        return rgb_color{0, 0, 0, 255};
    }
}

inline void write_pixel(color_space space, uint8* p, rgb_color c, const color_map* map) {
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
        p[3] = c.alpha;
        break;
    case B_CMAP8:
        if (c.alpha < 128) {
            p[0] = B_TRANSPARENT_MAGIC_CMAP8;
        } else {
            const int key =
                ((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2) | ((c.blue & 0xF8) >> 3);
            p[0] = map->index_map[key];
        }
        break;
    case B_GRAY8:
        p[0] = gray_of(c);
        break;
    default:
        break;
    }
}

} // namespace BPrivate
