// The header bar over a real column list in a headless window, driven by
// scripted pointer, buttons and modifiers: border zones and cursors,
// resizing, refitting, selecting, moving, hiding by dragging out and showing
// by dragging back, Control-scrolling, auto-scrolling and the pop-up.
#include "HeaderView.h"
#include "ColumnCursors.h"
#include "ColumnListItem.h"
#include "ColumnListView.h"

#include <Bitmap.h>
#include <Cursor.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace headless = BPrivate::headless;

namespace {

bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = 20000000) {
    const bigtime_t deadline = system_time() + timeout;
    while (system_time() < deadline) {
        if (done())
            return true;
        snooze(2000);
    }
    return done();
}

// A row with one number per column, sorted by the current column's number.
class NumberRow : public KColumnListItem {
public:
    explicit NumberRow(int32 value) : fValue(value) {}
    void DrawCell(uint32, KColumn*, BView* owner, BRect cell, bool) override {
        owner->SetHighColor(sRowColor);
        owner->FillRect(cell);
        owner->SetHighColor(0, 0, 0);
        owner->DrawString(std::to_string(fValue).c_str(), BPoint(cell.left + 2, cell.bottom - 2));
    }
    // The rows' background; changed only with the window locked.
    static rgb_color sRowColor;
    // The sign of the difference gives the order. The rows hold small numbers that are not
    // negative, so the subtraction cannot overflow. The column is not looked at, so sorting by any
    // column gives the same order.
    int32 Compare(KColumn*, const BListItem* other) const override {
        return fValue - static_cast<const NumberRow*>(other)->fValue;
    }
    int32 Value() const { return fValue; }

private:
    int32 fValue;
};

// A column that adds one item of its own to the pop-up and handles it.
class MenuColumn : public KColumn {
public:
    using KColumn::KColumn;
    void BuildPopupMenu(BPopUpMenu* menu) override {
        menu->AddItem(new BMenuItem("Own", new BMessage('own ')));
    }
    // Claims its own item only and notes the result, which lets a test see that the choice reached
    // the clicked column.
    bool PopupMenuAction(KHeader*, BMenuItem*, BMessage* message) override {
        handled = message->what == 'own ';
        return handled;
    }
    bool handled = false;
};

// What the pop-up held, and where its items showed on screen; written by
// the window threads, read by the test under the mutex.
struct PopupRecord {
    struct Item {
        std::string label;
        uint32 what;
        int32 index;
        bool marked;
    };
    std::mutex lock;
    bool built = false;
    KColumn* clicked = NULL;
    std::vector<Item> items;
    std::map<std::string, BRect> shown; // screen frames by label

    bool Built() {
        std::lock_guard<std::mutex> guard(lock);
        return built;
    }
    // The centre of the item once the menu has drawn it.
    bool Where(const std::string& label, BPoint* where) {
        // The label is missing from the map until FrameItem::Draw has run, so success also means
        // that the menu is on screen and the point can be aimed at.
        std::lock_guard<std::mutex> guard(lock);
        auto found = shown.find(label);
        if (found == shown.end())
            return false;
        const BRect frame = found->second;
        *where = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        return true;
    }
};

// A menu item that reports its screen frame when its menu draws it.
class FrameItem : public BMenuItem {
public:
    FrameItem(const char* label, BMessage* message, PopupRecord* record)
        : BMenuItem(label, message), fRecord(record) {}
    void Draw() override {
        // Drawing comes before recording, so a frame in the map belongs to an item that has been
        // drawn. A second draw simply replaces the frame.
        BMenuItem::Draw();
        std::lock_guard<std::mutex> guard(fRecord->lock);
        fRecord->shown[Label()] = Menu()->ConvertToScreen(Frame());
    }

private:
    PopupRecord* fRecord; // the test's
};

// Records the pop-up the bar builds, then swaps each item for a FrameItem
// with the same label, message and mark.
class PopupHeader : public KHeaderView {
public:
    using KHeaderView::KHeaderView;
    void BuildPopupMenu(BPopUpMenu* menu, KColumn* clicked) override {
        // The base class has to fill the menu first, with the clicked column's own items included;
        // before that there is nothing to record or swap.
        KHeaderView::BuildPopupMenu(menu, clicked);
        std::lock_guard<std::mutex> guard(record.lock);
        record.built = true;
        record.clicked = clicked;
        for (int32 i = 0; i < menu->CountItems(); i++) {
            BMenuItem* item = menu->ItemAt(i);
            BMessage* message = item->Message();
            // An item without a message keeps -1, which cannot be mistaken for a position in the
            // column list.
            int32 index = -1;
            if (message != NULL)
                message->FindInt32("index", &index);
            record.items.push_back(
                {item->Label(), message != NULL ? message->what : 0, index, item->IsMarked()});
        }
        // Each round takes out item i and puts its copy back at i, so the count and the positions
        // of the others do not change.
        for (int32 i = menu->CountItems() - 1; i >= 0; i--) {
            // RemoveItem leaves the item to the caller, and the unique_ptr deletes it at the end
            // of the round. The message is copied because the old item deletes its own along with
            // itself.
            std::unique_ptr<BMenuItem> item(menu->RemoveItem(i));
            BMessage* message = item->Message() != NULL ? new BMessage(*item->Message()) : NULL;
            auto* copy = new FrameItem(item->Label(), message, &record);
            copy->SetMarked(item->IsMarked());
            menu->AddItem(copy, i);
        }
    }
    PopupRecord record;
};

rgb_color NumberRow::sRowColor = {255, 255, 255, 255};

// The default for test columns. Tests take single flags out of it to show that the matching action
// is then refused.
constexpr int32 kAll =
    K_COLUMN_SELECTABLE | K_COLUMN_MOVABLE | K_COLUMN_RESIZABLE | K_COLUMN_HIDDABLE;

struct ColumnSpec {
    const char* title;
    float width;
    int32 flags = kAll;
    alignment align = B_ALIGN_LEFT;
    bool visible = true;
};

// A window at (100, 100) with the bar at (0, 20) and the list under it.
class HeaderViewTest : public ::testing::Test {
protected:
    // Puts the whole tree together before the window shows, then waits in Sync until the window
    // thread answers. The list has to exist before the bar, which takes it in its constructor. A
    // title with a leading star asks for a MenuColumn and loses the star, so "*C" makes a column
    // named C.
    void Build(const std::vector<ColumnSpec>& columns, float windowWidth = 399, int32 rows = 20) {
        fWindow =
            new BWindow(BRect(100, 100, 100 + windowWidth, 399), "header", B_TITLED_WINDOW, 0);
        // Pulses come about 20 ms apart. The bar takes note of modifier keys in its pulse, so this
        // keeps the waits for Shift short.
        fWindow->SetPulseRate(20000);
        fList = new KColumnListView(BRect(0, 60, windowWidth, 299), "list", B_SINGLE_SELECTION_LIST,
                                    B_FOLLOW_ALL);
        for (const ColumnSpec& spec : columns) {
            KColumn* column =
                spec.title[0] == '*'
                    ? new MenuColumn(spec.title + 1, 0, spec.width, spec.flags,
                                     K_COLUMN_SORT_ON_SELECT, spec.align, spec.visible)
                    : new KColumn(spec.title, 0, spec.width, spec.flags, K_COLUMN_SORT_ON_SELECT,
                                  spec.align, spec.visible);
            fList->AddColumn(column);
        }
        // With the default 20 rows each value from 0 to 19 occurs once but out of order, because 7
        // and 20 share no factor: 0, 7, 14, 1, 8 and so on. A sort therefore changes the order
        // visibly.
        for (int32 i = 0; i < rows; i++)
            fList->AddItem(new NumberRow((i * 7) % rows));
        fBar =
            new PopupHeader(BRect(0, 20, windowWidth, 60), "header", fList, B_FOLLOW_LEFT_RIGHT, 0);
        // The root gives the bar a parent colour to take over. It lies at the window's origin, so
        // its coordinates are also the window's.
        auto* root = new BView(BRect(0, 0, windowWidth, 299), "root", B_FOLLOW_ALL, B_WILL_DRAW);
        root->SetViewColor(200, 210, 220);
        root->AddChild(fBar);
        root->AddChild(fList);
        fWindow->AddChild(root);
        fWindow->Show();
        Sync();
    }

