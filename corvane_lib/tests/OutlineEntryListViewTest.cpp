// The outline entry list in a real headless window over real folders: the
// background listing and its merge, stale listings, expansion, folders-only
// mode, live changes on disk, selection commands, selections asked for
// before their rows arrive, the info count, and cut and copy.
#include <Bitmap.h>
#include <Clipboard.h>
#include <Entry.h>
#include <KActualEntry.h>
#include <KMainTeam.h>
#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TypeConstants.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>
#include <private/storage/NodeMonitorTesting.h>

// The desktop's clipboard text is the display server's.
#include <../private/DisplayServer.h>

#include <BrowserCommands.h>
#include <DragAndDrop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DirectoryEntryItem.h"
#include "EntryColumnCodes.h"
#include "IconColumn.h"
#include "OutlineEntryListView.h"
#include "OutlineListFixture.h"
#include "OutlineListJob.h"
#include "PaneInfoView.h"

using namespace outline_test;

namespace {

// A gtest global environment: its TearDown runs once, after the last test of the whole program, so
// the team is stopped only when the tests no longer need it.
class TeamShutdown : public ::testing::Environment {
public:
    void TearDown() override { KMainTeam::Stop(true); }
};

// Registered during static initialisation, before the tests are run. gtest takes ownership of the
// environment, so nothing here may delete it; the constant exists only so that the call has
// something to initialise.
const ::testing::Environment* const kTeamShutdown =
    ::testing::AddGlobalTestEnvironment(new TeamShutdown);

// Shared base of the suites. It shortens the system's double-click interval to 20000 microseconds
// while a test runs, so that clicks made one after another by a test are not taken for a double
// click, and puts the earlier value back afterwards.
class OutlineListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before it is changed: with the two calls swapped, TearDown would put back 20000
        // instead of the user's own value.
        get_click_speed(&fClickSpeed);
        set_click_speed(20000);
    }
    void TearDown() override { set_click_speed(fClickSpeed); }

    // Builds names with at least three digits, so Numbered("f", 25) gives "f000" to "f024" and
    // text order equals number order. This holds up to 1000 names; after that "old1000" sorts
    // before "old101". The tests with larger counts therefore check sizes or absence, not the
    // order of these names.
    static std::vector<std::string> Numbered(const char* prefix, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%03d", prefix, i);
            names.push_back(name);
        }
        return names;
    }

private:
    bigtime_t fClickSpeed = 0;
};

// --- listing and merging -------------------------------------------------------------------------

struct MergeCase {
    // Ends up in the gtest test name through the lambda of the suite below, so it has to be unique
    // and made of letters and digits.
    const char* name;
    // The number of files made, which is also what the info view must count at the end.
    int count;
    bool descending;
};

// SetUp and TearDown come from the base fixture, GetParam from the parameter interface.
class MergeTest : public OutlineListTest, public ::testing::WithParamInterface<MergeCase> {};

// Opens a folder through the background listing and checks that the merged rows stand in the order
// of the name column, ascending or descending, and that the info view counts them all.
TEST_P(MergeTest, BatchesEndInTheOrderOfTheSortColumn) {
    const MergeCase& c = GetParam();
    Scratch folder("merge");
    // Kept in sorted order as the expected result; only the copy below is shuffled and used to
    // make the files.
    std::vector<std::string> names = Numbered("f", c.count);
    // Made out of order so the file system does not hand them back sorted.
    std::vector<std::string> shuffled = names;
    // The fixed seed repeats the same creation order on each run, so a failure can be reproduced.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    folder.Make(shuffled);
    ListWindow window;
    // The order is set before the folder is opened, so the batches meet it while they are merged.
    // Set after Open, it would test the sorting of a finished list instead.
    if (c.descending) {
        window.Locked([&] {
            KColumn* name = window.List()->FindColumn(K_NAME_COLUMN);
            // A failed ASSERT inside a lambda leaves only the lambda: the test body goes on after
            // Locked returns.
            ASSERT_NE(name, nullptr);
            // The base class is named because the list has Select calls of its own for row indexes
            // and entries; this one makes a column the current one.
            window.List()->KHeader::Select(name);
            name->SetSortOrder(K_SORT_DESCENDING);
        });
        // The expected names follow the descending order, so "f024" comes first for 25 files.
        std::reverse(names.begin(), names.end());
    }
    EXPECT_EQ(window.Open(folder.Path()), B_OK);
    EXPECT_EQ(window.Rows(), names);
    // Starts at a value that no case expects, so the check below cannot pass unless the lambda has
    // stored a count.
    int32 count = -1;
    window.Locked([&] { count = window.List()->PaneInfoView()->Contents(); });
    EXPECT_EQ(count, c.count);
}

// 25 and 700 files, each in both directions. The lambda makes the case name the last part of the
// test name, as in "Shapes/MergeTest.BatchesEndInTheOrderOfTheSortColumn/LargeRuns".
INSTANTIATE_TEST_SUITE_P(Shapes, MergeTest,
                         ::testing::Values(MergeCase{"TenTenFive", 25, false},
                                           MergeCase{"DescendingTenTenFive", 25, true},
                                           MergeCase{"LargeRuns", 700, false},
                                           MergeCase{"LargeRunsDescending", 700, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the merge directly, without a listing, so the input is known exactly. The list holds b, d,
// f and the batch comes unsorted as g, a, e, c: one row has to go before the first, two between
// existing rows and one after the last.
TEST_F(OutlineListTest, BatchMergeInsertsAmongExistingRows) {
    Scratch folder("direct");
    folder.Make({"b", "d", "f", "a", "c", "e", "g"});
    ListWindow window;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        for (const char* name : {"b", "d", "f"}) {
            entry_ref ref = folder.Ref(name);
            // No parent row is given, so the rows stand on the top level, where the batch below is
            // merged too.
            list->AddUnder(new KDirectoryEntryItem(&ref, B_MINI_ICON, 0), nullptr, 0);
        }
        BList batch;
        for (const char* name : {"g", "a", "e", "c"}) {
            entry_ref ref = folder.Ref(name);
            batch.AddItem(new KDirectoryEntryItem(&ref, B_MINI_ICON, 0));
        }
        // The nullptr again means the top level. The BList goes out of scope after this, which
        // frees only its array of pointers and not the rows it listed.
        list->AddEntryItemList(&batch, nullptr);
    });
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
}

namespace {

// A row that counts how often a list measured it.
class CountedRow : public KDirectoryEntryItem {
public:
    using KDirectoryEntryItem::KDirectoryEntryItem;
    // The count goes up before the inherited measuring, which still has to run: the height checks
    // of the test depend on the values it sets.
    void Update(BView* owner, const BFont* font) override {
        ++updates;
        KDirectoryEntryItem::Update(owner, font);
    }
    int updates = 0;
};

// The list in a scroll view of a shown window, as the panes hold it.
struct ScrolledList {
    // Made with new because a BWindow deletes itself in Quit, so it can be neither a plain member
    // nor deleted by the destructor.
    BWindow* window = new BWindow(BRect(50, 50, 449, 449), "scrolled", B_TITLED_WINDOW, 0);
    KOutlineEntryListView* list = nullptr; // owned by the window
    // Builds the views before Show. Show starts the window's thread, and from then on the list may
    // be touched only with the window locked.
    ScrolledList() {
        list = new KOutlineEntryListView(BRect(0, 0, 299, 299), "list", B_MINI_ICON, 0,
                                         B_FOLLOW_ALL, B_WILL_DRAW);
        // The scroll view makes both bars and ties them to the list; the vertical one is what
        // ExpectBarSpansRows reads.
        window->AddChild(new BScrollView("scroll", list, B_FOLLOW_ALL, 0, true, true, B_NO_BORDER));
        window->Show();
    }
    // Quit has to be called with the lock held and deletes the window with its views. No Unlock
    // follows because there is no window left to unlock.
    ~ScrolledList() {
        window->Lock();
        window->Quit();
    }
    // The vertical bar's range against the rows' own height.
    void ExpectBarSpansRows() const {
        // Adds up Height() + 1 for each row, since a frame includes both its edge pixels. The bar
        // may scroll by what does not fit: 40 rows of 35 pixels make 1400, and a view showing 300
        // of them needs a maximum of 1100. When the rows fit, the expected maximum is 0, not a
        // negative number.
        float height = 0;
        for (int32 i = 0; i < list->CountItems(); ++i)
            height += list->ItemAt(i)->Height() + 1;
        float min = -1;
        // The expected maximum is never below 0, so a range that was not filled in cannot match.
        float max = -1;
        list->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
        EXPECT_FLOAT_EQ(max, std::max(0.0f, height - (list->Bounds().Height() + 1)));
    }
};

} // namespace

// Batches merged into a large list in a scroll view: each new row is
// measured once (a merge costs its own rows, not the list's), and after
// every batch the scroll bar spans the rows and the rows stand one under
// the other.
TEST_F(OutlineListTest, MergedBatchesMeasureOnlyTheirOwnRows) {
    Scratch folder("measured");
    std::vector<std::string> names = Numbered("m", 300);
    folder.Make(names);
    std::vector<std::string> order = names;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    ScrolledList scrolled;
    // Plain pointers kept over all batches to read the counters. They stay valid because the list
    // is not emptied while the loop runs.
    std::vector<CountedRow*> rows; // owned by the list once merged
    // Held over the whole loop, so the window's thread cannot draw or measure between two batches
    // and the counters show the work of the merges alone.
    ASSERT_TRUE(scrolled.window->Lock());
    size_t next = 0;
    // The sizes add up to the 300 files. The large batch comes first, so that a merge which
    // measured the whole list again would at once show in 200 counters, even when the batch brings
    // a single row.
    for (size_t size : {200, 1, 10, 10, 29, 50}) {
        BList batch;
        // next runs on from batch to batch, so each name is used once; the second condition keeps
        // it within the names.
        for (size_t i = 0; i < size && next < order.size(); ++i, ++next) {
            entry_ref ref = folder.Ref(order[next]);
            rows.push_back(new CountedRow(&ref, B_MINI_ICON, 0));
            batch.AddItem(rows.back());
        }
        scrolled.list->AddEntryItemList(&batch, nullptr);
        // Checks the rows of earlier batches too: after the third batch, 211 rows must all still
        // have a count of 1.
        for (CountedRow* row : rows)
            EXPECT_EQ(row->updates, 1) << row->Name();
        scrolled.ExpectBarSpansRows();
        // Follows the expected position down the list, so a gap, an overlap or a frame left at its
        // place from before the merge shows at the first row that is off.
        float top = 0;
        for (int32 i = 0; i < scrolled.list->CountItems(); ++i) {
            EXPECT_FLOAT_EQ(scrolled.list->ItemFrame(i).top, top);
            top += scrolled.list->ItemAt(i)->Height() + 1;
        }
    }
    EXPECT_EQ(scrolled.list->CountItems(), 300);
    scrolled.window->Unlock();
}

// A new icon size changes every row's height: the rows are placed again and
// the bar follows.
TEST_F(OutlineListTest, AnIconSizeChangePlacesTheRowsAgain) {
    Scratch folder("resized");
    folder.Make(Numbered("r", 40));
    ScrolledList scrolled;
    entry_ref ref = folder.Ref();
    ASSERT_TRUE(scrolled.window->Lock());
    // Starts the background listing and returns; the rows come later through the window's thread,
    // which is why the lock is given up straight after.
    scrolled.list->SetDirectory(&ref, true);
    scrolled.window->Unlock();
    // The lock is taken and given back on each poll. Held throughout, it would keep the window's
    // thread from merging any batch, and the wait could only time out. A listing that has ended
    // may still have rows waiting, so both counters are checked besides the number of rows.
    ASSERT_TRUE(WaitUntil([&] {
        bool done = false;
        if (scrolled.window->Lock()) {
            done = scrolled.list->CountRunningListings() == 0 &&
                   scrolled.list->CountPendingRows() == 0 && scrolled.list->CountItems() == 40;
            scrolled.window->Unlock();
        }
        return done;
    }));
    BMessage large(K_ICON_SIZE);
    large.AddInt32("icon:size", B_LARGE_ICON);
    BMessage reply;
    // Sent without the window lock, because the call waits for the reply, and the window's thread
    // needs that lock to handle the message. Once it returns the new size has been dealt with and
    // the rows can be checked.
    ASSERT_EQ(BMessenger(scrolled.list).SendMessage(&large, &reply), B_OK);
    ASSERT_TRUE(scrolled.window->Lock());
    // Rows follow each other every 35 pixels at this icon size: row 0 starts at 0, row 1 at 35 and
    // row 39 at 1365.
    for (int32 i = 0; i < scrolled.list->CountItems(); ++i)
        EXPECT_FLOAT_EQ(scrolled.list->ItemFrame(i).top, i * 35.0f) << i;
    scrolled.ExpectBarSpansRows();
    scrolled.window->Unlock();
}

// Opening the shown folder again without force must do nothing at all, while force lists it afresh
// without doubling rows.
TEST_F(OutlineListTest, SameFolderWithoutForceIsUnchangedAndStillWatched) {
    Scratch folder("same");
    folder.Make({"a"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    int32 generation = 0;
    // The number changes when a listing is started or dropped, so an equal number after the second
    // Open shows that the rows were left alone.
    window.Locked([&] { generation = window.List()->Generation(); });
    EXPECT_EQ(window.Open(folder.Path()), K_DIRECTORY_UNCHANGED);
    window.Locked([&] { EXPECT_EQ(window.List()->Generation(), generation); });
    // Made after the Open that changed nothing: its row can only come if that call left the watch
    // on the folder in place.
    folder.Make({"b"});
    EXPECT_TRUE(WaitUntil([&] { return window.Rows().size() == 2; }));
    // The second argument forces a new listing. Both files are already shown by then, so a listing
    // merged on top of the old rows would show them twice.
    EXPECT_EQ(window.Open(folder.Path(), true), B_OK);
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a", "b"}));
}

// --- stale listings ------------------------------------------------------------------------------

TEST_F(OutlineListTest, BatchesOfAnEarlierFolderNeverAppear) {
    Scratch big("big");
    // Enough entries that the first listing has batches to deliver after the switch to the small
    // folder.
    big.Make(Numbered("old", 3000));
    Scratch small("small");
    small.Make({"new1", "new2"});
    ListWindow window;
    entry_ref bigRef = big.Ref();
    entry_ref smallRef = small.Ref();
    // Both calls are made within one hold of the lock. No batch of the first folder can be merged
    // between them, so what it sends is handled after the switch and has to be turned away.
    window.Locked([&] {
        ASSERT_EQ(window.List()->SetDirectory(&bigRef, false), B_OK);
        // The switch happens while the first listing is running.
        ASSERT_EQ(window.List()->SetDirectory(&smallRef, false), B_OK);
    });
    ASSERT_TRUE(window.Settle());
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"new1", "new2"}));
    // The count is checked as well as the rows, since a refused batch must not add to it either.
    window.Locked([&] { EXPECT_EQ(window.List()->PaneInfoView()->Contents(), 2); });
}

