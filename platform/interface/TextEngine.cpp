/*
 * Measures text and lays it out through pango and cairo, using a table of installed families and
 * styles read from fontconfig. A font is turned into a byte key, the key finds a cached pango
 * description, and the description is set on one of two long-lived layouts, one without and one
 * with antialiasing. Widths and heights are cached under the same key, so a repeated string is
 * normally answered without pango. Functions whose names end in Locked work on this shared state
 * and expect the engine's lock; StringWidth, GetHeight, IsFixed and Rescan take it themselves.
 */
#include "TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BPrivate {

namespace {

// Beyond this many cached widths the cache starts over; a browser window
// measures a few thousand distinct strings.
constexpr size_t kMaxCachedWidths = 50000;

// Shown in place of a character that would change how the text around it
// is drawn; the same mark as for an invalid byte.
constexpr const char kVisibleMark[] = "\xef\xbf\xbd"; // U+FFFD

// The length of the bidirectional control at text (valid UTF-8, `left`
// bytes), 0 when there is none: U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069. They reorder what is drawn, so a name could show as
// another one.
size_t bidi_control_length(const char* text, size_t left) {
    // Read as unsigned bytes: where char is signed, a lead byte such as 0xE2 would be negative and
    // match none of the constants below.
    const auto* bytes = reinterpret_cast<const uchar*>(text);
    if (left >= 2 && bytes[0] == 0xD8 && bytes[1] == 0x9C)
        return 2;
    if (left < 3 || bytes[0] != 0xE2)
        return 0;
    // E2 80 8E and E2 80 8F are U+200E and U+200F, and E2 80 AA to E2 80 AE are U+202A to U+202E.
    // A neighbour such as U+2010 (E2 80 90) lies between the two ranges and gives 0.
    if (bytes[1] == 0x80 &&
        (bytes[2] == 0x8E || bytes[2] == 0x8F || (bytes[2] >= 0xAA && bytes[2] <= 0xAE)))
        return 3;
    if (bytes[1] == 0x81 && bytes[2] >= 0xA6 && bytes[2] <= 0xA9)
        return 3;
    return 0;
}

// True when valid UTF-8 holds a bidirectional control.
bool has_bidi_control(const char* text, size_t bytes) {
    // Stepping by single bytes gives no false match in valid UTF-8, because D8 and E2 occur there
    // as lead bytes and not inside a character.
    for (size_t i = 0; i < bytes; i++) {
        if (bidi_control_length(text + i, bytes - i) != 0)
            return true;
    }
    return false;
}

// Derives the face bits from an OpenType weight, a slant and a width. The weight tests add up: 700
// gives B_BOLD_FACE, 800 adds B_HEAVY_FACE to it, and 300 or less gives B_LIGHT_FACE. An oblique
// style counts as italic. Weight 400, upright and of normal width, sets no bit and becomes
// B_REGULAR_FACE.
uint16 face_for(int weight, PangoStyle slant, PangoStretch stretch) {
    uint16 face = 0;
    if (weight >= PANGO_WEIGHT_SEMIBOLD)
        face |= B_BOLD_FACE;
    if (weight >= PANGO_WEIGHT_ULTRABOLD)
        face |= B_HEAVY_FACE;
    if (weight <= PANGO_WEIGHT_LIGHT)
        face |= B_LIGHT_FACE;
    if (slant != PANGO_STYLE_NORMAL)
        face |= B_ITALIC_FACE;
    if (stretch < PANGO_STRETCH_NORMAL)
        face |= B_CONDENSED_FACE;
    return face == 0 ? static_cast<uint16>(B_REGULAR_FACE) : face;
}

// Rounds a fontconfig width up to the next named step, since the tests run from narrow to wide and
// the first limit not exceeded wins. Width 80, for example, is above condensed (75) and so becomes
// semi-condensed (87). All that is wider than expanded shares one value.
PangoStretch stretch_for(int fcWidth) {
    if (fcWidth <= FC_WIDTH_ULTRACONDENSED)
        return PANGO_STRETCH_ULTRA_CONDENSED;
    if (fcWidth <= FC_WIDTH_EXTRACONDENSED)
        return PANGO_STRETCH_EXTRA_CONDENSED;
    if (fcWidth <= FC_WIDTH_CONDENSED)
        return PANGO_STRETCH_CONDENSED;
    if (fcWidth <= FC_WIDTH_SEMICONDENSED)
        return PANGO_STRETCH_SEMI_CONDENSED;
    if (fcWidth <= FC_WIDTH_NORMAL)
        return PANGO_STRETCH_NORMAL;
    if (fcWidth <= FC_WIDTH_SEMIEXPANDED)
        return PANGO_STRETCH_SEMI_EXPANDED;
    if (fcWidth <= FC_WIDTH_EXPANDED)
        return PANGO_STRETCH_EXPANDED;
    return PANGO_STRETCH_EXTRA_EXPANDED;
}

// The caller owns the context returned. Pango copies the font options, which is why they can be
// destroyed here.
PangoContext* make_context(PangoFontMap* map, bool antialiased) {
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options,
                                     antialiased ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Whole-pixel advances keep text crisp and let cairo reuse its glyph
    // images; measuring and drawing share these contexts, so a string is as
    // wide on the screen as StringWidth says.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // This does not scale the fonts of DescriptionLocked: their sizes are absolute, and pango
    // applies the resolution to sizes in points.
    pango_cairo_context_set_resolution(context, 96.0);
    pango_context_set_round_glyph_positions(context, TRUE);
    return context;
}

} // namespace

