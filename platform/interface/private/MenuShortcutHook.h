// The menus' part of a window's shortcut path.
//
// Window.cpp offers every command-key press to the hook before its own
// shortcuts; the menu code sets it when it is linked in, so a window without
// menus never depends on it.
#pragma once

#include <SupportDefs.h>

class BWindow;

namespace BPrivate {

// key: the lower-case character; modifiers: those held, B_COMMAND_KEY among
// them. Answers whether an item took the key.
using MenuShortcutHook = bool (*)(BWindow* window, uint32 key, uint32 modifiers);
extern MenuShortcutHook gMenuShortcutHook;

} // namespace BPrivate
