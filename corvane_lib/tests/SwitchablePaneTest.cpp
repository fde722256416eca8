// The list pane and the switchable pane in real windows over real folders:
// layout, forwarding, pane switches, and view settings saved and restored
// by folder name.

#include <AppDefs.h>
#include <CorvanePrefs.h>
#include <Entry.h>
#include <Font.h>
#include <KActualEntry.h>
#include <KEncapsuledEntry.h>
#include <ListViewSettingMenu.h>
#include <Menu.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <SeparatorItem.h>

#include <HeaderView.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ColumnFitFixture.h"
#include "DirectoryEntryItem.h"
#include "EntryColumnCodes.h"
#include "OutlineEntryListView.h"
#include "OutlineListFixture.h"
#include "PaneFixture.h"
#include "PaneInfoView.h"
#include "PaneMessages.h"
#include "SingleListView.h"
#include "StatColumn.h"
#include "UniversalListView.h"

namespace {

using outline_test::Scratch;
using pane_test::PaneWindow;
using pane_test::RefNames;
using pane_test::VisibleRows;
using pane_test::WhollyShown;

// The single pane's flags in the browser window: multiple selection,
// shaded, outline, and the two bits without effect.
constexpr uint32 kWindowListFlags = 27;

// Gives null when the inner pane is not a single list. A switch builds a new list, so fetch it
// again after each one instead of keeping the pointer.
KOutlineEntryListView* list_of(KUniversalListView* pane) {
    auto* single = dynamic_cast<KSingleListView*>(pane->InnerPane());
    return single != nullptr ? single->List() : nullptr;
}

// Titles come in the list's column order, so a comparison checks both which columns there are and
// where they stand.
std::vector<std::string> column_titles(KOutlineEntryListView* list, bool visibleOnly) {
    std::vector<std::string> titles;
    for (int32 i = 0; i < list->CountColumns(); ++i) {
        KColumn* column = list->ColumnAt(i);
        if (!visibleOnly || column->IsVisible())
            titles.emplace_back(column->Name());
    }
    return titles;
}

// The pane is built with B_FOLLOW_NONE but is expected to follow all sides once it is in a window.
// The folder is empty, which gives the strip its "no items" label and leaves the layout
// independent of rows.
TEST(SingleListView, LaysOutHeaderListAndStatusStrip) {
    Scratch folder("single_layout");
    auto* pane =
        new KSingleListView(BRect(0, 0, 399, 299), "list_pane", kWindowListFlags, B_FOLLOW_NONE, 0);
    PaneWindow window(pane);
    entry_ref ref = folder.Ref();
    window.Locked([&] { EXPECT_EQ(pane->SetDirectory(&ref, false), B_OK); });
    ASSERT_TRUE(window.Settle([&] { return std::vector{pane->List()}; }));
    window.Locked([&] {
        KOutlineEntryListView* list = pane->List();
        EXPECT_EQ(pane->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
        // Created and Path exist from the start but are missing from the visible titles below, so
        // they begin hidden.
        EXPECT_EQ(
            column_titles(list, false),
            (std::vector<std::string>{"", "Name", "Size", "Perms", "Created", "Modified", "Path"}));
        EXPECT_EQ(column_titles(list, true),
                  (std::vector<std::string>{"", "Name", "Size", "Perms", "Modified"}));
        // Starts at 2 to pass over the untitled first column and Name; the columns after them have
        // to be stat columns.
        for (int32 i = 2; i < list->CountColumns(); ++i) {
            auto* column = dynamic_cast<KStatColumn*>(list->ColumnAt(i));
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(column->Flags(), K_COLUMN_SELECTABLE | K_COLUMN_MOVABLE | K_COLUMN_RESIZABLE |
                                           K_COLUMN_HIDDABLE);
            EXPECT_EQ(column->ActionFlags(), K_COLUMN_SORT_ON_SELECT);
        }
        EXPECT_EQ(list->FindColumn("Size")->Alignment(), B_ALIGN_RIGHT);
        // Every stat column shows its title and any value of its field
        // whole in the list's font.
        BFont font;
        list->GetFont(&font);
        for (int32 i = 2; i < list->CountColumns(); ++i) {
            // The static cast relies on the loop above, which left this block if a column had
            // another type.
            auto* column = static_cast<KStatColumn*>(list->ColumnAt(i));
            EXPECT_EQ(column_fit_test::FirstShortened(*column, font,
                                                      column_fit_test::StatTexts(column->Stat())),
                      "")
                << column->Name() << " " << column->Width();
            EXPECT_TRUE(column_fit_test::TitleShowsWhole(*column, font)) << column->Name();
        }
        // No messages were set on the pane, so these are the commands it gives its list by itself.
        EXPECT_EQ(list->SelectionCommand(), K_SELECT);
        EXPECT_EQ(list->InvocationCommand(), K_OPEN);

        ASSERT_NE(pane->Header(), nullptr);
        // The cast to the base class makes both sides pointers of one type, so the test is whether
        // header and list are the same object.
        EXPECT_EQ(pane->Header()->Header(), static_cast<KColumnList*>(list));
        // The list's parent is the scroll view, so both frames are in the pane's coordinates.
        EXPECT_LT(pane->Header()->Frame().bottom, list->Parent()->Frame().top + 1)
            << "the header sits above the scrolled list";

        // The strip takes the left end of the horizontal scroll bar.
        KPaneInfoView* info = pane->PaneInfoView();
        auto* scroll = dynamic_cast<BScrollView*>(list->Parent());
        ASSERT_NE(scroll, nullptr);
        BScrollBar* bar = scroll->ScrollBar(B_HORIZONTAL);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(info->Parent(), scroll);
        // Frames include their last pixel: a strip that ends at 99 is followed by a bar that
        // starts at 100. Both are children of the scroll view, so their frames can be compared
        // directly.
        EXPECT_FLOAT_EQ(bar->Frame().left, info->Frame().right + 1);
        EXPECT_FLOAT_EQ(info->Frame().top, bar->Frame().top);
        EXPECT_FLOAT_EQ(info->Frame().Height(), bar->Frame().Height());
        EXPECT_STREQ(info->Label(), "no items");
    });
}

// Twelve files, file0 to file11, must be counted as "12 items" once the listing has settled. Until
// then the label may still lag behind the folder.
TEST(SingleListView, ForwardsTheFolderAndCountsTheRows) {
    Scratch folder("single_count");
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i)
        files.push_back("file" + std::to_string(i));
    folder.Make(files);
    auto* pane = new KSingleListView(BRect(0, 0, 399, 299), "list_pane", kWindowListFlags, 0, 0);
    PaneWindow window(pane);
    entry_ref ref = folder.Ref();
    window.Locked([&] { EXPECT_EQ(pane->SetDirectory(&ref, false), B_OK); });
    ASSERT_TRUE(window.Settle([&] { return std::vector{pane->List()}; }));
    window.Locked([&] {
        EXPECT_STREQ(pane->PaneInfoView()->Label(), "12 items");
        // The same folder without force is reported as unchanged, not as an error or a fresh B_OK.
        EXPECT_EQ(pane->SetDirectory(&ref, false), K_DIRECTORY_UNCHANGED);
        entry_ref shown;
        // A null message asks for the shown folder alone.
        EXPECT_EQ(pane->GetSelection(&shown, nullptr), B_OK);
        EXPECT_EQ(shown, ref);
    });
}

// The pane is on the stack and never enters a window. Storing works there, while restoring refuses
// even the archive that was just stored.
TEST(SingleListView, RefusesToRestoreOutsideAWindow) {
    KSingleListView pane(BRect(0, 0, 399, 299), "list_pane", kWindowListFlags, 0, 0);
    BMessage archive;
    EXPECT_EQ(pane.StoreInArchive(&archive), B_OK);
    EXPECT_EQ(pane.RestoreFromArchive(&archive), B_ERROR);
}

// A switchable pane filling a recording window, showing a scratch folder.
struct Switchable {
    explicit Switchable(pane_type type, uint32 flags = kWindowListFlags)
        : pane(new KUniversalListView(BRect(0, 0, 599, 399), "universal", type, flags, B_FOLLOW_ALL,
                                      B_WILL_DRAW)),
          window(pane) {}
    // SetDirectory takes a pointer to a ref that is not const, hence the local copy. The lock is
    // released before Settle, which needs the window's thread to run.
    void Show(const entry_ref& folder) {
        entry_ref ref = folder;
        window.Locked([&] { EXPECT_EQ(pane->SetDirectory(&ref, false), B_OK); });
        Settle();
    }
    void Settle() {
        // The list is looked up again in each round, because a command that is still queued may
        // switch the pane and replace it.
        ASSERT_TRUE(window.Settle([&] { return std::vector{list_of(pane)}; }));
    }
    // As the option menu does: a command handed to the status strip.
    void Command(const BMessage& command) {
        // PostMessage wants a message that is not const, so the caller's command is copied and can
        // be sent again.
        BMessage copy(command);
        // Posting only queues the command. It is handled after the lock is released, and Settle
        // waits for that and for any listing it starts.
        window.Locked(
            [&] { EXPECT_EQ(window.Window()->PostMessage(&copy, pane->PaneInfoView()), B_OK); });
        Settle();
    }
    // Must stay declared before window: members are initialized in this order, and window is built
    // from pane.
    KUniversalListView* pane; // owned by the window
    PaneWindow window;
};

// "d" is selected first so that there is something to replace. SetSelection must then drop it,
// leaving "a", "b" and "c", not add to it.
TEST(UniversalListView, SelectsExactlyTheGivenEntries) {
    Scratch folder("universal_select");
    folder.Make({"a", "b", "c", "d", "e"});
    Switchable s(K_LIST_PANE, 28);
    s.Show(folder.Ref());
    s.window.Locked([&] {
        entry_ref d = folder.Ref("d");
        s.pane->Select(&d, false);
        BMessage refs;
        for (const char* name : {"a", "b", "c"}) {
            entry_ref ref = folder.Ref(name);
            refs.AddRef("refs", &ref);
        }
        s.pane->SetSelection(&refs);
        BMessage selected;
        entry_ref dir;
        EXPECT_EQ(s.pane->GetSelection(&dir, &selected), B_OK);
        EXPECT_EQ(RefNames(selected), (std::vector<std::string>{"a", "b", "c"}));
    });
}

// Sets messages, target, folder and a selection on the first pane, then switches to the outline
// kind and back. The folder, both messages and the target must arrive at each new list, while the
// selection must be gone.
TEST(UniversalListView, SwitchKeepsFolderMessagesAndTargetButNotTheSelection) {
    Scratch folder("universal_switch");
    folder.Make({"one", "two", "sub/", "sub/inner"});
    Switchable s(K_LIST_PANE);
    s.window.Locked([&] {
        auto* selection = new BMessage('sel ');
        // The extra field shows later that the whole message was carried over and not just its
        // code.
        selection->AddString("tag", "selection");
        // Set before a folder is shown, so the settings must reach the first inner pane as well as
        // those built by later switches.
        s.pane->SetPaneSelectionMessage(selection);
        s.pane->SetPaneInvocationMessage(new BMessage('inv '));
        s.pane->SetPaneTarget(s.window.Window());
    });
    s.Show(folder.Ref());
    s.window.Locked([&] {
        entry_ref one = folder.Ref("one");
        s.pane->Select(&one, false);
        EXPECT_EQ(list_of(s.pane)->ListFlags() & K_LIST_OUTLINE, 0u);
    });

    // Outline comes first because the pane starts as a plain list; both steps are therefore real
    // switches, one in each direction.
    for (pane_type type : {K_OUTLINE_LIST_PANE, K_LIST_PANE}) {
        SCOPED_TRACE(type);
        s.window.Locked([&] { s.pane->SetPaneType(type); });
        s.Settle();
        s.window.Locked([&] {
            EXPECT_EQ(s.pane->PaneType(), type);
            KOutlineEntryListView* list = list_of(s.pane);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ((list->ListFlags() & K_LIST_OUTLINE) != 0, type == K_OUTLINE_LIST_PANE)
                << "only the outline list view has latches";
            entry_ref shown;
            BMessage selected;
            EXPECT_EQ(s.pane->GetSelection(&shown, &selected), B_OK);
            EXPECT_EQ(shown, folder.Ref());
            EXPECT_TRUE(RefNames(selected).empty()) << "the selection does not survive";
            // "sub" is a collapsed folder, so its "inner" is not among the visible rows.
            EXPECT_EQ(VisibleRows(list), (std::vector<std::string>{"one", "sub", "two"}));
            ASSERT_NE(list->SelectionMessage(), nullptr);
            EXPECT_EQ(list->SelectionCommand(), static_cast<uint32>('sel '));
            EXPECT_STREQ(list->SelectionMessage()->GetString("tag", ""), "selection");
            EXPECT_EQ(list->InvocationCommand(), static_cast<uint32>('inv '));
            EXPECT_EQ(list->Target(), static_cast<BHandler*>(s.window.Window()));
        });
    }

    // The outline list view's folders open in place.
    s.window.Locked([&] { s.pane->SetPaneType(K_OUTLINE_LIST_PANE); });
    s.Settle();
    s.window.Locked([&] {
        KOutlineEntryListView* list = list_of(s.pane);
        entry_ref sub = folder.Ref("sub");
        KDirectoryEntryItem* row = nullptr;
        // IndexOf also fills in row, so the row is used only after the index has been checked.
        ASSERT_GE(list->IndexOf(&sub, &row), 0);
        // The test calls Expand alone, without the ListDirectory call that ExpandAndList makes,
        // and still expects ".inner" after settling.
        list->Expand(row);
    });
    s.Settle();
    s.window.Locked([&] {
        EXPECT_EQ(VisibleRows(list_of(s.pane)),
                  (std::vector<std::string>{"one", "sub", ".inner", "two"}));
    });
}

// The list's scroll bars and status strip are in sight (window locked).
void expect_bars_shown(KOutlineEntryListView* list) {
    // A failed ASSERT leaves this helper but not its caller. The scroll view is reached as the
    // list's parent, so the list has to be attached.
    ASSERT_NE(list, nullptr);
    auto* scroll = dynamic_cast<BScrollView*>(list->Parent());
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(WhollyShown(scroll->ScrollBar(B_HORIZONTAL)));
    EXPECT_TRUE(WhollyShown(scroll->ScrollBar(B_VERTICAL)));
    EXPECT_TRUE(WhollyShown(list->PaneInfoView()));
}

TEST(UniversalListView, SwitchesKeepTheWindowSize) {
    Scratch folder("universal_switch_size");
    folder.Make({"file"});
    Switchable s(K_OUTLINE_LIST_PANE);
    s.Show(folder.Ref());
    BRect frame;
    s.window.Locked([&] { frame = s.window.Window()->Frame(); });
    // Three rounds make six switches, all compared with the frame taken at the start, so a drift
    // of one pixel per switch would show as well.
    for (int round = 0; round < 3; ++round) {
        // The plain list comes first because the pane starts as an outline; each command then
        // changes the kind.
        for (int32 type : {K_LIST_PANE, K_OUTLINE_LIST_PANE}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", kind " << type);
            BMessage command(K_SET_PANE_TYPE);
            command.AddInt32("pane_type", type);
            s.Command(command);
            s.window.Locked([&] {
                EXPECT_EQ(s.pane->PaneType(), type);
                EXPECT_EQ(s.window.Window()->Frame(), frame);
                expect_bars_shown(list_of(s.pane));
            });
        }
    }
}

