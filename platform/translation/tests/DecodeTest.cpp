// Decoding each format into BBitmaps: pixels, transparency, scaled JPEG
// sizes, the size bound, and files that are cut short or damaged.

#include "TranslationFixture.h"

#include "ImageDecoder.h"
#include "JpegDecoder.h"

#include <DataIO.h>
#include <Entry.h>
#include <TranslationUtils.h>

#include <png.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The largest single block asked of operator new since the last reset, so
// that a test can tell that a decoder refused a picture before allocating
// its pixels (bitmaps take their pixels from new[]). Sanitizers bring their
// own operator new, so there the count is left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang tells of its sanitizers through __has_feature, GCC through the macros tested above. The
// test is nested because a compiler without __has_feature could not parse the call in the same
// condition.
#define CORVANE_SANITIZED 1
#endif
#endif

namespace {
// Atomic because operator new may be called on several threads. A test sets it to 0 just before
// the step it wants to measure.
std::atomic<size_t> gLargestNew{0};
#ifdef CORVANE_SANITIZED
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;

// Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends either when
// this size is stored or when another thread has stored one at least as large.
void* counted_new(size_t size) {
    size_t seen = gLargestNew.load(std::memory_order_relaxed);
    while (size > seen && !gLargestNew.compare_exchange_weak(seen, size))
        ;
    // malloc(0) may return NULL, but operator new has to give a real pointer even for size 0,
    // hence the one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    // Plain operator new must throw, not return NULL. The standard nothrow forms call the plain
    // ones by default and turn this exception into NULL, so they are counted too.
    throw std::bad_alloc();
}
#endif
} // namespace

#ifndef CORVANE_SANITIZED
// These replacements work for the whole test program and must stand at global scope, outside the
// unnamed namespace.
void* operator new(size_t size) {
    return counted_new(size);
}
void* operator new[](size_t size) {
    return counted_new(size);
}
// Each delete form has to be replaced along with new: the blocks come from malloc, so free is what
// must release them.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
// The sized forms, which the compiler may call when it knows the size. free needs no size, so it
// is ignored.
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
#endif

namespace {

using BPrivate::DecodedImage;
using BPrivate::DecodeOptions;
using BPrivate::ImageDecoder;

// Takes the public way, through the default roster and a bitmap stream. A failure of any kind
// comes back as a null pointer; use decode_status where the reason matters.
std::unique_ptr<BBitmap> decode_bytes(const Bytes& bytes) {
    BMemoryIO stream(bytes.data(), bytes.size());
    return std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(&stream));
}

// Picks the decoder and runs it directly, past the roster, so that a test can set DecodeOptions
// and see the exact status. The picture is dropped unless out is given.
status_t decode_status(const Bytes& bytes, const DecodeOptions& options = {},
                       DecodedImage* out = nullptr) {
    BMemoryIO stream(bytes.data(), bytes.size());
    const ImageDecoder* decoder = ImageDecoder::ForStream(&stream);
    // No decoder recognised the first bytes; this is told apart from a decoder that started and
    // failed.
    if (decoder == nullptr)
        return B_NO_TRANSLATOR;
    DecodedImage local;
    return decoder->Decode(&stream, options, out != nullptr ? out : &local);
}

// IntegerWidth is right minus left, one less than the number of columns: bounds from 0 to 63 are
// 64 pixels wide.
int32 width_of(const BBitmap& bitmap) {
    return bitmap.Bounds().IntegerWidth() + 1;
}

int32 height_of(const BBitmap& bitmap) {
    return bitmap.Bounds().IntegerHeight() + 1;
}

// For the lossy formats, whose colours come back only approximately.
bool near(uint8 a, uint8 b, int tolerance) {
    return std::abs(int(a) - int(b)) <= tolerance;
}

// Each channel follows its own formula, so exchanged channels or axes change the result: (1, 0)
// gives 30, 0, 190, 255. Large coordinates simply wrap in uint8, for example x = 9 gives red 270 -
// 256 = 14.
Pixel png_pixel(int32 x, int32 y) {
    return Pixel{uint8(x * 30), uint8(y * 40), uint8(200 - x * 10), uint8(255 - y * 50)};
}

// png_pixel as a picture without alpha decodes it.
Pixel png_opaque_pixel(int32 x, int32 y) {
    Pixel p = png_pixel(x, y);
    p.a = 255;
    return p;
}

