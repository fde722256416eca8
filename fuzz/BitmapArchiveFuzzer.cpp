// Bitmap archives come from files (a thumbnail is an archived bitmap in an
// attribute): unflattening and instantiating one, then drawing it, must never
// crash, read past its pixels or allocate more than its bounds allow.
#include "Painter.h"

#include <Bitmap.h>
#include <Message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BMessage archive;
    if (archive.Unflatten(reinterpret_cast<const char*>(data), size) != B_OK)
        return 0;
    std::unique_ptr<BArchivable> object(BBitmap::Instantiate(&archive));
    auto* bitmap = dynamic_cast<BBitmap*>(object.get());
    if (bitmap == nullptr)
        return 0;
    std::vector<uint8> target(16 * 16 * 4);
    BPrivate::Painter painter(target.data(), 16, 16, 16 * 4, B_RGB32);
    painter.DrawBitmap(bitmap, bitmap->Bounds(), BRect(0, 0, 15, 15));
    BPrivate::DrawState state;
    state.mode = B_OP_ALPHA;
    painter.SetState(state);
    painter.DrawBitmap(bitmap, bitmap->Bounds(), BRect(2, 2, 5, 9));
    return 0;
}
