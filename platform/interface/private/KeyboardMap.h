// KeyboardMap: the keyboard of a Linux desktop in the platform's terms.
//
// Key codes are the platform's for the physical key (its PC layout), so a key
// keeps its code whatever the layout makes of it. The modifiers follow the
// platform's "PC" convention: Ctrl acts as Command, Alt as Control and Super
// as Option; the Menu key is B_MENU_KEY.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

class KeyboardMap {
public:
    // The platform key code of an SDL scancode, 0 when the key has none.
    static int32 KeyForScancode(int32 scancode);
    // The modifier bits a key code stands for (0 for other keys).
    static uint32 ModifierForKey(int32 key);
    // The modifier bits held, from SDL's modifier state.
    static uint32 ModifiersFromSDL(uint32 sdlMod);
    // The bytes of a key without a text event: the platform's key bytes for
    // arrows, Return, Tab, ... and the character of a printable SDL keycode
    // (the shifted one for letters when Shift or Caps Lock says so). Empty
    // when the key has no character.
    static std::string BytesForKeycode(int32 sdlKeycode, uint32 modifiers);
    // The platform key code of a key that types the ASCII character c, with
    // *shift set when Shift is needed on a US layout; 0 when none does.
    static int32 KeyForCharacter(uint32 c, bool* shift);
    // The key byte a platform key code produces without a character map (for
    // arrows, editing and function keys), 0 for character keys.
    static uint8 ByteForKey(int32 key);
};

} // namespace BPrivate
