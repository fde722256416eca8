// The browser's list as a user meets it: rows and icons, sorting by a
// title click, the columns of the header bar, latches, opening folders and
// the keyboard.
#include "EndToEnd.h"

#include <algorithm>

namespace end_to_end {
namespace {

using EndToEndList = EndToEnd;

// How many pixels a head's border may lie from where a drag should have put it and still match in
// Near: for an expected 340, 337 to 343 pass and 344 does not.
constexpr int kBorderTolerance = 3;

// Takes its own copy, so the caller's list keeps its order and can be compared again once the rows
// are turned back.
std::vector<Ink> Reversed(std::vector<Ink> names) {
    std::reverse(names.begin(), names.end());
    return names;
}

// Heads without a title are skipped, so a place in the result is not a head's index. Use it to
// look for a title's ink or to count titles, and TitleOf when the position matters.
std::vector<Ink> Titles(const EndToEndLayout& layout) {
    std::vector<Ink> titles;
    for (int head = 0; head < layout.CountHeads(); head++) {
        Ink title = layout.TitleOf(head);
        if (!title.IsEmpty())
            titles.push_back(std::move(title));
    }
    return titles;
}

bool Near(int a, int b) {
    return std::abs(a - b) <= kBorderTolerance;
}

TEST_F(EndToEndList, ShowsEveryEntryWithTheIconOfItsKind) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    Keep("opened", look);
    const EndToEndLayout layout(look.window);
    EXPECT_EQ(Title(), Session().Fixture());
    // Stops the scenario on a wrong count, because the loops below index names and rows up to
    // kFixtureRows and would read past the end of a shorter list.
    ASSERT_EQ(layout.CountRows(), kFixtureRows);
    const std::vector<Ink> names = layout.Names();
    for (int row = 0; row < kFixtureRows; row++) {
        EXPECT_FALSE(names[size_t(row)].IsEmpty()) << "row " << row;
        EXPECT_TRUE(layout.Icon(row).IsValid()) << "row " << row;
        // Compares with the rows above only, so each pair is checked once: row 3 against 0, 1 and
        // 2. The sorting scenario finds a row by its name's ink, which works only while no two
        // names look alike.
        for (int other = 0; other < row; other++)
            EXPECT_FALSE(SameInk(names[size_t(row)], names[size_t(other)])) << row << " " << other;
    }
    for (int row = 0; row < kFixtureRows; row++) {
        // One flag drives both checks: a folder has the folder icon and a latch, and every other
        // row must have neither.
        const bool folder = row == kArchiveRow || row == kLockedRow || row == kPicturesRow;
        EXPECT_EQ(layout.IsFolderIcon(row), folder) << "row " << row;
        EXPECT_EQ(layout.Latch(row).IsValid(), folder) << "row " << row;
    }
}

TEST_F(EndToEndList, ALinkShowsTheLinkIconNotTheDocumentIcon) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    Keep("opened", look);
    const EndToEndLayout layout(look.window);
    ASSERT_EQ(layout.CountRows(), kFixtureRows);
    // The icon cell of a plain document, kept as the reference. The comparison is pixel by pixel
    // over the whole cell, so the other documents are checked first: only when their cells equal
    // this one does a difference in the link's cell point to its icon rather than its row.
    const EndToEndCapture document = look.window.Crop(layout.Cell(kNotesRow, kIconHead));
    for (const int row : {int(kHiddenRow), int(kCafeRow)})
        EXPECT_EQ(look.window.Crop(layout.Cell(row, kIconHead)), document) << "row " << row;
    const EndToEndCapture link = look.window.Crop(layout.Cell(kShortcutRow, kIconHead));
    EXPECT_FALSE(link == document) << "the link is drawn with the document icon";
    EXPECT_FALSE(layout.IsFolderIcon(kShortcutRow));
}