    // Buttons and modifiers belong to the headless display and outlive the window, so they are
    // reset here even when a test stopped halfway with a button down.
    void TearDown() override {
        headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON);
        headless::SetModifiers(0);
        std::vector<BListItem*> rows;
        // The pointer is NULL when a test has quit the window itself; that test then frees the
        // rows as well.
        if (fWindow != NULL) {
            fWindow->Lock();
            // The list borrows its rows.
            for (int32 i = 0; i < fList->CountItems(); i++)
                rows.push_back(fList->ItemAt(i));
            // The rows leave the list before the window goes and are deleted only afterwards, so
            // the list never draws a freed row. Quit needs the lock taken above and ends it
            // together with the window, which is why no Unlock follows.
            fList->MakeEmpty();
            fWindow->Quit();
        }
        for (BListItem* row : rows)
            delete row;
        // Takes the pointer away from (100, 100), where the next test opens its window.
        headless::MoveMouse(BPoint(0, 0));
        headless::WaitForIdle();
    }

    // Sends a message and waits for the answer. The window does not know the command, but the
    // standard reply to an unknown message is enough: it shows that the window thread has worked
    // through what was queued before.
    void Sync() {
        BMessage ping('tsyn');
        BMessage reply;
        ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 5000000, 5000000), B_OK);
    }

    // The assertion returns from this helper only. If the lock fails, the work is skipped and the
    // calling test goes on with a recorded failure, seeing the start values of its variables.
    void Locked(const std::function<void()>& work) {
        ASSERT_TRUE(fWindow->Lock());
        work();
        fWindow->Unlock();
    }

    // Screen point of a point of the bar at the list's current scrolling.
    BPoint Screen(BPoint barPoint) {
        BPoint screen;
        Locked([&] { screen = fBar->ConvertToScreen(barPoint); });
        return screen;
    }

    // Takes bar coordinates and waits until the display is idle, so the bar has dealt with the
    // move before the test looks at its state. The point is converted at the scroll offset of this
    // moment.
    void MoveTo(float x, float y) {
        headless::MoveMouse(Screen(BPoint(x, y)));
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
    }
    void Press(uint32 buttons = B_PRIMARY_MOUSE_BUTTON) {
        headless::PressButtons(buttons);
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
    }
    void Release(uint32 buttons = B_PRIMARY_MOUSE_BUTTON) {
        headless::ReleaseButtons(buttons);
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
    }
    void Modifiers(uint32 modifiers) {
        headless::SetModifiers(modifiers);
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
    }

    // This and the getters below read under the window lock, because the window thread changes the
    // same state. They copy the value out, so it may be stale as soon as the lock is gone; a test
    // waits for idle first or polls.
    uint32 Mode() {
        uint32 mode = 0;
        Locked([&] { mode = fBar->Mode(); });
        return mode;
    }
    KColumn* Column(const char* title) {
        KColumn* column = NULL;
        Locked([&] { column = fList->FindColumn(title); });
        return column;
    }
    float Width(const char* title) {
        float width = 0;
        Locked([&] { width = fList->FindColumn(title)->Width(); });
        return width;
    }
    float Right(const char* title) {
        float right = 0;
        Locked([&] { right = fList->FindColumn(title)->RightBorder(); });
        return right;
    }
    // Writes the list order as one string with hidden columns in parentheses: A, a hidden B and C
    // give "A(B)C". One comparison thus covers both order and visibility.
    std::string Order() {
        std::string order;
        Locked([&] {
            for (int32 i = 0; i < fList->CountColumns(); i++) {
                KColumn* column = fList->ColumnAt(i);
                order +=
                    column->IsVisible() ? column->Name() : std::string("(") + column->Name() + ")";
            }
        });
        return order;
    }
    float ScrollX() {
        float x = 0;
        Locked([&] { x = fList->Bounds().left; });
        return x;
    }
    float BarHeight() {
        float height = 0;
        Locked([&] { height = fBar->Bounds().Height(); });
        return height;
    }

    BWindow* fWindow = NULL;       // quit in TearDown
    KColumnListView* fList = NULL; // the window's
    PopupHeader* fBar = NULL;      // the window's
};

// #pragma mark - construction

TEST(HeaderViewDeath, NullListStopsWithTheMessage) {
    // This style starts the test binary anew for the child process. A plain fork would copy only
    // the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(KHeaderView(BRect(0, 0, 99, 20), "header", NULL, B_FOLLOW_NONE, 0),
                 "KHeaderView::KHeaderView needs a concrete KColumnList");
}

TEST_F(HeaderViewTest, AttachingSizesTheBarFromItsFontAndTakesTheParentsColour) {
    Build({{"A", 100}});
    Locked([&] {
        EXPECT_EQ(fList->HeaderView(), fBar);
        EXPECT_EQ(fBar->Header(), fList);
        font_height height;
        fBar->GetFontHeight(&height);
        // Build asks for a height of 40, but attaching replaces it with the font's: ascent and
        // descent rounded up, plus 7. A sum of 12.3 gives 13 + 7 = 20. The width stays as given.
        EXPECT_EQ(fBar->Bounds().Height(), std::ceil(height.ascent + height.descent) + 7.0f);
        EXPECT_EQ(fBar->Bounds().Width(), 399.0f);
        const rgb_color own = fBar->ViewColor();
        EXPECT_EQ(own.red, 200);
        EXPECT_EQ(own.green, 210);
        EXPECT_EQ(own.blue, 220);
        EXPECT_EQ(fBar->Mode(), K_HEADER_IDLE);
        EXPECT_TRUE(fBar->Flags() & B_PULSE_NEEDED);
    });
}

TEST_F(HeaderViewTest, ColumnFrameSpansTheBordersAndTheExtendColumnReachesTheEdge) {
    // The visible borders are 100 for A, 160 for C and 220 for D. D is the last visible column and
    // left-aligned, so its frame goes on to the bar's edge at 399 instead of ending at 220.
    Build({{"A", 100}, {"B", 80, kAll, B_ALIGN_LEFT, false}, {"C", 60}, {"D", 60}});
    Locked([&] {
        const float bottom = fBar->Bounds().bottom;
        EXPECT_EQ(fBar->ColumnFrame(fList->FindColumn("A")), BRect(0, 0, 100, bottom));
        EXPECT_EQ(fBar->ColumnFrame(fList->FindColumn("C")), BRect(100, 0, 160, bottom))
            << "the hidden column takes no room";
        EXPECT_EQ(fBar->ColumnFrame(fList->FindColumn("D")), BRect(160, 0, 399, bottom));
    });
}

