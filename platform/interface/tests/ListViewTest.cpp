// List view behaviour in a real (headless) window: clicks with Shift and
// Command, keyboard navigation, the selection and invocation messages, the
// drag hook, drawing of the selection, and scrolling through a scroll view.
#include "ViewFixture.h"

#include <ListView.h>
#include <OutlineListView.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringItem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace view_test;

namespace {

constexpr uint32 kSelect = 'lsel';
constexpr uint32 kInvoke = 'linv';

// Receives the list's messages on the window thread; the test reads copies.
class Catcher : public BView {
public:
    // Has no size because it is there just to be the target of the list's messages.
    Catcher() : BView(BRect(0, 0, 0, 0), "catcher", B_FOLLOW_NONE, 0) {}
    void MessageReceived(BMessage* message) override {
        if (message->what == kSelect || message->what == kInvoke) {
            std::lock_guard<std::mutex> lock(fMutex);
            // Stores a copy, since the message received belongs to the window's loop and doesn't
            // outlast this call.
            fMessages.push_back(*message);
            return;
        }
        BView::MessageReceived(message);
    }
    // "sel:1,2" / "inv:3" per message received.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(fMutex);
        std::vector<std::string> out;
        for (const BMessage& message : fMessages) {
            std::string entry = message.what == kSelect ? "sel:" : "inv:";
            int32 index = 0;
            // One message carries the whole selection as repeated "index" values. The loop ends at
            // the first one not found, so an empty selection gives a bare "sel:".
            for (int32 i = 0; message.FindInt32("index", i, &index) == B_OK; ++i)
                entry += (i ? "," : "") + std::to_string(index);
            out.push_back(entry);
        }
        // Clears what was read, so the next call reports only messages that arrived since.
        fMessages.clear();
        return out;
    }

private:
    // Guards the messages, which the window thread adds and the test thread takes.
    std::mutex fMutex;
    std::vector<BMessage> fMessages;
};

class DragList : public BListView {
public:
    using BListView::BListView;
    // Read in the hook on the window thread, so a test must set it with the window locked.
    bool startDrag = false;
    std::vector<std::string> drags; // written on the window thread
protected:
    bool InitiateDrag(BPoint, int32 index, bool wasSelected) override {
        // Records the row and whether it was selected before the press: "5u" is a press on row 5
        // while it was unselected.
        drags.push_back(std::to_string(index) + (wasSelected ? "s" : "u"));
        return startDrag;
    }
};

