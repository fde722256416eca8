// The bitmap forms of the icon calls go through the interface kit's bridge,
// and answer B_NOT_SUPPORTED while no bridge is registered.
#include <MimeType.h>
#include <private/storage/IconBridge.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the interface kit: the "bitmap" is a vector of pixels.
std::vector<uint8>* AsPixels(BBitmap* bitmap) {
    return reinterpret_cast<std::vector<uint8>*>(bitmap);
}

status_t ToFake(const uint8* pixels, size_t length, icon_size, BBitmap* target) {
    AsPixels(target)->assign(pixels, pixels + length);
    return B_OK;
}

status_t FromFake(const BBitmap* source, icon_size size, std::vector<uint8>* pixels) {
    const auto* fake = reinterpret_cast<const std::vector<uint8>*>(source);
    if (fake->size() != icon_data_length(size))
        return B_BAD_VALUE;
    *pixels = *fake;
    return B_OK;
}

const BPrivate::IconBitmapBridge kFakeBridge{ToFake, FromFake};

TEST(IconBridgeTest, BitmapCallsNeedABridge) {
    BMimeType type("application/x-vnd.test-icon");
    std::vector<uint8> icon(icon_data_length(B_MINI_ICON), 7);
    ASSERT_EQ(B_OK, type.SetIconData(B_MINI_ICON, icon.data(), icon.size()));

    std::vector<uint8> out;
    BPrivate::set_icon_bitmap_bridge(nullptr);
    EXPECT_EQ(B_NOT_SUPPORTED, type.GetIcon(reinterpret_cast<BBitmap*>(&out), B_MINI_ICON));

    BPrivate::set_icon_bitmap_bridge(&kFakeBridge);
    ASSERT_EQ(B_OK, type.GetIcon(reinterpret_cast<BBitmap*>(&out), B_MINI_ICON));
    EXPECT_EQ(icon, out);

    // A bitmap of the wrong size is refused and the stored icon stays.
    std::vector<uint8> wrong(10, 1);
    EXPECT_NE(B_OK, type.SetIcon(reinterpret_cast<const BBitmap*>(&wrong), B_MINI_ICON));
    std::vector<uint8> stored;
    ASSERT_EQ(B_OK, type.GetIconData(B_MINI_ICON, &stored));
    EXPECT_EQ(icon, stored);

    // A NULL bitmap removes the icon.
    EXPECT_EQ(B_OK, type.SetIcon(nullptr, B_MINI_ICON));
    EXPECT_NE(B_OK, type.GetIconData(B_MINI_ICON, &stored));
    BPrivate::set_icon_bitmap_bridge(nullptr);
}

} // namespace
