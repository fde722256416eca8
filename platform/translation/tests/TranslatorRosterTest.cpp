// BTranslatorRoster: identifying streams, the translator tables, JPEG written
// from a BBitmapStream and read back, and pictures from the program's
// resources.

#include "TranslationFixture.h"

#include <Application.h>
#include <BitmapStream.h>
#include <File.h>
#include <Resources.h>
#include <TranslationUtils.h>
#include <TranslatorRoster.h>

#include <png.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Colours step by 8 per pixel and would wrap from coordinate 32 on. The largest picture here made
// with it, 30 by 20, reaches red 232 and green 152.
Pixel flat_pixel(int32 x, int32 y) {
    return Pixel{uint8(x * 8), uint8(y * 8), 77, 255};
}

// A B_RGB32 bitmap of smooth colours that JPEG keeps well.
BBitmap* smooth_bitmap(int32 width, int32 height) {
    // BRect edges are inclusive, hence the minus one. The caller owns the bitmap, whether it keeps
    // it or passes it to a BBitmapStream.
    auto* bitmap = new BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32);
    for (int32 y = 0; y < height; y++) {
        uint8* row =
            static_cast<uint8*>(bitmap->Bits()) + size_t(y) * size_t(bitmap->BytesPerRow());
        for (int32 x = 0; x < width; x++) {
            const Pixel p = pattern_pixel(x, y, width, height);
            row[x * 4] = p.b;
            row[x * 4 + 1] = p.g;
            row[x * 4 + 2] = p.r;
            row[x * 4 + 3] = 255;
        }
    }
    return bitmap;
}

// Gives the largest difference in any one colour channel over all pixels. It walks the bounds of
// a, so b has to be at least as large, and both must be 32-bit. Alpha is left out, since JPEG does
// not store it.
int max_difference(const BBitmap& a, const BBitmap& b) {
    int worst = 0;
    const int32 width = a.Bounds().IntegerWidth() + 1;
    const int32 height = a.Bounds().IntegerHeight() + 1;
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            const Pixel p = pixel_at(a, x, y);
            const Pixel q = pixel_at(b, x, y);
            worst =
                std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return worst;
}

// Consumes the bitmap, so a caller that still needs the picture passes a copy. A failed
// translation is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
// value. The bytes are copied out because the buffer belongs to out and goes away with it.
Bytes translate_to_jpeg(BBitmap* bitmap, BMessage* ioExtension = nullptr) {
    BBitmapStream stream(bitmap); // disposes of the bitmap
    BMallocIO out;
    EXPECT_EQ(
        BTranslatorRoster::Default()->Translate(&stream, nullptr, ioExtension, &out, B_JPEG_FORMAT),
        B_OK);
    const uint8* data = static_cast<const uint8*>(out.Buffer());
    return Bytes(data, data + out.BufferLength());
}

} // namespace

TEST(TranslatorRosterTest, IdentifiesEachFormat) {
    GifFrame frame;
    frame.width = frame.height = 1;
    frame.indexes = {0};
    struct Row {
        Bytes bytes;
        uint32 type;
        const char* mime;
    };
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    for (const Row& row :
         {Row{make_jpeg(8, 8), B_JPEG_FORMAT, "image/jpeg"},
          Row{make_png(PngSpec{}, flat_pixel), B_PNG_FORMAT, "image/png"},
          Row{make_gif(1, 1, {{0, 0, 0, 255}}, {frame}), B_GIF_FORMAT, "image/gif"},
          Row{make_webp(4, 4, true, false, flat_pixel), B_WEBP_FORMAT, "image/webp"}}) {
        BMemoryIO stream(row.bytes.data(), row.bytes.size());
        translator_info info;
        ASSERT_EQ(roster->Identify(&stream, nullptr, &info), B_OK) << row.mime;
        EXPECT_EQ(info.type, row.type);
        EXPECT_EQ(info.group, B_TRANSLATOR_BITMAP);
        EXPECT_STREQ(info.MIME, row.mime);
        // Asks again with a wanted output type. The stream is not rewound between these calls, so
        // the test also shows that identifying it once leaves it usable for the next call.
        EXPECT_EQ(roster->Identify(&stream, nullptr, &info, 0, nullptr, B_TRANSLATOR_BITMAP), B_OK);
        translator_info* all = nullptr;
        int32 count = 0;
        ASSERT_EQ(roster->GetTranslators(&stream, nullptr, &all, &count), B_OK);
        EXPECT_EQ(count, 1);
        // Exactly one translator may claim each format, and it has to be the one Identify chose.
        // The array is the caller's to delete.
        EXPECT_EQ(all[0].translator, info.translator);
        delete[] all;
    }
    const char text[] = "plain text, not a picture";
    BMemoryIO stream(text, sizeof(text));
    translator_info info;
    // Both identifying and translating must report that no translator fits, instead of one of them
    // claiming arbitrary bytes.
    EXPECT_EQ(roster->Identify(&stream, nullptr, &info), B_NO_TRANSLATOR);
    BMallocIO out;
    EXPECT_EQ(roster->Translate(&stream, nullptr, nullptr, &out, B_TRANSLATOR_BITMAP),
              B_NO_TRANSLATOR);
    // PNG is read, never written.
    const Bytes png = make_png(PngSpec{}, flat_pixel);
    BMemoryIO pngStream(png.data(), png.size());
    EXPECT_EQ(roster->Translate(&pngStream, nullptr, nullptr, &out, B_PNG_FORMAT), B_NO_TRANSLATOR);
}

