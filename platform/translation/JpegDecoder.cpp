/*
 * Decodes JPEG files through libjpeg into 32-bit bitmaps, optionally scaled down while decoding.
 * Decode owns the buffers and runs the library in steps that share one JpegContext: read the
 * header, check sizes, compute the output size, allocate the bitmap, then start, read rows and
 * finish. The source callbacks pull data from the caller's stream. Errors leave libjpeg by longjmp
 * to the protect call around the current step, and Decode then cleans up and reports a status.
 */
#include "JpegDecoder.h"

#include <TranslatorFormats.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace BPrivate {

namespace {

// A progressive file may repeat scans without end; real ones have a few dozen.
constexpr int kMaxScans = 500;
constexpr size_t kReadChunk = 64 * 1024;

// Everything the C steps touch; trivially destructible, so a longjmp across
// the steps skips no destructor.
struct JpegContext {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    bool created;
    BPositionIO* io; // borrowed from the caller of Decode
    off_t position;
    JOCTET* buffer; // kReadChunk bytes, owned by Decode's frame
    uint8* bits;    // the bitmap's pixels, owned by the bitmap
    int32 bytesPerRow;
    uint8* cmykRow; // one row of CMYK samples, owned by Decode's frame
};

JpegContext* context_of(j_common_ptr cinfo) {
    // cinfo is the first member of JpegContext.
    return reinterpret_cast<JpegContext*>(cinfo);
}

// libjpeg requires that this never returns. It jumps to the setjmp of the latest protect call, so
// it may run only while that call is still active.
void error_exit(j_common_ptr cinfo) {
    longjmp(context_of(cinfo)->jump, 1);
}

// Warnings (extraneous bytes, a resync) leave a usable picture; stay quiet.
void emit_message(j_common_ptr, int) {}
void output_message(j_common_ptr) {}

// Nothing to prepare: Decode zeroes the context, so the buffer counts as empty and the first read
// calls fill_input_buffer.
void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    JpegContext* context = context_of(reinterpret_cast<j_common_ptr>(cinfo));
    const ssize_t got = context->io->ReadAt(context->position, context->buffer, kReadChunk);
    // A truncated image is an error, not a picture padded with grey.
    if (got <= 0)
        error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    // The position is the offset of the next unread byte of the stream, just past what the buffer
    // holds.
    context->position += got;
    context->source.next_input_byte = context->buffer;
    context->source.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    JpegContext* context = context_of(reinterpret_cast<j_common_ptr>(cinfo));
    jpeg_source_mgr& source = context->source;
    if (size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= size_t(count);
        return;
    }
    // Skips past the buffer without reading. With 30 bytes left and a skip of 100, the position
    // moves on by 70 and the emptied buffer forces a refill from there.
    context->position += off_t(size_t(count) - source.bytes_in_buffer);
    source.next_input_byte = context->buffer;
    source.bytes_in_buffer = 0;
}

void term_source(j_decompress_ptr) {}

void progress_monitor(j_common_ptr cinfo) {
    const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans)
        error_exit(cinfo);
}

// Runs one step; false when libjpeg gave up inside it.
bool protect(JpegContext* context, void (*step)(JpegContext*)) {
    if (setjmp(context->jump) != 0)
        return false;
    step(context);
    return true;
}

void step_read_header(JpegContext* context) {
    jpeg_create_decompress(&context->cinfo);
    // Set after creation succeeds, so destroy leaves a decompressor alone that was never made. The
    // source and progress pointers follow because jpeg_create_decompress clears the structure
    // apart from a few fields such as err.
    context->created = true;
    context->cinfo.src = &context->source;
    context->cinfo.progress = &context->progress;
    jpeg_read_header(&context->cinfo, TRUE);
}

void step_calc_dimensions(JpegContext* context) {
    jpeg_calc_output_dimensions(&context->cinfo);
}

void step_start(JpegContext* context) {
    jpeg_start_decompress(&context->cinfo);
}

// Multiplies two values on a 0 to 255 scale and rounds to nearest: 200 and 128 give (25600 + 127)
// / 255 = 100. Two full values give 255, so the result fits a byte.
uint8 clamp_product(uint32 a, uint32 b) {
    return uint8((a * b + 127) / 255);
}

void step_read_rows(JpegContext* context) {
    jpeg_decompress_struct& cinfo = context->cinfo;
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    // Adobe writes CMYK inverted (0 is full ink).
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline; that
        // advance also ends the loop.
        uint8* row = context->bits + size_t(cinfo.output_scanline) * size_t(context->bytesPerRow);
        if (!cmyk) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&cinfo, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {context->cmykRow};
        jpeg_read_scanlines(&cinfo, rows, 1);
        const uint8* in = context->cmykRow;
        for (JDIMENSION x = 0; x < cinfo.output_width; x++, in += 4, row += 4) {
            uint32 c = in[0], m = in[1], y = in[2], k = in[3];
            // Brings both conventions to one where 255 means no ink, so that multiplying a colour
            // by black gives the light that remains.
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // Blue comes first in the pixel. Yellow ink takes away blue, magenta green and cyan
            // red.
            row[0] = clamp_product(y, k);
            row[1] = clamp_product(m, k);
            row[2] = clamp_product(c, k);
            row[3] = 255;
        }
    }
}

