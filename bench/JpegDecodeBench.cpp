// A 24-megapixel JPEG decoded for a 96-pixel thumbnail through the
// translation kit (BTranslationUtils::GetBitmapForEdge, which picks the DCT
// scale) against libjpeg-turbo decoding the same file at 1/8 scale directly.
// The photo is made once in $TMPDIR from a generated pattern.

#include "BenchSupport.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace {

// Main writes the photo to a temporary file before any benchmark runs, both benchmarks read that
// one file through gPath, and main unlinks it once the runs are over. The direct path picks the
// scale itself and decodes into one reused buffer, while the kit path is asked for a 96-pixel edge
// and hands back a bitmap to own on each pass. Both start from the file name inside the timed
// loop, so opening and reading the file counts on both sides.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Empty until make_photo has finished, so make_photo must run before the benchmarks.
std::string gPath;

// Smooth gradients with some texture, so the file has a photo's mix of flat
// and busy blocks.
void make_photo() {
    std::string pattern = scratch_pattern("jpeg-bench");
    // mkstemp writes the chosen name back into pattern, which is why the string is a mutable
    // local.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        perror("mkstemp");
        exit(1);
    }
    FILE* file = fdopen(fd, "wb");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The standard error manager prints a message and exits on a fatal error, so the calls below
    // need no result checks. It has to be in place before jpeg_create_compress, which can already
    // report errors.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so they come after it, and the quality comes after
    // them because they install their own quantization tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(kWidth) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < kWidth; x++) {
            // Noise runs from 0 to 31 and depends only on the position, so each run makes the same
            // picture. At x = 1, y = 0 it is 7919 & 31 = 15, giving the pixel (15, 15, 30).
            const int noise = ((x * 7919) ^ (y * 104729)) & 31;
            // The mask wraps rather than clamps: near the right edge the gradient reaches 254, and
            // with noise 31 the sum 285 becomes 29.
            row[size_t(x) * 3] = JSAMPLE((x * 255 / kWidth + noise) & 255);
            row[size_t(x) * 3 + 1] = JSAMPLE((y * 255 / kHeight + noise) & 255);
            row[size_t(x) * 3 + 2] = JSAMPLE(((x + y) / 40 + noise * 2) & 255);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Writes out what the compressor still buffers, so it must precede both the destroy call and
    // fclose.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(file);
    gPath = pattern;
}

void BM_LibjpegEighthScale(benchmark::State& state) {
    std::vector<JSAMPLE> pixels;
    for (auto _ : state) {
        FILE* file = fopen(gPath.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        // The scale goes between reading the header, which resets it, and starting the
        // decompressor, which derives the output size from it: 6000 x 4000 becomes 750 x 500.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
        pixels.resize(stride * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {pixels.data() + stride * cinfo.output_scanline};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibjpegEighthScale)->Unit(benchmark::kMillisecond);

void BM_TranslationForEdge(benchmark::State& state) {
    for (auto _ : state) {
        int32 fullWidth = 0;
        int32 fullHeight = 0;
        std::unique_ptr<BBitmap> bitmap(
            BTranslationUtils::GetBitmapForEdge(gPath.c_str(), 96, &fullWidth, &fullHeight));
        if (bitmap == nullptr || fullWidth != kWidth) {
            state.SkipWithError("the translation path failed");
            break;
        }
        benchmark::DoNotOptimize(bitmap->Bits());
    }
}
BENCHMARK(BM_TranslationForEdge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    make_photo();
    run_and_print_ratio("BM_LibjpegEighthScale", "BM_TranslationForEdge",
                        "GetBitmapForEdge(96) / libjpeg-turbo 1/8", "<= 1.2x");
    unlink(gPath.c_str());
    benchmark::Shutdown();
    return 0;
}