TEST(TranslatorRosterTest, TranslatorTables) {
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    translator_id* ids = nullptr;
    int32 count = 0;
    ASSERT_EQ(roster->GetAllTranslators(&ids, &count), B_OK);
    // Adding or removing a translator means changing this number. It is an ASSERT because the loop
    // below relies on the count.
    ASSERT_EQ(count, 4);
    bool writesJpeg = false;
    for (int32 i = 0; i < count; i++) {
        const char* name = nullptr;
        const char* info = nullptr;
        int32 version = 0;
        ASSERT_EQ(roster->GetTranslatorInfo(ids[i], &name, &info, &version), B_OK);
        EXPECT_NE(name, nullptr);
        // The format tables are only borrowed from the roster and are not deleted, unlike the ids
        // array. The same two variables are reused for the input formats, so the output formats
        // are examined first.
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        ASSERT_EQ(roster->GetOutputFormats(ids[i], &formats, &formatCount), B_OK);
        for (int32 f = 0; f < formatCount; f++)
            writesJpeg |= formats[f].type == B_JPEG_FORMAT;
        ASSERT_EQ(roster->GetInputFormats(ids[i], &formats, &formatCount), B_OK);
        EXPECT_GE(formatCount, 1);
    }
    // One translator that writes JPEG is enough; the others may have no such output format.
    EXPECT_TRUE(writesJpeg);
    delete[] ids;
    // An unknown id has to be refused even when every output pointer is null.
    EXPECT_EQ(roster->GetTranslatorInfo(999, nullptr, nullptr, nullptr), B_NO_TRANSLATOR);
    EXPECT_EQ(roster->AddTranslators(), B_NOT_SUPPORTED);
}

TEST(TranslatorRosterTest, JpegRoundTripThroughBitmapStream) {
    std::unique_ptr<BBitmap> original(smooth_bitmap(64, 40));
    // Translates a copy, as the stream disposes of its bitmap and the original is needed for the
    // comparison at the end.
    const Bytes jpeg = translate_to_jpeg(new BBitmap(original.get()));
    ASSERT_GT(jpeg.size(), 2u);
    // FF D8 is the marker that starts every JPEG. The size check before it keeps the indexing
    // within the vector.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    BMemoryIO source(jpeg.data(), jpeg.size());
    BBitmapStream decoded;
    ASSERT_EQ(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &decoded,
                                                      B_TRANSLATOR_BITMAP),
              B_OK);
    BBitmap* raw = nullptr;
    // Detaching moves ownership from the stream to the caller. The unique_ptr takes the bitmap
    // before the next ASSERT, so an early return still frees it.
    ASSERT_EQ(decoded.DetachBitmap(&raw), B_OK);
    std::unique_ptr<BBitmap> back(raw);
    ASSERT_EQ(back->Bounds(), original->Bounds());
    // JPEG is lossy, so each channel may be off by up to 16 of 255. Equal bounds are asserted
    // first because max_difference reads both bitmaps over the same area.
    EXPECT_LE(max_difference(*original, *back), 16);
}

