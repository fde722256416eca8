/*
 * Draws the built-in icons for four MIME types, those of a plain file, a directory, a symbolic
 * link and an application, as 8-bit palette indices in 32x32 and 16x16. The pictures are tables of
 * characters, checked at compile time, that pixel_index turns into indices and paint copies into a
 * square buffer stored row by row. Get finds the picture of a type, draws the set on the first
 * successful lookup and hands out copies from then on. The link picture is the document with a
 * badge painted over it, and AddLinkBadge puts the same badge on pixels that the caller supplies.
 */
#include "GenericIcons.h"

#include <Errors.h>
#include <TypeConstants.h>

#include "MimeDatabase.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace BPrivate {

namespace {

// Has two uses: draw fills a new icon with it, and paint skips art pixels that have it, so
// whatever no picture covers stays transparent.
constexpr uint8 kTransparent = 255;

// Palette indices of the colours the pictures use.
constexpr uint8 cube(int r, int g, int b) {
    // Levels 0..5 of 0, 51, 102, 153, 204, 255.
    return static_cast<uint8>(r * 36 + g * 6 + b);
}
// The greys follow the cube, whose last index is 215: grey(8) gives 216, grey(152) gives 234 and
// grey(200) gives 240. A value below 8 would land on 215 again, which is the cube's white.
constexpr uint8 grey(int value) {
    return static_cast<uint8>(215 + value / 8);
}
// This index and the next lie past both the cube and the grey steps, so neither helper can produce
// them and they are written as plain numbers.
constexpr uint8 kFolderYellow = 247; // 255, 203, 0
constexpr uint8 kPaleGrey = 254;     // 245, 245, 245

// One character a pixel.
constexpr uint8 pixel_index(char c) {
    // For example 'O' is cube(3, 2, 0), 3 * 36 + 2 * 6 + 0 = 120, the colour 153, 102, 0; 'B' is
    // 36 + 12 + 4 = 52, the colour 51, 102, 204.
    switch (c) {
    case 'K': // outline
        return cube(0, 0, 0);
    case 'W': // paper
        return cube(5, 5, 5);
    case 'w': // window body
        return kPaleGrey;
    case 'L': // folded corner
        return grey(200);
    case 'M': // drop shadow
        return grey(152);
    case 'O': // folder outline
        return cube(3, 2, 0);
    case 'o': // folder back
        return cube(4, 3, 0);
    case 'Y': // folder front
        return kFolderYellow;
    case 'y': // folder front's lit edge
        return cube(5, 5, 2);
    case 'B': // title bar, link arrow
        return cube(1, 2, 4);
    // An unknown character ends here as well. At run time it would be an invisible pixel, and
    // well_formed uses this answer to find such characters while compiling.
    default: // '.'
        return kTransparent;
    }
}

// The side of the square is part of the type, so paint knows the size of the art from its argument
// and a table with too many rows does not compile.
template <size_t N> using Art = std::array<std::string_view, N>;

// Every row is as wide as the picture is high, of known characters only.
template <size_t N> constexpr bool well_formed(const Art<N>& art) {
    for (std::string_view row : art) {
        // This also catches a missing row: std::array fills what the initializer leaves out with
        // empty views, whose size 0 is not N.
        if (row.size() != N)
            return false;
        for (char c : row)
            if (c != '.' && pixel_index(c) == kTransparent)
                return false;
    }
    return true;
}

// The sheet spans columns 5 to 26, with its shadow in column 27 and in the last row. Moving it
// also changes what the link badge covers, since the badge has a fixed place.
constexpr Art<32> kDocument32 = {
    "................................", ".....KKKKKKKKKKKKKKK............",
    ".....KWWWWWWWWWWWWWKK...........", ".....KWWWWWWWWWWWWWKLK..........",
    ".....KWWWWWWWWWWWWWKLLK.........", ".....KWWWWWWWWWWWWWKLLLK........",
    ".....KWWWWWWWWWWWWWKLLLLK.......", ".....KWWWWWWWWWWWWWKLLLLLK......",
    ".....KWWWWWWWWWWWWWKKKKKKKK.....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KWWWWWWWWWWWWWWWWWWWWKM....", ".....KWWWWWWWWWWWWWWWWWWWWKM....",
    ".....KKKKKKKKKKKKKKKKKKKKKKM....", "......MMMMMMMMMMMMMMMMMMMMMM....",
};

constexpr Art<16> kDocument16 = {
    "..KKKKKKKK......", "..KWWWWWWKK.....", "..KWWWWWWKLK....", "..KWWWWWWKLLK...",
    "..KWWWWWWKLLLK..", "..KWWWWWWKKKKK..", "..KWWWWWWWWWWKM.", "..KWWWWWWWWWWKM.",
    "..KWWWWWWWWWWKM.", "..KWWWWWWWWWWKM.", "..KWWWWWWWWWWKM.", "..KWWWWWWWWWWKM.",
    "..KWWWWWWWWWWKM.", "..KWWWWWWWWWWKM.", "..KWWWWWWWWWWKM.", "..KKKKKKKKKKKKM.",
};

constexpr Art<32> kFolder32 = {
    "................................", "................................",
    "................................", "................................",
    "...OOOOOOOOO....................", "..OoooooooooO...................",
    "..OoooooooooOOOOOOOOOOOOOOOOOO..", "..OooooooooooooooooooooooooooOM.",
    "..OooooooooooooooooooooooooooOM.", "..OOOOOOOOOOOOOOOOOOOOOOOOOOOOM.",
    "..OyyyyyyyyyyyyyyyyyyyyyyyyyyOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.", "..OYYYYYYYYYYYYYYYYYYYYYYYYYYOM.",
    "..OOOOOOOOOOOOOOOOOOOOOOOOOOOOM.", "...MMMMMMMMMMMMMMMMMMMMMMMMMMMM.",
    "................................", "................................",
};

constexpr Art<16> kFolder16 = {
    "................", "................", ".OOOOO..........", "OoooooOOOOOOOOO.",
    "OoooooooooooooOM", "OOOOOOOOOOOOOOOM", "OyyyyyyyyyyyyyOM", "OYYYYYYYYYYYYYOM",
    "OYYYYYYYYYYYYYOM", "OYYYYYYYYYYYYYOM", "OYYYYYYYYYYYYYOM", "OYYYYYYYYYYYYYOM",
    "OYYYYYYYYYYYYYOM", "OOOOOOOOOOOOOOOM", ".MMMMMMMMMMMMMMM", "................",
};

constexpr Art<32> kApplication32 = {
    "................................", "................................",
    "................................", "..KKKKKKKKKKKKKKKKKKKKKKKKKKK...",
    "..KBBBBBBBBBBBBBBBBBBBBBBBBBKM..", "..KBBBBBBBBBBBBBBBBBBBBBBBBBKM..",
    "..KBBBBBBBBBBBBBBBBBBBBBBBBBKM..", "..KBBBBBBBBBBBBBBBBBBBBBBBBBKM..",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..",
    "..KwwwwwwwwwwwwwwwwwwwwwwwwwKM..", "..KKKKKKKKKKKKKKKKKKKKKKKKKKKM..",
    "...MMMMMMMMMMMMMMMMMMMMMMMMMMM..", "................................",
    "................................", "................................",
};

constexpr Art<16> kApplication16 = {
    "................", ".KKKKKKKKKKKKK..", ".KBBBBBBBBBBBKM.", ".KBBBBBBBBBBBKM.",
    ".KKKKKKKKKKKKKM.", ".KwwwwwwwwwwwKM.", ".KwwwwwwwwwwwKM.", ".KwwwwwwwwwwwKM.",
    ".KwwwwwwwwwwwKM.", ".KwwwwwwwwwwwKM.", ".KwwwwwwwwwwwKM.", ".KwwwwwwwwwwwKM.",
    ".KwwwwwwwwwwwKM.", ".KKKKKKKKKKKKKM.", "..MMMMMMMMMMMMM.", "................",
};

// The badge a link wears over the document: an arrow pointing away.
constexpr Art<11> kLinkBadge32 = {
    "KKKKKKKKKKK", "KWWWWWWWWWK", "KWWWBBBBBWK", "KWWWWWBBBWK", "KWWWWBBBBWK", "KWWWBBBWBWK",
    "KWWBBBWWWWK", "KWBBBWWWWWK", "KWBBWWWWWWK", "KWWWWWWWWWK", "KKKKKKKKKKK",
};

constexpr Art<7> kLinkBadge16 = {
    "KKKKKKK", "KWWBBBK", "KWWWBBK", "KWWBWBK", "KWBWWWK", "KWWWWWK", "KKKKKKK",
};

// paint reads art[y][x] for x and y up to N without checking the length of a row, so these
// assertions are what keeps it inside the strings. A new table needs its own assertion here.
static_assert(well_formed(kDocument32) && well_formed(kDocument16));
static_assert(well_formed(kFolder32) && well_formed(kFolder16));
static_assert(well_formed(kApplication32) && well_formed(kApplication16));
static_assert(well_formed(kLinkBadge32) && well_formed(kLinkBadge16));

// Paints art into an icon of side edge with its top-left corner at (left, top);
// transparent pixels of the art leave the icon as it is.
template <size_t N>
void paint(const Art<N>& art, size_t edge, size_t left, size_t top, std::vector<uint8>* icon) {
    // Art that reaches past the right or bottom edge is cut off. The icon must already hold edge *
    // edge bytes, as nothing here checks or changes its size.
    for (size_t y = 0; y < N && top + y < edge; y++)
        for (size_t x = 0; x < N && left + x < edge; x++) {
            // The frame and the paper of a badge are opaque and replace what lies under them; only
            // '.' lets the old pixel through.
            const uint8 index = pixel_index(art[y][x]);
            if (index != kTransparent)
                (*icon)[(top + y) * edge + left + x] = index;
        }
}

// The badge goes in the bottom-left corner, where the document leaves room.
void add_link_badge(icon_size size, std::vector<uint8>* icon) {
    // The large badge covers columns 1 to 11 and rows 20 to 30, so its first pixel is byte 20 * 32
    // + 1 = 641. The small one covers columns 0 to 6 and rows 9 to 15, starting at byte 144.
    if (size == B_LARGE_ICON)
        paint(kLinkBadge32, 32, 1, 20, icon);
    else
        paint(kLinkBadge16, 16, 0, 9, icon);
}

// The values serve as indices into the icon table in Get. A new picture needs a larger array and a
// place in the list there, and a case in draw.
enum class Picture { kDocument, kFolder, kLink, kApplication };

std::vector<uint8> draw(Picture picture, icon_size size) {
    const bool large = size == B_LARGE_ICON;
    const size_t edge = large ? 32 : 16;
    // 1024 bytes for the large icon and 256 for the small one, one byte a pixel.
    std::vector<uint8> icon(edge * edge, kTransparent);
    switch (picture) {
    case Picture::kDocument:
        // The two tables have different types, so the size is chosen between two calls of paint
        // and not between two arguments.
        large ? paint(kDocument32, edge, 0, 0, &icon) : paint(kDocument16, edge, 0, 0, &icon);
        break;
    case Picture::kFolder:
        large ? paint(kFolder32, edge, 0, 0, &icon) : paint(kFolder16, edge, 0, 0, &icon);
        break;
    case Picture::kLink:
        large ? paint(kDocument32, edge, 0, 0, &icon) : paint(kDocument16, edge, 0, 0, &icon);
        // Has to come after the document, which would otherwise paint over the badge.
        add_link_badge(size, &icon);
        break;
    case Picture::kApplication:
        large ? paint(kApplication32, edge, 0, 0, &icon) : paint(kApplication16, edge, 0, 0, &icon);
        break;
    }
    return icon;
}

// Compares whole strings exactly, so the caller must pass the type in lower case; "Text/Plain"
// style spelling is not folded here. When it returns false, *picture has not been set.
bool picture_of(const std::string& lowerType, Picture* picture) {
    // The constants go through mime_lower once, at the first call, so that they are spelled the
    // same way as the argument.
    static const std::string kFile = mime_lower(B_FILE_MIME_TYPE);
    static const std::string kDirectory = mime_lower(B_DIRECTORY_MIME_TYPE);
    static const std::string kSymlink = mime_lower(B_SYMLINK_MIME_TYPE);
    static const std::string kApplication = mime_lower(B_APP_MIME_TYPE);
    if (lowerType == kFile)
        *picture = Picture::kDocument;
    else if (lowerType == kDirectory)
        *picture = Picture::kFolder;
    else if (lowerType == kSymlink)
        *picture = Picture::kLink;
    else if (lowerType == kApplication)
        *picture = Picture::kApplication;
    else
        return false;
    return true;
}

} // namespace

