// Drops and pastes in the browser window: files dropped from another program
// on a folder row and on empty space, a drag between two windows, and pastes
// of a cut and of a copy in the clipboard's form, a cut in the list pasted; what starts nothing
// says why in the status line.
#include <AppDefs.h>
#include <Clipboard.h>
#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <TypeConstants.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ActionWindows.h"
#include "AnsweringFolder.h"
#include "BrowserWindowFixture.h"
#include "DragAndDrop.h"
#include "MyWindow.h"
#include "OutlineEntryListView.h"
#include "RecordingStarters.h"

namespace {

using namespace browser_test;
namespace headless = BPrivate::headless;

// The middle of a frame, in the frame's own coordinates: left 10 and right 30 give x 20. Row
// frames on the screen therefore give screen points that the mouse functions can use.
BPoint Centre(BRect frame) {
    return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

// A point of the list below its last row.
BPoint EmptySpace(ShownBrowser& window) {
    // The point is 20 right of the list's left edge and 5 above its bottom edge, turned into
    // screen coordinates. It is empty space as long as the rows do not reach the bottom of the
    // list.
    BPoint where;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // Inside the lambda an assertion leaves just the lambda, so the function still returns a
        // point after a failure.
        ASSERT_NE(list, nullptr);
        const BRect bounds = list->Bounds();
        where = list->ConvertToScreen(BPoint(bounds.left + 20, bounds.bottom - 5));
    });
    return where;
}

// Copies the status line's failure text under the window's lock, because the window's own thread
// may change it.
std::string Failure(ShownBrowser& window) {
    std::string text;
    window.Locked([&] { text = window->LastFailure(); });
    return text;
}

// Returns 0 when there is no such entry, so the tests can wait for a value other than 0. lstat
// looks at the entry itself, not at what a link points to.
ino_t Inode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Polls until the condition holds or kTimeout has passed, for work done by other threads. The
// condition is evaluated once more at the end, so it must be harmless to repeat, and a change
// during the last snooze still counts.
bool WaitUntil(const std::function<bool()>& done) {
    const bigtime_t deadline = system_time() + kTimeout;
    while (!done() && system_time() < deadline)
        snooze(5000);
    return done();
}

// The clipboard as the list's cut or copy leaves it.
void WriteClipboard(int32 actions, const std::vector<std::string>& paths) {
    // The global clipboard may not exist yet in a test program. Once made it is kept for the tests
    // that follow.
    if (be_clipboard == nullptr)
        be_clipboard = new BClipboard("system");
    ASSERT_TRUE(be_clipboard->Lock());
    be_clipboard->Clear();
    BMessage* data = be_clipboard->Data();
    // This value is what tells a cut from a copy: move and copy together stand for a cut, copy
    // alone for a copy.
    data->AddInt32("actions", actions);
    for (const std::string& path : paths) {
        // The text keeps its terminating zero, hence the + 1. Text and ref are added in pairs, so
        // the same index in both fields means the same file.
        data->AddData("text/plain", B_MIME_TYPE, path.c_str(), path.size() + 1);
        entry_ref ref;
        // The folder of the path must exist, but the entry itself need not: a later row puts a
        // name on the clipboard that is not there.
        ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        data->AddRef("refs", &ref);
    }
    // The changes reach the system clipboard with Commit, and the window can read them once the
    // lock is given up.
    be_clipboard->Commit();
    be_clipboard->Unlock();
}

class BrowserDropTest : public SampleFolderTest {
protected:
    // The real move and copy windows, as the application installs them; the
    // tests that only look at what starts record instead.
    void SetUp() override {
        // The base class sets up first. Tests that make a RecordingStarters replace the real
        // windows while it lives; the others really move and copy files.
        SampleFolderTest::SetUp();
        install_action_windows();
    }
    // Waits until the sample rows are listed, because a row has no frame to aim at before that.
    void Show(ShownBrowser& window) { ASSERT_TRUE(window.WaitRows(kSorted)); }
    // Makes the info pane show `ref`, the place of a paste.
    void Select(ShownBrowser& window, const entry_ref& ref) {
        BMessage select(K_SELECT);
        select.AddRef("refs", &ref);
        window.Post(&select);
        // Messages are handled on the window's thread. Waiting here makes sure the selection is in
        // place before a paste follows.
        window.Sync();
    }
    void Paste(ShownBrowser& window) {
        BMessage paste(B_PASTE);
        window.Post(&paste);
        window.Sync();
    }
    // A second folder beside the one the window shows, as the source of entries from outside. The
    // tests that expect a drop to move them rely on both being on one file system.
    FixtureFolder fOutside;
};