// Goes from a large folder to a small one and back. The way back matters too: clearing away the
// first 4500 rows must not take rows of the new listing with it.
TEST_F(OutlineListTest, LeavingALargeListShowsTheNextFolderAlone) {
    Scratch big("leave-big");
    big.Make(Numbered("old", 4500));
    Scratch small("leave-small");
    small.Make({"n1"});
    ListWindow window;
    ASSERT_EQ(window.Open(big.Path()), B_OK);
    // Only the number is compared, as names beyond 1000 are not padded far enough for number order
    // and text order to agree.
    EXPECT_EQ(window.Rows().size(), 4500u);
    // The old rows are deleted in steps; none of them is shown meanwhile.
    ASSERT_EQ(window.Open(small.Path()), B_OK);
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"n1"}));
    ASSERT_EQ(window.Open(big.Path()), B_OK);
    EXPECT_EQ(window.Rows().size(), 4500u);
}

// A reset during a running listing leaves the list empty for good, because the batches still on
// their way belong to a lower generation.
TEST_F(OutlineListTest, ResetRaisesTheGenerationSoNoEarlierBatchRefills) {
    Scratch big("reset");
    big.Make(Numbered("r", 2000));
    ListWindow window;
    entry_ref ref = big.Ref();
    int32 before = 0;
    window.Locked([&] {
        ASSERT_EQ(window.List()->SetDirectory(&ref, false), B_OK);
        // Read after SetDirectory, which may raise the number itself, so that the comparison below
        // shows the effect of Reset alone.
        before = window.List()->Generation();
        EXPECT_EQ(window.List()->Reset(), B_OK);
        EXPECT_GT(window.List()->Generation(), before);
    });
    // Gives the listing time to end. Without the wait, the list would look empty simply because no
    // batch had been handled yet.
    ASSERT_TRUE(window.Settle());
    EXPECT_TRUE(window.Rows().empty());
}

// Builds by hand the message in which a listing delivers its rows: the generation, the id of the
// listing and pointers to the rows. The view has to answer that it wants no more and leave the
// shown rows as they are.
TEST_F(OutlineListTest, BatchOfAListingNobodyWantsIsRefusedAndFreed) {
    Scratch folder("refuse");
    folder.Make({"x"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // A batch with the current generation but a listing id the view never
    // started (the row it was for is gone): the rows are deleted, which
    // the sanitizer build checks.
    BMessage batch(K_FEED_ITEMS);
    // With the generation that the view has now, the batch cannot be refused for its age; the
    // unknown listing id must be the reason.
    window.Locked([&] { batch.AddInt32("momentum", window.List()->Generation()); });
    batch.AddInt64("listing", 987654);
    entry_ref ref = folder.Ref("x");
    batch.AddPointer("items", new KDirectoryEntryItem(&ref, B_MINI_ICON, 1));
    BMessage reply;
    // Waiting for the reply also makes sure that the batch was handled before the rows are
    // compared.
    ASSERT_EQ(BMessenger(window.List()).SendMessage(&batch, &reply), B_OK);
    EXPECT_EQ(reply.what, K_FEED_STOP);
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"x"}));
}

// --- expansion -----------------------------------------------------------------------------------

TEST_F(OutlineListTest, FolderRowIsListedOnceOneLevelDeeper) {
    Scratch folder("expand");
    // A name that ends in a slash is made as a folder, the others as files.
    folder.Make({"sub/", "sub/one", "sub/two", "sub/three", "top"});
    ListWindow window(K_LIST_OUTLINE);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    KDirectoryEntryItem* sub = window.RowNamed("sub");
    ASSERT_NE(sub, nullptr);
    window.Locked([&] {
        EXPECT_FALSE(sub->Explored());
        window.List()->Expand(sub);
        // Asked twice on purpose. The second call comes while the first listing is still under way
        // and must not start another, which would bring every child twice.
        sub->ListDirectory(window.List());
        sub->ListDirectory(window.List());
    });
    ASSERT_TRUE(window.Settle());
    // Rows are written with one dot for each level below the top, so ".one" is a child of "sub".
    // Children are sorted among themselves, directly after their parent.
    const std::vector<std::string> expanded{"sub", ".one", ".three", ".two", "top"};
    EXPECT_EQ(window.Rows(), expanded);
    window.Locked([&] {
        EXPECT_TRUE(sub->Explored());
        // Only "sub" and "top" count: the info view tells the entries of the shown folder, not the
        // rows of expanded ones.
        EXPECT_EQ(window.List()->PaneInfoView()->Contents(), 2);
    });
    // Collapsing drops the rows and the watch; the next expansion lists
    // afresh, with no row twice.
    window.Locked([&] {
        window.List()->Collapse(sub);
        // Tells the list about the collapse directly, without waiting for a redraw to notice it;
        // the next test covers that other way.
        window.List()->RowCollapsed(sub);
    });
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"sub", "top"}));
    // Made while the row is collapsed. Its row after the next expansion shows that the folder was
    // read again and not filled from remembered rows.
    folder.Make({"sub/four"});
    ASSERT_TRUE(window.ExpandAndList(sub));
    EXPECT_EQ(window.Rows(),
              (std::vector<std::string>{"sub", ".four", ".one", ".three", ".two", "top"}));
}

TEST_F(OutlineListTest, ExpandingOrCollapsingSeenAtDrawListsOrDrops) {
    Scratch folder("drawn");
    folder.Make({"sub/", "sub/one", "top"});
    ListWindow window(K_LIST_OUTLINE);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    KDirectoryEntryItem* sub = window.RowNamed("sub");
    ASSERT_NE(sub, nullptr);
    window.Locked([&] {
        window.List()->Expand(sub);
        // Neither ListDirectory nor RowCollapsed is called in this test: the drawing that follows
        // has to see that the row's state changed and start the listing, or drop the rows, by
        // itself.
        window.List()->Invalidate();
    });
    const std::vector<std::string> expanded{"sub", ".one", "top"};
    // Drawing and listing run after the lock is given back, so the result has to be waited for.
    EXPECT_TRUE(WaitUntil([&] { return window.Rows() == expanded; }));
    window.Locked([&] {
        window.List()->Collapse(sub);
        window.List()->Invalidate();
    });
    const std::vector<std::string> collapsed{"sub", "top"};
    EXPECT_TRUE(WaitUntil([&] { return window.Rows() == collapsed; }));
    // A dropped folder counts as unlisted again, which is what lets the next expansion read it
    // anew.
    window.Locked([&] { EXPECT_FALSE(sub->Explored()); });
}