// Takes each kind through its preferred size, then 900 by 700, then back to small, switching to
// the other kind and back at both sizes. The bars and the strip must stay wholly in sight after
// each resize and each switch to the other kind.
TEST(UniversalListView, LaysOutAtItsPreferredSizeAndBack) {
    Scratch folder("universal_small");
    folder.Make({"file"});
    for (pane_type type : {K_LIST_PANE, K_OUTLINE_LIST_PANE}) {
        SCOPED_TRACE(type);
        Switchable s(type);
        s.Show(folder.Ref());
        float width = 0;
        float height = 0;
        s.window.Locked([&] { s.pane->GetPreferredSize(&width, &height); });
        // Switched while small, then while large.
        for (BPoint size : {BPoint(width, height), BPoint(900, 700)}) {
            s.window.Locked([&] { s.window.Window()->ResizeTo(size.x, size.y); });
            // Lets the resize reach the views before their frames are read.
            s.window.Sync();
            s.window.Locked([&] { expect_bars_shown(list_of(s.pane)); });
            BMessage command(K_SET_PANE_TYPE);
            command.AddInt32("pane_type", type == K_LIST_PANE ? K_OUTLINE_LIST_PANE : K_LIST_PANE);
            s.Command(command);
            s.window.Locked([&] {
                EXPECT_EQ(s.window.Window()->Bounds(), BRect(0, 0, size.x, size.y));
                expect_bars_shown(list_of(s.pane));
            });
            // Replaced and not added, because a second AddInt32 would append another value under
            // the same name. This switch returns to the starting kind before the next size.
            command.ReplaceInt32("pane_type", type);
            s.Command(command);
        }
        // The last resize shrinks from 900 by 700, a direction that the loop does not cover.
        s.window.Locked([&] { s.window.Window()->ResizeTo(width, height); });
        s.window.Sync();
        s.window.Locked([&] { expect_bars_shown(list_of(s.pane)); });
    }
}

