// The system palette, the user-interface colours and tints.

#include <GraphicsDefs.h>

#include <algorithm>
#include <cmath>
#include <cstring>

const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_SOLID_LOW = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

bool pattern::operator==(const pattern& other) const {
    return std::memcmp(data, other.data, sizeof(data)) == 0;
}

// Spaces without a case here return 0, so check the result before dividing by it or working out a
// row length. The 15-bit spaces take two whole bytes, like the 16-bit ones.
size_t bytes_per_pixel(color_space space) {
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
    case B_RGB32_BIG:
    case B_RGBA32_BIG:
        return 4;
    case B_RGB24:
    case B_RGB24_BIG:
        return 3;
    case B_RGB16:
    case B_RGB15:
    case B_RGBA15:
    case B_RGB16_BIG:
    case B_RGB15_BIG:
    case B_RGBA15_BIG:
        return 2;
    case B_CMAP8:
    case B_GRAY8:
        return 1;
    default:
        return 0;
    }
}

// The answer is the same whether or not the caller passes supportFlags. Unsupported spaces set the
// flags to 0.
bool bitmaps_support_space(color_space space, uint32* supportFlags) {
    const bool supported =
        space == B_RGB32 || space == B_RGBA32 || space == B_CMAP8 || space == B_GRAY8;
    if (supportFlags != nullptr)
        *supportFlags = supported ? 0x3 : 0; // drawable, and accepts views
    return supported;
}

