/*
 * Builds icon bitmaps of 32 by 32 or 16 by 16 pixels from raw bytes, either passed in or looked up
 * in the application's resources. An unknown type, missing data or a failed bitmap gives a null
 * pointer.
 */
#include "ResourceIcon.h"

#include <Application.h>
#include <Bitmap.h>
#include <Resources.h>

namespace toolkit_private {

std::unique_ptr<BBitmap> bitmap_from_icon_data(uint32 type, const void* data, size_t size) {
    float side = 0;
    if (type == kLargeIconType)
        side = 32;
    else if (type == kMiniIconType)
        side = 16;
    else
        return nullptr;
    if (data == nullptr)
        return nullptr;
    // One byte per pixel: 1024 for a large icon, 256 for a mini one. Shorter data would make
    // SetBits() read past its end; extra bytes are ignored.
    const size_t needed = static_cast<size_t>(side) * static_cast<size_t>(side);
    if (size < needed)
        return nullptr;
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, side - 1, side - 1), B_CMAP8);
    if (!bitmap->IsValid())
        return nullptr;
    bitmap->SetBits(data, static_cast<int32>(needed), 0, B_CMAP8);
    return bitmap;
}

std::unique_ptr<BBitmap> bitmap_from_icon_resource(uint32 type, const char* name) {
    if ((type != kLargeIconType && type != kMiniIconType) || name == nullptr)
        return nullptr;
    BResources* resources = BApplication::AppResources();
    if (resources == nullptr)
        return nullptr;
    size_t size = 0;
    const void* data = resources->LoadResource(type, name, &size);
    if (data == nullptr)
        return nullptr;
    // The resources object owns data, so it is not freed here.
    return bitmap_from_icon_data(type, data, size);
}

} // namespace toolkit_private
