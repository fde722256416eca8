// The browser window on real folders: rows and their order, sorting by a
// header click, expanding in place, opening by double-click, following
// changes made on disk, the open requests and the trash.
#include "BrowserWindowFixture.h"

#include <Entry.h>
#include <Errors.h>
#include <List.h>
#include <ListItem.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include "Utf8Testing.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Column.h"
#include "DirectoryEntryItem.h"
#include "EntryItem.h"
#include "HeaderView.h"
#include "KActualEntry.h"
#include "KContents.h"
#include "KEncapsuledEntry.h"
#include "KPureEntry.h"
#include "MyWindow.h"
#include "OutlineEntryListView.h"
#include "PaneContainer.h"
#include "SingleListView.h"

using namespace browser_test;
using namespace BPrivate::headless;

namespace {

using testing_utf8::IsValidUtf8;
using testing_utf8::Repeated;

// The tests run on the small sample folder fFolder, whose rows in name order are kSorted. Rows
// arrive some time after the window is created, so a test first waits for kSorted and then acts;
// otherwise it would click or select rows that are not there yet. The window has a thread of its
// own, so its state is read inside Locked(), while clicks and waits happen outside it.
class BrowserNavigationTest : public SampleFolderTest {};

TEST_F(BrowserNavigationTest, OpensAFolderWithItsRowsInNameOrder) {
    ShownBrowser window(fFolder.Path().c_str());
    EXPECT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] {
        EXPECT_STREQ(window->Title(), fFolder.Path().c_str());
        EXPECT_EQ(window->CurrentFolder(), fFolder.Ref());
        // With nothing selected, SelectedEntry() falls back to the folder shown, so this also
        // proves that opening a folder selects none of its rows.
        EXPECT_EQ(window->SelectedEntry(), fFolder.Ref());
    });
    BMessage recent;
    // The roster lists recent folders newest first, so the ref at index 0 is the folder this
    // window has just opened.
    be_roster->GetRecentFolders(&recent, 10, K_CORVANE_SIGNATURE);
    entry_ref first;
    ASSERT_EQ(recent.FindRef("refs", &first), B_OK);
    EXPECT_EQ(first, fFolder.Ref());
}

TEST_F(BrowserNavigationTest, ClickingAHeaderSortsByThatColumn) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    // Kept outside the lambda because the click has to come after the lock is released: the
    // window's own thread must be free to handle it.
    BPoint where;
    window.Locked([&] {
        auto* pane = dynamic_cast<KSingleListView*>(window->FindView("list_pane"));
        ASSERT_NE(pane, nullptr);
        KHeaderView* header = pane->Header();
        KColumn* size = pane->List()->FindColumn("Size");
        ASSERT_NE(size, nullptr);
        // The frame is in the header's coordinates, while Click() takes a point of the screen; the
        // centre of the column is converted below.
        BRect frame = header->ColumnFrame(size);
        where = header->ConvertToScreen(
            BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    });
    Click(where);
    ASSERT_EQ(WaitForIdle(kTimeout), B_OK);
    window.Sync();
    // Folders have no size; the files follow theirs.
    const std::vector<std::string> rows = window.Rows();
    // Fatal on purpose: the failure text further down reads rows[0] to rows[3].
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> files;
    for (const std::string& row : rows)
        if (row != "sub")
            files.push_back(row);
    // Either direction of the size order will do. Name order (Alpha, beta, gamma) and its reverse
    // match neither list, so a click that left the rows sorted by name would fail here.
    EXPECT_TRUE(files == (std::vector<std::string>{"Alpha.txt", "gamma.txt", "beta.txt"}) ||
                files == (std::vector<std::string>{"beta.txt", "gamma.txt", "Alpha.txt"}))
        << rows[0] << " " << rows[1] << " " << rows[2] << " " << rows[3];
}

