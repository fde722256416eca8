/*
 * Converts between raw icon bytes and BBitmap through a table of two functions registered at run
 * time; until one is registered, valid conversion requests end in B_NOT_SUPPORTED.
 */
#include <private/storage/IconBridge.h>

#include <Errors.h>

#include <atomic>

namespace BPrivate {

namespace {
// Holds the pointer, not a copy, so a registered table must stay alive while conversions can run.
// The release store pairs with the acquire load, so a reader that sees the pointer also sees the
// filled-in table.
std::atomic<const IconBitmapBridge*> sBridge{nullptr};
}

void set_icon_bitmap_bridge(const IconBitmapBridge* bridge) {
    sBridge.store(bridge, std::memory_order_release);
}

const IconBitmapBridge* icon_bitmap_bridge() {
    return sBridge.load(std::memory_order_acquire);
}

status_t icon_to_bitmap(const std::vector<uint8>& pixels, icon_size size, BBitmap* target) {
    if (target == nullptr || icon_data_length(size) == 0)
        return B_BAD_VALUE;
    if (pixels.size() != icon_data_length(size))
        return B_BAD_DATA;
    const IconBitmapBridge* bridge = icon_bitmap_bridge();
    if (bridge == nullptr || bridge->toBitmap == nullptr)
        return B_NOT_SUPPORTED;
    return bridge->toBitmap(pixels.data(), pixels.size(), size, target);
}

status_t icon_from_bitmap(const BBitmap* source, icon_size size, std::vector<uint8>* pixels) {
    if (source == nullptr || pixels == nullptr || icon_data_length(size) == 0)
        return B_BAD_VALUE;
    const IconBitmapBridge* bridge = icon_bitmap_bridge();
    if (bridge == nullptr || bridge->fromBitmap == nullptr)
        return B_NOT_SUPPORTED;
    return bridge->fromBitmap(source, size, pixels);
}

} // namespace BPrivate
