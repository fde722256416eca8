// Input routing of the display server, driven through the headless scripting
// API: grab, transit, z-order, activation, keys, clicks, move coalescing,
// drag sessions and files dropped from outside.
#include "ServerFixture.h"

#include <Entry.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <DisplayServer.h>
#include <ServerCore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace server_test;
using namespace BPrivate::headless;
using BPrivate::DisplayServer;

namespace {

// The display server is shared by the tests, so input is put to rest on both sides of each one: a
// button or modifier left down by a failed test must not change the routing in the next.
class ServerRouting : public ::testing::Test {
protected:
    void SetUp() override { reset_input(); }
    void TearDown() override { reset_input(); }
};

// The point is relative to the window's left top corner, not to the screen.
BPoint where_of(const Received& received) {
    BPoint where;
    received.message.FindPoint("where", &where);
    return where;
}

// Starts at -1 so that a missing field cannot pass for a real 0, which some tests expect for
// "buttons" and "modifiers".
int32 int32_of(const Received& received, const char* name) {
    int32 value = -1;
    received.message.FindInt32(name, &value);
    return value;
}

// Keeps arrival order, so one comparison checks both the codes and the number of moves.
std::vector<int32> transits(const std::vector<Received>& moves) {
    std::vector<int32> codes;
    for (const Received& move : moves)
        codes.push_back(int32_of(move, "be:transit"));
    return codes;
}

} // namespace