struct ListWindow {
    // Sets up a window with a scrolled list, its items and the catcher. The default of ten rows
    // suits clicking; tests that need scrolling ask for more.
    explicit ListWindow(list_view_type type, int rows = 10) : window(BRect(100, 100, 299, 299)) {
        list = new DragList(BRect(0, 0, 149, 99), "list", type);
        for (int i = 0; i < rows; ++i) {
            items.push_back(std::make_unique<BStringItem>(("row " + std::to_string(i)).c_str()));
            list->AddItem(items.back().get());
        }
        scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true,
                                 B_PLAIN_BORDER);
        catcher = new Catcher;
        window->AddChild(scroll);
        window->AddChild(catcher);
        list->SetSelectionMessage(new BMessage(kSelect));
        list->SetInvocationMessage(new BMessage(kInvoke));
        // Comes after the catcher has joined the window, because a handler is addressed through
        // the looper it belongs to.
        list->SetTarget(catcher);
        window.Show();
        // Key messages go to the focus view, so without this Key() would not reach the list.
        window.Locked([&] { list->MakeFocus(true); });
    }
    ~ListWindow() {
        // Members are destroyed in reverse order, so the items go before the window that owns the
        // list. The list has to let go of them first.
        window.Locked([&] { list->MakeEmpty(); });
    }
    // A point inside a row, in window coordinates.
    BPoint RowPoint(int32 index) {
        BPoint where;
        window.Locked([&] {
            // The frame is in the list's coordinates. It takes two conversions, list to scroll
            // view and scroll view to window, because the list sits inside the scroll view.
            BRect frame = list->ItemFrame(index);
            where = list->ConvertToParent(BPoint(frame.left + 10, frame.top + 2));
            where = scroll->ConvertToParent(where);
        });
        return where;
    }
    // Posts a press and a release as the window would get them from the mouse. A count of 2 in
    // clicks makes the press a double click, without a single click having to come before it.
    void Click(int32 index, uint32 mods = 0, int32 clicks = 1) {
        BMessage down = MouseMessage(B_MOUSE_DOWN, RowPoint(index), B_PRIMARY_MOUSE_BUTTON);
        down.SetInt32("modifiers", static_cast<int32>(mods));
        down.SetInt32("clicks", clicks);
        window.Post(down);
        BMessage up = MouseMessage(B_MOUSE_UP, RowPoint(index), 0);
        window.Post(up);
        // Twice: messages the click sends to the window queue up behind the first.
        window.Sync();
        window.Sync();
    }
    void Key(uint8 byte, uint32 mods = 0) {
        // The key is passed as a string, so the byte needs a terminator after it.
        const char bytes[2] = {static_cast<char>(byte), 0};
        window.Post(KeyMessage(bytes, mods));
        window.Sync();
        window.Sync();
    }
    std::string Selection() {
        std::string out;
        window.Locked([&] {
            // Index is set in the condition before it is read. The loop ends at -1, so an empty
            // selection gives an empty string.
            for (int32 i = 0, index; (index = list->CurrentSelection(i)) >= 0; ++i)
                out += (i ? "," : "") + std::to_string(index);
        });
        return out;
    }

    TestWindow window;
    std::vector<std::unique_ptr<BStringItem>> items; // outlive the list's use
    // Raw pointers, because these views belong to the window's view tree and are deleted with it.
    DragList* list;
    BScrollView* scroll;
    Catcher* catcher;
};

struct ClickCase {
    const char* name;
    list_view_type type;
    // Each click: row, modifiers.
    std::vector<std::pair<int32, uint32>> clicks;
    const char* selection;
};

class ListClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ListClicks, SelectAsTheUserExpects) {
    const ClickCase& c = GetParam();
    ListWindow w(c.type);
    // Click() waits until the window has handled it, so each click sees the selection left by the
    // one before.
    for (const auto& [row, mods] : c.clicks)
        w.Click(row, mods);
    EXPECT_EQ(w.Selection(), c.selection);
}

