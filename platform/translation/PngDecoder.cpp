/*
 * Decodes a PNG stream into a 32-bit bitmap with libpng. Decode runs three steps in a fixed order,
 * reading the header, choosing the transforms and reading the rows, each under its own protect
 * call so that a libpng error comes back as false. PngContext carries the stream, the read offset
 * and the pixel target between the steps and the read callback. Once the read struct exists, every
 * exit goes through the finish lambda, which frees the libpng structs and drops the bitmap on
 * failure.
 */
#include "PngDecoder.h"

#include <TranslatorFormats.h>

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace BPrivate {

namespace {

// What the C steps touch; trivially destructible, so a longjmp skips nothing.
struct PngContext {
    png_structp png;
    png_infop info;
    BPositionIO* io; // borrowed from the caller of Decode
    // The decoder's own offset, starting at 0, so reading does not depend on where the stream is
    // positioned.
    off_t position;
    uint8* bits; // the bitmap's pixels, owned by the bitmap
    int32 bytesPerRow;
    uint32 height;
    int passes;
};

// libpng requires that this does not return; it jumps to the buffer last armed by protect.
void error_fn(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void warning_fn(png_structp, png_const_charp) {}

void read_fn(png_structp png, png_bytep data, size_t length) {
    PngContext* context = static_cast<PngContext*>(png_get_io_ptr(png));
    size_t done = 0;
    // ReadAt may deliver fewer bytes than asked, so the loop continues until libpng's request is
    // filled. An early end and a read error both leave through png_error.
    while (done < length) {
        const ssize_t got = context->io->ReadAt(context->position, data + done, length - done);
        if (got <= 0)
            png_error(png, "truncated");
        context->position += got;
        done += size_t(got);
    }
}

bool protect(PngContext* context, void (*step)(PngContext*)) {
    // The jump buffer lives in the png struct and is armed again for each step, since the frame of
    // the previous step is gone.
    if (setjmp(png_jmpbuf(context->png)) != 0)
        return false;
    step(context);
    return true;
}

void step_read_info(PngContext* context) {
    png_set_read_fn(context->png, context, read_fn);
    png_read_info(context->png, context->info);
}

// Expands every format to 8-bit B, G, R, A.
void step_transforms(PngContext* context) {
    png_structp png = context->png;
    png_infop info = context->info;
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // The filler adds a fourth byte of 0xFF only where the row has no alpha by then. A 16-bit gray
    // pixel without tRNS thus goes from 2 bytes to 1, then to 3 and finally to 4.
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must come before png_read_update_info. It gives 7 passes for an interlaced image and 1
    // otherwise.
    context->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

void step_read_rows(PngContext* context) {
    // Each pass goes over all rows again and fills in more pixels, so the rows must keep their
    // contents between passes. Chunks after the pixel data are not read.
    for (int pass = 0; pass < context->passes; pass++) {
        for (uint32 y = 0; y < context->height; y++)
            png_read_row(context->png, context->bits + size_t(y) * size_t(context->bytesPerRow),
                         nullptr);
    }
}

} // namespace

uint32 PngDecoder::Format() const {
    return B_PNG_FORMAT;
}

const char* PngDecoder::MimeType() const {
    return "image/png";
}

const char* PngDecoder::Name() const {
    return "PNG image";
}

bool PngDecoder::Matches(const uint8* head, size_t length) const {
    static const uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first so that memcmp does not read past a short head.
    return length >= 8 && std::memcmp(head, kSignature, 8) == 0;
}

status_t PngDecoder::Decode(BPositionIO* source, const DecodeOptions& options,
                            DecodedImage* result) const {
    if (source == nullptr || result == nullptr)
        return B_BAD_VALUE;
    PngContext context;
    std::memset(&context, 0, sizeof(context));
    context.io = source;
    context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_fn, warning_fn);
    if (context.png == nullptr)
        return B_NO_MEMORY;
    context.info = png_create_info_struct(context.png);
    auto finish = [&](status_t status) {
        png_destroy_read_struct(&context.png, context.info != nullptr ? &context.info : nullptr,
                                nullptr);
        if (status != B_OK)
            result->bitmap.reset();
        return status;
    };
    if (context.info == nullptr)
        return finish(B_NO_MEMORY);
    // Text and profile chunks before the pixels are not ours to keep large.
    png_set_chunk_malloc_max(context.png, 8 * 1024 * 1024);

    if (!protect(&context, step_read_info))
        return finish(B_ILLEGAL_DATA);
    const uint32 width = png_get_image_width(context.png, context.info);
    const uint32 height = png_get_image_height(context.png, context.info);
    if (width == 0 || height == 0)
        return finish(B_ILLEGAL_DATA);
    if (!FitsBound(width, height, options))
        return finish(B_NO_MEMORY);
    // Taken before png_read_update_info changes info to describe the transformed rows. A palette
    // image has no alpha bit in its colour type, but with a tRNS chunk it still gets B_RGBA32.
    const png_byte colorType = png_get_color_type(context.png, context.info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(context.png, context.info, PNG_INFO_tRNS) != 0;
    if (!protect(&context, step_transforms))
        return finish(B_ILLEGAL_DATA);
    // png_read_row writes this many bytes per row, so it has to agree with the 32-bit bitmap: 400
    // for a width of 100.
    if (png_get_rowbytes(context.png, context.info) != size_t(width) * 4)
        return finish(B_ILLEGAL_DATA);

    result->bitmap = NewBitmap(int32(width), int32(height), alpha ? B_RGBA32 : B_RGB32);
    if (result->bitmap == nullptr)
        return finish(B_NO_MEMORY);
    context.bits = static_cast<uint8*>(result->bitmap->Bits());
    context.bytesPerRow = result->bitmap->BytesPerRow();
    context.height = height;
    if (!protect(&context, step_read_rows))
        return finish(B_ILLEGAL_DATA);
    // The image is decoded without scaling, so its full size is the size of the bitmap.
    result->fullWidth = int32(width);
    result->fullHeight = int32(height);
    return finish(B_OK);
}

} // namespace BPrivate
