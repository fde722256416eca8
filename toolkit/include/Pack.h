// KPack: a packing record written in a table, for building a KPackView from
// a NULL-terminated list of records in one go.
//
// It is a pack_info with one default of its own: take_rest is true exactly
// for a centred child. The container copies the records it is given.
#pragma once

#include "PackInfo.h"

struct KPack : public pack_info {
    explicit KPack(const pack_info& info);
    KPack(BView* view, uint32 side, uint32 align, uint32 expand, BPoint pad = BPoint(0, 0));
};