// Palette pictures index with r: index (x + y) % 16.
Pixel png_palette_pixel(int32 x, int32 y) {
    return Pixel{uint8((x + y) % 16), 0, 0, 0};
}

} // namespace

TEST(DecodeTest, JpegFileKeepsSizeAndColours) {
    const std::string path = write_scratch("pattern.jpg", make_jpeg(64, 48));
    std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmapFile(path.c_str()));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
    EXPECT_EQ(width_of(*bitmap), 64);
    EXPECT_EQ(height_of(*bitmap), 48);
    // The four corners and the centre: a flipped or shifted picture would miss at a corner.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {32, 24}}) {
        const Pixel want = pattern_pixel(x, y, 64, 48);
        const Pixel got = pixel_at(*bitmap, x, y);
        EXPECT_TRUE(near(got.r, want.r, 12) && near(got.g, want.g, 12) && near(got.b, want.b, 12))
            << "at " << x << "," << y << ": " << int(got.r) << " " << int(got.g) << " "
            << int(got.b);
        // B_RGB32 has no alpha to speak of, yet the fourth byte is expected to be 255 and not left
        // unset.
        EXPECT_EQ(got.a, 255);
    }
    // The same file by path through GetBitmap, and by entry_ref.
    std::unique_ptr<BBitmap> byName(BTranslationUtils::GetBitmap(path.c_str()));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(width_of(*byName), 64);
    entry_ref ref;
    ASSERT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK);
    std::unique_ptr<BBitmap> byRef(BTranslationUtils::GetBitmap(&ref));
    ASSERT_NE(byRef, nullptr);
    EXPECT_EQ(height_of(*byRef), 48);
}

TEST(DecodeTest, JpegGreyAndProgressive) {
    // All four combinations run through the same checks, since grey and progressive files take
    // different ways through libjpeg.
    for (const bool gray : {false, true}) {
        for (const bool progressive : {false, true}) {
            std::unique_ptr<BBitmap> bitmap =
                decode_bytes(make_jpeg(40, 30, 95, gray, progressive));
            ASSERT_NE(bitmap, nullptr) << gray << progressive;
            EXPECT_EQ(width_of(*bitmap), 40);
            const Pixel got = pixel_at(*bitmap, 39, 0);
            EXPECT_TRUE(near(got.r, 255, 12)) << int(got.r);
            if (gray) {
                // Red and blue must be equal exactly, not nearly: a grey file has a single sample
                // per pixel, which fills every colour channel.
                EXPECT_EQ(got.r, got.b);
            }
        }
    }
}

// One case of the scaling test. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct ScaleRow {
    const char* name;
    int32 minEdge;
    int32 width, height; // decoded
};

class JpegScaleTest : public ::testing::TestWithParam<ScaleRow> {};

// The 800 x 600 file shrinks in steps of an eighth. With minEdge 75 the scale 1/8 gives 100 x 75,
// which is just enough; 76 needs 2/8, so 200 x 150. The reported full size has to stay 800 x 600
// whatever the scale.
TEST_P(JpegScaleTest, SmallestDctScaleKeepingTheShortSide) {
    // Static, so the JPEG is encoded and written once and shared by the cases that run in one
    // process.
    static const std::string path = write_scratch("scaled.jpg", make_jpeg(800, 600, 80));
    int32 fullWidth = 0;
    int32 fullHeight = 0;
    std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmapForEdge(
        path.c_str(), GetParam().minEdge, &fullWidth, &fullHeight));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width_of(*bitmap), GetParam().width);
    EXPECT_EQ(height_of(*bitmap), GetParam().height);
    EXPECT_EQ(fullWidth, 800);
    EXPECT_EQ(fullHeight, 600);
}