TEST_F(BrowserNavigationTest, FoldersExpandInPlace) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        entry_ref sub = fFolder.Ref("sub");
        KDirectoryEntryItem* row = nullptr;
        // IndexOf() answers twice: the index shows that the row exists, and the pointer filled in
        // through the second argument is the item to expand.
        ASSERT_GE(list->IndexOf(&sub, &row), 0);
        BListItem* item = static_cast<BListItem*>(row);
        list->Expand(item);
    });
    // The two leading spaces mark a row one level down, here inside "sub". Passing true to
    // WaitRows() and Rows() asks for this indented form.
    const std::vector<std::string> expanded = {"Alpha.txt", "beta.txt", "gamma.txt", "sub",
                                               "  inner.txt"};
    EXPECT_TRUE(window.WaitRows(expanded, true)) << ::testing::PrintToString(window.Rows(true));
    // Expanding in place must not navigate: unlike after a double-click, the window still shows
    // the outer folder.
    window.Locked([&] { EXPECT_EQ(window->CurrentFolder(), fFolder.Ref()); });
}

TEST_F(BrowserNavigationTest, DoubleClickOpensAFolder) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    const BRect row = window.RowOnScreen("sub");
    ASSERT_TRUE(row.IsValid());
    // The last argument is the click count. The point lies 60 pixels in from the row's left edge,
    // away from the latch an outline list draws there, since a click on the latch would expand the
    // folder instead of opening it.
    Click(BPoint(row.left + 60, (row.top + row.bottom) / 2), B_PRIMARY_MOUSE_BUTTON, 2);
    ASSERT_EQ(WaitForIdle(kTimeout), B_OK);
    EXPECT_TRUE(window.WaitRows({"inner.txt"}));
    window.Locked([&] {
        EXPECT_EQ(window->CurrentFolder(), fFolder.Ref("sub"));
        EXPECT_STREQ(window->Title(), fFolder.PathOf("sub").c_str());
    });
}

TEST_F(BrowserNavigationTest, RowsFollowChangesOnDisk) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    // Each change is waited for before the next one is made, so a failure points at one kind of
    // change: creation, renaming or removal. The rename also moves its row from first to last,
    // which shows that a renamed entry is sorted again and not just relabelled.
    fFolder.Make("delta.txt", 5);
    EXPECT_TRUE(window.WaitRows({"Alpha.txt", "beta.txt", "delta.txt", "gamma.txt", "sub"}));
    std::filesystem::rename(fFolder.PathOf("Alpha.txt"), fFolder.PathOf("zeta.txt"));
    EXPECT_TRUE(window.WaitRows({"beta.txt", "delta.txt", "gamma.txt", "sub", "zeta.txt"}));
    std::filesystem::remove(fFolder.PathOf("beta.txt"));
    EXPECT_TRUE(window.WaitRows({"delta.txt", "gamma.txt", "sub", "zeta.txt"}));
}

TEST_F(BrowserNavigationTest, SetDirectoryOnAFile) {
    ShownBrowser window(nullptr);
    window.Locked([&] {
        entry_ref file = fFolder.Ref("beta.txt");
        // The second argument decides what happens to a ref that is a file. With false the call is
        // refused; with true the folder holding the file is shown, so beta.txt leads to the sample
        // folder.
        EXPECT_EQ(window->SetDirectory(&file, false, false), B_NOT_A_DIRECTORY);
        EXPECT_EQ(window->SetDirectory(&file, true, false), B_OK);
    });
    EXPECT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] { EXPECT_STREQ(window->Title(), fFolder.Path().c_str()); });
}

TEST_F(BrowserNavigationTest, TheFolderShownAgainWithoutForceChangesNothing) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    entry_ref file = fFolder.Ref("gamma.txt");
    // The selection is the probe of this test. Showing the folder anew makes SelectedEntry() fall
    // back from gamma.txt to the folder, so a reload that should not have happened becomes
    // visible.
    BMessage select(K_SELECT);
    select.AddRef("refs", &file);
    window.Post(&select);
    BMessage open(K_OPEN);
    entry_ref folder = fFolder.Ref();
    open.AddRef("refs", &folder);
    // A "force" field counts by its value.
    open.AddBool("force", false);
    // Posted messages are handled in order, so the selection is in place before this request for
    // the same folder is looked at.
    window.Post(&open);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->SelectedEntry(), file); });
    BMessage forced(K_OPEN);
    forced.AddRef("refs", &folder);
    // The same request with a true value does show the folder again, and the selection of
    // gamma.txt is dropped.
    forced.AddBool("force", true);
    window.Post(&forced);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->SelectedEntry(), folder); });
}

