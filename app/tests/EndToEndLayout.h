// Where things are in a capture of the browser window, found from what the
// program draws rather than from fixed pixels: the menu bar's titles are the
// words of its text line; the header bar is the first band framed by dark
// lines above and below with at least three dark vertical lines between them
// (the heads' left edges); rows follow the header at the pitch of the light
// line under each row, and their cells lie under the heads; the status line
// is the band between the menu bar and the header; the pane's status strip
// sits at the bottom left of the pane. Coordinates are the window's; the
// layout keeps its own copy of the capture.
#pragma once

#include <vector>

#include "EndToEndCapture.h"

namespace end_to_end {

class EndToEndLayout {
public:
    explicit EndToEndLayout(const EndToEndCapture& window);

    // The words of the menu bar: the application's icon, then the titles.
    const std::vector<Box>& MenuTitles() const { return fTitles; }

    bool HasHeader() const { return fHeader.IsValid(); }
    const Box& Header() const { return fHeader; }
    // One head per column shown, and the blank rest of the bar when the
    // columns end before it.
    int CountHeads() const { return int(fBorders.size()); }
    Box Head(int index) const;
    // The title drawn in a head, empty for none.
    Ink TitleOf(int index) const;

    int CountRows() const { return fRowCount; }
    Box Row(int index) const;
    Box Cell(int row, int head) const;
    // The latch and the icon in a row's first cell: the latch is the ink
    // left of the icon, absent (invalid) when the row has none.
    Box Latch(int row) const;
    Box Icon(int row) const;
    bool IsFolderIcon(int row) const;
    // Rows drawn with the selection's dark background.
    std::vector<int> SelectedRows() const;
    // Every row's name, as ink.
    std::vector<Ink> Names() const;

    Box StatusLine() const;
    // How many pixels of the status line are drawn in the red of messages.
    int MessagePixels() const;
    // Where those pixels are: the message's extent.
    Box MessageBounds() const;
    Box StatusStrip() const;

    // The text lines of a menu window's capture, one per item, separators
    // left out.
    static std::vector<Box> MenuItems(const EndToEndCapture& menu);

private:
    void FindMenuBar();
    void FindHeader();
    void FindRows();
    std::vector<Box> IconCellInk(int row) const;

    EndToEndCapture fWindow;
    std::vector<Box> fTitles;
    int fMenuBottom = 0;
    Box fHeader;
    std::vector<int> fBorders;
    int fRowPitch = 0;
    int fRowCount = 0;
};

} // namespace end_to_end