// Covers both sides of a step (75 and 76) and the ends of the range: 0 means no target, 600 needs
// the full size because 7/8 leaves only 525, and 5000 must not enlarge the picture.
INSTANTIATE_TEST_SUITE_P(Edges, JpegScaleTest,
                         ::testing::Values(ScaleRow{"full_size_without_target", 0, 800, 600},
                                           ScaleRow{"one_eighth_meets_75", 75, 100, 75},
                                           ScaleRow{"76_needs_two_eighths", 76, 200, 150},
                                           ScaleRow{"thumbnail_96", 96, 200, 150},
                                           ScaleRow{"half", 300, 400, 300},
                                           ScaleRow{"exactly_the_short_side", 600, 800, 600},
                                           ScaleRow{"larger_than_the_image", 5000, 800, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeTest, ScaleForRoundsUpLikeLibjpeg) {
    // The shorter side is 4000, and 4000 / 8 = 500 is already more than 96.
    EXPECT_EQ(BPrivate::JpegDecoder::ScaleFor(6000, 4000, 96), 1);
    // The picture is upright, so the width counts. One eighth gives 500, one pixel short of 501,
    // and two eighths give 1000.
    EXPECT_EQ(BPrivate::JpegDecoder::ScaleFor(4000, 6000, 501), 2);
    EXPECT_EQ(BPrivate::JpegDecoder::ScaleFor(100, 9, 2), 1); // 9 / 8 rounds up to 2
    // Even the full 95 pixels fall short of 96, so the answer is the full scale.
    EXPECT_EQ(BPrivate::JpegDecoder::ScaleFor(100, 95, 96), 8);
}

// Only JPEG is reduced for a small edge. A PNG asked for at 32 pixels still comes at 300 x 200,
// and its full size is reported all the same.
TEST(DecodeTest, ForEdgeLeavesOtherFormatsFullSize) {
    PngSpec spec;
    spec.width = 300;
    spec.height = 200;
    int32 fullWidth = 0;
    int32 fullHeight = 0;
    const Bytes png = make_png(spec, png_pixel);
    BMemoryIO stream(png.data(), png.size());
    std::unique_ptr<BBitmap> bitmap(
        BTranslationUtils::GetBitmapForEdge(&stream, 32, &fullWidth, &fullHeight));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width_of(*bitmap), 300);
    EXPECT_EQ(fullWidth, 300);
    EXPECT_EQ(fullHeight, 200);
}

// One kind of PNG: spec and pixel say what is encoded, space and expect what has to come out. The
// two functions differ where encoding loses something, such as the alpha of an RGB file.
struct PngRow {
    const char* name;
    PngSpec spec;
    Pixel (*pixel)(int32, int32);
    color_space space;
    // Expected colour at (x, y) after expansion to 8 bits.
    Pixel (*expect)(int32 x, int32 y);
};

class PngFormatTest : public ::testing::TestWithParam<PngRow> {};

TEST_P(PngFormatTest, ExpandsToEightBitBgra) {
    const PngRow& row = GetParam();
    std::unique_ptr<BBitmap> bitmap = decode_bytes(make_png(row.spec, row.pixel));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->ColorSpace(), row.space);
    // ASSERT, because the loop below takes its coordinates from the spec and would read outside a
    // smaller bitmap.
    ASSERT_EQ(width_of(*bitmap), row.spec.width);
    ASSERT_EQ(height_of(*bitmap), row.spec.height);
    for (int32 y = 0; y < row.spec.height; y++)
        for (int32 x = 0; x < row.spec.width; x++) {
            const Pixel want = row.expect(x, y);
            const Pixel got = pixel_at(*bitmap, x, y);
            // Compared exactly, since PNG is lossless. ASSERT stops at the first wrong pixel
            // instead of printing one message for each of them.
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                << "at " << x << "," << y << " got " << int(got.r) << " " << int(got.g) << " "
                << int(got.b) << " " << int(got.a) << " want " << int(want.r) << " " << int(want.g)
                << " " << int(want.b) << " " << int(want.a);
        }
}

