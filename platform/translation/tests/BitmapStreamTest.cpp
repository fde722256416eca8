// BBitmapStream: the header's byte layout, reading a bitmap out, writing one
// in piece by piece, and the headers and writes it must refuse.

#include <BitmapStream.h>

#include <ByteOrder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Makes a 5 x 3 picture, since BRect bounds include both edges, and fills every byte of it, row
// padding included. The step of 3 runs through all 256 byte values before one comes again, so a
// shifted or swapped byte shows up in a comparison.
std::unique_ptr<BBitmap> small_bitmap(color_space space = B_RGB32) {
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 4, 2), space);
    uint8* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 i = 0; i < bitmap->BitsLength(); i++)
        bits[i] = uint8(i * 3 + 1);
    return bitmap;
}

// Copies the four bytes out instead of casting the pointer, because a field inside a byte vector
// need not be aligned for a uint32.
uint32 be32(const uint8* p) {
    uint32 value;
    std::memcpy(&value, p, 4);
    return B_BENDIAN_TO_HOST_INT32(value);
}

float befloat(const uint8* p) {
    return std::bit_cast<float>(be32(p));
}

// Serialises bitmap without giving it away. The stream owns the bitmap meanwhile and would delete
// it, so it has to be detached before the function returns: the callers still hold it in a
// unique_ptr. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<uint8> stream_bytes(BBitmap* bitmap) {
    BBitmapStream stream(bitmap);
    off_t size = 0;
    EXPECT_EQ(stream.GetSize(&size), B_OK);
    std::vector<uint8> bytes(static_cast<size_t>(size));
    EXPECT_EQ(stream.ReadAt(0, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    BBitmap* detached = nullptr;
    EXPECT_EQ(stream.DetachBitmap(&detached), B_OK);
    EXPECT_EQ(detached, bitmap);
    return bytes;
}

} // namespace

TEST(BitmapStreamTest, HeaderIsBigEndianFollowedByThePixels) {
    std::unique_ptr<BBitmap> bitmap = small_bitmap();
    const std::vector<uint8> bytes = stream_bytes(bitmap.get());
    ASSERT_EQ(bytes.size(), B_TRANSLATOR_BITMAP_HEADER_SIZE + size_t(bitmap->BitsLength()));
    EXPECT_EQ(std::memcmp(bytes.data(), "bits", 4), 0);
    EXPECT_EQ(befloat(&bytes[4]), 0.0f);
    EXPECT_EQ(befloat(&bytes[8]), 0.0f);
    // The bounds hold the last column and row, so a 5 x 3 picture gives 4 and 2.
    EXPECT_EQ(befloat(&bytes[12]), 4.0f);
    EXPECT_EQ(befloat(&bytes[16]), 2.0f);
    EXPECT_EQ(be32(&bytes[20]), uint32(bitmap->BytesPerRow()));
    EXPECT_EQ(be32(&bytes[24]), uint32(B_RGB32));
    EXPECT_EQ(be32(&bytes[28]), uint32(bitmap->BitsLength()));
    EXPECT_EQ(std::memcmp(&bytes[32], bitmap->Bits(), size_t(bitmap->BitsLength())), 0);
}