TEST(SingleListView, AsksForTheSameSmallRoomWhateverItIsBuiltAt) {
    // What the switchable pane gives its inner pane at its preferred size.
    float roomWidth = 0;
    float roomHeight = 0;
    // A temporary pane, gone at the end of the statement; its preferred size can be asked without
    // a window.
    KUniversalListView(BRect(0, 0, 10, 10), "u", K_LIST_PANE, 0, B_FOLLOW_ALL, 0)
        .GetPreferredSize(&roomWidth, &roomHeight);
    // Built smaller, about as large and much larger than the window, the pane must ask for little
    // room each time, so its answer cannot simply be its current frame.
    for (BRect frame : {BRect(0, 0, 149, 199), BRect(0, 0, 599, 399), BRect(0, 0, 1199, 899)}) {
        SCOPED_TRACE(::testing::Message() << "built " << frame.Width() << " wide");
        auto* pane = new KSingleListView(frame, "list_pane", kWindowListFlags, 0, 0);
        PaneWindow window(pane);
        window.Locked([&] {
            float width = 0;
            float height = 0;
            pane->GetPreferredSize(&width, &height);
            // The inner pane must stay more than a pixel below the outer size: with the 150 by 200
            // checked in PreferredSizeAndName, that means under 149 by 199.
            EXPECT_LT(width, roomWidth - 1);
            EXPECT_LT(height, roomHeight - 1);
        });
    }
}

