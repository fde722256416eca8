// Input and window message codes, mouse buttons, modifier keys, key bytes and
// key codes of the interface kit, and the calls that read the input state.
//
// Key codes name physical keys in the platform's keyboard layout, whatever the
// keyboard map makes of them; "bytes" of a key message carry the character.
// On Linux, Ctrl acts as Command, Alt as Control and Super as Option.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

// Messages of the display server to windows, and of windows to views.
enum : uint32 {
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_MOUSE_WHEEL_CHANGED = '_MWC',
    B_MOUSE_IDLE = '_MSI',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_UNMAPPED_KEY_DOWN = '_UKD',
    B_UNMAPPED_KEY_UP = '_UKU',
    B_MODIFIERS_CHANGED = '_MCH',
    B_WINDOW_ACTIVATED = '_WAC',
    B_WINDOW_MOVED = '_WMV',
    B_WINDOW_RESIZED = '_WRS',
    B_WORKSPACE_ACTIVATED = '_WSA',
    B_WORKSPACES_CHANGED = '_WSC',
    B_SCREEN_CHANGED = '_SCH',
    B_MINIMIZE = '_WMN',
    B_ZOOM = '_WZM',
    B_VIEW_MOVED = '_VMV',
    B_VIEW_RESIZED = '_VRS',
};

// Mouse buttons, as a bit set.
enum : uint32 {
    B_PRIMARY_MOUSE_BUTTON = 0x01,
    B_SECONDARY_MOUSE_BUTTON = 0x02,
    B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// Modifier keys, as a bit set: each side sets its own bit and the shared one.
enum : uint32 {
    B_SHIFT_KEY = 0x00000001,
    B_COMMAND_KEY = 0x00000002,
    B_CONTROL_KEY = 0x00000004,
    B_CAPS_LOCK = 0x00000008,
    B_SCROLL_LOCK = 0x00000010,
    B_NUM_LOCK = 0x00000020,
    B_OPTION_KEY = 0x00000040,
    B_MENU_KEY = 0x00000080,
    B_LEFT_SHIFT_KEY = 0x00000100,
    B_RIGHT_SHIFT_KEY = 0x00000200,
    B_LEFT_COMMAND_KEY = 0x00000400,
    B_RIGHT_COMMAND_KEY = 0x00000800,
    B_LEFT_CONTROL_KEY = 0x00001000,
    B_RIGHT_CONTROL_KEY = 0x00002000,
    B_LEFT_OPTION_KEY = 0x00004000,
    B_RIGHT_OPTION_KEY = 0x00008000,
};

// The byte a key produces when it has no printable character.
enum : uint8 {
    B_BACKSPACE = 0x08,
    B_RETURN = 0x0a,
    B_ENTER = 0x0a,
    B_SPACE = 0x20,
    B_TAB = 0x09,
    B_ESCAPE = 0x1b,
    B_SUBSTITUTE = 0x1a,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_INSERT = 0x05,
    B_DELETE = 0x7f,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    // The byte of every function key; "key" tells which one.
    B_FUNCTION_KEY = 0x10,
};

// Key codes of the function keys and of the other keys without a character.
enum : int32 {
    B_ESCAPE_KEY = 0x01,
    B_F1_KEY = 0x02,
    B_F2_KEY = 0x03,
    B_F3_KEY = 0x04,
    B_F4_KEY = 0x05,
    B_F5_KEY = 0x06,
    B_F6_KEY = 0x07,
    B_F7_KEY = 0x08,
    B_F8_KEY = 0x09,
    B_F9_KEY = 0x0a,
    B_F10_KEY = 0x0b,
    B_F11_KEY = 0x0c,
    B_F12_KEY = 0x0d,
    B_PRINT_KEY = 0x0e,
    B_SCROLL_KEY = 0x0f,
    B_PAUSE_KEY = 0x10,
};

// Where the pointer is relative to a view (or a window) in B_MOUSE_MOVED.
enum {
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW = 1,
    B_EXITED_VIEW = 2,
    B_OUTSIDE_VIEW = 3,
};

// Layout vocabulary shared by views and controls.
enum orientation { B_HORIZONTAL, B_VERTICAL };

enum border_style { B_PLAIN_BORDER, B_FANCY_BORDER, B_NO_BORDER };

enum alignment {
    B_ALIGN_LEFT,
    B_ALIGN_RIGHT,
    B_ALIGN_CENTER,
    B_ALIGN_HORIZONTAL_CENTER = B_ALIGN_CENTER,
};

enum vertical_alignment {
    B_ALIGN_TOP = 0x10,
    B_ALIGN_MIDDLE = 0x20,
    B_ALIGN_BOTTOM = 0x30,
    B_ALIGN_VERTICAL_CENTER = B_ALIGN_MIDDLE,
};

// The modifier keys held now.
uint32 modifiers();

// The pointer position in screen coordinates and the buttons held now, as the
// display server last saw them.
status_t get_mouse(BPoint* screenWhere, uint32* buttons);

// How far the pointer may move, in pixels along either axis, between a press
// and its release for the two to still make a click: a view that can also be
// dragged starts the drag only once the pointer is beyond it.
inline constexpr float B_DRAG_DISTANCE = 4.0f;

// True when to lies beyond the drag distance from from.
constexpr bool is_beyond_drag_distance(BPoint from, BPoint to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    return dx > B_DRAG_DISTANCE || dx < -B_DRAG_DISTANCE || dy > B_DRAG_DISTANCE ||
           dy < -B_DRAG_DISTANCE;
}
