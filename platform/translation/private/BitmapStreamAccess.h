// BitmapStreamAccess: the kit's own way to hand a decoded bitmap to an empty
// BBitmapStream without copying its pixels through the stream interface.
#pragma once

#include <BitmapStream.h>

#include <memory>

namespace BPrivate {

class BitmapStreamAccess {
public:
    // Only into an empty stream: B_NOT_ALLOWED otherwise.
    static status_t Adopt(BBitmapStream* stream, std::unique_ptr<BBitmap> bitmap) {
        return stream->Adopt(std::move(bitmap));
    }
};

} // namespace BPrivate