TEST(HeaderViewUnattached, DeletingTheBarUnlinksTheList) {
    // The list is on the stack and outlives the bar. Without the unlinking it would keep a pointer
    // to a deleted view.
    KColumnListView list(BRect(0, 0, 99, 99), "list");
    auto* bar = new KHeaderView(BRect(0, 0, 99, 20), "header", &list, B_FOLLOW_NONE, 0);
    EXPECT_EQ(list.HeaderView(), bar);
    delete bar;
    EXPECT_EQ(list.HeaderView(), nullptr);
}

// Deleting a window detaches every view first: the bar unlinks itself from
// the list then, whichever of the two the window deletes first.
TEST(HeaderViewUnattached, AWindowMayDeleteTheListBeforeTheBar) {
    auto* window = new BWindow(BRect(100, 100, 299, 199), "order", B_TITLED_WINDOW, 0);
    auto* list = new KColumnListView(BRect(0, 30, 199, 99), "list");
    list->AddColumn(new KColumn("A", 0, 50, kAll, 0, B_ALIGN_LEFT, true));
    window->AddChild(list);
    // The bar is added after the list here, the reverse of the order in Build.
    window->AddChild(new KHeaderView(BRect(0, 0, 199, 20), "header", list, B_FOLLOW_NONE, 0));
    window->Show();
    window->Lock();
    KHeaderView* bar = list->HeaderView();
    ASSERT_NE(bar, nullptr);
    // Moved out and back: linked again, in step with the list's scrolling.
    list->ScrollTo(BPoint(30, 0));
    bar->RemoveSelf();
    EXPECT_EQ(list->HeaderView(), nullptr);
    window->AddChild(bar);
    EXPECT_EQ(list->HeaderView(), bar);
    EXPECT_EQ(bar->Bounds().left, 30.0f);
    window->Quit();
}

// #pragma mark - border zones

struct ZoneRow {
    const char* name;
    float x;
    uint32 mode;
};

class HeaderViewZones : public HeaderViewTest, public ::testing::WithParamInterface<ZoneRow> {};

// A (0..100), B (..180, not resizable), C (..240), D (..300, extend).
TEST_P(HeaderViewZones, BorderZoneIsRightBorderPlusOrMinusFive) {
    const ZoneRow row = GetParam();
    Build({{"A", 100}, {"B", 80, kAll & ~K_COLUMN_RESIZABLE}, {"C", 60}, {"D", 60}});
    MoveTo(row.x, 10);
    EXPECT_EQ(Mode(), row.mode) << row.name;
    const uint8* cursor = NULL;
    Locked([&] { cursor = fBar->CurrentCursor(); });
    EXPECT_EQ(cursor,
              row.mode == K_HEADER_WAITING_TO_RESIZE ? K_VERTICAL_SPLIT_CURSOR : B_HAND_CURSOR)
        << row.name;
}

// Both ends belong to the zone, so the border at 100 answers from 95 to 105. At 236 the border of
// C at 240 is found although B before it cannot be resized. D extends to the edge and so offers no
// border to drag, not even at 300.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderViewZones,
    ::testing::Values(ZoneRow{"left of the zone", 94, K_HEADER_IDLE},
                      ZoneRow{"zone start", 95, K_HEADER_WAITING_TO_RESIZE},
                      ZoneRow{"on the border", 100, K_HEADER_WAITING_TO_RESIZE},
                      ZoneRow{"zone end", 105, K_HEADER_WAITING_TO_RESIZE},
                      ZoneRow{"right of the zone", 106, K_HEADER_IDLE},
                      ZoneRow{"not resizable", 180, K_HEADER_IDLE},
                      ZoneRow{"resizable after one that is not", 236, K_HEADER_WAITING_TO_RESIZE},
                      ZoneRow{"extend column has none", 300, K_HEADER_IDLE},
                      ZoneRow{"past the extend column", 350, K_HEADER_IDLE}),
    [](const ::testing::TestParamInfo<ZoneRow>& info) {
        // A test name may hold only letters, digits and underscores, so "zone end" becomes
        // zone_end.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(HeaderViewTest, RightAlignedLastColumnHasABorderZone) {
    // Right alignment keeps the last column from extending, so it has a border to drag at 100 + 80
    // = 180.
    Build({{"A", 100}, {"B", 80, kAll, B_ALIGN_RIGHT}});
    MoveTo(180, 10);
    EXPECT_EQ(Mode(), K_HEADER_WAITING_TO_RESIZE);
    MoveTo(150, 10);
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
}

TEST_F(HeaderViewTest, ShiftSwitchesTheWaitWithinAPulseAndLeavingEndsIt) {
    Build({{"A", 100}, {"B", 80}});
    MoveTo(100, 10);
    ASSERT_EQ(Mode(), K_HEADER_WAITING_TO_RESIZE);
    // The pointer rests while the key changes, so no mouse event tells the bar about it; the pulse
    // has to find out, hence the polling.
    headless::SetModifiers(B_SHIFT_KEY);
    ASSERT_TRUE(WaitUntil([&] { return Mode() == K_HEADER_WAITING_TO_REFIT; }));
    const uint8* cursor = NULL;
    Locked([&] { cursor = fBar->CurrentCursor(); });
    EXPECT_EQ(cursor, K_VERTICAL_FIT_CURSOR);
    headless::SetModifiers(0);
    ASSERT_TRUE(WaitUntil([&] { return Mode() == K_HEADER_WAITING_TO_RESIZE; }));
    MoveTo(100, -30); // out of the bar
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
    Locked([&] { cursor = fBar->CurrentCursor(); });
    EXPECT_EQ(cursor, B_HAND_CURSOR);
}

// #pragma mark - resizing and refitting

TEST_F(HeaderViewTest, ResizingFollowsThePointerAboveTheMinWidth) {
    Build({{"A", 100}, {"B", 80}, {"C", 60}});
    MoveTo(100, 10);
    Press();
    EXPECT_EQ(Mode(), K_HEADER_RESIZING);
    // The new width is the pointer's x minus the column's left border, which is 0 for A. B keeps
    // its width and moves along: 150 + 80 = 230.
    MoveTo(150, 10);
    EXPECT_EQ(Width("A"), 150.0f);
    EXPECT_EQ(Right("B"), 230.0f);
    // Min width 20: a width of exactly 20 is refused, 21 taken.
    MoveTo(20, 10);
    EXPECT_EQ(Width("A"), 150.0f);
    MoveTo(21, 10);
    EXPECT_EQ(Width("A"), 21.0f);
    MoveTo(5, 10);
    EXPECT_EQ(Width("A"), 21.0f) << "narrower than the min width is ignored, not clamped";
    MoveTo(120, 10);
    Release();
    EXPECT_EQ(Mode(), K_HEADER_WAITING_TO_RESIZE) << "released on the border goes on waiting";
    EXPECT_EQ(Width("A"), 120.0f);

    Press();
    MoveTo(140, 10);
    MoveTo(140, 200); // released below the bar
    Release();
    // The x of 140 is still A's border, but the point lies below the bar, so there is nothing to
    // wait for.
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
}

struct RefitRow {
    const char* name;
    float x; // pointer x, starting from the border at 100
    float a;
    float b;
};

class HeaderViewRefit : public HeaderViewTest, public ::testing::WithParamInterface<RefitRow> {};

