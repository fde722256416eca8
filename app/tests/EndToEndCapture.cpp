/*
 * Finds and compares what stands out in a picture held as one row-by-row vector of pixels. The
 * region queries clip their box to the picture, take its most common colour as background and
 * treat pixels farther from it than a threshold as ink. InkOf turns that into a bitmap for
 * SameInk, while InkColumns and InkLines mark the inked columns or rows, group them with Runs and
 * trim each group with InkBounds. No query changes the capture, so they can be called in any
 * order.
 */
#include "EndToEndCapture.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace end_to_end {

namespace {

// Inks may differ in this share of their pixels and still show the same.
constexpr double kInkTolerance = 0.06;
// A row whose ink covers this share of the width is a line, not text.
constexpr double kLineShare = 0.75;

// Runs of true values that at least `gap` false ones keep apart, as
// [first, last] index pairs.
std::vector<std::pair<int, int>> Runs(const std::vector<bool>& marks, int gap) {
    std::vector<std::pair<int, int>> runs;
    // Starting at `gap` lets the first mark open a run wherever it falls. With gap 2, the marks 1
    // 0 1 0 0 1 give [0,2] and [5,5]: one blank is bridged, two split.
    int blank = gap;
    for (int i = 0; i < int(marks.size()); i++) {
        if (!marks[size_t(i)]) {
            blank++;
            continue;
        }
        if (blank >= gap || runs.empty())
            runs.emplace_back(i, i);
        else
            runs.back().second = i;
        blank = 0;
    }
    return runs;
}

} // namespace

int Ink::Count() const {
    return int(std::count(bits.begin(), bits.end(), uint8_t(1)));
}

bool SameInk(const Ink& a, const Ink& b) {
    // An empty ink matches only another empty one; without this test, a tiny ink could pass as
    // equal to nothing through the tolerance below.
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
        return false;
    const int width = std::max(a.width, b.width);
    const int height = std::max(a.height, b.height);
    // Both inks are laid over each other from their top left corners. A column or row that only
    // the larger one has reads as blank in the smaller, which also keeps the index inside its
    // bits.
    auto bit = [](const Ink& ink, int x, int y) {
        return x < ink.width && y < ink.height && ink.bits[size_t(y * ink.width + x)] != 0;
    };
    int differing = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (bit(a, x, y) != bit(b, x, y))
                differing++;
        }
    }
    // The allowance grows with the fuller ink: 110 set pixels allow int(6.6) + 1 = 7 differences.
    // The added 1 leaves small inks, whose share rounds down to 0, one pixel of slack.
    return differing <= int(kInkTolerance * std::max(a.Count(), b.Count())) + 1;
}

int Luminance(uint32_t colour) {
    const int r = int((colour >> 16) & 0xff);
    const int g = int((colour >> 8) & 0xff);
    const int b = int(colour & 0xff);
    // The weights add up to 1000, so the result stays within 0 to 255, and white gives exactly
    // 255.
    return (r * 299 + g * 587 + b * 114) / 1000;
}

int ColourDistance(uint32_t a, uint32_t b) {
    int distance = 0;
    // Visits blue, green and red in turn; the top byte is ignored. 0x102030 against 0x142010
    // differs by 32, 0 and 4, so the distance is 32.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
        distance = std::max(distance, d);
    }
    return distance;
}

// Expects width * height pixels, row after row from the top: At() computes its index from the
// width and checks no bounds.
EndToEndCapture::EndToEndCapture(int width, int height, std::vector<uint32_t> pixels)
    : fWidth(width), fHeight(height), fPixels(std::move(pixels)) {}

// A box wholly outside the capture comes back inverted, so IsValid() must be checked before its
// width or height is used as a size.
Box EndToEndCapture::Clip(Box box) const {
    return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, fWidth - 1),
            std::min(box.bottom, fHeight - 1)};
}

EndToEndCapture EndToEndCapture::Crop(Box box) const {
    box = Clip(box);
    if (!box.IsValid())
        return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(box.Width()) * size_t(box.Height()));
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++)
            pixels.push_back(At(x, y));
    }
    return EndToEndCapture(box.Width(), box.Height(), std::move(pixels));
}

uint32_t EndToEndCapture::Background(Box box) const {
    box = Clip(box);
    std::unordered_map<uint32_t, int> counts;
    uint32_t best = 0;
    int bestCount = 0;
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++) {
            const int count = ++counts[At(x, y)];
            // Being strictly greater, the first colour to reach the highest count wins a tie,
            // which keeps the result the same from call to call. A box without pixels gives 0.
            if (count > bestCount) {
                bestCount = count;
                best = At(x, y);
            }
        }
    }
    return best;
}