// The first call builds the engine. C++ initialises a local static once even when several threads
// arrive together, so the constructor can fill the tables without taking the lock.
TextEngine& TextEngine::Default() {
    static TextEngine* const sEngine = new TextEngine; // lives as long as the process
    return *sEngine;
}

TextEngine::TextEngine() {
    // fontconfig is set up, and the family table read, before pango's font
    // map exists: the font map starts a thread of its own that initialises
    // fontconfig, which must not overlap our first calls into it.
    FcInit();
    LoadFamiliesLocked();
    fFontMap = pango_cairo_font_map_new();
    // Index 0 is without antialiasing and index 1 with it; LayoutLocked picks its layout by the
    // same rule.
    for (int i = 0; i < 2; i++) {
        fContexts[i] = make_context(fFontMap, i == 1);
        fLayouts[i] = pango_layout_new(fContexts[i]);
        // A line break in the text then starts no new paragraph, so a string stays on one line and
        // its extents cover all of it.
        pango_layout_set_single_paragraph_mode(fLayouts[i], TRUE);
    }
}

// Rebuilds the family table: one entry for each family name, holding its distinct styles. The flag
// is set before the query, so a failed query leaves an empty table instead of a new attempt at
// each lookup. Pointers that the lookups returned earlier are invalid after this call.
void TextEngine::LoadFamiliesLocked() {
    fFamilies.clear();
    fFamiliesLoaded = true;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (set == nullptr)
        return;
    for (int i = 0; i < set->nfont; i++) {
        FcPattern* font = set->fonts[i];
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(font, FC_STYLE, 0, &style) != FcResultMatch)
            continue;
        // These values stand for a font that lacks the property, because a failed
        // FcPatternGetInteger leaves the variable untouched.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL,
            spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_WIDTH, 0, &width);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        // The strings belong to the pattern and go away with the font set below, so the table
        // needs copies.
        const std::string familyName(reinterpret_cast<const char*>(family));
        const std::string styleName(reinterpret_cast<const char*>(style));
        // A name too long for BFont's arrays is left out. Cut short, it would no longer match in
        // the lookups, which compare whole names.
        if (familyName.size() > static_cast<size_t>(B_FONT_FAMILY_LENGTH) ||
            styleName.size() > static_cast<size_t>(B_FONT_STYLE_LENGTH))
            continue;
        auto it = std::find_if(fFamilies.begin(), fFamilies.end(),
                               [&](const FamilyInfo& f) { return f.name == familyName; });
        if (it == fFamilies.end()) {
            fFamilies.push_back(FamilyInfo{familyName, false, {}});
            it = fFamilies.end() - 1;
        }
        // One monospaced font marks the whole family as fixed. The test comes before the check for
        // duplicates, so a font whose style is already listed still counts.
        if (spacing == FC_MONO || spacing == FC_CHARCELL)
            it->fixed = true;
        // Several font files may carry the same family and style; the first one listed keeps the
        // entry.
        const bool known = std::any_of(it->styles.begin(), it->styles.end(),
                                       [&](const StyleInfo& s) { return s.name == styleName; });
        if (known)
            continue;
        StyleInfo info;
        info.name = styleName;
        // fontconfig counts weights on a scale of its own: its regular, 80, becomes 400 here and
        // its bold, 200, becomes 700, which is the scale pango uses.
        info.weight = static_cast<int>(FcWeightToOpenTypeDouble(weight));
        info.slant = slant == FC_SLANT_ITALIC    ? PANGO_STYLE_ITALIC
                     : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                 : PANGO_STYLE_NORMAL;
        info.stretch = stretch_for(width);
        info.face = face_for(info.weight, info.slant, info.stretch);
        it->styles.push_back(std::move(info));
    }
    FcFontSetDestroy(set);
    std::sort(fFamilies.begin(), fFamilies.end(),
              [](const FamilyInfo& a, const FamilyInfo& b) { return a.name < b.name; });
    for (FamilyInfo& family : fFamilies) {
        std::sort(family.styles.begin(), family.styles.end(),
                  [](const StyleInfo& a, const StyleInfo& b) {
                      if (a.stretch != b.stretch)
                          return a.stretch > b.stretch; // normal width first
                      if (a.slant != b.slant)
                          return a.slant < b.slant;
                      if (a.weight != b.weight)
                          return std::abs(a.weight - 400) < std::abs(b.weight - 400);
                      return a.name < b.name;
                  });
    }
}

