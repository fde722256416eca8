// BBitmap geometry, colour conversion, archiving and the icon bridge.

#include <Bitmap.h>

#include <Message.h>
#include <MimeType.h>
#include <View.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct GeometryRow {
    const char* name;
    BRect bounds;
    color_space space;
    // The bytes of one row after padding, which may be more than the pixels need.
    int32 bytesPerRow;
    // The size of the whole buffer: padded row length times number of rows.
    int32 length;
};

class BitmapGeometryTest : public ::testing::TestWithParam<GeometryRow> {};

TEST_P(BitmapGeometryTest, RowsArePaddedToFourBytes) {
    const GeometryRow& row = GetParam();
    // No row length is passed, so the bitmap has to work out its own from the width and the colour
    // space.
    BBitmap bitmap(row.bounds, row.space);
    ASSERT_EQ(bitmap.InitCheck(), B_OK) << row.name;
    EXPECT_EQ(bitmap.BytesPerRow(), row.bytesPerRow) << row.name;
    EXPECT_EQ(bitmap.BitsLength(), row.length) << row.name;
    EXPECT_EQ(bitmap.Bounds(), row.bounds);
    EXPECT_EQ(bitmap.ColorSpace(), row.space);
    EXPECT_NE(bitmap.Bits(), nullptr);
}

// Both edges of a rectangle count. "OddCmap" is 3 pixels wide and 2 high: 3 bytes are padded to 4,
// and two rows make 8. "Offset" runs from 10 to 19, so 10 pixels of 4 bytes give 40 per row and
// 400 in all.
INSTANTIATE_TEST_SUITE_P(
    Geometry, BitmapGeometryTest,
    ::testing::Values(GeometryRow{"Icon", BRect(0, 0, 31, 31), B_CMAP8, 32, 1024},
                      GeometryRow{"MiniIcon", BRect(0, 0, 15, 15), B_CMAP8, 16, 256},
                      GeometryRow{"OddCmap", BRect(0, 0, 2, 1), B_CMAP8, 4, 8},
                      GeometryRow{"OddGray", BRect(0, 0, 4, 0), B_GRAY8, 8, 8},
                      GeometryRow{"Rgb", BRect(0, 0, 2, 2), B_RGB32, 12, 36},
                      GeometryRow{"Rgba", BRect(0, 0, 0, 0), B_RGBA32, 4, 4},
                      GeometryRow{"Offset", BRect(10, 20, 19, 29), B_RGB32, 40, 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, BadBoundsAndSpacesAreRefused) {
    // A default rectangle is empty, with its right edge left of its left edge.
    EXPECT_EQ(BBitmap(BRect(), B_RGB32).InitCheck(), B_BAD_VALUE);
    // Comparisons with NaN are false, so a check that only asks whether right is less than left
    // would let this one through.
    EXPECT_EQ(BBitmap(BRect(0, 0, NAN, 4), B_RGB32).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BBitmap(BRect(0, 0, 9, 9), B_NO_COLOR_SPACE).InitCheck(), B_BAD_VALUE);
    // A row of a billion pixels at 4 bytes each needs about 4e9 bytes, more than an int32 can
    // hold.
    EXPECT_EQ(BBitmap(BRect(0, 0, 1e9f, 1e9f), B_RGB32).InitCheck(), B_BAD_VALUE);
    // Sides that fit but would make an absurd pixel count.
    BBitmap huge(BRect(0, 0, 65535, 65535), B_RGB32);
    // 65536 by 65536 pixels are 4294967296, or 17179869184 bytes. The bounds themselves are
    // accepted, so the error is about memory, and the failed object can still be asked for its
    // bits and length.
    EXPECT_EQ(huge.InitCheck(), B_NO_MEMORY);
    EXPECT_EQ(huge.Bits(), nullptr);
    EXPECT_EQ(huge.BitsLength(), 0);
}

TEST(BitmapTest, ExplicitRowLengths) {
    // Three pixels need 12 bytes, so 64 per row leaves 52 bytes of padding, and two rows make 128.
    BBitmap padded(BRect(0, 0, 2, 1), 0, B_RGB32, 64);
    ASSERT_EQ(padded.InitCheck(), B_OK);
    EXPECT_EQ(padded.BytesPerRow(), 64);
    EXPECT_EQ(padded.BitsLength(), 128);
    // Eight bytes cannot hold the 12 that a row needs, so the row length is refused instead of
    // being raised.
    EXPECT_EQ(BBitmap(BRect(0, 0, 2, 1), 0, B_RGB32, 8).InitCheck(), B_BAD_VALUE);

    // Archives hold packed rows, whatever the padding.
    for (int32 i = 0; i < padded.BitsLength(); i++)
        static_cast<uint8*>(padded.Bits())[i] = static_cast<uint8>(i);
    // Row 0 now holds the values 0 to 63 and row 1 holds 64 to 127, so a row copied from the wrong
    // offset would show.
    BMessage archive;
    ASSERT_EQ(padded.Archive(&archive), B_OK);
    // FindData points this into the message's own storage, so it is not freed here and is valid
    // only while the archive is left alone.
    const void* data = nullptr;
    ssize_t length = 0;
    ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &data, &length), B_OK);
    // Two rows of 12 bytes, without the 52 bytes of padding that follow each row in the bitmap.
    EXPECT_EQ(length, 24);
    std::unique_ptr<BBitmap> copy(static_cast<BBitmap*>(BBitmap::Instantiate(&archive)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->Bits(), padded.Bits(), 12), 0);
    // The second row starts 64 bytes into the padded bitmap but one ordinary row length into the
    // copy, so each side uses its own stride.
    EXPECT_EQ(std::memcmp(static_cast<uint8*>(copy->Bits()) + copy->BytesPerRow(),
                          static_cast<uint8*>(padded.Bits()) + 64, 12),
              0);
}