TEST_F(OutlineListTest, RowsOfACollapsedListingNeverArrive) {
    Scratch folder("collapse");
    folder.Make({"sub/"});
    // Opened on the subfolder of the first scratch folder, so that the names go straight into it.
    // As it is declared later, it is destroyed first.
    Scratch inner("collapse/sub");
    inner.Make(Numbered("in", 2000));
    ListWindow window(K_LIST_OUTLINE);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    KDirectoryEntryItem* sub = window.RowNamed("sub");
    ASSERT_NE(sub, nullptr);
    // Listing and collapse happen within one hold of the lock, so all the batches of the 2000
    // files are handled after the collapse. The row must stay without children although its
    // listing did run.
    window.Locked([&] {
        window.List()->Expand(sub);
        sub->ListDirectory(window.List());
        window.List()->Collapse(sub);
        window.List()->RowCollapsed(sub);
    });
    ASSERT_TRUE(window.Settle());
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"sub"}));
}

TEST_F(OutlineListTest, FoldersOnlyShowsFoldersAndIgnoresNewFiles) {
    Scratch folder("folders");
    folder.Make({"a.txt", "b/", "c.txt", "d/"});
    ListWindow window(K_LIST_OUTLINE | K_LIST_FOLDERS_ONLY);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"b", "d"}));
    // One new file and one new folder: the file must be passed over by the live watch just as
    // "a.txt" was by the listing.
    folder.Make({"e.txt", "f/"});
    EXPECT_TRUE(WaitUntil([&] { return window.Rows().size() == 3; }));
    // Three rows could also be "b", "d" and a wrongly added "e.txt". After the wait, the exact
    // comparison below tells the two apart.
    window.Sync();
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"b", "d", "f"}));
}

// --- live changes --------------------------------------------------------------------------------

struct LiveCase {
    const char* name;
    // The contents before the change, folders with a slash at the end.
    std::vector<std::string> entries;
    bool expandSub; // expand the row "sub" first
    // Run on the test's thread without the window lock while the folder is shown, so the list
    // learns of the change only through its watch.
    std::function<void(const Scratch&)> change;
    // The rows expected in the end, with a dot for each level.
    std::vector<std::string> rows;
};

class LiveTest : public OutlineListTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveTest, RowsFollowTheFolder) {
    const LiveCase& c = GetParam();
    Scratch folder(std::string("live-") + c.name);
    // A folder next to the shown one that nobody watches. The "MoveAway" case moves its file here
    // by a relative path, so that path and this name have to be changed together.
    Scratch elsewhere(std::string("elsewhere-") + c.name);
    folder.Make(c.entries);
    // The outline flag is needed for the cases that expand "sub".
    ListWindow window(K_LIST_OUTLINE);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    if (c.expandSub) {
        KDirectoryEntryItem* sub = window.RowNamed("sub");
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(window.ExpandAndList(sub));
    }
    // Nothing tells the list about this call. The rows must come to match by themselves, and on a
    // time-out the message shows the rows there were.
    c.change(folder);
    EXPECT_TRUE(WaitUntil([&] { return window.Rows() == c.rows; }))
        << ::testing::PrintToString(window.Rows());
}

namespace fs = std::filesystem;

// Covers the ways in which an entry comes, goes or changes its name. Renaming "a" to "d" must
// carry the row from the first place to the last, and moving "a" into the expanded "sub" must take
// away the top row and bring ".a" one level deeper. Removing the listed subfolder deletes its file
// first and then the folder, so both rows go and "a" is left alone.
INSTANTIATE_TEST_SUITE_P(
    Changes, LiveTest,
    ::testing::Values(
        LiveCase{
            "Create", {"a", "c"}, false, [](const Scratch& f) { f.Make({"b"}); }, {"a", "b", "c"}},
        LiveCase{"Remove",
                 {"a", "b", "c"},
                 false,
                 [](const Scratch& f) { fs::remove(f.Sub("b")); },
                 {"a", "c"}},
        LiveCase{"RenameMovesToSortedPlace",
                 {"a", "b", "c"},
                 false,
                 [](const Scratch& f) { fs::rename(f.Sub("a"), f.Sub("d")); },
                 {"b", "c", "d"}},
        LiveCase{
            "MoveAway",
            {"a", "b"},
            false,
            [](const Scratch& f) { fs::rename(f.Sub("a"), f.Path() + "/../elsewhere-MoveAway/a"); },
            {"b"}},
        LiveCase{"MoveIntoListedSubFolder",
                 {"a", "sub/", "sub/x"},
                 true,
                 [](const Scratch& f) { fs::rename(f.Sub("a"), f.Sub("sub/a")); },
                 {"sub", ".a", ".x"}},
        LiveCase{"CreateInListedSubFolder",
                 {"sub/", "sub/x"},
                 true,
                 [](const Scratch& f) { f.Make({"sub/w"}); },
                 {"sub", ".w", ".x"}},
        LiveCase{"RemoveListedSubFolder",
                 {"a", "sub/", "sub/x"},
                 true,
                 [](const Scratch& f) { fs::remove_all(f.Sub("sub")); },
                 {"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tells the list twice about an entry that its listing has already brought, as can happen when a
// file is made while a folder is being read. Neither call may add a row.
TEST_F(OutlineListTest, DuplicateCreatedNoticeAddsNoSecondRow) {
    Scratch folder("dup");
    folder.Make({"a", "b"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    window.Locked([&] {
        entry_ref ref = folder.Ref("a");
        const node_ref node = folder.Node("a");
        window.List()->EntryCreated(ref, node.node, folder.Ref());
        window.List()->EntryCreated(ref, node.node, folder.Ref());
    });
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a", "b"}));
}

// A node number is unique only within its device, and a notice also names the folder it is about.
// A removal therefore has to match all of these before a row goes.
TEST_F(OutlineListTest, RemovalMatchesTheFullNodeAndItsFolder) {
    Scratch folder("match");
    folder.Make({"a", "b"});
    Scratch other("match-other");
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    const node_ref a = folder.Node("a");
    window.Locked([&] {
        // Same node number, but another folder or another device: not the row.
        window.List()->EntryRemoved(a.node, other.Node());
        // The right folder number on a device number one higher: a comparison of node numbers
        // alone would wrongly remove the row.
        node_ref otherDevice = folder.Node();
        otherDevice.device += 1;
        window.List()->EntryRemoved(a.node, otherDevice);
    });
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a", "b"}));
    // The same entry with its true folder: now the row goes, which shows that the calls before
    // failed only because of the folder they named.
    window.Locked([&] { window.List()->EntryRemoved(a.node, folder.Node()); });
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"b"}));
}

TEST_F(OutlineListTest, RemovingTheSelectedRowSelectsTheNext) {
    Scratch folder("select");
    folder.Make({"a", "b", "c"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // Index 1 is "b", the file removed next.
    window.Locked([&] { window.List()->Select(1); });
    fs::remove(folder.Sub("b"));
    ASSERT_TRUE(WaitUntil([&] { return window.Rows().size() == 2; }));
    window.Locked([&] {
        // With "b" gone, "c" moves up from index 2 to index 1, so the selection stays at the same
        // place and is now on another entry.
        EXPECT_EQ(window.List()->CurrentSelection(0), 1);
        auto* row = dynamic_cast<KDirectoryEntryItem*>(window.List()->ItemAt(1));
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Name(), "c");
    });
}

// Removal notices that arrive together (queued while the window was busy)
// leave the list consistent: the rows of the removed entries go, the others
// keep their order, the count follows, and a selected row that went hands
// its place to the row that now stands there.
TEST_F(OutlineListTest, ManyRemovalsAtOnceKeepTheListConsistent) {
    Scratch folder("many");
    std::vector<std::string> names = Numbered("g", 200);
    folder.Make(names);
    ListWindow window(K_LIST_OUTLINE | K_LIST_MULTIPLE_SELECTION);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    std::vector<std::string> kept;
    std::vector<node_ref> nodes;
    for (size_t i = 0; i < names.size(); ++i) {
        // Every odd name goes and so does everything from 190 on. That leaves the 95 even names
        // below 190 and also removes a whole run at the end of the list, the last row included.
        if (i % 2 == 1 || i >= 190)
            nodes.push_back(folder.Node(names[i]));
        else
            kept.push_back(names[i]);
    }
    // The notices come in another order than the rows, so the result cannot depend on going
    // through the list from one end to the other.
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(5));
    // The same notice twice, and one for an entry never listed, change
    // nothing more.
    nodes.push_back(nodes.front());
    nodes.push_back(node_ref(nodes.front().device, nodes.front().node + 100000));
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // Row 51 has an odd number and will go, row 100 stays. One selection has to pass to a
        // neighbour while the other only moves up.
        list->Select(51);
        list->Select(100, true);
        const BMessenger target(list);
        for (const node_ref& node : nodes) {
            // The notices are made by hand and the files stay on disk, so the real watch sends
            // nothing of its own that could mix with them.
            BMessage notice(B_NODE_MONITOR);
            notice.AddInt32("opcode", B_ENTRY_REMOVED);
            notice.AddInt32("device", folder.Node().device);
            notice.AddInt64("directory", folder.Node().node);
            notice.AddInt64("node", node.node);
            // Sent without a reply and with no time to wait. The window cannot read its messages
            // while this thread holds the lock, so a send that waited for room might never return;
            // the held lock is also what makes the notices pile up.
            ASSERT_EQ(target.SendMessage(&notice, static_cast<BHandler*>(nullptr), 0), B_OK);
        }
    });
    window.Sync();
    EXPECT_EQ(window.Rows(), kept);
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        EXPECT_EQ(list->PaneInfoView()->Contents(), static_cast<int32>(kept.size()));
        // Row 51 stood after 26 kept rows (0, 2, ..., 50): its place is the
        // 26th row now ("g052"); row 100 is "g100" at 50.
        EXPECT_EQ(list->CurrentSelection(0), 26);
        EXPECT_EQ(list->CurrentSelection(1), 50);
        // A negative index ends the selection: exactly two rows are selected.
        EXPECT_EQ(list->CurrentSelection(2), -1);
        EXPECT_STREQ(dynamic_cast<KEntryItem*>(list->ItemAt(26))->Name(), "g052");
        EXPECT_STREQ(dynamic_cast<KEntryItem*>(list->ItemAt(50))->Name(), "g100");
    });
}