TEST(BitmapStreamTest, ReadsInPiecesAndAtTheEnd) {
    std::unique_ptr<BBitmap> source = small_bitmap(B_CMAP8);
    const std::vector<uint8> whole = stream_bytes(source.get());
    // The stream gets a copy, because it deletes its bitmap and source still belongs to the
    // unique_ptr.
    BBitmapStream stream(new BBitmap(source.get()));
    std::vector<uint8> pieces;
    // Seven does not divide the 32-byte header, so the fifth read takes bytes 28 to 34 and crosses
    // from the header into the pixels.
    uint8 buffer[7];
    ssize_t got;
    while ((got = stream.Read(buffer, sizeof(buffer))) > 0)
        pieces.insert(pieces.end(), buffer, buffer + got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(stream.ReadAt(off_t(whole.size()) + 10, buffer, 1), 0);
    EXPECT_EQ(stream.ReadAt(-1, buffer, 1), B_BAD_VALUE);
}

TEST(BitmapStreamTest, WritingHeaderThenPixelsMakesTheBitmap) {
    std::unique_ptr<BBitmap> source = small_bitmap(B_RGBA32);
    const std::vector<uint8> bytes = stream_bytes(source.get());
    BBitmapStream stream;
    uint8 probe;
    EXPECT_EQ(stream.ReadAt(0, &probe, 1), B_NO_INIT);
    // Odd pieces that cross the end of the header.
    for (size_t at = 0; at < bytes.size(); at += 5) {
        const size_t part = std::min<size_t>(5, bytes.size() - at);
        // The piece at 30 carries the last two header bytes and the first three pixel bytes, so
        // the bitmap has to be made in the middle of one Write that still reports all five bytes.
        ASSERT_EQ(stream.Write(&bytes[at], part), ssize_t(part)) << at;
    }
    BBitmap* made = nullptr;
    ASSERT_EQ(stream.DetachBitmap(&made), B_OK);
    std::unique_ptr<BBitmap> owned(made);
    EXPECT_EQ(made->ColorSpace(), B_RGBA32);
    EXPECT_EQ(made->Bounds(), source->Bounds());
    EXPECT_EQ(std::memcmp(made->Bits(), source->Bits(), size_t(source->BitsLength())), 0);
    // The first detach emptied the stream, so a second finds nothing; the NULL argument is
    // reported as such even then.
    EXPECT_EQ(stream.DetachBitmap(&made), B_ERROR);
    EXPECT_EQ(stream.DetachBitmap(nullptr), B_BAD_VALUE);
}

TEST(BitmapStreamTest, RefusesUnsoundHeadersAndStrayWrites) {
    std::unique_ptr<BBitmap> source = small_bitmap();
    const std::vector<uint8> good = stream_bytes(source.get());
    // Gives the 32 header bytes of a sound stream with one field replaced at offset at. No pixels
    // follow, so a refusal can only come from the header.
    auto with = [&](size_t at, uint32 value) {
        std::vector<uint8> bytes(good.begin(), good.begin() + B_TRANSLATOR_BITMAP_HEADER_SIZE);
        const uint32 big = B_HOST_TO_BENDIAN_INT32(value);
        std::memcpy(&bytes[at], &big, 4);
        return bytes;
    };
    struct Row {
        const char* name;
        std::vector<uint8> header;
    };
    for (const Row& row :
         {Row{"magic", with(0, 'bitz')},
          Row{"right_before_left", with(12, std::bit_cast<uint32>(-3.0f))},
          Row{"fractional_bound", with(16, std::bit_cast<uint32>(2.5f))},
          Row{"row_bytes_too_small", with(20, 4)}, Row{"data_size_mismatch", with(28, 12345)},
          Row{"unknown_space", with(24, 0x7777)},
          Row{"huge", with(16, std::bit_cast<uint32>(1e8f))}}) {
        BBitmapStream stream;
        // Write hands back the error as a negative count, and no bitmap may be left behind by the
        // attempt.
        EXPECT_LT(stream.Write(row.header.data(), row.header.size()), 0) << row.name;
        EXPECT_EQ(stream.Bitmap(), nullptr) << row.name;
    }

    BBitmapStream empty;
    EXPECT_EQ(empty.WriteAt(B_TRANSLATOR_BITMAP_HEADER_SIZE, "x", 1), B_NO_INIT);
    BBitmapStream full(new BBitmap(source.get()));
    // good.size() is the offset just past the last pixel, the first one that is out of range.
    EXPECT_EQ(full.WriteAt(off_t(good.size()), "x", 1), B_BAD_VALUE);
    EXPECT_EQ(full.WriteAt(0, "bitz", 4), B_BAD_VALUE); // the header cannot change
    // Writing the header again is accepted as long as it agrees with the bitmap.
    EXPECT_EQ(full.WriteAt(0, "bits", 4), 4);
    EXPECT_EQ(full.WriteAt(B_TRANSLATOR_BITMAP_HEADER_SIZE, "\x09", 1), 1);
    EXPECT_EQ(static_cast<const uint8*>(full.Bitmap()->Bits())[0], 9);
    EXPECT_EQ(full.SetSize(3), B_NOT_ALLOWED);
}