const std::vector<TextEngine::FamilyInfo>& TextEngine::FamiliesLocked() {
    if (!fFamiliesLoaded)
        LoadFamiliesLocked();
    return fFamilies;
}

// Reloads the table when fontconfig finds its configuration or font files changed. Returns true
// when the new table differs from the old in its family names or in the number of styles of a
// family.
bool TextEngine::Rescan() {
    auto lock = Acquire();
    if (FcConfigUptoDate(nullptr) == FcTrue && fFamiliesLoaded)
        return false;
    FcInitReinitialize();
    std::vector<FamilyInfo> old = std::move(fFamilies);
    LoadFamiliesLocked();
    const bool changed =
        old.size() != fFamilies.size() ||
        !std::equal(old.begin(), old.end(), fFamilies.begin(),
                    [](const FamilyInfo& a, const FamilyInfo& b) {
                        return a.name == b.name && a.styles.size() == b.styles.size();
                    });
    if (changed) {
        // Pango keeps loaded fonts of its own and must be told to look again. The measured sizes
        // go too, since a font of the same name may now measure differently, and the next
        // LayoutLocked has to look its description up by key.
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fFontMap));
        fHeights.clear();
        fWidths.clear();
        fLastDescription = nullptr;
    }
    return changed;
}

// Matches the whole name, case included. The pointer leads into fFamilies and holds until the
// table is loaded again, so it must not outlive the caller's lock.
const TextEngine::FamilyInfo* TextEngine::FindFamilyLocked(const char* family) {
    if (family == nullptr)
        return nullptr;
    if (!fFamiliesLoaded)
        LoadFamiliesLocked();
    for (const FamilyInfo& info : fFamilies) {
        if (info.name == family)
            return &info;
    }
    return nullptr;
}

const TextEngine::StyleInfo* TextEngine::FindStyleLocked(const FamilyInfo& family,
                                                         const char* style) {
    // With no style named, the first of the sorted styles stands for the family.
    if (style == nullptr)
        return family.styles.empty() ? nullptr : &family.styles.front();
    for (const StyleInfo& info : family.styles) {
        if (info.name == style)
            return &info;
    }
    return nullptr;
}

// Finds the nearest style by points: 8 for agreeing on bold, 4 on italic, 2 on condensed, 1 on
// light. Each is more than the later ones together, so agreement on bold cannot be outvoted. Asked
// for bold italic in a family with just Bold and Italic, Bold gets 8+2+1 = 11 and Italic 4+2+1 =
// 7. The result is null just for a family without styles.
const TextEngine::StyleInfo* TextEngine::StyleForFaceLocked(const FamilyInfo& family, uint16 face) {
    const bool bold = (face & (B_BOLD_FACE | B_HEAVY_FACE)) != 0;
    const bool italic = (face & B_ITALIC_FACE) != 0;
    const bool condensed = (face & B_CONDENSED_FACE) != 0;
    const StyleInfo* best = nullptr;
    int bestScore = -1;
    for (const StyleInfo& info : family.styles) {
        int score = 0;
        if (((info.face & B_BOLD_FACE) != 0) == bold)
            score += 8;
        if (((info.face & B_ITALIC_FACE) != 0) == italic)
            score += 4;
        if (((info.face & B_CONDENSED_FACE) != 0) == condensed)
            score += 2;
        if ((info.face & B_LIGHT_FACE) == (face & B_LIGHT_FACE))
            score += 1;
        if (score > bestScore) { // the first, most regular style wins ties
            bestScore = score;
            best = &info;
        }
    }
    return best;
}