// A Shift click selects from the row clicked first up to the new one, in either direction. Command
// switches a single row: after 1, 3 and 4, the second Command click on 3 leaves "1,4".
INSTANTIATE_TEST_SUITE_P(
    List, ListClicks,
    ::testing::Values(
        ClickCase{"SingleClickSelects", B_SINGLE_SELECTION_LIST, {{2, 0}}, "2"},
        ClickCase{"SingleSecondClickMoves", B_SINGLE_SELECTION_LIST, {{2, 0}, {4, 0}}, "4"},
        ClickCase{"SingleIgnoresShift", B_SINGLE_SELECTION_LIST, {{2, 0}, {4, B_SHIFT_KEY}}, "4"},
        ClickCase{"MultipleShiftExtends",
                  B_MULTIPLE_SELECTION_LIST,
                  {{2, 0}, {5, B_SHIFT_KEY}},
                  "2,3,4,5"},
        ClickCase{
            "MultipleShiftUpward", B_MULTIPLE_SELECTION_LIST, {{5, 0}, {3, B_SHIFT_KEY}}, "3,4,5"},
        ClickCase{"MultipleCommandToggles",
                  B_MULTIPLE_SELECTION_LIST,
                  {{1, 0}, {3, B_COMMAND_KEY}, {4, B_COMMAND_KEY}, {3, B_COMMAND_KEY}},
                  "1,4"},
        ClickCase{"MultiplePlainClickResets",
                  B_MULTIPLE_SELECTION_LIST,
                  {{1, 0}, {4, B_SHIFT_KEY}, {2, 0}},
                  "2"}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(ListView, SelectionAndInvocationMessages) {
    ListWindow w(B_MULTIPLE_SELECTION_LIST);
    w.Click(1);
    w.Click(3, B_SHIFT_KEY);
    w.Click(3); // a plain click on a selected row narrows the selection
    // Row 3 is already the whole selection, so the double click sends the invocation with no
    // further selection message.
    w.Click(3, 0, 2);
    const std::vector<std::string> expected = {"sel:1", "sel:1,2,3", "sel:3", "inv:3"};
    EXPECT_EQ(w.catcher->Take(), expected);
    // Take() above emptied the catcher, so what follows comes from the Enter key alone.
    w.Key(B_ENTER);
    EXPECT_EQ(w.catcher->Take(), std::vector<std::string>{"inv:3"});
}

TEST(ListView, DragHookRunsBeforeTheClickSelects) {
    ListWindow w(B_SINGLE_SELECTION_LIST);
    // The hook runs for this click too, but answers false, so the row gets selected.
    w.Click(2);
    w.window.Locked([&] { w.list->startDrag = true; });
    w.Click(5);
    EXPECT_EQ(w.Selection(), "2"); // a drag started: the click selects nothing
    // The hook was called for row 5 as well, with the row still unselected. The list is read under
    // the window's lock because the window thread writes it.
    w.window.Locked([&] { EXPECT_EQ(w.list->drags, (std::vector<std::string>{"2u", "5u"})); });
}

struct KeyCase {
    const char* name;
    list_view_type type;
    // A negative row starts the case with nothing selected.
    int32 start;
    std::vector<std::pair<uint8, uint32>> keys;
    const char* selection;
};

class ListKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ListKeys, NavigateAsTheUserExpects) {
    const KeyCase& c = GetParam();
    // Thirty rows don't fit the list's height, so moving far has to scroll.
    ListWindow w(c.type, 30);
    if (c.start >= 0)
        w.window.Locked([&] { w.list->Select(c.start); });
    for (const auto& [byte, mods] : c.keys)
        w.Key(byte, mods);
    EXPECT_EQ(w.Selection(), c.selection);
    // The row moved to is on screen.
    w.window.Locked([&] {
        // Holds the lowest selected row despite its name; the loop below finds the highest in end.
        const int32 last = w.list->CurrentSelection(0);
        if (last >= 0) {
            const BRect bounds = w.list->Bounds();
            int32 end = last;
            for (int32 i = 0; w.list->CurrentSelection(i) >= 0; ++i)
                end = w.list->CurrentSelection(i);
            // Upward keys move the low end of the selection and the others the high end. After End
            // from row 1, row 29 is checked; after Shift with Up in a selection of 4 and 5, it is
            // row 4.
            const int32 shown = c.keys.back().first == B_UP_ARROW ||
                                        c.keys.back().first == B_HOME ||
                                        c.keys.back().first == B_PAGE_UP
                                    ? last
                                    : end;
            // Overlapping the visible part is enough, so a row partly cut off passes.
            EXPECT_TRUE(bounds.Intersects(w.list->ItemFrame(shown))) << shown;
        }
    });
}

// Shift with an arrow moves the free end and keeps the start: from 4, two steps down give 4 to 6
// and one back up gives 4 and 5. The 5 expected after Page Down follows from the list's height and
// the row height, so changing either changes it.
INSTANTIATE_TEST_SUITE_P(
    List, ListKeys,
    ::testing::Values(
        KeyCase{
            "DownFromNothingSelectsFirst", B_SINGLE_SELECTION_LIST, -1, {{B_DOWN_ARROW, 0}}, "0"},
        KeyCase{
            "DownMoves", B_SINGLE_SELECTION_LIST, 3, {{B_DOWN_ARROW, 0}, {B_DOWN_ARROW, 0}}, "5"},
        KeyCase{
            "UpStopsAtTop", B_SINGLE_SELECTION_LIST, 1, {{B_UP_ARROW, 0}, {B_UP_ARROW, 0}}, "0"},
        KeyCase{"EndGoesLast", B_SINGLE_SELECTION_LIST, 1, {{B_END, 0}}, "29"},
        KeyCase{"HomeGoesFirst", B_SINGLE_SELECTION_LIST, 20, {{B_HOME, 0}}, "0"},
        KeyCase{"DownStopsAtEnd", B_SINGLE_SELECTION_LIST, 29, {{B_DOWN_ARROW, 0}}, "29"},
        KeyCase{"ShiftDownExtends",
                B_MULTIPLE_SELECTION_LIST,
                4,
                {{B_DOWN_ARROW, B_SHIFT_KEY}, {B_DOWN_ARROW, B_SHIFT_KEY}},
                "4,5,6"},
        KeyCase{
            "ShiftBackShrinks",
            B_MULTIPLE_SELECTION_LIST,
            4,
            {{B_DOWN_ARROW, B_SHIFT_KEY}, {B_DOWN_ARROW, B_SHIFT_KEY}, {B_UP_ARROW, B_SHIFT_KEY}},
            "4,5"},
        KeyCase{"PageDownMovesAScreen", B_SINGLE_SELECTION_LIST, 0, {{B_PAGE_DOWN, 0}}, "5"},
        KeyCase{"PageUpComesBack",
                B_SINGLE_SELECTION_LIST,
                0,
                {{B_PAGE_DOWN, 0}, {B_PAGE_UP, 0}},
                "0"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ListView, IndexOfPointAndFrames) {
    BListView list(BRect(0, 0, 99, 99), "list");
    BStringItem a("a"), b("b");
    list.AddItem(&a);
    list.AddItem(&b);
    const BRect first = list.ItemFrame(0);
    const BRect second = list.ItemFrame(1);
    // Frames include their last pixel line, so neighbouring rows meet without overlap at bottom +
    // 1. The points below probe both sides of that border and just outside the rows.
    EXPECT_EQ(second.top, first.bottom + 1);
    EXPECT_EQ(list.IndexOf(BPoint(5, first.bottom)), 0);
    EXPECT_EQ(list.IndexOf(BPoint(5, second.top)), 1);
    EXPECT_EQ(list.IndexOf(BPoint(5, second.bottom + 1)), -1);
    EXPECT_EQ(list.IndexOf(BPoint(5, -1)), -1);
    EXPECT_FALSE(list.AddItem(&a, 5));
    EXPECT_EQ(list.RemoveItem(static_cast<int32>(7)), nullptr);
    // The items are locals declared after the list and are destroyed before it, so the list must
    // drop them here.
    list.MakeEmpty();
}

TEST(ListView, SortAndSwapKeepSelection) {
    BListView list(BRect(0, 0, 99, 99), "list");
    BStringItem c("c"), a("a"), b("b");
    list.AddItem(&c);
    list.AddItem(&a);
    list.AddItem(&b);
    list.Select(0); // "c"
    // The comparison is handed pointers to the list's slots, not the items, so it has to
    // dereference once more to reach the text.
    list.SortItems([](const void* x, const void* y) {
        return std::strcmp((*static_cast<BStringItem* const*>(x))->Text(),
                           (*static_cast<BStringItem* const*>(y))->Text());
    });
    EXPECT_EQ(list.ItemAt(0), &a);
    // The selection follows the item, not the row: "c" goes from 0 to 2 in the sort and back to 0
    // in the swap.
    EXPECT_EQ(list.CurrentSelection(0), 2);
    EXPECT_EQ(list.IndexOf(&c), 2);
    EXPECT_TRUE(list.SwapItems(0, 2));
    EXPECT_EQ(list.CurrentSelection(0), 0);
    EXPECT_EQ(list.IndexOf(&a), 2);
    list.MakeEmpty();
    // Emptying the list also clears the selected state kept in the items.
    EXPECT_FALSE(c.IsSelected());
}

TEST(ListView, ScrollBarFollowsTheList) {
    ListWindow w(B_SINGLE_SELECTION_LIST, 40);
    BScrollBar* bar = w.scroll->ScrollBar(B_VERTICAL);
    ASSERT_NE(bar, nullptr);
    float min = -1, max = -1;
    w.window.Locked([&] {
        bar->GetRange(&min, &max);
        EXPECT_EQ(min, 0);
        // The range ends where the last row touches the bottom of the view: the height of all rows
        // less the height of the list. Rows 800 high in a view 100 high would give 700.
        EXPECT_NEAR(max, w.list->ItemFrame(39).bottom + 1 - (w.list->Bounds().Height() + 1), 0.5);
        // The rows are higher than the view, so the visible share must be strictly between 0 and
        // 1.
        EXPECT_GT(bar->Proportion(), 0);
        EXPECT_LT(bar->Proportion(), 1);
        w.list->Select(30);
        w.list->ScrollToSelection();
        EXPECT_TRUE(w.list->Bounds().Intersects(w.list->ItemFrame(30)));
        EXPECT_EQ(bar->Value(), w.list->Bounds().top);
        bar->SetValue(0); // the bar scrolls the list back
        EXPECT_EQ(w.list->Bounds().top, 0);
        bar->SetValue(max + 500); // clamped to the range
        EXPECT_EQ(w.list->Bounds().top, max);
    });
}

// Any view a bar targets keeps the bar in step when it scrolls itself, and
// either of the two may go first.
TEST(ScrollBarTarget, FollowsAnyViewAndUnlinksWhicheverGoesFirst) {
    BView content(BRect(0, 0, 99, 99), "content", B_FOLLOW_NONE, 0);
    {
        BScrollBar bar(BRect(0, 0, 13, 99), "bar", &content, 0, 400, B_VERTICAL);
        EXPECT_EQ(content.ScrollBar(B_VERTICAL), &bar);
        EXPECT_EQ(content.ScrollBar(B_HORIZONTAL), nullptr);
        content.ScrollTo(BPoint(0, 120));
        EXPECT_EQ(bar.Value(), 120);
        bar.SetValue(40); // the bar scrolls the view
        EXPECT_EQ(content.Bounds().top, 40);
        // The cast chooses between overloads, since a bare null fits more than one pointer type.
        bar.SetTarget(static_cast<BView*>(nullptr));
        EXPECT_EQ(content.ScrollBar(B_VERTICAL), nullptr);
        // Links the bar again, so that it is still attached when the block ends and destroys it.
        // The view must then have forgotten it.
        bar.SetTarget(&content);
    }
    EXPECT_EQ(content.ScrollBar(B_VERTICAL), nullptr);

    BScrollBar bar(BRect(0, 0, 99, 13), "bar", nullptr, 0, 400, B_HORIZONTAL);
    {
        // The other order: here the view is destroyed first, and the bar must be left with a null
        // target.
        BView gone(BRect(0, 0, 99, 99), "gone", B_FOLLOW_NONE, 0);
        bar.SetTarget(&gone);
        EXPECT_EQ(gone.ScrollBar(B_HORIZONTAL), &bar);
    }
    EXPECT_EQ(bar.Target(), nullptr);
    // Without a target the bar still keeps its own value.
    bar.SetValue(10); // nothing left to scroll
    EXPECT_EQ(bar.Value(), 10);
}

TEST(ListView, WheelAndArrowsScroll) {
    ListWindow w(B_SINGLE_SELECTION_LIST, 40);
    BMessage wheel(B_MOUSE_WHEEL_CHANGED);
    wheel.AddFloat("be:wheel_delta_x", 0);
    wheel.AddFloat("be:wheel_delta_y", 1);
    // The wheel message carries no position, so the pointer is moved over the list first.
    w.window.Post(MouseMessage(B_MOUSE_MOVED, w.RowPoint(1), 0));
    w.window.Post(wheel);
    w.window.Sync();
    float afterWheel = 0;
    w.window.Locked([&] { afterWheel = w.list->Bounds().top; });
    EXPECT_GT(afterWheel, 0);
    // A press on the bar's lower arrow scrolls one step further.
    BPoint arrow;
    w.window.Locked([&] {
        BScrollBar* bar = w.scroll->ScrollBar(B_VERTICAL);
        BRect frame = bar->Bounds();
        // Three pixels above the bar's lower end is inside its arrow. The point is converted
        // twice, as the bar is a child of the scroll view.
        arrow = w.scroll->ConvertToParent(
            bar->ConvertToParent(BPoint(frame.left + 5, frame.bottom - 3)));
    });
    w.window.Post(MouseMessage(B_MOUSE_DOWN, arrow, B_PRIMARY_MOUSE_BUTTON));
    w.window.Post(MouseMessage(B_MOUSE_UP, arrow, 0));
    w.window.Sync();
    w.window.Locked([&] { EXPECT_GT(w.list->Bounds().top, afterWheel); });
}

TEST(ListView, KnobDragScrolls) {
    ListWindow w(B_SINGLE_SELECTION_LIST, 60);
    BPoint grab, drop;
    w.window.Locked([&] {
        BScrollBar* bar = w.scroll->ScrollBar(B_VERTICAL);
        BRect knob = bar->KnobFrame();
        // Grabs the knob just below its top edge, so the press lands on the knob and not on the
        // track.
        grab = w.scroll->ConvertToParent(bar->ConvertToParent(BPoint(5, knob.top + 2)));
        drop = grab + BPoint(0, 30);
    });
    w.window.Post(MouseMessage(B_MOUSE_DOWN, grab, B_PRIMARY_MOUSE_BUTTON));
    // The button is still down in this message, which is what makes the move a drag.
    w.window.Post(MouseMessage(B_MOUSE_MOVED, drop, B_PRIMARY_MOUSE_BUTTON));
    w.window.Post(MouseMessage(B_MOUSE_UP, drop, 0));
    w.window.Sync();
    w.window.Locked([&] {
        EXPECT_GT(w.list->Bounds().top, 0);
        EXPECT_EQ(w.scroll->ScrollBar(B_VERTICAL)->Value(), w.list->Bounds().top);
    });
}

TEST(ListView, SelectedRowDrawsHighlighted) {
    ListWindow w(B_SINGLE_SELECTION_LIST);
    // Still inside the row, but clear of the letters, so the pixel read is background.
    BPoint inRow = w.RowPoint(1) + BPoint(100, 0); // past the text
    BPoint other = w.RowPoint(3) + BPoint(100, 0);
    w.Click(1);
    const rgb_color selected =
        w.window.Pixel(static_cast<int32>(inRow.x), static_cast<int32>(inRow.y));
    const rgb_color plain =
        w.window.Pixel(static_cast<int32>(other.x), static_cast<int32>(other.y));
    EXPECT_FALSE(SameColor(selected, plain));
    // Pins the unselected row to the document colour, so the difference above must come from the
    // selected row.
    EXPECT_TRUE(SameColor(plain, ui_color(B_DOCUMENT_BACKGROUND_COLOR)));
}

// Opens the latch geometry to the test.
class Outline : public BOutlineListView {
public:
    using BOutlineListView::BOutlineListView;
    using BOutlineListView::LatchRect;
};

TEST(OutlineListView, LatchClickAndArrowKeysFold) {
    TestWindow window(BRect(100, 100, 299, 299));
    auto* list = new Outline(BRect(0, 0, 149, 149), "outline");
    BStringItem a("a", 0, false), b("b"), c("c");
    list->AddItem(&a);
    // Gives b its level under a. As a starts collapsed, b is hidden and two rows are shown.
    list->AddUnder(&b, &a);
    list->AddItem(&c);
    window->AddChild(list);
    window.Show();
    BPoint latch;
    window.Locked([&] {
        EXPECT_EQ(list->CountItems(), 2);
        // The rectangle is asked for with the row's frame and level 0, and the point lies 3 pixels
        // inside its corner.
        latch = list->LatchRect(list->ItemFrame(0), 0).LeftTop() + BPoint(3, 3);
        list->MakeFocus(true);
    });
    window.Post(MouseMessage(B_MOUSE_DOWN, latch, B_PRIMARY_MOUSE_BUTTON));
    window.Post(MouseMessage(B_MOUSE_UP, latch, 0));
    window.Sync();
    window.Locked([&] {
        EXPECT_EQ(list->CountItems(), 3);
        EXPECT_EQ(list->CurrentSelection(0), -1); // the latch does not select
        list->Select(1);                          // "b"
    });
    const char left[2] = {static_cast<char>(B_LEFT_ARROW), 0};
    // The two presses mean different things because the first moves the selection: from b to a,
    // then a is closed. Both are handled in the order posted.
    window.Post(KeyMessage(left)); // b has no subitems: go to its superitem
    window.Post(KeyMessage(left)); // a is open: close it
    window.Sync();
    window.Locked([&] {
        EXPECT_EQ(list->CurrentSelection(0), 0);
        EXPECT_FALSE(a.IsExpanded());
        EXPECT_EQ(list->CountItems(), 2);
        // The items are locals that go before the window and its list, so the list must be emptied
        // first.
        list->MakeEmpty();
    });
}

} // namespace

namespace {

struct FrameCase {
    const char* name;
    border_style border;
    bool horizontal;
    bool vertical;
    // Added once per side, so it counts twice in the outer width and height.
    float inset; // the border's width
};

class ScrollViewFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ScrollViewFrames, WrapTheTarget) {
    const FrameCase& c = GetParam();
    auto* target = new BView(BRect(10, 20, 109, 69), "target", B_FOLLOW_NONE, 0);
    BScrollView scroll("scroll", target, B_FOLLOW_NONE, 0, c.horizontal, c.vertical, c.border);
    const float bar = B_V_SCROLL_BAR_WIDTH;
    EXPECT_EQ(scroll.Frame().LeftTop(), BPoint(10, 20));
    // Width() is one less than the number of pixels. The target is 100 wide, so with the fancy
    // border and a vertical bar the outside is 100 + 4 + the bar.
    EXPECT_EQ(scroll.Bounds().Width() + 1, 100 + 2 * c.inset + (c.vertical ? bar : 0));
    EXPECT_EQ(scroll.Bounds().Height() + 1, 50 + 2 * c.inset + (c.horizontal ? bar : 0));
    EXPECT_EQ(target->Frame(), BRect(c.inset, c.inset, c.inset + 99, c.inset + 49));
    EXPECT_EQ(scroll.ScrollBar(B_VERTICAL) != nullptr, c.vertical);
    EXPECT_EQ(scroll.ScrollBar(B_HORIZONTAL) != nullptr, c.horizontal);
    if (c.vertical) {
        BScrollBar* v = scroll.ScrollBar(B_VERTICAL);
        EXPECT_EQ(v->Target(), target);
        // The bar starts in the pixel column right after the target, with no gap and no overlap.
        EXPECT_EQ(v->Frame().left, target->Frame().right + 1);
        EXPECT_EQ(v->Frame().Height(), target->Frame().Height());
    }
    // A different border moves the target and the bars inside the same frame.
    const BRect outer = scroll.Frame();
    scroll.SetBorder(B_NO_BORDER);
    EXPECT_EQ(scroll.Frame(), outer);
    EXPECT_EQ(target->Frame().LeftTop(), BPoint(0, 0));
    // The space of the old border goes to the target: with an inset of 2 its Width() grows from 99
    // to 103. In the case that has no border to begin with, nothing moves.
    EXPECT_EQ(target->Frame().Width(), 99 + 2 * c.inset);
}

INSTANTIATE_TEST_SUITE_P(
    List, ScrollViewFrames,
    ::testing::Values(FrameCase{"FancyBothBars", B_FANCY_BORDER, true, true, 2},
                      FrameCase{"PlainVertical", B_PLAIN_BORDER, false, true, 1},
                      FrameCase{"NoBorderHorizontal", B_NO_BORDER, true, false, 0},
                      FrameCase{"PlainNoBars", B_PLAIN_BORDER, false, false, 1}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
