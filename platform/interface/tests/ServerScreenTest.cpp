// What the display server shows: presented pixels of one window, the screen
// composed from all of them in z-order, and BScreen over it.
#include "ServerFixture.h"

#include <Bitmap.h>
#include <Cursor.h>
#include <Screen.h>
#include <private/interface/HeadlessDisplay.h>

#include <DisplayServer.h>
#include <HeadlessBackend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace server_test;
using namespace BPrivate::headless;
using BPrivate::DisplayServer;

namespace {

// Colours are compared as whole 32-bit words with alpha in the top byte, then red, green and blue,
// so 0xffff0000 is opaque red.
constexpr uint32 kRed = 0xffff0000u;
constexpr uint32 kBlue = 0xff0000ffu;
constexpr uint32 kGreen = 0xff00ff00u;
constexpr uint32 kBlack = 0xff000000u;

// The row offset is counted in bytes, because BytesPerRow need not be width times four; the cast
// to uint32 comes after it, so that x then counts pixels. There is no bounds check: x and y must
// lie inside a bitmap with 32 bits per pixel.
uint32 pixel(const BBitmap& bitmap, int32 x, int32 y) {
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    return reinterpret_cast<const uint32*>(bits + ptrdiff_t(y) * bitmap.BytesPerRow())[x];
}

class ServerScreen : public ::testing::Test {
protected:
    // Pointer, buttons and cursor live in the display server, not in the fixture, so they are put
    // back on both sides of a test and cannot leak into the next one.
    void SetUp() override { reset_input(); }
    void TearDown() override {
        set_cursor(nullptr);
        reset_input();
    }
};

} // namespace

TEST_F(ServerScreen, ReadWindowGivesThePresentedPixelsAndOnlyTheDirtyAreaChanges) {
    // BRect edges are inclusive, so 10 to 59 by 10 to 39 is 50 by 30 pixels, the size of the
    // bitmap read into below.
    TestWindow window(BRect(10, 10, 59, 39));
    window.Fill(kRed);
    // This repaints columns 5 to 9 and rows 5 to 7. Pixel (9, 7) is therefore the last blue one,
    // and (10, 7) and (9, 8) just outside it must still be red.
    window.Fill(kBlue, BRect(5, 5, 9, 7));
    BBitmap read(BRect(0, 0, 49, 29), B_RGB32);
    ASSERT_EQ(ReadWindowPixels(window.Id(), &read), B_OK);
    EXPECT_EQ(pixel(read, 0, 0), kRed);
    EXPECT_EQ(pixel(read, 5, 5), kBlue);
    EXPECT_EQ(pixel(read, 9, 7), kBlue);
    EXPECT_EQ(pixel(read, 10, 7), kRed);
    EXPECT_EQ(pixel(read, 9, 8), kRed);
    EXPECT_EQ(pixel(read, 49, 29), kRed);

    EXPECT_EQ(ReadWindowPixels(window.Id(), nullptr), B_BAD_VALUE);
    BBitmap gray(BRect(0, 0, 9, 9), B_GRAY8);
    EXPECT_EQ(ReadWindowPixels(window.Id(), &gray), B_BAD_VALUE);
    EXPECT_EQ(ReadWindowPixels(-5, &read), B_NAME_NOT_FOUND);
    // This call passes the looper instead of the window's id.
    EXPECT_EQ(ReadWindowPixels(&window.Looper(), &read), B_OK);
}

TEST_F(ServerScreen, TheScreenShowsWindowsInZOrderOnBlack) {
    TestWindow back(BRect(0, 0, 99, 99));
    // The windows overlap from 50 to 99 on both axes, and the one created later starts on top.
    TestWindow front(BRect(50, 50, 149, 149));
    back.Fill(kRed);
    front.Fill(kBlue);
    BScreen screen;
    ASSERT_TRUE(screen.IsValid());
    EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));

    BBitmap* shot = nullptr;
    ASSERT_EQ(screen.GetBitmap(&shot, false), B_OK);
    // GetBitmap allocates the bitmap and the caller must delete it; shot stays usable as a plain
    // pointer for as long as owned lives.
    std::unique_ptr<BBitmap> owned(shot);
    EXPECT_EQ(shot->Bounds(), BRect(0, 0, 1023, 767));
    struct Row {
        int32 x, y;
        uint32 color;
    };
    // (60, 60) lies in both windows and must show the front one. (99, 40) is the last column of
    // the back window, and (150, 150) is one pixel past the front window's corner.
    const std::vector<Row> before = {{10, 10, kRed}, {60, 60, kBlue},    {140, 140, kBlue},
                                     {99, 40, kRed}, {150, 150, kBlack}, {120, 20, kBlack}};
    for (const Row& row : before)
        EXPECT_EQ(pixel(*shot, row.x, row.y), row.color) << row.x << "," << row.y;

    // Only the back window lies under (10, 10), so the click raises it. The shared pixel (60, 60)
    // then turns from blue to red, while (120, 120), which it does not cover, stays blue.
    Click(BPoint(10, 10));
    wait_idle();
    // ReadBitmap refills the bitmap already held, where GetBitmap makes a new one.
    ASSERT_EQ(screen.ReadBitmap(shot, false), B_OK);
    EXPECT_EQ(pixel(*shot, 60, 60), kRed);
    EXPECT_EQ(pixel(*shot, 120, 120), kBlue);

    // A part of the screen, from its own left-top.
    BRect bounds(40, 40, 59, 59);
    BBitmap* part = nullptr;
    ASSERT_EQ(screen.GetBitmap(&part, false, &bounds), B_OK);
    std::unique_ptr<BBitmap> ownedPart(part);
    EXPECT_EQ(part->Bounds(), BRect(0, 0, 19, 19));
    EXPECT_EQ(pixel(*part, 0, 0), kRed);

    // With the back window gone, (10, 10) has nothing over the black, and (60, 60) shows the other
    // window again.
    DisplayServer::Default().Hide(back.Id());
    ASSERT_EQ(screen.ReadBitmap(shot, false), B_OK);
    EXPECT_EQ(pixel(*shot, 10, 10), kBlack);
    EXPECT_EQ(pixel(*shot, 60, 60), kBlue);
}

