// Arbitrary bytes through the image decoders: an error or a sound bitmap,
// never a crash, a hang, or an allocation past the size bound.

#include "ImageDecoder.h"

#include <DataIO.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BMemoryIO stream(data, size);
    const BPrivate::ImageDecoder* decoder = BPrivate::ImageDecoder::ForStream(&stream);
    if (decoder == nullptr)
        return 0;
    BPrivate::DecodeOptions options;
    options.maxBytes = 64 << 20;              // keeps the run inside the fuzzer's memory limit
    options.minEdge = size % 2 == 0 ? 16 : 0; // the scaled JPEG path as well
    BPrivate::DecodedImage image;
    if (decoder->Decode(&stream, options, &image) != B_OK)
        return 0;
    const BBitmap* bitmap = image.bitmap.get();
    if (bitmap == nullptr ||
        int64(bitmap->BitsLength()) <
            int64(bitmap->BytesPerRow()) * (bitmap->Bounds().IntegerHeight() + 1))
        abort();
    return 0;
}