TEST_F(EndToEndList, ClickingATitleSortsByItAndClickingAgainReverses) {
    if (!OpenBrowser())
        return;
    Look look = Settled();
    const EndToEndLayout opened(look.window);
    // Names, titles and heads are all measured before the first click. The later waits compare
    // against this state, and the clicks reuse these boxes because sorting leaves the columns
    // where they are.
    const std::vector<Ink> byName = opened.Names();
    const Ink nameTitle = opened.TitleOf(kNameHead);
    const Ink sizeTitle = opened.TitleOf(kSizeHead);
    const Box nameHead = opened.Head(kNameHead);
    const Box sizeHead = opened.Head(kSizeHead);

    // The window opens sorted by name, so the first click on that title already reverses the order
    // and the second restores it.
    Click(nameHead.CenterX(), nameHead.CenterY());
    ASSERT_TRUE(WaitFor("the rows in reverse order of name",
                        [&](const auto&, const EndToEndLayout& layout) {
                            // The whole list has to turn round, folders included; folders kept
                            // together at the top would not match.
                            return SameNames(layout.Names(), Reversed(byName));
                        }));
    Click(nameHead.CenterX(), nameHead.CenterY());
    ASSERT_TRUE(
        WaitFor("the rows in order of name again", [&](const auto&, const EndToEndLayout& layout) {
            return SameNames(layout.Names(), byName);
        }));

    // By size: the files (whose sizes differ) come in order of size, one
    // way or the other, and the title of the sorting column changes look.
    const std::vector<int> filesBySize = {kHiddenRow, kShortcutRow, kCafeRow, kNotesRow, kPhotoRow};
    // Gives, for each file from filesBySize, the row where it now stands, or a negative number
    // when its name is not found. Folders are left out, so they may stand between the files:
    // places 0, 2, 3, 5 and 6 still count as in order.
    auto fileOrder = [&](const EndToEndLayout& layout) {
        std::vector<int> places;
        const std::vector<Ink> names = layout.Names();
        for (const int row : filesBySize)
            places.push_back(IndexOf(names, byName[size_t(row)]));
        return places;
    };
    // Rows must strictly rise and all be found. After sorting, a missing file's negative place can
    // only be at the front, so testing the front is enough. {1, 3, 4, 6, 7} passes, {-1, 3, 4, 6,
    // 7} fails on its front, and {1, 3, 3, 6, 7} fails on the repeated row.
    auto ascending = [](const std::vector<int>& places) {
        return places.front() >= 0 && std::is_sorted(places.begin(), places.end()) &&
               std::adjacent_find(places.begin(), places.end()) == places.end();
    };
    // Written inside the wait below, so it keeps the direction seen in the layout that ended it.
    // The last step needs it to ask for the opposite direction.
    bool sizeAscending = false;
    Click(sizeHead.CenterX(), sizeHead.CenterY());
    ASSERT_TRUE(WaitFor("the files in order of size", [&](const auto&, const EndToEndLayout& l) {
        std::vector<int> places = fileOrder(l);
        sizeAscending = ascending(places);
        // A falling order is tested as a rising one read backwards: {7, 6, 4, 3, 1} becomes {1, 3,
        // 4, 6, 7}.
        std::reverse(places.begin(), places.end());
        return sizeAscending || ascending(places);
    }));
    look = Settled();
    Keep("by size", look);
    const EndToEndLayout bySize(look.window);
    // Both titles are compared with their look when the window opened: Size has become the sorting
    // column and Name has stopped being it, so each must have changed.
    EXPECT_FALSE(SameInk(bySize.TitleOf(kSizeHead), sizeTitle));
    EXPECT_FALSE(SameInk(bySize.TitleOf(kNameHead), nameTitle));

    Click(sizeHead.CenterX(), sizeHead.CenterY());
    WaitFor("the files in the other order of size", [&](const auto&, const EndToEndLayout& l) {
        std::vector<int> places = fileOrder(l);
        // If the first click gave a rising order, this one must give a falling one, so the places
        // are reversed before the test; otherwise they are tested as they are. The order already
        // on screen therefore cannot satisfy the wait.
        if (sizeAscending)
            std::reverse(places.begin(), places.end());
        return ascending(places);
    });
}

TEST_F(EndToEndList, DraggingAHeadBorderResizesItsColumn) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout opened(look.window);
    const Box size = opened.Head(kSizeHead);
    const Box perms = opened.Head(kPermsHead);
    const Ink permsTitle = opened.TitleOf(kPermsHead);
    const Ink permsCell = look.window.InkOf(opened.Cell(kNotesRow, kPermsHead));
    constexpr int kWider = 40;

    // Takes hold two pixels left of the Perms head, at the border that ends the Size head. Both
    // ends of the drag carry the same offset, so the travel is exactly kWider: with perms.left at
    // 300 the pointer goes from 298 to 338 and the head is expected near 340.
    Drag(perms.left - 2, perms.CenterY(), perms.left - 2 + kWider, perms.CenterY(), true);
    EXPECT_TRUE(WaitFor("the size column wider", [&](const auto& window, const EndToEndLayout& l) {
        // Only the Size column may grow. Its left edge stays, while the Perms head moves by the
        // full distance at its old width, with its title and cell text unchanged.
        return l.Head(kSizeHead).left == size.left &&
               Near(l.Head(kPermsHead).left, perms.left + kWider) &&
               Near(l.Head(kPermsHead).right, perms.right + kWider) &&
               SameInk(l.TitleOf(kPermsHead), permsTitle) &&
               SameInk(window.InkOf(l.Cell(kNotesRow, kPermsHead)), permsCell);
    }));
}