// Creation notices read together go into the list together, sorted, each
// entry once: a second notice of an entry, notices of entries already
// listed and one of an entry gone again add nothing; a link to nothing is
// an entry like any other.
TEST_F(OutlineListTest, ManyCreationsAtOnceGoInSortedAndOnce) {
    Scratch folder("created");
    std::vector<std::string> names = Numbered("c", 120);
    folder.Make(names);
    // The link points to a name that does not exist, so looking up its target would find nothing
    // and lose the row. "c120" sorts after "c119", which keeps the expected names in order.
    fs::create_symlink(folder.Sub("nowhere"), folder.Sub("c120"));
    names.push_back("c120");
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // The folder stays shown with no rows: only the notices below bring
    // them (and nothing on disk changes, so no other notice comes).
    window.Locked([&] { window.List()->Reset(); });
    std::vector<std::string> order = names;
    std::shuffle(order.begin(), order.end(), std::mt19937(9));
    // Two rows already there before the others come.
    window.Locked([&] {
        // Their notices come once more with the others below, which covers the entries that are
        // listed already.
        for (const char* name : {"c000", "c050"}) {
            entry_ref ref = folder.Ref(name);
            window.List()->EntryCreated(ref, 0, folder.Ref());
        }
    });
    // A second notice for a name that is in the shuffled names already.
    order.push_back("c007");
    // No such file exists in the folder; it plays the entry that was removed again before its
    // notice was read.
    order.push_back("never-there");
    window.Locked([&] {
        const BMessenger target(window.List());
        for (const std::string& name : order) {
            BMessage notice(B_NODE_MONITOR);
            notice.AddInt32("opcode", B_ENTRY_CREATED);
            notice.AddInt32("device", folder.Node().device);
            notice.AddInt64("directory", folder.Node().node);
            // All the notices carry the same node number. A list that told the entries apart by
            // this number would end with far fewer than 121 rows.
            notice.AddInt64("node", 1);
            notice.AddString("name", name.c_str());
            ASSERT_EQ(target.SendMessage(&notice, static_cast<BHandler*>(nullptr), 0), B_OK);
        }
    });
    window.Sync();
    EXPECT_EQ(window.Rows(), names);
    // The 120 files and the link, without the repeated name and the one that does not exist.
    window.Locked(
        [&] { EXPECT_EQ(window.List()->PaneInfoView()->Contents(), static_cast<int32>(121)); });
}

// Rename notices read together: every row takes its new name and the level
// ends sorted; an entry made and renamed before its row came (as editors
// save: "x.tmp" written, then renamed "x") shows under its new name alone.
TEST_F(OutlineListTest, RenamesReadTogetherEndSorted) {
    Scratch folder("renamed");
    folder.Make({"a1", "a2", "a3", "a4"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    const node_ref shown = folder.Node();
    // Builds a node monitor message. A move names both the folder it left and the one it reached,
    // the other kinds have a single "directory"; with the same folder on both sides, a move is a
    // plain rename.
    auto notice = [&](int32 opcode, const std::string& name, ino_t node) {
        BMessage message(B_NODE_MONITOR);
        message.AddInt32("opcode", opcode);
        message.AddInt32("device", shown.device);
        message.AddInt64("node", static_cast<int64>(node));
        message.AddString("name", name.c_str());
        if (opcode == B_ENTRY_MOVED) {
            message.AddInt64("from directory", shown.node);
            message.AddInt64("to directory", shown.node);
        } else
            message.AddInt64("directory", shown.node);
        return message;
    };
    std::vector<BMessage> notices;
    // a1 -> z1, a3 -> b3 on disk and in the notices.
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"a1", "z1"}, {"a3", "b3"}}) {
        // Read first, because the old name no longer exists after the rename. The node number
        // itself stays the same, and it is what ties the notice to the row.
        const ino_t node = folder.Node(from).node;
        // The folder is watched, so this may bring a real notice in addition to the one built
        // below. Learning of the same rename twice must change nothing.
        std::filesystem::rename(folder.Sub(from), folder.Sub(to));
        notices.push_back(notice(B_ENTRY_MOVED, to, node));
    }
    // "x.tmp" made and renamed "x" before the notices are read.
    folder.Make({"x"});
    // "x.tmp" is not on disk, only "x" is. The creation and the move carry the same node number,
    // so the two together must lead to a single row.
    notices.push_back(notice(B_ENTRY_CREATED, "x.tmp", folder.Node("x").node));
    notices.push_back(notice(B_ENTRY_MOVED, "x", folder.Node("x").node));
    // Queued in order under one hold of the lock: the move of "x" has to come after its creation,
    // and the list gets to see them all together.
    window.Locked([&] {
        const BMessenger target(window.List());
        for (BMessage& message : notices)
            ASSERT_EQ(target.SendMessage(&message, static_cast<BHandler*>(nullptr), 0), B_OK);
    });
    window.Sync();
    // The new names decide the places: "a3" as "b3" goes behind "a4", and "a1" as "z1" goes from
    // the first place to the last.
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a2", "a4", "b3", "x", "z1"}));
}

TEST_F(OutlineListTest, WatchOverflowRelists) {
    Scratch folder("overflow");
    folder.Make({"a"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // Nothing is watched any more: only a relisting can show the new file.
    window.Locked([&] { stop_watching(BMessenger(window.List())); });
    folder.Make({"b"});
    // Leaves a tenth of a second for a notice to come, so that the missing "b" below means that
    // none was sent and not that it was late.
    snooze(100000);
    window.Sync();
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a"}));
    // Reports the shown folder as one whose changes were lost. The list cannot know which they
    // were, so it has to read the folder again.
    window.Locked([&] { window.List()->WatchOverflowed({folder.Node()}); });
    ASSERT_TRUE(window.Settle());
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a", "b"}));
}

// Bursts of changes made on disk by another thread while the folder is
// shown, as fast as it can: entries made in the folder or moved in from a
// folder nobody watches, then some of them removed or moved out again. The
// list ends with exactly the entries left, each once, and its count agrees.
// With the reader held, the kernel's queue overflows (more events than
// fs.inotify.max_queued_events) and only the rescan that follows can tell
// what happened.
struct BurstCase {
    const char* name;
    int count;     // entries that arrive (0: more than the kernel queues)
    bool movedIn;  // else made in the folder
    int goneEvery; // every Nth entry that arrived leaves again (0: none)
    bool movedOut; // else removed
    bool overflow;
};

class BurstTest : public OutlineListTest, public ::testing::WithParamInterface<BurstCase> {
protected:
    // Reads how many events the kernel keeps for one reader before it drops the rest. 16384 is
    // used when the file cannot be opened or does not start with a number.
    static int QueueLimit() {
        int limit = 16384;
        if (FILE* file = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
            if (fscanf(file, "%d", &limit) != 1)
                limit = 16384;
            fclose(file);
        }
        return limit;
    }
};

TEST_P(BurstTest, EndsWithExactlyTheEntriesLeft) {
    const BurstCase& c = GetParam();
    int count = c.count;
    if (count == 0) {
        // With a limit this high, the test would have to make more than 100000 files, so the case
        // is skipped.
        if (QueueLimit() > 100000)
            GTEST_SKIP() << "the kernel queue is too long to fill here";
        // Each entry made causes at least one event, so 1000 more than the limit overflows the
        // queue while nobody reads it. A limit of 16384 gives 17384 entries.
        count = QueueLimit() + 1000;
    }
    Scratch folder("burst");
    Scratch away("burst-away");
    folder.Make({"kept"});
    // The expected rows, gathered by the same rule by which the thread below removes entries.
    std::vector<std::string> left{"kept"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Six digits keep text order and number order the same for all the counts used here.
        std::snprintf(name, sizeof name, "b%06d", i);
        names.push_back(name);
        // Says which entries stay: those whose index is not a multiple of goneEvery. With 1, every
        // index is a multiple, so only "kept" remains.
        if (c.goneEvery == 0 || i % c.goneEvery != 0)
            left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    // Made before the folder is opened and in a folder that is not watched, so that the list hears
    // of them only when they are moved in.
    if (c.movedIn)
        away.Make(names);
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // Held only after Open, when the watch is already set: the kernel goes on collecting events
    // that nobody fetches.
    if (c.overflow)
        BPrivate::node_monitor_hold_reader(true);
    // Works without the window lock, so the list is merging early changes while later ones are
    // still being made.
    std::thread maker([&] {
        for (const std::string& name : names) {
            if (c.movedIn) {
                // Reported as a move and not as a creation, so these cases take the other way into
                // the list.
                rename(away.Sub(name).c_str(), folder.Sub(name).c_str());
                continue;
            }
            const int fd = open(folder.Sub(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                close(fd);
        }
        // Goes through the indexes 0, N, 2N and so on, the same ones that were left out of the
        // expected names. goneEvery is tested first, because a step of 0 would never end.
        for (size_t i = 0; c.goneEvery != 0 && i < names.size(); i += c.goneEvery) {
            if (c.movedOut)
                rename(folder.Sub(names[i]).c_str(), away.Sub(names[i]).c_str());
            else
                unlink(folder.Sub(names[i]).c_str());
        }
    });
    // All changes are on disk before the reader is let go. Released earlier, it could empty the
    // queue in time and no overflow would happen.
    maker.join();
    if (c.overflow)
        BPrivate::node_monitor_hold_reader(false);
    // Allows up to 30 seconds for the node monitor to catch up before the list itself is looked
    // at.
    ASSERT_EQ(BPrivate::node_monitor_sync(30000000), B_OK);
    // The right number of rows is not enough, as it can be met in passing while changes are still
    // waiting. The list must also have no listing, no row and no notice left to deal with.
    const auto settled = [&] {
        bool idle = false;
        window.Locked([&] {
            KOutlineEntryListView* list = window.List();
            idle = list->CountRunningListings() == 0 && list->CountPendingRows() == 0 &&
                   list->CountPendingNotices() == 0;
        });
        return idle && window.Rows().size() == left.size();
    };
    // Not an ASSERT, so that after a time-out the comparison below still runs and shows which rows
    // differ.
    EXPECT_TRUE(WaitUntil(settled, 60000000));
    window.Sync();
    EXPECT_EQ(window.Rows(), left);
    window.Locked([&] {
        EXPECT_EQ(window.List()->PaneInfoView()->Contents(), static_cast<int32>(left.size()));
    });
}

// The fields after the count are movedIn, goneEvery, movedOut and overflow. Of 3000 entries,
// removing every second one leaves 1500 and moving out every third leaves 2000, with "kept" added
// in both cases; removing all leaves "kept" alone.
INSTANTIATE_TEST_SUITE_P(
    Bursts, BurstTest,
    ::testing::Values(BurstCase{"Created", 3000, false, 0, false, false},
                      BurstCase{"CreatedThenHalfRemoved", 3000, false, 2, false, false},
                      BurstCase{"CreatedThenAllRemoved", 3000, false, 1, false, false},
                      BurstCase{"MovedInThenAThirdMovedOut", 3000, true, 3, true, false},
                      BurstCase{"QueueOverflowed", 0, false, 3, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineListTest, UnreadableFolderSaysSoInTheInfoView) {
    Scratch folder("gone");
    folder.Make({"sub/"});
    entry_ref ref = folder.Ref("sub");
    auto* entry = new KActualEntry(&ref);
    // The test holds a reference of its own until the Release at its end, so the object outlives
    // whatever the list does with it.
    entry->Acquire();
    // Removed only after the entry object was made from it: the list is given a folder that did
    // exist and can no longer be read.
    fs::remove(folder.Sub("sub"));
    ListWindow window;
    // The call succeeds although the folder is gone. The failure is found by the listing in the
    // background and shows up later, in the info view.
    window.Locked([&] { EXPECT_EQ(window.List()->SetDirectory(entry, false), B_OK); });
    ASSERT_TRUE(window.Settle());
    window.Locked([&] {
        const std::string label = window.List()->PaneInfoView()->Label();
        EXPECT_EQ(label, "unreadable");
    });
    EXPECT_TRUE(window.Rows().empty());
    entry->Release();
}

// Receives what a list tells its target, on a looper of its own.
class TargetCatcher : public BLooper {
public:
    TargetCatcher() : BLooper("target") {}
    // Runs in the looper's own thread while the test asks from another. The message is copied
    // because the looper deletes it once this returns.
    void MessageReceived(BMessage* message) override {
        std::lock_guard<std::mutex> lock(fLock);
        fGot.push_back(*message);
    }
    // Gives back copies of the messages of one kind, so the caller can go through them after the
    // lock is released.
    std::vector<BMessage> Got(uint32 what) {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<BMessage> got;
        for (const BMessage& message : fGot)
            if (message.what == what)
                got.push_back(message);
        return got;
    }

private:
    std::mutex fLock;
    std::vector<BMessage> fGot; // guarded by fLock
};

// A folder row whose listing fails keeps its latch, collapsed, and tries
// again when it is opened again; the list's target hears why.
TEST_F(OutlineListTest, AFolderRowThatCannotBeListedKeepsItsLatch) {
    Scratch folder("unreadable_row");
    folder.Make({"file"});
    // Apart from the shown folder, so that the watch on that one reports nothing when "ghost" goes
    // away.
    Scratch elsewhere("unreadable_row_elsewhere");
    elsewhere.Make({"ghost/"});
    entry_ref ghostRef = elsewhere.Ref("ghost");
    auto* ghost = new KActualEntry(&ghostRef);
    ghost->Acquire();
    fs::remove(elsewhere.Sub("ghost"));

    auto* target = new TargetCatcher;
    target->Run();
    ListWindow window(K_LIST_OUTLINE);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    KDirectoryEntryItem* row = nullptr;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // Set before the row is expanded, so that the message about the failed listing has
        // somewhere to go.
        list->SetTarget(BMessenger(target));
        BList batch;
        // Put into the list by hand, as the listing of the shown folder holds no such entry. The
        // row gets an entry object for a folder that no longer exists.
        row = new KDirectoryEntryItem(&ghostRef, ghost, B_MINI_ICON, 0);
        batch.AddItem(row);
        list->AddEntryItemList(&batch, nullptr);
        // An unlisted folder keeps a hidden item under it, which makes the list draw a latch. The
        // check shows that it was there before the failure.
        ASSERT_GT(list->CountItemsUnder(row, true), 0) << "an unlisted folder has its latch";
        list->Expand(row);
        row->ListDirectory(list);
    });
    ASSERT_TRUE(window.Settle());
    window.Sync();
    // The target works through its messages in a thread of its own, so the list being finished
    // does not mean that the message has been received.
    ASSERT_TRUE(WaitUntil([&] { return !target->Got(K_FOLDER_UNREADABLE).empty(); }));
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // Back to how it was before the attempt: not expanded and not marked as listed, so that
        // the row can be opened again.
        EXPECT_FALSE(row->IsExpanded());
        EXPECT_FALSE(row->Explored());
        EXPECT_GT(list->CountItemsUnder(row, true), 0) << "the latch stays";
        // The shown folder itself is fine.
        EXPECT_STREQ(list->PaneInfoView()->Label(), "2 items");
    });
    const BMessage told = target->Got(K_FOLDER_UNREADABLE).front();
    entry_ref ref;
    EXPECT_EQ(told.FindRef("refs", &ref), B_OK);
    EXPECT_EQ(ref, ghostRef);
    // The default is B_OK, so a message without the field fails the check too.
    EXPECT_NE(told.GetInt32("error", B_OK), B_OK);

    // Once it can be read, opening it again lists it.
    elsewhere.Make({"ghost/", "ghost/inside"});
    // The very same row is tried again, which shows that one failure does not shut it for good.
    ASSERT_TRUE(window.ExpandAndList(row));
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"file", "ghost", ".inside"}));
    ghost->Release();
    // Quit needs the looper's lock and deletes the looper, so the pointer must not be used
    // afterwards.
    target->Lock();
    target->Quit();
}

