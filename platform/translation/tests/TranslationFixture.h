// Small pictures made in the tests with the formats' own encoders, and the
// scratch files to hold them.
#pragma once

#include <Bitmap.h>
#include <SupportDefs.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8>;

// A colour of the test pattern at (x, y): red grows to the right, green
// downwards, blue is fixed.
struct Pixel {
    uint8 r, g, b, a;
};
Pixel pattern_pixel(int32 x, int32 y, int32 width, int32 height);

// A baseline JPEG of the pattern (3 components), or greyscale.
Bytes make_jpeg(int32 width, int32 height, int32 quality = 95, bool gray = false,
                bool progressive = false);

// A PNG of the given libpng colour type and bit depth, pixels from pixel(x, y)
// (8-bit values; grey is taken from r; palette images use the palette
// indexes of pixel.r and store the palette with tRNS when alpha varies).
struct PngSpec {
    int32 width = 8;
    int32 height = 6;
    int colorType = 2; // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
};
Bytes make_png(const PngSpec& spec, Pixel (*pixel)(int32 x, int32 y));

// A GIF: a screen, one or more frames of palette indexes, an optional
// transparent index for the first frame.
struct GifFrame {
    int32 left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<uint8> indexes; // width * height
};
Bytes make_gif(int32 screenWidth, int32 screenHeight, const std::vector<Pixel>& palette,
               const std::vector<GifFrame>& frames, int transparentIndex = -1);

// A still WebP of BGRA pixels: lossless keeps them exactly.
Bytes make_webp(int32 width, int32 height, bool lossless, bool alpha,
                Pixel (*pixel)(int32 x, int32 y));
// An animated WebP whose frames are lossless pictures of one colour each,
// each covering the whole canvas.
Bytes make_animated_webp(int32 width, int32 height, const std::vector<Pixel>& frameColors);

// Writes bytes to a new file under the test's temporary folder; its path.
std::string write_scratch(const std::string& name, const Bytes& bytes);

// The B, G, R, A bytes of a B_RGB32/B_RGBA32 bitmap at (x, y).
Pixel pixel_at(const BBitmap& bitmap, int32 x, int32 y);
