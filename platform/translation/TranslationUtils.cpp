/*
 * Loads bitmaps from files, streams and application resources through a translator roster. The
 * public functions differ in how they obtain a stream; all of them end in translate, which asks
 * the roster for the common bitmap format and takes the result out of a BBitmapStream. Failures of
 * any kind come back as a null pointer, and a returned bitmap belongs to the caller.
 */
#include <TranslationUtils.h>

#include <Application.h>
#include <BitmapStream.h>
#include <File.h>
#include <Resources.h>

#include <cstring>

namespace {

BBitmap* translate(BPositionIO* stream, BMessage* ioExtension, BTranslatorRoster* roster) {
    if (stream == nullptr)
        return nullptr;
    if (roster == nullptr)
        roster = BTranslatorRoster::Default();
    // Collects the output on the stack. The bitmap must be detached before this object goes out of
    // scope, or it would be destroyed with the stream.
    BBitmapStream bitmapStream;
    if (roster->Translate(stream, nullptr, ioExtension, &bitmapStream, B_TRANSLATOR_BITMAP) != B_OK)
        return nullptr;
    BBitmap* bitmap = nullptr;
    if (bitmapStream.DetachBitmap(&bitmap) != B_OK)
        return nullptr;
    return bitmap;
}

BBitmap* from_resource(const void* data, size_t size, BTranslatorRoster* roster) {
    if (data == nullptr)
        return nullptr;
    // Wraps the resource bytes without a file. Translation finishes before this function returns,
    // so the stream can live on the stack.
    BMemoryIO stream(data, size);
    return translate(&stream, nullptr, roster);
}

} // namespace

BBitmap* BTranslationUtils::GetBitmap(const char* name, BTranslatorRoster* roster) {
    if (name == nullptr)
        return nullptr;
    // A file of that name wins over a resource, which is tried when the file cannot be opened or
    // translated.
    if (BBitmap* bitmap = GetBitmapFile(name, roster))
        return bitmap;
    BResources* resources = BApplication::AppResources();
    if (resources == nullptr)
        return nullptr;
    type_code type = 0;
    int32 id = 0;
    const char* found = nullptr;
    size_t size = 0;
    // Walks the resources of all types by index until GetResourceInfo reports no more. The first
    // one with the name decides: if it cannot be translated, the result is null and later ones of
    // the same name are not tried.
    for (int32 i = 0; resources->GetResourceInfo(i, &type, &id, &found, &size); i++) {
        if (found != nullptr && std::strcmp(found, name) == 0)
            return GetBitmap(type, id, roster);
    }
    return nullptr;
}

BBitmap* BTranslationUtils::GetBitmap(uint32 type, int32 id, BTranslatorRoster* roster) {
    BResources* resources = BApplication::AppResources();
    if (resources == nullptr)
        return nullptr;
    size_t size = 0;
    const void* data = resources->LoadResource(type, id, &size);
    return from_resource(data, size, roster);
}

BBitmap* BTranslationUtils::GetBitmap(uint32 type, const char* name, BTranslatorRoster* roster) {
    BResources* resources = BApplication::AppResources();
    if (resources == nullptr || name == nullptr)
        return nullptr;
    size_t size = 0;
    const void* data = resources->LoadResource(type, name, &size);
    return from_resource(data, size, roster);
}

BBitmap* BTranslationUtils::GetBitmap(const entry_ref* ref, BTranslatorRoster* roster) {
    if (ref == nullptr)
        return nullptr;
    BFile file(ref, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return nullptr;
    return translate(&file, nullptr, roster);
}

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream, BTranslatorRoster* roster) {
    return translate(stream, nullptr, roster);
}

BBitmap* BTranslationUtils::GetBitmapFile(const char* path, BTranslatorRoster* roster) {
    if (path == nullptr)
        return nullptr;
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return nullptr;
    return translate(&file, nullptr, roster);
}

BBitmap* BTranslationUtils::GetBitmapForEdge(const char* path, int32 minEdge, int32* fullWidth,
                                             int32* fullHeight, BTranslatorRoster* roster) {
    if (path == nullptr)
        return nullptr;
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return nullptr;
    return GetBitmapForEdge(&file, minEdge, fullWidth, fullHeight, roster);
}

BBitmap* BTranslationUtils::GetBitmapForEdge(BPositionIO* stream, int32 minEdge, int32* fullWidth,
                                             int32* fullHeight, BTranslatorRoster* roster) {
    // Works in both directions: it carries the wanted edge to the decoder and brings the full
    // picture size back. On failure the function returns before it touches fullWidth or
    // fullHeight.
    BMessage ioExtension;
    ioExtension.AddInt32(B_TRANSLATOR_EXT_MIN_EDGE, minEdge);
    BBitmap* bitmap = translate(stream, &ioExtension, roster);
    if (bitmap == nullptr)
        return nullptr;
    int32 value = 0;
    // The roster adds the full size only when a decoder ran. A source already in the common bitmap
    // format has none, so the bitmap's own inclusive bounds are used: 0 to 639 gives 640.
    if (fullWidth != nullptr)
        *fullWidth = ioExtension.FindInt32(B_TRANSLATOR_EXT_FULL_WIDTH, &value) == B_OK
                         ? value
                         : bitmap->Bounds().IntegerWidth() + 1;
    if (fullHeight != nullptr)
        *fullHeight = ioExtension.FindInt32(B_TRANSLATOR_EXT_FULL_HEIGHT, &value) == B_OK
                          ? value
                          : bitmap->Bounds().IntegerHeight() + 1;
    return bitmap;
}
