// BTranslatorRoster: finds the translator for a stream and runs it.
//
// The translators are built in: JPEG (reads JPEG, writes JPEG from the
// common bitmap format), PNG, GIF and WebP (read). Nothing is loaded from
// add-on folders. The roster keeps no state that a translation changes, so
// one roster, the Default() one included, may translate on several threads at
// once.
#pragma once

#include <DataIO.h>
#include <Message.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>

class BTranslatorRoster {
public:
    BTranslatorRoster();
    virtual ~BTranslatorRoster();

    BTranslatorRoster(const BTranslatorRoster&) = delete;
    BTranslatorRoster& operator=(const BTranslatorRoster&) = delete;

    // The process-wide roster; never deleted.
    static BTranslatorRoster* Default();

    // Translators come from no add-on: B_NOT_SUPPORTED.
    status_t AddTranslators(const char* loadPath = nullptr);

    // The translator that reads source (and can write wantType, unless 0).
    // B_NO_TRANSLATOR when none; the stream's position is not changed.
    virtual status_t Identify(BPositionIO* source, BMessage* ioExtension, translator_info* info,
                              uint32 hintType = 0, const char* hintMIME = nullptr,
                              uint32 wantType = 0);
    // Every translator that reads source, best first, in a new[] array the
    // caller deletes with delete[].
    virtual status_t GetTranslators(BPositionIO* source, BMessage* ioExtension,
                                    translator_info** outInfo, int32* outCount, uint32 hintType = 0,
                                    const char* hintMIME = nullptr, uint32 wantType = 0);
    // Every translator id, in a new[] array the caller deletes with delete[].
    virtual status_t GetAllTranslators(translator_id** outList, int32* outCount);
    // Name, description and version (100 times major + minor) of one; the
    // strings are static. B_NO_TRANSLATOR for an unknown id.
    virtual status_t GetTranslatorInfo(translator_id id, const char** outName, const char** outInfo,
                                       int32* outVersion);
    // Static arrays of the formats a translator reads or writes.
    virtual status_t GetInputFormats(translator_id id, const translation_format** outFormats,
                                     int32* outCount);
    virtual status_t GetOutputFormats(translator_id id, const translation_format** outFormats,
                                      int32* outCount);

    // Translates source from its start into destination as wantOutType
    // (0: B_TRANSLATOR_BITMAP), with info's translator or the one Identify
    // finds. ioExtension (may be NULL) carries options: see
    // TranslatorFormats.h. B_NO_TRANSLATOR when nothing reads the source or
    // writes the type, B_ILLEGAL_DATA for a corrupt source, B_NO_MEMORY for
    // one too large to decode, or the destination's error.
    virtual status_t Translate(BPositionIO* source, const translator_info* info,
                               BMessage* ioExtension, BPositionIO* destination, uint32 wantOutType,
                               uint32 hintType = 0, const char* hintMIME = nullptr);
    virtual status_t Translate(translator_id id, BPositionIO* source, BMessage* ioExtension,
                               BPositionIO* destination, uint32 wantOutType);
};
