// The menus' part of a window's key path.
//
// Window.cpp offers every command-key press to the shortcut hook before its
// own shortcuts, and the display server offers every key press to the
// open-menu hook before it picks a window; the menu code sets them when it is
// linked in, so a window without menus never depends on it.
#pragma once

#include <SupportDefs.h>

class BMessage;
class BWindow;

namespace BPrivate {

// key: the lower-case character; modifiers: those held, B_COMMAND_KEY among
// them. Answers whether an item took the key.
using MenuShortcutHook = bool (*)(BWindow* window, uint32 key, uint32 modifiers);
extern MenuShortcutHook gMenuShortcutHook;

// message: a B_KEY_DOWN. Answers whether an open menu took it: while menus
// are open the keyboard is theirs, and a key posted to a menu window that
// closes before reading it would be lost.
using MenuKeyHook = bool (*)(BMessage* message);
extern MenuKeyHook gMenuKeyHook;

} // namespace BPrivate