// --- selection commands --------------------------------------------------------------------------

struct StepCase {
    const char* name;
    // Each is added as one "filter" string; none means that any row will do. Both a general kind
    // such as "image" and a full type such as "text/plain" are used.
    std::vector<std::string> filters;
    std::vector<int32> actions; // 13 next, 14 previous
    const char* selected;       // the name selected at the end, "" for none
};

class SelectStepTest : public OutlineListTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SelectStepTest, NextAndPreviousFollowTheFilter) {
    const StepCase& c = GetParam();
    Scratch folder("step");
    folder.Make({"a.png", "b.txt", "c.jpg", "d.txt"});
    ListWindow window;
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // One message for each step, sent without waiting for an answer. They are handled in the order
    // sent, so each step starts from the selection the one before left.
    for (int32 action : c.actions) {
        BMessage message(K_ACTION);
        message.AddInt32("action", action);
        for (const std::string& filter : c.filters)
            message.AddString("filter", filter.c_str());
        BMessenger(window.List()).SendMessage(&message);
    }
    window.Sync();
    // Stays empty when no row is selected, since the index is then negative and there is no item
    // to cast. That is what the case without a match expects.
    std::string selected;
    window.Locked([&] {
        const int32 index = window.List()->CurrentSelection(0);
        if (auto* row = dynamic_cast<KDirectoryEntryItem*>(window.List()->ItemAt(index)))
            selected = row->Name();
    });
    EXPECT_EQ(selected, c.selected);
}

// With nothing selected, next takes the first row and previous the last. Five times next over four
// files comes round to "a.png" again. With "image" only "a.png" and "c.jpg" take part, so the
// third next wraps, and "audio" matches none of the files and selects nothing.
INSTANTIATE_TEST_SUITE_P(Steps, SelectStepTest,
                         ::testing::Values(StepCase{"NextFirst", {}, {13}, "a.png"},
                                           StepCase{"PreviousLast", {}, {14}, "d.txt"},
                                           StepCase{"NextWraps", {}, {13, 13, 13, 13, 13}, "a.png"},
                                           StepCase{"ImageFirst", {"image"}, {13}, "a.png"},
                                           StepCase{"ImageNext", {"image"}, {13, 13}, "c.jpg"},
                                           StepCase{"ImageWraps", {"image"}, {13, 13, 13}, "a.png"},
                                           StepCase{"ImagePrevious", {"image"}, {14}, "c.jpg"},
                                           StepCase{"FullType", {"text/plain"}, {13}, "b.txt"},
                                           StepCase{"NoMatch", {"audio"}, {13}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- selection asked for before the rows arrive --------------------------------------------------

// The names selected, in list order.
std::vector<std::string> SelectedNames(const ListWindow& window) {
    std::vector<std::string> names;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // Asks for the first, second and further selected row until a negative index says that
        // there are no more.
        for (int32 i = 0; list->CurrentSelection(i) >= 0; ++i) {
            if (auto* row =
                    dynamic_cast<KDirectoryEntryItem*>(list->ItemAt(list->CurrentSelection(i))))
                names.push_back(row->Name());
        }
    });
    return names;
}

// Adds the row of an entry of the shown folder as a creation notice would,
// at once and in the window thread (the caller holds the lock).
void Notice(KOutlineEntryListView* list, const Scratch& folder, const std::string& name) {
    list->EntryCreated(folder.Ref(name), folder.Node(name).node, folder.Ref());
}

struct PendingCase {
    const char* name;
    // Decides whether the list can hold more than one selected row.
    uint32 flags;
    std::vector<std::string> noticed;               // rows there when asking
    std::vector<std::pair<std::string, bool>> asks; // name, extend
    std::vector<std::string> selected;              // at the end of the listing
};

// gtest finds this by its name and uses it in its output. Without it, the case would be printed as
// raw bytes.
void PrintTo(const PendingCase& c, std::ostream* out) {
    *out << c.name;
}

class PendingSelectionTest : public OutlineListTest,
                             public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingSelectionTest, AskedBeforeTheRowsIsAppliedAsTheyMerge) {
    const PendingCase& c = GetParam();
    Scratch folder("pending");
    folder.Make(Numbered("f", 300));
    ListWindow window(c.flags);
    entry_ref ref = folder.Ref();
    // Nothing is merged while the lock is held: every ask comes before the
    // first batch.
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        ASSERT_EQ(list->SetDirectory(&ref, false), B_OK);
        // These rows are in the list at once, so asking for them selects directly, while the
        // others have to wait for their batch.
        for (const std::string& name : c.noticed)
            Notice(list, folder, name);
        for (const auto& [name, extend] : c.asks) {
            // Put together from device, folder and name rather than taken from a file, because
            // "late" does not exist yet when it is asked for.
            entry_ref entry(folder.Ref().device, folder.Node().node, name.c_str());
            list->Select(&entry, extend);
        }
    });
    ASSERT_TRUE(window.Settle());
    // A row brought by a notice is met again by the listing and must not be doubled: the count
    // stays at 300.
    ASSERT_EQ(window.Rows().size(), 300u);
    EXPECT_EQ(SelectedNames(window), c.selected);
    window.Locked([&] { EXPECT_EQ(window.List()->CountPendingSelection(), 0); });
    // What did not come was dropped with the end of the listing: the entry
    // made now is listed, not selected.
    folder.Make({"late"});
    // Only once the row is there does an unchanged selection prove that the old wish for "late"
    // was forgotten.
    ASSERT_TRUE(WaitUntil([&] { return window.IndexOfName("late") >= 0; }));
    EXPECT_EQ(SelectedNames(window), c.selected);
}