TEST_F(BrowserNavigationTest, AMissingFolderIsReported) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    BMessage show(K_SET_ENTRY);
    show.AddString("path", fFolder.PathOf("nowhere").c_str());
    window.Post(&show);
    window.Sync();
    // A path that leads nowhere is named in the failure text, and the folder shown before stays.
    window.Locked([&] {
        EXPECT_NE(std::string(window->LastFailure()).find("nowhere"), std::string::npos);
        EXPECT_EQ(window->CurrentFolder(), fFolder.Ref());
    });
}

// A failure about a long name keeps its reason: the name is shortened in
// the middle, on character boundaries, and the rest is whole.
TEST_F(BrowserNavigationTest, AFailureAboutALongNameKeepsItsReason) {
    // The three long names are all 255 bytes: 255 × 1, 127 × 2 + 1 and 3 + 63 × 4. The leading
    // "abc" makes the four-byte characters start at offsets 3, 7, 11 and so on, so a cut at a
    // multiple of four that ignored boundaries would split one.
    const struct {
        const char* label;
        std::string name;
        bool shortened;
    } rows[] = {
        {"short", "ghost", false},
        {"ascii", std::string(255, 'a'), true},
        {"two-byte", Repeated("\xc3\xa9", 127) + "x", true},
        {"four-byte", "abc" + Repeated("\xf0\x9f\xa6\x8a", 63), true},
    };
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    // Begins with the closing quote, so that in the text everything after the name belongs to the
    // reason and must survive whole.
    const std::string reason = std::string("\": ") + strerror_status(B_PERMISSION_DENIED);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // set_name() replaces just the name and keeps device and directory. No entry of that name
        // has to exist, because the message posted below carries both the ref and the error to
        // report.
        entry_ref ref = fFolder.Ref();
        ASSERT_EQ(ref.set_name(row.name.c_str()), B_OK);
        BMessage unreadable(K_FOLDER_UNREADABLE);
        unreadable.AddRef("refs", &ref);
        unreadable.AddInt32("error", B_PERMISSION_DENIED);
        window.Post(&unreadable);
        window.Sync();
        window.Locked([&] {
            const std::string failure = window->LastFailure();
            const std::string opening = "Cannot read folder \"";
            ASSERT_EQ(failure.compare(0, opening.size(), opening), 0) << failure;
            // Guards the unsigned subtractions below: with a shorter text they would wrap around
            // to huge values.
            ASSERT_GE(failure.size(), opening.size() + reason.size()) << failure;
            EXPECT_EQ(failure.substr(failure.size() - reason.size()), reason) << failure;
            EXPECT_TRUE(IsValidUtf8(failure)) << failure;
            // What is left between the opening and the reason is the name as displayed, for
            // example ghost in: Cannot read folder "ghost": followed by the error text.
            const std::string shown =
                failure.substr(opening.size(), failure.size() - opening.size() - reason.size());
            if (!row.shortened) {
                EXPECT_EQ(shown, row.name);
                // Leaves the lambda only; the loop goes on with the next name.
                return;
            }
            // The three bytes are the UTF-8 form of the ellipsis character, which none of the
            // names contains, so the first match is the place of the cut.
            const size_t mark = shown.find("\xe2\x80\xa6");
            ASSERT_NE(mark, std::string::npos) << shown;
            // The parts on both sides of the mark must be the real start and end of the name. If
            // "abcdefgh" were shown as "ab…gh", mark would be 2, the first two bytes are compared
            // here, and the tail "gh" starts at mark + 3.
            EXPECT_EQ(row.name.compare(0, mark, shown, 0, mark), 0) << shown;
            const std::string end = shown.substr(mark + 3);
            EXPECT_EQ(row.name.compare(row.name.size() - end.size(), end.size(), end), 0) << shown;
            // Counted in bytes, the mark included: the cut has to save more than the ellipsis
            // costs.
            EXPECT_LT(shown.size(), row.name.size());
        });
    }
}