// Tells whether Get knows a picture for the type, without drawing anything; the picture found is
// dropped.
bool GenericIcons::Has(const std::string& lowerType) {
    Picture picture;
    return picture_of(lowerType, &picture);
}

// Changes the caller's pixels in place. The length must be exactly that of the given size, because
// the badge is written at fixed offsets and a shorter buffer would be overrun.
status_t GenericIcons::AddLinkBadge(icon_size size, std::vector<uint8>* data) {
    if (data == nullptr || icon_data_length(size) == 0 || data->size() != icon_data_length(size))
        return B_BAD_VALUE;
    add_link_badge(size, data);
    return B_OK;
}

// A bad size or null pointer is reported before an unknown type, and *data is left alone in both
// cases. On success the caller gets its own copy, which it may change, for instance with
// AddLinkBadge.
status_t GenericIcons::Get(const std::string& lowerType, icon_size size, std::vector<uint8>* data) {
    if (data == nullptr || icon_data_length(size) == 0)
        return B_BAD_VALUE;
    Picture picture;
    if (!picture_of(lowerType, &picture))
        return B_ENTRY_NOT_FOUND;
    // Drawn once; a listing asks for these for nearly every row.
    static const auto kIcons = [] {
        std::array<std::array<std::vector<uint8>, 2>, 4> icons;
        // Runs inside the initializer of a static, so threads that arrive together wait for one
        // drawing and later calls only read the table.
        for (Picture each :
             {Picture::kDocument, Picture::kFolder, Picture::kLink, Picture::kApplication}) {
            // Slot 0 is the mini icon and slot 1 the large one, the order that the lookup below
            // relies on.
            icons[static_cast<size_t>(each)][0] = draw(each, B_MINI_ICON);
            icons[static_cast<size_t>(each)][1] = draw(each, B_LARGE_ICON);
        }
        return icons;
    }();
    *data = kIcons[static_cast<size_t>(picture)][size == B_LARGE_ICON ? 1 : 0];
    return B_OK;
}

} // namespace BPrivate
