/*
 * Answers screen queries from the one DisplayServer and copies screen contents into bitmaps. A
 * BScreen holds only a validity flag, fixed at construction, which the frame, colour space and
 * capture calls test before they do any work; the palette calls go straight to the system colour
 * map. GetBitmap allocates a bitmap and hands it to ReadBitmap, which has the server core compose
 * the screen and then paints the cursor on top if asked.
 */
#include <Screen.h>

#include <Bitmap.h>
#include <Cursor.h>
#include <InterfaceDefs.h>

#include "CursorRecord.h"
#include "DisplayServer.h"
#include "ServerCore.h"

#include <cmath>
#include <memory>

using BPrivate::DisplayServer;

namespace {

// Draws the server's cursor at the pointer into a bitmap whose left-top is
// origin on the screen.
void draw_cursor(BBitmap* bitmap, BPoint origin) {
    BPrivate::CursorRecord cursor = DisplayServer::Default().Core().CurrentCursor();
    // The default cursor carries no pixels of its own here, so the hand cursor is parsed in its
    // place.
    if (cursor.kind == BPrivate::CursorRecord::kDefault)
        BPrivate::CursorRecord::Parse(B_HAND_CURSOR, &cursor);
    BPoint pointer;
    DisplayServer::Default().GetMouse(&pointer, nullptr);
    // The hot spot, not the image corner, sits on the pointer: pointer x 105, origin x 100 and
    // hotX 1 put the left column at 4.
    const int32 left = int32(std::floor(pointer.x - origin.x)) - cursor.hotX;
    const int32 top = int32(std::floor(pointer.y - origin.y)) - cursor.hotY;
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 y = 0; y < BPrivate::CursorRecord::kSize; y++) {
        for (int32 x = 0; x < BPrivate::CursorRecord::kSize; x++) {
            const int32 px = left + x;
            const int32 py = top + y;
            // Clipping is per pixel, so a cursor partly off the bitmap, even at negative
            // coordinates, still draws the part that is inside.
            if (!cursor.IsOpaque(x, y) || px < 0 || py < 0 || px >= bitmap->PixelWidth() ||
                py >= bitmap->PixelHeight())
                continue;
            auto* row = reinterpret_cast<uint32*>(bits + ptrdiff_t(py) * bitmap->BytesPerRow());
            row[px] = cursor.IsBlack(x, y) ? 0xff000000u : 0xffffffffu;
        }
    }
}

} // namespace

BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id) {}

BScreen::BScreen(BWindow*) : fValid(true) {}

BScreen::~BScreen() = default;

// There is no second screen to move to, so a loop over screens ends at its first step.
status_t BScreen::SetToNext() {
    return B_ERROR;
}

color_space BScreen::ColorSpace() const {
    return fValid ? B_RGB32 : B_NO_COLOR_SPACE;
}

BRect BScreen::Frame() const {
    return fValid ? DisplayServer::Default().ScreenFrame() : BRect();
}

status_t BScreen::WaitForRetrace(bigtime_t) {
    return fValid ? B_OK : B_ERROR;
}

uint8 BScreen::IndexForColor(rgb_color color) const {
    if (color.alpha == 0)
        return B_TRANSPARENT_MAGIC_CMAP8;
    return index_for_color(color);
}

uint8 BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha) const {
    return IndexForColor(make_color(red, green, blue, alpha));
}

rgb_color BScreen::ColorForIndex(uint8 index) const {
    return system_colors()->color_list[index];
}

uint8 BScreen::InvertIndex(uint8 index) const {
    return system_colors()->inversion_map[index];
}

const color_map* BScreen::ColorMap() const {
    return system_colors();
}

status_t BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* bounds) {
    if (bitmap == nullptr)
        return B_BAD_VALUE;
    *bitmap = nullptr;
    if (!fValid)
        return B_ERROR;
    const BRect area = bounds != nullptr ? *bounds : Frame();
    if (!area.IsValid())
        return B_BAD_VALUE;
    // The bitmap starts at 0,0 whatever part of the screen is wanted; ReadBitmap gets the screen
    // position separately through from. On a failure the unique_ptr frees the bitmap and the
    // caller keeps NULL, on success ownership passes to the caller.
    auto made = std::make_unique<BBitmap>(area.OffsetToCopy(B_ORIGIN), B_RGB32);
    if (made->InitCheck() != B_OK)
        return made->InitCheck();
    BRect from = area;
    if (status_t status = ReadBitmap(made.get(), drawCursor, &from); status != B_OK)
        return status;
    *bitmap = made.release();
    return B_OK;
}

status_t BScreen::ReadBitmap(BBitmap* bitmap, bool drawCursor, BRect* bounds) {
    if (!fValid)
        return B_ERROR;
    if (bitmap == nullptr)
        return B_BAD_VALUE;
    // Only the left-top of bounds is used.
    const BPoint origin = bounds != nullptr ? bounds->LeftTop() : Frame().LeftTop();
    status_t status = DisplayServer::Default().Core().ComposeScreen(origin, bitmap);
    if (status == B_OK && drawCursor)
        draw_cursor(bitmap, origin);
    return status;
}

rgb_color BScreen::DesktopColor() const {
    return make_color(0, 0, 0);
}