TEST_F(BrowserNavigationTest, ARefusedFolderChangesNothingAndIsReported) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    // A reference to a name that is not there (yet).
    entry_ref later = fFolder.Ref("later");
    window.Locked([&] {
        // Passing true helps with a file, as it has a folder to show instead, but not with a name
        // that does not exist.
        EXPECT_NE(window->SetDirectory(&later, true, false), B_OK);
        EXPECT_NE(std::string(window->LastFailure()).find("later"), std::string::npos);
        EXPECT_EQ(window->SelectedEntry(), fFolder.Ref());
        EXPECT_EQ(window->CurrentFolder(), fFolder.Ref());
        EXPECT_STREQ(window->Title(), fFolder.Path().c_str());
    });
    EXPECT_TRUE(window.WaitRows(kSorted));
    BMessage recent;
    // A refused folder must not enter the recent folders either, so the newest one is still the
    // sample folder.
    be_roster->GetRecentFolders(&recent, 10, K_CORVANE_SIGNATURE);
    entry_ref first;
    ASSERT_EQ(recent.FindRef("refs", &first), B_OK);
    EXPECT_EQ(first, fFolder.Ref());
}

TEST_F(BrowserNavigationTest, SetEntryByPathShowsTheFolder) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    BMessage show(K_SET_ENTRY);
    show.AddString("path", fFolder.PathOf("sub").c_str());
    window.Post(&show);
    EXPECT_TRUE(window.WaitRows({"inner.txt"}));
}

TEST_F(BrowserNavigationTest, AnOpenRequestForAFolderIsAnswered) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    BMessage request(K_OPEN_REQUESTED);
    entry_ref sub = fFolder.Ref("sub");
    request.AddRef("refs", &sub);
    BMessage reply;
    // A synchronous send: it blocks until the window's thread replies or a timeout passes, so it
    // is made without holding the window's lock.
    ASSERT_EQ(BMessenger(window.Get()).SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
    // The window hands the ref back in a K_OPEN message and does not open the folder itself, so
    // its own folder and rows stay as they were.
    EXPECT_EQ(reply.what, K_OPEN);
    entry_ref answered;
    ASSERT_EQ(reply.FindRef("refs", &answered), B_OK);
    EXPECT_EQ(answered, sub);
    window.Locked([&] { EXPECT_EQ(window->CurrentFolder(), fFolder.Ref()); });
    EXPECT_EQ(window.Rows(), kSorted);
}

TEST_F(BrowserNavigationTest, OpenWithNothingSelectedDoesNothing) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    BMessage open(K_OPEN);
    window.Post(&open);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->CurrentFolder(), fFolder.Ref()); });
}

TEST_F(BrowserNavigationTest, OpenWithAFolderSelectedShowsIt) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] {
        entry_ref sub = fFolder.Ref("sub");
        // The second argument tells whether to extend the selection: false replaces it, true adds
        // to it.
        window->CurrentPane()->Select(&sub, false);
    });
    // Without refs the request applies to the selection, here "sub".
    BMessage open(K_OPEN);
    window.Post(&open);
    EXPECT_TRUE(window.WaitRows({"inner.txt"}));
}

TEST_F(BrowserNavigationTest, TrashMovesTheSelectionOnly) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    // With nothing selected SelectedEntry() names the folder shown, so trashing that entry would
    // take away the whole folder. The same message is posted twice, first without and then with a
    // selection.
    BMessage trash(K_ACTION);
    trash.AddInt32("opcode", K_MOVE_TO_TRASH);
    // Nothing selected: the folder shown stays where it is.
    window.Post(&trash);
    window.Sync();
    EXPECT_TRUE(std::filesystem::exists(fFolder.Path()));
    EXPECT_EQ(window.Rows(), kSorted);

    window.Locked([&] {
        entry_ref beta = fFolder.Ref("beta.txt");
        window->CurrentPane()->Select(&beta, false);
    });
    window.Post(&trash);
    window.Sync();
    EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("beta.txt")));
    // The file has left the disk by the time Sync() returns, but its row goes when the change is
    // noticed, hence the wait.
    EXPECT_TRUE(window.WaitRows({"Alpha.txt", "gamma.txt", "sub"}));
    window.Locked([&] { EXPECT_STREQ(window->LastFailure(), ""); });
}

} // namespace