// Three drops of the same file show how the point chooses the target: a folder's row takes it,
// empty space means the folder shown, and a plain file's row refuses it.
TEST_F(BrowserDropTest, OutsideDropsGoToTheRowUnderThemOrToTheFolderShown) {
    fOutside.Make("x.txt", 4);
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    RecordingStarters starters;
    const std::vector<entry_ref> dropped = {fOutside.Ref("x.txt")};

    headless::DropFiles(Centre(window.RowOnScreen("sub")), dropped);
    window.Sync();
    RecordingStarters::Started started = starters.Last();
    EXPECT_EQ(started.starter, "move");
    EXPECT_EQ(started.target, "sub");
    EXPECT_EQ(started.names, std::vector<std::string>{"x.txt"});

    headless::DropFiles(EmptySpace(window), dropped);
    window.Sync();
    started = starters.Last();
    // The count runs on from the first drop, so 2 means one more start. It must still be 2 after
    // the drop onto gamma.txt.
    EXPECT_EQ(started.count, 2);
    EXPECT_EQ(started.target, std::filesystem::path(fFolder.Path()).filename().string());

    // A plain file takes nothing: nothing starts, and the status line says so.
    headless::DropFiles(Centre(window.RowOnScreen("gamma.txt")), dropped);
    window.Sync();
    EXPECT_EQ(starters.Last().count, 2);
    EXPECT_NE(Failure(window).find("Cannot drop onto \"gamma.txt\""), std::string::npos)
        << Failure(window);
}

TEST_F(BrowserDropTest, AMessageThatWasNotDroppedGoesToTheFolderShown) {
    fOutside.Make("x.txt", 4);
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    RecordingStarters starters;
    BMessenger list;
    // Aimed at the list itself and not just at its window. The list pointer is read under the
    // lock.
    window.Locked([&] { list = BMessenger(window.List(), window.Get()); });
    BMessage posted(B_SIMPLE_DATA);
    entry_ref ref = fOutside.Ref("x.txt");
    posted.AddRef("refs", &ref);
    // Sent directly, the message carries no drop point, so no row can be found under it. The cast
    // picks the overload with a reply handler over the one with a reply message.
    ASSERT_EQ(list.SendMessage(&posted, static_cast<BHandler*>(nullptr), kTimeout), B_OK);
    window.Sync();
    EXPECT_EQ(starters.Last().target, std::filesystem::path(fFolder.Path()).filename().string());
}

TEST_F(BrowserDropTest, DroppedFilesThatAreGoneMoveNothingAndSaySo) {
    fOutside.Make("x.txt", 4);
    // The ref is taken while the file exists and the file is removed afterwards, so the drop
    // carries a well-formed ref to nothing.
    const std::vector<entry_ref> dropped = {fOutside.Ref("x.txt")};
    std::filesystem::remove(fOutside.PathOf("x.txt"));
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    RecordingStarters starters;
    headless::DropFiles(Centre(window.RowOnScreen("sub")), dropped);
    window.Sync();
    EXPECT_EQ(starters.Last().count, 0);
    EXPECT_NE(Failure(window).find("none of the dropped entries is there any more"),
              std::string::npos)
        << Failure(window);
}

TEST_F(BrowserDropTest, ADropMovesWithinTheFileSystemKeepingTheFile) {
    fOutside.Make("x.txt", 4);
    // Remembered before the drop: a rename keeps the inode number, while a copy followed by a
    // removal would give a new one.
    const ino_t before = Inode(fOutside.PathOf("x.txt"));
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    headless::DropFiles(Centre(window.RowOnScreen("sub")), {fOutside.Ref("x.txt")});
    const std::string moved = fFolder.PathOf("sub/x.txt");
    ASSERT_TRUE(WaitUntil([&] { return Inode(moved) != 0; }));
    EXPECT_EQ(Inode(moved), before) << "a move within a file system renames";
    EXPECT_FALSE(std::filesystem::exists(fOutside.PathOf("x.txt")));
}