TEST_P(HeaderViewRefit, RefittingKeepsTheSumOfTheTwoWidths) {
    const RefitRow row = GetParam();
    Build({{"A", 100}, {"B", 80}, {"C", 60}});
    // Shift goes down before the pointer reaches the border, and the press must come after the
    // wait mode has changed to refitting.
    Modifiers(B_SHIFT_KEY);
    MoveTo(100, 10);
    ASSERT_TRUE(WaitUntil([&] { return Mode() == K_HEADER_WAITING_TO_REFIT; }));
    Press();
    ASSERT_EQ(Mode(), K_HEADER_REFITTING);
    // What A gains B loses: at 130 the widths are 130 and 180 - 130 = 50. Both have to stay above
    // the min width of 20, otherwise the move is ignored as a whole: at 160 B would get exactly
    // 20, so the pair stays at 100 and 80.
    MoveTo(row.x, 10);
    EXPECT_EQ(Width("A"), row.a) << row.name;
    EXPECT_EQ(Width("B"), row.b) << row.name;
    EXPECT_EQ(Width("A") + Width("B"), 180.0f);
    EXPECT_EQ(Right("C"), 240.0f) << "columns right of the pair do not move";
    Release();
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderViewRefit,
                         ::testing::Values(RefitRow{"wider", 130, 130, 50},
                                           RefitRow{"narrower", 60, 60, 120},
                                           RefitRow{"neighbour at min", 160, 100, 80},
                                           RefitRow{"neighbour just above min", 159, 159, 21},
                                           RefitRow{"pressed at min", 20, 100, 80},
                                           RefitRow{"pressed just above min", 21, 21, 159}));

TEST_F(HeaderViewTest, SecondaryClickOnABorderRefitsInsteadOfOpeningThePopUp) {
    Build({{"A", 100}, {"B", 80}, {"C", 60}});
    MoveTo(100, 10);
    // Shift is not down here; the secondary button alone picks refitting when it goes down in a
    // border zone.
    Press(B_SECONDARY_MOUSE_BUTTON);
    EXPECT_EQ(Mode(), K_HEADER_REFITTING);
    EXPECT_FALSE(fBar->record.Built());
    MoveTo(110, 10);
    EXPECT_EQ(Width("A"), 110.0f);
    EXPECT_EQ(Width("B"), 70.0f);
    Release(B_SECONDARY_MOUSE_BUTTON);
}

// Refitting needs a visible neighbour: the hidden one is passed over, and
// the last visible column is resized instead.
TEST_F(HeaderViewTest, RefittingSkipsAHiddenNeighbourAndResizesTheLastColumn) {
    // C is right-aligned so that, as the last column, it still has a border zone. With B hidden
    // the borders are 100 for A and 160 for C.
    Build({{"A", 100}, {"B", 80, kAll, B_ALIGN_LEFT, false}, {"C", 60, kAll, B_ALIGN_RIGHT}});
    Modifiers(B_SHIFT_KEY);
    MoveTo(100, 10);
    ASSERT_TRUE(WaitUntil([&] { return Mode() == K_HEADER_WAITING_TO_REFIT; }));
    Press();
    KColumn* neighbour = NULL;
    Locked([&] { neighbour = fBar->RefitNeighbour(); });
    EXPECT_EQ(neighbour, Column("C"));
    MoveTo(120, 10);
    EXPECT_EQ(Width("A"), 120.0f);
    EXPECT_EQ(Width("B"), 80.0f) << "the hidden column keeps its width";
    EXPECT_EQ(Width("C"), 40.0f);
    Release();

    // C is last: refitting it resizes it.
    MoveTo(160, 10);
    ASSERT_TRUE(WaitUntil([&] { return Mode() == K_HEADER_WAITING_TO_REFIT; }));
    Press();
    EXPECT_EQ(Mode(), K_HEADER_RESIZING);
    // C begins at 120 after the refit above, so the pointer at 200 makes it 200 - 120 = 80 wide. A
    // lies to the left and is not touched.
    MoveTo(200, 10);
    EXPECT_EQ(Width("C"), 80.0f);
    EXPECT_EQ(Width("A"), 120.0f);
    Release();
}

// #pragma mark - selecting and moving

TEST_F(HeaderViewTest, ClickSelectsAndSortsReleaseElsewhereOnlyRedraws) {
    Build({{"A", 100}, {"B", 80}, {"C", 60}});
    // B spans 100 to 180, and 140 is clear of the border zones 95..105 and 175..185, so the press
    // lands on the title.
    MoveTo(140, 10);
    Press();
    EXPECT_EQ(Mode(), K_HEADER_PRESSED);
    Release();
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
    Locked([&] {
        EXPECT_EQ(fList->CurrentColumn(), fList->FindColumn("B"));
        // K_COLUMN_SORT_ON_SELECT makes the selection sort the rows. They went in out of order, so
        // rising values prove the sort, and the strict comparison holds because no value occurs
        // twice.
        for (int32 i = 0; i + 1 < fList->CountItems(); i++) {
            EXPECT_LT(static_cast<NumberRow*>(fList->ItemAt(i))->Value(),
                      static_cast<NumberRow*>(fList->ItemAt(i + 1))->Value());
        }
    });

    // Pressed on A, released over C with a non-movable A: nothing selected.
    Locked([&] { fList->FindColumn("A")->SetFlags(kAll & ~K_COLUMN_MOVABLE); });
    MoveTo(50, 10);
    Press();
    MoveTo(220, 10);
    EXPECT_EQ(Mode(), K_HEADER_PRESSED) << "a title that cannot move is not dragged";
    Release();
    Locked([&] { EXPECT_EQ(fList->CurrentColumn(), fList->FindColumn("B")); });
}

std::vector<int32> Values(KColumnListView* list) {
    std::vector<int32> values;
    for (int32 i = 0; i < list->CountItems(); i++)
        values.push_back(static_cast<NumberRow*>(list->ItemAt(i))->Value());
    return values;
}

struct WobbleRow {
    const char* name;
    std::vector<BPoint> moves; // from the press at (140, 10), in order
    bool click;                // else a drag of the title
};

class HeaderViewWobble : public HeaderViewTest, public ::testing::WithParamInterface<WobbleRow> {};