// Builds the key shared by the description, height and width caches. The size goes in as its raw
// bits, so 12.0 and 12.1 differ without any number formatting. Those bits may contain zero bytes,
// so the key must be handled by its length and not as a C string.
std::string TextEngine::FontKey(const BFont& font) const {
    std::string key;
    key.reserve(48);
    key.append(font.fFamily).push_back('\x1f');
    key.append(font.fStyle).push_back('\x1f');
    uint32 sizeBits;
    std::memcpy(&sizeBits, &font.fSize, sizeof(sizeBits));
    key.append(reinterpret_cast<const char*>(&sizeBits), sizeof(sizeBits));
    // The face only matters for families fontconfig does not know.
    key.push_back(static_cast<char>('0' + (font.fFace & (B_BOLD_FACE | B_ITALIC_FACE))));
    return key;
}

// The map keeps the description it returns, and callers must not free it. LayoutLocked relies on
// this when it remembers plain pointers and compares them.
PangoFontDescription* TextEngine::DescriptionLocked(const BFont& font, const std::string& key) {
    auto it = fDescriptions.find(key);
    if (it != fDescriptions.end())
        return it->second;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.fFamily);
    const FamilyInfo* family = FindFamilyLocked(font.fFamily);
    const StyleInfo* style = family != nullptr ? FindStyleLocked(*family, font.fStyle) : nullptr;
    if (style != nullptr) {
        pango_font_description_set_weight(description, static_cast<PangoWeight>(style->weight));
        pango_font_description_set_style(description, style->slant);
        pango_font_description_set_stretch(description, style->stretch);
    } else {
        // A family fontconfig does not know: pango substitutes one; keep the
        // face at least.
        if ((font.fFace & B_BOLD_FACE) != 0)
            pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
        if ((font.fFace & B_ITALIC_FACE) != 0)
            pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    }
    // Sizes are held between 0.1 and 10000 and then turned into pango units: 12 becomes 12 * 1024
    // = 12288.
    const float size = std::clamp(font.fSize, 0.1f, 10000.0f);
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    fDescriptions.emplace(key, description);
    return description;
}