// One column as the user left it: title, width, shown or not.
struct ColumnState {
    std::string title;
    float width;
    bool visible;
    // Compares member by member, widths exactly, so a width that is merely close counts as a
    // difference.
    bool operator==(const ColumnState&) const = default;
};

// The states are in the list's column order, so comparing two vectors also notices a moved column.
std::vector<ColumnState> column_states(KOutlineEntryListView* list) {
    std::vector<ColumnState> states;
    for (int32 i = 0; i < list->CountColumns(); ++i) {
        KColumn* column = list->ColumnAt(i);
        states.push_back({column->Name(), column->Width(), column->IsVisible()});
    }
    return states;
}

// GoogleTest finds this through the namespace of ColumnState and uses it to print a failed
// comparison in readable form.
void PrintTo(const ColumnState& state, std::ostream* out) {
    *out << "{" << state.title << ", " << state.width << (state.visible ? ", shown}" : ", hidden}");
}

// The parameter is the kind of pane that the user's changes are made in.
class ColumnsAcrossASwitch : public ::testing::TestWithParam<pane_type> {};

// Changes width, order, visibility, sorting and icon size in one pane and expects them all in each
// pane that later replaces it. Only the outline flag may differ, since it belongs to the kind.
TEST_P(ColumnsAcrossASwitch, ComeBackAsTheUserLeftThem) {
    const pane_type start = GetParam();
    const pane_type other = start == K_LIST_PANE ? K_OUTLINE_LIST_PANE : K_LIST_PANE;
    // Each parameter gets its own folder name, because Scratch wipes whatever already stands under
    // the name it is given.
    Scratch folder(std::string("universal_columns_") + (start == K_LIST_PANE ? "list" : "outline"));
    folder.Make({"a", "b", "c"});
    Switchable s(start);
    s.Show(folder.Ref());
    std::vector<ColumnState> before;
    s.window.Locked([&] {
        KOutlineEntryListView* list = list_of(s.pane);
        list->FindColumn("Size")->SetWidth(123);
        // The target index is read before the move, while Perms is still in its old place.
        list->MoveColumn(list->FindColumn("Perms"), list->IndexOfColumn(list->FindColumn("Path")));
        list->FindColumn("Modified")->Hide();
        list->FindColumn("Path")->Show();
        list->Update();
        // Sorted by size, then reversed by a second selection.
        list->Select(list->FindColumn("Size"));
        list->Select(list->FindColumn("Size"));
        ASSERT_EQ(list->CurrentColumn()->SortOrder(), K_SORT_DESCENDING);
        // The files hold one byte each, so their sizes are equal. The order "c", "b", "a" shows
        // that the reversal applies to rows of equal size too.
        EXPECT_EQ(VisibleRows(list), (std::vector<std::string>{"c", "b", "a"}));
        // Taken before the icon size changes, so the comparisons after the switches also require
        // that large icons leave the columns as they were.
        before = column_states(list);
        BMessage large(K_ICON_SIZE);
        large.AddInt32(K_ICON_SIZE_FIELD, B_LARGE_ICON);
        // Called directly under the lock, so the new size is in force when the next line checks
        // it.
        list->MessageReceived(&large);
        ASSERT_EQ(list->IconSize(), B_LARGE_ICON);
    });
    // Three switches: the second and third copy from a pane that was itself set up by a switch, so
    // state lost on the way through would show.
    for (pane_type type : {other, start, other}) {
        SCOPED_TRACE(::testing::Message() << "now kind " << type);
        BMessage command(K_SET_PANE_TYPE);
        command.AddInt32("pane_type", type);
        s.Command(command);
        s.window.Locked([&] {
            ASSERT_EQ(s.pane->PaneType(), type);
            KOutlineEntryListView* list = list_of(s.pane);
            EXPECT_EQ(column_states(list), before);
            ASSERT_NE(list->CurrentColumn(), nullptr);
            EXPECT_STREQ(list->CurrentColumn()->Name(), "Size");
            EXPECT_EQ(list->CurrentColumn()->SortOrder(), K_SORT_DESCENDING);
            EXPECT_EQ(VisibleRows(list), (std::vector<std::string>{"c", "b", "a"}));
            EXPECT_EQ(list->IconSize(), B_LARGE_ICON);
            EXPECT_EQ((list->ListFlags() & K_LIST_OUTLINE) != 0, type == K_OUTLINE_LIST_PANE)
                << "the kind is the new pane's own";
        });
    }
}

