// The column-edge cursors shared by the header bar and the split views, as
// platform cursor records (68 bytes: size 16, depth 1, hot-spot row, hot-spot
// column, 32 bytes of image, 32 bytes of mask).
//
// Both show a one-pixel vertical bar through the hot spot (8, 8), black with
// a white outline: the split cursor has a filled arrowhead on each side
// pointing away from the bar (drag to move an edge), the fit cursor one on
// each side pointing towards it (drag to trade width between two columns).
#pragma once

#include <SupportDefs.h>

extern const uint8 K_VERTICAL_SPLIT_CURSOR[68];
extern const uint8 K_VERTICAL_FIT_CURSOR[68];