TEST_F(BrowserDropTest, ADragBetweenTwoWindowsDropsIntoTheOtherFolder) {
    fOutside.Make("d.txt", 4);
    ShownBrowser source(fOutside.Path().c_str());
    ASSERT_TRUE(source.WaitRows({"d.txt"}));
    ShownBrowser target(fFolder.Path().c_str());
    Show(target);
    // Places the windows side by side, about x 10 to 410 and 500 to 900, so neither covers the
    // other's rows. This has to come before any screen position is read.
    source.Locked([&] {
        source->MoveTo(10, 30);
        source->ResizeTo(400, 300);
    });
    target.Locked([&] {
        target->MoveTo(500, 30);
        target->ResizeTo(400, 300);
    });
    source.Sync();
    target.Sync();
    RecordingStarters starters;

    const BPoint from = Centre(source.RowOnScreen("d.txt"));
    headless::MoveMouse(from);
    // The button goes down on the row before DragMessage is called, because a drag lasts as long
    // as a button is held.
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    source.Sync();
    source.Locked([&] {
        KOutlineEntryListView* list = source.List();
        ASSERT_NE(list, nullptr);
        entry_ref ref = fOutside.Ref("d.txt");
        // Builds the drag by hand: the refs for any receiver go in the outer message, and the
        // inner one carries the row's index and the same refs.
        BMessage inner(K_DRAG_ENTRIES);
        inner.AddInt32("corvane:indexes", 0);
        inner.AddRef("refs", &ref);
        BMessage drag(B_SIMPLE_DATA);
        drag.AddRef("refs", &ref);
        init_drag_and_drop_message(&drag, &inner);
        // ConvertFromScreen changes the point in place, so it works on a copy. DragMessage wants
        // its rectangle in the list's coordinates, here 5 to each side of the mouse.
        BPoint where = from;
        list->ConvertFromScreen(&where);
        list->DragMessage(&drag, BRect(where.x - 5, where.y - 5, where.x + 5, where.y + 5));
    });
    const BPoint onto = EmptySpace(target);
    // x 450 lies in the gap between the windows, so the pointer leaves the source before it enters
    // the target.
    headless::MoveMouse(BPoint(450, onto.y));
    headless::MoveMouse(onto);
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    // The release is what makes the drop. First the display has to deliver it, then the target
    // window has to handle it, before the record is read.
    ASSERT_EQ(headless::WaitForIdle(kTimeout), B_OK);
    target.Sync();
    const RecordingStarters::Started started = starters.Last();
    EXPECT_EQ(started.starter, "move");
    EXPECT_EQ(started.names, std::vector<std::string>{"d.txt"});
    EXPECT_EQ(started.target, std::filesystem::path(fFolder.Path()).filename().string());
}

TEST_F(BrowserDropTest, PasteAfterCutMovesAndAfterCopyCopies) {
    fOutside.Make("cut.txt", 4);
    fOutside.Make("copied.txt", 4);
    const ino_t cutInode = Inode(fOutside.PathOf("cut.txt"));
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    // A selected file stands for its folder.
    Select(window, fFolder.Ref("sub/inner.txt"));

    // The paste goes to "sub", the folder of the selected inner.txt, and not to the top folder
    // shown in the window.
    WriteClipboard(K_DROP_MOVE | K_DROP_COPY, {fOutside.PathOf("cut.txt")});
    Paste(window);
    const std::string moved = fFolder.PathOf("sub/cut.txt");
    ASSERT_TRUE(WaitUntil([&] { return Inode(moved) != 0; })) << Failure(window);
    EXPECT_EQ(Inode(moved), cutInode);
    EXPECT_FALSE(std::filesystem::exists(fOutside.PathOf("cut.txt")));

    WriteClipboard(K_DROP_COPY, {fOutside.PathOf("copied.txt")});
    Paste(window);
    const std::string copy = fFolder.PathOf("sub/copied.txt");
    // Waits for the full size and not just for the name, as a copy exists before its data is
    // complete. With an error code, file_size gives its largest value for a missing file, which is
    // never 4.
    ASSERT_TRUE(WaitUntil([&] {
        std::error_code error;
        return std::filesystem::file_size(copy, error) == 4;
    })) << Failure(window);
    EXPECT_TRUE(std::filesystem::exists(fOutside.PathOf("copied.txt")));
}

// Goes through the list's own cut command and not WriteClipboard, so what the cut writes and what
// the paste reads are tested together.
TEST_F(BrowserDropTest, AFileCutInTheListIsMovedByAPasteElsewhere) {
    if (be_clipboard == nullptr)
        be_clipboard = new BClipboard("system");
    const std::string original = fFolder.PathOf("gamma.txt");
    const ino_t before = Inode(original);
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    window.Locked([&] {
        entry_ref ref = fFolder.Ref("gamma.txt");
        window.List()->Select(&ref, false);
    });
    BMessage cut(B_CUT);
    window.Post(&cut);
    window.Sync();
    // The cut leaves the file where it is until the paste.
    EXPECT_EQ(Inode(original), before);
    // The cut file is still selected and would stand for its own folder, so "sub" is selected to
    // give the paste another place.
    Select(window, fFolder.Ref("sub"));
    Paste(window);
    const std::string moved = fFolder.PathOf("sub/gamma.txt");
    ASSERT_TRUE(WaitUntil([&] { return Inode(moved) != 0; })) << Failure(window);
    EXPECT_EQ(Inode(moved), before);
    EXPECT_FALSE(std::filesystem::exists(original));
}