INSTANTIATE_TEST_SUITE_P(UniversalListView, ColumnsAcrossASwitch,
                         ::testing::Values(K_LIST_PANE, K_OUTLINE_LIST_PANE),
                         [](const ::testing::TestParamInfo<pane_type>& info) {
                             // Test names may hold letters, digits and underscores, so the kinds
                             // are spelled out this way.
                             return std::string(info.param == K_LIST_PANE ? "from_list"
                                                                          : "from_outline");
                         });

// Reads the strip's menu without opening it. The pane starts as an outline, so the mark must be on
// item 3 and not on item 2.
TEST(UniversalListView, OptionMenuOffersTheKindsAndTheSettings) {
    Switchable s(K_OUTLINE_LIST_PANE);
    s.window.Locked([&] {
        BPopUpMenu* menu = s.pane->PaneInfoView()->OptionMenu();
        std::vector<std::string> labels;
        for (int32 i = 0; i < menu->CountItems(); ++i) {
            BMenuItem* item = menu->ItemAt(i);
            labels.emplace_back(dynamic_cast<BSeparatorItem*>(item) != nullptr ? "-"
                                                                               : item->Label());
        }
        EXPECT_EQ(labels, (std::vector<std::string>{"View settings", "-", "List view",
                                                    "Outline list view", "Thumbnail view"}));
        auto* settings = dynamic_cast<KListViewSettingMenu*>(menu->SubmenuAt(0));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->Command(), K_VIEW_PREFS);
        EXPECT_FALSE(menu->ItemAt(2)->IsMarked());
        EXPECT_TRUE(menu->ItemAt(3)->IsMarked());
        EXPECT_FALSE(menu->ItemAt(4)->IsEnabled()) << "no thumbnail pane yet";
        // Items 2, 3 and 4 carry the pane types 0, 1 and 2. A missing field would read as -1 and
        // match none of them.
        for (int32 i = 2; i < 5; ++i) {
            EXPECT_EQ(menu->ItemAt(i)->Command(), K_SET_PANE_TYPE);
            EXPECT_EQ(menu->ItemAt(i)->Message()->GetInt32("pane_type", -1), i - 2);
        }
        EXPECT_TRUE(s.pane->PaneInfoView()->HasViewModeIcon());
        EXPECT_EQ(s.pane->MakeOptionMenu(), nullptr) << "a list pane has no options menu";
    });
}

// One row for the table test: the kind shown first, the value sent and the kind expected
// afterwards.
struct CommandRow {
    const char* name;
    pane_type start;
    int32 asked; // -1: no "pane_type" field
    pane_type result;
};

class PaneTypeCommand : public ::testing::TestWithParam<CommandRow> {};

// Whatever value is asked for, the pane must end up with a usable list on the same folder, with
// its rows listed.
TEST_P(PaneTypeCommand, SwitchesThroughTheStatusStrip) {
    Scratch folder(std::string("universal_command_") + GetParam().name);
    folder.Make({"file"});
    Switchable s(GetParam().start);
    s.Show(folder.Ref());
    BMessage command(K_SET_PANE_TYPE);
    if (GetParam().asked >= 0)
        command.AddInt32("pane_type", GetParam().asked);
    s.Command(command);
    s.window.Locked([&] {
        EXPECT_EQ(s.pane->PaneType(), GetParam().result);
        entry_ref shown;
        EXPECT_EQ(s.pane->GetSelection(&shown, nullptr), B_OK);
        EXPECT_EQ(shown, folder.Ref());
        EXPECT_EQ(VisibleRows(list_of(s.pane)), (std::vector<std::string>{"file"}));
        // The window records what its own handler gets, so an empty result shows that the command
        // stopped at the strip or the pane.
        EXPECT_TRUE(s.window.Window()->Received(K_SET_PANE_TYPE).empty()) << "not passed on";
    });
}