Box EndToEndCapture::InkBounds(Box box, int threshold) const {
    box = Clip(box);
    const uint32_t background = Background(box);
    // Starts inside out, so the first ink pixel sets all four edges and later ones only widen
    // them. If a valid box holds no ink, the result is the default empty Box.
    Box ink{box.right + 1, box.bottom + 1, box.left - 1, box.top - 1};
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++) {
            if (ColourDistance(At(x, y), background) > threshold) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink.IsValid() ? ink : Box{};
}

Ink EndToEndCapture::InkOf(Box box, int threshold) const {
    box = Clip(box);
    // Taken from the whole box, as InkBounds does, so that bits and bounds agree. Within the tight
    // bounds a dense shape could itself be the most common colour and turn into background.
    const uint32_t background = Background(box);
    const Box bounds = InkBounds(box, threshold);
    Ink ink;
    if (!bounds.IsValid())
        return ink;
    ink.width = bounds.Width();
    ink.height = bounds.Height();
    ink.bits.assign(size_t(ink.width) * size_t(ink.height), 0);
    for (int y = bounds.top; y <= bounds.bottom; y++) {
        for (int x = bounds.left; x <= bounds.right; x++) {
            if (ColourDistance(At(x, y), background) > threshold)
                ink.bits[size_t((y - bounds.top) * ink.width + (x - bounds.left))] = 1;
        }
    }
    return ink;
}

std::vector<Box> EndToEndCapture::InkColumns(Box box, int gap, int threshold) const {
    box = Clip(box);
    std::vector<Box> found;
    if (!box.IsValid())
        return found;
    const uint32_t background = Background(box);
    std::vector<bool> marks(size_t(box.Width()), false);
    for (int x = box.left; x <= box.right; x++) {
        // The loop condition ends a column at its first ink pixel, since one is enough to mark it.
        for (int y = box.top; y <= box.bottom && !marks[size_t(x - box.left)]; y++)
            marks[size_t(x - box.left)] = ColourDistance(At(x, y), background) > threshold;
    }
    for (const auto& [first, last] : Runs(marks, gap)) {
        // InkBounds judges the run by the run's own background, not the region's. A run filled
        // with a single colour therefore has no ink of its own and keeps the full height of the
        // region.
        Box run{box.left + first, box.top, box.left + last, box.bottom};
        // Each word's own top and bottom.
        if (const Box ink = InkBounds(run, threshold); ink.IsValid()) {
            run.top = ink.top;
            run.bottom = ink.bottom;
        }
        found.push_back(run);
    }
    return found;
}

std::vector<Box> EndToEndCapture::InkLines(Box box, int gap, int threshold) const {
    box = Clip(box);
    std::vector<Box> found;
    if (!box.IsValid())
        return found;
    const uint32_t background = Background(box);
    std::vector<bool> marks(size_t(box.Height()), false);
    for (int y = box.top; y <= box.bottom; y++) {
        int inked = 0;
        for (int x = box.left; x <= box.right; x++) {
            if (ColourDistance(At(x, y), background) > threshold)
                inked++;
        }
        // A row left out as a line counts as blank and so helps to separate the text above and
        // below it. In a region 100 pixels wide, 74 inked pixels still make text and 75 make a
        // line.
        marks[size_t(y - box.top)] = inked > 0 && inked < int(kLineShare * box.Width());
    }
    for (const auto& [first, last] : Runs(marks, gap)) {
        Box line{box.left, box.top + first, box.right, box.top + last};
        const Box ink = InkBounds(line, threshold);
        if (ink.IsValid()) {
            line.left = ink.left;
            line.right = ink.right;
        }
        found.push_back(line);
    }
    return found;
}

bool EndToEndCapture::SavePng(const std::string& path) const {
    if (fPixels.empty())
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(fPixels.size() * 3);
    for (const uint32_t pixel : fPixels) {
        // Red, green, blue, as PNG_FORMAT_RGB expects; the casts drop the higher bits. Rows follow
        // each other without padding, hence the stride of fWidth * 3 below.
        bytes.push_back(uint8_t(pixel >> 16));
        bytes.push_back(uint8_t(pixel >> 8));
        bytes.push_back(uint8_t(pixel));
    }
    // libpng's simplified API needs the structure zeroed and its version set before the write
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(fWidth);
    image.height = png_uint_32(fHeight);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), fWidth * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

} // namespace end_to_end