// A real click moves the pointer a pixel or two between press and release:
// within the drag distance it is a click, which sorts, and a second one
// reverses; beyond it the title is dragged and nothing is sorted.
TEST_P(HeaderViewWobble, MovesWithinTheDragDistanceStillClick) {
    const WobbleRow& row = GetParam();
    Build({{"A", 100}, {"B", 80}, {"C", 60}});
    std::vector<int32> sorted;
    std::vector<int32> before;
    Locked([&] {
        before = Values(fList);
        sorted = before;
        std::sort(sorted.begin(), sorted.end());
    });
    for (int32 click = 0; click < 2; click++) {
        MoveTo(140, 10);
        Press();
        for (const BPoint& move : row.moves)
            MoveTo(140 + move.x, 10 + move.y);
        EXPECT_EQ(Mode(), row.click ? K_HEADER_PRESSED : K_HEADER_DRAGGING) << row.name;
        Release();
        EXPECT_EQ(Mode(), K_HEADER_IDLE);
        Locked([&] {
            const std::vector<int32> values = Values(fList);
            if (!row.click) {
                EXPECT_EQ(fList->CurrentColumn(), fList->FindColumn("A")) << "the first selectable";
                EXPECT_EQ(values, before) << row.name;
                return;
            }
            EXPECT_EQ(fList->CurrentColumn(), fList->FindColumn("B"));
            if (click == 0) {
                EXPECT_EQ(values, sorted) << row.name << ": the first click sorts";
            } else {
                EXPECT_EQ(std::vector<int32>(values.rbegin(), values.rend()), sorted)
                    << row.name << ": the second click reverses";
            }
        });
    }
    EXPECT_EQ(Order(), "ABC");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderViewWobble,
    ::testing::Values(
        WobbleRow{"still", {}, true}, WobbleRow{"one pixel", {BPoint(1, 0)}, true},
        WobbleRow{"two pixels both ways", {BPoint(1, 1), BPoint(2, -2)}, true},
        WobbleRow{"at the drag distance", {BPoint(-B_DRAG_DISTANCE, B_DRAG_DISTANCE)}, true},
        WobbleRow{"out and back within it", {BPoint(3, 0), BPoint(-3, 0), BPoint(0, 0)}, true},
        WobbleRow{"one pixel beyond it", {BPoint(B_DRAG_DISTANCE + 1, 0)}, false},
        WobbleRow{"beyond it, down the bar", {BPoint(0, B_DRAG_DISTANCE + 1)}, false},
        WobbleRow{"beyond it and back", {BPoint(2, 0), BPoint(-6, 0), BPoint(0, 0)}, false}),
    [](const ::testing::TestParamInfo<WobbleRow>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ' || c == ',')
                c = '_';
        return name;
    });

// The other uses of the bar are unchanged by the distance: a pointer moved
// a pixel past it swaps a title with its neighbour.
TEST_F(HeaderViewTest, ADragJustBeyondTheDistanceMovesTheTitle) {
    Build({{"A", 60}, {"B", 60}, {"C", 60}});
    // Grab A at 30: its left is 0, drag left = x - 30; B's width 60 needs
    // a drag left of 55.
    MoveTo(30, 10);
    Press();
    MoveTo(30 + B_DRAG_DISTANCE + 1, 10);
    ASSERT_EQ(Mode(), K_HEADER_DRAGGING);
    MoveTo(85, 10);
    EXPECT_EQ(Order(), "BAC");
    Release();
    EXPECT_EQ(Order(), "BAC");
    Locked([&] { EXPECT_EQ(fList->CurrentColumn(), fList->FindColumn("A")); });
}

TEST_F(HeaderViewTest, DraggingATitlePastANeighbourSwapsThemButNotBeforeStickLeft) {
    Build({{"S", 50, kAll | K_COLUMN_STICK_LEFT}, {"A", 100}, {"B", 80}, {"C", 60}});
    // Grab A at 60 (its left is 50): drag left = x - 10.
    MoveTo(60, 10);
    Press();
    // The sum is where A's left border would be after changing places with B. The swap comes once
    // the dragged title is no more than 5 pixels short of that place, so the title does not jump
    // far when it is let go.
    MoveTo(124, 10); // drag left 114: 50 + 80 <= 119 fails
    EXPECT_EQ(Order(), "SABC");
    MoveTo(125, 10); // drag left 115: 130 <= 120 fails
    EXPECT_EQ(Order(), "SABC");
    MoveTo(135, 10); // drag left 125: 130 <= 130
    EXPECT_EQ(Order(), "SBAC");
    // Back left: A's left is now 130; B's left is 50: drag left − 5 <= 50.
    MoveTo(66, 10); // drag left 56: 51 <= 50 fails
    EXPECT_EQ(Order(), "SBAC");
    MoveTo(65, 10); // drag left 55
    EXPECT_EQ(Order(), "SABC");
    // The drag left is 1 here, and 1 - 5 <= 0 would swap A with S by the same rule; the stick-left
    // flag of S prevents it.
    MoveTo(11, 10); // never before the stick-left column
    EXPECT_EQ(Order(), "SABC");
    Release();
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
}

// #pragma mark - dragging out and back

TEST_F(HeaderViewTest, DraggingOnePixelAboveTheBarHidesTheColumnAndReleaseKeepsItHidden) {
    Build({{"A", 100}, {"B", 80}, {"C", 60}});
    MoveTo(140, 10);
    Press();
    MoveTo(140, 0);
    EXPECT_EQ(Mode(), K_HEADER_DRAGGING) << "the bar's top row is inside";
    MoveTo(140, -1);
    EXPECT_EQ(Mode(), K_HEADER_DRAGGED_OUT);
    EXPECT_EQ(Order(), "A(B)C");
    // Hiding takes B's 80 out of the layout at once, while the button is still down: C's border
    // goes from 240 to 160.
    EXPECT_EQ(Right("C"), 160.0f);
    Release();
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
    EXPECT_EQ(Order(), "A(B)C") << "hidden, still in the list";
}

TEST_F(HeaderViewTest, DraggingBelowTheBarWithAColumnThatCannotHideDoesNotHide) {
    Build({{"A", 100}, {"B", 80, kAll & ~K_COLUMN_HIDDABLE}, {"C", 60}});
    MoveTo(140, 10);
    Press();
    // The point is far below the bar, yet the mode stays at dragging, because only a hiddable
    // column can be dragged out.
    MoveTo(140, 100);
    EXPECT_EQ(Mode(), K_HEADER_DRAGGING);
    EXPECT_EQ(Order(), "ABC");
    Release();
}

struct DropRow {
    const char* name;
    float x; // where the pointer comes back, in bar coordinates
    const char* order;
};

class HeaderViewDrop : public HeaderViewTest, public ::testing::WithParamInterface<DropRow> {};

// S (0..50, stick-left), A (..150), B (..230), C (..290, right-aligned so
// nothing lies right of 290). B is dragged out, leaving S 0..50, A ..150,
// C ..210.
TEST_P(HeaderViewDrop, ADroppedColumnComesBackWhereverItLands) {
    const DropRow row = GetParam();
    Build({{"S", 50, kAll | K_COLUMN_STICK_LEFT},
           {"A", 100},
           {"B", 80},
           {"C", 60, kAll, B_ALIGN_RIGHT}});
    int32 id = -1;
    Locked([&] { id = fList->FindColumn("B")->UnicID(); });
    MoveTo(190, 10);
    Press();
    MoveTo(190, -10);
    ASSERT_EQ(Mode(), K_HEADER_DRAGGED_OUT);
    // The pointer first travels sideways above the bar and then enters straight down at the tested
    // x, so it touches no other column on its way in.
    MoveTo(row.x, -10);
    MoveTo(row.x, 10);
    EXPECT_EQ(Mode(), K_HEADER_DRAGGING) << row.name;
    EXPECT_EQ(Order(), row.order) << row.name;
    Release();
    EXPECT_EQ(Order(), row.order) << row.name;
    Locked([&] {
        KColumn* b = fList->FindColumn("B");
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsVisible());
        // A column that lands in another place has been taken out and added again, which gives it
        // a new id. For SABC the id is left unchecked, as the column is back where it was.
        if (std::string(row.order) != "SABC") {
            EXPECT_NE(b->UnicID(), id) << "added again: rows make new cells for it";
        }
    });
}

