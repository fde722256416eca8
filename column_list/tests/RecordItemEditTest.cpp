// Editing a record row in place, through real input in a headless window:
// every way an edit ends commits it once, an unchanged text commits
// nothing, and the editor sits over the text cell whatever the scroll.
#include <TextView.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ColumnListFixture.h"
#include "ColumnListView.h"
#include "RecordItem.h"

using namespace column_list_test;

namespace {

namespace headless = BPrivate::headless;

constexpr int32 kEnterKey = 0x47;

// Logs a text on each SetText call before passing it on, so a test can count commits as well as
// see the result. Two commits of "new" would leave Text() the same as one, but the log would hold
// two strings.
class RecordingRecord : public KRecordItem {
public:
    RecordingRecord(const char* label, const char* text) : KRecordItem(label, text, true) {}
    status_t SetText(const char* text) override {
        committed.push_back(text);
        return KRecordItem::SetText(text);
    }
    std::vector<std::string> committed; // written on the window thread
};

// A view that takes the focus when clicked.
class FocusView : public BView {
public:
    explicit FocusView(BRect frame)
        : BView(frame, "focus", B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE) {}
    void MouseDown(BPoint) override { MakeFocus(true); }
};

// The rows belong to this struct while the list holds bare pointers to them, so the list has to be
// emptied before the rows are destroyed. The views and rows are put together before Show, which is
// why the constructor works without Locked.
struct EditWindow {
    std::unique_ptr<ShownWindow> window = std::make_unique<ShownWindow>(BRect(100, 100, 499, 399));
    KColumnListView* list = new KColumnListView(BRect(0, 0, 299, 199), "list");
    KColumn* label = MakeColumn("label", K_LABEL_COLUMN_ID, 80, 0, 0);
    KColumn* text = MakeColumn("text", K_TEXT_COLUMN_ID, 100, 0, 0);
    // Starts at x 310, clear of the list that ends at 299, so a click here never lands on a row.
    FocusView* other = new FocusView(BRect(310, 0, 389, 99));
    std::vector<std::unique_ptr<RecordingRecord>> rows;