// Prepares the shared layout for this font and text. A negative length means up to the terminating
// zero, and a positive one also stops there. The layout stays the engine's and is overwritten by
// the next call with the same antialiasing flag, so the caller must finish with it under the same
// lock.
PangoLayout* TextEngine::LayoutLocked(const BFont& font, const char* text, int32 length) {
    const int which = (font.fFlags & B_DISABLE_ANTIALIASING) != 0 ? 0 : 1;
    PangoLayout* layout = fLayouts[which];
    // Text is mostly drawn in the font used just before: that one is found
    // without building a key.
    if (fLastDescription == nullptr || font.fSize != fLastFont.fSize ||
        std::strcmp(font.fFamily, fLastFont.fFamily) != 0 ||
        std::strcmp(font.fStyle, fLastFont.fStyle) != 0 ||
        ((font.fFace ^ fLastFont.fFace) & B_BOLD_FACE) != 0 ||
        ((font.fFace ^ fLastFont.fFace) & B_ITALIC_FACE) != 0) {
        fLastDescription = DescriptionLocked(font, FontKey(font));
        fLastFont = font;
    }
    const PangoFontDescription* description = fLastDescription;
    // There is one description for each key, so an equal pointer means that the layout has this
    // font already.
    if (description != fLayoutFont[which]) {
        pango_layout_set_font_description(layout, description);
        fLayoutFont[which] = description;
    }
    const bool decorated = (font.fFace & (B_UNDERSCORE_FACE | B_STRIKEOUT_FACE)) != 0;
    // Attributes stay on the shared layout between calls. The second half of the test lets the
    // first plain string after a decorated one through, which then sets a null list and so removes
    // the old underline.
    if (decorated || fLayoutDecorated[which]) {
        PangoAttrList* attributes = nullptr;
        if (decorated) {
            attributes = pango_attr_list_new();
            if ((font.fFace & B_UNDERSCORE_FACE) != 0)
                pango_attr_list_insert(attributes,
                                       pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if ((font.fFace & B_STRIKEOUT_FACE) != 0)
                pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        }
        pango_layout_set_attributes(layout, attributes);
        if (attributes != nullptr)
            pango_attr_list_unref(attributes);
        fLayoutDecorated[which] = decorated;
    }
    if (text == nullptr)
        text = "";
    size_t bytes = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
    const gchar* end = nullptr;
    const bool valid = g_utf8_validate(text, static_cast<gssize>(bytes), &end);
    if (valid && !has_bidi_control(text, bytes)) {
        pango_layout_set_text(layout, text, static_cast<int>(bytes));
        return layout;
    }
    // The slow path. Invalid bytes are replaced first, because bidi_control_length expects valid
    // UTF-8; then each control gives way to the mark and other bytes are copied one by one. An
    // "a", U+202E and "b" become "a", U+FFFD and "b".
    fValidText.assign(text, bytes);
    if (!valid) {
        gchar* made = g_utf8_make_valid(text, static_cast<gssize>(bytes));
        fValidText.assign(made);
        g_free(made);
    }
    fShownText.clear();
    for (size_t i = 0; i < fValidText.size();) {
        const size_t control = bidi_control_length(&fValidText[i], fValidText.size() - i);
        if (control != 0) {
            fShownText += kVisibleMark;
            i += control;
        } else {
            fShownText += fValidText[i++];
        }
    }
    pango_layout_set_text(layout, fShownText.c_str(), static_cast<int>(fShownText.size()));
    return layout;
}

float TextEngine::MeasureLocked(const BFont& font, const char* text, int32 length) {
    PangoLayout* layout = LayoutLocked(font, text, length);
    PangoRectangle logical;
    // The logical rectangle includes the advance of leading and trailing spaces, which the ink
    // rectangle would miss. A width of 10240 units is 10 pixels.
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<float>(logical.width) / PANGO_SCALE;
}

float TextEngine::StringWidth(const BFont& font, const char* text, int32 length) {
    if (text == nullptr || length == 0)
        return 0.0f;
    const size_t bytes =
        length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
    if (bytes == 0)
        return 0.0f;
    auto lock = Acquire();
    fScratchKey = FontKey(font);
    // The key is the font key, a zero byte and then the text. Its string is a member so that its
    // storage is used again for the next lookup.
    fScratchKey.push_back('\0');
    fScratchKey.append(text, bytes);
    auto it = fWidths.find(fScratchKey);
    if (it != fWidths.end())
        return it->second;
    const float width = MeasureLocked(font, text, static_cast<int32>(bytes));
    // The cache is emptied before the insertion, so the string just measured is the first entry of
    // the new one.
    if (fWidths.size() >= kMaxCachedWidths)
        fWidths.clear();
    fWidths.emplace(fScratchKey, width);
    return width;
}

// Leading is what pango's line height has beyond ascent and descent, and not less than zero: 19 -
// 14 - 4 gives 1, while a line height of 0 also gives 0. The metrics are read once for each key,
// with the antialiased context whatever the font's flags say.
void TextEngine::GetHeight(const BFont& font, font_height* height) {
    if (height == nullptr)
        return;
    auto lock = Acquire();
    const std::string key = FontKey(font);
    auto it = fHeights.find(key);
    if (it == fHeights.end()) {
        PangoFontMetrics* metrics =
            pango_context_get_metrics(fContexts[1], DescriptionLocked(font, key), nullptr);
        font_height value;
        value.ascent = static_cast<float>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
        value.descent = static_cast<float>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
        const float lineHeight =
            static_cast<float>(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
        value.leading = std::max(0.0f, lineHeight - value.ascent - value.descent);
        pango_font_metrics_unref(metrics);
        it = fHeights.emplace(key, value).first;
    }
    *height = it->second;
}

// A family that is not in the table counts as not fixed.
bool TextEngine::IsFixed(const BFont& font) {
    auto lock = Acquire();
    const FamilyInfo* family = FindFamilyLocked(font.fFamily);
    return family != nullptr && family->fixed;
}

} // namespace BPrivate
