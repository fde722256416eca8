// The SDL backend's translation of SDL events into the server's own, fed
// with made-up SDL events (no display needed).
#include <InterfaceDefs.h>

#include <BackendEvent.h>
#include <SDLBackend.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>

using BPrivate::BackendEvent;

namespace {

// SDL_Event is a union, so each of these builders fills just the member that belongs to its event
// type.
SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The scancode names the key's physical place and sym what the layout puts there; they are passed
// separately because SDL reports both.
SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The copy stops one byte short of the fixed array inside the event, so a longer text would be
    // cut.
    std::strncpy(e.text.text, typed, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event drop(Uint32 type, const char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    // SDL's rule is that whoever receives a drop event frees its file with SDL_free, so the
    // made-up event needs a copy from SDL's allocator; a string literal could not be freed.
    e.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
    return e;
}

// The whole batch goes in at once, because collapsing moves and pairing keys with text depend on
// neighbouring events. A new backend per call keeps state from one batch out of the next.
std::vector<BackendEvent> translate(const std::vector<SDL_Event>& raw) {
    BPrivate::SDLBackend backend;
    std::vector<BackendEvent> events;
    backend.Translate(raw, events);
    return events;
}

} // namespace

TEST(ServerSdlEvents, MovesInARowCollapseAndButtonsComeWithTheirPosition) {
    const auto events = translate({motion(1, 1), motion(2, 2), motion(3, 4),
                                   button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6),
                                   button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6)});
    // Three moves leave one event with the last position, (3, 4); the press and the release each
    // bring a move of their own: 1 + 2 + 2 = 5.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, BackendEvent::kPointerMoved);
    EXPECT_EQ(events[0].where, BPoint(3, 4));
    EXPECT_EQ(events[1].type, BackendEvent::kPointerMoved);
    EXPECT_EQ(events[1].where, BPoint(5, 6));
    EXPECT_EQ(events[2].type, BackendEvent::kButtonsDown);
    EXPECT_EQ(events[2].buttons, uint32(B_SECONDARY_MOUSE_BUTTON));
    EXPECT_EQ(events[4].type, BackendEvent::kButtonsUp);
}

TEST(ServerSdlEvents, KeysTakeTheTextTypedWithThem) {
    struct Row {
        const char* name;
        // bytes and keys run in parallel, one entry per expected event. Only the length of bytes
        // is checked against the result, so a new row must give both the same length.
        std::vector<SDL_Event> raw;
        std::vector<std::string> bytes; // of each key event
        std::vector<int32> keys;
    };
    // A text event is folded into the key press before it: press, text and release give two
    // events, and the release repeats the "a". Typed text wins over the key's own letter ("@" over
    // q), a shortcut without text falls back to that letter, and text with no key gives two events
    // with key 0.
    const std::vector<Row> rows = {
        {"plain letter",
         {key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), text("a"),
          key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a)},
         {"a", "a"},
         {0x3c, 0x3c}},
        {"layout's own character",
         {key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), text("@")},
         {"@"},
         {0x27}},
        {"shortcut without text",
         {key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)},
         {"c"},
         {0x4e}},
        {"arrow", {key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP)}, {"\x1e"}, {0x57}},
        {"modifier only", {key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)}, {""}, {0x4b}},
        {"input method text", {text("\xe2\x82\xac")}, {"\xe2\x82\xac", "\xe2\x82\xac"}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto events = translate(row.raw);
        ASSERT_EQ(events.size(), row.bytes.size());
        for (size_t i = 0; i < events.size(); i++) {
            EXPECT_EQ(events[i].bytes, row.bytes[i]);
            EXPECT_EQ(events[i].key, row.keys[i]);
        }
    }
    const auto shortcut = translate({key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)});
    // The left Ctrl key arrives as the command key, with both the general bit and the left-hand
    // bit set.
    EXPECT_EQ(shortcut[0].modifiers, uint32(B_COMMAND_KEY | B_LEFT_COMMAND_KEY));
}

TEST(ServerSdlEvents, FilesDroppedTogetherArriveTogether) {
    const auto events = translate({drop(SDL_DROPBEGIN), drop(SDL_DROPFILE, "/tmp/a"),
                                   drop(SDL_DROPFILE, "/tmp/b"), drop(SDL_DROPCOMPLETE)});
    // The begin and complete events give no event themselves; they bracket the files, which arrive
    // in the order dropped.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, BackendEvent::kDropFiles);
    EXPECT_EQ(events[0].paths, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
}

TEST(ServerSdlEvents, TheWheelScrollsDownForPositiveDeltas) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // The copy keeps y at 2, so the direction field alone accounts for the opposite signs. SDL
    // counts a normal wheel's y as positive away from the user, the reverse of dy here; a flipped
    // wheel is already reversed, so its 2 stays 2.
    SDL_Event flipped = e;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    const auto events = translate({e, flipped});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dy, -2.0f);
    EXPECT_EQ(events[1].dy, 2.0f);
}
