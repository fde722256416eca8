/*
 * Encodes small test pictures into byte vectors, so that a test knows from its own colours what a
 * decoder should give back. The JPEG, PNG and WebP makers compute each pixel with a function of
 * its position, while the GIF maker takes palette indexes. libpng and giflib hand their output to
 * callbacks that append to a Bytes; libjpeg and libwebp allocate a buffer, which is copied and
 * then freed. The animated WebP is assembled chunk by chunk around stills from make_webp. The last
 * two functions put bytes on disk and read single pixels out of a bitmap.
 */
#include "TranslationFixture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

// Scales each coordinate over 0 to 255 so that the last column and row reach full value: with
// width 64, x = 32 gives 32 * 255 / 63 = 129 and x = 63 gives 255. A side of one pixel gives 0,
// which avoids dividing by zero.
Pixel pattern_pixel(int32 x, int32 y, int32 width, int32 height) {
    return Pixel{uint8(width > 1 ? x * 255 / (width - 1) : 0),
                 uint8(height > 1 ? y * 255 / (height - 1) : 0), 96, 255};
}

Bytes make_jpeg(int32 width, int32 height, int32 quality, bool gray, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The standard handler ends the process on a fatal libjpeg error, so no error path follows.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself. out and size are only final once
    // jpeg_finish_compress has run.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so the colour space is set before this call and
    // quality and progression after it, or they would be overwritten.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Sized for three components in both modes; a grey row fills just the first width bytes.
    std::vector<uint8> row(size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline, so the library's own counter drives the loop
    // and gives y.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int32 y = int32(cinfo.next_scanline);
        for (int32 x = 0; x < width; x++) {
            const Pixel p = pattern_pixel(x, y, width, height);
            if (gray) {
                row[size_t(x)] = p.r;
            } else {
                row[size_t(x) * 3] = p.r;
                row[size_t(x) * 3 + 1] = p.g;
                row[size_t(x) * 3 + 2] = p.b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The result is copied because out came from malloc inside libjpeg and has to be released here
    // with free.
    Bytes bytes(out, out + size);
    free(out);
    return bytes;
}

namespace {

// libpng calls this with each piece of output; the io pointer is the address of make_png's local
// vector, so that vector has to outlive the write calls.
void png_write(png_structp png, png_bytep data, size_t length) {
    Bytes* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Has nothing to do, as nothing is buffered, but is still passed: given a null flush function,
// libpng falls back to one that treats the io pointer as a FILE.
void png_flush(png_structp) {}

} // namespace

Bytes make_png(const PngSpec& spec, Pixel (*pixel)(int32 x, int32 y)) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no handlers given, a libpng error prints its message and jumps back to this point with
    // a nonzero value. The structs are then freed and the test gets a recorded failure and an
    // empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write the fixture";
        return {};
    }
    png_set_write_fn(png, &bytes, png_write, png_flush);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth,
                 spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Palette entry i is grey i * 16 with alpha 255 - i * 16.
        png_color palette[16];
        // Entry 15, for example, is grey 240 with alpha 15. With 16 entries, the r that pixel()
        // returns for a palette image must stay below 16, since it is stored as the index.
        png_byte alpha[16];
        for (int i = 0; i < 16; i++) {
            palette[i] = png_color{png_byte(i * 16), png_byte(i * 16), png_byte(i * 16)};
            alpha[i] = png_byte(255 - i * 16);
        }
        png_set_PLTE(png, info, palette, 16);
        png_set_tRNS(png, info, alpha, 16, nullptr);
    }
    png_write_info(png, info);
    const int channels = spec.colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : spec.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : spec.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    // Gives 7 for Adam7 and 1 otherwise. The full image has to be handed over once per pass, and
    // libpng picks the pixels that belong to each, which is why the rows are all built first and
    // kept.
    const int passes = png_set_interlace_handling(png);
    std::vector<std::vector<png_byte>> rows(size_t(spec.height));
    for (int32 y = 0; y < spec.height; y++) {
        std::vector<png_byte>& row = rows[size_t(y)];
        // Two bytes per sample covers the 16-bit case, the largest. The zero fill matters for
        // depths below 8, where samples are ORed into the bytes.
        row.assign(size_t(spec.width) * size_t(channels) * 2 + 8, 0);
        for (int32 x = 0; x < spec.width; x++) {
            const Pixel p = pixel(x, y);
            const uint8 values[4] = {p.r, p.g, p.b, p.a};
            uint8 sample[4];
            if (channels == 1) {
                sample[0] = p.r;
            } else if (channels == 2) {
                sample[0] = p.r;
                sample[1] = p.a;
            } else {
                std::memcpy(sample, values, size_t(channels));
            }
            for (int c = 0; c < channels; c++) {
                const size_t index = size_t(x) * size_t(channels) + size_t(c);
                if (spec.bitDepth == 16) {
                    // Repeating the byte multiplies the value by 257, so 255 becomes 65535 and 0
                    // stays 0. Both halves being equal, byte order makes no difference.
                    row[index * 2] = sample[c];
                    row[index * 2 + 1] = sample[c];
                } else if (spec.bitDepth == 8) {
                    row[index] = sample[c];
                } else {
                    // Sub-byte depths: the value's top bits, packed from the
                    // most significant end.
                    const int depth = spec.bitDepth;
                    const int perByte = 8 / depth;
                    // Palette indexes are stored as they are, grey levels
                    // by their top bits.
                    const uint8 value = spec.colorType == PNG_COLOR_TYPE_PALETTE
                                            ? sample[c]
                                            : uint8(sample[c] >> (8 - depth));
                    // At depth 2 a byte holds four samples, and index 1 gets shift 8 - 2 * 2 = 4.
                    // Grey 200 becomes 200 >> 6 = 3 and lands there as 0x30.
                    const int shift = 8 - depth * (1 + int(index % size_t(perByte)));
                    row[index / size_t(perByte)] |= uint8(value << shift);
                }
            }
        }
    }
    for (int pass = 0; pass < passes; pass++)
        for (int32 y = 0; y < spec.height; y++)
            png_write_row(png, rows[size_t(y)].data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

namespace {

// giflib takes any count other than length as a failed write, so the full length is returned.
int gif_write(GifFileType* gif, const GifByteType* data, int length) {
    Bytes* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

} // namespace

Bytes make_gif(int32 screenWidth, int32 screenHeight, const std::vector<Pixel>& palette,
               const std::vector<GifFrame>& frames, int transparentIndex) {
    Bytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, gif_write, &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "giflib failed to open: " << error;
        return {};
    }
    // A GIF colour table has a power-of-two size of at least 2, so five colours get a table of 8
    // whose last three entries stay black.
    int mapSize = 2;
    while (mapSize < int(palette.size()))
        mapSize *= 2;
    std::vector<GifColorType> colors(size_t(mapSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); i++)
        colors[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    // Selects GIF89a, the version that has graphics control extensions, and must come before the
    // screen descriptor, which follows the version in the file.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map) == GIF_OK;
    for (size_t f = 0; ok && f < frames.size(); f++) {
        const GifFrame& frame = frames[f];
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = f == 0 ? transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        // The control extension applies to the image that follows it, so it is written before the
        // descriptor. From here on ok stays false after the first error and the remaining writes
        // are skipped.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
             EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                              frame.interlaced, nullptr) == GIF_OK;
        // An interlaced frame is stored in pass order.
        std::vector<int32> order;
        if (frame.interlaced) {
            // The four interlace passes: a frame of height 10 is written as rows 0, 8, then 4,
            // then 2, 6, then 1, 3, 5, 7, 9.
            const int32 start[4] = {0, 4, 2, 1};
            const int32 step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; pass++)
                for (int32 y = start[pass]; y < frame.height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int32 y = 0; y < frame.height; y++)
                order.push_back(y);
        }
        for (int32 y : order) {
            if (!ok)
                break;
            // The line is copied because EGifPutLine takes a non-const pointer. indexes must hold
            // width * height entries, counted within the frame and not the screen.
            std::vector<GifPixelType> line(frame.indexes.begin() + y * frame.width,
                                           frame.indexes.begin() + (y + 1) * frame.width);
            ok = EGifPutLine(gif, line.data(), frame.width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing writes the trailer and frees gif, so it comes first in the condition and runs even
    // when ok is already false.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
        ADD_FAILURE() << "giflib failed to write the fixture";
        return {};
    }
    return bytes;
}

Bytes make_webp(int32 width, int32 height, bool lossless, bool alpha,
                Pixel (*pixel)(int32 x, int32 y)) {
    const int channels = alpha ? 4 : 3;
    std::vector<uint8> data(size_t(width) * size_t(height) * size_t(channels));
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            const Pixel p = pixel(x, y);
            uint8* out = &data[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            if (alpha)
                out[3] = p.a;
        }
    const int stride = width * channels;
    uint8* out = nullptr;
    size_t size = 0;
    if (lossless)
        size = alpha ? WebPEncodeLosslessRGBA(data.data(), width, height, stride, &out)
                     : WebPEncodeLosslessRGB(data.data(), width, height, stride, &out);
    else
        size = alpha ? WebPEncodeRGBA(data.data(), width, height, stride, 90, &out)
                     : WebPEncodeRGB(data.data(), width, height, stride, 90, &out);
    // The encoders return 0 on an error, which makes this an empty vector.
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

namespace {

// Writes the low count bytes, lowest first: 0x1234 with count 3 gives 34 12 00. Higher bytes are
// dropped.
void put_le(Bytes* bytes, uint32 value, int count) {
    for (int i = 0; i < count; i++)
        bytes->push_back(uint8(value >> (8 * i)));
}

void put_chunk(Bytes* bytes, const char* fourcc, const Bytes& payload) {
    bytes->insert(bytes->end(), fourcc, fourcc + 4);
    // The size field leaves out the padding: a 5-byte payload is recorded as 5 but takes 6 bytes,
    // since RIFF chunks start at even offsets.
    put_le(bytes, uint32(payload.size()), 4);
    bytes->insert(bytes->end(), payload.begin(), payload.end());
    if (payload.size() % 2 != 0)
        bytes->push_back(0);
}

} // namespace

Bytes make_animated_webp(int32 width, int32 height, const std::vector<Pixel>& frameColors) {
    Bytes body{'W', 'E', 'B', 'P'};
    Bytes vp8x;
    vp8x.push_back(0x02 | 0x10); // animation, alpha
    put_le(&vp8x, 0, 3);
    // Canvas and frame sizes are stored less one in 24 bits, so a width of 16 is written as 15.
    put_le(&vp8x, uint32(width - 1), 3);
    put_le(&vp8x, uint32(height - 1), 3);
    put_chunk(&body, "VP8X", vp8x);
    Bytes anim;
    put_le(&anim, 0, 4); // background
    put_le(&anim, 0, 2); // loop for ever
    put_chunk(&body, "ANIM", anim);
    for (const Pixel& color : frameColors) {
        // make_webp takes a plain function pointer, so the lambda cannot capture the colour and
        // reads it from static storage. Two threads must therefore not run this function at once.
        static Pixel current;
        current = color;
        const Bytes still =
            make_webp(width, height, true, false, [](int32, int32) { return current; });
        Bytes anmf;
        put_le(&anmf, 0, 3);
        put_le(&anmf, 0, 3);
        put_le(&anmf, uint32(width - 1), 3);
        put_le(&anmf, uint32(height - 1), 3);
        put_le(&anmf, 100, 3); // duration
        anmf.push_back(0x02);  // no blending, no disposal
        // The still file's chunks after "RIFF" size "WEBP".
        anmf.insert(anmf.end(), still.begin() + 12, still.end());
        put_chunk(&body, "ANMF", anmf);
    }
    Bytes file{'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after itself, including the "WEBP" tag that body starts
    // with, but not the first 8 bytes.
    put_le(&file, uint32(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::string write_scratch(const std::string& name, const Bytes& bytes) {
    const std::string path = ::testing::TempDir() + "/" + name;
    // An existing file of the same name is replaced, so tests that need separate files have to use
    // different names. The stream closes on return, before the caller uses the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Does no range check and assumes four bytes per pixel. Rows are found through BytesPerRow, as
// they may be padded, and the stored B, G, R, A order is turned into Pixel's r, g, b, a.
Pixel pixel_at(const BBitmap& bitmap, int32 x, int32 y) {
    const uint8* p = static_cast<const uint8*>(bitmap.Bits()) +
                     size_t(y) * size_t(bitmap.BytesPerRow()) + size_t(x) * 4;
    return Pixel{p[2], p[1], p[0], p[3]};
}