// Types 0 and 1 pick their kinds, and a missing field keeps the current one. Types 2 and 77 have
// no pane here and end as the plain list; those rows start from an outline so that falling back is
// visible.
INSTANTIATE_TEST_SUITE_P(
    UniversalListView, PaneTypeCommand,
    ::testing::Values(CommandRow{"to_outline", K_LIST_PANE, 1, K_OUTLINE_LIST_PANE},
                      CommandRow{"to_list", K_OUTLINE_LIST_PANE, 0, K_LIST_PANE},
                      CommandRow{"no_field", K_OUTLINE_LIST_PANE, -1, K_OUTLINE_LIST_PANE},
                      CommandRow{"thumbnails_fall_back", K_OUTLINE_LIST_PANE, 2, K_LIST_PANE},
                      CommandRow{"out_of_range", K_OUTLINE_LIST_PANE, 77, K_LIST_PANE}),
    [](const ::testing::TestParamInfo<CommandRow>& info) { return std::string(info.param.name); });

// The saved setting named `name` in main_prefs (the last one of that name).
bool find_setting(const char* name, BMessage* setting) {
    // The settings hold two parallel arrays: "name" at index i belongs to "setting" at index i.
    BMessage all = main_prefs->ListViewSettings();
    bool found = false;
    const char* saved = nullptr;
    for (int32 i = 0; all.FindString("name", i, &saved) == B_OK; ++i) {
        // There is no early exit, so a later entry of the same name overrides an earlier one,
        // including whether its message was found.
        if (std::string(saved) == name)
            found = all.FindMessage("setting", i, setting) == B_OK;
    }
    return found;
}

// Saves the view of first/docs and restores it in second/docs. The two folders share nothing but
// their leaf name, so that name must be the key. The saver is an outline and the restorer starts
// as a plain list, which makes the restored kind visible too.
TEST(UniversalListView, ViewSettingsFollowTheFolderName) {
    Scratch root("universal_settings");
    root.Make({"first/docs/", "first/docs/a", "second/docs/", "second/docs/b", "other/"});
    Switchable saver(K_OUTLINE_LIST_PANE);
    saver.Show(root.Ref("first/docs"));
    saver.window.Locked([&] {
        KOutlineEntryListView* list = list_of(saver.pane);
        // Hiding Size and showing Path reverses the default for both, so the restored columns
        // cannot be mistaken for a fresh pane's.
        list->FindColumn("Size")->Hide();
        list->FindColumn("Path")->Show();
    });
    BMessage save(K_VIEW_PREFS);
    save.AddInt32("opcode", K_VIEW_PREFS_SAVE);
    saver.Command(save);
    BMessage setting;
    ASSERT_TRUE(find_setting("docs", &setting)) << "saved under the leaf name";
    EXPECT_EQ(setting.GetInt32("universal_list_view::pane_type", -1), K_OUTLINE_LIST_PANE);
    // Unlike K_SET_PANE_TYPE, this command travels on to the window, and it does so once.
    saver.window.Locked(
        [&] { EXPECT_EQ(saver.window.Window()->Received(K_VIEW_PREFS).size(), 1u); });

    // The menu offers it, and its item restores it in another docs folder.
    Switchable restorer(K_LIST_PANE);
    restorer.Show(root.Ref("second/docs"));
    BMessage restore;
    restorer.window.Locked([&] {
        auto* menu = dynamic_cast<KListViewSettingMenu*>(
            restorer.pane->PaneInfoView()->OptionMenu()->SubmenuAt(0));
        ASSERT_NE(menu, nullptr);
        // Done after the save and before the lookup, so that the menu is filled from the settings
        // as they now stand.
        menu->Rebuild();
        BMenuItem* item = menu->FindItem("docs settings");
        ASSERT_NE(item, nullptr);
        // Copied while the window is locked, because the original belongs to the menu item and the
        // restore is sent after the lock is released.
        restore = *item->Message();
    });
    EXPECT_EQ(restore.what, K_VIEW_PREFS);
    restorer.Command(restore);
    restorer.window.Locked([&] {
        EXPECT_EQ(restorer.pane->PaneType(), K_OUTLINE_LIST_PANE);
        KOutlineEntryListView* list = list_of(restorer.pane);
        // Size is gone and Path is shown, as in the saver; the default titles would be Name, Size,
        // Perms and Modified after the untitled column.
        EXPECT_EQ(column_titles(list, true),
                  (std::vector<std::string>{"", "Name", "Perms", "Modified", "Path"}));
        entry_ref shown;
        restorer.pane->GetSelection(&shown, nullptr);
        EXPECT_EQ(shown, root.Ref("second/docs")) << "the folder stays";
        EXPECT_EQ(restorer.window.Window()->Received(K_VIEW_PREFS).size(), 1u)
            << "passed on to the window";
    });
    // A restore without a setting changes nothing.
    BMessage empty(K_VIEW_PREFS);
    // The restorer is an outline by now, so a fall back to the plain list would show in the check
    // that follows.
    empty.AddInt32("opcode", K_VIEW_PREFS_RESTORE);
    restorer.Command(empty);
    restorer.window.Locked([&] { EXPECT_EQ(restorer.pane->PaneType(), K_OUTLINE_LIST_PANE); });
}