TEST_F(EndToEndList, DraggingATitleMovesItsColumn) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout opened(look.window);
    const Box size = opened.Head(kSizeHead);
    const Box perms = opened.Head(kPermsHead);
    const Ink sizeTitle = opened.TitleOf(kSizeHead);
    const Ink permsTitle = opened.TitleOf(kPermsHead);
    const Ink sizeCell = look.window.InkOf(opened.Cell(kNotesRow, kSizeHead));

    // Lets go four pixels beyond the right edge of the Perms head, at the same height, so the
    // title is dropped past its neighbour while still level with the bar.
    Drag(size.CenterX(), size.CenterY(), perms.right + 4, size.CenterY());
    EXPECT_TRUE(WaitFor("the size column after the permissions", [&](const auto& window,
                                                                     const EndToEndLayout& l) {
        // Head indexes count positions, not columns: after the swap, index kSizeHead holds the
        // Perms title and kPermsHead the Size title. The notes row's cell is checked too, since
        // the contents must travel with the title.
        return l.CountHeads() == opened.CountHeads() && SameInk(l.TitleOf(kSizeHead), permsTitle) &&
               SameInk(l.TitleOf(kPermsHead), sizeTitle) &&
               SameInk(window.InkOf(l.Cell(kNotesRow, kPermsHead)), sizeCell);
    }));
}

TEST_F(EndToEndList, DraggingATitleOutOfTheBarHidesItsColumn) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout opened(look.window);
    const Box perms = opened.Head(kPermsHead);
    const Ink permsTitle = opened.TitleOf(kPermsHead);
    const Ink modifiedTitle = opened.TitleOf(kModifiedHead);

    // The pointer moves straight down and lets go 60 pixels below the bar, so leaving the bar is
    // the only thing that can act on the column; no sideways travel could reorder it.
    Drag(perms.CenterX(), perms.CenterY(), perms.CenterX(), perms.bottom + 60);
    EXPECT_TRUE(WaitFor("the permissions column hidden", [&](const auto&, const EndToEndLayout& l) {
        const std::vector<Ink> titles = Titles(l);
        // The columns to the right close the gap, so the index that held Perms now shows Modified,
        // and the Perms title is nowhere in the bar.
        return l.CountHeads() == opened.CountHeads() - 1 && IndexOf(titles, permsTitle) < 0 &&
               SameInk(l.TitleOf(kPermsHead), modifiedTitle);
    }));
}

TEST_F(EndToEndList, TheHeaderPopUpShowsAndHidesColumns) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout opened(look.window);
    const Box name = opened.Head(kNameHead);
    const std::vector<Ink> titles = Titles(opened);
    // Room for one more column.
    ResizeWindow(800, 300);
    ASSERT_TRUE(WaitFor("the window wider", [](const EndToEndCapture& window, const auto&) {
        return window.Width() == 800;
    }));
    // Still readable after the window has been resized, because the layout works on its own copy
    // of the earlier capture.
    const Ink permsTitle = opened.TitleOf(kPermsHead);

    // The pop-up lists the columns: Name, Size, Perms, Created, Modified and
    // Path; Created is hidden as the window opens.
    OpenedMenu menu = OpenMenuAt(name.CenterX(), name.CenterY(), 3);
    // Makes sure the items picked by index exist. They count from 0 in the order above, so 2 is
    // Perms, 3 is Created and 5 is Path.
    ASSERT_GE(menu.items.size(), 6u);
    PickItem(menu, 3);
    ASSERT_TRUE(WaitFor("the created column shown", [&](const auto&, const EndToEndLayout& l) {
        const std::vector<Ink> now = Titles(l);
        // One title more and exactly one unknown title together mean that a column was added and
        // none was replaced.
        const auto isNew = [&](const Ink& title) { return IndexOf(titles, title) < 0; };
        return now.size() == titles.size() + 1 && std::count_if(now.begin(), now.end(), isNew) == 1;
    }));

    menu = OpenMenuAt(name.CenterX(), name.CenterY(), 3);
    PickItem(menu, 2);
    EXPECT_TRUE(WaitFor("the permissions column hidden", [&](const auto&, const EndToEndLayout& l) {
        const std::vector<Ink> now = Titles(l);
        // Created came and Perms went, so the count is back where it began; the absent Perms title
        // tells this from Created being hidden again.
        return now.size() == titles.size() && IndexOf(now, permsTitle) < 0;
    }));
}

