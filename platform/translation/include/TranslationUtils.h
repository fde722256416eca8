// BTranslationUtils: one-call loading of pictures into BBitmaps.
//
// Every call goes through a BTranslatorRoster (the default one when NULL)
// into a BBitmapStream, so files, resources and streams decode alike. A new
// bitmap is B_RGB32 for an opaque picture and B_RGBA32 otherwise, and belongs
// to the caller; any failure gives NULL.
//
// GetBitmapForEdge serves pictures drawn small (thumbnails): a JPEG is
// decoded with libjpeg-turbo's DCT scaling to the smallest size whose shorter
// side is still at least minEdge pixels, which is several times faster than a
// full decode; other formats come at full size. The image's full size is
// reported beside the bitmap, since the bitmap may be smaller.
#pragma once

#include <Bitmap.h>
#include <DataIO.h>
#include <EntryRef.h>
#include <TranslatorRoster.h>

class BTranslationUtils {
public:
    BTranslationUtils() = delete;

    // A file at path, else an application resource of that name (any type).
    static BBitmap* GetBitmap(const char* name, BTranslatorRoster* roster = nullptr);
    // An application resource (BApplication::AppResources()).
    static BBitmap* GetBitmap(uint32 type, int32 id, BTranslatorRoster* roster = nullptr);
    static BBitmap* GetBitmap(uint32 type, const char* name, BTranslatorRoster* roster = nullptr);
    static BBitmap* GetBitmap(const entry_ref* ref, BTranslatorRoster* roster = nullptr);
    // The stream from its start.
    static BBitmap* GetBitmap(BPositionIO* stream, BTranslatorRoster* roster = nullptr);
    // A file only (a link at the end of path is followed).
    static BBitmap* GetBitmapFile(const char* path, BTranslatorRoster* roster = nullptr);

    // As GetBitmapFile / GetBitmap(stream), for a picture whose shorter side
    // needs at most minEdge pixels (see above). fullWidth and fullHeight (may
    // be NULL) get the image's own size in pixels.
    static BBitmap* GetBitmapForEdge(const char* path, int32 minEdge, int32* fullWidth,
                                     int32* fullHeight, BTranslatorRoster* roster = nullptr);
    static BBitmap* GetBitmapForEdge(BPositionIO* stream, int32 minEdge, int32* fullWidth,
                                     int32* fullHeight, BTranslatorRoster* roster = nullptr);
};