// The sizes are chosen with care: 13 x 11 is no multiple of the 8 x 8 interlace pattern, nine
// 1-bit pixels spill one bit into a second byte, and seven 4-bit pixels leave half a byte over.
// B_RGBA32 is expected just for the kinds that carry transparency.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngFormatTest,
    ::testing::Values(
        PngRow{"rgb8", {8, 6, PNG_COLOR_TYPE_RGB, 8, false}, png_pixel, B_RGB32, png_opaque_pixel},
        PngRow{"rgba8", {8, 6, PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, png_pixel, B_RGBA32, png_pixel},
        PngRow{
            "rgba16", {8, 6, PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, png_pixel, B_RGBA32, png_pixel},
        PngRow{"rgb8_interlaced",
               {13, 11, PNG_COLOR_TYPE_RGB, 8, true},
               png_pixel,
               B_RGB32,
               png_opaque_pixel},
        PngRow{"gray8",
               {8, 6, PNG_COLOR_TYPE_GRAY, 8, false},
               png_pixel,
               B_RGB32,
               [](int32 x, int32 y) {
                   // A grey file keeps only the red value of the source picture, which then
                   // returns in all three colours.
                   const uint8 v = png_pixel(x, y).r;
                   return Pixel{v, v, v, 255};
               }},
        PngRow{"gray1",
               {9, 3, PNG_COLOR_TYPE_GRAY, 1, false},
               [](int32 x, int32) {
                   return Pixel{uint8(x % 2 ? 255 : 0), 0, 0, 0};
               },
               B_RGB32,
               [](int32 x, int32) {
                   // The single bit has to be stretched to the full range, 0 or 255, not left as 0
                   // or 1.
                   const uint8 v = x % 2 ? 255 : 0;
                   return Pixel{v, v, v, 255};
               }},
        PngRow{"gray_alpha8",
               {8, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
               png_pixel,
               B_RGBA32,
               [](int32 x, int32 y) {
                   const Pixel p = png_pixel(x, y);
                   return Pixel{p.r, p.r, p.r, p.a};
               }},
        PngRow{"palette4_trns",
               {7, 5, PNG_COLOR_TYPE_PALETTE, 4, false},
               png_palette_pixel,
               B_RGBA32,
               [](int32 x, int32 y) {
                   // Entry i is a grey of i * 16 with alpha 255 - i * 16, so index 3 decodes to
                   // 48, 48, 48 with alpha 207. The alpha comes from the tRNS chunk.
                   const uint8 i = uint8((x + y) % 16);
                   return Pixel{uint8(i * 16), uint8(i * 16), uint8(i * 16), uint8(255 - i * 16)};
               }},
        PngRow{"palette8_trns_interlaced",
               {10, 9, PNG_COLOR_TYPE_PALETTE, 8, true},
               png_palette_pixel,
               B_RGBA32,
               [](int32 x, int32 y) {
                   // The same colours as above with whole-byte indexes; here x + y reaches 17,
                   // which wraps round to entry 1.
                   const uint8 i = uint8((x + y) % 16);
                   return Pixel{uint8(i * 16), uint8(i * 16), uint8(i * 16), uint8(255 - i * 16)};
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeTest, GifFirstFrameWithTransparency) {
    const std::vector<Pixel> palette{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    GifFrame first;
    // The frame covers columns 2 to 5 and rows 1 to 3 of the screen, leaving a border on every
    // side.
    first.left = 2;
    first.top = 1;
    first.width = 4;
    first.height = 3;
    // Stored row by row, four to a row: the first row is 0, 1, 2, 0 and the second 1, 2, 0, 1.
    first.indexes = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    GifFrame second = first;
    // The second frame is green all over and lies on the same place, so if it were drawn as well,
    // the red pixel checked below would be green.
    second.indexes.assign(12, 1);
    // Index 2 is transparent in the first frame; the screen is 8 x 5.
    std::unique_ptr<BBitmap> bitmap = decode_bytes(make_gif(8, 5, palette, {first, second}, 2));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->ColorSpace(), B_RGBA32);
    EXPECT_EQ(width_of(*bitmap), 8);
    EXPECT_EQ(height_of(*bitmap), 5);
    EXPECT_EQ(pixel_at(*bitmap, 0, 0).a, 0);   // outside the frame
    const Pixel red = pixel_at(*bitmap, 2, 1); // index 0
    EXPECT_TRUE(red.r == 255 && red.g == 0 && red.b == 0 && red.a == 255);
    const Pixel green = pixel_at(*bitmap, 3, 1); // index 1
    EXPECT_TRUE(green.r == 0 && green.g == 255 && green.a == 255);
    EXPECT_EQ(pixel_at(*bitmap, 4, 1).a, 0); // transparent index
    // Column 6 is the first one past the frame, which ends at 2 + 4 - 1 = 5.
    EXPECT_EQ(pixel_at(*bitmap, 6, 1).a, 0); // right of the frame
}

TEST(DecodeTest, GifOpaqueAndInterlaced) {
    std::vector<Pixel> palette;
    for (int i = 0; i < 16; i++)
        palette.push_back(Pixel{uint8(i * 16), uint8(255 - i * 16), 7, 255});
    GifFrame frame;
    frame.width = 5;
    frame.height = 11;
    // Moving each row on by 3 of 16 indexes gives all eleven rows different starts, so a row put
    // in the wrong place by the interlacing is noticed.
    for (int32 y = 0; y < frame.height; y++)
        for (int32 x = 0; x < frame.width; x++)
            frame.indexes.push_back(uint8((x + y * 3) % 16));
    // Eleven rows are enough to put at least one into each of GIF's four interlace passes.
    for (const bool interlaced : {false, true}) {
        frame.interlaced = interlaced;
        std::unique_ptr<BBitmap> bitmap = decode_bytes(make_gif(5, 11, palette, {frame}));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
        for (int32 y = 0; y < frame.height; y++)
            for (int32 x = 0; x < frame.width; x++)
                ASSERT_EQ(pixel_at(*bitmap, x, y).r, ((x + y * 3) % 16) * 16)
                    << interlaced << " at " << x << "," << y;
    }
}

TEST(DecodeTest, WebpStillsLossyLosslessAlpha) {
    // Alpha is 255 on the left and 64 from column 4 on, never 0: libwebp may change the colour
    // beneath fully transparent pixels even in lossless mode.
    auto pixel = [](int32 x, int32 y) {
        return Pixel{uint8(x * 20), uint8(y * 20), 128, uint8(x < 4 ? 255 : 64)};
    };
    struct Row {
        bool lossless, alpha;
        color_space space;
    };
    for (const Row row : {Row{true, false, B_RGB32}, Row{true, true, B_RGBA32},
                          Row{false, false, B_RGB32}, Row{false, true, B_RGBA32}}) {
        std::unique_ptr<BBitmap> bitmap =
            decode_bytes(make_webp(10, 8, row.lossless, row.alpha, pixel));
        ASSERT_NE(bitmap, nullptr) << row.lossless << row.alpha;
        EXPECT_EQ(bitmap->ColorSpace(), row.space);
        EXPECT_EQ(width_of(*bitmap), 10);
        EXPECT_EQ(height_of(*bitmap), 8);
        // Column 6 lies in the translucent part. The source has red 6 * 20 = 120, green 5 * 20 =
        // 100 and alpha 64 there.
        const Pixel got = pixel_at(*bitmap, 6, 5);
        // Lossless files must match to the bit; lossy ones may stray, in colour more than in
        // alpha.
        const int tolerance = row.lossless ? 0 : 24;
        EXPECT_TRUE(near(got.r, 120, tolerance) && near(got.g, 100, tolerance))
            << int(got.r) << " " << int(got.g);
        EXPECT_TRUE(near(got.a, row.alpha ? 64 : 255, row.lossless ? 0 : 8)) << int(got.a);
    }
}

TEST(DecodeTest, WebpAnimationGivesItsFirstFrame) {
    const Bytes file = make_animated_webp(6, 4, {{10, 200, 30, 255}, {250, 0, 0, 255}});
    std::unique_ptr<BBitmap> bitmap = decode_bytes(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width_of(*bitmap), 6);
    EXPECT_EQ(height_of(*bitmap), 4);
    EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
    const Pixel got = pixel_at(*bitmap, 3, 2);
    // The second frame has red 250, so red 10 shows that the first one was given.
    EXPECT_TRUE(got.r == 10 && got.g == 200 && got.b == 30) << int(got.r);
}

// Files whose headers claim a huge picture with almost nothing behind it.
Bytes huge_jpeg() {
    // Starts from a valid small file and changes only what it claims, so the decoder gets as far
    // as reading the size. The marker searched for is the baseline one, which is why the file must
    // not be progressive.
    Bytes bytes = make_jpeg(16, 16);
    // The SOF0 marker's height and width fields follow its length and
    // precision.
    for (size_t i = 0; i + 8 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // Counted from the marker: two bytes of marker, two of length, one of precision, then
            // height and width, high byte first. 60000 is stored as 0xEA, 0x60.
            bytes[i + 5] = 60000 >> 8;
            bytes[i + 6] = 60000 & 0xFF;
            bytes[i + 7] = 60000 >> 8;
            bytes[i + 8] = 60000 & 0xFF;
            break;
        }
    // Keep the headers up to the first scan's, and a few bytes of it.
    for (size_t i = 0; i + 3 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            // The segment's length counts its own two bytes but not the marker's, hence the extra
            // 2. What remains is the whole scan header and ten bytes of scan data.
            bytes.resize(i + 2 + size_t(bytes[i + 2] << 8 | bytes[i + 3]) + 10);
            break;
        }
    return bytes;
}

// The checksum of a PNG chunk, computed bit by bit. It is needed because libpng rejects an IHDR
// whose CRC does not match, and the test would then never reach the size check.
uint32 png_crc(const uint8* data, size_t length) {
    uint32 crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; i++) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the constant is
        // mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

Bytes huge_png() {
    PngSpec spec;
    Bytes bytes = make_png(spec, png_pixel);
    // IHDR: signature (8), length (4), "IHDR" (4), then width and height.
    auto put = [&](size_t at, uint32 value) {
        for (int i = 0; i < 4; i++)
            bytes[at + size_t(i)] = uint8(value >> (24 - 8 * i));
    };
    put(16, 60000);
    put(20, 60000);
    // A new CRC over "IHDR" and its 13 data bytes.
    put(29, png_crc(&bytes[12], 17));
    // IHDR with its CRC ends at byte 33, so the header stays whole and nearly all the rest is
    // gone.
    bytes.resize(60);
    return bytes;
}

Bytes huge_gif() {
    // The frame stays 2 x 2 and is intact; only the logical screen will claim 65535 x 65535, so
    // the refusal has to come from the screen's size.
    GifFrame frame;
    frame.width = 2;
    frame.height = 2;
    frame.indexes = {0, 1, 1, 0};
    Bytes bytes = make_gif(2, 2, {{0, 0, 0, 255}, {255, 255, 255, 255}}, {frame});
    // Logical screen width and height, little-endian, after "GIF89a".
    bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xFF;
    return bytes;
}

Bytes huge_webp() {
    // An extended header with a 60000 x 60000 canvas and no image chunk.
    Bytes bytes{'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W',  'E', 'B', 'P',
                'V', 'P', '8', 'X', 10, 0, 0, 0, 0x00, 0,   0,   0};
    for (int i = 0; i < 2; i++) {
        // The canvas fields hold the size less one, in three bytes with the low byte first: 59999
        // is stored as 0x5F, 0xEA, 0x00. With these six bytes the file reaches the 22 bytes its
        // RIFF header announces after the first 8.
        const uint32 value = 60000 - 1;
        bytes.push_back(uint8(value));
        bytes.push_back(uint8(value >> 8));
        bytes.push_back(uint8(value >> 16));
    }
    return bytes;
}

TEST(DecodeTest, HugeDeclaredSizesAreRefusedBeforeDecoding) {
    struct Row {
        const char* name;
        Bytes bytes;
    };
    for (const Row& row : {Row{"jpeg", huge_jpeg()}, Row{"png", huge_png()}, Row{"gif", huge_gif()},
                           Row{"webp", huge_webp()}}) {
        // Reset inside the loop, after the files were built, so that their own allocations do not
        // count.
        gLargestNew = 0;
        // 60000 x 60000 pixels of 4 bytes are 14.4 billion bytes, far over the default bound of
        // about 1.07 billion. B_NO_MEMORY rather than B_ILLEGAL_DATA shows that the size was the
        // reason, not the missing data.
        EXPECT_EQ(decode_status(row.bytes), B_NO_MEMORY) << row.name;
        if (kCountsAllocations) {
            // One MiB leaves room for the libraries' working buffers while still being tiny beside
            // the pixels claimed.
            EXPECT_LT(gLargestNew.load(), size_t(1) << 20) << row.name;
        }
        EXPECT_EQ(decode_bytes(row.bytes), nullptr) << row.name;
    }
    // The counter sees a bitmap's pixels: a real 600 x 500 picture.
    gLargestNew = 0;
    EXPECT_EQ(decode_status(make_png(PngSpec{600, 500}, png_pixel)), B_OK);
    if (kCountsAllocations) {
        EXPECT_GE(gLargestNew.load(), size_t(600) * 500 * 4);
    }
}

TEST(DecodeTest, BoundIsExactlyFourBytesAPixel) {
    const std::vector<Bytes> files{make_jpeg(20, 10), make_png(PngSpec{20, 10}, png_pixel),
                                   make_webp(20, 10, true, false, png_pixel)};
    for (const Bytes& file : files) {
        DecodeOptions options;
        // 800 bytes, exactly what the picture needs: the bound itself is still allowed, and one
        // byte less is refused.
        options.maxBytes = 20 * 10 * 4;
        EXPECT_EQ(decode_status(file, options), B_OK);
        options.maxBytes -= 1;
        EXPECT_EQ(decode_status(file, options), B_NO_MEMORY);
    }
}

TEST(DecodeTest, TruncatedFilesAreErrors) {
    GifFrame frame;
    frame.width = 40;
    frame.height = 40;
    // i / 40 is the row number, which shifts the pattern from row to row. Varied indexes keep the
    // compressed data long, so that the cuts fall inside it.
    for (int i = 0; i < 1600; i++)
        frame.indexes.push_back(uint8((i * 7 + i / 40) % 16));
    // The colours do not matter here, since only success or failure is checked.
    std::vector<Pixel> palette(16, Pixel{1, 2, 3, 255});
    struct Row {
        const char* name;
        Bytes bytes;
    };
    auto noisy = [](int32 x, int32 y) {
        return Pixel{uint8(x * 37 + y * 11), uint8(x * y), uint8(x ^ y), 255};
    };
    for (const Row& row :
         {Row{"jpeg", make_jpeg(64, 64)},
          Row{"jpeg_progressive", make_jpeg(64, 64, 90, false, true)},
          Row{"png", make_png(PngSpec{64, 64}, noisy)},
          Row{"png_interlaced", make_png(PngSpec{64, 64, PNG_COLOR_TYPE_RGB, 8, true}, noisy)},
          Row{"gif", make_gif(40, 40, palette, {frame})},
          Row{"webp", make_webp(64, 64, true, false, noisy)},
          Row{"webp_lossy", make_webp(64, 64, false, false, noisy)}}) {
        // The whole file must decode first; otherwise a failure further down would prove nothing
        // about the cut.
        ASSERT_EQ(decode_status(row.bytes), B_OK) << row.name;
        // The fraction 0.0 leaves an empty file, which matches no format at all. At 0.8 most of
        // the picture is there, and still no partial one may come back.
        for (const double fraction : {0.0, 0.1, 0.5, 0.8}) {
            Bytes cut(row.bytes.begin(),
                      row.bytes.begin() + ptrdiff_t(double(row.bytes.size()) * fraction));
            EXPECT_EQ(decode_bytes(cut), nullptr) << row.name << " cut at " << fraction;
        }
    }
}

TEST(DecodeTest, DamagedFilesNeverCrash) {
    const std::vector<Bytes> files{make_jpeg(48, 32), make_jpeg(48, 32, 80, false, true),
                                   make_png(PngSpec{48, 32}, png_pixel),
                                   make_webp(48, 32, true, true, png_pixel)};
    // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
    uint32 seed = 12345;
    for (const Bytes& file : files) {
        for (int round = 0; round < 200; round++) {
            // A fresh copy each round keeps the damage to at most four bytes instead of letting it
            // pile up.
            Bytes damaged = file;
            for (int hit = 0; hit < 4; hit++) {
                // Unsigned arithmetic, so the overflow wraps as intended.
                seed = seed * 1103515245 + 12345;
                // The top eight bits give the mask and the bits above the lowest eight the place,
                // because the lowest bits of such a generator repeat quickly. A mask of 0 leaves
                // the byte as it was.
                damaged[(seed >> 8) % damaged.size()] ^= uint8(seed >> 24);
            }
            // Either a picture of the declared size or NULL; never a crash.
            std::unique_ptr<BBitmap> bitmap = decode_bytes(damaged);
            // Both outcomes are accepted, as some damage leaves a file that still decodes.
            if (bitmap != nullptr) {
                EXPECT_GT(bitmap->BitsLength(), 0);
            }
        }
    }
    // Inputs without a known signature, the empty one among them, have to end in a null pointer as
    // well.
    EXPECT_EQ(decode_bytes(Bytes{}), nullptr);
    EXPECT_EQ(decode_bytes(Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
              nullptr);
}
