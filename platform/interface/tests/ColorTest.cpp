// The system palette, its index map, ui colours and tints.

#include <GraphicsDefs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Gives the largest difference in any one channel and ignores alpha: {216, 100, 0} and {210, 100,
// 9} are 9 apart. The channels are widened to int before subtracting, so a negative difference is
// kept for abs.
int channel_distance(rgb_color a, rgb_color b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

struct TintRow {
    const char* name;
    rgb_color color;
    float tint;
    rgb_color expected;
};

class TintTest : public ::testing::TestWithParam<TintRow> {};

TEST_P(TintTest, GivesTheExpectedColour) {
    const TintRow& row = GetParam();
    EXPECT_EQ(tint_color(row.color, row.tint), row.expected) << row.name;
}

// Lightening moves each channel by the same share of its distance to 255: in "Lighten1" 100 gains
// 64 of 155 and 0 gains 105 of 255, while 255 stays. Tints outside 0 to 2 act as the nearer end,
// so -3 gives white and 7 gives black.
INSTANTIATE_TEST_SUITE_P(
    Tints, TintTest,
    ::testing::Values(
        TintRow{"NoTintKeepsColour", {216, 216, 216, 255}, B_NO_TINT, {216, 216, 216, 255}},
        TintRow{"LightenMaxIsWhite", {216, 100, 0, 255}, B_LIGHTEN_MAX_TINT, {255, 255, 255, 255}},
        TintRow{"DarkenMaxIsBlack", {216, 100, 7, 255}, B_DARKEN_MAX_TINT, {0, 0, 0, 255}},
        TintRow{"Darken1", {216, 216, 216, 255}, B_DARKEN_1_TINT, {184, 184, 184, 255}},
        TintRow{"Darken4", {216, 216, 216, 255}, B_DARKEN_4_TINT, {96, 96, 96, 255}},
        TintRow{"Lighten2", {216, 216, 216, 255}, B_LIGHTEN_2_TINT, {240, 240, 240, 255}},
        TintRow{"Lighten1", {100, 0, 255, 255}, B_LIGHTEN_1_TINT, {164, 105, 255, 255}},
        TintRow{"AlphaIsKept", {216, 216, 216, 17}, B_DARKEN_2_TINT, {152, 152, 152, 17}},
        TintRow{"BelowZeroActsAsZero", {10, 20, 30, 255}, -3.0f, {255, 255, 255, 255}},
        TintRow{"AboveTwoActsAsTwo", {10, 20, 30, 255}, 7.0f, {0, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TintOrderTest, DarkerTintsGiveDarkerColours) {
    const rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
    // Must stay sorted from lightest to darkest, because each entry is compared with the one
    // before it.
    const float tints[] = {B_LIGHTEN_MAX_TINT, B_LIGHTEN_2_TINT, B_LIGHTEN_1_TINT,
                           B_NO_TINT,          B_DARKEN_1_TINT,  B_DARKEN_2_TINT,
                           B_DARKEN_3_TINT,    B_DARKEN_4_TINT,  B_DARKEN_MAX_TINT};
    // The base is a grey, so red stands for all three channels. The comparison is strict: two
    // neighbouring tints that gave the same colour would fail.
    for (size_t i = 1; i < std::size(tints); i++)
        EXPECT_LT(tint_color(base, tints[i]).red, tint_color(base, tints[i - 1]).red) << i;
}

TEST(SystemColorsTest, PaletteHasTransparentLastIndex) {
    const color_map* map = system_colors();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_COLOR);
    EXPECT_EQ(B_TRANSPARENT_8_BIT, B_TRANSPARENT_MAGIC_CMAP8);
    // Stops before 255, the transparent entry checked above; all the others must be opaque.
    for (int i = 0; i < 255; i++)
        EXPECT_EQ(map->color_list[i].alpha, 255) << i;
}

TEST(SystemColorsTest, IndexMapFindsEveryPaletteColourNearby) {
    const color_map* map = system_colors();
    for (int i = 0; i < 255; i++) {
        const rgb_color color = map->color_list[i];
        const uint8 index = index_for_color(color);
        // An opaque colour must never be mapped to the transparent index, or it would vanish when
        // drawn.
        EXPECT_NE(index, B_TRANSPARENT_MAGIC_CMAP8) << i;
        // The lookup drops the low three bits of each channel, which can shift it by up to 7. The
        // entry found may therefore be a close neighbour and not the same index.
        EXPECT_LE(channel_distance(map->color_list[index], color), 8) << i;
    }
}

TEST(SystemColorsTest, IndexMapIsKeyedByFifteenBits) {
    const color_map* map = system_colors();
    const rgb_color probes[] = {{255, 0, 0, 255},
                                {0, 0, 0, 255},
                                {255, 255, 255, 255},
                                {216, 216, 216, 255},
                                {51, 102, 153, 255}};
    for (const rgb_color& c : probes) {
        // Five bits per channel, red highest. {51, 102, 153} is cut to 48, 96 and 152, which gives
        // 6144 + 384 + 19 = 6547.
        const int key = ((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2) | ((c.blue & 0xF8) >> 3);
        EXPECT_EQ(map->index_map[key], index_for_color(c));
    }
    // Black and white must be matched exactly, not just closely.
    EXPECT_EQ(map->color_list[index_for_color(255, 255, 255)], make_color(255, 255, 255));
    EXPECT_EQ(map->color_list[index_for_color(0, 0, 0)], make_color(0, 0, 0));
}

TEST(SystemColorsTest, InversionMapInvertsBlackAndWhite) {
    const color_map* map = system_colors();
    const uint8 black = index_for_color(0, 0, 0);
    const uint8 white = index_for_color(255, 255, 255);
    EXPECT_EQ(map->inversion_map[black], white);
    EXPECT_EQ(map->inversion_map[white], black);
    // Inverting must not turn a transparent pixel into a visible one.
    EXPECT_EQ(map->inversion_map[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(SystemColorsTest, IsBuiltOnceAcrossThreads) {
    // Sized before the threads start, so the buffer never moves and each thread writes only to its
    // own slot without a lock.
    std::vector<const color_map*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); i++)
        threads.emplace_back([&seen, i] { seen[i] = system_colors(); });
    for (std::thread& thread : threads)
        thread.join();
    // All threads are joined by now, so the slots can be read, and each must hold the same
    // address.
    for (const color_map* map : seen)
        EXPECT_EQ(map, seen[0]);
}

TEST(UiColorTest, PlatformGreyLook) {
    EXPECT_EQ(ui_color(B_PANEL_BACKGROUND_COLOR), make_color(216, 216, 216));
    EXPECT_EQ(ui_color(B_MENU_BACKGROUND_COLOR), make_color(216, 216, 216));
    EXPECT_EQ(ui_color(B_MENU_ITEM_TEXT_COLOR), make_color(0, 0, 0));
    // Compared with each other and not with a fixed colour, so the two must stay equal even if the
    // shade changes.
    EXPECT_EQ(ui_color(B_KEYBOARD_NAVIGATION_COLOR), ui_color(B_NAVIGATION_BASE_COLOR));
    EXPECT_EQ(ui_color(B_SHINE_COLOR), make_color(255, 255, 255));
}

TEST(PatternTest, MixedColoursIsACheckerboard) {
    for (int row = 0; row < 8; row++) {
        EXPECT_EQ(B_SOLID_HIGH.data[row], 0xff);
        EXPECT_EQ(B_SOLID_LOW.data[row], 0x00);
        // Each row must be the complement of the next, as 0xaa and 0x55 are, whose XOR is 0xff.
        // The modulo compares row 7 with row 0, so the pattern also joins up when repeated.
        EXPECT_EQ(B_MIXED_COLORS.data[row] ^ B_MIXED_COLORS.data[(row + 1) % 8], 0xff);
    }
    EXPECT_NE(B_MIXED_COLORS, B_SOLID_HIGH);
}

TEST(ColorSpaceTest, PixelSizes) {
    EXPECT_EQ(bytes_per_pixel(B_RGB32), 4u);
    EXPECT_EQ(bytes_per_pixel(B_RGBA32), 4u);
    EXPECT_EQ(bytes_per_pixel(B_CMAP8), 1u);
    EXPECT_EQ(bytes_per_pixel(B_GRAY8), 1u);
    EXPECT_EQ(bytes_per_pixel(B_NO_COLOR_SPACE), 0u);
    EXPECT_TRUE(bitmaps_support_space(B_CMAP8, nullptr));
    // The null argument means that no details about the support are wanted, only the yes or no.
    EXPECT_FALSE(bitmaps_support_space(B_RGB16, nullptr));
}

} // namespace
