// The browser's list as a user meets it: rows and icons, sorting, the
// columns of the header bar, latches, opening folders and the keyboard.
#include "EndToEnd.h"

namespace end_to_end {
namespace {

using EndToEndList = EndToEnd;

TEST_F(EndToEndList, ShowsEveryEntryWithTheIconOfItsKind) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    Keep("opened", look);
    const EndToEndLayout layout(look.window);
    EXPECT_EQ(Title(), Session().Fixture());
    ASSERT_EQ(layout.CountRows(), kFixtureRows);
    const std::vector<Ink> names = layout.Names();
    for (int row = 0; row < kFixtureRows; row++) {
        EXPECT_FALSE(names[size_t(row)].IsEmpty()) << "row " << row;
        EXPECT_TRUE(layout.Icon(row).IsValid()) << "row " << row;
        for (int other = 0; other < row; other++)
            EXPECT_FALSE(SameInk(names[size_t(row)], names[size_t(other)])) << row << " " << other;
    }
    for (const int row : {int(kArchiveRow), int(kLockedRow), int(kPicturesRow)}) {
        EXPECT_TRUE(layout.IsFolderIcon(row)) << "row " << row;
        EXPECT_TRUE(layout.Latch(row).IsValid()) << "row " << row;
    }
}

} // namespace
} // namespace end_to_end
