/*
 * Builds packing records by copy, or from values with take_rest set for the centre side.
 */
#include "Pack.h"

KPack::KPack(const pack_info& info) : pack_info(info) {}

KPack::KPack(BView* view, uint32 side, uint32 align, uint32 expand, BPoint pad)
    : pack_info(view, side, align, expand, side == K_PACK_CENTER, pad.x, pad.y) {}