TEST(BitmapTest, ClearToWhite) {
    BBitmap rgb(BRect(0, 0, 3, 3), B_BITMAP_CLEAR_TO_WHITE, B_RGB32);
    const uint8* bits = static_cast<const uint8*>(rgb.Bits());
    EXPECT_EQ(bits[0], 255);
    EXPECT_EQ(bits[rgb.BitsLength() - 1], 255);
    BBitmap cmap(BRect(0, 0, 3, 3), B_BITMAP_CLEAR_TO_WHITE, B_CMAP8);
    // In this space a byte is a palette index, so white has to be looked up. A raw 255 would be
    // the transparent entry instead.
    EXPECT_EQ(system_colors()->color_list[static_cast<const uint8*>(cmap.Bits())[0]],
              make_color(255, 255, 255));
}

TEST(BitmapTest, CopiesAreDeep) {
    BBitmap source(BRect(0, 0, 3, 3), B_RGB32);
    std::memset(source.Bits(), 7, source.BitsLength());
    BBitmap copy(&source);
    ASSERT_EQ(copy.InitCheck(), B_OK);
    EXPECT_EQ(std::memcmp(copy.Bits(), source.Bits(), source.BitsLength()), 0);
    // The source changes after the copy was made. A shared buffer would now show 9 in the copy,
    // where 7 is expected.
    std::memset(source.Bits(), 9, source.BitsLength());
    EXPECT_EQ(static_cast<uint8*>(copy.Bits())[0], 7);
    // Starts as a single pixel in another space, so the assignment has to replace the size, the
    // space and the buffer. Byte 5, checked below, would not exist in the old one.
    BBitmap assigned(BRect(0, 0, 0, 0), B_CMAP8);
    assigned = source;
    EXPECT_EQ(assigned.ColorSpace(), B_RGB32);
    EXPECT_EQ(static_cast<uint8*>(assigned.Bits())[5], 9);
}