// An inner pane with chosen answers, to see how the switchable pane combines
// them.
class ScriptedPane : public BView, public KEntryListPane {
public:
    ScriptedPane(status_t store, status_t restore)
        : BView(BRect(0, 0, 10, 10), "scripted", B_FOLLOW_ALL, 0), KEntryListPane("scripted"),
          fStore(store), fRestore(restore) {}
    // Writes its key whatever status it returns, so a test can see that it was called even when it
    // reports an error.
    status_t StoreInArchive(BMessage* archive) override {
        archive->AddBool("scripted", true);
        return fStore;
    }
    status_t RestoreFromArchive(BMessage*) override { return fRestore; }
    status_t SetDirectory(KPureEntry*, bool) override { return B_OK; }
    status_t SetDirectory(entry_ref*, bool) override { return B_OK; }
    status_t Reset() override { return B_OK; }
    status_t GetSelection(entry_ref*, BMessage*) override { return B_OK; }

private:
    status_t fStore;
    status_t fRestore;
};

// Puts a ScriptedPane inside a real switchable pane, so that the status the outer pane returns can
// be traced to chosen inner answers.
class ScriptedUniversal : public KUniversalListView {
public:
    ScriptedUniversal(status_t store, status_t restore)
        : KUniversalListView(BRect(0, 0, 99, 99), "u", K_LIST_PANE, 0, B_FOLLOW_ALL, 0),
          fStore(store), fRestore(restore) {
        // Called from this constructor and not left to the base, since a virtual call in the base
        // constructor would not reach the BuildPane below. The two statuses are already set at
        // this point.
        SetupPane(K_LIST_PANE);
    }
    // The kind is ignored: each call makes a new pane with the same two answers and hands it to
    // the caller.
    KEntryListPane* BuildPane(pane_type) override { return new ScriptedPane(fStore, fRestore); }

private:
    status_t fStore;
    status_t fRestore;
};

// One case: the inner pane's status, whether the outer pane's own key fails, and the status the
// two must give together.
struct StatusRow {
    const char* name;
    status_t inner;
    bool clash; // the archive already holds the key with another type
    status_t combined;
};

class CombinedStatus : public ::testing::TestWithParam<StatusRow> {};

TEST_P(CombinedStatus, IsTheFirstErrorNeverASum) {
    // The same status serves for storing and for restoring.
    ScriptedUniversal pane(GetParam().inner, GetParam().inner);
    BMessage archive;
    // A message field holds values of one type, so a string under this key makes the later int32
    // fail with B_BAD_TYPE.
    if (GetParam().clash)
        archive.AddString("universal_list_view::pane_type", "not a number");
    EXPECT_EQ(pane.StoreInArchive(&archive), GetParam().combined);
    // Holds in the failing cases too: an error from either side does not keep the inner pane's key
    // out of the archive.
    EXPECT_TRUE(archive.GetBool("scripted", false)) << "the inner pane's keys come first";
    BMessage restore;
    // The message is empty, so the outer pane adds no error of its own and the inner status comes
    // back unchanged.
    EXPECT_EQ(pane.RestoreFromArchive(&restore), GetParam().inner)
        << "without a pane type the inner pane restores what it can";
    EXPECT_EQ(pane.PaneType(), K_LIST_PANE);
}