TEST_F(BrowserDropTest, APastedCutMovesFromAnotherFileSystem) {
    // The process id keeps parallel runs apart. The folder is made after the check for a different
    // device, so a skipped test leaves nothing behind.
    const std::string far = "/dev/shm/corvane-paste-" + std::to_string(getpid());
    struct stat here;
    struct stat there;
    if (stat("/dev/shm", &there) != 0 || stat(fFolder.Path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    std::filesystem::create_directories(far);
    const std::string source = far + "/far.txt";
    FILE* file = fopen(source.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("far", file);
    fclose(file);
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    Select(window, fFolder.Ref("sub"));
    WriteClipboard(K_DROP_MOVE | K_DROP_COPY, {source});
    Paste(window);
    // Copied, checked, then the original removed: a move, not a copy.
    EXPECT_TRUE(WaitUntil([&] {
        // Both halves are needed: a plain copy would leave the source, and a lost file would leave
        // no entry in "sub". Inode numbers say nothing across file systems, so they are not
        // compared.
        return !std::filesystem::exists(source) &&
               std::filesystem::exists(fFolder.PathOf("sub/far.txt"));
    })) << Failure(window);
    std::error_code error;
    std::filesystem::remove_all(far, error);
}

// The cut permits move and copy, the folder takes copies alone, and what remains is a copy. The
// status line then has to tell the user that the cut did not remove anything.
TEST_F(BrowserDropTest, ACutPastedWhereOnlyCopiesGoSaysTheOriginalsStay) {
    fOutside.Make("cut.txt", 4);
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    auto* remote = new AnsweringFolder(7001, {K_DROP_COPY});
    copy_test::ScriptedVolume::Get()->AddEntry(7001, remote); // held by the volume
    entry_ref ref;
    ASSERT_EQ(remote->GetRef(&ref), B_OK);
    Select(window, ref);
    // Installed before the paste so that the copy onto the virtual folder is noted and not carried
    // out.
    RecordingStarters starters;
    WriteClipboard(K_DROP_MOVE | K_DROP_COPY, {fOutside.PathOf("cut.txt")});
    Paste(window);
    EXPECT_EQ(starters.Last().starter, "copy");
    EXPECT_NE(Failure(window).find("the cut entries stay where they were"), std::string::npos)
        << Failure(window);
    // The scripted volume is shared, so its entries are taken out again for the tests that follow.
    copy_test::ScriptedVolume::Get()->Clear();
}

TEST_F(BrowserDropTest, APasteThatStartsNothingSaysWhy) {
    ShownBrowser window(fFolder.Path().c_str());
    Show(window);
    Select(window, fFolder.Ref("sub"));
    // `fill` prepares the clipboard and `says` is a part of the text the status line must show
    // after the paste.
    struct Row {
        const char* name;
        std::function<void()> fill;
        const char* says;
    };
    const std::vector<Row> rows = {
        {"attribute values, no refs",
         [] {
             ASSERT_TRUE(be_clipboard->Lock());
             be_clipboard->Clear();
             // A field with plain text but no refs, with the 5 covering "size" and its terminating
             // zero.
             be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "size", 5);
             be_clipboard->Commit();
             be_clipboard->Unlock();
         },
         "the clipboard holds no files"},
        {"refs to nothing", [&] { WriteClipboard(3, {fFolder.PathOf("gone.txt")}); },
         "the clipboard holds no files"},
        {"already there", [&] { WriteClipboard(3, {fFolder.PathOf("sub/inner.txt")}); },
         "already there"},
        {"empty",
         [] {
             ASSERT_TRUE(be_clipboard->Lock());
             be_clipboard->Clear();
             be_clipboard->Commit();
             be_clipboard->Unlock();
         },
         "the clipboard is empty"},
    };
    // Also makes sure be_clipboard exists, since two of the rows use it directly without creating
    // it.
    WriteClipboard(2, {});
    for (const Row& row : rows) {
        row.fill();
        Paste(window);
        EXPECT_NE(Failure(window).find(row.says), std::string::npos)
            << row.name << ": " << Failure(window);
    }
    // The file pasted onto its own folder must survive the refusal.
    EXPECT_TRUE(std::filesystem::exists(fFolder.PathOf("sub/inner.txt")));
}

} // namespace
