// The link between the storage kit's raw icons and the interface kit's bitmaps.
//
// Icons are stored as raw B_CMAP8 pixels (see Mime.h); the calls that take a
// BBitmap convert through this bridge, which the interface kit registers when
// it is part of the program. The storage kit itself never needs a bitmap, so
// programs without windows link without the interface kit, and the bitmap
// calls answer B_NOT_SUPPORTED there.
#pragma once

#include <Mime.h>
#include <SupportDefs.h>

#include <vector>

class BBitmap;

namespace BPrivate {

struct IconBitmapBridge {
    // Fills target (any colour space it supports) from size x size raw
    // B_CMAP8 pixels; index 255 is transparent.
    status_t (*toBitmap)(const uint8* pixels, size_t length, icon_size size, BBitmap* target);
    // Reads source, which must be size x size, as raw B_CMAP8 pixels.
    status_t (*fromBitmap)(const BBitmap* source, icon_size size, std::vector<uint8>* pixels);
};

// bridge is borrowed and must live until the process ends (a static).
void set_icon_bitmap_bridge(const IconBitmapBridge* bridge);
const IconBitmapBridge* icon_bitmap_bridge();

// Raw icon pixels into a bitmap, and back, through the registered bridge.
status_t icon_to_bitmap(const std::vector<uint8>& pixels, icon_size size, BBitmap* target);
status_t icon_from_bitmap(const BBitmap* source, icon_size size, std::vector<uint8>* pixels);

} // namespace BPrivate
