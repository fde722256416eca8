// Turning icon resources into bitmaps: 'ICON' is a 32 x 32 and 'MICN' a 16 x 16
// picture of 8-bit colour-mapped pixels, row after row.
#pragma once

#include <SupportDefs.h>

#include <cstddef>
#include <memory>

class BBitmap;

namespace toolkit_private {

inline constexpr uint32 kLargeIconType = 'ICON';
inline constexpr uint32 kMiniIconType = 'MICN';

// A new bitmap of data, or NULL for another type or data shorter than the
// picture (bytes past the picture are ignored).
std::unique_ptr<BBitmap> bitmap_from_icon_data(uint32 type, const void* data, size_t size);

// The named icon resource of the running program as a bitmap, or NULL.
std::unique_ptr<BBitmap> bitmap_from_icon_resource(uint32 type, const char* name);

} // namespace toolkit_private
