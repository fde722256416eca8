// Type codes of the translation kit and the header of its bitmap stream.
//
// Every image translator reads or writes the common bitmap format
// B_TRANSLATOR_BITMAP: a TranslatorBitmap header, all fields big-endian,
// followed by dataSize bytes of pixels (rowBytes per row, top row first) in
// colorSpace. The header is stored big-endian whatever the host, so that a
// stream can be kept in a file and read back anywhere.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

inline constexpr uint32 B_TRANSLATOR_ANY_TYPE = 0;
// The group and the format of the common bitmap format.
inline constexpr uint32 B_TRANSLATOR_BITMAP = 'bits';

// Image formats the built-in translators read (and, for JPEG, write).
inline constexpr uint32 B_JPEG_FORMAT = 'JPEG';
inline constexpr uint32 B_PNG_FORMAT = 'PNG ';
inline constexpr uint32 B_GIF_FORMAT = 'GIF ';
inline constexpr uint32 B_WEBP_FORMAT = 'WEBP';

struct TranslatorBitmap {
    uint32 magic; // B_TRANSLATOR_BITMAP
    BRect bounds; // in a stream: four big-endian floats, left, top, right, bottom
    uint32 rowBytes;
    color_space colors;
    uint32 dataSize;
};

// The header's size in a stream: 8 fields of 4 bytes.
inline constexpr size_t B_TRANSLATOR_BITMAP_HEADER_SIZE = 32;

// Options read from an ioExtension message. Quality of a JPEG that is
// written: int32 1 to 100 (default 90).
inline constexpr char B_TRANSLATOR_EXT_JPEG_QUALITY[] = "jpeg:quality";
// Decoding for a small picture: int32; a JPEG may come back reduced by a DCT
// scale as long as its shorter side keeps at least this many pixels (full
// size when the image's shorter side is no longer than that). The full size of
// the image is put back in the message as int32 B_TRANSLATOR_EXT_FULL_WIDTH and
// B_TRANSLATOR_EXT_FULL_HEIGHT.
inline constexpr char B_TRANSLATOR_EXT_MIN_EDGE[] = "corvane:min_edge";
inline constexpr char B_TRANSLATOR_EXT_FULL_WIDTH[] = "corvane:full_width";
inline constexpr char B_TRANSLATOR_EXT_FULL_HEIGHT[] = "corvane:full_height";