namespace {

// Greys and colours of the user interface that the palette holds exactly, on
// top of the 6x6x6 cube and the ramp of greys in steps of 8.
constexpr rgb_color kExtraColors[] = {
    {255, 203, 0, 255},   {255, 255, 208, 255}, {0, 0, 229, 255},     {172, 172, 172, 255},
    {102, 152, 203, 255}, {250, 250, 250, 255}, {200, 200, 210, 255}, {245, 245, 245, 255},
};

int32 distance(rgb_color a, int r, int g, int b) {
    // Weighted by how strongly the eye sees each channel.
    const int dr = a.red - r;
    const int dg = a.green - g;
    const int db = a.blue - b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

constexpr int kCubeColors = 216;

// The nearest index among 0..254. The distance is a weighted sum over the
// channels, so the nearest cube colour is the nearest level of each channel;
// only the greys and extra colours after the cube need a search.
uint8 nearest(const color_map& map, int r, int g, int b) {
    // Rounds to the nearest of the six levels 0, 51, ... 255: 76 gives 101 / 51 = 1, and 77 gives
    // 102 / 51 = 2. The weights 36, 6 and 1 must match the loop order in build_system_colors().
    auto level = [](int value) { return (value + 25) / 51; };
    int bestIndex = level(r) * 36 + level(g) * 6 + level(b);
    int32 best = distance(map.color_list[bestIndex], r, g, b);
    // An exact match ends the search, and on a tie the earlier entry wins. For the grey 216 the
    // cube offers 204 at distance 9 * 144 = 1296, and then index 242 matches exactly. Index 255 is
    // left out because it stands for transparency.
    for (int i = kCubeColors; i < 255 && best > 0; i++) {
        const int32 d = distance(map.color_list[i], r, g, b);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return static_cast<uint8>(bestIndex);
}

// The colour list must be complete before the two lookup tables are filled, because nearest()
// searches it.
color_map* build_system_colors() {
    auto* map = new color_map; // never freed: the palette lives as long as the process
    map->id = 1;
    int index = 0;
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++)
                map->color_list[index++] = make_color(r * 51, g * 51, b * 51);
    // These are 31 greys, so 216 + 31 + 8 extra colours fill the entries 0..254. One more extra
    // colour would run into the transparent entry.
    for (int grey = 8; grey <= 248; grey += 8)
        map->color_list[index++] = make_color(grey, grey, grey);
    for (const rgb_color& color : kExtraColors)
        map->color_list[index++] = color;
    // index is 255 here: the transparent entry.
    map->color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;

    // Covers all 15-bit colours, with red in the top five bits. Repeating the upper bits at the
    // bottom stretches five bits to the full range: 31 becomes 248 | 7 = 255, and 16 becomes 128 |
    // 4 = 132.
    for (int i = 0; i < 32768; i++) {
        const int r5 = (i >> 10) & 0x1f;
        const int g5 = (i >> 5) & 0x1f;
        const int b5 = i & 0x1f;
        map->index_map[i] =
            nearest(*map, (r5 << 3) | (r5 >> 2), (g5 << 3) | (g5 >> 2), (b5 << 3) | (b5 >> 2));
    }
    for (int i = 0; i < 255; i++) {
        const rgb_color c = map->color_list[i];
        // The inverse is rarely in the palette itself, so the closest entry is taken: grey 8
        // inverts to 247 and maps to grey 248. Transparent stays transparent.
        map->inversion_map[i] = nearest(*map, 255 - c.red, 255 - c.green, 255 - c.blue);
    }
    map->inversion_map[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_MAGIC_CMAP8;
    return map;
}

} // namespace

// The static local is built once, on the first call, even if several threads arrive together. That
// call bears the cost of filling the tables.
const color_map* system_colors() {
    static const color_map* const sMap = build_system_colors();
    return sMap;
}

uint8 index_for_color(rgb_color color) {
    // Keeps the top five bits of each channel and packs them in the order index_map was built
    // with. Red 255, green 0 and blue 8 give 31744 + 0 + 1 = 31745. Colours that differ only in
    // their low three bits, or in alpha, share an entry.
    const int key =
        ((color.red & 0xF8) << 7) | ((color.green & 0xF8) << 2) | ((color.blue & 0xF8) >> 3);
    return system_colors()->index_map[key];
}

// These colours are fixed in the code. B_NO_COLOR and values outside the enumeration come out
// black.
rgb_color ui_color(color_which which) {
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
    case B_MENU_BACKGROUND_COLOR:
        return make_color(216, 216, 216);
    case B_MENU_SELECTION_BACKGROUND_COLOR:
        return make_color(144, 144, 144);
    case B_MENU_SELECTED_BORDER_COLOR:
        return make_color(96, 96, 96);
    case B_DOCUMENT_BACKGROUND_COLOR:
    case B_SHINE_COLOR:
        return make_color(255, 255, 255);
    case B_CONTROL_BACKGROUND_COLOR:
        return make_color(245, 245, 245);
    case B_CONTROL_BORDER_COLOR:
        return make_color(172, 172, 172);
    case B_CONTROL_HIGHLIGHT_COLOR:
        return make_color(102, 152, 203);
    case B_NAVIGATION_BASE_COLOR:
        return make_color(0, 0, 229);
    case B_TOOL_TIP_BACKGROUND_COLOR:
        return make_color(255, 255, 208);
    case B_WINDOW_TAB_COLOR:
        return make_color(255, 203, 0);
    case B_WINDOW_INACTIVE_TAB_COLOR:
        return make_color(232, 232, 232);
    case B_WINDOW_INACTIVE_TEXT_COLOR:
        return make_color(80, 80, 80);
    case B_DESKTOP_COLOR:
        return make_color(51, 102, 152);
    case B_SUCCESS_COLOR:
        return make_color(0, 200, 0);
    case B_FAILURE_COLOR:
        return make_color(255, 0, 0);
    case B_PANEL_TEXT_COLOR:
    case B_DOCUMENT_TEXT_COLOR:
    case B_CONTROL_TEXT_COLOR:
    case B_NAVIGATION_PULSE_COLOR:
    case B_SHADOW_COLOR:
    case B_MENU_ITEM_TEXT_COLOR:
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
    case B_TOOL_TIP_TEXT_COLOR:
    case B_WINDOW_TEXT_COLOR:
        return make_color(0, 0, 0);
    case B_NO_COLOR:
        break;
    }
    return make_color(0, 0, 0);
}

// A tint of 0 gives white, 1 leaves the colour unchanged and 2 gives black; values outside are
// clamped. For a channel of 216, tint 0.5 gives 255 - 39 * 0.5 = 235.5, rounded to 236, and tint
// 1.5 gives 108. Alpha passes through untouched.
rgb_color tint_color(rgb_color color, float tint) {
    if (!(tint >= 0.0f))
        tint = 0.0f; // also catches NaN
    tint = std::min(tint, 2.0f);
    auto channel = [tint](uint8 value) -> uint8 {
        float result;
        if (tint < 1.0f) // toward white
            result = 255.0f - (255.0f - value) * tint;
        else // toward black
            result = value * (2.0f - tint);
        // std::lround() returns a long, so the bounds must be longs too for std::clamp() to accept
        // them.
        return static_cast<uint8>(std::clamp(std::lround(result), 0L, 255L));
    };
    return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}