constexpr uint32 kMultiple = K_LIST_OUTLINE | K_LIST_MULTIPLE_SELECTION;

// Without extend, a later ask replaces the earlier ones, whether those were applied or still
// waiting: asking for "f250" and then for the listed "f000" leaves "f000" alone. A single
// selection list ignores extend and ends with "f250". "late" never comes during the listing, so
// nothing is selected.
INSTANTIATE_TEST_SUITE_P(
    Asks, PendingSelectionTest,
    ::testing::Values(
        PendingCase{"ExtendsAsTheyCome",
                    kMultiple,
                    {},
                    {{"f010", false}, {"f250", true}, {"f299", true}},
                    {"f010", "f250", "f299"}},
        PendingCase{
            "WithoutExtendReplaces", kMultiple, {}, {{"f010", false}, {"f020", false}}, {"f020"}},
        PendingCase{"ListedAndPendingTogether",
                    kMultiple,
                    {"f000"},
                    {{"f000", false}, {"f250", true}},
                    {"f000", "f250"}},
        PendingCase{"ListedRowReplacesPending",
                    kMultiple,
                    {"f000"},
                    {{"f250", false}, {"f000", false}},
                    {"f000"}},
        PendingCase{"SingleListTakesTheLast",
                    K_LIST_OUTLINE,
                    {},
                    {{"f010", false}, {"f250", true}},
                    {"f250"}},
        PendingCase{"NeverComesIsDropped", kMultiple, {}, {{"late", false}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InputCase {
    const char* name;
    // Done in the window thread with the rows "d" (a folder) and "f000"
    // listed, "f250" pending.
    std::function<void(KOutlineEntryListView*)> input;
    // When true, "f250" must still be waiting after the input and be selected once its row is
    // merged.
    bool keepsPending;
    // The rows the input itself selects, without "f250".
    std::vector<std::string> selected;
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name;
}

class PendingInputTest : public OutlineListTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(PendingInputTest, OnlyTheUsersOwnChoiceCancelsIt) {
    const InputCase& c = GetParam();
    Scratch folder("pending-input");
    folder.Make(Numbered("f", 300));
    // "d" sorts before all the files, so it is row 0 and "f000" is row 1 when the input is made.
    // The inputs below count on these places.
    folder.Make({"d/"});
    ListWindow window(kMultiple);
    entry_ref ref = folder.Ref();
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        ASSERT_EQ(list->SetDirectory(&ref, false), B_OK);
        Notice(list, folder, "d");
        Notice(list, folder, "f000");
        entry_ref wanted = folder.Ref("f250");
        list->Select(&wanted, false);
        ASSERT_EQ(list->CountPendingSelection(), 1);
        // Runs within the same hold of the lock as the ask, so no batch can bring "f250" before
        // the input is made.
        c.input(list);
        EXPECT_EQ(list->CountPendingSelection(), c.keepsPending ? 1 : 0);
    });
    ASSERT_TRUE(window.Settle());
    std::vector<std::string> expected = c.selected;
    // Added at the end, because it stands below "d" and "f000" in the list.
    if (c.keepsPending)
        expected.push_back("f250");
    EXPECT_EQ(SelectedNames(window), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PendingInputTest,
    ::testing::Values(InputCase{"ClickOnARow",
                                [](KOutlineEntryListView* list) {
                                    // Row 1 is "f000". 100 pixels to the right is well past the
                                    // place where the latch click below lands, so this counts as a
                                    // click on the row itself.
                                    list->MouseDown(list->ItemFrame(1).LeftTop() + BPoint(100, 4));
                                },
                                false,
                                {"f000"}},
                      InputCase{
                          "ClickOnEmptySpace",
                          [](KOutlineEntryListView* list) { list->MouseDown(BPoint(100, 300)); },
                          false,
                          {}},
                      InputCase{"ArrowKey",
                                [](KOutlineEntryListView* list) {
                                    // With nothing selected, the first press of the key goes to
                                    // the first row, "d".
                                    const char key = B_DOWN_ARROW;
                                    list->KeyDown(&key, 1);
                                },
                                false,
                                {"d"}},
                      InputCase{"NextCommand",
                                [](KOutlineEntryListView* list) {
                                    BMessage next(K_ACTION);
                                    next.AddInt32("action", K_ACTION_SELECT_NEXT);
                                    // Handed over directly and not posted, so it has taken effect
                                    // when the pending count is checked right after.
                                    list->MessageReceived(&next);
                                },
                                false,
                                {"d"}},
                      // Neither selects anything.
                      InputCase{"EnterKey",
                                [](KOutlineEntryListView* list) {
                                    const char key = B_ENTER;
                                    list->KeyDown(&key, 1);
                                },
                                true,
                                {}},
                      InputCase{"LatchClick",
                                [](KOutlineEntryListView* list) {
                                    // Row 0 is the folder "d", and 8 pixels in from its corner
                                    // lies its latch. The click works the latch and selects no
                                    // row, so the waiting selection is kept.
                                    list->MouseDown(list->ItemFrame(0).LeftTop() + BPoint(8, 8));
                                },
                                true,
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineListTest, PendingSelectionEndsWithTheFolderOrAReset) {
    Scratch folder("pending-leave");
    folder.Make(Numbered("f", 300));
    Scratch other("pending-other");
    // Has an entry with the same name, so it is the change of folder and not a missing name that
    // must end the waiting.
    other.Make({"f250"});
    ListWindow window(kMultiple);
    entry_ref ref = folder.Ref();
    entry_ref otherRef = other.Ref();
    entry_ref wanted = folder.Ref("f250");
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        ASSERT_EQ(list->SetDirectory(&ref, false), B_OK);
        list->Select(&wanted, false);
        // A new listing of the same folder still brings the row.
        ASSERT_EQ(list->SetDirectory(&ref, true), B_OK);
        EXPECT_EQ(list->CountPendingSelection(), 1);
        ASSERT_EQ(list->SetDirectory(&otherRef, false), B_OK);
        EXPECT_EQ(list->CountPendingSelection(), 0);
        ASSERT_EQ(list->SetDirectory(&ref, false), B_OK);
        list->Select(&wanted, false);
        EXPECT_EQ(list->Reset(), B_OK);
        EXPECT_EQ(list->CountPendingSelection(), 0);
        // Lists the folder with "f250" in it once more. The row does come this time, but the reset
        // has dropped the wish to select it.
        ASSERT_EQ(list->SetDirectory(&ref, true), B_OK);
    });
    ASSERT_TRUE(window.Settle());
    EXPECT_EQ(window.Rows().size(), 300u);
    EXPECT_TRUE(SelectedNames(window).empty());
    // Nothing waits once the listing is over: a late ask selects nothing.
    entry_ref missing(folder.Ref().device, folder.Node().node, "missing");
    // No listing is running after Settle, so no batch could fulfil the wish, and the list must not
    // keep it.
    window.Locked([&] {
        window.List()->Select(&missing, false);
        EXPECT_EQ(window.List()->CountPendingSelection(), 0);
    });
}

// --- invocation and archive ----------------------------------------------------------------------

TEST_F(OutlineListTest, InvocationCarriesTheFirstSelectedRow) {
    Scratch folder("invoke");
    folder.Make({"a", "b"});
    ListWindow window(K_LIST_MULTIPLE_SELECTION);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // With nothing selected there is no row to send, and the call says so.
        EXPECT_EQ(list->Invoke(nullptr), B_BAD_VALUE);
        list->Select(1);
        entry_ref dir;
        BMessage refs;
        EXPECT_EQ(list->GetSelection(&dir, &refs), B_OK);
        EXPECT_EQ(dir, folder.Ref());
        entry_ref selected;
        ASSERT_EQ(refs.FindRef("refs", &selected), B_OK);
        EXPECT_EQ(selected, folder.Ref("b"));
        entry_ref a = folder.Ref("a");
        // Extends the selection upwards, from "b" to "a". The selected indexes are then 0 and 1:
        // they are given in list order, not in the order of selecting.
        list->Select(&a, true);
        EXPECT_EQ(list->CurrentSelection(1), 1);
    });
    // The invocation message gets the first selected row, the modifiers and
    // the source, and reaches the target.
    BLooper* target = new BLooper("target");
    struct Catcher : BHandler {
        BMessage got;
        // Starts at 0, so the test waits until a message has been received.
        sem_id done = create_sem(0, "got");
        void MessageReceived(BMessage* message) override {
            // Copied before the semaphore is released; the other way round, the test could read a
            // message that is only half stored.
            got = *message;
            release_sem(done);
        }
    };
    auto* catcher = new Catcher;
    target->AddHandler(catcher);
    target->Run();
    window.Locked([&] {
        window.List()->SetPaneInvocationMessage(new BMessage('kOpn'));
        window.List()->SetTarget(BMessenger(catcher));
        // Without extend this replaces the two selected rows, so "b" becomes the first and only
        // one.
        window.List()->Select(1);
        EXPECT_EQ(window.List()->Invoke(nullptr), B_OK);
    });
    // A limit of five seconds, so that a message that never comes fails the test instead of
    // hanging it.
    ASSERT_EQ(acquire_sem_etc(catcher->done, 1, B_RELATIVE_TIMEOUT, 5000000), B_OK);
    entry_ref sent;
    EXPECT_EQ(catcher->got.FindRef("refs", &sent), B_OK);
    EXPECT_EQ(sent, folder.Ref("b"));
    EXPECT_TRUE(catcher->got.HasInt32("modifiers"));
    void* source = nullptr;
    EXPECT_EQ(catcher->got.FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, window.List());
    delete_sem(catcher->done);
    target->Lock();
    // Taken out of the looper, with the lock held, before it is deleted, as the looper would
    // otherwise still know a handler that is gone.
    target->RemoveHandler(catcher);
    delete catcher;
    target->Quit();
}

TEST_F(OutlineListTest, ArchiveRestoresIconSizeAndFlags) {
    // Declared outside the block, because it has to outlive the window that was stored in it.
    BMessage archive;
    {
        ListWindow window(K_LIST_OUTLINE | K_LIST_SHADED, B_LARGE_ICON);
        window.Locked([&] { EXPECT_EQ(window.List()->StoreInArchive(&archive), B_OK); });
    }
    // Made with another icon size and without the shaded flag, so the values found after the
    // restore can only come from the archive.
    ListWindow window(K_LIST_OUTLINE, B_MINI_ICON);
    window.Locked([&] {
        EXPECT_EQ(window.List()->RestoreFromArchive(&archive), B_OK);
        EXPECT_EQ(window.List()->IconSize(), B_LARGE_ICON);
        EXPECT_EQ(window.List()->ListFlags(), uint32(K_LIST_OUTLINE | K_LIST_SHADED));
        // A later change has to reach the icon column as well: 16 is the size of B_MINI_ICON,
        // while the archive had set the large one.
        BMessage small(K_ICON_SIZE);
        small.AddInt32(K_ICON_SIZE_FIELD, 16);
        window.List()->MessageReceived(&small);
        auto* column = dynamic_cast<KIconColumn*>(window.List()->FindColumn(K_ICON_COLUMN));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->IconSize(), B_MINI_ICON);
    });
}

} // namespace