namespace {

// Adds nothing to the fixture; it gives the pane tests a suite name of their own.
class BrowserPaneSwitchTest : public BrowserNavigationTest {};

TEST_F(BrowserPaneSwitchTest, SwitchingPanesKeepsFolderAndSelection) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    entry_ref gamma = fFolder.Ref("gamma.txt");
    BMenuItem* splitted = nullptr;
    window.Locked([&] {
        window->CurrentPane()->Select(&gamma, false);
        splitted = window->MainMenuBar()->FindItem("Splitted");
    });
    ASSERT_NE(splitted, nullptr);
    BMessage select(K_SELECT_PANE);
    select.AddInt32("index", 1);
    // An invoked menu item adds itself to its message as "source", so this message looks like a
    // real choice from the menu.
    select.AddPointer("source", splitted);
    window.Post(&select);
    window.Sync();
    // The pane index alone is not enough: the new pane lists the folder itself and can take over
    // the selection only once the row of gamma.txt exists.
    EXPECT_TRUE(window.WaitFor([&] {
        entry_ref folder;
        BMessage refs;
        entry_ref first;
        return window->Panes()->CurrentPaneIndex() == 1 &&
               window->CurrentPane()->GetSelection(&folder, &refs) == B_OK &&
               folder == fFolder.Ref() && refs.FindRef("refs", &first) == B_OK && first == gamma;
    }));
    // Checks the same state again piece by piece, so that a failure tells which part is wrong.
    window.Locked([&] {
        entry_ref folder;
        BMessage refs;
        EXPECT_EQ(window->Panes()->CurrentPaneIndex(), 1);
        EXPECT_EQ(window->CurrentPane()->GetSelection(&folder, &refs), B_OK);
        EXPECT_EQ(folder, fFolder.Ref()) << (folder.name ? folder.name : "(null)");
        EXPECT_TRUE(splitted->IsMarked());
        // The marks follow the pane shown: marking one item has to unmark the other.
        EXPECT_FALSE(window->MainMenuBar()->FindItem("All in one")->IsMarked());
        EXPECT_EQ(window->CurrentFolder(), fFolder.Ref());
    });

    // There is no third pane: "Multi" changes nothing.
    BMessage multi(K_SELECT_PANE);
    multi.AddInt32("index", 2);
    window.Post(&multi);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->Panes()->CurrentPaneIndex(), 1); });

    BMessage back(K_SELECT_PANE);
    back.AddInt32("index", 0);
    window.Post(&back);
    EXPECT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] { EXPECT_EQ(window->Panes()->CurrentPaneIndex(), 0); });
}

// The selection of a large folder goes with the pane switch both ways: the
// new pane gets it while its rows are still arriving, the old one (which
// still lists the folder) at once.
TEST_F(BrowserPaneSwitchTest, SwitchingPanesKeepsASelectionOfALargeFolder) {
    FixtureFolder big;
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
        char name[16];
        // Zero padding makes the order of creation the name order too (n009 before n010, where n9
        // would follow n10), so names can be compared with the rows without sorting.
        snprintf(name, sizeof name, "n%03d", i);
        big.Make(name);
        names.push_back(name);
    }
    ShownBrowser window(big.Path().c_str());
    ASSERT_TRUE(window.WaitRows(names));
    // One entry near the top and one near the end of 300, listed in row order, because the
    // comparison with selected() depends on order.
    std::vector<entry_ref> wanted = {big.Ref("n005"), big.Ref("n290")};
    window.Locked([&] {
        window->CurrentPane()->Select(&wanted[0], false);
        window->CurrentPane()->Select(&wanted[1], true);
    });
    // Gives an empty list while the pane reports no selection or another folder. That never equals
    // wanted, so WaitFor() simply tries again.
    const auto selected = [&] {
        entry_ref folder;
        BMessage refs;
        std::vector<entry_ref> got;
        entry_ref ref;
        if (window->CurrentPane()->GetSelection(&folder, &refs) == B_OK && folder == big.Ref()) {
            for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++)
                got.push_back(ref);
        }
        return got;
    };
    // The window starts on pane 0, so this goes to the other pane and back.
    for (int32 index : {1, 0}) {
        BMessage select(K_SELECT_PANE);
        select.AddInt32("index", index);
        window.Post(&select);
        EXPECT_TRUE(window.WaitFor([&] {
            return window->Panes()->CurrentPaneIndex() == index && selected() == wanted;
        })) << "pane "
            << index;
    }
    ASSERT_TRUE(window.WaitRows(names));
    // Once all rows are in, the selection must still stand: rows that arrive late may not disturb
    // it.
    window.Locked([&] { EXPECT_EQ(selected(), wanted); });
}

} // namespace