// With B out, the middle of A is 100 and that of C is 180. The left half puts B before the column
// and the right half after it: 90 gives SBAC, 200 gives SACB. A drop on S goes behind the
// stick-left column, and at 350, where no column lies, B returns to its old place.
INSTANTIATE_TEST_SUITE_P(Table, HeaderViewDrop,
                         ::testing::Values(DropRow{"left half of A", 90, "SBAC"},
                                           DropRow{"right half of A", 110, "SABC"},
                                           DropRow{"left half of C", 170, "SABC"},
                                           DropRow{"right half of C", 200, "SACB"},
                                           DropRow{"on the stick-left column", 10, "SBAC"},
                                           DropRow{"no column under the point", 350, "SABC"}));

TEST_F(HeaderViewTest, DroppingOnTheLastOfOnlyStickLeftColumnsAppends) {
    Build({{"S", 50, kAll | K_COLUMN_STICK_LEFT},
           {"T", 50, kAll | K_COLUMN_STICK_LEFT},
           {"B", 80, kAll, B_ALIGN_RIGHT}});
    MoveTo(140, 10);
    Press();
    MoveTo(140, -10);
    ASSERT_EQ(Mode(), K_HEADER_DRAGGED_OUT);
    // The pointer comes back on S, which ends at 50. B may not go before a stick-left column, and
    // no other visible column is left to put it before, so it goes to the end.
    MoveTo(20, -10);
    MoveTo(20, 10);
    EXPECT_EQ(Order(), "STB");
    Release();
}

// #pragma mark - scrolling

TEST_F(HeaderViewTest, ControlDragScrollsAsFarAsThePointerMoves) {
    Build({{"A", 300}, {"B", 300}, {"C", 300, kAll, B_ALIGN_RIGHT}});
    // The columns are 900 wide in all and the bounds are 399 wide, so the offset can reach 501.
    const float max = 900.0f - 399.0f;
    Modifiers(B_CONTROL_KEY);
    // The point is kept in screen coordinates and moved by hand. The bar's own coordinates shift
    // while it scrolls, so the same bar x would mean another screen point after each step.
    BPoint screen = Screen(BPoint(200, 10));
    headless::MoveMouse(screen);
    Press();
    EXPECT_EQ(Mode(), K_HEADER_SCROLLING);
    for (int32 step = 1; step <= 10; step++) {
        // Moving to the right raises the offset by the same distance, so after step 3 it is 30.
        screen.x += 10;
        headless::MoveMouse(screen);
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
        EXPECT_EQ(ScrollX(), step * 10.0f) << "constant speed, step " << step;
        float barX = 0;
        Locked([&] { barX = fBar->Bounds().left; });
        EXPECT_EQ(barX, ScrollX()) << "the bar follows the list";
    }
    screen.x -= 30;
    headless::MoveMouse(screen);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(ScrollX(), 70.0f);
    // Far right: held at the end of the columns.
    screen.x += 1000;
    headless::MoveMouse(screen);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(ScrollX(), max);
    // Far past the left end the offset is held at 0, just as it was held at 501 on the other side.
    screen.x -= 2000;
    headless::MoveMouse(screen);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(ScrollX(), 0.0f);
    Release();
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
}

TEST_F(HeaderViewTest, AutoScrollStopsAtTheEndOfTheColumnsAndIsJoinedOnRelease) {
    // Short columns keep the run (2 px a step) short: the thread runs at low
    // priority and is slow on a loaded machine.
    Build({{"A", 200}, {"B", 200}, {"C", 200, kAll, B_ALIGN_RIGHT}});
    const float max = 600.0f - 399.0f;
    MoveTo(50, 10);
    Press();
    // A drag has to be under way before the pointer leaves the window on the right; here that is
    // what sets off the scrolling thread.
    MoveTo(60, 10);
    ASSERT_EQ(Mode(), K_HEADER_DRAGGING);
    // Right of the window, at the bar's height.
    headless::MoveMouse(Screen(BPoint(420, 10)));
    ASSERT_TRUE(WaitUntil([&] {
        bool scrolling = false;
        Locked([&] { scrolling = fBar->IsAutoScrolling(); });
        return scrolling;
    }));
    // The way is 201 pixels, about 101 steps of 2. Ten steps take 100 ms, so an idle machine needs
    // about one second; the 60 seconds allow for a loaded one.
    ASSERT_TRUE(WaitUntil([&] { return ScrollX() >= max; }, 60000000));
    snooze(100000); // ten more steps of the thread
    EXPECT_EQ(ScrollX(), max) << "never past the last column";
    // find_thread gives a positive id while a thread of this name lives and a negative error code
    // afterwards. The thread is still there at the end of the columns and goes away only with the
    // release.
    ASSERT_GT(find_thread("header_auto_scrolling"), 0);
    Release();
    Locked([&] { EXPECT_FALSE(fBar->IsAutoScrolling()); });
    EXPECT_LT(find_thread("header_auto_scrolling"), 0) << "joined";
}

TEST_F(HeaderViewTest, AutoScrollLeftStopsAtZero) {
    Build({{"A", 300}, {"B", 300}, {"C", 300, kAll, B_ALIGN_RIGHT}});
    // Starting at 40 leaves a short way to the left end, which fits the default timeout.
    Locked([&] { fList->ScrollTo(BPoint(40, 0)); });
    MoveTo(250, 10);
    Press();
    MoveTo(240, 10);
    ASSERT_EQ(Mode(), K_HEADER_DRAGGING);
    // At offset 40 the bar's x of 30 is 10 pixels left of the window's edge, and the subtraction
    // makes that 50.
    headless::MoveMouse(Screen(BPoint(30, 10)) - BPoint(40, 0)); // left of the window
    ASSERT_TRUE(WaitUntil([&] { return ScrollX() == 0.0f; }));
    // Gives the thread time for more steps, which must not take the offset below zero.
    snooze(50000);
    EXPECT_EQ(ScrollX(), 0.0f);
    Release();
}

// The window thread stops the thread while holding the lock the thread
// wants; the thread must give up waiting instead of deadlocking the join.
TEST_F(HeaderViewTest, StoppingTheAutoScrollerWithTheWindowLockedNeverDeadlocks) {
    Build({{"A", 300}, {"B", 300}, {"C", 300}});
    for (int32 round = 0; round < 20; round++) {
        // Starting and stopping happen under one window lock, so the thread cannot get the lock in
        // between. Even rounds give it time to begin waiting for the lock, odd rounds stop it
        // right after the start; both must return.
        Locked([&] {
            fBar->ActiveAutoScrolling(true);
            EXPECT_TRUE(fBar->IsAutoScrolling());
            if (round % 2 == 0)
                snooze(15000); // the thread is waiting for the lock now
            fBar->ActiveAutoScrolling(false);
            EXPECT_FALSE(fBar->IsAutoScrolling());
        });
        if (round % 3 == 0)
            snooze(12000); // let it run a step unlocked
    }
    EXPECT_LT(find_thread("header_auto_scrolling"), 0);
    // A window that quits while the thread runs stops it as the bar leaves.
    Locked([&] { fBar->ActiveAutoScrolling(true); });
    snooze(20000);
    // Does by hand what TearDown does, because here the window has to quit while the thread is
    // running.
    fWindow->Lock();
    std::vector<BListItem*> rows;
    for (int32 i = 0; i < fList->CountItems(); i++)
        rows.push_back(fList->ItemAt(i));
    fList->MakeEmpty();
    fWindow->Quit();
    // Tells TearDown that the window is gone, so it does not lock or quit it again.
    fWindow = NULL;
    EXPECT_TRUE(WaitUntil([] { return find_thread("header_auto_scrolling") < 0; }));
    for (BListItem* row : rows)
        delete row;
}