// --- latches and shaded rows -----------------------------------------------------------------

TEST_F(OutlineListTest, EveryUnlistedFolderCarriesItsOwnLatch) {
    // Folders among files, in one batch and across batches: the hidden
    // placeholder that draws a latch sits under its own folder, never under
    // the row merged after it.
    Scratch folder("latches");
    std::vector<std::string> entries = {"alpha.txt", "Beta/", "gamma.c", "Delta/", "zeta"};
    // The code of the last digit decides: '0' is 48, so the digits 0, 3, 6 and 9 divide by 3 and
    // become folders. "m013" is a folder and "m014.txt" a file, which gives 12 folders among the
    // 30.
    for (const std::string& name : Numbered("m", 30))
        entries.push_back(name + (name.back() % 3 == 0 ? "/" : ".txt"));
    folder.Make(entries);
    ListWindow window(K_LIST_OUTLINE);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // Goes through the full list, with hidden items included. Items that are not directory
        // entries are passed over by the cast.
        for (int32 i = 0; i < list->FullListCountItems(); ++i) {
            auto* row = dynamic_cast<KDirectoryEntryItem*>(list->FullListItemAt(i));
            if (row == nullptr)
                continue;
            // Tells the folders by their names: none of them has a dot, and "zeta" is the one file
            // without an extension.
            const bool isFolder = std::string(row->Name()).find('.') == std::string::npos &&
                                  std::string(row->Name()) != "zeta";
            // The second argument counts direct children only. Each folder needs one for its latch
            // and a file must have none, so a placeholder under the wrong row fails for two rows.
            EXPECT_EQ(list->CountItemsUnder(row, true) > 0, isFolder) << row->Name();
        }
    });
}

TEST_F(OutlineListTest, ShadedRowsDrawTheirTextInTheViewsColour) {
    // The shaded margin and the bottom line use colours of their own; the
    // names under a shaded sort column must still be drawn in the view's
    // text colour (read before any row was drawn).
    Scratch folder("shaded");
    // A run of wide letters, so that the text covers many pixels of its cell.
    folder.Make({"wwwwwwwwwwww"});
    ListWindow window(K_LIST_OUTLINE | K_LIST_SHADED);
    rgb_color text{};
    window.Locked([&] { text = window.List()->HighColor(); });
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    BRect nameCell;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        KColumn* name = list->FindColumn(K_NAME_COLUMN);
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(list->ColumnAt(1), name);
        if (list->CurrentColumn() != name)
            list->KHeader::Select(name);
        // The frame is in the view's coordinates and the picture below is of the whole screen, so
        // the cell is converted. Two pixels are left out on each side to keep the column borders
        // out of the count.
        const BRect row = list->ItemFrame(0);
        nameCell = list->ConvertToScreen(
            BRect(name->LeftBorder() + 2, row.top, name->RightBorder() - 2, row.bottom));
        list->Invalidate();
    });
    window.Sync();
    // As large as the screen, so screen coordinates can be used directly as pixel positions.
    BBitmap capture(BScreen().Frame(), B_RGB32);
    ASSERT_EQ(BPrivate::headless::ReadScreenPixels(&capture), B_OK);
    // Counts pixels whose three channels are all less than 60 away from the text colour, which
    // leaves room for the softened edges of the letters. For black text, 59 in each channel still
    // counts and 60 does not.
    int32 textPixels = 0;
    for (int32 y = int32(nameCell.top); y <= int32(nameCell.bottom); ++y) {
        // A line may be longer in memory than its pixels need, so its start is reckoned from
        // BytesPerRow and not from the width.
        const auto* line =
            static_cast<const uint8*>(capture.Bits()) + ptrdiff_t(y) * capture.BytesPerRow();
        for (int32 x = int32(nameCell.left); x <= int32(nameCell.right); ++x) {
            const uint8* p = line + 4 * x;
            // B_RGB32 is stored blue, green, red.
            if (std::abs(p[2] - text.red) < 60 && std::abs(p[1] - text.green) < 60 &&
                std::abs(p[0] - text.blue) < 60)
                ++textPixels;
        }
    }
    EXPECT_GT(textPixels, 20);
}

TEST_F(OutlineListTest, ShadedMarginCoversANestedRowsIndentation) {
    // With the name column current, the margin left of each row's content
    // is shaded as far as that row's own indentation, however deep.
    Scratch folder("margin");
    folder.Make({"sub/", "sub/child"});
    ListWindow window(K_LIST_OUTLINE | K_LIST_SHADED);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    KDirectoryEntryItem* sub = window.RowNamed("sub");
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(window.ExpandAndList(sub));
    rgb_color shade{};
    BRect strip;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        KColumn* name = list->FindColumn(K_NAME_COLUMN);
        ASSERT_NE(name, nullptr);
        if (list->CurrentColumn() != name)
            list->KHeader::Select(name);
        const int32 index = window.IndexOfName("child");
        ASSERT_GE(index, 0);
        // Goes by way of the item itself, from the full list to the index among the visible rows,
        // which is the one that ItemFrame takes.
        const BRect row = list->ItemFrame(list->IndexOf(list->FullListItemAt(index)));
        // Level 1: one latch room for the latch, one step of indentation.
        strip = list->ConvertToScreen(BRect(0, row.top + 1, 31, row.top + 1));
        // The shade is worked out from the view's own background, so the check holds whatever that
        // colour is.
        shade = tint_color(list->LowColor(), B_DARKEN_1_TINT);
        list->Invalidate();
    });
    window.Sync();
    BBitmap capture(BScreen().Frame(), B_RGB32);
    ASSERT_EQ(BPrivate::headless::ReadScreenPixels(&capture), B_OK);
    const auto* line =
        static_cast<const uint8*>(capture.Bits()) + ptrdiff_t(strip.top) * capture.BytesPerRow();
    // Every one of the 32 pixels must have exactly the shade. The message gives the distance from
    // the left edge, so a shade that stops at the indentation of the top level shows where it
    // ends.
    for (int32 x = int32(strip.left); x <= int32(strip.right); ++x) {
        const uint8* p = line + 4 * x;
        // B_RGB32 is stored blue, green, red.
        EXPECT_TRUE(p[2] == shade.red && p[1] == shade.green && p[0] == shade.blue)
            << "x " << x - strip.left << ": " << int(p[2]) << "," << int(p[1]) << "," << int(p[0]);
    }
}

namespace {

struct ClipboardContent {
    int32 actions = -1;
    std::vector<std::string> texts; // as stored, terminating zero included
    std::vector<entry_ref> refs;
};

// Copies everything out while the clipboard is locked, because the message from Data belongs to
// the clipboard. If the lock cannot be had, the result keeps its starting values.
ClipboardContent ReadClipboard() {
    ClipboardContent content;
    if (!be_clipboard->Lock())
        return content;
    const BMessage* data = be_clipboard->Data();
    data->FindInt32("actions", &content.actions);
    const void* bytes = nullptr;
    ssize_t size = 0;
    // Asks for one index after the other until none is left. The size given back counts bytes, so
    // a zero at the end becomes part of the string.
    for (int32 i = 0; data->FindData("text/plain", B_MIME_TYPE, i, &bytes, &size) == B_OK; ++i)
        content.texts.emplace_back(static_cast<const char*>(bytes), static_cast<size_t>(size));
    entry_ref ref;
    for (int32 i = 0; data->FindRef("refs", i, &ref) == B_OK; ++i)
        content.refs.push_back(ref);
    be_clipboard->Unlock();
    return content;
}

void FillClipboard(const char* text) {
    ASSERT_TRUE(be_clipboard->Lock());
    be_clipboard->Clear();
    // The length leaves out the closing zero, unlike the paths the list writes, so this text reads
    // back as it is.
    be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text, std::strlen(text));
    // Makes the new contents known to the clipboard's other users; until then the change is only
    // in this copy of the data.
    be_clipboard->Commit();
    be_clipboard->Unlock();
}

} // namespace

