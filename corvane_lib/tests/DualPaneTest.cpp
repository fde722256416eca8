// The dual pane over a real folder tree: the tree drives the contents, a
// folder opened in the contents comes back from the window and opens the
// tree down to it, and the contents follow even where the tree has not
// listed the folder.

#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirectoryEntryItem.h"
#include "OutlineEntryListView.h"
#include "OutlineListFixture.h"
#include "PaneFixture.h"
#include "PaneMessages.h"
#include "SingleListView.h"
#include "ThumbnailListView.h"
#include "UniversalListView.h"

namespace {

using outline_test::Scratch;
using pane_test::AllRows;
using pane_test::PaneWindow;
using pane_test::VisibleRows;

// Reaches through the switchable pane to its inner list and yields null when the inner pane is not
// a KSingleListView. The pane can replace its inner pane, so the tests call this afresh instead of
// keeping the pointer.
KOutlineEntryListView* contents_list(KThumbnailListView* pane) {
    auto* single = dynamic_cast<KSingleListView*>(pane->Contents()->InnerPane());
    return single != nullptr ? single->List() : nullptr;
}

// Members initialise in declaration order, so pane must stay ahead of window, which takes it over.
// Destruction runs the other way: the window and its pane go before root.
struct Dual {
    Dual()
        : root("dual"),
          pane(new KThumbnailListView(BRect(0, 0, 599, 399), "dual", B_FOLLOW_NONE, 0)),
          window(pane) {
        // Runs before a test can show a folder, so listings find the files already there. alpha
        // nests two folders deep for the expansion tests; top.txt and alpha/note are plain files
        // the folders-only tree must leave out.
        root.Make({"alpha/", "alpha/inner/", "alpha/inner/deep/", "alpha/inner/deep/leaf",
                   "alpha/inner/file", "alpha/note", "beta/", "beta/b1", "top.txt"});
    }
    void Settle() {
        // The lists go in as a lambda, so contents_list is evaluated when the wait asks for it.
        // Call this without holding the window lock, since the window thread needs that lock to
        // handle its messages. A failed assertion returns from this helper only; the test goes on.
        ASSERT_TRUE(window.Settle([&] { return std::vector{pane->Tree(), contents_list(pane)}; }));
    }
    void Show(const std::string& relative) {
        entry_ref ref = root.Ref(relative);
        // Expects B_OK, so relative must name a folder other than the one the tree already shows;
        // repeating it unforced would give K_DIRECTORY_UNCHANGED. An empty string names the
        // scratch root.
        window.Locked([&] { EXPECT_EQ(pane->SetDirectory(&ref, false), B_OK); });
        Settle();
    }
    entry_ref Shown() {
        entry_ref shown;
        // The null second argument asks for the folder alone. The pane answers with the folder of
        // its contents, which may differ from the one the tree was set to.
        window.Locked([&] { EXPECT_EQ(pane->GetSelection(&shown, nullptr), B_OK); });
        return shown;
    }
    std::vector<std::string> Contents() {
        std::vector<std::string> rows;
        // Copies the names out under the lock, so callers can compare them after it is released.
        window.Locked([&] { rows = VisibleRows(contents_list(pane)); });
        return rows;
    }
    // Opens the named row of the contents as a double click does.
    void OpenInContents(const std::string& name) {
        window.Locked([&] {
            KOutlineEntryListView* list = contents_list(pane);
            // Sub locks the window a second time through Shown; that works because a looper's lock
            // nests for the thread already holding it.
            entry_ref ref = root.Ref(Sub(name));
            list->Select(&ref, false);
            ASSERT_GE(list->CurrentSelection(), 0) << name;
            EXPECT_EQ(list->Invoke(), B_OK);
        });
        // Invoke only sends a message. The request still has to reach the window and come back as
        // K_OPEN before the folder changes, so the wait must follow, outside the lock.
        Settle();
    }
    std::string Sub(const std::string& name) {
        entry_ref shown = Shown();
        BEntry entry(&shown);
        BPath path;
        entry.GetPath(&path);
        const std::string shownPath = path.Path();
        // Compares lengths only, so it relies on the shown folder being the root or something
        // below it. With root "/tmp/dual" and "/tmp/dual/alpha" shown, substr(10) leaves "alpha"
        // and "inner" becomes "alpha/inner"; at the root itself the name is returned alone.
        if (shownPath.size() <= root.Path().size())
            return name;
        return shownPath.substr(root.Path().size() + 1) + "/" + name;
    }
    Scratch root;
    KThumbnailListView* pane; // owned by the window
    PaneWindow window;
};

TEST(ThumbnailListView, BuildsTreeSplitterAndContents) {
    Dual d;
    d.window.Locked([&] {
        EXPECT_EQ(d.pane->Tree()->ListFlags(), 69u);
        EXPECT_EQ(d.pane->Contents()->PaneType(), K_LIST_PANE);
        KOutlineEntryListView* contents = contents_list(d.pane);
        ASSERT_NE(contents, nullptr);
        // Only this one bit matters for the contents, while the tree's flag word is compared
        // whole.
        EXPECT_EQ(contents->ListFlags() & K_LIST_MULTIPLE_SELECTION,
                  static_cast<uint32>(K_LIST_MULTIPLE_SELECTION));
        EXPECT_EQ(contents->InvocationCommand(), K_OPEN_REQUESTED);
        EXPECT_TRUE(contents->InvocationMessage()->GetBool("content", false));
        EXPECT_EQ(contents->SelectionCommand(), K_SELECT);
        EXPECT_EQ(contents->Target(), static_cast<BHandler*>(d.pane));
        EXPECT_EQ(d.pane->Tree()->Target(), static_cast<BHandler*>(d.pane));
        EXPECT_NE(d.pane->SplitViewOf(), nullptr) << "a draggable splitter";
        // The two views sit under different parents, so their edges are comparable only in screen
        // coordinates.
        EXPECT_LT(
            d.pane->Tree()->Parent()->ConvertToScreen(d.pane->Tree()->Parent()->Bounds()).right,
            d.pane->Contents()->ConvertToScreen(BPoint(0, 0)).x)
            << "the tree on the left, the contents on the right";
        EXPECT_STREQ(d.pane->KEntryListPane::Name(), "dual");
    });
}

TEST(ThumbnailListView, ShowsTheFolderOnBothSides) {
    Dual d;
    d.Show("");
    d.window.Locked([&] {
        EXPECT_EQ(VisibleRows(d.pane->Tree()), (std::vector<std::string>{"alpha", "beta"}))
            << "folders only";
    });
    EXPECT_EQ(d.Contents(), (std::vector<std::string>{"alpha", "beta", "top.txt"}));
    EXPECT_EQ(d.Shown(), d.root.Ref());
}

TEST(ThumbnailListView, TheSameFolderNotForcedChangesNeitherSide) {
    Dual d;
    d.Show("");
    entry_ref alpha = d.root.Ref("alpha");
    d.window.Locked([&] { d.pane->Contents()->SetDirectory(&alpha, false); });
    d.Settle();
    entry_ref root = d.root.Ref();
    // The tree still shows the root while the contents have moved to alpha. The answer shows that
    // "unchanged" is judged by the tree's folder, and that an unforced call then leaves the
    // contents alone.
    d.window.Locked([&] { EXPECT_EQ(d.pane->SetDirectory(&root, false), K_DIRECTORY_UNCHANGED); });
    d.Settle();
    EXPECT_EQ(d.Shown(), alpha) << "the contents stay where they were";
    d.window.Locked([&] { EXPECT_EQ(d.pane->SetDirectory(&root, true), B_OK); });
    d.Settle();
    EXPECT_EQ(d.Shown(), root) << "forced, both sides show it again";
}

TEST(ThumbnailListView, SelectingInTheTreeShowsTheFolderAndListsItUnexpanded) {
    Dual d;
    d.Show("");
    d.window.Locked([&] {
        entry_ref alpha = d.root.Ref("alpha");
        d.pane->Tree()->Select(&alpha, false);
    });
    d.Settle();
    EXPECT_EQ(d.Shown(), d.root.Ref("alpha"));
    EXPECT_EQ(d.Contents(), (std::vector<std::string>{"inner", "note"}));
    d.window.Locked([&] {
        // The leading dot marks one level of depth. AllRows also sees rows under a collapsed
        // parent, so comparing it with VisibleRows tells "listed" from "expanded".
        EXPECT_EQ(AllRows(d.pane->Tree()), (std::vector<std::string>{"alpha", ".inner", "beta"}))
            << "its sub-folders are listed";
        EXPECT_EQ(VisibleRows(d.pane->Tree()), (std::vector<std::string>{"alpha", "beta"}))
            << "without expanding it";
        // The tree's selection goes on to the window too.
        EXPECT_FALSE(d.window.Window()->Received(K_SELECT).empty());
    });
}

TEST(ThumbnailListView, OpeningInTheContentsOpensTheTreeDownToIt) {
    Dual d;
    d.Show("");
    d.OpenInContents("alpha");
    EXPECT_EQ(d.Shown(), d.root.Ref("alpha"));
    d.window.Locked([&] {
        // Counted before the second open below, so exactly one request belongs to this one.
        EXPECT_EQ(d.window.Window()->Received(K_OPEN_REQUESTED).size(), 1u)
            << "the window decides what opening means";
        KOutlineEntryListView* tree = d.pane->Tree();
        const int32 selected = tree->CurrentSelection();
        ASSERT_GE(selected, 0);
        EXPECT_STREQ(dynamic_cast<KDirectoryEntryItem*>(tree->ItemAt(selected))->Name(), "alpha");
    });
    d.OpenInContents("inner");
    EXPECT_EQ(d.Shown(), d.root.Ref("alpha/inner"));
    EXPECT_EQ(d.Contents(), (std::vector<std::string>{"deep", "file"}));
    d.window.Locked([&] {
        KOutlineEntryListView* tree = d.pane->Tree();
        // alpha had to be expanded for the row of inner to show. inner itself stays collapsed,
        // since its sub-folder deep is not among the visible rows.
        EXPECT_EQ(VisibleRows(tree), (std::vector<std::string>{"alpha", ".inner", "beta"}))
            << "expanded down to the opened folder";
        const int32 selected = tree->CurrentSelection();
        ASSERT_GE(selected, 0);
        EXPECT_STREQ(dynamic_cast<KDirectoryEntryItem*>(tree->ItemAt(selected))->Name(), "inner");
    });
}

TEST(ThumbnailListView, OpeningAFolderTheTreeHasNotListedStillShowsIt) {
    Dual d;
    d.Show("");
    // The contents are moved deep below what the tree has listed.
    entry_ref inner = d.root.Ref("alpha/inner");
    // Moves the contents directly, bypassing the tree, which has listed no further than alpha and
    // beta.
    d.window.Locked([&] { d.pane->Contents()->SetDirectory(&inner, false); });
    d.Settle();
    d.window.Locked([&] {
        KDirectoryEntryItem* row = nullptr;
        entry_ref deep = d.root.Ref("alpha/inner/deep");
        // Guards the premise: with a row for deep already in the tree, the open below would not
        // exercise the unlisted case.
        EXPECT_LT(d.pane->Tree()->IndexOf(&deep, &row), 0) << "the tree has no row for it";
    });
    d.OpenInContents("deep");
    EXPECT_EQ(d.Shown(), d.root.Ref("alpha/inner/deep"));
    EXPECT_EQ(d.Contents(), (std::vector<std::string>{"leaf"}));
}

TEST(ThumbnailListView, OpeningTheTreesOwnFolderClearsItsSelection) {
    Dual d;
    d.Show("");
    d.window.Locked([&] {
        entry_ref beta = d.root.Ref("beta");
        d.pane->Tree()->Select(&beta, false);
    });
    d.Settle();
    // Posted straight to the pane because the root has no row of its own to double-click.
    // Selecting beta first gives the tree a selection to lose and moves the contents away from the
    // root. PostMessage copies the message, so a stack object will do.
    BMessage open(K_OPEN);
    entry_ref root = d.root.Ref();
    open.AddRef("refs", &root);
    d.window.Locked([&] { d.window.Window()->PostMessage(&open, d.pane); });
    d.Settle();
    EXPECT_EQ(d.Shown(), root);
    d.window.Locked([&] { EXPECT_LT(d.pane->Tree()->CurrentSelection(), 0); });
}

TEST(ThumbnailListView, SelectionInTheContentsGoesToTheWindow) {
    Dual d;
    d.Show("");
    d.window.Locked([&] {
        // Clears the record first, so that the exact count of one below covers this selection
        // alone.
        d.window.Window()->Forget();
        entry_ref top = d.root.Ref("top.txt");
        contents_list(d.pane)->Select(&top, false);
    });
    d.Settle();
    d.window.Locked([&] {
        std::vector<BMessage> selections = d.window.Window()->Received(K_SELECT);
        ASSERT_EQ(selections.size(), 1u);
        // The "content" flag tells the window that the selection came from the right-hand side and
        // not from the tree.
        EXPECT_TRUE(selections[0].GetBool("content", false));
        EXPECT_EQ(pane_test::RefNames(selections[0]), (std::vector<std::string>{"top.txt"}));
    });
    EXPECT_EQ(d.Shown(), d.root.Ref()) << "a selection in the contents moves nothing";
}

} // namespace
