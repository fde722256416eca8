// GenericIcons: the icons the system itself has for the generic types.
//
// A fresh MIME database holds no icons, yet every entry a browser lists must
// show one, so the plain file, the folder, the link and the application types
// answer an icon whenever the database has none of its own for them (an icon
// stored for the type always wins). The icons are small pixel art kept as text in the
// source, one character a pixel, decoded once into the raw B_CMAP8 icon form:
// indices of the system palette (a 6x6x6 colour cube at 0..215, a ramp of
// greys from 8 to 248 in steps of 8 at 216..246, a few interface colours at
// 247..254, and 255 transparent).
#pragma once

#include <Mime.h>

#include <string>
#include <vector>

namespace BPrivate {

class GenericIcons {
public:
    // True for the types that have a built-in icon; lowerType in lower case.
    static bool Has(const std::string& lowerType);
    // The icon of lowerType at size (icon_data_length(size) bytes).
    // B_ENTRY_NOT_FOUND for other types, B_BAD_VALUE for a bad size or NULL.
    static status_t Get(const std::string& lowerType, icon_size size, std::vector<uint8>* data);
    // Paints the badge the link icon wears over an icon of size, in the same
    // corner: a link to anything shows what it leads to, marked as a link.
    // B_BAD_VALUE for a bad size or an icon of another length.
    static status_t AddLinkBadge(icon_size size, std::vector<uint8>* data);
};

} // namespace BPrivate