// A press in a ties the pointer to a until the release, even while it is over b.
TEST_F(ServerRouting, ButtonsHeldKeepTheWindowOfTheDown) {
    TestWindow a(BRect(100, 100, 299, 299));
    TestWindow b(BRect(400, 100, 599, 299));
    MoveMouse(BPoint(150, 150));
    PressButtons(B_PRIMARY_MOUSE_BUTTON);
    MoveMouse(BPoint(450, 160));
    ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    wait_idle();

    const auto downs = a.Got(B_MOUSE_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    // The window starts at (100, 100), so the screen point (150, 150) becomes (50, 50).
    EXPECT_EQ(where_of(downs[0]), BPoint(50, 50));
    EXPECT_EQ(int32_of(downs[0], "buttons"), int32(B_PRIMARY_MOUSE_BUTTON));
    const auto ups = a.Got(B_MOUSE_UP);
    ASSERT_EQ(ups.size(), 1u);
    // The release at screen (450, 160) is still told in a's coordinates, (350, 60), which lies
    // beyond its right edge of 199.
    EXPECT_EQ(where_of(ups[0]), BPoint(350, 60));
    // "buttons" holds what is still down after the event, so the release of the only pressed
    // button gives 0.
    EXPECT_EQ(int32_of(ups[0], "buttons"), 0);
    BPoint screen;
    ups[0].message.FindPoint("be:screen_where", &screen);
    EXPECT_EQ(screen, BPoint(450, 160));
    // Entered comes from the move to (150, 150), exited from the held move to (450, 160).
    EXPECT_EQ(transits(a.Got(B_MOUSE_MOVED)), (std::vector<int32>{B_ENTERED_VIEW, B_EXITED_VIEW}));

    // b saw nothing of the held drag but learns of the pointer once it ends.
    EXPECT_TRUE(b.Got(B_MOUSE_DOWN).empty());
    EXPECT_TRUE(b.Got(B_MOUSE_UP).empty());
    EXPECT_EQ(transits(b.Got(B_MOUSE_MOVED)), (std::vector<int32>{B_ENTERED_VIEW}));
}

TEST_F(ServerRouting, TransitCodesFollowThePointerAcrossWindows) {
    TestWindow a(BRect(100, 100, 299, 299));
    TestWindow b(BRect(300, 100, 499, 299));
    struct Step {
        BPoint to;
        std::vector<int32> a;
        std::vector<int32> b;
    };
    // The steps build on each other, since a transit code depends on where the pointer was before.
    // The windows touch: x = 299 is the last column of a, and x = 300 the first of b, so that one
    // step makes a exit and b enter.
    const std::vector<Step> steps = {
        {BPoint(50, 50), {}, {}},
        {BPoint(150, 150), {B_ENTERED_VIEW}, {}},
        {BPoint(160, 150), {B_INSIDE_VIEW}, {}},
        {BPoint(299, 150), {B_INSIDE_VIEW}, {}},
        {BPoint(300, 150), {B_EXITED_VIEW}, {B_ENTERED_VIEW}},
        {BPoint(600, 150), {}, {B_EXITED_VIEW}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.to.x << "," << step.to.y);
        // Leaves just this step's messages to compare. The wait_idle at the end of the previous
        // step makes sure that nothing older arrives after the clearing.
        a.Clear();
        b.Clear();
        MoveMouse(step.to);
        wait_idle();
        EXPECT_EQ(transits(a.Got(B_MOUSE_MOVED)), step.a);
        EXPECT_EQ(transits(b.Got(B_MOUSE_MOVED)), step.b);
    }
}

// The windows overlap from 200 to 299 on both axes, so (250, 250) lies in both and shows which is
// on top, while (150, 150) lies in back alone.
TEST_F(ServerRouting, TheTopWindowGetsTheClickAndClickingRaises) {
    TestWindow back(BRect(100, 100, 299, 299));
    TestWindow front(BRect(200, 200, 399, 399));
    auto& core = DisplayServer::Default().Core();
    // ZOrder lists the frontmost window first, and a newly shown window goes on top of others of
    // its feel.
    EXPECT_EQ(core.ZOrder(), (std::vector<int32>{front.Id(), back.Id()}));

    Click(BPoint(250, 250));
    wait_idle();
    EXPECT_EQ(front.Got(B_MOUSE_DOWN).size(), 1u);
    EXPECT_TRUE(back.Got(B_MOUSE_DOWN).empty());

    // Hits the uncovered part of back, which raises it above front.
    Click(BPoint(150, 150));
    wait_idle();
    EXPECT_EQ(core.ZOrder(), (std::vector<int32>{back.Id(), front.Id()}));
    front.Clear();
    Click(BPoint(250, 250));
    wait_idle();
    EXPECT_TRUE(front.Got(B_MOUSE_DOWN).empty());
    // back was not cleared, so this counts the raising click at (150, 150) and the one at (250,
    // 250) that now reaches it.
    EXPECT_EQ(back.Got(B_MOUSE_DOWN).size(), 2u);
}

// The windows are made in the reverse of the usual stacking, modal first and normal last, so the
// order checked here must come from their feel and not from when they were shown. They share one
// frame, so stacking alone decides which gets the click.
TEST_F(ServerRouting, FloatingAndModalWindowsStayAboveNormalOnes) {
    TestWindow modal(BRect(0, 0, 49, 49), B_MODAL_APP_WINDOW_FEEL);
    TestWindow floating(BRect(0, 0, 49, 49), B_FLOATING_APP_WINDOW_FEEL);
    TestWindow normal(BRect(0, 0, 49, 49));
    auto& core = DisplayServer::Default().Core();
    EXPECT_EQ(core.ZOrder(), (std::vector<int32>{modal.Id(), floating.Id(), normal.Id()}));
    // Activating raises a window within its own layer and no further, so the order stays the same.
    DisplayServer::Default().Activate(normal.Id());
    EXPECT_EQ(core.ZOrder(), (std::vector<int32>{modal.Id(), floating.Id(), normal.Id()}));
    // With the modal window gone, floating is the topmost one under (10, 10).
    DisplayServer::Default().Hide(modal.Id());
    Click(BPoint(10, 10));
    wait_idle();
    EXPECT_EQ(floating.Got(B_MOUSE_DOWN).size(), 1u);
    EXPECT_TRUE(normal.Got(B_MOUSE_DOWN).empty());
}

// While a modal window shows, a press on a normal window is swallowed: it activates the modal
// window and is delivered to neither.
TEST_F(ServerRouting, AModalWindowTurnsClicksOnOthersIntoActivatingIt) {
    TestWindow normal(BRect(0, 0, 299, 299));
    TestWindow modal(BRect(100, 100, 199, 199), B_MODAL_APP_WINDOW_FEEL);
    // This point is in normal but outside modal. The next click is inside modal, and is the single
    // press it receives.
    Click(BPoint(10, 10));
    Click(BPoint(150, 150));
    wait_idle();
    EXPECT_TRUE(normal.Got(B_MOUSE_DOWN).empty());
    EXPECT_EQ(modal.Got(B_MOUSE_DOWN).size(), 1u);
    EXPECT_EQ(DisplayServer::Default().Core().ActiveWindow(), modal.Id());
    // Hiding the modal window lifts the block, so the same click at (10, 10) now reaches normal.
    DisplayServer::Default().Hide(modal.Id());
    Click(BPoint(10, 10));
    wait_idle();
    EXPECT_EQ(normal.Got(B_MOUSE_DOWN).size(), 1u);
}

TEST_F(ServerRouting, APointerGrabGetsEveryMoveInOrOutOfItsFrame) {
    TestWindow grabbing(BRect(0, 0, 99, 99));
    TestWindow other(BRect(200, 0, 299, 99));
    MoveMouse(BPoint(50, 50));
    // The entering move must have arrived before Clear below, or it would turn up among the moves
    // made under the grab.
    wait_idle();
    DisplayServer::Default().SetPointerGrab(grabbing.Id(), true);
    grabbing.Clear();
    MoveMouse(BPoint(250, 50));
    MoveMouse(BPoint(260, 50));
    // Click also moves the pointer to its point, which adds a move message. The four moves give
    // exited at 250, outside at 260, outside at 270 and entered at 60.
    Click(BPoint(270, 50));
    MoveMouse(BPoint(60, 50));
    wait_idle();
    EXPECT_EQ(transits(grabbing.Got(B_MOUSE_MOVED)),
              (std::vector<int32>{B_EXITED_VIEW, B_OUTSIDE_VIEW, B_OUTSIDE_VIEW, B_ENTERED_VIEW}));
    EXPECT_EQ(grabbing.Got(B_MOUSE_DOWN).size(), 1u);
    EXPECT_EQ(where_of(grabbing.Got(B_MOUSE_UP)[0]), BPoint(270, 50));
    EXPECT_TRUE(other.Got(B_MOUSE_MOVED).empty());
    EXPECT_TRUE(other.Got(B_MOUSE_DOWN).empty());

    // Once the grab ends, routing by position is back, and other sees the pointer enter for the
    // first time.
    DisplayServer::Default().SetPointerGrab(grabbing.Id(), false);
    MoveMouse(BPoint(250, 50));
    wait_idle();
    EXPECT_EQ(transits(other.Got(B_MOUSE_MOVED)), (std::vector<int32>{B_ENTERED_VIEW}));
}

// Both windows have the same frame and above is on top, so below gets a click just when above
// cannot take it.
TEST_F(ServerRouting, HiddenAndMinimizedWindowsGetNoPointer) {
    TestWindow below(BRect(0, 0, 99, 99));
    TestWindow above(BRect(0, 0, 99, 99));
    auto& server = DisplayServer::Default();
    server.Hide(above.Id());
    Click(BPoint(10, 10));
    wait_idle(); // routed before the window shows again
    server.Show(above.Id());
    // Show has put the window back, so minimizing is what keeps the second click away from it.
    server.Minimize(above.Id(), true);
    Click(BPoint(20, 20));
    wait_idle();
    EXPECT_TRUE(above.Got(B_MOUSE_DOWN).empty());
    // One click while above was hidden, at (10, 10), and one while it was minimized, at (20, 20).
    EXPECT_EQ(below.Got(B_MOUSE_DOWN).size(), 2u);
    server.Minimize(above.Id(), false);
    Click(BPoint(30, 30));
    wait_idle();
    EXPECT_EQ(above.Got(B_MOUSE_DOWN).size(), 1u);
}

TEST_F(ServerRouting, ClickingActivatesAndKeysGoToTheActiveWindow) {
    TestWindow a(BRect(100, 100, 299, 299));
    TestWindow b(BRect(400, 100, 599, 299));
    // B_AVOID_FOCUS keeps this window from becoming active, both when it is shown and when it is
    // clicked.
    TestWindow palette(BRect(700, 100, 799, 199), 0, B_AVOID_FOCUS);
    Click(BPoint(150, 150));
    Click(BPoint(450, 150));
    Click(BPoint(750, 150));
    // The last click was on palette, so these keys show that they follow the active window, b, and
    // not the latest click.
    PressKey(0x3c, "a", 0);
    ReleaseKey(0x3c, "a", 0);
    wait_idle();

    // Lists the "active" flags in the order they came: true for gaining activation, false for
    // losing it.
    auto actives = [](const TestWindow& window) {
        std::vector<bool> values;
        for (const Received& received : window.Got(B_WINDOW_ACTIVATED)) {
            bool active = false;
            received.message.FindBool("active", &active);
            values.push_back(active);
        }
        return values;
    };
    // Showing activates a window; clicking one activates it again.
    EXPECT_EQ(actives(a), (std::vector<bool>{true, false, true, false}));
    // b is activated when shown, loses to the click on a, and regains activation when clicked. The
    // later click on palette takes nothing from it, so no false follows.
    EXPECT_EQ(actives(b), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(actives(palette).empty());
    EXPECT_EQ(DisplayServer::Default().Core().ActiveWindow(), b.Id());
    EXPECT_TRUE(a.Got(B_KEY_DOWN).empty());
    EXPECT_EQ(b.Got(B_KEY_DOWN).size(), 1u);
    EXPECT_EQ(b.Got(B_KEY_UP).size(), 1u);
    EXPECT_TRUE(palette.Got(B_KEY_DOWN).empty());

    // Hiding the active window hands activation to the next one.
    DisplayServer::Default().Hide(b.Id());
    wait_idle();
    EXPECT_EQ(actives(b), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(actives(a), (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(ServerRouting, KeyMessagesCarryBytesKeysAndModifiers) {
    TestWindow window(BRect(0, 0, 99, 99));
    DisplayServer::Default().Activate(window.Id());
    // Both bits are expected: the general shift bit and the one that names the left key.
    const uint32 shift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    // With no bytes this key is reported as B_UNMAPPED_KEY_DOWN, and its modifiers argument also
    // brings a B_MODIFIERS_CHANGED.
    PressKey(0x4b, nullptr, shift);
    wait_idle();
    // One capital letter and one two-byte UTF-8 character, so shift handling and multi-byte input
    // are covered by a single string.
    TypeText("aB\xc3\xa9");
    // These two keys are given no bytes either, yet they arrive as B_KEY_DOWN with a one-byte
    // string, as the last two rows expect.
    PressKey(B_F5_KEY, nullptr, 0);
    PressKey(0x61, nullptr, 0);
    wait_idle();

    const auto unmapped = window.Got(B_UNMAPPED_KEY_DOWN);
    ASSERT_EQ(unmapped.size(), 1u);
    EXPECT_EQ(int32_of(unmapped[0], "key"), 0x4b);
    EXPECT_EQ(int32_of(unmapped[0], "modifiers"), int32(shift));

    const auto changes = window.Got(B_MODIFIERS_CHANGED);
    // A lower bound, because the shift state changes again while the text is typed; only the first
    // change is checked in detail.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(int32_of(changes[0], "modifiers"), int32(shift));
    EXPECT_EQ(int32_of(changes[0], "be:old_modifiers"), 0);

    struct Row {
        const char* bytes;
        int32 key;
        uint32 modifiers;
    };
    // "B" is expected with shift held although TypeText was given text alone. The two-byte
    // character has key 0 but still carries its bytes.
    const std::vector<Row> rows = {
        {"a", 0x3c, 0},        {"B", 0x50, shift}, {"\xc3\xa9", 0, 0},
        {"\x10", B_F5_KEY, 0}, {"\x1c", 0x61, 0},
    };
    const auto downs = window.Got(B_KEY_DOWN);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(downs.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(i);
        const char* bytes = nullptr;
        ASSERT_EQ(downs[i].message.FindString("bytes", &bytes), B_OK);
        EXPECT_STREQ(bytes, rows[i].bytes);
        EXPECT_EQ(int32_of(downs[i], "key"), rows[i].key);
        EXPECT_EQ(uint32(int32_of(downs[i], "modifiers")), rows[i].modifiers);
        int8 byte = 0;
        EXPECT_EQ(downs[i].message.FindInt8("byte", &byte), B_OK);
        // int8 is signed, so a byte such as 0xc3 reads as negative; casting both sides to uint8
        // compares the bits.
        EXPECT_EQ(uint8(byte), uint8(rows[i].bytes[0]));
        type_code type;
        int32 count = 0;
        // "byte" is stored once for each byte of the string: "a" gives a count of 1, the two-byte
        // character a count of 2.
        downs[i].message.GetInfo("byte", &type, &count);
        EXPECT_EQ(count, int32(std::string(rows[i].bytes).size()));
    }
    EXPECT_EQ(modifiers(), 0u);
}

TEST_F(ServerRouting, QuickClicksNearbyCountUp) {
    TestWindow window(BRect(0, 0, 199, 199));
    // Three quick clicks on one spot count 1, 2, 3. The next is too far away and starts again at
    // 1, and the last is at the same place but uses another button, so it is 1 as well.
    Click(BPoint(50, 50), B_PRIMARY_MOUSE_BUTTON, 3);
    Click(BPoint(150, 150));
    Click(BPoint(150, 150), B_SECONDARY_MOUSE_BUTTON);
    wait_idle();
    std::vector<int32> clicks;
    for (const Received& down : window.Got(B_MOUSE_DOWN))
        clicks.push_back(int32_of(down, "clicks"));
    EXPECT_EQ(clicks, (std::vector<int32>{1, 2, 3, 1, 1}));
}

TEST_F(ServerRouting, MovesCollapseWhileAWindowQueueIsFullButClicksDoNot) {
    // A queue of four messages fills after a few moves, which is what makes the server start
    // merging them.
    TestWindow window(BRect(0, 0, 499, 499), 0, 0, 4);
    MoveMouse(BPoint(1, 1));
    wait_idle();
    window.Clear();
    // Holding the looper's lock keeps its thread from dispatching, so nothing is taken off the
    // queue or acknowledged until Unlock.
    ASSERT_TRUE(window.Looper().Lock());
    for (int i = 2; i < 100; i++)
        MoveMouse(BPoint(float(i), 1));
    // The press and release sit between two runs of moves, so merging must neither swallow them
    // nor swap them.
    PressButtons(B_PRIMARY_MOUSE_BUTTON);
    ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    for (int i = 100; i < 200; i++)
        MoveMouse(BPoint(float(i), 1));
    // The server must not wait for the window: this returns while it is stuck.
    EXPECT_EQ(WaitForIdle(200000), B_TIMED_OUT);
    // Lets the looper catch up, after which the events held back by the server can be delivered.
    window.Looper().Unlock();
    wait_idle();

    const auto all = window.Got();
    std::vector<uint32> order;
    size_t moves = 0;
    for (const Received& received : all) {
        if (received.message.what == B_MOUSE_MOVED)
            moves++;
        else if (received.message.what == B_MOUSE_DOWN || received.message.what == B_MOUSE_UP)
            order.push_back(received.message.what);
    }
    EXPECT_EQ(order, (std::vector<uint32>{B_MOUSE_DOWN, B_MOUSE_UP}));
    // 198 moves were made, 98 before the click and 100 after it. The bound leaves room for those
    // queued before the queue filled.
    EXPECT_LT(moves, 50u);
    ASSERT_FALSE(all.empty());
    // Merging keeps the newest position, so the window still ends up knowing where the pointer is.
    EXPECT_EQ(all.back().message.what, uint32(B_MOUSE_MOVED));
    EXPECT_EQ(where_of(all.back()), BPoint(199, 1));
}

// A drag session changes the usual rule for held buttons: moves go to the window under the pointer
// instead of the one that got the press.
TEST_F(ServerRouting, DragSessionCarriesTheMessageAndDropsItWithItsReplyTarget) {
    TestWindow source(BRect(0, 0, 199, 199));
    TestWindow target(BRect(300, 0, 499, 199));
    // Stands in as the reply target, so that it can be told apart from both windows' loopers.
    RecordingLooper* replies = new RecordingLooper();
    replies->Run();

    MoveMouse(BPoint(50, 50));
    PressButtons(B_PRIMARY_MOUSE_BUTTON);
    MoveMouse(BPoint(60, 50));
    // The press must have been routed to source before the drag is started from it.
    wait_idle();
    BMessage drag(B_SIMPLE_DATA);
    drag.AddString("name", "dragged");
    // The pointer is at (60, 50) and the dragged rectangle starts at (40, 40), which gives the
    // offset (20, 10) checked at the drop.
    ASSERT_EQ(DisplayServer::Default().StartDrag(source.Id(), drag, nullptr, BRect(40, 40, 79, 59),
                                                 BPoint(20, 10), BMessenger(nullptr, replies)),
              B_OK);
    MoveMouse(BPoint(350, 50));
    MoveMouse(BPoint(360, 60));
    ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    // Made after the release, to show that later moves no longer carry the drag message.
    MoveMouse(BPoint(370, 60));
    wait_idle();
    EXPECT_FALSE(DisplayServer::Default().IsDragging());

    const auto moves = target.Got(B_MOUSE_MOVED);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(transits(moves), (std::vector<int32>{B_ENTERED_VIEW, B_INSIDE_VIEW, B_INSIDE_VIEW}));
    // Only the moves to (350, 50) and (360, 60) came before the release.
    for (size_t i = 0; i < 2; i++) {
        BMessage carried;
        ASSERT_EQ(moves[i].message.FindMessage("be:drag_message", &carried), B_OK);
        EXPECT_STREQ(carried.GetString("name", ""), "dragged");
    }
    EXPECT_FALSE(moves[2].message.HasMessage("be:drag_message"));
    // The source hears of the pointer leaving, with the drag.
    const auto sourceMoves = source.Got(B_MOUSE_MOVED);
    ASSERT_FALSE(sourceMoves.empty());
    EXPECT_EQ(int32_of(sourceMoves.back(), "be:transit"), B_EXITED_VIEW);
    EXPECT_TRUE(sourceMoves.back().message.HasMessage("be:drag_message"));

    // The target gets its mouse-up, then the drop.
    const auto all = target.Got();
    auto up = std::find_if(all.begin(), all.end(),
                           [](const Received& r) { return r.message.what == B_MOUSE_UP; });
    auto drop = std::find_if(all.begin(), all.end(),
                             [](const Received& r) { return r.message.what == B_SIMPLE_DATA; });
    ASSERT_NE(up, all.end());
    ASSERT_NE(drop, all.end());
    // Compares positions in the recorded list, so it checks the order of arrival.
    EXPECT_LT(up - all.begin(), drop - all.begin());
    EXPECT_TRUE(drop->message.WasDropped());
    BPoint offset;
    // The drop point is in screen coordinates: the window starts at x = 300, and the point is
    // still (360, 60).
    EXPECT_EQ(drop->message.DropPoint(&offset), BPoint(360, 60));
    EXPECT_EQ(offset, BPoint(20, 10));
    EXPECT_STREQ(drop->message.GetString("name", ""), "dragged");
    EXPECT_EQ(drop->returnAddress, BMessenger(nullptr, replies));
    // source got the press, so it also gets the release, but not the dropped data.
    EXPECT_EQ(source.Got(B_MOUSE_UP).size(), 1u);
    EXPECT_TRUE(source.Got(B_SIMPLE_DATA).empty());

    replies->Lock();
    replies->Quit();
}

TEST_F(ServerRouting, ADragReleasedOutsideOurWindowsIsDroppedNowhere) {
    TestWindow source(BRect(0, 0, 199, 199));
    MoveMouse(BPoint(50, 50));
    PressButtons(B_PRIMARY_MOUSE_BUTTON);
    wait_idle();
    BMessage drag('DRAG');
    DisplayServer::Default().StartDrag(source.Id(), drag, nullptr, BRect(0, 0, 9, 9), B_ORIGIN,
                                       BMessenger());
    // Far outside the frame of source, the one window this test shows. The release must still end
    // the session, and the message must not fall back to its sender.
    MoveMouse(BPoint(700, 500));
    ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    wait_idle();
    EXPECT_FALSE(DisplayServer::Default().IsDragging());
    EXPECT_TRUE(source.Got('DRAG').empty());
}

TEST_F(ServerRouting, FilesDroppedFromOutsideArriveAsRefs) {
    TestWindow window(BRect(100, 100, 299, 299));
    const std::string path = std::string(std::getenv("TMPDIR")) + "/dropped.txt";
    BFile file(path.c_str(), B_CREATE_FILE | B_WRITE_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    DropFiles(BPoint(120, 130), {ref});
    // No window lies under this point, so the second drop is lost and one message is expected.
    DropFiles(BPoint(900, 700), {ref});
    wait_idle();

    const auto drops = window.Got(B_SIMPLE_DATA);
    ASSERT_EQ(drops.size(), 1u);
    entry_ref got;
    ASSERT_EQ(drops[0].message.FindRef("refs", &got), B_OK);
    EXPECT_EQ(got, ref);
    EXPECT_TRUE(drops[0].message.WasDropped());
    // Screen coordinates again; relative to the window it would be (20, 30).
    EXPECT_EQ(drops[0].message.DropPoint(), BPoint(120, 130));
}

TEST_F(ServerRouting, WheelGoesToTheWindowUnderThePointer) {
    TestWindow a(BRect(0, 0, 99, 99));
    TestWindow b(BRect(200, 0, 299, 99));
    // Wheel takes no position, so the pointer has to be placed first.
    MoveMouse(BPoint(250, 50));
    Wheel(0, 3);
    wait_idle();
    EXPECT_TRUE(a.Got(B_MOUSE_WHEEL_CHANGED).empty());
    const auto wheels = b.Got(B_MOUSE_WHEEL_CHANGED);
    ASSERT_EQ(wheels.size(), 1u);
    float dy = 0;
    EXPECT_EQ(wheels[0].message.FindFloat("be:wheel_delta_y", &dy), B_OK);
    EXPECT_EQ(dy, 3.0f);
}

TEST_F(ServerRouting, WindowEventsOfTheDesktopBecomeMessages) {
    TestWindow window(BRect(100, 100, 299, 199));
    auto& server = DisplayServer::Default();
    // The limits are minimum and maximum width, then minimum and maximum height; they take effect
    // in the resize below.
    server.SetSizeLimits(window.Id(), 50, 400, 50, 300);
    auto& core = server.Core();
    // One event object is reused for three injections, changing just the type and the frame; the
    // window stays set throughout.
    BPrivate::BackendEvent event;
    event.window = window.Id();
    event.type = BPrivate::BackendEvent::kCloseRequested;
    core.Inject(event);
    event.type = BPrivate::BackendEvent::kWindowMoved;
    // Same size as before, 199 by 99, so this is purely a move.
    event.frame = BRect(120, 110, 319, 209);
    core.Inject(event);
    event.type = BPrivate::BackendEvent::kWindowResized;
    // The corner stays at (120, 110), so no second move message is due. The size asked for is 999
    // by 39, which the limits turn into 400 by 50.
    event.frame = BRect(120, 110, 1119, 149);
    core.Inject(event);
    wait_idle();

    // The recording looper does not quit on this message, so the two later events still find their
    // window.
    EXPECT_EQ(window.Got(B_QUIT_REQUESTED).size(), 1u);
    const auto moved = window.Got(B_WINDOW_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(where_of(moved[0]), BPoint(120, 110));
    const auto resized = window.Got(B_WINDOW_RESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(int32_of(resized[0], "width"), 400);
    EXPECT_EQ(int32_of(resized[0], "height"), 50);
}

TEST_F(ServerRouting, WaitForIdleTimesOutOnAStuckWindow) {
    TestWindow window(BRect(0, 0, 99, 99));
    // A locked looper cannot dispatch, so the click is never acknowledged and the server cannot go
    // idle.
    ASSERT_TRUE(window.Looper().Lock());
    Click(BPoint(10, 10));
    EXPECT_EQ(WaitForIdle(100000), B_TIMED_OUT);
    window.Looper().Unlock();
    wait_idle();
    // Timing out gives up the wait, not the message: the click arrives once after the unlock.
    EXPECT_EQ(window.Got(B_MOUSE_DOWN).size(), 1u);
}