TEST(TranslatorRosterTest, QualityExtensionChangesTheSize) {
    BMessage low;
    low.AddInt32(B_TRANSLATOR_EXT_JPEG_QUALITY, 5);
    BMessage high;
    high.AddInt32(B_TRANSLATOR_EXT_JPEG_QUALITY, 100);
    // All three calls encode the same picture, so quality alone accounts for the sizes. The call
    // without an extension uses the default quality, which has to fall between 5 and 100. Each
    // call gets a bitmap of its own because it is consumed.
    const Bytes small = translate_to_jpeg(smooth_bitmap(96, 96), &low);
    const Bytes large = translate_to_jpeg(smooth_bitmap(96, 96), &high);
    const Bytes standard = translate_to_jpeg(smooth_bitmap(96, 96));
    EXPECT_LT(small.size(), standard.size());
    EXPECT_LT(standard.size(), large.size());
}

TEST(TranslatorRosterTest, EncodesPaletteGreyAndAlphaBitmaps) {
    struct Row {
        color_space space;
        uint8 value;
        uint8 expectRed;
    };
    // CMAP8 index 0 is the palette's first entry; GRAY8 200 is grey 200.
    const rgb_color first = system_colors()->color_list[0];
    for (const Row row :
         {Row{B_CMAP8, 0, first.red}, Row{B_GRAY8, 200, 200}, Row{B_RGBA32, 0x80, 0x80}}) {
        auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), row.space);
        // Fills every byte with one value, whatever the pixel size. For B_RGBA32 that makes red,
        // green, blue and alpha all 128, and red is expected back as 128: blending over black
        // would give about 64 and over white about 191, so the test requires that alpha does not
        // change the colour.
        std::memset(bitmap->Bits(), row.value, size_t(bitmap->BitsLength()));
        const Bytes jpeg = translate_to_jpeg(bitmap);
        BMemoryIO stream(jpeg.data(), jpeg.size());
        std::unique_ptr<BBitmap> back(BTranslationUtils::GetBitmap(&stream));
        ASSERT_NE(back, nullptr) << row.space;
        // Samples one pixel near the middle of a uniform picture, where a margin of 3 is enough
        // for JPEG rounding.
        EXPECT_NEAR(pixel_at(*back, 8, 8).r, row.expectRed, 3) << row.space;
    }
}

TEST(TranslatorRosterTest, JpegIntoAFileAndFromAGenericBitmapStream) {
    // The common format in a plain memory stream, as another program would
    // hand it over.
    std::unique_ptr<BBitmap> original(smooth_bitmap(20, 12));
    BMallocIO flat;
    {
        BBitmapStream stream(new BBitmap(original.get()));
        BMallocIO copy;
        // Asking for B_TRANSLATOR_BITMAP from a bitmap stream writes the common bitmap format into
        // flat. No Seek follows, so the next Translate has to cope with the position this one
        // leaves.
        ASSERT_EQ(BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &flat,
                                                          B_TRANSLATOR_BITMAP),
                  B_OK);
    }
    const std::string path = ::testing::TempDir() + "/written.jpg";
    {
        // The inner scope closes the file before GetBitmapFile opens the same path to read it
        // back.
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        ASSERT_EQ(
            BTranslatorRoster::Default()->Translate(&flat, nullptr, nullptr, &file, B_JPEG_FORMAT),
            B_OK);
    }
    std::unique_ptr<BBitmap> back(BTranslationUtils::GetBitmapFile(path.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Bounds(), original->Bounds());
    EXPECT_LE(max_difference(*original, *back), 16);

    // A read-only destination gives the write's error and no success.
    BFile readOnly(path.c_str(), B_READ_ONLY);
    BBitmapStream again(new BBitmap(original.get()));
    EXPECT_NE(
        BTranslatorRoster::Default()->Translate(&again, nullptr, nullptr, &readOnly, B_JPEG_FORMAT),
        B_OK);
}