void step_finish(JpegContext* context) {
    jpeg_finish_decompress(&context->cinfo);
}

void destroy(JpegContext* context) {
    if (context->created)
        jpeg_destroy_decompress(&context->cinfo);
    context->created = false;
}

} // namespace

uint32 JpegDecoder::Format() const {
    return B_JPEG_FORMAT;
}

const char* JpegDecoder::MimeType() const {
    return "image/jpeg";
}

const char* JpegDecoder::Name() const {
    return "JPEG image";
}

bool JpegDecoder::Matches(const uint8* head, size_t length) const {
    return length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// Returns the smallest number of eighths that keeps the shorter edge at minEdge or more. For 4000
// by 3000 and a minEdge of 500, one eighth gives 375, too small, and two give 750, so the answer
// is 2. A minEdge of 0 or less, or an image already that small, means full size.
int32 JpegDecoder::ScaleFor(int32 width, int32 height, int32 minEdge) {
    const int64 shorter = std::min(width, height);
    if (minEdge <= 0 || shorter <= minEdge)
        return 8;
    for (int32 numerator = 1; numerator < 8; numerator++) {
        // libjpeg rounds scaled sizes up.
        if ((shorter * numerator + 7) / 8 >= minEdge)
            return numerator;
    }
    return 8;
}

status_t JpegDecoder::Decode(BPositionIO* source, const DecodeOptions& options,
                             DecodedImage* result) const {
    if (source == nullptr || result == nullptr)
        return B_BAD_VALUE;
    std::vector<JOCTET> buffer(kReadChunk);
    std::vector<uint8> cmykRow;

    JpegContext context;
    std::memset(&context, 0, sizeof(context));
    // The error handlers must be in place before the decompressor is created, since creation can
    // already fail. The library's default error_exit would end the process.
    context.cinfo.err = jpeg_std_error(&context.error);
    context.error.error_exit = error_exit;
    context.error.emit_message = emit_message;
    context.error.output_message = output_message;
    context.source.init_source = init_source;
    context.source.fill_input_buffer = fill_input_buffer;
    context.source.skip_input_data = skip_input_data;
    context.source.resync_to_restart = jpeg_resync_to_restart;
    context.source.term_source = term_source;
    context.progress.progress_monitor = progress_monitor;
    context.io = source;
    context.buffer = buffer.data();

    // Shared way out for failures: frees libjpeg's memory and drops the bitmap, so the caller
    // never receives a half-decoded picture.
    auto fail = [&](status_t status) {
        destroy(&context);
        result->bitmap.reset();
        return status;
    };

    if (!protect(&context, step_read_header))
        return fail(B_ILLEGAL_DATA);

    jpeg_decompress_struct& cinfo = context.cinfo;
    const uint64 width = cinfo.image_width;
    const uint64 height = cinfo.image_height;
    // Files with several scans keep every coefficient of the whole image:
    // two bytes a sample, bounded like the pixels.
    const bool multipleScans = cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
    // A 4000 by 3000 image with three components needs 72,000,000 bytes of coefficients, on top of
    // its pixels.
    const uint64 coefficientBytes = width * height * uint64(cinfo.num_components) * 2;
    if (!FitsBound(width, height, options) ||
        (multipleScans && coefficientBytes > options.maxBytes))
        return fail(B_NO_MEMORY);
    cinfo.mem->max_memory_to_use = long(std::min<uint64>(options.maxBytes, 0x7fffffff));

    // Scale and output colour space must be set after the header is read and before the dimensions
    // are computed, as both shape the output.
    cinfo.scale_num = unsigned(ScaleFor(int32(width), int32(height), options.minEdge));
    cinfo.scale_denom = 8;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg does not convert CMYK to RGB itself, so such files are read as CMYK and converted in
    // step_read_rows. Others are written straight into the bitmap in its own byte order.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    if (!protect(&context, step_calc_dimensions))
        return fail(B_ILLEGAL_DATA);

    // Sized from the scaled output, not from the dimensions in the file.
    result->bitmap = NewBitmap(int32(cinfo.output_width), int32(cinfo.output_height), B_RGB32);
    if (result->bitmap == nullptr)
        return fail(B_NO_MEMORY);
    context.bits = static_cast<uint8*>(result->bitmap->Bits());
    context.bytesPerRow = result->bitmap->BytesPerRow();
    if (cmyk) {
        cmykRow.resize(size_t(cinfo.output_width) * 4);
        context.cmykRow = cmykRow.data();
    }

    // The order is fixed by libjpeg: finishing before all rows are read would be an error. A
    // failure in any step stops the chain.
    if (!protect(&context, step_start) || !protect(&context, step_read_rows) ||
        !protect(&context, step_finish))
        return fail(B_ILLEGAL_DATA);

    // Reports the size before scaling, so a caller can tell a reduced picture from a small
    // original.
    result->fullWidth = int32(width);
    result->fullHeight = int32(height);
    destroy(&context);
    return B_OK;
}

} // namespace BPrivate
