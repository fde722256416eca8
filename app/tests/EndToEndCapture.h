// A picture of part of the X screen as the end-to-end tests see it: pixels
// as 0xRRGGBB, read from the root window, so menus and other windows over the
// browser are in it just as a user sees them. Regions of captures are
// compared with regions of other captures of the same run, never with stored
// pictures: what is asked of a region is its background, its "ink" (the
// pixels that stand out from that background, cut to their bounding box:
// how a text or an icon looks wherever it is drawn) and how its ink falls
// into lines and words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace end_to_end {

// A rectangle of pixels, edges included.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    bool IsValid() const { return right >= left && bottom >= top; }
    int CenterX() const { return (left + right) / 2; }
    int CenterY() const { return (top + bottom) / 2; }
    Box Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Box Inset(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
    bool operator==(const Box&) const = default;
};

// The pixels of a region that stand out from its background, cut to their
// bounding box.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    bool IsEmpty() const { return width == 0 || height == 0; }
    int Count() const;
};

// Whether two inks show the same thing: the same size within a pixel and
// few differing pixels (anti-aliasing over another background differs a
// little).
bool SameInk(const Ink& a, const Ink& b);

int Luminance(uint32_t colour);
// The largest difference of one channel between two colours.
int ColourDistance(uint32_t a, uint32_t b);

class EndToEndCapture {
public:
    EndToEndCapture() = default;
    EndToEndCapture(int width, int height, std::vector<uint32_t> pixels);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    Box Bounds() const { return {0, 0, fWidth - 1, fHeight - 1}; }
    bool IsEmpty() const { return fPixels.empty(); }
    uint32_t At(int x, int y) const { return fPixels[size_t(y) * size_t(fWidth) + size_t(x)]; }
    bool operator==(const EndToEndCapture&) const = default;

    // The part of box inside the capture.
    Box Clip(Box box) const;
    EndToEndCapture Crop(Box box) const;

    // The most common colour of the region.
    uint32_t Background(Box box) const;
    // The pixels farther than threshold from the region's background.
    Box InkBounds(Box box, int threshold = kInkThreshold) const;
    Ink InkOf(Box box, int threshold = kInkThreshold) const;
    // The region's ink split into runs of columns (words, icons) that at
    // least `gap` blank columns keep apart.
    std::vector<Box> InkColumns(Box box, int gap, int threshold = kInkThreshold) const;
    // The region's ink split into runs of rows (text lines), leaving out
    // rows whose ink spans nearly the whole width (separator lines).
    std::vector<Box> InkLines(Box box, int gap, int threshold = kInkThreshold) const;
    // How many pixels of the region satisfy the test.
    template <typename Test> int Count(Box box, Test test) const {
        box = Clip(box);
        int count = 0;
        for (int y = box.top; y <= box.bottom; y++) {
            for (int x = box.left; x <= box.right; x++) {
                if (test(At(x, y)))
                    count++;
            }
        }
        return count;
    }

    bool SavePng(const std::string& path) const;

    static constexpr int kInkThreshold = 60;

private:
    int fWidth = 0;
    int fHeight = 0;
    std::vector<uint32_t> fPixels;
};

} // namespace end_to_end
