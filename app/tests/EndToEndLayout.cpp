/*
 * Reads the browser's window back from its pixels: it finds the menu words, the header bar and the
 * row spacing, then turns row and column numbers into boxes. The constructor runs its three
 * searches in a fixed order, because the header is sought below the menu line and the rows are
 * measured from the header's bottom and outer borders. The other methods work from those results
 * and the same capture, so a layout describes one moment and must be rebuilt once the screen
 * changes. Rows or heads out of range give an empty Box, which callers detect with IsValid.
 */
#include "EndToEndLayout.h"

#include <algorithm>

namespace end_to_end {

namespace {

// The frame lines of the header bar are dark; its heads are at least this
// tall and at most this tall.
constexpr int kDarkLine = 140;
constexpr int kMinHeaderHeight = 12;
constexpr int kMaxHeaderHeight = 34;
constexpr int kMinHeaderWidth = 60;
// The line under each row is nearly white.
constexpr int kRowLine = 240;
constexpr int kMaxRowPitch = 60;
// Room at the bottom of the window for the scroll bar and the strip.
constexpr int kStripHeight = 16;
// Words of the menu bar are this far apart at least; letters are closer.
constexpr int kWordGap = 6;
// A latch is smaller than an icon.
constexpr int kMaxLatchSide = 11;

// The gap between red and blue rejects dull tones: 240, 192, 64 passes, while 150, 110, 90 fails
// because its gap is only 60.
bool IsYellow(uint32_t colour) {
    const int r = int((colour >> 16) & 0xff);
    const int g = int((colour >> 8) & 0xff);
    const int b = int(colour & 0xff);
    return r >= 150 && g >= 110 && b <= 100 && r - b >= 80;
}

// Greys fail at any brightness because their channels are equal. Softened edges of red text still
// count: 255, 180, 180 passes with a gap of 75.
bool IsMessageRed(uint32_t colour) {
    const int r = int((colour >> 16) & 0xff);
    const int g = int((colour >> 8) & 0xff);
    const int b = int(colour & 0xff);
    return r >= 100 && r - g >= 50 && r - b >= 50;
}

} // namespace

EndToEndLayout::EndToEndLayout(const EndToEndCapture& window) : fWindow(window) {
    if (fWindow.IsEmpty())
        return;
    FindMenuBar();
    FindHeader();
    FindRows();
}

void EndToEndLayout::FindMenuBar() {
    const Box top{0, 0, fWindow.Width() - 1, std::min(30, fWindow.Height() - 1)};
    const std::vector<Box> lines = fWindow.InkLines(top.Inset(1, 1), 3);
    if (lines.empty())
        return;
    // Takes its height from the first line of ink but nearly the full window width, so that every
    // word on that line is split out.
    const Box line{1, lines.front().top, fWindow.Width() - 2, lines.front().bottom};
    fTitles = fWindow.InkColumns(line, kWordGap);
    fMenuBottom = line.bottom + 4;
}

void EndToEndLayout::FindHeader() {
    const int width = fWindow.Width();
    const int height = fWindow.Height();
    for (int y0 = fMenuBottom; y0 + kMinHeaderHeight < height; y0++) {
        int x = 0;
        while (x < width) {
            const uint32_t colour = fWindow.At(x, y0);
            int end = x;
            while (end + 1 < width && fWindow.At(end + 1, y0) == colour)
                end++;
            const int x0 = x;
            x = end + 1;
            if (Luminance(colour) >= kDarkLine || end - x0 + 1 < kMinHeaderWidth)
                continue;
            for (int y1 = y0 + kMinHeaderHeight; y1 <= y0 + kMaxHeaderHeight && y1 < height; y1++) {
                int same = 0;
                for (int i = x0; i <= end; i++)
                    same += fWindow.At(i, y1) == colour ? 1 : 0;
                // Nine tenths of the run is enough: a run of 100 pixels needs 90 of the same
                // colour below it.
                if (same * 10 < (end - x0 + 1) * 9)
                    continue;
                std::vector<int> borders;
                for (int i = x0; i <= end; i++) {
                    bool full = true;
                    for (int y = y0; y <= y1 && full; y++)
                        full = fWindow.At(i, y) == colour;
                    // Adjacent columns of a thick line count once: with 50 recorded, column 51 is
                    // skipped.
                    if (full && (borders.empty() || borders.back() + 1 < i))
                        borders.push_back(i);
                }
                // Fewer than three upright lines means a plain frame rather than a divided header,
                // so the search goes on.
                if (borders.size() >= 3) {
                    fHeader = {x0, y0, end, y1};
                    fBorders = std::move(borders);
                    return;
                }
            }
        }
    }
}

void EndToEndLayout::FindRows() {
    if (!HasHeader())
        return;
    const int left = fBorders.front() + 1;
    const int right = fBorders.back() - 1;
    const int top = fHeader.bottom + 1;
    const int last = fWindow.Height() - kStripHeight;
    auto isRowLine = [&](int y) {
        // Keeps At inside the window, and also ends the row count below when it reaches the bottom
        // strip.
        if (y >= last || right <= left)
            return false;
        const uint32_t colour = fWindow.At(left, y);
        if (Luminance(colour) < kRowLine)
            return false;
        int same = 0;
        for (int x = left; x <= right; x++)
            same += fWindow.At(x, y) == colour ? 1 : 0;
        return same * 10 >= (right - left + 1) * 9;
    };
    for (int y = top; y < top + kMaxRowPitch; y++) {
        if (isRowLine(y)) {
            // The pitch includes the line itself: with top at 100 and the first line at 121 it is
            // 22.
            fRowPitch = y - top + 1;
            break;
        }
    }
    // A light line directly under the header would give a pitch of 1, which is no row.
    if (fRowPitch < 4)
        return;
    // Tests the line that closes the next row: 121, 143, 165 in the same example. The first one
    // missing ends the count, so a row cut off at the bottom is left out.
    while (isRowLine(top + (fRowCount + 1) * fRowPitch - 1))
        fRowCount++;
}

Box EndToEndLayout::Head(int index) const {
    if (index < 0 || index >= CountHeads())
        return {};
    const int right = index + 1 < CountHeads() ? fBorders[size_t(index + 1)] : fHeader.right;
    return {fBorders[size_t(index)], fHeader.top, right, fHeader.bottom};
}

Ink EndToEndLayout::TitleOf(int index) const {
    const Box head = Head(index);
    if (!head.IsValid())
        return {};
    // Inside the frame lines and their light inner edges.
    return fWindow.InkOf(head.Inset(3, 3));
}

Box EndToEndLayout::Row(int index) const {
    if (index < 0 || index >= fRowCount)
        return {};
    const int top = fHeader.bottom + 1 + index * fRowPitch;
    // Stops one pixel above the closing line: with a pitch of 22, a row starting at 144 ends at
    // 164, and its line is at 165.
    return {fBorders.front(), top, fHeader.right, top + fRowPitch - 2};
}

Box EndToEndLayout::Cell(int row, int head) const {
    const Box line = Row(row);
    const Box column = Head(head);
    if (!line.IsValid() || !column.IsValid())
        return {};
    return {column.left + 1, line.top, column.right - 1, line.bottom};
}

std::vector<Box> EndToEndLayout::IconCellInk(int row) const {
    const Box line = Row(row);
    if (!line.IsValid() || CountHeads() < 3)
        return {};
    // The first two cells: deeper levels push the icon into the name's.
    const Box cells{line.left + 1, line.top, Head(2).left - 1, line.bottom};
    return fWindow.InkColumns(cells, 2);
}

Box EndToEndLayout::Latch(int row) const {
    const std::vector<Box> ink = IconCellInk(row);
    // A latch has an icon after it, so a single piece of ink is taken as the icon, however small.
    if (ink.size() < 2)
        return {};
    const Box& first = ink.front();
    if (first.Width() > kMaxLatchSide || first.Height() > kMaxLatchSide)
        return {};
    return first;
}

Box EndToEndLayout::Icon(int row) const {
    const std::vector<Box> ink = IconCellInk(row);
    if (ink.empty())
        return {};
    // A valid latch implies at least two pieces of ink, so the second one exists.
    return Latch(row).IsValid() ? ink[1] : ink[0];
}

bool EndToEndLayout::IsFolderIcon(int row) const {
    const Box icon = Icon(row);
    return icon.IsValid() && fWindow.Count(icon, IsYellow) >= 15;
}

// A row counts as selected when the background of its name cell is dark. Rows come out in
// ascending order, so tests can compare the list directly.
std::vector<int> EndToEndLayout::SelectedRows() const {
    std::vector<int> selected;
    for (int row = 0; row < fRowCount; row++) {
        if (Luminance(fWindow.Background(Cell(row, 1))) < 150)
            selected.push_back(row);
    }
    return selected;
}

std::vector<Ink> EndToEndLayout::Names() const {
    std::vector<Ink> names;
    for (int row = 0; row < fRowCount; row++)
        names.push_back(fWindow.InkOf(Cell(row, 1).Inset(1, 0)));
    return names;
}

Box EndToEndLayout::StatusLine() const {
    // Without a header to end it, the status area is taken to reach a third of the way down the
    // window.
    const int bottom = HasHeader() ? fHeader.top - 1 : fWindow.Height() / 3;
    return {0, fMenuBottom + 1, fWindow.Width() - 1, bottom};
}

int EndToEndLayout::MessagePixels() const {
    return fWindow.Count(StatusLine(), IsMessageRed);
}

Box EndToEndLayout::MessageBounds() const {
    const Box line = fWindow.Clip(StatusLine());
    // Starts inside out, so the first red pixel sets all four sides. If none is found the box
    // stays invalid and an empty one is returned.
    Box found{line.right + 1, line.bottom + 1, line.left - 1, line.top - 1};
    for (int y = line.top; y <= line.bottom; y++) {
        for (int x = line.left; x <= line.right; x++) {
            if (IsMessageRed(fWindow.At(x, y))) {
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        }
    }
    return found.IsValid() ? found : Box{};
}

Box EndToEndLayout::StatusStrip() const {
    if (!HasHeader())
        return {};
    const int left = fBorders.front() + 1;
    // Lies within the space that FindRows keeps free of rows: in a window 600 pixels high it spans
    // 585 to 597.
    return {left, fWindow.Height() - kStripHeight + 1, left + 44, fWindow.Height() - 3};
}

std::vector<Box> EndToEndLayout::MenuItems(const EndToEndCapture& menu) {
    if (menu.IsEmpty())
        return {};
    // The inset keeps the menu's own frame from being read as ink.
    return menu.InkLines(menu.Bounds().Inset(3, 2), 3, 40);
}

} // namespace end_to_end