struct ConversionRow {
    const char* name;
    color_space from;
    // Pixels of 32 bits are listed blue, green, red, alpha, while the expected colour is red,
    // green, blue, alpha: {1, 2, 3, 4} is read as {3, 2, 1, 4}.
    std::vector<uint8> data; // one pixel in the source space
    color_space to;
    rgb_color expected;
};

class BitmapConversionTest : public ::testing::TestWithParam<ConversionRow> {};

// Turns the first pixel of the bitmap into a colour so that results in different spaces can be
// compared. The default branch reads four bytes, so it must only be reached with a 32 bit space.
rgb_color pixel_of(const BBitmap& bitmap) {
    const uint8* p = static_cast<const uint8*>(bitmap.Bits());
    switch (bitmap.ColorSpace()) {
    case B_CMAP8:
        return system_colors()->color_list[p[0]];
    case B_GRAY8:
        return make_color(p[0], p[0], p[0]);
    default:
        return rgb_color{p[2], p[1], p[0], p[3]};
    }
}

TEST_P(BitmapConversionTest, SetBitsAndImportBitsConvert) {
    const ConversionRow& row = GetParam();
    // The target is one pixel and the data is one pixel in the source space. Both ways of storing
    // it must give the same colour.
    BBitmap viaSetBits(BRect(0, 0, 0, 0), row.to);
    viaSetBits.SetBits(row.data.data(), static_cast<int32>(row.data.size()), 0, row.from);
    EXPECT_EQ(pixel_of(viaSetBits), row.expected) << row.name;
    BBitmap viaImport(BRect(0, 0, 0, 0), row.to);
    // The row length is left for the bitmap to work out. Unlike the SetBits call above, this one
    // returns a status, which is checked before the pixel is read.
    ASSERT_EQ(viaImport.ImportBits(row.data.data(), static_cast<int32>(row.data.size()),
                                   B_ANY_BYTES_PER_ROW, 0, row.from),
              B_OK);
    EXPECT_EQ(pixel_of(viaImport), row.expected) << row.name;
}