// #pragma mark - pop-up

TEST_F(HeaderViewTest, PopUpListsTheHiddableColumnsAndTogglesTheChosenOne) {
    Build({{"A", 100, kAll & ~K_COLUMN_HIDDABLE},
           {"B", 80, kAll, B_ALIGN_LEFT, false},
           {"*C", 60},
           {"D", 60}});
    MoveTo(130, 10); // over C (B is hidden: C is 100..160)
    // Pressed without Press(), whose wait for an idle display does not fit a menu that holds the
    // window thread while it is open.
    headless::PressButtons(B_SECONDARY_MOUSE_BUTTON);
    BPoint d;
    ASSERT_TRUE(WaitUntil([&] { return fBar->record.Where("D", &d); }));
    std::vector<PopupRecord::Item> items;
    {
        // Copies the items under the mutex, so the checks below do not hold up the window thread.
        std::lock_guard<std::mutex> guard(fBar->record.lock);
        items = fBar->record.items;
    }
    // Three hiddable columns and the item of C itself. A cannot be hidden and is not offered. The
    // index is the position in the column list, not in the menu: B comes first in the menu but has
    // index 1.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].label, "B");
    EXPECT_EQ(items[0].index, 1) << "hidden columns are counted";
    EXPECT_FALSE(items[0].marked);
    EXPECT_EQ(items[1].label, "C");
    EXPECT_EQ(items[1].index, 2);
    EXPECT_TRUE(items[1].marked);
    EXPECT_EQ(items[2].label, "D");
    EXPECT_EQ(items[2].what, static_cast<uint32>(K_TOGGLE_COLUMN));
    EXPECT_EQ(items[2].index, 3);
    EXPECT_EQ(items[3].label, "Own") << "the clicked column adds its own items";
    // Press, drag to the item, release: the menu is gone after the choice.
    headless::MoveMouse(d);
    headless::ReleaseButtons(B_SECONDARY_MOUSE_BUTTON);
    ASSERT_TRUE(WaitUntil([&] { return Order() == "A(B)C(D)"; }));
    // After another round through the window thread the order is checked again, so a second toggle
    // of D would show.
    Sync();
    EXPECT_EQ(Order(), "A(B)C(D)");
    KColumn* clicked = NULL;
    {
        std::lock_guard<std::mutex> guard(fBar->record.lock);
        clicked = fBar->record.clicked;
    }
    EXPECT_EQ(clicked, Column("C"));
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
}

TEST_F(HeaderViewTest, PopUpChoiceTheBarDoesNotHandleGoesToTheClickedColumn) {
    Build({{"A", 100, kAll & ~K_COLUMN_HIDDABLE}, {"*C", 60}});
    // A ends at 100, so 130 is over C, the MenuColumn that adds "Own".
    MoveTo(130, 10);
    headless::PressButtons(B_SECONDARY_MOUSE_BUTTON);
    BPoint own;
    ASSERT_TRUE(WaitUntil([&] { return fBar->record.Where("Own", &own); }));
    headless::MoveMouse(own);
    headless::ReleaseButtons(B_SECONDARY_MOUSE_BUTTON);
    auto* column = static_cast<MenuColumn*>(Column("C"));
    ASSERT_TRUE(WaitUntil([&] {
        bool handled = false;
        // The flag is written by the window thread, so it is read under the window lock.
        Locked([&] { handled = column->handled; });
        return handled;
    }));
    EXPECT_EQ(Order(), "AC");
}

TEST_F(HeaderViewTest, PopUpWithNothingToShowDoesNotOpen) {
    Build({{"A", 100, kAll & ~K_COLUMN_HIDDABLE}, {"B", 80, kAll & ~K_COLUMN_HIDDABLE}});
    MoveTo(50, 10);
    Press(B_SECONDARY_MOUSE_BUTTON); // WaitForIdle: the window is not inside Go
    // The menu is built all the same, and only its being empty keeps it from opening. That Press
    // came back from its wait without an error shows that no menu holds the window thread.
    EXPECT_TRUE(fBar->record.Built());
    Release(B_SECONDARY_MOUSE_BUTTON);
    EXPECT_EQ(Mode(), K_HEADER_IDLE);
}

TEST_F(HeaderViewTest, PopupActionToleratesABadIndex) {
    Build({{"A", 100}});
    Locked([&] {
        BMenuItem item("x", NULL);
        // Toggling is the bar's own command, so it is claimed with true even when the index is
        // missing or lies past the only column; nothing is toggled then. An unknown command gives
        // false, which lets it go on to the clicked column.
        BMessage none(K_TOGGLE_COLUMN);
        EXPECT_TRUE(fBar->PopupMenuAction(&item, &none, NULL));
        BMessage far(K_TOGGLE_COLUMN);
        far.AddInt32("index", 7);
        EXPECT_TRUE(fBar->PopupMenuAction(&item, &far, NULL));
        BMessage other('othr');
        EXPECT_FALSE(fBar->PopupMenuAction(&item, &other, NULL));
        EXPECT_TRUE(fList->ColumnAt(0)->IsVisible());
    });
}

// #pragma mark - cursors

