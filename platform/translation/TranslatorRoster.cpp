/*
 * Keeps a fixed table of image translators and converts streams with them. A source is identified
 * by its first bytes, then turned into a BBitmap, either by an ImageDecoder or by reading the
 * common bitmap format, and that bitmap is written out in the common format or as JPEG. The query
 * methods answer from the same table, so what they report and what Translate accepts stay in step.
 * The roster methods keep no state in the object, and the table is constant.
 */
#include <TranslatorRoster.h>

#include <BitmapStream.h>

#include "BitmapStreamAccess.h"
#include "ImageDecoder.h"
#include "JpegEncoder.h"

#include <ByteOrder.h>

#include <cstring>
#include <new>

namespace {

using BPrivate::ImageDecoder;

// The common bitmap format, as both input and output of a translator.
constexpr translation_format kBitmapFormat = {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.6f,
                                              "image/x-be-bitmap", "Be Bitmap Format"};

// The JPEG translator lists both formats on both sides, because it is the one that writes JPEG
// from a common bitmap as well as reading JPEG into one.
constexpr translation_format kJpegInputs[] = {
    {B_JPEG_FORMAT, B_TRANSLATOR_BITMAP, 0.3f, 0.8f, "image/jpeg", "JPEG image"},
    kBitmapFormat,
};
constexpr translation_format kJpegOutputs[] = {
    {B_JPEG_FORMAT, B_TRANSLATOR_BITMAP, 0.3f, 0.8f, "image/jpeg", "JPEG image"},
    kBitmapFormat,
};
// The remaining translators read just their own format and share kBitmapFormat as their single
// output.
constexpr translation_format kPngInputs[] = {
    {B_PNG_FORMAT, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "image/png", "PNG image"},
};
constexpr translation_format kGifInputs[] = {
    {B_GIF_FORMAT, B_TRANSLATOR_BITMAP, 0.6f, 0.6f, "image/gif", "GIF image"},
};
constexpr translation_format kWebpInputs[] = {
    {B_WEBP_FORMAT, B_TRANSLATOR_BITMAP, 0.6f, 0.7f, "image/webp", "WebP image"},
};

// One row of the table. The pointers refer to the constant arrays above, and each count must equal
// the length of its array, because the loops over formats rely on it.
struct Translator {
    translator_id id;
    uint32 format; // the image format it reads
    const char* name;
    const char* info;
    int32 version;
    const translation_format* inputs;
    int32 inputCount;
    const translation_format* outputs;
    int32 outputCount;
    bool writesJpeg;
};

// Ids must be unique, since the lookup by id returns the first hit. GetAllTranslators takes its
// count from the size of this table, so a new row shows up there by itself.
constexpr Translator kTranslators[] = {
    {1, B_JPEG_FORMAT, "JPEG images", "Reads and writes JPEG images (libjpeg-turbo)", 100,
     kJpegInputs, 2, kJpegOutputs, 2, true},
    {2, B_PNG_FORMAT, "PNG images", "Reads PNG images (libpng)", 100, kPngInputs, 1, &kBitmapFormat,
     1, false},
    {3, B_GIF_FORMAT, "GIF images", "Reads the first frame of GIF images (giflib)", 100, kGifInputs,
     1, &kBitmapFormat, 1, false},
    {4, B_WEBP_FORMAT, "WebP images", "Reads WebP images (libwebp)", 100, kWebpInputs, 1,
     &kBitmapFormat, 1, false},
};

const Translator* translator_by_id(translator_id id) {
    for (const Translator& translator : kTranslators)
        if (translator.id == id)
            return &translator;
    return nullptr;
}

// The first matching row wins. B_PNG_FORMAT gives id 2, while B_TRANSLATOR_BITMAP matches no row's
// format and gives id 1 through writesJpeg.
const Translator* translator_for_format(uint32 format) {
    // The common bitmap format is read by the one translator that writes.
    for (const Translator& translator : kTranslators)
        if (translator.format == format || (format == B_TRANSLATOR_BITMAP && translator.writesJpeg))
            return &translator;
    return nullptr;
}

// Checks the declared inputs and not the format field, so the JPEG translator also accepts a
// common bitmap.
bool reads(const Translator& translator, uint32 format) {
    for (int32 i = 0; i < translator.inputCount; i++)
        if (translator.inputs[i].type == format)
            return true;
    return false;
}

bool writes(const Translator& translator, uint32 format) {
    for (int32 i = 0; i < translator.outputCount; i++)
        if (translator.outputs[i].type == format)
            return true;
    return false;
}

// What a stream holds: an image format with its decoder, or the common
// bitmap format (decoder NULL); format 0 when neither.
struct SourceKind {
    uint32 format = 0;
    const ImageDecoder* decoder = nullptr;
};

SourceKind identify_source(BPositionIO* source) {
    SourceKind kind;
    uint8 head[B_TRANSLATOR_BITMAP_HEADER_SIZE];
    // Reads at offset 0, wherever the stream is positioned. An empty stream or a read error leaves
    // format at 0, which callers take as unknown.
    const ssize_t got = source->ReadAt(0, head, sizeof(head));
    if (got <= 0)
        return kind;
    // The common format is tried only with a complete header. A shorter stream still goes to the
    // decoders, with the number of bytes actually read.
    if (size_t(got) == sizeof(head)) {
        TranslatorBitmap header;
        if (BBitmapStream::ReadHeader(head, &header) == B_OK) {
            kind.format = B_TRANSLATOR_BITMAP;
            return kind;
        }
    }
    // The first decoder that accepts the head is used, so the order of the list matters if two
    // could match.
    for (const ImageDecoder* decoder : ImageDecoder::All()) {
        if (decoder->Matches(head, size_t(got))) {
            kind.format = decoder->Format();
            kind.decoder = decoder;
            break;
        }
    }
    return kind;
}

// Describes a translator as seen from one input format. For a common bitmap and the JPEG
// translator the second input entry matches, giving quality 0.4 and capability 0.6; without a
// match the first entry supplies the values.
void fill_info(const Translator& translator, uint32 format, translator_info* info) {
    std::memset(info, 0, sizeof(*info));
    const translation_format* match = &translator.inputs[0];
    for (int32 i = 0; i < translator.inputCount; i++)
        if (translator.inputs[i].type == format)
            match = &translator.inputs[i];
    info->type = format;
    info->translator = translator.id;
    info->group = match->group;
    info->quality = match->quality;
    info->capability = match->capability;
    // Copies the whole fixed-size arrays, so the fields in translation_format must be at least as
    // large as those in translator_info.
    std::memcpy(info->name, match->name, sizeof(info->name));
    std::memcpy(info->MIME, match->MIME, sizeof(info->MIME));
}

// The bitmap a stream in the common format holds: borrowed from a
// BBitmapStream, else read into owned.
status_t read_bitmap_source(BPositionIO* source, std::unique_ptr<BBitmap>* owned,
                            const BBitmap** bitmap) {
    // A borrowed bitmap leaves owned empty and stays valid only as long as the source stream keeps
    // it.
    if (auto* stream = dynamic_cast<BBitmapStream*>(source);
        stream != nullptr && stream->Bitmap() != nullptr) {
        *bitmap = stream->Bitmap();
        return B_OK;
    }
    uint8 head[B_TRANSLATOR_BITMAP_HEADER_SIZE];
    status_t status = source->ReadAtExactly(0, head, sizeof(head));
    if (status != B_OK)
        return B_ILLEGAL_DATA;
    TranslatorBitmap header;
    if (BBitmapStream::ReadHeader(head, &header) != B_OK)
        return B_ILLEGAL_DATA;
    // The header decides the size of this allocation, so running out of memory is reported as a
    // status and does not escape as an exception.
    try {
        *owned = std::make_unique<BBitmap>(header.bounds, 0, header.colors, int32(header.rowBytes));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    if ((*owned)->InitCheck() != B_OK)
        return (*owned)->InitCheck();
    // The pixel read below fills the bitmap with dataSize bytes, so the two lengths must agree
    // exactly. A bitmap of 10 rows at 40 bytes needs a dataSize of 400.
    if (uint32((*owned)->BitsLength()) != header.dataSize)
        return B_ILLEGAL_DATA;
    status = source->ReadAtExactly(off_t(sizeof(head)), (*owned)->Bits(), header.dataSize);
    if (status != B_OK)
        return B_ILLEGAL_DATA;
    *bitmap = owned->get();
    return B_OK;
}

// Hands the bitmap over or writes it as header and pixels. A borrowed bitmap has no owned pointer
// and is therefore always written. When owned is set, bitmap points to the same object, which
// lives until this function returns.
status_t write_bitmap(std::unique_ptr<BBitmap> owned, const BBitmap* bitmap,
                      BPositionIO* destination) {
    // An empty bitmap stream takes a decoded bitmap as it is.
    if (auto* stream = dynamic_cast<BBitmapStream*>(destination);
        stream != nullptr && owned != nullptr && stream->Bitmap() == nullptr && stream->Size() == 0)
        return BPrivate::BitmapStreamAccess::Adopt(stream, std::move(owned));
    uint8 head[B_TRANSLATOR_BITMAP_HEADER_SIZE];
    BBitmapStream::WriteHeader(*bitmap, head);
    // The pixels follow the header directly, as read_bitmap_source expects. If the second write
    // fails, the header is already in the destination.
    status_t status = destination->WriteExactly(head, sizeof(head));
    if (status == B_OK)
        status = destination->WriteExactly(bitmap->Bits(), size_t(bitmap->BitsLength()));
    return status;
}

} // namespace

BTranslatorRoster::BTranslatorRoster() = default;
BTranslatorRoster::~BTranslatorRoster() = default;

BTranslatorRoster* BTranslatorRoster::Default() {
    // Created on first use and never deleted, so the pointer stays valid until the process ends
    // and callers must not delete it.
    static BTranslatorRoster* roster = new BTranslatorRoster();
    return roster;
}

// The table is fixed at compile time, so every path is refused.
status_t BTranslatorRoster::AddTranslators(const char*) {
    return B_NOT_SUPPORTED;
}

// Goes by the content of the source alone; the extension message and both hints are ignored. A
// wantType of 0 accepts any output. A PNG source with B_JPEG_FORMAT wanted gives B_NO_TRANSLATOR,
// because the PNG translator writes only the common format.
status_t BTranslatorRoster::Identify(BPositionIO* source, BMessage*, translator_info* info, uint32,
                                     const char*, uint32 wantType) {
    if (source == nullptr || info == nullptr)
        return B_BAD_VALUE;
    const SourceKind kind = identify_source(source);
    const Translator* translator = kind.format != 0 ? translator_for_format(kind.format) : nullptr;
    if (translator == nullptr || (wantType != 0 && !writes(*translator, wantType)))
        return B_NO_TRANSLATOR;
    fill_info(*translator, kind.format, info);
    return B_OK;
}

// Reports at most one translator, the one Identify picks. The outputs are cleared first, so a
// failure leaves a null list and a count of 0. A null source is caught by Identify.
status_t BTranslatorRoster::GetTranslators(BPositionIO* source, BMessage* ioExtension,
                                           translator_info** outInfo, int32* outCount,
                                           uint32 hintType, const char* hintMIME, uint32 wantType) {
    if (outInfo == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    *outInfo = nullptr;
    *outCount = 0;
    translator_info info;
    const status_t status = Identify(source, ioExtension, &info, hintType, hintMIME, wantType);
    if (status != B_OK)
        return status;
    *outInfo = new translator_info[1]{info};
    *outCount = 1;
    return B_OK;
}

// The list is allocated with new[] and becomes the caller's to release with delete[].
status_t BTranslatorRoster::GetAllTranslators(translator_id** outList, int32* outCount) {
    if (outList == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    constexpr int32 count = int32(sizeof(kTranslators) / sizeof(kTranslators[0]));
    *outList = new translator_id[count];
    for (int32 i = 0; i < count; i++)
        (*outList)[i] = kTranslators[i].id;
    *outCount = count;
    return B_OK;
}

// Each output may be null if the caller does not need it. The strings belong to the constant table
// and must not be freed.
status_t BTranslatorRoster::GetTranslatorInfo(translator_id id, const char** outName,
                                              const char** outInfo, int32* outVersion) {
    const Translator* translator = translator_by_id(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    if (outName != nullptr)
        *outName = translator->name;
    if (outInfo != nullptr)
        *outInfo = translator->info;
    if (outVersion != nullptr)
        *outVersion = translator->version;
    return B_OK;
}

// Returns a pointer into the constant table, not a copy. The id is looked up first, so an unknown
// id gives B_NO_TRANSLATOR even when the output pointers are null.
status_t BTranslatorRoster::GetInputFormats(translator_id id, const translation_format** outFormats,
                                            int32* outCount) {
    const Translator* translator = translator_by_id(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    if (outFormats == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    *outFormats = translator->inputs;
    *outCount = translator->inputCount;
    return B_OK;
}

status_t BTranslatorRoster::GetOutputFormats(translator_id id,
                                             const translation_format** outFormats,
                                             int32* outCount) {
    const Translator* translator = translator_by_id(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    if (outFormats == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    *outFormats = translator->outputs;
    *outCount = translator->outputCount;
    return B_OK;
}

// Identifies the source itself even when info is given, and uses nothing from info but the
// translator id.
status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info* info,
                                      BMessage* ioExtension, BPositionIO* destination,
                                      uint32 wantOutType, uint32, const char*) {
    if (source == nullptr || destination == nullptr)
        return B_BAD_VALUE;
    if (wantOutType == 0)
        wantOutType = B_TRANSLATOR_BITMAP;
    const SourceKind kind = identify_source(source);
    if (kind.format == 0)
        return B_NO_TRANSLATOR;
    // One translator has to cover both ends. A PNG source with JPEG wanted fails here, as does an
    // info naming the PNG translator for a GIF source; PNG to JPEG takes two calls with a common
    // bitmap in between.
    const Translator* translator =
        info != nullptr ? translator_by_id(info->translator) : translator_for_format(kind.format);
    if (translator == nullptr || !reads(*translator, kind.format) ||
        !writes(*translator, wantOutType))
        return B_NO_TRANSLATOR;

    std::unique_ptr<BBitmap> owned;
    const BBitmap* bitmap = nullptr;
    if (kind.decoder != nullptr) {
        BPrivate::DecodeOptions options;
        int32 minEdge = 0;
        if (ioExtension != nullptr &&
            ioExtension->FindInt32(B_TRANSLATOR_EXT_MIN_EDGE, &minEdge) == B_OK)
            options.minEdge = minEdge;
        BPrivate::DecodedImage decoded;
        const status_t status = kind.decoder->Decode(source, options, &decoded);
        if (status != B_OK)
            return status;
        // AddInt32 appends to values already stored under a name. Without the removal, a message
        // used a second time would still return the first picture's size.
        if (ioExtension != nullptr) {
            ioExtension->RemoveName(B_TRANSLATOR_EXT_FULL_WIDTH);
            ioExtension->RemoveName(B_TRANSLATOR_EXT_FULL_HEIGHT);
            ioExtension->AddInt32(B_TRANSLATOR_EXT_FULL_WIDTH, decoded.fullWidth);
            ioExtension->AddInt32(B_TRANSLATOR_EXT_FULL_HEIGHT, decoded.fullHeight);
        }
        // From here bitmap is a plain view of owned, so owned must stay alive until the output is
        // written.
        owned = std::move(decoded.bitmap);
        bitmap = owned.get();
    } else {
        const status_t status = read_bitmap_source(source, &owned, &bitmap);
        if (status != B_OK)
            return status;
    }

    // The writes check above leaves two possible outputs, so whatever passes this point is JPEG.
    if (wantOutType == B_TRANSLATOR_BITMAP)
        return write_bitmap(std::move(owned), bitmap, destination);
    int32 quality = BPrivate::JpegEncoder::kDefaultQuality;
    if (ioExtension != nullptr)
        ioExtension->FindInt32(B_TRANSLATOR_EXT_JPEG_QUALITY, &quality);
    return BPrivate::JpegEncoder::Encode(bitmap, quality, destination);
}

status_t BTranslatorRoster::Translate(translator_id id, BPositionIO* source, BMessage* ioExtension,
                                      BPositionIO* destination, uint32 wantOutType) {
    const Translator* translator = translator_by_id(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    translator_info info;
    // Only the id in this info matters to the other overload. The JPEG translator can therefore be
    // called here with a common bitmap source, although info names JPEG as the type.
    fill_info(*translator, translator->format, &info);
    return Translate(source, &info, ioExtension, destination, wantOutType);
}
