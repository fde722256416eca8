/*
 * Translates between SDL's keyboard and the platform's key numbers, modifier bits and key bytes.
 * Constant tables, joined by key number, hold the layout: SDLBackend turns a scancode into a key
 * number first and looks up modifiers by that number. Typed bytes come from the SDL keycode
 * instead, and one lookup runs backwards, from a character to the key that types it. The lookups
 * keep no state and answer 0 or an empty string when nothing matches.
 */
#include "KeyboardMap.h"

#include <InterfaceDefs.h>

#include <SDL.h>

#include <array>

namespace BPrivate {

namespace {

// One physical key. The scancode names a position on the keyboard, so the key number stays the
// same whatever layout the user has; plain and shifted serve only KeyForCharacter.
struct KeyRow {
    SDL_Scancode scancode;
    int32 key;
    char plain;   // what the key types on a US layout, 0 for none
    char shifted; // the same with Shift
};

// The platform's PC layout, row by row.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0, 0},
    {SDL_SCANCODE_F1, 0x02, 0, 0},
    {SDL_SCANCODE_F2, 0x03, 0, 0},
    {SDL_SCANCODE_F3, 0x04, 0, 0},
    {SDL_SCANCODE_F4, 0x05, 0, 0},
    {SDL_SCANCODE_F5, 0x06, 0, 0},
    {SDL_SCANCODE_F6, 0x07, 0, 0},
    {SDL_SCANCODE_F7, 0x08, 0, 0},
    {SDL_SCANCODE_F8, 0x09, 0, 0},
    {SDL_SCANCODE_F9, 0x0a, 0, 0},
    {SDL_SCANCODE_F10, 0x0b, 0, 0},
    {SDL_SCANCODE_F11, 0x0c, 0, 0},
    {SDL_SCANCODE_F12, 0x0d, 0, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0x0e, 0, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x0f, 0, 0},
    {SDL_SCANCODE_PAUSE, 0x10, 0, 0},
    {SDL_SCANCODE_GRAVE, 0x11, '`', '~'},
    {SDL_SCANCODE_1, 0x12, '1', '!'},
    {SDL_SCANCODE_2, 0x13, '2', '@'},
    {SDL_SCANCODE_3, 0x14, '3', '#'},
    {SDL_SCANCODE_4, 0x15, '4', '$'},
    {SDL_SCANCODE_5, 0x16, '5', '%'},
    {SDL_SCANCODE_6, 0x17, '6', '^'},
    {SDL_SCANCODE_7, 0x18, '7', '&'},
    {SDL_SCANCODE_8, 0x19, '8', '*'},
    {SDL_SCANCODE_9, 0x1a, '9', '('},
    {SDL_SCANCODE_0, 0x1b, '0', ')'},
    {SDL_SCANCODE_MINUS, 0x1c, '-', '_'},
    {SDL_SCANCODE_EQUALS, 0x1d, '=', '+'},
    {SDL_SCANCODE_BACKSPACE, 0x1e, 0, 0},
    {SDL_SCANCODE_INSERT, 0x1f, 0, 0},
    {SDL_SCANCODE_HOME, 0x20, 0, 0},
    {SDL_SCANCODE_PAGEUP, 0x21, 0, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x22, 0, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x23, '/', '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x24, '*', '*'},
    {SDL_SCANCODE_KP_MINUS, 0x25, '-', '-'},
    {SDL_SCANCODE_TAB, 0x26, '\t', '\t'},
    {SDL_SCANCODE_Q, 0x27, 'q', 'Q'},
    {SDL_SCANCODE_W, 0x28, 'w', 'W'},
    {SDL_SCANCODE_E, 0x29, 'e', 'E'},
    {SDL_SCANCODE_R, 0x2a, 'r', 'R'},
    {SDL_SCANCODE_T, 0x2b, 't', 'T'},
    {SDL_SCANCODE_Y, 0x2c, 'y', 'Y'},
    {SDL_SCANCODE_U, 0x2d, 'u', 'U'},
    {SDL_SCANCODE_I, 0x2e, 'i', 'I'},
    {SDL_SCANCODE_O, 0x2f, 'o', 'O'},
    {SDL_SCANCODE_P, 0x30, 'p', 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x31, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 0x32, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, 0x33, '\\', '|'},
    {SDL_SCANCODE_DELETE, 0x34, 0, 0},
    {SDL_SCANCODE_END, 0x35, 0, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x36, 0, 0},
    {SDL_SCANCODE_KP_7, 0x37, '7', '7'},
    {SDL_SCANCODE_KP_8, 0x38, '8', '8'},
    {SDL_SCANCODE_KP_9, 0x39, '9', '9'},
    {SDL_SCANCODE_KP_PLUS, 0x3a, '+', '+'},
    {SDL_SCANCODE_CAPSLOCK, 0x3b, 0, 0},
    {SDL_SCANCODE_A, 0x3c, 'a', 'A'},
    {SDL_SCANCODE_S, 0x3d, 's', 'S'},
    {SDL_SCANCODE_D, 0x3e, 'd', 'D'},
    {SDL_SCANCODE_F, 0x3f, 'f', 'F'},
    {SDL_SCANCODE_G, 0x40, 'g', 'G'},
    {SDL_SCANCODE_H, 0x41, 'h', 'H'},
    {SDL_SCANCODE_J, 0x42, 'j', 'J'},
    {SDL_SCANCODE_K, 0x43, 'k', 'K'},
    {SDL_SCANCODE_L, 0x44, 'l', 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x45, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 0x46, '\'', '"'},
    {SDL_SCANCODE_RETURN, 0x47, '\n', '\n'},
    {SDL_SCANCODE_KP_4, 0x48, '4', '4'},
    {SDL_SCANCODE_KP_5, 0x49, '5', '5'},
    {SDL_SCANCODE_KP_6, 0x4a, '6', '6'},
    {SDL_SCANCODE_LSHIFT, 0x4b, 0, 0},
    {SDL_SCANCODE_Z, 0x4c, 'z', 'Z'},
    {SDL_SCANCODE_X, 0x4d, 'x', 'X'},
    {SDL_SCANCODE_C, 0x4e, 'c', 'C'},
    {SDL_SCANCODE_V, 0x4f, 'v', 'V'},
    {SDL_SCANCODE_B, 0x50, 'b', 'B'},
    {SDL_SCANCODE_N, 0x51, 'n', 'N'},
    {SDL_SCANCODE_M, 0x52, 'm', 'M'},
    {SDL_SCANCODE_COMMA, 0x53, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x54, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x55, '/', '?'},
    {SDL_SCANCODE_RSHIFT, 0x56, 0, 0},
    {SDL_SCANCODE_UP, 0x57, 0, 0},
    {SDL_SCANCODE_KP_1, 0x58, '1', '1'},
    {SDL_SCANCODE_KP_2, 0x59, '2', '2'},
    {SDL_SCANCODE_KP_3, 0x5a, '3', '3'},
    {SDL_SCANCODE_KP_ENTER, 0x5b, '\n', '\n'},
    {SDL_SCANCODE_LCTRL, 0x5c, 0, 0},
    {SDL_SCANCODE_LALT, 0x5d, 0, 0},
    {SDL_SCANCODE_SPACE, 0x5e, ' ', ' '},
    {SDL_SCANCODE_RALT, 0x5f, 0, 0},
    {SDL_SCANCODE_RCTRL, 0x60, 0, 0},
    {SDL_SCANCODE_LEFT, 0x61, 0, 0},
    {SDL_SCANCODE_DOWN, 0x62, 0, 0},
    {SDL_SCANCODE_RIGHT, 0x63, 0, 0},
    {SDL_SCANCODE_KP_0, 0x64, '0', '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x65, '.', '.'},
    {SDL_SCANCODE_LGUI, 0x66, 0, 0},
    {SDL_SCANCODE_RGUI, 0x67, 0, 0},
    {SDL_SCANCODE_APPLICATION, 0x68, 0, 0},
};

// The modifier bits that one key stands for, by its number in kKeys.
struct ModifierKey {
    int32 key;
    uint32 bits;
};

// A sided key sets two bits, the general one and the one for its side, so code may test either.
// The PC's Ctrl keys act as Command and its Alt keys as Control. ModifiersFromSDL spells out the
// same pairing by hand, so a change here must be made there too.
constexpr ModifierKey kModifierKeys[] = {
    {0x4b, B_SHIFT_KEY | B_LEFT_SHIFT_KEY},
    {0x56, B_SHIFT_KEY | B_RIGHT_SHIFT_KEY},
    {0x5c, B_COMMAND_KEY | B_LEFT_COMMAND_KEY},
    {0x60, B_COMMAND_KEY | B_RIGHT_COMMAND_KEY},
    {0x5d, B_CONTROL_KEY | B_LEFT_CONTROL_KEY},
    {0x5f, B_CONTROL_KEY | B_RIGHT_CONTROL_KEY},
    {0x66, B_OPTION_KEY | B_LEFT_OPTION_KEY},
    {0x67, B_OPTION_KEY | B_RIGHT_OPTION_KEY},
    {0x68, B_MENU_KEY},
    {0x3b, B_CAPS_LOCK},
    {0x22, B_NUM_LOCK},
    {0x0f, B_SCROLL_LOCK},
};

// The byte that a key without a letter or sign of its own reports, by its number in kKeys.
struct KeyByte {
    int32 key;
    uint8 byte;
};

constexpr KeyByte kKeyBytes[] = {
    {0x01, B_ESCAPE},     {0x1e, B_BACKSPACE},  {0x1f, B_INSERT},      {0x20, B_HOME},
    {0x21, B_PAGE_UP},    {0x34, B_DELETE},     {0x35, B_END},         {0x36, B_PAGE_DOWN},
    {0x26, B_TAB},        {0x47, B_RETURN},     {0x5b, B_ENTER},       {0x57, B_UP_ARROW},
    {0x61, B_LEFT_ARROW}, {0x62, B_DOWN_ARROW}, {0x63, B_RIGHT_ARROW}, {0x5e, B_SPACE},
};

} // namespace

int32 KeyboardMap::KeyForScancode(int32 scancode) {
    for (const KeyRow& row : kKeys) {
        if (row.scancode == scancode)
            return row.key;
    }
    // No row uses 0 as its key number, so 0 can mean an unknown scancode.
    return 0;
}

// Also answers whether a key is a modifier at all: SDLBackend gives bytes only to keys for which
// this returns 0. The lock keys and the menu key count as modifiers here.
uint32 KeyboardMap::ModifierForKey(int32 key) {
    for (const ModifierKey& modifier : kModifierKeys) {
        if (modifier.key == key)
            return modifier.bits;
    }
    return 0;
}

// Builds the whole state from SDL's mask, bit by bit. Left Ctrl with Caps Lock on, for example,
// gives B_COMMAND_KEY, B_LEFT_COMMAND_KEY and B_CAPS_LOCK.
uint32 KeyboardMap::ModifiersFromSDL(uint32 sdlMod) {
    uint32 bits = 0;
    if (sdlMod & KMOD_LSHIFT)
        bits |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    if (sdlMod & KMOD_RSHIFT)
        bits |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
    if (sdlMod & KMOD_LCTRL)
        bits |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
    if (sdlMod & KMOD_RCTRL)
        bits |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
    if (sdlMod & KMOD_LALT)
        bits |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
    if (sdlMod & KMOD_RALT)
        bits |= B_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
    if (sdlMod & KMOD_LGUI)
        bits |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
    if (sdlMod & KMOD_RGUI)
        bits |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
    if (sdlMod & KMOD_CAPS)
        bits |= B_CAPS_LOCK;
    if (sdlMod & KMOD_NUM)
        bits |= B_NUM_LOCK;
    return bits;
}

uint8 KeyboardMap::ByteForKey(int32 key) {
    // The function keys share one byte, so whoever needs to tell F1 from F2 must look at the key
    // number.
    if (key >= B_F1_KEY && key <= B_F12_KEY)
        return B_FUNCTION_KEY;
    for (const KeyByte& entry : kKeyBytes) {
        if (entry.key == key)
            return entry.byte;
    }
    return 0;
}

// Gives the bytes of a key press for which SDL sent no text, and those of key releases. Keys with
// a byte of their own come first, then the function keys, then printable ASCII; other keycodes
// give an empty string.
std::string KeyboardMap::BytesForKeycode(int32 sdlKeycode, uint32 modifiers) {
    switch (sdlKeycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return std::string(1, char(B_RETURN));
    case SDLK_BACKSPACE:
        return std::string(1, char(B_BACKSPACE));
    case SDLK_TAB:
        return std::string(1, char(B_TAB));
    case SDLK_ESCAPE:
        return std::string(1, char(B_ESCAPE));
    case SDLK_LEFT:
        return std::string(1, char(B_LEFT_ARROW));
    case SDLK_RIGHT:
        return std::string(1, char(B_RIGHT_ARROW));
    case SDLK_UP:
        return std::string(1, char(B_UP_ARROW));
    case SDLK_DOWN:
        return std::string(1, char(B_DOWN_ARROW));
    case SDLK_INSERT:
        return std::string(1, char(B_INSERT));
    case SDLK_DELETE:
        return std::string(1, char(B_DELETE));
    case SDLK_HOME:
        return std::string(1, char(B_HOME));
    case SDLK_END:
        return std::string(1, char(B_END));
    case SDLK_PAGEUP:
        return std::string(1, char(B_PAGE_UP));
    case SDLK_PAGEDOWN:
        return std::string(1, char(B_PAGE_DOWN));
    default:
        break;
    }
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return std::string(1, char(B_FUNCTION_KEY));
    // Delete is 0x7f and is answered by the switch above, so the range stops before it. The
    // keypad's digits have keycodes far above this range and end up with the empty string.
    if (sdlKeycode >= 0x20 && sdlKeycode < 0x7f) {
        char c = char(sdlKeycode);
        // Shift and Caps Lock cancel each other: 'a' with one of them gives 'A', with both it
        // stays 'a'. Only letters change, so '1' with Shift remains '1'.
        const bool upper = ((modifiers & B_SHIFT_KEY) != 0) != ((modifiers & B_CAPS_LOCK) != 0);
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        return std::string(1, c);
    }
    return std::string();
}

namespace {

// Keys of the numeric keypad, which typing text never uses.
bool is_keypad(int32 key) {
    // These are the keypad rows of kKeys that hold a character. Num Lock, 0x22, can stay out
    // because its row types nothing and KeyForCharacter passes over it anyway.
    switch (key) {
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x37:
    case 0x38:
    case 0x39:
    case 0x3a:
    case 0x48:
    case 0x49:
    case 0x4a:
    case 0x58:
    case 0x59:
    case 0x5a:
    case 0x5b:
    case 0x64:
    case 0x65:
        return true;
    default:
        return false;
    }
}

} // namespace

// Finds the key that types c on a US layout and tells through shift, which must not be null,
// whether Shift has to be held. 'a' gives 0x3c without Shift, 'A' gives 0x3c with it.
int32 KeyboardMap::KeyForCharacter(uint32 c, bool* shift) {
    *shift = false;
    // The plain column is searched through first, so a character that needs no Shift, such as a
    // space, is never reported with it. Without the keypad test '/' would give the keypad's 0x23,
    // which stands before 0x55 in the table. The test for 0 keeps c == 0 from matching Escape, the
    // first row that types nothing.
    for (const KeyRow& row : kKeys) {
        if (row.plain != 0 && !is_keypad(row.key) && uint32(uint8(row.plain)) == c)
            return row.key;
    }
    for (const KeyRow& row : kKeys) {
        if (row.shifted != 0 && !is_keypad(row.key) && uint32(uint8(row.shifted)) == c) {
            *shift = true;
            return row.key;
        }
    }
    // Reached for characters outside the table, such as accented letters; shift is then false.
    return 0;
}

} // namespace BPrivate
