// The five colours every view of the toolkit draws its borders, backgrounds
// and labels with.
//
// They are inline variables computed from the platform's colours during
// static initialisation. Inline variables are initialised before any static
// object of a file that includes this header after it, so they may be read
// from other static initialisers as well as at any later time. They stay
// writable so that a program may change the look before its first window.
#pragma once

#include <GraphicsDefs.h>

inline rgb_color background_color = ui_color(B_PANEL_BACKGROUND_COLOR);
inline rgb_color light_border_color = tint_color(background_color, B_LIGHTEN_MAX_TINT);
inline rgb_color dark_border_color = tint_color(background_color, B_DARKEN_3_TINT);
inline rgb_color darkest_border_color = tint_color(dark_border_color, B_DARKEN_3_TINT);
inline rgb_color text_color = ui_color(B_MENU_ITEM_TEXT_COLOR);