TEST_F(OutlineListTest, CutAndCopyWriteTheSelectionToTheClipboard) {
    // Made only when there is none yet, and left in place for the rest of the program.
    if (be_clipboard == nullptr)
        be_clipboard = new BClipboard("system");
    Scratch folder("clip");
    folder.Make({"a.txt", "b.txt", "c.txt"});
    ListWindow window(K_LIST_MULTIPLE_SELECTION);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    // The two commands write the same entries and differ only in the number stored as "actions".
    const struct {
        uint32 what;
        int32 actions;
    } kCases[] = {{B_CUT, 3}, {B_COPY, 2}};
    for (const auto& row : kCases) {
        // Different contents to begin with, so that each command has to replace what was there and
        // the second cannot pass on what the first one left.
        FillClipboard("earlier");
        window.Locked([&] {
            KOutlineEntryListView* list = window.List();
            // "c.txt" is selected before "a.txt", so the order expected below cannot come from the
            // order of selecting.
            list->Select(window.IndexOfName("c.txt"));
            list->Select(window.IndexOfName("a.txt"), true);
            BMessage message(row.what);
            list->MessageReceived(&message);
        });
        const ClipboardContent content = ReadClipboard();
        EXPECT_EQ(content.actions, row.actions) << row.what;
        const std::string a = folder.Sub("a.txt");
        const std::string c = folder.Sub("c.txt");
        // In selection order, which is the list's order.
        EXPECT_EQ(content.texts, (std::vector<std::string>{a + '\0', c + '\0'})) << row.what;
        EXPECT_EQ(content.refs, (std::vector<entry_ref>{folder.Ref("a.txt"), folder.Ref("c.txt")}))
            << row.what;
        // The desktop gets every path, one a line, no zero byte.
        std::string desktop;
        ASSERT_EQ(BPrivate::DisplayServer::Default().GetClipboardText(&desktop), B_OK);
        EXPECT_EQ(desktop, a + "\n" + c) << row.what;
        // The rows stay: a cut moves only when pasted.
        EXPECT_EQ(window.Rows(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    }

    // Nothing selected: what the clipboard held is kept.
    FillClipboard("kept");
    // A copy without a selection must leave the clipboard alone and not empty it.
    window.Locked([&] {
        window.List()->DeselectAll();
        BMessage message(B_COPY);
        window.List()->MessageReceived(&message);
    });
    EXPECT_EQ(ReadClipboard().texts, std::vector<std::string>{"kept"});
}

TEST_F(OutlineListTest, ADragOverTheListPicksFolderRowsUntilItEnds) {
    Scratch folder("highlight");
    folder.Make({"a.txt", "b/", "c/", "d.txt"});
    ListWindow window(K_LIST_MULTIPLE_SELECTION);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    BMessage drag(B_SIMPLE_DATA);
    // Plays one step of a drag by calling MouseMoved directly, so the caller has to hold the
    // window lock. A name means a point in that row; nullptr means a point just above the bottom
    // edge, below the four rows.
    auto over = [&](const char* name, uint32 transit = B_INSIDE_VIEW,
                    const BMessage* dragged = nullptr) {
        KOutlineEntryListView* list = window.List();
        const BPoint where =
            name != nullptr ? list->ItemFrame(window.IndexOfName(name)).LeftTop() + BPoint(40, 2)
                            : BPoint(40, list->Bounds().bottom - 2);
        list->MouseMoved(where, transit, dragged != nullptr ? dragged : &drag);
    };
    auto selected = [&] {
        std::vector<std::string> names;
        KOutlineEntryListView* list = window.List();
        for (int32 i = 0; list->CurrentSelection(i) >= 0; ++i)
            names.push_back(window.Rows()[size_t(list->CurrentSelection(i))]);
        return names;
    };
    using Names = std::vector<std::string>;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // The user's own selection, which must come through all of the drag unchanged.
        list->Select(window.IndexOfName("d.txt"));
        over("b", B_ENTERED_VIEW);
        // A folder row is picked, a file row is not, the selection stays.
        over("b");
        EXPECT_EQ(selected(), (Names{"b", "d.txt"}));
        EXPECT_EQ(list->Invoke(nullptr), B_ERROR) << "no invocation while a drag is over a row";
        over("a.txt");
        // Moving on to a file takes back the row that the drag had picked, but nothing else.
        EXPECT_EQ(selected(), Names{"d.txt"});
        over("c");
        EXPECT_EQ(selected(), (Names{"c", "d.txt"}));
        // A row selected already stays so when the drag moves on.
        over("d.txt");
        over(nullptr);
        EXPECT_EQ(selected(), (Names{"d.txt"}));

        struct Ending {
            const char* name;
            std::function<void()> end;
        };
        // The three ways in which a drag can be over. Each must drop the picked row and allow
        // invocations again.
        const Ending endings[] = {
            {"mouse-up", [&] { list->MouseUp(BPoint(40, 2)); }},
            {"drag leaves", [&] { over("b", B_EXITED_VIEW); }},
            {"drop",
             [&] {
                 BMessage dropped(B_SIMPLE_DATA);
                 list->MessageReceived(&dropped);
             }},
        };
        for (const Ending& ending : endings) {
            // Brings each round to the same state, with "b" picked by the drag, before it is
            // ended.
            over("b", B_ENTERED_VIEW);
            over("b");
            ASSERT_EQ(selected(), (Names{"b", "d.txt"})) << ending.name;
            ending.end();
            EXPECT_EQ(selected(), Names{"d.txt"}) << ending.name;
            // Invocations go again.
            list->SetPaneInvocationMessage(new BMessage('kOpn'));
            // B_ERROR is the answer given while a drag is over a row, so any other result shows
            // that this block is gone.
            EXPECT_NE(list->Invoke(nullptr), B_ERROR) << ending.name;
        }
    });
}

namespace {

// A window beside the list's that keeps what is dropped on it.
class DropCatcher {
public:
    DropCatcher() : fWindow(new BWindow(BRect(500, 50, 699, 249), "catcher", B_TITLED_WINDOW, 0)) {
        fView = new Catcher(fWindow->Bounds());
        fWindow->AddChild(fView);
        fWindow->Show();
    }
    ~DropCatcher() {
        fWindow->Lock();
        fWindow->Quit();
    }
    // In screen coordinates, the middle of the window's frame of 500 to 699 by 50 to 249, where
    // the tests let go of what they drag.
    BPoint Centre() const { return BPoint(600, 150); }
    // The message dropped, once one came.
    bool Got(BMessage* message) {
        // Each poll takes the lock only for a moment, so that the window's thread can receive the
        // drop in between. A "what" of 0 means that nothing has come yet.
        const bool got = WaitUntil([&] {
            fWindow->Lock();
            const bool any = fView->dropped.what != 0;
            fWindow->Unlock();
            return any;
        });
        fWindow->Lock();
        *message = fView->dropped;
        // Emptied after reading, so that the next call waits for a new drop and does not return
        // this one again.
        fView->dropped = BMessage();
        fWindow->Unlock();
        return got;
    }

private:
    struct Catcher : BView {
        explicit Catcher(BRect frame) : BView(frame, "catcher", B_FOLLOW_ALL, 0) {}
        void MessageReceived(BMessage* message) override {
            // Only messages that were really dropped are kept; the rest go to BView as usual.
            if (message->WasDropped())
                dropped = *message;
            else
                BView::MessageReceived(message);
        }
        BMessage dropped; // the last drop
    };
    BWindow* fWindow; // owned until Quit
    Catcher* fView;   // owned by the window
};

} // namespace

TEST_F(OutlineListTest, ADragCarriesTheSelectedEntriesAndNotTheContentsOfAFolderWithThem) {
    Scratch folder("drag");
    folder.Make({"f/", "f/in.txt", "g.txt", "z.txt"});
    ListWindow window(K_LIST_OUTLINE | K_LIST_MULTIPLE_SELECTION);
    ASSERT_EQ(window.Open(folder.Path()), B_OK);
    ASSERT_TRUE(window.ExpandAndList(window.RowNamed("f")));
    ASSERT_EQ(window.Rows(), (std::vector<std::string>{"f", ".in.txt", "g.txt", "z.txt"}));
    DropCatcher catcher;
    window.Sync();
    namespace headless = BPrivate::headless;
    BPoint press;
    window.Locked([&] {
        KOutlineEntryListView* list = window.List();
        // A point inside row 0, the folder "f", where the press is said to have been.
        press = list->ItemFrame(0).LeftTop() + BPoint(30, 3);
        // Selects the folder, the file inside it and "z.txt". "g.txt" at index 2 is left out for
        // the last part of the test.
        list->Select(0);
        list->Select(1, true);
        list->Select(3, true);
    });

    // The buttons go down over the other window, so that the list is not
    // tracking a press of its own; the test asks the list as a press would.
    auto pressAt = [&](BPoint where) {
        headless::MoveMouse(catcher.Centre());
        headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
        headless::MoveMouse(window.List()->ConvertToScreen(where));
        window.Sync();
    };
    auto dropOnCatcher = [&] {
        headless::MoveMouse(catcher.Centre());
        headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
        window.Sync();
    };
    BPoint onG;
    // Row 2 is "g.txt", the one row that is not selected.
    window.Locked([&] { onG = window.List()->ItemFrame(2).LeftTop() + BPoint(30, 3); });

    // A press that does not move, or ends before the mouse moves, drags nothing.
    pressAt(onG + BPoint(2, -2));
    window.Locked([&] {
        // The pointer is two pixels from the press in each direction, which is too little to be a
        // drag. The arguments are the place, the row and whether it was selected at the time of
        // the press.
        EXPECT_FALSE(window.List()->InitiateDrag(onG, 2, false));
        EXPECT_EQ(window.List()->CurrentSelection(0), 0) << "a click leaves the selection";
    });
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    window.Sync();
    // No button is down any more, so there is nothing to drag even though the row was selected.
    window.Locked([&] { EXPECT_FALSE(window.List()->InitiateDrag(press, 0, true)); });

    // Pressed on the selected folder and moved on: a drag of the folder and
    // the file; the folder's child goes with it, not on its own.
    pressAt(press + BPoint(20, 0));
    // The pointer stands 20 pixels to the right of the press with the button still down, which is
    // far enough for a drag.
    window.Locked([&] { EXPECT_TRUE(window.List()->InitiateDrag(press, 0, true)); });
    dropOnCatcher();
    BMessage dropped;
    ASSERT_TRUE(catcher.Got(&dropped));
    EXPECT_EQ(dropped.what, uint32(B_SIMPLE_DATA));
    void* source = nullptr;
    EXPECT_EQ(dropped.FindPointer("corvane:source", &source), B_OK);
    EXPECT_EQ(source, window.List());
    // Collects the entries of a message in order, used for both the dropped message and the one
    // inside it.
    auto refsOf = [](const BMessage& message) {
        std::vector<entry_ref> refs;
        entry_ref ref;
        for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; ++i)
            refs.push_back(ref);
        return refs;
    };
    const std::vector<entry_ref> dragged = {folder.Ref("f"), folder.Ref("z.txt")};
    EXPECT_EQ(refsOf(dropped), dragged);
    BMessage inner;
    // The message that was dropped carries a second one for the program that started the drag,
    // with the same entries and the rows they came from.
    ASSERT_EQ(dropped.FindMessage("be:originator-data", &inner), B_OK);
    EXPECT_EQ(inner.what, uint32(K_DRAG_ENTRIES));
    EXPECT_EQ(refsOf(inner), dragged);
    std::vector<int32> indexes;
    int32 index = 0;
    for (int32 i = 0; inner.FindInt32("corvane:indexes", i, &index) == B_OK; ++i)
        indexes.push_back(index);
    // Rows 0 and 3. Row 1 was selected too, but it lies inside the dragged folder and is left out
    // here as well.
    EXPECT_EQ(indexes, (std::vector<int32>{0, 3}));

    // A press on a row that was not selected drags it alone.
    pressAt(onG + BPoint(10, 10));
    window.Locked([&] {
        // Not selected when pressed, so the drag makes this row the only selected one and the
        // three others lose their selection.
        EXPECT_TRUE(window.List()->InitiateDrag(onG, 2, false));
        EXPECT_EQ(window.List()->CurrentSelection(0), 2);
        EXPECT_LT(window.List()->CurrentSelection(1), 0);
    });
    dropOnCatcher();
    ASSERT_TRUE(catcher.Got(&dropped));
    // Only the pressed row's entry, with nothing left over from the selection of the drag before.
    EXPECT_EQ(refsOf(dropped), std::vector<entry_ref>{folder.Ref("g.txt")});
}
