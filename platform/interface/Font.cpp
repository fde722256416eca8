/*
 * Implements font descriptions and the global functions that list installed families and styles. A
 * BFont is a plain value holding names, size, angles and flags; measuring and lookup go to the
 * shared TextEngine. Functions that read the engine's tables hold the lock from Acquire() until
 * they have copied out what they need. String truncation is done here, by measuring shortened
 * candidates through StringWidth().
 */
#include <Font.h>

#include "TextEngine.h"

#include <Errors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using BPrivate::TextEngine;

// constinit makes these ready before any dynamic initialisation, so constructors of global objects
// in other sources can already copy them through BFont().
constinit const BFont BFont::sPlainFont("DejaVu Sans", "Book", B_REGULAR_FACE, 12.0f);
constinit const BFont BFont::sBoldFont("DejaVu Sans", "Bold", B_BOLD_FACE, 12.0f);
constinit const BFont BFont::sFixedFont("DejaVu Sans Mono", "Book", B_REGULAR_FACE, 12.0f);

const BFont* be_plain_font = &BFont::sPlainFont;
const BFont* be_bold_font = &BFont::sBoldFont;
const BFont* be_fixed_font = &BFont::sFixedFont;

namespace {

constexpr const char kEllipsis[] = "\xe2\x80\xa6"; // U+2026

// strncpy() writes no terminator when the source fills the space, so the last byte is set by hand.
// Longer names are cut to capacity - 1 bytes.
void copy_name(char* into, const char* from, size_t capacity) {
    std::strncpy(into, from, capacity - 1);
    into[capacity - 1] = '\0';
}

// Byte offsets of every UTF-8 character start, plus the end.
std::vector<size_t> char_starts(const std::string& text) {
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); i++) {
        // Bytes of the form 10xxxxxx continue a character, and all others start one. For "a", a
        // two-byte character and "b", the result is 0, 1, 3 and the end, 4.
        if ((static_cast<uint8>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace

BFont::BFont() : BFont(sPlainFont) {}

BFont::BFont(const BFont& font) = default;

BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : sPlainFont) {}

BFont& BFont::operator=(const BFont& font) = default;

// Compares family and style by their text and the numbers exactly. The setters for size, shear and
// rotation refuse NaN, which would make a font unequal to itself.
bool BFont::operator==(const BFont& font) const {
    return std::strcmp(fFamily, font.fFamily) == 0 && std::strcmp(fStyle, font.fStyle) == 0 &&
           fSize == font.fSize && fShear == font.fShear && fRotation == font.fRotation &&
           fSpacing == font.fSpacing && fEncoding == font.fEncoding && fFace == font.fFace &&
           fFlags == font.fFlags;
}

// A null family keeps the present one. Both lookups finish before anything is stored, so a failure
// leaves the font as it was. The face is taken from the style found, which drops any decoration
// bits the font had.
status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style) {
    TextEngine& engine = TextEngine::Default();
    auto lock = engine.Acquire();
    const TextEngine::FamilyInfo* info =
        engine.FindFamilyLocked(family != nullptr ? family : fFamily);
    if (info == nullptr)
        return B_NAME_NOT_FOUND;
    const TextEngine::StyleInfo* styleInfo = engine.FindStyleLocked(*info, style);
    if (styleInfo == nullptr)
        return B_NAME_NOT_FOUND;
    copy_name(fFamily, info->name.c_str(), sizeof(fFamily));
    copy_name(fStyle, styleInfo->name.c_str(), sizeof(fStyle));
    fFace = styleInfo->face;
    return B_OK;
}

// Picks the style of the family that the engine matches to face, and changes nothing if there is
// no match. A null family means the present one.
status_t BFont::SetFamilyAndFace(const font_family family, uint16 face) {
    TextEngine& engine = TextEngine::Default();
    auto lock = engine.Acquire();
    const TextEngine::FamilyInfo* info =
        engine.FindFamilyLocked(family != nullptr ? family : fFamily);
    if (info == nullptr)
        return B_NAME_NOT_FOUND;
    const TextEngine::StyleInfo* styleInfo = engine.StyleForFaceLocked(*info, face);
    if (styleInfo == nullptr)
        return B_NAME_NOT_FOUND;
    copy_name(fFamily, info->name.c_str(), sizeof(fFamily));
    copy_name(fStyle, styleInfo->name.c_str(), sizeof(fStyle));
    // Decorations are drawn on top of whichever style was chosen.
    constexpr uint16 kDrawnFaces =
        B_UNDERSCORE_FACE | B_STRIKEOUT_FACE | B_NEGATIVE_FACE | B_OUTLINED_FACE;
    // The style's own face replaces the requested one, and only the decoration bits are carried
    // over. A request for bold and underscore that ends in a plain style thus leaves that style's
    // face plus underscore.
    fFace = static_cast<uint16>(styleInfo->face | (face & kDrawnFaces));
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const {
    if (family != nullptr)
        copy_name(*family, fFamily, sizeof(font_family));
    if (style != nullptr)
        copy_name(*style, fStyle, sizeof(font_style));
}

// Negative sizes are ignored and large ones are capped at 10000.
void BFont::SetSize(float size) {
    if (size >= 0.0f) // also refuses NaN
        fSize = std::min(size, 10000.0f);
}

void BFont::SetShear(float shear) {
    // NaN is the one value that differs from itself, so this test refuses it. It has to come
    // before the clamp, which would let NaN through. Other values are pulled into range: 30
    // becomes 45.
    if (shear == shear)
        fShear = std::clamp(shear, 45.0f, 135.0f);
}

void BFont::SetRotation(float rotation) {
    if (rotation == rotation)
        fRotation = rotation;
}

void BFont::SetSpacing(uint8 spacing) {
    fSpacing = spacing;
}

void BFont::SetEncoding(uint8 encoding) {
    fEncoding = encoding;
}

void BFont::SetFace(uint16 face) {
    // Looks for a matching style in the current family. If none is found, the raw bits are still
    // recorded while the style name stays as it was.
    if (SetFamilyAndFace(nullptr, face) != B_OK)
        fFace = face;
}

void BFont::SetFlags(uint32 flags) {
    fFlags = flags;
}

bool BFont::IsFixed() const {
    return TextEngine::Default().IsFixed(*this);
}

float BFont::StringWidth(const char* string) const {
    return TextEngine::Default().StringWidth(*this, string, -1);
}

float BFont::StringWidth(const char* string, int32 length) const {
    return TextEngine::Default().StringWidth(*this, string, length);
}

// Without a length array each string is measured whole, which -1 stands for. Either of the other
// arrays being null makes the call do nothing.
void BFont::GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
                            float widthArray[]) const {
    if (stringArray == nullptr || widthArray == nullptr)
        return;
    for (int32 i = 0; i < numStrings; i++) {
        const int32 length = lengthArray != nullptr ? lengthArray[i] : -1;
        widthArray[i] = StringWidth(stringArray[i], length);
    }
}

void BFont::GetHeight(font_height* height) const {
    TextEngine::Default().GetHeight(*this, height);
}

// Shortens the string in place until it fits width, with an ellipsis where text was removed. Text
// that already fits is left alone, and if not even the ellipsis fits the result is empty.
void BFont::TruncateString(BString* inOut, uint32 mode, float width) const {
    if (inOut == nullptr)
        return;
    const std::string text(inOut->String());
    if (StringWidth(text.c_str()) <= width)
        return;
    const std::vector<size_t> starts = char_starts(text);
    // The last entry of starts is the end of the text and not a character, hence the -1. Cutting
    // only at these offsets keeps multi-byte characters whole.
    const int32 count = static_cast<int32>(starts.size()) - 1;

    // The text that keeps `kept` characters of the original.
    auto candidate = [&](int32 kept) {
        int32 head, tail;
        switch (mode) {
        case B_TRUNCATE_BEGINNING:
            head = 0;
            tail = kept;
            break;
        case B_TRUNCATE_MIDDLE:
            tail = kept / 2;
            head = kept - tail;
            break;
        case B_TRUNCATE_SMART:
            head = kept / 2;
            tail = kept - head;
            break;
        case B_TRUNCATE_END:
        default:
            head = kept;
            tail = 0;
            break;
        }
        std::string result = text.substr(0, starts[head]);
        result += kEllipsis;
        result += text.substr(starts[count - tail]);
        return result;
    };

    // The longest candidate that fits, by bisection (widths grow with the
    // characters kept).
    int32 low = -1; // the most characters known to fit (-1: not even the ellipsis)
    if (StringWidth(kEllipsis) <= width)
        low = 0;
    // Keeping every character means the whole text plus an ellipsis, and the text alone was
    // already too wide.
    int32 high = count; // known not to fit
    if (low < 0) {
        inOut->SetTo("");
        return;
    }
    // low always fits and high never does, so the loop ends with low as the answer. With 8
    // characters of which 5 fit, middle runs through 4, 6 and 5, leaving low at 5 and high at 6.
    while (high - low > 1) {
        const int32 middle = low + (high - low) / 2;
        if (StringWidth(candidate(middle).c_str()) <= width)
            low = middle;
        else
            high = middle;
    }
    inOut->SetTo(candidate(low).c_str());
}

void BFont::GetTruncatedStrings(const char* stringArray[], int32 numStrings, uint32 mode,
                                float width, BString resultArray[]) const {
    if (stringArray == nullptr || resultArray == nullptr)
        return;
    for (int32 i = 0; i < numStrings; i++) {
        resultArray[i].SetTo(stringArray[i] != nullptr ? stringArray[i] : "");
        TruncateString(&resultArray[i], mode, width);
    }
}

// Writes into buffers owned by the caller and skips null ones. A null source string counts as
// empty.
void BFont::GetTruncatedStrings(const char* stringArray[], int32 numStrings, uint32 mode,
                                float width, char* resultArray[]) const {
    if (stringArray == nullptr || resultArray == nullptr)
        return;
    for (int32 i = 0; i < numStrings; i++) {
        if (resultArray[i] == nullptr)
            continue;
        BString result(stringArray[i] != nullptr ? stringArray[i] : "");
        TruncateString(&result, mode, width);
        // The ellipsis (3 bytes) replaces at least one character, so the
        // result is at most 2 bytes longer than the source.
        std::memcpy(resultArray[i], result.String(), static_cast<size_t>(result.Length()) + 1);
    }
}

void BFont::PrintToStream() const {
    std::printf("BFont: %s %s, size %.1f, shear %.1f, rotation %.1f, face 0x%x, flags 0x%x\n",
                fFamily, fStyle, fSize, fShear, fRotation, fFace, fFlags);
}

int32 count_font_families() {
    TextEngine& engine = TextEngine::Default();
    auto lock = engine.Acquire();
    return static_cast<int32>(engine.FamiliesLocked().size());
}

// Indexes run from 0 to count_font_families() - 1. The list is read anew under the lock, so an
// index that has become too large since the count returns B_BAD_VALUE.
status_t get_font_family(int32 index, font_family* name, uint32* flags) {
    if (name == nullptr)
        return B_BAD_VALUE;
    TextEngine& engine = TextEngine::Default();
    auto lock = engine.Acquire();
    const auto& families = engine.FamiliesLocked();
    if (index < 0 || index >= static_cast<int32>(families.size()))
        return B_BAD_VALUE;
    copy_name(*name, families[index].name.c_str(), sizeof(font_family));
    if (flags != nullptr)
        *flags = families[index].fixed ? B_IS_FIXED : 0;
    return B_OK;
}

int32 count_font_styles(const font_family name) {
    TextEngine& engine = TextEngine::Default();
    auto lock = engine.Acquire();
    const TextEngine::FamilyInfo* family = engine.FindFamilyLocked(name);
    // An unknown family reports no styles, the same answer as a family without any.
    return family != nullptr ? static_cast<int32>(family->styles.size()) : 0;
}

// Same lookup as the overload below; the face it also returns is thrown away.
status_t get_font_style(const font_family family, int32 index, font_style* name, uint32* flags) {
    uint16 face;
    return get_font_style(family, index, name, &face, flags);
}

// An unknown family gives B_NAME_NOT_FOUND, and a bad index or a null name gives B_BAD_VALUE. face
// and flags may be null. The fixed-width flag belongs to the family, so it is the same for each of
// its styles.
status_t get_font_style(const font_family family, int32 index, font_style* name, uint16* face,
                        uint32* flags) {
    if (name == nullptr)
        return B_BAD_VALUE;
    TextEngine& engine = TextEngine::Default();
    auto lock = engine.Acquire();
    const TextEngine::FamilyInfo* info = engine.FindFamilyLocked(family);
    if (info == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= static_cast<int32>(info->styles.size()))
        return B_BAD_VALUE;
    copy_name(*name, info->styles[index].name.c_str(), sizeof(font_style));
    if (face != nullptr)
        *face = info->styles[index].face;
    if (flags != nullptr)
        *flags = info->fixed ? B_IS_FIXED : 0;
    return B_OK;
}

bool update_font_families(bool /*checkOnly*/) {
    return TextEngine::Default().Rescan();
}
