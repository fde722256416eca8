/*
 * Drives the display server from code: it scripts input and reads back pixels. Each input function
 * fills a BackendEvent and injects it into the core, which queues it to the server's thread, so a
 * call may return before its event is routed. The pixel functions read the server's copy of what
 * the windows presented. Call WaitForIdle between the two, or the pixels may predate the input.
 */
#include <private/interface/HeadlessDisplay.h>

#include "BackendEvent.h"
#include "DisplayServer.h"
#include "KeyboardMap.h"
#include "ServerCore.h"

#include <Bitmap.h>
#include <Entry.h>
#include <Path.h>

#include <png.h>

#include <cstdio>
#include <memory>

namespace BPrivate::headless {

namespace {

ServerCore& core() {
    return DisplayServer::Default().Core();
}

void inject(BackendEvent event) {
    core().Inject(std::move(event));
}

// The next code point of UTF-8 text and its length in bytes (1 for a
// broken sequence, so bad text still advances).
uint32 next_code_point(const char* text, int32* length) {
    const auto* bytes = reinterpret_cast<const uint8*>(text);
    int32 count = 1;
    uint32 c = bytes[0];
    // The lead byte gives the length and its payload bits. For 0xC3 0xA9 the count is 2 and c
    // starts as 0x03; the loop then makes (0x03 << 6) | 0x29 = 0xE9.
    if (c >= 0xf0)
        count = 4, c &= 0x07;
    else if (c >= 0xe0)
        count = 3, c &= 0x0f;
    else if (c >= 0xc0)
        count = 2, c &= 0x1f;
    for (int32 i = 1; i < count; i++) {
        // A terminating NUL fails this test too, so a sequence cut off by the end of the text is
        // never read past its end.
        if ((bytes[i] & 0xc0) != 0x80) {
            *length = 1;
            // This byte is at least 0xC0, so TypeText treats it as non-ASCII and sends it with key
            // 0.
            return bytes[0];
        }
        c = (c << 6) | (bytes[i] & 0x3f);
    }
    *length = count;
    return c;
}

int32 window_id(const BLooper* window) {
    return DisplayServer::Default().WindowFor(window);
}

// Bytes from the caller win, and an empty string means none. With a null pointer the keyboard map
// supplies the byte, except for modifier keys and keys that have no byte. rawChar is only the
// first byte, so for a multi-byte character it holds the UTF-8 lead byte.
void key_event(BackendEvent::Type type, int32 key, const char* bytes, uint32 modifiers) {
    BackendEvent event;
    event.type = type;
    event.key = key;
    event.modifiers = modifiers;
    if (bytes != nullptr)
        event.bytes = bytes;
    else if (uint8 byte = KeyboardMap::ByteForKey(key);
             byte != 0 && !KeyboardMap::ModifierForKey(key))
        event.bytes = std::string(1, char(byte));
    if (!event.bytes.empty())
        event.rawChar = uint8(event.bytes[0]);
    inject(event);
}

} // namespace

void MoveMouse(BPoint screenWhere) {
    BackendEvent event;
    event.type = BackendEvent::kPointerMoved;
    event.where = screenWhere;
    inject(event);
}

void PressButtons(uint32 buttons) {
    BackendEvent event;
    event.type = BackendEvent::kButtonsDown;
    event.buttons = buttons;
    inject(event);
}

void ReleaseButtons(uint32 buttons) {
    BackendEvent event;
    event.type = BackendEvent::kButtonsUp;
    event.buttons = buttons;
    inject(event);
}

// Button events carry no position here, so the pointer is moved first. With clicks = 2 the queue
// receives move, down, up, down, up; with 0 it receives only the move.
void Click(BPoint screenWhere, uint32 buttons, int32 clicks) {
    MoveMouse(screenWhere);
    for (int32 i = 0; i < clicks; i++) {
        PressButtons(buttons);
        ReleaseButtons(buttons);
    }
}

void SetModifiers(uint32 modifiers) {
    BackendEvent event;
    event.type = BackendEvent::kModifiers;
    event.modifiers = modifiers;
    inject(event);
}

void PressKey(int32 key, const char* bytes, uint32 modifiers) {
    key_event(BackendEvent::kKeyDown, key, bytes, modifiers);
}

void ReleaseKey(int32 key, const char* bytes, uint32 modifiers) {
    key_event(BackendEvent::kKeyUp, key, bytes, modifiers);
}

void TypeText(const char* text) {
    if (text == nullptr)
        return;
    // Left shift is taken out because each character decides it anew, while other modifiers stay
    // in effect. The state is read once, from what the server has routed so far.
    const uint32 base = core().Modifiers() & ~(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    while (*text != '\0') {
        int32 length;
        const uint32 c = next_code_point(text, &length);
        const std::string bytes(text, size_t(length));
        bool shift = false;
        // Characters outside ASCII have no key to look up, so they go out as key 0 and are carried
        // by their bytes alone.
        const int32 key = c < 0x80 ? KeyboardMap::KeyForCharacter(c, &shift) : 0;
        const uint32 modifiers = shift ? base | B_SHIFT_KEY | B_LEFT_SHIFT_KEY : base;
        PressKey(key, bytes.c_str(), modifiers);
        ReleaseKey(key, bytes.c_str(), modifiers);
        text += length;
    }
    // The last key event may have carried shift, so the modifiers are put back to base.
    SetModifiers(base);
}

void Wheel(float dx, float dy) {
    BackendEvent event;
    event.type = BackendEvent::kWheel;
    event.dx = dx;
    event.dy = dy;
    inject(event);
}

// A ref that gives no path is left out, and the event is injected even when no path remains.
void DropFiles(BPoint screenWhere, const std::vector<entry_ref>& refs) {
    BackendEvent event;
    event.type = BackendEvent::kDropFiles;
    event.where = screenWhere;
    for (const entry_ref& ref : refs) {
        BPath path(&ref);
        if (path.InitCheck() == B_OK)
            event.paths.emplace_back(path.Path());
    }
    inject(event);
}

status_t ReadWindowPixels(const BLooper* window, BBitmap* into) {
    return ReadWindowPixels(window_id(window), into);
}

status_t ReadWindowPixels(int32 windowId, BBitmap* into) {
    return DisplayServer::Default().ReadWindow(windowId, into);
}

status_t ReadScreenPixels(BBitmap* into) {
    return DisplayServer::Default().ReadScreen(into);
}

status_t SaveWindowPNG(const BLooper* window, const char* path) {
    return SaveWindowPNG(window_id(window), path);
}

status_t SaveWindowPNG(int32 windowId, const char* path) {
    if (path == nullptr)
        return B_BAD_VALUE;
    int32 width = 0, height = 0;
    if (status_t status = core().WindowSize(windowId, &width, &height); status != B_OK)
        return status;
    // BRect edges are inclusive, so a window 200 pixels wide needs a right edge of 199.
    BBitmap bitmap(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32);
    if (status_t status = ReadWindowPixels(windowId, &bitmap); status != B_OK)
        return status;

    // Owned before setjmp is called, so the return after a libpng error closes the file as well.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), std::fclose);
    if (!file)
        return B_ERROR;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failures, since info is also null when png is; png_destroy_write_struct accepts
    // a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return B_NO_MEMORY;
    }
    // No error handler was given, so libpng reports an error by jumping back here, where setjmp
    // then returns non-zero. The jump runs no destructors, so create no object that needs one
    // between here and the last png call.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return B_IO_ERROR;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Memory holds blue, green, red, alpha.
    png_set_bgr(png);
    // Pixels in memory take four bytes but the file stores three, so libpng drops the fourth of
    // each and alpha is not saved.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    auto* bits = static_cast<png_bytep>(bitmap.Bits());
    // Rows are BytesPerRow apart, which may be more than width * 4, and the ptrdiff_t keeps the
    // offset from being computed in 32 bits on 64-bit machines.
    for (int32 y = 0; y < height; y++)
        png_write_row(png, bits + ptrdiff_t(y) * bitmap.BytesPerRow());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return B_OK;
}

status_t WaitForIdle(bigtime_t timeout) {
    return core().WaitForIdle(timeout);
}

} // namespace BPrivate::headless