// Each column's text is whole: widening a column shows nothing more of it,
// and no text runs past the last column's head.
TEST_F(EndToEndList, ColumnsShowTheirWholeText) {
    if (!OpenBrowser())
        return;
    // Wide enough that every column, widened, still ends inside the window.
    ResizeWindow(1170, 400);
    ASSERT_TRUE(WaitFor("the window wider", [](const EndToEndCapture& window, const auto&) {
        return window.Width() == 1170;
    }));
    Look look = Settled();
    Keep("wide", look);
    EndToEndLayout layout(look.window);
    ASSERT_EQ(layout.CountRows(), kFixtureRows);
    // The area beside the last column, from the top of the first row to the bottom of the last. It
    // starts one pixel past the Modified head and ends 20 short of the header's right edge; ink in
    // it means text has spilled over.
    const Box rest = {layout.Head(kModifiedHead).right + 1, layout.Row(0).top,
                      layout.Header().right - 20, layout.Row(kFixtureRows - 1).bottom};
    EXPECT_FALSE(look.window.InkBounds(rest).IsValid()) << "text runs past the last column";

    constexpr int kWider = 60;
    // Works on the shared look and layout and replaces both after the drag, so each call measures
    // from the widths the one before left behind.
    auto widening = [&](int head) {
        std::vector<Ink> cells;
        for (int row = 0; row < kFixtureRows; row++)
            cells.push_back(look.window.InkOf(layout.Cell(row, head)));
        const int border = layout.Head(head).right;
        const int y = layout.Header().CenterY();
        Drag(border - 2, y, border - 2 + kWider, y, true);
        if (!WaitFor("the column wider", [&](const auto&, const EndToEndLayout& l) {
                return Near(l.Head(head).right, border + kWider);
            }))
            return;
        look = Settled();
        Keep("head " + std::to_string(head) + " wider", look);
        layout = EndToEndLayout(look.window);
        for (int row = 0; row < kFixtureRows; row++) {
            // Text that was cut short would show more ink in the wider cell, so unchanged ink
            // means it was whole before.
            EXPECT_TRUE(SameInk(look.window.InkOf(layout.Cell(row, head)), cells[size_t(row)]))
                << "head " << head << " row " << row << " is cut";
        }
    };
    widening(kPermsHead);
    widening(kSizeHead);

    // Created and Path shown from the header's pop-up: Created and Modified
    // are then neither of them last.
    const Box name = layout.Head(kNameHead);
    for (const int item : {3, 5}) {
        // Read again on each turn, since layout is renewed at the end of the loop: the second
        // column is counted on top of the first.
        const int heads = layout.CountHeads();
        PickItem(OpenMenuAt(name.CenterX(), name.CenterY(), 3), item);
        ASSERT_TRUE(WaitFor("one more column", [&](const auto&, const EndToEndLayout& l) {
            return l.CountHeads() == heads + 1;
        }));
        look = Settled();
        layout = EndToEndLayout(look.window);
    }
    // Created stands where Modified stood, and Modified after it.
    widening(kModifiedHead);
    widening(kModifiedHead + 1);
}