    explicit EditWindow(int count = 3) {
        list->AddColumn(label);
        list->AddColumn(text);
        for (int i = 0; i < count; ++i) {
            const std::string name = "row" + std::to_string(i);
            rows.push_back(std::make_unique<RecordingRecord>(name.c_str(), "old"));
            list->AddItem(rows.back().get());
        }
        window->Add(list);
        window->Add(other);
        window->Show();
    }
    ~EditWindow() {
        // The window_closed case has already reset the window by now, and the list must not be
        // touched after that.
        if (window != nullptr)
            window->Locked([&] { list->MakeEmpty(); });
        window.reset(); // rows outlive the list
    }
    // Gives the expected editor frame in list coordinates: the height of the row, from one pixel
    // past the text column's left border to the right edge of the visible list. The right edge
    // comes from Bounds, so it moves with horizontal scrolling.
    BRect TextCell(int index) {
        BRect cell;
        window->Locked([&] {
            cell = list->ItemFrame(index);
            cell.left = text->LeftBorder() + 1;
            cell.right = list->Bounds().right;
        });
        return cell;
    }
    // A screen point 20 pixels into the text cell, halfway down the row. It is worked out anew on
    // each call, so it follows the current scroll position.
    BPoint RowPoint(int index) {
        const BRect cell = TextCell(index);
        return window->ToScreen(list, BPoint(cell.left + 20, (cell.top + cell.bottom) / 2));
    }
    // The pointer is a snapshot taken under the lock. The editor may go away once the lock is
    // released, so look inside it under Locked while it is known to be open.
    BTextView* EditorOf(int index) {
        BTextView* editor = nullptr;
        window->Locked([&] { editor = rows[index]->Editor(); });
        return editor;
    }
    // Returns a copy made under the lock, because the window thread may be appending to the log.
    std::vector<std::string> Committed(int index) {
        std::vector<std::string> committed;
        window->Locked([&] { committed = rows[index]->committed; });
        return committed;
    }
    // Clicks the row, waits for its editor and types over its text.
    void Edit(int index, const char* typed) {
        headless::Click(RowPoint(index));
        window->Sync();
        // A failed ASSERT leaves Edit but not the calling test. The next line dereferences the
        // editor, so it must not run before one exists.
        ASSERT_TRUE(WaitUntil([&] { return EditorOf(index) != nullptr; }));
        // With all the text selected, typing replaces "old" instead of adding to it. A null
        // `typed` stops here, with the editor open and its text unchanged.
        window->Locked([&] { rows[index]->Editor()->SelectAll(); });
        if (typed != nullptr)
            headless::TypeText(typed);
        window->Sync();
    }
};

struct EndRow {
    // Becomes part of the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    // 'e' Enter, 'c' click another row, 'f' focus another view, 'd' deselect
    // by code, 'q' close the window.
    char end;
    // True for the ends that commit but leave row 0 its editor: Enter and the loss of focus.
    bool editorStaysOpen;
};

class EditEnds : public ::testing::TestWithParam<EndRow> {};

// Types "new" into row 0, ends the edit in the way the parameter names, and expects the log to
// hold exactly one "new".
TEST_P(EditEnds, CommitsTheEditOnce) {
    const EndRow& row = GetParam();
    EditWindow w;
    w.Edit(0, "new");
    EXPECT_TRUE(w.Committed(0).empty()); // typing alone commits nothing
    switch (row.end) {
    case 'e':
        headless::PressKey(kEnterKey, "\n", 0);
        headless::ReleaseKey(kEnterKey, "\n", 0);
        break;
    case 'c':
        headless::Click(w.RowPoint(1));
        break;
    case 'f':
        headless::Click(w.window->ToScreen(w.other, BPoint(10, 10)));
        break;
    case 'd':
        w.window->Locked([&] { w.list->DeselectAll(); });
        break;
    case 'q':
        w.window.reset();
        break;
    }
    if (w.window != nullptr)
        w.window->Sync();
    const std::vector<std::string> expected{"new"};
    // Committed and EditorOf go through the window, which is null here, so the row is read
    // directly.
    if (w.window == nullptr) {
        EXPECT_EQ(w.rows[0]->committed, expected);
        EXPECT_EQ(w.rows[0]->Editor(), nullptr);
        EXPECT_STREQ(w.rows[0]->Text(), "new");
        return;
    }
    EXPECT_EQ(w.Committed(0), expected);
    EXPECT_EQ(w.EditorOf(0) != nullptr, row.editorStaysOpen);
    w.window->Locked([&] { EXPECT_STREQ(w.rows[0]->Text(), "new"); });
    if (row.end == 'e') {
        // The focus is back on the list; a later end commits nothing more.
        w.window->Locked([&] { EXPECT_TRUE(w.list->IsFocus()); });
        // Enter left the editor open, so this click ends the edit a second time. The text was
        // already committed, and the log must still hold one entry.
        headless::Click(w.RowPoint(1));
        w.window->Sync();
        EXPECT_EQ(w.Committed(0), expected);
        EXPECT_TRUE(WaitUntil([&] { return w.EditorOf(0) == nullptr; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EditEnds,
                         ::testing::Values(EndRow{"enter", 'e', true},
                                           EndRow{"another_row_clicked", 'c', false},
                                           EndRow{"focus_lost", 'f', true},
                                           EndRow{"deselected_by_code", 'd', false},
                                           EndRow{"window_closed", 'q', false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Edit with a null text opens and selects without typing, so the click on row 1 ends an edit that
// changed nothing. Row 0 must lose its editor and row 1 must gain one.
TEST(RecordItemEditTest, LeavingAnUnchangedRowCommitsNothing) {
    EditWindow w;
    w.Edit(0, nullptr);
    headless::Click(w.RowPoint(1));
    w.window->Sync();
    EXPECT_TRUE(WaitUntil([&] { return w.EditorOf(0) == nullptr && w.EditorOf(1) != nullptr; }));
    EXPECT_TRUE(w.Committed(0).empty());
    BTextView* editor = w.EditorOf(1);
    w.window->Locked([&] {
        // DeletingTheRowWhileEditingTakesItsEditorAway finds the editor by this name.
        EXPECT_STREQ(editor->Name(), "_edit_");
        EXPECT_STREQ(editor->Text(), "old");
        EXPECT_TRUE(editor->IsFocus());
    });
}

// Covers two reasons for having no editor: row 0 is clicked while the text column is hidden, then
// row 1, made unselectable, is selected by code once the column is back.
TEST(RecordItemEditTest, NoEditorWithoutATextColumnOrForAnUnselectableRow) {
    EditWindow w;
    w.window->Locked([&] {
        w.text->Hide();
        w.list->Update();
        w.rows[1]->MakeSelectable(false);
        w.list->Invalidate();
    });
    w.window->Sync();
    headless::Click(w.RowPoint(0));
    w.window->Sync();
    EXPECT_EQ(w.EditorOf(0), nullptr);
    w.window->Locked([&] {
        w.text->Show();
        w.list->Update();
        w.list->Select(1);
        w.list->Invalidate();
    });
    // Lets the window handle the redraw first. Without it the null check could pass merely because
    // nothing had happened yet.
    w.window->Sync();
    EXPECT_EQ(w.EditorOf(1), nullptr);
}

TEST(RecordItemEditTest, ANonEditableRowOpensAnEditorThatRefusesTyping) {
    EditWindow w;
    // Set before the click, so the editor is opened for a row that is already not editable. "zz"
    // must then leave "old" in place, and the end of the edit has nothing to commit.
    w.window->Locked([&] { w.rows[0]->MakeEditable(false); });
    w.Edit(0, "zz");
    w.window->Locked([&] { EXPECT_STREQ(w.rows[0]->Editor()->Text(), "old"); });
    headless::Click(w.RowPoint(1));
    w.window->Sync();
    EXPECT_TRUE(w.Committed(0).empty());
}

TEST(RecordItemEditTest, DeletingTheRowWhileEditingTakesItsEditorAway) {
    EditWindow w;
    w.Edit(1, "half");
    w.window->Locked([&] {
        EXPECT_NE(w.list->FindView("_edit_"), nullptr);
        // The row is removed and destroyed under one lock, so the window thread cannot draw the
        // list in between. The editor must be gone by the time the lock is released.
        w.list->RemoveItem(w.rows[1].get());
        w.rows[1].reset();
        EXPECT_EQ(w.list->FindView("_edit_"), nullptr);
    });
    w.window->Sync();
    w.rows.erase(w.rows.begin() + 1);
}

struct ScrollRow {
    const char* name;
    BPoint before; // scroll position when the editor opens
    BPoint after;  // and when the row is drawn again
};

class EditorPlacement : public ::testing::TestWithParam<ScrollRow> {};

TEST_P(EditorPlacement, SitsExactlyOverTheTextCell) {
    const ScrollRow& row = GetParam();
    // Forty rows give the 200-pixel-high list something to scroll.
    EditWindow w(40);
    const int index = 8;
    w.window->Locked([&] {
        w.list->ScrollTo(row.before);
        w.list->Select(index);
    });
    w.window->Sync();
    ASSERT_TRUE(WaitUntil([&] { return w.EditorOf(index) != nullptr; }));
    w.window->Locked([&] {
        w.list->ScrollTo(row.after);
        w.list->Invalidate();
    });
    w.window->Sync();
    // Measured after the second scroll, so it describes where the cell is now and not where the
    // editor opened.
    const BRect cell = w.TextCell(index);
    BTextView* editor = w.EditorOf(index);
    ASSERT_NE(editor, nullptr);
    // Both corners are compared on the screen, which keeps the check independent of the view the
    // editor is attached to.
    const BPoint cellOnScreen = w.window->ToScreen(w.list, cell.LeftTop());
    const BPoint editorOnScreen = w.window->ToScreen(editor, BPoint(0, 0));
    EXPECT_EQ(editorOnScreen, cellOnScreen);
    w.window->Locked([&] {
        EXPECT_FLOAT_EQ(editor->Bounds().Width(), cell.Width());
        EXPECT_FLOAT_EQ(editor->Bounds().Height(), cell.Height());
    });
}

// The last case opens at (0, 30) and then moves 25 to the right and 60 down, so an editor left at
// its opening place would be off in both directions.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorPlacement,
    ::testing::Values(ScrollRow{"unscrolled", BPoint(0, 0), BPoint(0, 0)},
                      ScrollRow{"scrolled_after_opening", BPoint(0, 0), BPoint(0, 57)},
                      ScrollRow{"opened_scrolled", BPoint(0, 120), BPoint(0, 120)},
                      ScrollRow{"scrolled_both_ways", BPoint(0, 30), BPoint(25, 90)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