TEST_F(ServerScreen, GetBitmapDrawsTheCursorAtThePointerWhenAsked) {
    TestWindow window(BRect(0, 0, 99, 99));
    window.Fill(kGreen);
    MoveMouse(BPoint(20, 20));
    wait_idle();
    BScreen screen;
    BRect bounds(0, 0, 99, 99);
    BBitmap* with = nullptr;
    BBitmap* without = nullptr;
    ASSERT_EQ(screen.GetBitmap(&with, true, &bounds), B_OK);
    // The shot without the cursor is taken second, so it also shows that drawing the cursor into
    // the first left the window's own pixels alone.
    ASSERT_EQ(screen.GetBitmap(&without, false, &bounds), B_OK);
    std::unique_ptr<BBitmap> a(with), b(without);
    // The arrow's tip (its hot spot) is black; its inside white.
    EXPECT_EQ(pixel(*with, 20, 20), kBlack);
    EXPECT_EQ(pixel(*with, 21, 23), 0xffffffffu);
    EXPECT_EQ(pixel(*without, 20, 20), kGreen);
    EXPECT_EQ(pixel(*with, 60, 60), kGreen);
}

TEST_F(ServerScreen, ColourCallsUseTheSystemPalette) {
    BScreen screen;
    EXPECT_EQ(screen.ColorSpace(), B_RGB32);
    EXPECT_EQ(screen.ColorMap(), system_colors());
    for (const rgb_color color : {make_color(0, 0, 0), make_color(255, 255, 255),
                                  make_color(255, 0, 0), make_color(0, 0, 255)}) {
        // The round trip is exact because the palette holds these colours; with 256 entries it
        // cannot hold for an arbitrary colour.
        EXPECT_EQ(screen.ColorForIndex(screen.IndexForColor(color)), color);
    }
    // Steps of 17 visit 0, 17, 34 and so on up to 255, so both ends of the table are covered.
    for (int index = 0; index < 256; index += 17)
        EXPECT_EQ(screen.InvertIndex(uint8(index)), system_colors()->inversion_map[index]);
    // The fourth argument is alpha: at zero the answer is the transparent index, not the nearest
    // match for (1, 2, 3).
    EXPECT_EQ(screen.IndexForColor(1, 2, 3, 0), B_TRANSPARENT_MAGIC_CMAP8);
    BScreen other(screen_id{7});
    EXPECT_FALSE(other.IsValid());
    // The pointer starts as null and must still be null after the failed call, which leaves the
    // caller nothing to delete.
    BBitmap* none = nullptr;
    EXPECT_NE(other.GetBitmap(&none), B_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ServerScreen, SaveWindowPNGWritesAPicture) {
    TestWindow window(BRect(0, 0, 19, 9));
    window.Fill(kRed);
    const std::string path = std::string(std::getenv("TMPDIR")) + "/window.png";
    ASSERT_EQ(SaveWindowPNG(window.Id(), path.c_str()), B_OK);
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // A PNG file opens with one non-text byte followed by the letters "PNG", hence the comparison
    // from index 1. The zeroed array makes a short or empty file fail here.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_EQ(SaveWindowPNG(-1, path.c_str()), B_NAME_NOT_FOUND);
}

TEST(ServerHeadlessScreen, SizeComesFromTheEnvironmentWhenSound) {
    struct Row {
        const char* text;
        BRect frame;
    };
    const BRect fallback(0, 0, 1023, 767);
    // Sizes become inclusive frames, so 800x600 ends at (799, 599) and 1X1 is the one-pixel
    // rectangle (0, 0, 0, 0). A text with one bad part falls back as a whole: "0x600" does not
    // keep its 600.
    const std::vector<Row> rows = {
        {nullptr, fallback},        {"800x600", BRect(0, 0, 799, 599)},
        {"1X1", BRect(0, 0, 0, 0)}, {"0x600", fallback},
        {"800x", fallback},         {"800x600x", fallback},
        {"99999x10", fallback},     {"-5x10", fallback},
        {"wide", fallback},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BPrivate::HeadlessBackend::ParseScreenSize(row.text), row.frame)
            << (row.text ? row.text : "(none)");
    }
}