TEST_F(EndToEndList, ALatchExpandsAFolderInPlaceAndNestedLevelsAreIndented) {
    if (!OpenBrowser())
        return;
    ASSERT_TRUE(MakeRoom());
    Look look = Settled();
    EndToEndLayout layout(look.window);
    const Box latch = layout.Latch(kArchiveRow);
    ASSERT_TRUE(latch.IsValid());
    // Left edge of a top-level icon, from which the first nested level's indent is measured; the
    // second level is measured from yearIcon instead.
    const int topIcon = layout.Icon(kArchiveRow).left;

    // archive/: 2023/ and index.txt, one level in.
    Click(latch.CenterX(), latch.CenterY());
    ASSERT_TRUE(WaitForRows(kFixtureRows + 2));
    look = Settled();
    Keep("archive expanded", look);
    layout = EndToEndLayout(look.window);
    // Children are inserted straight below their folder, so 2023 takes the row after archive and
    // index.txt the one after that.
    const int year = kArchiveRow + 1;
    ASSERT_TRUE(layout.IsFolderIcon(year));
    EXPECT_GE(layout.Icon(year).left, topIcon + 5);
    EXPECT_GE(layout.Icon(year + 1).left, topIcon + 5);
    const Box yearLatch = layout.Latch(year);
    ASSERT_TRUE(yearLatch.IsValid());
    const int yearIcon = layout.Icon(year).left;

    // 2023/report.txt, one level further in.
    Click(yearLatch.CenterX(), yearLatch.CenterY());
    ASSERT_TRUE(WaitForRows(kFixtureRows + 3));
    look = Settled();
    Keep("2023 expanded", look);
    layout = EndToEndLayout(look.window);
    EXPECT_GE(layout.Icon(year + 1).left, yearIcon + 5);

    // The rows were inserted below archive, so its latch is still where the first layout found it.
    // Closing it must take away all three added rows, the nested one included.
    Click(latch.CenterX(), latch.CenterY());
    EXPECT_TRUE(WaitForRows(kFixtureRows));
}

TEST_F(EndToEndList, DoubleClickingAFolderOpensIt) {
    if (!OpenBrowser())
        return;
    Look look = Settled();
    EndToEndLayout layout(look.window);
    DoubleClick(NameX(layout), layout.Row(kPicturesRow).CenterY());
    EXPECT_TRUE(WaitUntil("the title to name pictures",
                          [&] { return Title() == FixturePath("pictures"); }));
    // beach.png and trip/.
    ASSERT_TRUE(WaitForRows(2));
    look = Settled();
    layout = EndToEndLayout(look.window);
    // Row 0 is beach.png and row 1 is trip, the folder opened next. The rows were waited for as
    // well as the title, because this layout must show the new folder's list.
    ASSERT_TRUE(layout.IsFolderIcon(1));
    DoubleClick(NameX(layout), layout.Row(1).CenterY());
    EXPECT_TRUE(WaitUntil("the title to name trip",
                          [&] { return Title() == FixturePath("pictures/trip"); }));
    EXPECT_TRUE(WaitForRows(1));
}

TEST_F(EndToEndList, ArrowsHomeAndEndMoveTheSelectionAndEnterOpens) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    // Compares the whole selection, so a second row left selected fails as much as the wrong one.
    // Waiting after each key keeps a later key from hiding that an earlier one did nothing.
    auto selected = [this](int row) {
        return WaitFor("row " + std::to_string(row) + " selected",
                       [row](const auto&, const EndToEndLayout& l) {
                           return l.SelectedRows() == std::vector<int>{row};
                       });
    };
    Click(NameX(layout), layout.Row(kNotesRow).CenterY());
    ASSERT_TRUE(selected(kNotesRow));
    Key("Down");
    ASSERT_TRUE(selected(kNotesRow + 1));
    Key("Up");
    ASSERT_TRUE(selected(kNotesRow));
    Key("End");
    ASSERT_TRUE(selected(kShortcutRow));
    Key("Home");
    ASSERT_TRUE(selected(kHiddenRow));
    Key("Down");
    ASSERT_TRUE(selected(kArchiveRow));
    Key("Return");
    EXPECT_TRUE(
        WaitUntil("Enter to open archive", [&] { return Title() == FixturePath("archive"); }));
}

TEST_F(EndToEndList, SelectNextPickedFromTheEditMenuMovesTheSelectionAndKeysStillWork) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    auto selected = [this](int row) {
        return WaitFor("row " + std::to_string(row) + " selected",
                       [row](const auto&, const EndToEndLayout& l) {
                           return l.SelectedRows() == std::vector<int>{row};
                       });
    };
    Click(NameX(layout), layout.Row(kCafeRow).CenterY());
    ASSERT_TRUE(selected(kCafeRow));
    // Edit: Cut, Copy, Paste, Select All, Select Next, Select Previous.
    PickMenuItem(kEditMenu, 4);
    ASSERT_TRUE(selected(kCafeRow + 1));
    // Parks the pointer 40 pixels below the middle of the last row, away from the selected one, so
    // the key has to follow the selection and not the pointer.
    MoveTo(NameX(layout), layout.Row(kShortcutRow).CenterY() + 40);
    Key("Down");
    // Two below the start: one step from the menu and one from the key. A key that lost its place
    // after the menu would end elsewhere.
    ASSERT_TRUE(selected(kCafeRow + 2));
}

} // namespace
} // namespace end_to_end