// An alpha of 0 in B_RGBA32 makes the pixel transparent whatever its channels are, as with {10,
// 20, 30, 0}. A grey value is copied into all three channels with full alpha, so 200 becomes {200,
// 200, 200, 255}.
INSTANTIATE_TEST_SUITE_P(
    Conversions, BitmapConversionTest,
    ::testing::Values(
        ConversionRow{"RgbToCmap", B_RGB32, {0, 0, 255, 255}, B_CMAP8, {255, 0, 0, 255}},
        ConversionRow{
            "TransparentRgbToCmap", B_RGB32, {0x77, 0x74, 0x77, 0}, B_CMAP8, B_TRANSPARENT_COLOR},
        ConversionRow{
            "CmapToRgb", B_CMAP8, {B_TRANSPARENT_MAGIC_CMAP8}, B_RGB32, B_TRANSPARENT_COLOR},
        ConversionRow{"RgbaToCmapClear", B_RGBA32, {10, 20, 30, 0}, B_CMAP8, B_TRANSPARENT_COLOR},
        ConversionRow{"GrayToRgb", B_GRAY8, {200}, B_RGBA32, {200, 200, 200, 255}},
        ConversionRow{"RgbToGray", B_RGB32, {255, 255, 255, 255}, B_GRAY8, {255, 255, 255, 255}},
        ConversionRow{"SameSpaceCopies", B_RGBA32, {1, 2, 3, 4}, B_RGBA32, {3, 2, 1, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, SetBitsStaysInsideTheBitmap) {
    BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
    std::vector<uint8> big(1000, 5);
    // The bitmap holds 4 rows of 4 bytes, so only 16 of the 1000 bytes fit and the rest must be
    // dropped.
    bitmap.SetBits(big.data(), 1000, 0, B_CMAP8);
    // From offset 12 there is room for 4 bytes; the next call starts at 16, exactly the end, where
    // nothing fits.
    bitmap.SetBits(big.data(), 1000, 12, B_CMAP8);
    bitmap.SetBits(big.data(), 1000, 16, B_CMAP8);
    // A negative offset and, in the next call, a null source must leave the buffer as it was.
    bitmap.SetBits(big.data(), 1000, -4, B_CMAP8);
    bitmap.SetBits(nullptr, 4, 0, B_CMAP8);
    std::vector<uint8> rgb(4000, 0);
    // The source has 1000 pixels but only 8 bytes are left after offset 8, each taking one palette
    // index. Byte 0 lies before the offset and keeps its 5, while byte 8 becomes black.
    bitmap.SetBits(rgb.data(), 4000, 8, B_RGB32);
    EXPECT_EQ(static_cast<uint8*>(bitmap.Bits())[0], 5);
    EXPECT_EQ(static_cast<uint8*>(bitmap.Bits())[8], index_for_color(0, 0, 0));
}

TEST(BitmapTest, ImportBitsBetweenBitmaps) {
    BBitmap source(BRect(0, 0, 3, 3), B_RGB32);
    std::memset(source.Bits(), 0, source.BitsLength());
    // One row of 16 bytes, one pixel of 4 and then the third byte, which is red: offset 22.
    static_cast<uint8*>(source.Bits())[source.BytesPerRow() + 4 + 2] = 255; // (1, 1) red
    BBitmap target(BRect(0, 0, 3, 3), B_CMAP8);
    std::memset(target.Bits(), 0, target.BitsLength());
    // Copies the 2 by 2 block that starts at (1, 1) in the source to the target's origin, so the
    // red pixel lands in byte 0 and is converted to its palette index.
    ASSERT_EQ(target.ImportBits(&source, BPoint(1, 1), BPoint(0, 0), 2, 2), B_OK);
    EXPECT_EQ(static_cast<uint8*>(target.Bits())[0], index_for_color(255, 0, 0));
    // A start left of the source is refused with an error; the block is not clipped to the part
    // that exists.
    EXPECT_EQ(target.ImportBits(&source, BPoint(-1, 0), BPoint(0, 0), 2, 2), B_BAD_VALUE);
    EXPECT_EQ(target.ImportBits(nullptr), B_BAD_VALUE);
}

TEST(BitmapArchiveTest, RoundTripsThroughAFlatMessage) {
    for (color_space space : {B_RGB32, B_RGBA32, B_CMAP8, B_GRAY8}) {
        // The bounds do not start at the origin, so the position has to survive too. Ten pixels of
        // one byte are padded to 12, which brings row padding into the test for the 8 bit spaces.
        BBitmap bitmap(BRect(3, 4, 12, 9), space);
        for (int32 i = 0; i < bitmap.BitsLength(); i++)
            static_cast<uint8*>(bitmap.Bits())[i] = static_cast<uint8>(i * 13);
        BMessage archive;
        ASSERT_EQ(bitmap.Archive(&archive, false), B_OK);
        // Going through flat bytes proves that the archive keeps nothing that works only in the
        // original message.
        std::vector<char> flat(archive.FlattenedSize());
        ASSERT_EQ(archive.Flatten(flat.data(), flat.size()), B_OK);
        BMessage restored;
        ASSERT_EQ(restored.Unflatten(flat.data(), flat.size()), B_OK);
        std::unique_ptr<BArchivable> object(instantiate_object(&restored));
        // The object is made from the class name in the message, so its real type is checked here.
        // The smart pointer keeps ownership and this is only a borrowed view of it.
        auto* copy = dynamic_cast<BBitmap*>(object.get());
        ASSERT_NE(copy, nullptr) << space;
        EXPECT_EQ(copy->Bounds(), bitmap.Bounds());
        EXPECT_EQ(copy->ColorSpace(), space);
        ASSERT_EQ(copy->BitsLength(), bitmap.BitsLength());
        // The whole buffer is compared, so in the 8 bit spaces the two padding bytes of each row
        // must come back as well.
        EXPECT_EQ(std::memcmp(copy->Bits(), bitmap.Bits(), bitmap.BitsLength()), 0);
    }
}

struct DamageRow {
    const char* name;
    // Changes a valid archive in place, in one respect per row.
    std::function<void(BMessage&)> damage;
};

class BitmapDamagedArchiveTest : public ::testing::TestWithParam<DamageRow> {};

TEST_P(BitmapDamagedArchiveTest, IsRefused) {
    // Eight by eight pixels of 4 bytes are 256 bytes, the length that the data rows miss by one in
    // either direction.
    BBitmap bitmap(BRect(0, 0, 7, 7), B_RGB32);
    std::memset(bitmap.Bits(), 1, bitmap.BitsLength());
    BMessage archive;
    // The archive is known to be good before it is damaged, so a refusal can only come from the
    // damage.
    ASSERT_EQ(bitmap.Archive(&archive), B_OK);
    GetParam().damage(archive);
    EXPECT_EQ(BBitmap::Instantiate(&archive), nullptr) << GetParam().name;
    // Whatever else the archive may name, it never becomes a bitmap.
    std::unique_ptr<BArchivable> object(instantiate_object(&archive));
    EXPECT_EQ(dynamic_cast<BBitmap*>(object.get()), nullptr) << GetParam().name;
}

// The old data is removed first, because AddData would otherwise append a second item under the
// same name and leave the first one to be found.
void replace_data(BMessage& archive, size_t length) {
    std::vector<uint8> data(length, 0);
    archive.RemoveName("_data");
    archive.AddData("_data", B_RAW_TYPE, data.data(), static_cast<ssize_t>(data.size()));
}

// "OtherSpaceSameLength" keeps 256 bytes, but an 8 by 8 bitmap with one byte per pixel needs only
// 64. "BadRowBytes" gives 3 where a row needs 32.
INSTANTIATE_TEST_SUITE_P(
    Damage, BitmapDamagedArchiveTest,
    ::testing::Values(
        DamageRow{"NoData", [](BMessage& m) { m.RemoveName("_data"); }},
        DamageRow{"ShortData", [](BMessage& m) { replace_data(m, 255); }},
        DamageRow{"LongData", [](BMessage& m) { replace_data(m, 257); }},
        DamageRow{"NoFrame", [](BMessage& m) { m.RemoveName("_frame"); }},
        DamageRow{"HugeFrame",
                  [](BMessage& m) { m.ReplaceRect("_frame", BRect(0, 0, 60000, 60000)); }},
        DamageRow{"InvertedFrame",
                  [](BMessage& m) { m.ReplaceRect("_frame", BRect(0, 0, -5, 7)); }},
        DamageRow{"NaNFrame", [](BMessage& m) { m.ReplaceRect("_frame", BRect(0, 0, NAN, 7)); }},
        DamageRow{"UnknownSpace", [](BMessage& m) { m.ReplaceInt32("_cspace", 0x7777); }},
        DamageRow{"OtherSpaceSameLength", [](BMessage& m) { m.ReplaceInt32("_cspace", B_CMAP8); }},
        DamageRow{"BadRowBytes", [](BMessage& m) { m.ReplaceInt32("_rowbytes", 3); }},
        DamageRow{"WrongClass",
                  [](BMessage& m) {
                      m.RemoveName("class");
                      m.AddString("class", "BView");
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapIconBridgeTest, MimeIconsReadIntoBitmaps) {
    BMimeType type("application/x-corvane-bitmap-test");
    ASSERT_EQ(type.Install(), B_OK);
    // One index byte for each pixel of a 32 by 32 icon. The pattern runs through the palette four
    // times, so index 255 is covered too.
    std::vector<uint8> icon(1024);
    for (size_t i = 0; i < icon.size(); i++)
        icon[i] = static_cast<uint8>(i % 256);
    ASSERT_EQ(type.SetIconData(B_LARGE_ICON, icon.data(), icon.size()), B_OK);

    BBitmap cmap(BRect(0, 0, 31, 31), B_CMAP8);
    ASSERT_EQ(type.GetIcon(&cmap, B_LARGE_ICON), B_OK);
    // Rows of 32 one-byte pixels need no padding, so the two buffers can be compared in one piece.
    EXPECT_EQ(std::memcmp(cmap.Bits(), icon.data(), icon.size()), 0);

    BBitmap rgb(BRect(0, 0, 31, 31), B_RGB32);
    ASSERT_EQ(type.GetIcon(&rgb, B_LARGE_ICON), B_OK);
    // Pixel 255 holds index 255, which must turn into the transparent colour. The bytes are stored
    // blue first, so red is at offset 2.
    const uint8* pixel = static_cast<const uint8*>(rgb.Bits()) + 4 * 255; // index 255
    EXPECT_EQ(pixel[2], B_TRANSPARENT_COLOR.red);
    EXPECT_EQ(pixel[1], B_TRANSPARENT_COLOR.green);
    EXPECT_EQ(pixel[0], B_TRANSPARENT_COLOR.blue);
    const rgb_color first = system_colors()->color_list[7];
    pixel = static_cast<const uint8*>(rgb.Bits()) + 4 * 7;
    EXPECT_EQ(pixel[2], first.red);

    // And back: an RGB icon stored through the bridge reads back as indexes.
    ASSERT_EQ(type.SetIcon(&rgb, B_LARGE_ICON), B_OK);
    std::vector<uint8> stored;
    ASSERT_EQ(type.GetIconData(B_LARGE_ICON, &stored), B_OK);
    ASSERT_EQ(stored.size(), 1024u);
    // The transparent colour must map back to its own index and not to a similar opaque entry.
    EXPECT_EQ(stored[255], B_TRANSPARENT_MAGIC_CMAP8);
    EXPECT_EQ(stored[7], 7);

    // A 16 by 16 bitmap cannot take the large icon. The test asks only for a failure, not for a
    // particular error code.
    BBitmap wrongSize(BRect(0, 0, 15, 15), B_CMAP8);
    EXPECT_NE(type.GetIcon(&wrongSize, B_LARGE_ICON), B_OK);
}

TEST(BitmapViewsTest, ViewsDrawIntoTheBits) {
    // The last argument lets the bitmap take child views, which draw into its buffer.
    BBitmap bitmap(BRect(0, 0, 15, 15), B_RGB32, true);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    auto* view = new BView(bitmap.Bounds(), "canvas", B_FOLLOW_NONE, B_WILL_DRAW);
    bitmap.AddChild(view);
    EXPECT_EQ(bitmap.CountChildren(), 1);
    EXPECT_EQ(bitmap.ChildAt(0), view);
    EXPECT_EQ(bitmap.FindView("canvas"), view);
    // The bitmap stands in for a window here, so it is locked around the drawing calls.
    ASSERT_TRUE(bitmap.Lock());
    EXPECT_TRUE(bitmap.IsLocked());
    view->SetHighColor(255, 0, 0);
    view->FillRect(BRect(2, 2, 3, 3));
    // Drawing may still be queued. Waiting for it before unlocking makes sure the pixels have
    // arrived when the buffer is read.
    view->Sync();
    bitmap.Unlock();
    // Pixel (2, 2) is the top left corner of the filled square: two rows of 64 bytes plus two
    // pixels of 4 give offset 136.
    const uint8* p = static_cast<const uint8*>(bitmap.Bits()) + 2 * bitmap.BytesPerRow() + 2 * 4;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[1], 0);

    // Checks that a palette bitmap can be created with support for views as well.
    BBitmap cmap(BRect(0, 0, 31, 31), B_CMAP8, true);
    EXPECT_EQ(cmap.InitCheck(), B_OK);
}

} // namespace
