// Colours, colour spaces, patterns and drawing modes shared by every drawing
// call of the interface kit.
//
// rgb_color is a plain struct of four bytes; B_RGB32/B_RGBA32 pixels in memory
// are blue, green, red, alpha (a little-endian 0xAARRGGBB word), B_RGBA32 not
// premultiplied. B_CMAP8 pixels index the fixed system palette of
// system_colors(), whose index B_TRANSPARENT_MAGIC_CMAP8 (255) is transparent.
#pragma once

#include <SupportDefs.h>

#include <cstddef>

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
        red = r;
        green = g;
        blue = b;
        alpha = a;
        return *this;
    }
    bool operator==(const rgb_color& other) const {
        return red == other.red && green == other.green && blue == other.blue &&
               alpha == other.alpha;
    }
    bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) {
    return rgb_color{red, green, blue, alpha};
}

// Eight rows of eight bits, most significant bit leftmost: a set bit draws the
// high colour, a clear one the low colour. The pattern is anchored at the
// target's pixel (0, 0).
struct pattern {
    uint8 data[8];

    bool operator==(const pattern& other) const;
    bool operator!=(const pattern& other) const { return !(*this == other); }
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

// The "no colour" value: as a view colour it means the view is never erased;
// as a B_RGB32 pixel drawn with B_OP_OVER it is skipped.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
inline constexpr uint8 B_TRANSPARENT_8_BIT = 0xff;
// The B_RGBA32 word of B_TRANSPARENT_COLOR (0xAARRGGBB).
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;

enum color_space {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,
    B_RGBA32 = 0x2008,
    B_RGB24 = 0x0003,
    B_RGB16 = 0x0005,
    B_RGB15 = 0x0010,
    B_RGBA15 = 0x2010,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
    B_GRAY1 = 0x0001,
    B_RGB32_BIG = 0x1008,
    B_RGBA32_BIG = 0x3008,
    B_RGB24_BIG = 0x1003,
    B_RGB16_BIG = 0x1005,
    B_RGB15_BIG = 0x1010,
    B_RGBA15_BIG = 0x3010,
};

// Bytes of one pixel (0 for B_GRAY1 and unknown spaces).
size_t bytes_per_pixel(color_space space);
// True for the spaces BBitmap and the painter support fully: B_RGB32,
// B_RGBA32, B_CMAP8 and B_GRAY8.
bool bitmaps_support_space(color_space space, uint32* supportFlags);

enum drawing_mode {
    B_OP_COPY,     // the pattern's colour replaces the target
    B_OP_OVER,     // as COPY, but low-colour pattern bits and transparent pixels are skipped
    B_OP_ERASE,    // the low colour where the pattern has high-colour bits
    B_OP_INVERT,   // the target's colour inverted where the pattern has high-colour bits
    B_OP_ADD,      // target + source, saturated
    B_OP_SUBTRACT, // target - source, saturated
    B_OP_BLEND,    // the average of target and source
    B_OP_MIN,      // the darker of target and source
    B_OP_MAX,      // the lighter of target and source
    B_OP_SELECT,   // swaps the high and low colours where the target has one of them
    B_OP_ALPHA,    // source composited over the target by its alpha
};

enum source_alpha {
    B_PIXEL_ALPHA,    // alpha of each source pixel (or of the high colour)
    B_CONSTANT_ALPHA, // alpha of the high colour for everything
};

enum alpha_function {
    B_ALPHA_OVERLAY,   // the target's alpha stays
    B_ALPHA_COMPOSITE, // the target's alpha becomes the composed coverage
};

enum cap_mode {
    B_ROUND_CAP,
    B_BUTT_CAP,
    B_SQUARE_CAP,
};

enum join_mode {
    B_ROUND_JOIN,
    B_MITER_JOIN,
    B_BEVEL_JOIN,
    B_BUTT_JOIN,
    B_SQUARE_JOIN,
};

inline constexpr float B_DEFAULT_MITER_LIMIT = 10.0f;

struct color_map {
    int32 id;
    rgb_color color_list[256];
    uint8 inversion_map[256];
    // Nearest index of a 15-bit colour: ((r & 0xF8) << 7) | ((g & 0xF8) << 2) |
    // ((b & 0xF8) >> 3).
    uint8 index_map[32768];
};

// The process-wide system palette: a 6x6x6 colour cube, a grey ramp and
// index 255 transparent. Built once, thread-safely, on first use; never freed.
const color_map* system_colors();

// The index of the nearest palette colour (through index_map).
uint8 index_for_color(rgb_color color);
inline uint8 index_for_color(uint8 r, uint8 g, uint8 b) {
    return index_for_color(make_color(r, g, b));
}

enum color_which {
    B_NO_COLOR = 0,
    B_PANEL_BACKGROUND_COLOR = 1,
    B_PANEL_TEXT_COLOR = 10,
    B_DOCUMENT_BACKGROUND_COLOR = 11,
    B_DOCUMENT_TEXT_COLOR = 12,
    B_CONTROL_BACKGROUND_COLOR = 13,
    B_CONTROL_TEXT_COLOR = 14,
    B_CONTROL_BORDER_COLOR = 15,
    B_CONTROL_HIGHLIGHT_COLOR = 16,
    B_NAVIGATION_BASE_COLOR = 4,
    B_NAVIGATION_PULSE_COLOR = 17,
    B_SHINE_COLOR = 18,
    B_SHADOW_COLOR = 19,
    B_MENU_BACKGROUND_COLOR = 2,
    B_MENU_SELECTION_BACKGROUND_COLOR = 6,
    B_MENU_ITEM_TEXT_COLOR = 7,
    B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
    B_MENU_SELECTED_BORDER_COLOR = 9,
    B_TOOL_TIP_BACKGROUND_COLOR = 20,
    B_TOOL_TIP_TEXT_COLOR = 21,
    B_SUCCESS_COLOR = 100,
    B_FAILURE_COLOR = 101,
    B_KEYBOARD_NAVIGATION_COLOR = B_NAVIGATION_BASE_COLOR,
    B_WINDOW_TAB_COLOR = 3,
    B_WINDOW_TEXT_COLOR = 22,
    B_WINDOW_INACTIVE_TAB_COLOR = 23,
    B_WINDOW_INACTIVE_TEXT_COLOR = 24,
    B_DESKTOP_COLOR = 5,
};

// The platform's bevelled grey look (panel background 216, 216, 216).
rgb_color ui_color(color_which which);

// Tints below 1 lighten toward white (0 is white), above 1 darken toward black
// (2 is black), 1 leaves the colour unchanged; alpha is kept.
rgb_color tint_color(rgb_color color, float tint);

inline constexpr float B_LIGHTEN_MAX_TINT = 0.0f;
inline constexpr float B_LIGHTEN_2_TINT = 0.385f;
inline constexpr float B_LIGHTEN_1_TINT = 0.590f;
inline constexpr float B_NO_TINT = 1.0f;
inline constexpr float B_DARKEN_1_TINT = 1.147f;
inline constexpr float B_DARKEN_2_TINT = 1.295f;
inline constexpr float B_DARKEN_3_TINT = 1.407f;
inline constexpr float B_DARKEN_4_TINT = 1.555f;
inline constexpr float B_DARKEN_MAX_TINT = 2.0f;
inline constexpr float B_DISABLED_LABEL_TINT = B_DARKEN_3_TINT;
inline constexpr float B_HIGHLIGHT_BACKGROUND_TINT = B_DARKEN_2_TINT;
inline constexpr float B_DISABLED_MARK_TINT = B_LIGHTEN_2_TINT;
