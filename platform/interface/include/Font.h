// BFont: a font of the system (family, style, pixel size, face, flags) and its
// metrics, through fontconfig and pango.
//
// A BFont is a small value: names and numbers, no font object. Metrics come
// from one process-wide text engine that caches pango fonts per description
// and string widths per (font, string); pango and fontconfig are not
// thread-safe across threads, so every call into them, here and in the
// painter, runs under that engine's single lock. Sizes are pixels.
#pragma once

#include <String.h>
#include <SupportDefs.h>

#include <cstddef>

class BRect;
namespace BPrivate {
class TextEngine;
}

inline constexpr int32 B_FONT_FAMILY_LENGTH = 63;
inline constexpr int32 B_FONT_STYLE_LENGTH = 63;
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// Masks of the parts of a font that BView::SetFont takes.
enum {
    B_FONT_FAMILY_AND_STYLE = 0x00000001,
    B_FONT_SIZE = 0x00000002,
    B_FONT_SHEAR = 0x00000004,
    B_FONT_ROTATION = 0x00000008,
    B_FONT_SPACING = 0x00000010,
    B_FONT_ENCODING = 0x00000020,
    B_FONT_FACE = 0x00000040,
    B_FONT_FLAGS = 0x00000080,
    B_FONT_FALSE_BOLD_WIDTH = 0x00000100,
    B_FONT_ALL = 0x000001FF,
};

// Faces (bits).
enum {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
    B_CONDENSED_FACE = 0x0080,
    B_LIGHT_FACE = 0x0100,
    B_HEAVY_FACE = 0x0200,
};

// Flags.
enum {
    B_DISABLE_ANTIALIASING = 0x00000001,
    B_FORCE_ANTIALIASING = 0x00000002,
};

// Spacing modes (all measure the same here: pango's natural advance).
enum {
    B_CHAR_SPACING = 0,
    B_STRING_SPACING = 1,
    B_BITMAP_SPACING = 2,
    B_FIXED_SPACING = 3,
};

enum {
    B_UNICODE_UTF8 = 0,
};

enum font_direction {
    B_FONT_LEFT_TO_RIGHT = 0,
    B_FONT_RIGHT_TO_LEFT = 1,
};

// TruncateString modes. B_TRUNCATE_SMART drops from the middle as
// B_TRUNCATE_MIDDLE does, but keeps the end whole where it can (a file name's
// extension).
enum {
    B_TRUNCATE_END = 0,
    B_TRUNCATE_BEGINNING = 1,
    B_TRUNCATE_MIDDLE = 2,
    B_TRUNCATE_SMART = 3,
};

struct font_height {
    float ascent;
    float descent;
    float leading;
};

class BFont {
public:
    // A copy of be_plain_font's settings (DejaVu Sans, Book, 12 pixels).
    BFont();
    BFont(const BFont& font);
    explicit BFont(const BFont* font);
    BFont& operator=(const BFont& font);
    bool operator==(const BFont& font) const;
    bool operator!=(const BFont& font) const { return !(*this == font); }

    // B_NAME_NOT_FOUND (and no change) when fontconfig has no such family or
    // style. A NULL style picks the family's regular style.
    status_t SetFamilyAndStyle(const font_family family, const font_style style);
    // The family's style that best matches face (bold, italic, regular).
    status_t SetFamilyAndFace(const font_family family, uint16 face);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;

    void SetSize(float size);
    void SetShear(float shear);       // degrees, 45..135, 90 upright
    void SetRotation(float rotation); // degrees counter-clockwise
    void SetSpacing(uint8 spacing);
    void SetEncoding(uint8 encoding);
    // Picks the style of the current family matching the face.
    void SetFace(uint16 face);
    void SetFlags(uint32 flags);

    float Size() const { return fSize; }
    float Shear() const { return fShear; }
    float Rotation() const { return fRotation; }
    uint8 Spacing() const { return fSpacing; }
    uint8 Encoding() const { return fEncoding; }
    uint16 Face() const { return fFace; }
    uint32 Flags() const { return fFlags; }
    font_direction Direction() const { return B_FONT_LEFT_TO_RIGHT; }
    // True for a monospaced family.
    bool IsFixed() const;

    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
                         float widthArray[]) const;
    void GetHeight(font_height* height) const;

    // Shortens the string in place until it fits width, with an ellipsis
    // ("…") where text was dropped. A string that fits is left alone.
    void TruncateString(BString* inOut, uint32 mode, float width) const;
    void GetTruncatedStrings(const char* stringArray[], int32 numStrings, uint32 mode, float width,
                             BString resultArray[]) const;
    // resultArray[i] must hold strlen(stringArray[i]) + 3 bytes.
    void GetTruncatedStrings(const char* stringArray[], int32 numStrings, uint32 mode, float width,
                             char* resultArray[]) const;

    void PrintToStream() const;

    // The family and style names (for the painter's font description).
    const char* FamilyName() const { return fFamily; }
    const char* StyleName() const { return fStyle; }

    // The objects behind be_plain_font, be_bold_font and be_fixed_font.
    static const BFont sPlainFont;
    static const BFont sBoldFont;
    static const BFont sFixedFont;

private:
    friend class BPrivate::TextEngine;

    // The system fonts are constant-initialised, so that they are usable from
    // any static initialiser.
    constexpr BFont(const char* family, const char* style, uint16 face, float size)
        : fFamily{}, fStyle{}, fSize(size), fShear(90.0f), fRotation(0.0f),
          fSpacing(B_BITMAP_SPACING), fEncoding(B_UNICODE_UTF8), fFace(face), fFlags(0) {
        for (int32 i = 0; family[i] != '\0' && i < B_FONT_FAMILY_LENGTH; i++)
            fFamily[i] = family[i];
        for (int32 i = 0; style[i] != '\0' && i < B_FONT_STYLE_LENGTH; i++)
            fStyle[i] = style[i];
    }
    font_family fFamily;
    font_style fStyle;
    float fSize;
    float fShear;
    float fRotation;
    uint8 fSpacing;
    uint8 fEncoding;
    uint16 fFace;
    uint32 fFlags;
};

// The system fonts; they live until the process ends.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

// The installed families, sorted by name, and the styles of each.
int32 count_font_families();
status_t get_font_family(int32 index, font_family* name, uint32* flags = nullptr);
int32 count_font_styles(const font_family name);
status_t get_font_style(const font_family family, int32 index, font_style* name,
                        uint32* flags = nullptr);
status_t get_font_style(const font_family family, int32 index, font_style* name, uint16* face,
                        uint32* flags = nullptr);
// Rescans fontconfig; true when the list changed.
bool update_font_families(bool checkOnly);

// flags of get_font_family/get_font_style.
enum {
    B_IS_FIXED = 0x0001,
    B_HAS_TUNED_FONT = 0x0002,
};
