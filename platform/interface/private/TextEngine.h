// TextEngine: the process-wide owner of fontconfig and pango state behind
// BFont and the painter.
//
// pango and fontconfig objects must not be used from two threads at once, so
// the engine keeps one font map and its contexts for the whole process and
// every call into them runs under one mutex (Acquire). Metrics are cached per
// font and string widths per (font, string), so a list that measures every
// row on every frame reaches pango only for strings it has not seen.
#pragma once

#include <Font.h>

#include <pango/pangocairo.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace BPrivate {

class TextEngine {
public:
    struct StyleInfo {
        std::string name;
        uint16 face;
        int weight; // pango weight
        PangoStyle slant;
        PangoStretch stretch;
    };
    struct FamilyInfo {
        std::string name;
        bool fixed;
        std::vector<StyleInfo> styles;
    };

    // Created on first use and never destroyed: fonts may be measured from
    // static destructors and threads that outlive main.
    static TextEngine& Default();

    std::unique_lock<std::mutex> Acquire() { return std::unique_lock<std::mutex>(fLock); }

    // These take the lock themselves.
    float StringWidth(const BFont& font, const char* text, int32 length);
    void GetHeight(const BFont& font, font_height* height);
    bool IsFixed(const BFont& font);
    // Reloads the family table when fontconfig's files changed; true when
    // the table changed.
    bool Rescan();

    // With the lock held: the family table, sorted by family name.
    const std::vector<FamilyInfo>& FamiliesLocked();
    // With the lock held: the family/style entries, or NULL.
    const FamilyInfo* FindFamilyLocked(const char* family);
    const StyleInfo* FindStyleLocked(const FamilyInfo& family, const char* style);
    // The style of family that best matches face (bold, italic, condensed...).
    const StyleInfo* StyleForFaceLocked(const FamilyInfo& family, uint16 face);

    // With the lock held: a single-line layout of text (length bytes of
    // UTF-8) in font, antialiased unless the font says
    // B_DISABLE_ANTIALIASING. Nothing in the text can make it show as other
    // text: invalid bytes and bidirectional controls show as U+FFFD, and
    // newlines as pango's visible paragraph mark. The layout stays the engine's and is valid
    // until the lock is released.
    PangoLayout* LayoutLocked(const BFont& font, const char* text, int32 length);
    // With the lock held: the context of that layout (for transforms).
    PangoContext* ContextLocked(bool antialiased) { return fContexts[antialiased ? 1 : 0]; }

private:
    TextEngine();
    void LoadFamiliesLocked();
    std::string FontKey(const BFont& font) const;
    PangoFontDescription* DescriptionLocked(const BFont& font, const std::string& key);
    float MeasureLocked(const BFont& font, const char* text, int32 length);

    std::mutex fLock;
    PangoFontMap* fFontMap = nullptr;                // owned, for the process
    PangoContext* fContexts[2] = {};                 // owned: [0] aliased, [1] antialiased
    PangoLayout* fLayouts[2] = {};                   // owned, one per context
    const PangoFontDescription* fLayoutFont[2] = {}; // the description each layout has
    bool fLayoutDecorated[2] = {};

    bool fFamiliesLoaded = false;
    std::vector<FamilyInfo> fFamilies;

    std::unordered_map<std::string, PangoFontDescription*> fDescriptions; // owned values
    std::unordered_map<std::string, font_height> fHeights;
    std::unordered_map<std::string, float> fWidths;
    std::string fScratchKey;
    std::string fValidText; // the text with invalid bytes replaced
    std::string fShownText; // and with bidirectional controls made visible
    BFont fLastFont;        // of fLastDescription
    PangoFontDescription* fLastDescription = nullptr; // borrowed from fDescriptions
};

} // namespace BPrivate