// The inner pane's error wins because it comes first: B_NO_MEMORY with a clash stays B_NO_MEMORY,
// while B_OK with a clash gives B_BAD_TYPE. Status codes are negative numbers, so adding two would
// produce an unrelated code.
INSTANTIATE_TEST_SUITE_P(
    UniversalListView, CombinedStatus,
    ::testing::Values(StatusRow{"all_ok", B_OK, false, B_OK},
                      StatusRow{"inner_fails", B_NO_MEMORY, false, B_NO_MEMORY},
                      StatusRow{"own_key_fails", B_OK, true, B_BAD_TYPE},
                      StatusRow{"both_fail", B_NO_MEMORY, true, B_NO_MEMORY},
                      StatusRow{"two_errors_not_summed", B_ERROR, true, B_ERROR}),
    [](const ::testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

// The list takes the keyboard (it is navigable) and keeps it when the
// status strip rebuilds the pane as another kind.
TEST(UniversalListView, TheListKeepsTheKeyboardAcrossASwitch) {
    Scratch folder("universal_focus");
    folder.Make({"a", "b"});
    Switchable s(K_LIST_PANE);
    s.Show(folder.Ref());
    s.window.Locked([&] {
        KOutlineEntryListView* list = list_of(s.pane);
        EXPECT_NE(list->Flags() & B_NAVIGABLE, 0u);
        // Focus is given explicitly, so the test does not depend on what has it when the window
        // opens.
        list->MakeFocus(true);
        EXPECT_EQ(s.window.Window()->CurrentFocus(), list);
    });
    BMessage command(K_SET_PANE_TYPE);
    command.AddInt32("pane_type", K_OUTLINE_LIST_PANE);
    s.Command(command);
    s.window.Locked([&] {
        ASSERT_EQ(s.pane->PaneType(), K_OUTLINE_LIST_PANE);
        // The list is fetched again: focus must be on the list of the new pane, not on the one it
        // replaced.
        EXPECT_EQ(s.window.Window()->CurrentFocus(), list_of(s.pane));
    });
    // A pane that did not have the keyboard does not take it.
    s.window.Locked([&] { list_of(s.pane)->MakeFocus(false); });
    command.ReplaceInt32("pane_type", K_LIST_PANE);
    s.Command(command);
    // Nothing had the focus before this switch, so nothing may have it afterwards.
    s.window.Locked([&] { EXPECT_EQ(s.window.Window()->CurrentFocus(), nullptr); });
}

// The flags decide the outcome: the same command selects all rows or none.
struct SelectAllRow {
    const char* name;
    uint32 flags;
    std::vector<std::string> selected;
};

class SelectAllTest : public ::testing::TestWithParam<SelectAllRow> {};

// "Select All" reaches the list as the window's focus view; the pane takes
// it for the list.
TEST_P(SelectAllTest, SelectsEveryRowOfAMultipleSelectionList) {
    Scratch folder(std::string("select_all_") + GetParam().name);
    folder.Make({"a", "b", "c"});
    Switchable s(K_LIST_PANE, GetParam().flags);
    s.Show(folder.Ref());
    s.window.Locked([&] {
        BMessage all(B_SELECT_ALL);
        // Posted straight to the list, as if it were the focus view; the test does not have to set
        // the focus.
        EXPECT_EQ(s.window.Window()->PostMessage(&all, list_of(s.pane)), B_OK);
    });
    // No listing starts here, so a round trip is enough to have the command handled.
    s.window.Sync();
    s.window.Locked([&] {
        entry_ref dir;
        BMessage selected;
        EXPECT_EQ(s.pane->GetSelection(&dir, &selected), B_OK);
        EXPECT_EQ(RefNames(selected), GetParam().selected);
        // Holds for the single selection list as well, which takes the command and selects
        // nothing.
        EXPECT_TRUE(s.window.Window()->Received(B_SELECT_ALL).empty()) << "taken, not passed on";
    });
}

// The second row clears just the multiple selection bit, so nothing else separates the two lists.
INSTANTIATE_TEST_SUITE_P(
    SingleListView, SelectAllTest,
    ::testing::Values(SelectAllRow{"multiple", kWindowListFlags, {"a", "b", "c"}},
                      SelectAllRow{"single", kWindowListFlags & ~K_LIST_MULTIPLE_SELECTION, {}}),
    [](const ::testing::TestParamInfo<SelectAllRow>& info) {
        return std::string(info.param.name);
    });

// A folder that cannot be listed: the strip says so in words that fit it
// beside its mode icon, and the pane's target hears which folder and why.
TEST(SingleListView, AnUnreadableFolderIsToldWhole) {
    Scratch folder("single_unreadable");
    folder.Make({"gone/"});
    entry_ref gone = folder.Ref("gone");
    // The entry is made while the folder still exists and the folder is removed afterwards, so the
    // pane gets a valid entry whose listing must fail.
    KEncapsuledEntry entry(new KActualEntry(&gone));
    std::filesystem::remove(folder.Sub("gone"));
    Switchable s(K_LIST_PANE);
    s.window.Locked([&] {
        s.pane->SetPaneTarget(s.window.Window());
        // B_OK although the folder is gone: the failure comes later, from the listing, and is told
        // through the label and the message to the target.
        EXPECT_EQ(s.pane->SetDirectory(entry.Entry(), false), B_OK);
    });
    s.Settle();
    // The notice reaches the window as a message, so the queue is drained before the record is
    // read.
    s.window.Sync();
    s.window.Locked([&] {
        KPaneInfoView* info = s.pane->PaneInfoView();
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->HasViewModeIcon());
        const std::string label = info->Label();
        EXPECT_EQ(label, "unreadable");
        // The label starts 2 pixels in; the icon takes a square of the
        // strip's height at its right end.
        const BRect bounds = info->Bounds();
        // In a strip 100 wide and 14 high the label may take 85: the width less the square icon
        // and one more pixel.
        EXPECT_LE(info->StringWidth(label.c_str()), bounds.Width() - bounds.Height() - 1)
            << label << " is cut off under the mode icon";

        const std::vector<BMessage> told = s.window.Window()->Received(K_FOLDER_UNREADABLE);
        // The target must be told once, not once per attempt or per view.
        ASSERT_EQ(told.size(), 1u);
        entry_ref ref;
        EXPECT_EQ(told[0].FindRef("refs", &ref), B_OK);
        EXPECT_EQ(ref, gone);
        // The default is B_OK, so a notice without an "error" field fails the check.
        EXPECT_EQ(told[0].GetInt32("error", B_OK), B_ENTRY_NOT_FOUND);
    });
}

// The pane is built at 10 by 10 and has no window, so the preferred size of 150 by 200 is not
// taken from its frame. Its pane name is "universal" although the view was named "u".
TEST(UniversalListView, PreferredSizeAndName) {
    KUniversalListView pane(BRect(0, 0, 10, 10), "u", K_LIST_PANE, 0, B_FOLLOW_ALL, 0);
    float width = 0;
    float height = 0;
    pane.GetPreferredSize(&width, &height);
    EXPECT_FLOAT_EQ(width, 150);
    EXPECT_FLOAT_EQ(height, 200);
    EXPECT_STREQ(pane.KEntryListPane::Name(), "universal");
    EXPECT_EQ(pane.Border(), B_PLAIN_BORDER);
}

} // namespace
