// What the browser does to files, and what it shows of changes made by
// others, read back from the disk and the screen: new folders, the desktop
// trash, a cut pasted into another folder, live changes, an opener that
// fails and a folder it may not read.
#include "EndToEnd.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace end_to_end {
namespace {

namespace fs = std::filesystem;

using EndToEndFiles = EndToEnd;

// Looks at a screen that must not change.
constexpr int kSteadyLooks = 10;

// Polled while the browser may not have made the folder yet: the error_code overload turns a
// missing path into false instead of an exception.
bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// Judges folders by the yellow drawn in their icons, not by the disk. The new folder test expects
// 4 after one new folder and 5 after two, so the fixture itself must draw three.
int CountFolderRows(const EndToEndLayout& layout) {
    int folders = 0;
    for (int row = 0; row < layout.CountRows(); row++)
        folders += layout.IsFolderIcon(row) ? 1 : 0;
    return folders;
}

TEST_F(EndToEndFiles, NewFolderMakesAFolderOnDiskThatTheListShows) {
    if (!OpenBrowser() || !MakeRoom())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    MoveTo(NameX(layout), layout.Row(kShortcutRow).bottom + 20);
    Key("ctrl+n");
    ASSERT_TRUE(WaitUntil("Ctrl+N to make \"New Folder\"",
                          [&] { return IsFolder(FixturePath("New Folder")); }));
    // The disk is checked first and the list may lag behind it, so the row gets its own wait. The
    // row count alone would also accept a new row drawn as a plain file.
    ASSERT_TRUE(WaitFor("the new folder's row", [](const auto&, const EndToEndLayout& l) {
        return l.CountRows() == kFixtureRows + 1 && CountFolderRows(l) == 4;
    }));

    // File: New folder.
    PickMenuItem(kFileMenu, 0);
    // The first name is taken by now, so this request has to settle on a different name rather
    // than fail or reuse the folder.
    ASSERT_TRUE(WaitUntil("File > New folder to make \"New Folder 2\"",
                          [&] { return IsFolder(FixturePath("New Folder 2")); }));
    EXPECT_TRUE(WaitFor("the second new folder's row", [](const auto&, const EndToEndLayout& l) {
        return l.CountRows() == kFixtureRows + 2 && CountFolderRows(l) == 5;
    }));
}

TEST_F(EndToEndFiles, MoveToTrashPutsTheEntryInTheDesktopTrash) {
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    // Names are pictures of text, not strings. The row constants index this first capture, and its
    // ink is what later captures are searched for.
    const std::vector<Ink> names = layout.Names();
    const std::string trash = Session().DataHome() + "/Trash";

    // The row is an index into the opening capture, not the row on screen when the case runs. The
    // escaped form is what the Path line must hold: the é of café.txt is the UTF-8 bytes C3 A9,
    // hence %C3%A9.
    struct Case {
        const char* name;
        const char* escaped;
        int row;
        bool fromMenu;
    };
    // Ctrl+T on notes.txt, then File > Move to trash on café.txt, whose
    // name the info file escapes.
    const Case cases[] = {{"notes.txt", "notes.txt", kNotesRow, false},
                          {"café.txt", "caf%C3%A9.txt", kCafeRow, true}};
    int rows = kFixtureRows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case captures afresh, because the one before it removed a row and positions below
        // that row have moved.
        const Look before = Settled();
        const EndToEndLayout shown(before.window);
        const int row = IndexOf(shown.Names(), names[size_t(c.row)]);
        // A name that is not found gives a negative index, for which Row returns an empty box;
        // stopping here avoids a click at a meaningless place.
        ASSERT_GE(row, 0);
        Click(NameX(shown), shown.Row(row).CenterY());
        // The trash command acts on the selection, so it must not be sent before the click has
        // taken effect. Comparing with a list of one also rejects a second row that is still
        // selected.
        ASSERT_TRUE(WaitFor("the row selected", [row](const auto&, const EndToEndLayout& l) {
            return l.SelectedRows() == std::vector<int>{row};
        }));
        if (c.fromMenu)
            PickMenuItem(kFileMenu, 8);
        else
            Key("ctrl+t");
        const std::string info = trash + "/info/" + c.name + ".trashinfo";
        // Trashing takes several steps on disk. The record is read only once the original is gone
        // and both the trashed file and its record exist.
        ASSERT_TRUE(WaitUntil("the entry in the trash", [&] {
            return !Exists(FixturePath(c.name)) && Exists(trash + "/files/" + c.name) &&
                   Exists(info);
        }));
        const std::string text = FileContents(info);
        EXPECT_NE(text.find("[Trash Info]"), std::string::npos) << text;
        // The closing newline makes the match run to the end of the line, so a path with something
        // extra after the name fails.
        EXPECT_NE(text.find("Path=" + Session().Fixture() + "/" + c.escaped + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("DeletionDate="), std::string::npos) << text;
        // The expected count falls with each case: kFixtureRows - 1 after notes.txt, kFixtureRows
        // - 2 after café.txt. The wait below reads it by reference, so it must be lowered first.
        rows--;
        EXPECT_TRUE(WaitFor("the row gone", [&](const auto&, const EndToEndLayout& l) {
            return l.CountRows() == rows && IndexOf(l.Names(), names[size_t(c.row)]) < 0;
        }));
    }
}

TEST_F(EndToEndFiles, ACutFilePastedIntoAnotherFolderMovesThere) {
    if (!OpenBrowser())
        return;
    // The inode number is noted before the move, to tell a rename from a copy afterwards.
    struct stat before {};
    ASSERT_EQ(lstat(FixturePath("notes.txt").c_str(), &before), 0);
    const EndToEndLayout layout(Settled().window);
    Click(NameX(layout), layout.Row(kNotesRow).CenterY());
    ASSERT_TRUE(WaitFor("notes.txt selected", [](const auto&, const EndToEndLayout& l) {
        return l.SelectedRows() == std::vector<int>{kNotesRow};
    }));
    Key("ctrl+x");
    // The layout dates from before the selection, but selecting moves no rows, so its coordinates
    // still hold. Opening the folder also checks that the cut outlasts a change of folder.
    DoubleClick(NameX(layout), layout.Row(kPicturesRow).CenterY());
    ASSERT_TRUE(WaitUntil("the title to name pictures",
                          [&] { return Title() == FixturePath("pictures"); }));
    // beach.png and trip/.
    ASSERT_TRUE(WaitForRows(2));
    EXPECT_TRUE(Exists(FixturePath("notes.txt"))) << "a cut moves only when pasted";
    PickMenuItem(kEditMenu, 2);
    const std::string moved = FixturePath("pictures/notes.txt");
    // Both halves matter: a paste that only copied would create the new entry and leave the old
    // one in place.
    ASSERT_TRUE(WaitUntil("notes.txt moved into pictures",
                          [&] { return Exists(moved) && !Exists(FixturePath("notes.txt")); }));
    struct stat after {};
    ASSERT_EQ(lstat(moved.c_str(), &after), 0);
    // Inode numbers compare only within one file system, which holds here because both paths lie
    // in the fixture. A copy followed by a delete would normally show a different number.
    EXPECT_EQ(after.st_ino, before.st_ino) << "a move within a file system renames";
    // Three rows are beach.png, trip and the arriving notes.txt.
    EXPECT_TRUE(WaitFor("its row shown",
                        [](const auto&, const EndToEndLayout& l) { return l.CountRows() == 3; }));
}

TEST_F(EndToEndFiles, ANameTooLongForItsTrashRecordIsTrashedUnderAShorterOne) {
    // 255 bytes: "NAME.trashinfo" would not fit a name. Sorted last.
    const std::string name = "zz" + std::string(253, 'y');
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the browser starts.
    std::ofstream(FixturePath(name)) << "long\n";
    if (!OpenBrowser({}, kFixtureRows + 1))
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    // Rows count from zero, so the one added after the fixture's own has the index kFixtureRows.
    const int row = kFixtureRows;
    Click(NameX(layout), layout.Row(row).CenterY());
    ASSERT_TRUE(WaitFor("the long name selected", [row](const auto&, const EndToEndLayout& l) {
        return l.SelectedRows() == std::vector<int>{row};
    }));
    Key("ctrl+t");
    const std::string trash = Session().DataHome() + "/Trash";
    std::string trashed;
    // The test does not prescribe the shorter name. It accepts whichever record has a trashed file
    // of the same stem beside it, and keeps that stem for the checks below.
    ASSERT_TRUE(WaitUntil("the entry in the trash with its record", [&] {
        if (Exists(FixturePath(name)))
            return false;
        // The info folder may not exist on early polls. With an error code the iterator then
        // starts at its end, the loop body never runs and the wait tries again.
        std::error_code ignored;
        for (const auto& info : fs::directory_iterator(trash + "/info", ignored)) {
            // stem() drops only the last extension, so a trashed name with dots of its own stays
            // whole: a.b.trashinfo gives a.b.
            const std::string stem = info.path().stem().string();
            if (info.path().extension() == ".trashinfo" && Exists(trash + "/files/" + stem)) {
                trashed = stem;
                return true;
            }
        }
        return false;
    }));
    EXPECT_LT(trashed.size(), name.size());
    EXPECT_EQ(FileContents(trash + "/files/" + trashed), "long\n");
    const std::string record = FileContents(trash + "/info/" + trashed + ".trashinfo");
    // Only the name inside the trash is shortened; the record must keep the full original path.
    // The name is plain letters, so it appears here unescaped.
    EXPECT_NE(record.find("Path=" + Session().Fixture() + "/" + name + "\n"), std::string::npos)
        << record;
    EXPECT_TRUE(WaitFor("the row gone", [](const auto&, const EndToEndLayout& l) {
        return l.CountRows() == kFixtureRows;
    }));
}

TEST_F(EndToEndFiles, ADamagedSettingsFileIsKeptBesideTheNewOne) {
    const std::string folder = Session().ConfigHome() + "/corvane";
    // The damaged file has to be in place before the browser starts, and its folder may not exist
    // yet.
    fs::create_directories(folder);
    const std::string damaged = "not settings at all";
    std::ofstream(folder + "/corvane_settings") << damaged;
    if (!OpenBrowser())
        return;
    // Both files are read only after the browser has quit, so the checks see what it leaves
    // behind.
    QuitBrowser();
    EXPECT_EQ(FileContents(folder + "/corvane_settings.damaged"), damaged);
    const std::string saved = FileContents(folder + "/corvane_settings");
    // An empty file would also differ from the damaged text, so emptiness is ruled out separately.
    EXPECT_FALSE(saved.empty());
    EXPECT_NE(saved, damaged);
}

TEST_F(EndToEndFiles, FilesCreatedRenamedAndRemovedByOthersShowLive) {
    if (!OpenBrowser())
        return;
    const std::vector<Ink> names = EndToEndLayout(Settled().window).Names();
    std::vector<Ink> shown;
    // Builds the condition for one extra row at a given place. The place is captured by value
    // because the parameter is gone when the returned lambda runs; names and shown outlive it.
    // Each look overwrites shown, which leaves the matching list for use after the wait.
    auto oneMoreAt = [&](int at) {
        return [&, at](const auto&, const EndToEndLayout& l) {
            shown = l.Names();
            return l.CountRows() == kFixtureRows + 1 &&
                   SameNames(shown, WithOneAt(names, at, shown));
        };
    };

    // zebra.txt comes last, alpha.txt after .hidden.
    std::ofstream(FixturePath("zebra.txt")) << "stripes";
    ASSERT_TRUE(WaitFor("zebra.txt at the end", oneMoreAt(kFixtureRows)));
    // Copied, because the next wait overwrites shown.
    const Ink zebra = shown[kFixtureRows];
    fs::rename(FixturePath("zebra.txt"), FixturePath("alpha.txt"));
    ASSERT_TRUE(WaitFor("zebra.txt renamed alpha.txt", oneMoreAt(1)));
    // The right position alone would also fit a row that moved without being redrawn; changed ink
    // shows that the name on it changed too.
    EXPECT_FALSE(SameInk(shown[1], zebra));
    fs::remove(FixturePath("alpha.txt"));
    EXPECT_TRUE(WaitFor("alpha.txt gone", [&](const auto&, const EndToEndLayout& l) {
        return SameNames(l.Names(), names);
    }));
}

TEST_F(EndToEndFiles, FilesSavedThroughATemporaryNameShow) {
    if (!OpenBrowser() || !MakeRoom())
        return;
    const std::vector<Ink> names = EndToEndLayout(Settled().window).Names();

    // As an editor saves: the text under a temporary name, renamed over the
    // real name at once. Whether the listing hears of the file first or
    // only of the rename is a race, so several files are saved. draft1.txt
    // to draft4.txt come after café.txt.
    constexpr int kDrafts = 4;
    constexpr int kFirstDraft = kCafeRow + 1;
    for (int i = 1; i <= kDrafts; i++) {
        const std::string name = "draft" + std::to_string(i) + ".txt";
        // The stream closes at the end of this statement, so the rename below moves a finished
        // file.
        std::ofstream(FixturePath(name + ".tmp")) << "draft " << i;
        fs::rename(FixturePath(name + ".tmp"), FixturePath(name));
    }
    std::vector<Ink> drafts;
    ASSERT_TRUE(WaitFor("the drafts in the list", [&](const auto&, const EndToEndLayout& l) {
        const std::vector<Ink> shown = l.Names();
        // This must come before the slice below: with too few rows, its iterators would run past
        // the end of the list.
        if (l.CountRows() != kFixtureRows + kDrafts)
            return false;
        // There is no picture of the draft names to compare with, so they are taken from the
        // capture itself. Inserted into the old list, they let the comparison prove that the
        // fixture's rows still surround them unchanged. They also serve the last check.
        drafts.assign(shown.begin() + kFirstDraft, shown.begin() + kFirstDraft + kDrafts);
        std::vector<Ink> expected = names;
        expected.insert(expected.begin() + kFirstDraft, drafts.begin(), drafts.end());
        for (int row = kFirstDraft; row < kFirstDraft + kDrafts; row++) {
            if (!l.Icon(row).IsValid())
                return false;
        }
        return SameNames(shown, expected);
    }));

    // The rows are the saved files', not the temporary names': a file made
    // under such a name now comes after its own.
    std::ofstream(FixturePath("draft1.txt.tmp")) << "the next draft";
    // The new row is recognised by its width, since draft1.txt.tmp begins with the same letters as
    // draft1.txt and goes on. The second draft must then have moved down by one, to kFirstDraft +
    // 2.
    EXPECT_TRUE(
        WaitFor("draft1.txt.tmp after draft1.txt", [&](const auto&, const EndToEndLayout& l) {
            const std::vector<Ink> now = l.Names();
            return l.CountRows() == kFixtureRows + kDrafts + 1 &&
                   SameInk(now[kFirstDraft], drafts.front()) &&
                   now[kFirstDraft + 1].width > drafts.front().width &&
                   SameInk(now[kFirstDraft + 2], drafts[1]);
        }));
}

TEST_F(EndToEndFiles, AFileWhoseOpenerFailsSaysSoInTheStatusLine) {
    // An opener that finds no handler, as xdg-open does on a bare desktop.
    const std::string calls = Session().Scratch() + "/opener-calls";
    const std::string opener = Session().FakeBin() + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << calls << "'\nexit 4\n";
    // A file written through a stream gets no execute permission, and the script could not be run
    // without it.
    chmod(opener.c_str(), 0755);
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    const EndToEndLayout layout(look.window);
    // No red may show beforehand, or the later count would not prove that the failed opener caused
    // the message.
    ASSERT_EQ(layout.MessagePixels(), 0);

    DoubleClick(NameX(layout), layout.Row(kNotesRow).CenterY());
    ASSERT_TRUE(WaitUntil("the opener to be asked for notes.txt", [&] {
        return FileContents(calls).find(FixturePath("notes.txt")) != std::string::npos;
    }));
    EXPECT_TRUE(WaitFor("a message in the status line", [](const auto&, const EndToEndLayout& l) {
        return l.MessagePixels() > 20;
    }));
    // The failure must leave the browser in the folder it was showing.
    EXPECT_EQ(Title(), Session().Fixture());
}

TEST_F(EndToEndFiles, AnUnreadableFolderKeepsItsLatchAndSaysWhyItDoesNotOpen) {
    if (!RestrictFolder("locked"))
        GTEST_SKIP() << "an unreadable folder needs the program to run as nobody, which takes root";
    if (!OpenBrowser())
        return;
    const Look look = Settled();
    Keep("opened", look);
    const EndToEndLayout layout(look.window);
    ASSERT_EQ(layout.CountRows(), kFixtureRows);
    const Box latch = layout.Latch(kLockedRow);
    ASSERT_TRUE(latch.IsValid()) << "the unreadable folder has no latch";
    const Box closed = layout.Latch(kArchiveRow);
    // The unreadable folder's latch must look the same as that of an ordinary closed folder.
    EXPECT_EQ(look.window.Crop(latch), look.window.Crop(closed));
    ASSERT_EQ(layout.MessagePixels(), 0);

    // Its latch, clicked, opens nothing and stays.
    Click(latch.CenterX(), latch.CenterY());
    // That nothing happens cannot be waited for, so the screen is looked at ten times, and a late
    // change in any look fails the test.
    for (int i = 0; i < kSteadyLooks; i++) {
        const EndToEndLayout now(Settled().window);
        ASSERT_EQ(now.CountRows(), kFixtureRows);
        ASSERT_TRUE(now.Latch(kLockedRow).IsValid()) << "the latch went";
    }

    // The first layout still gives the right coordinates, as the looks above proved that the row
    // count did not change.
    DoubleClick(NameX(layout), layout.Row(kLockedRow).CenterY());
    ASSERT_TRUE(
        WaitUntil("the title to name locked", [&] { return Title() == FixturePath("locked"); }));
    EXPECT_TRUE(WaitFor("a whole message in the status line",
                        [](const EndToEndCapture& window, const EndToEndLayout& l) {
                            // An empty list must come with the message, as the folder is entered
                            // but cannot be read.
                            if (l.CountRows() != 0 || l.MessagePixels() <= 20)
                                return false;
                            // A message cut off by the window would run up to its edge. In a
                            // window 800 pixels wide, the last red pixel may be at 795 at most.
                            return l.MessageBounds().right < window.Width() - 4;
                        }));
}

} // namespace
} // namespace end_to_end
