// The keyboard map: SDL scancodes to the platform's key codes, the modifier
// convention (Ctrl = Command, Alt = Control, Super = Option) and key bytes.
#include <InterfaceDefs.h>

#include <KeyboardMap.h>

#include <SDL.h>

#include <gtest/gtest.h>

using BPrivate::KeyboardMap;

// Each row checks two steps: scancode to key code, then key code to modifier bits. A modifier key
// yields a general bit plus one for its side, so left Ctrl gives both B_COMMAND_KEY and
// B_LEFT_COMMAND_KEY.
TEST(ServerKeyboardMap, ScancodesGiveThePlatformKeyCodes) {
    struct Row {
        SDL_Scancode scancode;
        int32 key;
        uint32 modifier;
    };
    const std::vector<Row> rows = {
        {SDL_SCANCODE_ESCAPE, B_ESCAPE_KEY, 0},
        {SDL_SCANCODE_F1, B_F1_KEY, 0},
        {SDL_SCANCODE_F12, B_F12_KEY, 0},
        {SDL_SCANCODE_A, 0x3c, 0},
        {SDL_SCANCODE_RETURN, 0x47, 0},
        {SDL_SCANCODE_LEFT, 0x61, 0},
        {SDL_SCANCODE_LSHIFT, 0x4b, B_SHIFT_KEY | B_LEFT_SHIFT_KEY},
        {SDL_SCANCODE_LCTRL, 0x5c, B_COMMAND_KEY | B_LEFT_COMMAND_KEY},
        {SDL_SCANCODE_RCTRL, 0x60, B_COMMAND_KEY | B_RIGHT_COMMAND_KEY},
        {SDL_SCANCODE_LALT, 0x5d, B_CONTROL_KEY | B_LEFT_CONTROL_KEY},
        {SDL_SCANCODE_LGUI, 0x66, B_OPTION_KEY | B_LEFT_OPTION_KEY},
        {SDL_SCANCODE_APPLICATION, 0x68, B_MENU_KEY},
        {SDL_SCANCODE_CAPSLOCK, 0x3b, B_CAPS_LOCK},
        {SDL_SCANCODE_UNKNOWN, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(SDL_GetScancodeName(row.scancode));
        const int32 key = KeyboardMap::KeyForScancode(row.scancode);
        EXPECT_EQ(key, row.key);
        // This uses the key just computed, so the two functions are tested as a chain. Key 0, from
        // the unknown scancode, has no modifier.
        EXPECT_EQ(KeyboardMap::ModifierForKey(key), row.modifier);
    }
}

TEST(ServerKeyboardMap, DesktopModifiersFollowThePcConvention) {
    struct Row {
        uint32 sdl;
        uint32 modifiers;
    };
    // Both shift keys together give the general bit once and both side bits. The locks have no
    // sides and map to one bit each.
    const std::vector<Row> rows = {
        {KMOD_NONE, 0},
        {KMOD_LCTRL, B_COMMAND_KEY | B_LEFT_COMMAND_KEY},
        {KMOD_RALT, B_CONTROL_KEY | B_RIGHT_CONTROL_KEY},
        {KMOD_RGUI, B_OPTION_KEY | B_RIGHT_OPTION_KEY},
        {KMOD_LSHIFT | KMOD_RSHIFT, B_SHIFT_KEY | B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY},
        {KMOD_CAPS | KMOD_NUM, B_CAPS_LOCK | B_NUM_LOCK},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KeyboardMap::ModifiersFromSDL(row.sdl), row.modifiers) << row.sdl;
}

TEST(ServerKeyboardMap, KeysWithoutTextGetThePlatformBytes) {
    struct Row {
        int32 keycode;
        uint32 modifiers;
        std::string bytes;
    };
    // Shift and caps lock cancel out for letters: either alone turns a into A, both together give
    // a again. A modifier key by itself yields an empty string.
    const std::vector<Row> rows = {
        {SDLK_RETURN, 0, "\n"},     {SDLK_BACKSPACE, 0, "\x08"},
        {SDLK_LEFT, 0, "\x1c"},     {SDLK_DOWN, 0, "\x1f"},
        {SDLK_DELETE, 0, "\x7f"},   {SDLK_HOME, 0, "\x01"},
        {SDLK_PAGEDOWN, 0, "\x0c"}, {SDLK_F3, 0, "\x10"},
        {SDLK_a, 0, "a"},           {SDLK_a, B_SHIFT_KEY, "A"},
        {SDLK_a, B_CAPS_LOCK, "A"}, {SDLK_a, B_SHIFT_KEY | B_CAPS_LOCK, "a"},
        {SDLK_LSHIFT, 0, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KeyboardMap::BytesForKeycode(row.keycode, row.modifiers), row.bytes)
            << row.keycode;
}

TEST(ServerKeyboardMap, CharactersFindTheirKeysOnTheMainBlock) {
    struct Row {
        char c;
        int32 key;
        bool shift;
    };
    // Characters on one key share its code and differ in shift, as 1 and ! do with 0x12. A
    // character without a key gives 0.
    const std::vector<Row> rows = {
        {'a', 0x3c, false},  {'A', 0x3c, true},  {'1', 0x12, false}, {'!', 0x12, true},
        {'/', 0x55, false},  {'*', 0x19, true},  {'+', 0x1d, true},  {' ', 0x5e, false},
        {'\n', 0x47, false}, {'\x01', 0, false},
    };
    for (const Row& row : rows) {
        // Starting from the opposite of the expected value exposes a call that never writes shift.
        bool shift = !row.shift;
        EXPECT_EQ(KeyboardMap::KeyForCharacter(uint8(row.c), &shift), row.key) << row.c;
        // Without a key there is nothing to hold shift for, so its value is left unchecked.
        if (row.key != 0) {
            EXPECT_EQ(shift, row.shift) << row.c;
        }
    }
}