bool CursorBit(const uint8* record, int32 offset, int32 x, int32 y) {
    // A row takes two bytes, and the leftmost pixel is the highest bit: x = 9, y = 1 reads byte
    // offset + 3 with the mask 0x40.
    return (record[offset + y * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
}

struct CursorRow {
    const char* name;
    const uint8* record;
    int32 tipX;  // the arrowheads' points on the hot-spot row
    int32 baseX; // their wide ends, three rows tall on each side
};

class HeaderViewCursors : public ::testing::TestWithParam<CursorRow> {};

TEST_P(HeaderViewCursors, RecordIsAValidCursorWithABarAndTwoArrowheads) {
    const CursorRow row = GetParam();
    BCursor cursor(row.record);
    ASSERT_EQ(cursor.InitCheck(), B_OK) << row.name;
    EXPECT_EQ(cursor.HotSpot(), BPoint(8, 8));
    // The image has 16 rows of 2 bytes, 32 in all, so the mask begins at 4 + 32 = 36.
    constexpr int32 kImage = 4;
    constexpr int32 kMask = 36;
    for (int32 y = 0; y < 16; y++) {
        for (int32 x = 0; x < 16; x++) {
            if (CursorBit(row.record, kImage, x, y)) {
                EXPECT_TRUE(CursorBit(row.record, kMask, x, y)) << x << "," << y;
            }
        }
    }
    for (int32 y = 2; y <= 14; y++)
        EXPECT_TRUE(CursorBit(row.record, kImage, 8, y)) << "the bar, row " << y;
    // Left arrowhead: a point at tipX, three rows up and down at baseX;
    // the right one mirrored around the bar.
    for (int32 side : {0, 1}) {
        // Mirroring around the bar in column 8 turns x into 16 - x: a tip at 3 has its partner at
        // 13, a base at 6 at 10.
        const int32 tip = side == 0 ? row.tipX : 16 - row.tipX;
        const int32 base = side == 0 ? row.baseX : 16 - row.baseX;
        EXPECT_TRUE(CursorBit(row.record, kImage, tip, 8)) << row.name;
        EXPECT_FALSE(CursorBit(row.record, kImage, tip, 7)) << row.name;
        EXPECT_TRUE(CursorBit(row.record, kImage, base, 5)) << row.name;
        EXPECT_TRUE(CursorBit(row.record, kImage, base, 11)) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, HeaderViewCursors,
    ::testing::Values(CursorRow{"split: arrows point away", K_VERTICAL_SPLIT_CURSOR, 3, 6},
                      CursorRow{"fit: arrows point at the bar", K_VERTICAL_FIT_CURSOR, 6, 3}));

// #pragma mark - drawing

TEST_F(HeaderViewTest, PressedHeadIsDrawnSunken) {
    Build({{"A", 100}, {"B", 80}});
    MoveTo(140, 10);
    Press();
    // The button stays down while the pixels are read, since the sunken look belongs to the press.
    // Both waits let the drawing reach the window's pixels first.
    Sync();
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    rgb_color base{};
    BPoint inside;
    Locked([&] {
        base = fBar->ViewColor();
        // A point in B's head to the right of its one-letter title, where only the background
        // shows.
        inside = fBar->ConvertToParent(BPoint(170, 4)); // the root is at (0, 0)
    });
    BBitmap pixels(BRect(0, 0, 399, 299), B_RGB32);
    ASSERT_EQ(headless::ReadWindowPixels(fWindow, &pixels), B_OK);
    // B_RGB32 stores four bytes a pixel in the order blue, green, red, so p[2] is red. The row
    // step comes from BytesPerRow and not from the width, as rows may be padded.
    const uint8* p = static_cast<const uint8*>(pixels.Bits()) +
                     static_cast<int32>(inside.y) * pixels.BytesPerRow() +
                     static_cast<int32>(inside.x) * 4;
    const rgb_color sunken = tint_color(base, B_DARKEN_1_TINT);
    EXPECT_EQ(p[2], sunken.red);
    EXPECT_EQ(p[1], sunken.green);
    EXPECT_EQ(p[0], sunken.blue);
    Release();
}

// The extend column's cells reach the list's right edge, so its head
// reaches the bar's: no border, and no empty head, right of its border.
TEST_F(HeaderViewTest, TheExtendColumnsHeadReachesTheBarsRightEdge) {
    Build({{"A", 100}, {"B", 60}, {"C", 60, kAll, B_ALIGN_LEFT, false}});
    Sync();
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    rgb_color base{};
    BPoint origin;
    float middle = 0;
    Locked([&] {
        ASSERT_TRUE(fList->FindColumn("B")->IsExtend());
        base = fBar->ViewColor();
        origin = fBar->ConvertToParent(BPoint(0, 0)); // the root is at (0, 0)
        middle = fBar->Bounds().Height() / 2;
    });
    BBitmap pixels(BRect(0, 0, 399, 299), B_RGB32);
    ASSERT_EQ(headless::ReadWindowPixels(fWindow, &pixels), B_OK);
    const auto at = [&](float x) {
        const uint8* p = static_cast<const uint8*>(pixels.Bits()) +
                         static_cast<int32>(origin.y + middle) * pixels.BytesPerRow() +
                         static_cast<int32>(origin.x + x) * 4;
        return make_color(p[2], p[1], p[0]);
    };
    const rgb_color line = tint_color(base, B_DARKEN_4_TINT);
    const rgb_color border = at(101);
    EXPECT_TRUE(border.red == line.red && border.green == line.green && border.blue == line.blue)
        << "the line between A and B";
    for (float x = 161; x < 398; x++) {
        const rgb_color pixel = at(x);
        EXPECT_TRUE(pixel.red == base.red && pixel.green == base.green && pixel.blue == base.blue)
            << "x " << x << ": " << int(pixel.red) << "," << int(pixel.green) << ","
            << int(pixel.blue);
    }
}

// A resize redraws the bar at once, without the display's erase: every
// pixel of each head must be drawn again, so the bar then looks as a full
// redraw draws it (no slice of an old title left at a border).
TEST_F(HeaderViewTest, ResizingLeavesNothingOfTheOldHeadsBehind) {
    Build({{"Wide title", 100}, {"Moved title", 100}, {"Last", 60, kAll, B_ALIGN_RIGHT}});
    BRect bar;
    Locked([&] { bar = fBar->ConvertToParent(fBar->Bounds()); }); // the root is at (0, 0)
    const auto capture = [&] {
        Sync();
        EXPECT_EQ(headless::WaitForIdle(), B_OK);
        BBitmap pixels(BRect(0, 0, 399, 299), B_RGB32);
        EXPECT_EQ(headless::ReadWindowPixels(fWindow, &pixels), B_OK);
        std::vector<uint8> rows;
        for (int32 y = int32(bar.top); y <= int32(bar.bottom); y++) {
            const uint8* line = static_cast<const uint8*>(pixels.Bits()) + y * pixels.BytesPerRow();
            rows.insert(rows.end(), line, line + 4 * 400);
        }
        return rows;
    };
    MoveTo(100, 10);
    Press();
    ASSERT_EQ(Mode(), K_HEADER_RESIZING);
    // Each step puts a border where a title was drawn.
    for (float x : {117.0f, 131.0f, 160.0f})
        MoveTo(x, 10);
    Release();
    const std::vector<uint8> resized = capture();
    Locked([&] { fBar->Invalidate(); });
    const std::vector<uint8> redrawn = capture();
    ASSERT_EQ(resized.size(), redrawn.size());
    int32 differ = 0;
    for (size_t i = 0; i < resized.size(); i += 4) {
        if (resized[i] != redrawn[i] || resized[i + 1] != redrawn[i + 1] ||
            resized[i + 2] != redrawn[i + 2])
            differ++;
    }
    EXPECT_EQ(differ, 0) << "pixels of the bar left from before the resize";
}

// Resizing draws the list at once: its pixels change before any update.
TEST_F(HeaderViewTest, DrawAllPaintsTheListWithoutAnUpdate) {
    Build({{"A", 100}, {"B", 80}});
    // The row colour differs only during DrawAll and is set back under the same lock. The window
    // thread cannot draw in between, so green pixels can come from this call alone.
    Locked([&] {
        NumberRow::sRowColor = make_color(10, 200, 10);
        BRect rect = fBar->Bounds();
        // Narrows the bar's bounds to a strip from 50 to 60. The rect has the bar's height, yet
        // the list below is painted over the same span.
        rect.left = 50;
        rect.right = 60;
        fBar->DrawAll(rect);
        NumberRow::sRowColor = make_color(255, 255, 255);
    });
    Sync();
    // Window row 295 lies in the list (60..299), in a row.
    BBitmap pixels(BRect(0, 0, 399, 299), B_RGB32);
    ASSERT_TRUE(WaitUntil([&] {
        if (headless::ReadWindowPixels(fWindow, &pixels) != B_OK)
            return false;
        const uint8* p = static_cast<const uint8*>(pixels.Bits()) + 295 * pixels.BytesPerRow();
        // Pixel 55 lies in the strip. Its green and red bytes must be the 200 and 10 of the row
        // colour set above.
        return p[55 * 4 + 1] == 200 && p[55 * 4 + 2] == 10;
    }));
    const uint8* p = static_cast<const uint8*>(pixels.Bits()) + 295 * pixels.BytesPerRow();
    // Pixels 100 and 40 lie on either side of the strip, so a drawing that ignored its left or
    // right edge would show here.
    EXPECT_NE(p[100 * 4 + 2], 10) << "outside the rect nothing was drawn";
    EXPECT_NE(p[40 * 4 + 2], 10) << "outside the rect nothing was drawn";
}

} // namespace