namespace {

// A folder of a virtual volume: its reference carries a negative device,
// which the platform's recent folders must never see.
class VirtualFolder : public KPureEntry {
public:
    VirtualFolder() { SetType(K_DIRECTORY_ENTRY); }
    bool HasContents() override { return true; }
    bool Exists() override { return true; }
    status_t EnforceDirectory() override { return B_OK; }
    bool IsDirectory() override { return true; }
    const char* Name() override { return "remote"; }
    // GetPath() refuses because there is no real path, yet the window title still comes from this
    // text.
    const char* Path() override { return "/virtual/remote"; }
    status_t GetPath(BPath*) override { return B_NOT_SUPPORTED; }
    KPureEntry* Parent() override { return nullptr; }
    status_t GetParent(BPath*) override { return B_NOT_SUPPORTED; }
    status_t GetRef(entry_ref* ref) override {
        *ref = entry_ref(-3, 7, "remote");
        return B_OK;
    }
    // The entry ref names the directory that holds the entry (7), the node ref the folder's own
    // node (8); both carry the device -3.
    status_t GetNodeRef(node_ref* ref) override {
        *ref = node_ref(-3, 8);
        return B_OK;
    }
    status_t GetTrackerIcon(BBitmap*, icon_size) override { return B_NOT_SUPPORTED; }
    status_t GetMimeType(char* buffer) override {
        strcpy(buffer, K_DIRECTORY_MIME_TYPE);
        return B_OK;
    }
    status_t GetMimeType(BMimeType*) override { return B_NOT_SUPPORTED; }
    status_t GetStandardAttrInfo(BMessage*) override { return B_NOT_SUPPORTED; }
    status_t WatchNode(uint32, BMessenger) override { return B_OK; }
    status_t StopWatching(BMessenger) override { return B_OK; }
    // Succeeds without adding anything, so the folder reads as empty.
    status_t Explore(KContents*) override { return B_OK; }
    void Invoke() override {}
    status_t CopyTo(BDirectory*, KFeedBack*) override { return B_NOT_SUPPORTED; }
    status_t CopyFrom(KPureEntry*, KFeedBack*) override { return B_NOT_SUPPORTED; }
};

TEST_F(BrowserNavigationTest, OnlyRealVolumesGoToTheRecentFolders) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    KEncapsuledEntry remote(new VirtualFolder());
    window.Locked([&] {
        EXPECT_EQ(window->SetDirectory(remote.Entry(), false), B_OK);
        EXPECT_STREQ(window->Title(), "/virtual/remote");
        EXPECT_EQ(window->SelectedEntry().device, -3);
    });
    BMessage recent;
    be_roster->GetRecentFolders(&recent, 10, K_CORVANE_SIGNATURE);
    entry_ref ref;
    for (int32 i = 0; recent.FindRef("refs", i, &ref) == B_OK; i++)
        EXPECT_GE(ref.device, 0);
    ASSERT_EQ(recent.FindRef("refs", 0, &ref), B_OK);
    EXPECT_EQ(ref, fFolder.Ref());
    // The entry behind remote was handed to the window, and remote, declared later, is destroyed
    // first. The pane is therefore reset while that entry still exists.
    window.Locked([&] { window->CurrentPane()->Reset(); });
}