TEST(TranslatorRosterTest, MissingFilesAndArgumentsGiveNull) {
    EXPECT_EQ(BTranslationUtils::GetBitmapFile("/nonexistent/picture.png"), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmapFile(nullptr), nullptr);
    // The casts choose the overload; a bare nullptr would fit several of them. Each form has to
    // answer a null argument with NULL and not crash.
    EXPECT_EQ(BTranslationUtils::GetBitmap(static_cast<BPositionIO*>(nullptr)), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmap(static_cast<const entry_ref*>(nullptr)), nullptr);
    // The temporary folder exists but is a directory, which covers a path that is present and
    // still not a picture.
    EXPECT_EQ(BTranslationUtils::GetBitmap(::testing::TempDir().c_str()), nullptr);
}

TEST(TranslatorRosterTest, ResourcesThatAreNotPicturesGiveNull) {
    // The program's compiled-in resources include a text note, which no
    // translator reads; missing resources give NULL as well.
    EXPECT_EQ(BTranslationUtils::GetBitmap('TEXT', "corvane_test_note"), nullptr);
    // The int32 argument selects the lookup by id, where the line above looks up by name.
    EXPECT_EQ(BTranslationUtils::GetBitmap('TEXT', int32(1)), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmap('RAWT', "no_such_picture"), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmap("no_such_picture"), nullptr);
}

TEST(TranslatorRosterTest, PicturesFromResources) {
    // Every picture resource compiled into the program decodes by type and
    // name, by type and id, and by name alone.
    BResources* resources = BApplication::AppResources();
    ASSERT_NE(resources, nullptr);
    type_code type = 0;
    int32 id = 0;
    const char* name = nullptr;
    size_t size = 0;
    int pictures = 0;
    // GetResourceInfo returns false for an index past the last resource, which ends the loop.
    for (int32 i = 0; resources->GetResourceInfo(i, &type, &id, &name, &size); i++) {
        // The data belongs to the BResources object, so it is neither copied nor freed, and the
        // stream only reads from it.
        const void* data = resources->LoadResource(type, id, &size);
        BMemoryIO stream(data, size);
        translator_info info;
        // Resources that no translator recognises, such as the text note, are passed over and do
        // not count as pictures.
        if (BTranslatorRoster::Default()->Identify(&stream, nullptr, &info) != B_OK)
            continue;
        pictures++;
        // All three lookups are wrapped before the first ASSERT, so an early return frees whatever
        // was decoded.
        std::unique_ptr<BBitmap> byName(BTranslationUtils::GetBitmap(type, name));
        std::unique_ptr<BBitmap> byId(BTranslationUtils::GetBitmap(type, id));
        std::unique_ptr<BBitmap> byNameOnly(BTranslationUtils::GetBitmap(name));
        ASSERT_NE(byName, nullptr) << name;
        ASSERT_NE(byId, nullptr) << name;
        ASSERT_NE(byNameOnly, nullptr) << name;
        EXPECT_EQ(byName->Bounds(), byId->Bounds());
    }
    // Without this the test would pass in a build with no pictures although it had checked
    // nothing.
    if (pictures == 0)
        GTEST_SKIP() << "no picture resource is compiled into this build";
}

TEST(TranslatorRosterTest, DecodesOnSeveralThreadsAtOnce) {
    // The thumbnail workers share the default roster.
    const Bytes jpeg = make_jpeg(120, 90);
    // The values follow the field order of PngSpec: 30 by 20, colour type 6, which is RGB with
    // alpha, 8 bits, interlaced.
    const Bytes png = make_png(PngSpec{30, 20, 6, 8, true}, flat_pixel);
    std::vector<std::thread> threads;
    // Workers only count failures, and the check is made on the test's own thread after the joins.
    // The counter is atomic because all four threads may add to it.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; round++) {
                // Each thread alternates between the two formats and neighbouring threads start on
                // different ones: thread 0 begins with the JPEG, thread 1 with the PNG. That mixes
                // both decoders over 80 calls. The encoded bytes are shared and only read, while
                // each round has its own stream, since a stream carries a position.
                const Bytes& file = (t + round) % 2 == 0 ? jpeg : png;
                BMemoryIO stream(file.data(), file.size());
                std::unique_ptr<BBitmap> bitmap(
                    BTranslationUtils::GetBitmapForEdge(&stream, 16, nullptr, nullptr));
                if (bitmap == nullptr)
                    failures++;
            }
        });
    // The lambdas hold references to locals of this test, so every thread has to be joined before
    // the function returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
