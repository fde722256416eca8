/*
 * Compresses a bitmap to JPEG with libjpeg and sends the bytes to a BPositionIO in fixed-size
 * chunks. Encode checks its input, fills one EncodeContext and runs the compression under protect,
 * which turns a libjpeg error into a false return. The destination callbacks find the same context
 * through the cinfo pointer, so buffer, stream and write status are shared without globals. The
 * libjpeg object is destroyed in Encode after protect returns, whether compression succeeded or
 * not.
 */
#include "JpegEncoder.h"

#include <GraphicsDefs.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace BPrivate {

namespace {

constexpr size_t kWriteChunk = 64 * 1024;

// What the C steps touch; trivially destructible, so a longjmp skips nothing.
struct EncodeContext {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    jpeg_destination_mgr destination;
    jmp_buf jump;
    // Set once jpeg_create_compress has returned, so that Encode knows whether there is an object
    // to destroy.
    bool created;
    BPositionIO* io; // borrowed from the caller of Encode
    // Keeps the stream's own error across the longjmp, so Encode can return it instead of a plain
    // B_ERROR.
    status_t writeStatus;
    JOCTET* buffer;    // kWriteChunk bytes, owned by Encode's frame
    const uint8* bits; // the bitmap's pixels, owned by the bitmap
    int32 bytesPerRow;
    color_space space;
    uint8* row; // one converted row, owned by Encode's frame
    int32 quality;
    JDIMENSION width;
    JDIMENSION height;
};

EncodeContext* context_of(j_common_ptr cinfo) {
    // cinfo is the first member of EncodeContext.
    return reinterpret_cast<EncodeContext*>(cinfo);
}

// libjpeg requires that this callback does not return, so it jumps back into the protect call that
// is still running.
void error_exit(j_common_ptr cinfo) {
    longjmp(context_of(cinfo)->jump, 1);
}

// These two replace the libjpeg defaults, which would print to stderr.
void emit_message(j_common_ptr, int) {}
void output_message(j_common_ptr) {}

bool write_out(EncodeContext* context, size_t length) {
    size_t bytes = 0;
    const status_t status = context->io->WriteExactly(context->buffer, length, &bytes);
    if (status != B_OK) {
        context->writeStatus = status;
        return false;
    }
    return true;
}

void init_destination(j_compress_ptr cinfo) {
    EncodeContext* context = context_of(reinterpret_cast<j_common_ptr>(cinfo));
    context->destination.next_output_byte = context->buffer;
    context->destination.free_in_buffer = kWriteChunk;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    EncodeContext* context = context_of(reinterpret_cast<j_common_ptr>(cinfo));
    // libjpeg ignores free_in_buffer here: the whole buffer is full.
    if (!write_out(context, kWriteChunk))
        error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    // Rewinds to the start of the buffer. Returning TRUE tells libjpeg that the data was consumed
    // and that it can go on at once.
    init_destination(cinfo);
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    EncodeContext* context = context_of(reinterpret_cast<j_common_ptr>(cinfo));
    // Sends the tail left in the buffer. With 60000 of the 65536 bytes still free, 5536 are
    // written; a buffer with nothing in it writes nothing.
    const size_t used = kWriteChunk - context->destination.free_in_buffer;
    if (used > 0 && !write_out(context, used))
        error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

bool protect(EncodeContext* context, void (*step)(EncodeContext*)) {
    // The jump target is valid only while this frame is live, so the step must run inside this
    // function and not after it returns.
    if (setjmp(context->jump) != 0)
        return false;
    step(context);
    return true;
}

void step_compress(EncodeContext* context) {
    jpeg_compress_struct& cinfo = context->cinfo;
    jpeg_create_compress(&cinfo);
    context->created = true;
    // Must follow jpeg_create_compress, which clears the struct apart from its error manager.
    cinfo.dest = &context->destination;
    cinfo.image_width = context->width;
    cinfo.image_height = context->height;
    const bool gray = context->space == B_GRAY8;
    cinfo.input_components = gray ? 1 : 4;
    // Both 32-bit formats and expanded palette rows go in as B, G, R and an ignored fourth byte,
    // so alpha does not reach the JPEG. The colour space has to be set before jpeg_set_defaults,
    // which derives the JPEG's own colour space from it.
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, context->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const rgb_color* palette = context->space == B_CMAP8 ? system_colors()->color_list : nullptr;
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8* source =
            context->bits + size_t(cinfo.next_scanline) * size_t(context->bytesPerRow);
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(source)};
        if (palette != nullptr) {
            uint8* out = context->row;
            for (JDIMENSION x = 0; x < cinfo.image_width; x++, out += 4) {
                const rgb_color& color = palette[source[x]];
                out[0] = color.blue;
                out[1] = color.green;
                out[2] = color.red;
                out[3] = 255;
            }
            rows[0] = context->row;
        }
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
}

} // namespace

status_t JpegEncoder::Encode(const BBitmap* bitmap, int32 quality, BPositionIO* destination) {
    if (bitmap == nullptr || destination == nullptr || bitmap->InitCheck() != B_OK ||
        bitmap->Bits() == nullptr)
        return B_BAD_VALUE;
    const color_space space = bitmap->ColorSpace();
    if (space != B_RGB32 && space != B_RGBA32 && space != B_GRAY8 && space != B_CMAP8)
        return B_BAD_VALUE;
    // Bounds are inclusive, so the pixel count is one more than the difference: 0 to 99 gives 100.
    const int32 width = bitmap->Bounds().IntegerWidth() + 1;
    const int32 height = bitmap->Bounds().IntegerHeight() + 1;
    // JPEG sizes are 16-bit.
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return B_BAD_VALUE;

    // Both vectors are built before the setjmp and belong to this frame, so a longjmp into protect
    // does not skip their destructors. The row is needed for B_CMAP8 alone, at four bytes a pixel:
    // 300 pixels take 1200 bytes.
    std::vector<JOCTET> buffer(kWriteChunk);
    std::vector<uint8> row(space == B_CMAP8 ? size_t(width) * 4 : 0);
    EncodeContext context;
    std::memset(&context, 0, sizeof(context));
    context.cinfo.err = jpeg_std_error(&context.error);
    context.error.error_exit = error_exit;
    context.error.emit_message = emit_message;
    context.error.output_message = output_message;
    context.destination.init_destination = init_destination;
    context.destination.empty_output_buffer = empty_output_buffer;
    context.destination.term_destination = term_destination;
    context.io = destination;
    context.writeStatus = B_OK;
    context.buffer = buffer.data();
    context.bits = static_cast<const uint8*>(bitmap->Bits());
    context.bytesPerRow = bitmap->BytesPerRow();
    context.space = space;
    context.row = row.data();
    // Out-of-range values are pulled to the nearest end: 0 becomes 1 and 150 becomes 100.
    context.quality = std::clamp<int32>(quality, 1, 100);
    context.width = JDIMENSION(width);
    context.height = JDIMENSION(height);

    const bool done = protect(&context, step_compress);
    if (context.created)
        jpeg_destroy_compress(&context.cinfo);
    if (done)
        return B_OK;
    return context.writeStatus != B_OK ? context.writeStatus : B_ERROR;
}

} // namespace BPrivate