TEST_F(BrowserNavigationTest, ATrashFailureIsReported) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] {
        entry_ref beta = fFolder.Ref("beta.txt");
        window->CurrentPane()->Select(&beta, false);
        // Queued before the file's removal can be noticed: the trash meets a
        // selected file that is gone.
        BMessage trash(K_ACTION);
        trash.AddInt32("opcode", K_MOVE_TO_TRASH);
        window.Post(&trash);
        // The window's lock is still held, so the trash request queued above cannot be handled
        // until the file is gone.
        std::filesystem::remove(fFolder.PathOf("beta.txt"));
    });
    window.Sync();
    window.Locked([&] {
        EXPECT_NE(std::string(window->LastFailure()).find("beta.txt"), std::string::npos)
            << window->LastFailure();
    });
    EXPECT_TRUE(std::filesystem::exists(fFolder.Path()));
}

// A folder of a virtual volume that cannot be read.
class UnreadableFolder : public VirtualFolder {
public:
    // Fails at the listing only; in all other respects this is the same folder as its base class.
    status_t Explore(KContents*) override { return B_PERMISSION_DENIED; }
};

// A folder that cannot be read is named, with the reason, in the window's
// status line; the next thing the user does clears it.
TEST_F(BrowserNavigationTest, AnUnreadableFolderIsReportedUntilTheUserMovesOn) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    KEncapsuledEntry locked(new UnreadableFolder());
    // SetDirectory() itself succeeds, since the error turns up when the folder is read. That is
    // why the failure text is waited for below.
    window.Locked([&] { EXPECT_EQ(window->SetDirectory(locked.Entry(), false), B_OK); });
    EXPECT_TRUE(window.WaitFor([&] {
        return std::string(window->LastFailure()) ==
               "Cannot read folder \"remote\": " +
                   std::string(strerror_status(B_PERMISSION_DENIED));
    })) << window->LastFailure();
    // Opening another folder clears it.
    BMessage open(K_OPEN);
    entry_ref folder = fFolder.Ref();
    open.AddRef("refs", &folder);
    window.Post(&open);
    EXPECT_TRUE(window.WaitRows(kSorted));
    window.Locked([&] { EXPECT_STREQ(window->LastFailure(), ""); });
}

// A folder opened in place (its latch) that cannot be read: the status line
// says which and why; selecting clears it, and with nothing selected the
// window describes the folder shown, not the entry selected last.
TEST_F(BrowserNavigationTest, AFolderOpenedInPlaceThatCannotBeReadIsReported) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    // The ghost comes from another folder because the window follows changes in the one it shows:
    // a row for a folder removed there would disappear before it could be expanded.
    FixtureFolder elsewhere;
    elsewhere.Make("ghost/");
    entry_ref ghostRef = elsewhere.Ref("ghost");
    // Made while the folder still exists and kept after its removal, so the row holds a proper
    // entry whose reading then fails.
    KEncapsuledEntry ghost(new KActualEntry(&ghostRef));
    std::filesystem::remove(elsewhere.PathOf("ghost"));
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // A BList stores bare pointers and does not delete its items, so the row outlives this
        // local list.
        BList batch;
        auto* row = new KDirectoryEntryItem(&ghostRef, ghost.Entry(), B_MINI_ICON, 0);
        batch.AddItem(row);
        list->AddEntryItemList(&batch, nullptr);
        list->Expand(row);
        row->ListDirectory(list);
    });
    // A position of 0 means the text starts with these words; the reason that follows is left
    // open.
    EXPECT_TRUE(window.WaitFor([&] {
        return std::string(window->LastFailure()).find("Cannot read folder \"ghost\"") == 0;
    })) << window->LastFailure();

    const BRect gammaRow = window.RowOnScreen("gamma.txt");
    ASSERT_TRUE(gammaRow.IsValid());
    Click(BPoint(gammaRow.left + 60, (gammaRow.top + gammaRow.bottom) / 2));
    ASSERT_EQ(WaitForIdle(kTimeout), B_OK);
    window.Sync();
    window.Locked([&] {
        EXPECT_STREQ(window->LastFailure(), "");
        EXPECT_EQ(window->SelectedEntry(), fFolder.Ref("gamma.txt"));
    });
    // A click below the last row leaves nothing selected.
    const BRect lastRow = window.RowOnScreen("sub");
    Click(BPoint(lastRow.left + 60, lastRow.bottom + 40));
    ASSERT_EQ(WaitForIdle(kTimeout), B_OK);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->SelectedEntry(), fFolder.Ref()); });
}

} // namespace
