// BTextView: typing and keys against a table of cases, the mouse, filters
// (disallowed characters, byte limit, hidden typing), layout and scrolling,
// and the clipboard joined to the headless desktop's text clipboard.
#include "ViewFixture.h"

#include <Clipboard.h>
#include <DisplayServer.h>
#include <InterfaceDefs.h>
#include <TextView.h>
#include <TypeConstants.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace view_test;
namespace headless = BPrivate::headless;

namespace {

// A key is described by the bytes it sends, so letters and cursor keys take the same path through
// the fixture. The modifiers tell apart keys with equal bytes: "\x1c" moves the caret left, and
// with Shift it extends the selection.
struct Key {
    const char* bytes;
    uint32 modifiers;
};

const Key kBackspace{"\x08", 0};
const Key kDelete{"\x7f", 0};
const Key kLeft{"\x1c", 0};
const Key kRight{"\x1d", 0};
const Key kUp{"\x1e", 0};
const Key kDown{"\x1f", 0};
const Key kHome{"\x01", 0};
const Key kEnd{"\x04", 0};
const Key kReturn{"\n", 0};
const Key kShiftLeft{"\x1c", B_SHIFT_KEY};
const Key kShiftEnd{"\x04", B_SHIFT_KEY};
const Key kSelectAll{"a", B_COMMAND_KEY};

// A focused text view in a shown window; every call runs under its lock.
class TextViewFixture {
public:
    // The focus is set last, once the view is in a shown window, because the simulated keys go to
    // whichever view has the focus.
    explicit TextViewFixture(BRect frame = BRect(10, 10, 209, 59))
        : window(BRect(100, 100, 399, 199)) {
        // The frame is in the window's coordinates but the text rectangle is in the view's own, so
        // it starts at (0, 0) and covers the same area.
        view = new BTextView(frame, "text", BRect(0, 0, frame.Width(), frame.Height()),
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
        window->AddChild(view);
        window.Show();
        window.Locked([&] { view->MakeFocus(true); });
    }

    // Both calls share one lock, so the window cannot handle an event between the new text and its
    // selection. Offsets are in bytes; start equal to finish means a plain caret.
    void Set(const char* text, int32 start, int32 finish) {
        window.Locked([&] {
            view->SetText(text);
            view->Select(start, finish);
        });
    }
    // The text is copied while the window is locked, because the pointer from view->Text() refers
    // to the view's own buffer, which a later edit may change.
    std::string Text() {
        std::string text;
        window.Locked([&] { text = view->Text(); });
        return text;
    }
    std::pair<int32, int32> Selection() {
        // -1 is no valid offset, so a GetSelection that stored nothing would show up in the
        // comparison.
        int32 start = -1, finish = -1;
        window.Locked([&] { view->GetSelection(&start, &finish); });
        return {start, finish};
    }
    // Press returns after the key has been handled, so a test can read the text straight away. The
    // wait is made without holding the window's lock, which leaves the window's thread free to do
    // the work.
    void Press(const Key& key) {
        headless::PressKey(0, key.bytes, key.modifiers);
        headless::ReleaseKey(0, key.bytes, key.modifiers);
        // The modifiers stay down on the server until released.
        headless::SetModifiers(0);
        Idle();
    }
    void Type(const char* text) {
        headless::TypeText(text);
        Idle();
    }
    // A failed ASSERT returns from Idle alone: the test is marked as failed but its following
    // lines still run.
    void Idle() { ASSERT_EQ(headless::WaitForIdle(5000000), B_OK); }
    // The screen point in the middle of the line at the character's left edge.
    BPoint ScreenPointAt(int32 offset) {
        BPoint where;
        // PointAt gives the top of the line, so half its height is added to reach the middle. The
        // extra half pixel keeps the point off the boundary with the character before, and the
        // conversion is needed because the simulated mouse takes screen coordinates.
        window.Locked([&] {
            float height = 0;
            where = view->PointAt(offset, &height);
            where.y += height / 2;
            where.x += 0.5f;
            where = view->ConvertToScreen(where);
        });
        return where;
    }

    TestWindow window;
    BTextView* view; // owned by the window
};

// start and finish are the selection before the first key. All offsets count bytes, not
// characters, so "\xC3\xA9" takes up two.
struct EditCase {
    const char* name;
    const char* text;
    int32 start;
    int32 finish;
    std::vector<Key> keys;
    const char* typed; // typed after the keys, or NULL
    const char* expected;
    int32 expectedStart;
    int32 expectedFinish;
};

class TextViewEditTest : public ::testing::TestWithParam<EditCase> {};

// Each row gets a window of its own. The keys come first and the typed text after them, and the
// result is compared once at the end.
TEST_P(TextViewEditTest, KeysChangeTextAndSelection) {
    const EditCase& row = GetParam();
    TextViewFixture fixture;
    fixture.Set(row.text, row.start, row.finish);
    for (const Key& key : row.keys)
        fixture.Press(key);
    if (row.typed != NULL)
        fixture.Type(row.typed);
    EXPECT_EQ(fixture.Text(), row.expected);
    EXPECT_EQ(fixture.Selection(), std::make_pair(row.expectedStart, row.expectedFinish));
}

// The first row types 11 characters in 13 bytes, so the caret ends at 13. "abcdef" with 1 to 4
// selected loses "bcd", and the X leaves the caret at 2. In "abc\ndef" the second line starts at
// 4: Up from 5, column 1, goes to 1, and Down from 2 goes to 6. Row names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextViewEditTest,
    ::testing::Values(
        EditCase{"TypeUtf8IntoEmpty",
                 "",
                 0,
                 0,
                 {},
                 "h\xC3\xA9llo w\xC3\xB6rld",
                 "h\xC3\xA9llo w\xC3\xB6rld",
                 13,
                 13},
        EditCase{"TypingReplacesSelection", "abcdef", 1, 4, {}, "X", "aXef", 2, 2},
        EditCase{"BackspaceTakesWholeCharacter", "a\xC3\xA9", 3, 3, {kBackspace}, NULL, "a", 1, 1},
        EditCase{"DeleteForward", "abc", 0, 0, {kDelete}, NULL, "bc", 0, 0},
        EditCase{"BackspaceDeletesSelection", "abcdef", 2, 4, {kBackspace}, NULL, "abef", 2, 2},
        EditCase{"BackspaceAtStartDoesNothing", "abc", 0, 0, {kBackspace}, NULL, "abc", 0, 0},
        EditCase{"ShiftLeftExtends", "abc", 3, 3, {kShiftLeft, kShiftLeft}, NULL, "abc", 1, 3},
        EditCase{"LeftCollapsesSelection", "abc", 1, 3, {kLeft}, NULL, "abc", 1, 1},
        EditCase{"RightSkipsMultibyte", "\xC3\xA9x", 0, 0, {kRight}, NULL, "\xC3\xA9x", 2, 2},
        EditCase{"EndThenHome", "abc", 1, 1, {kEnd, kHome}, NULL, "abc", 0, 0},
        EditCase{"ShiftEndSelectsToLineEnd", "abc\ndef", 1, 1, {kShiftEnd}, NULL, "abc\ndef", 1, 3},
        EditCase{"UpAndDownKeepColumn", "abc\ndef", 5, 5, {kUp}, NULL, "abc\ndef", 1, 1},
        EditCase{"DownFromFirstLine", "abc\ndef", 2, 2, {kDown}, NULL, "abc\ndef", 6, 6},
        EditCase{"ReturnInsertsNewline", "ab", 1, 1, {kReturn}, NULL, "a\nb", 2, 2},
        EditCase{"CommandASelectsAll", "abc", 1, 1, {kSelectAll}, NULL, "abc", 0, 3}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(TextViewTest, ClickPlacesCaretAndDragSelects) {
    TextViewFixture fixture;
    fixture.Set("hello world", 0, 0);
    headless::Click(fixture.ScreenPointAt(4));
    fixture.Idle();
    EXPECT_EQ(fixture.Selection(), std::make_pair(4, 4));

    // The drag runs backwards, from 8 to 2, yet the selection is reported in order as (2, 8). The
    // wait after each step makes the view see the press before the move and the move before the
    // release.
    headless::MoveMouse(fixture.ScreenPointAt(8));
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    fixture.Idle();
    headless::MoveMouse(fixture.ScreenPointAt(2));
    fixture.Idle();
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    fixture.Idle();
    EXPECT_EQ(fixture.Selection(), std::make_pair(2, 8));
}

TEST(TextViewTest, DoubleClickSelectsWord) {
    TextViewFixture fixture;
    fixture.Set("hello world again", 0, 0);
    // The last argument is the click count. Offset 8 falls inside "world", which covers 6 to 11,
    // and the spaces around it stay unselected.
    headless::Click(fixture.ScreenPointAt(8), B_PRIMARY_MOUSE_BUTTON, 2);
    fixture.Idle();
    EXPECT_EQ(fixture.Selection(), std::make_pair(6, 11));
}

TEST(TextViewTest, DisallowedCharactersAreRefusedWhenTypedOrPasted) {
    TextViewFixture fixture;
    // DisallowChar takes a code point, not a byte: 0xE9 stands for the two bytes C3 A9 in the
    // typed and pasted text.
    fixture.window.Locked([&] {
        fixture.view->DisallowChar('/');
        fixture.view->DisallowChar(0xE9); // é
    });
    // The literal is split because a hex escape takes in every hex digit after it; "\xA9c" would
    // be read as one escape.
    fixture.Type("a/b\xC3\xA9"
                 "c");
    EXPECT_EQ(fixture.Text(), "abc");

    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    clipboard.Clear();
    const char pasted[] = "/x/\xC3\xA9y";
    // The size leaves out the terminating zero, which would otherwise be pasted as a character. Of
    // "/x/\xC3\xA9y" only "xy" gets through, and it lands at the caret behind "abc".
    clipboard.Data()->AddData("text/plain", B_MIME_TYPE, pasted, sizeof(pasted) - 1);
    ASSERT_EQ(clipboard.Commit(), B_OK);
    // The clipboard is unlocked before the paste, which runs in the window's thread and needs the
    // clipboard for itself.
    clipboard.Unlock();
    fixture.Press(Key{"v", B_COMMAND_KEY});
    EXPECT_EQ(fixture.Text(), "abcxy");

    // A disallowed key over a selection leaves the selection alone.
    fixture.Set("abc", 0, 3);
    fixture.Type("/");
    EXPECT_EQ(fixture.Text(), "abc");
}

TEST(TextViewTest, MaxBytesCutsAtCharacterBoundary) {
    TextViewFixture fixture;
    // The first character takes 2 of the 3 bytes and the second would make 4, so it is refused
    // whole instead of being cut in half. After that "a" fills the third byte and "b" no longer
    // fits.
    fixture.window.Locked([&] { fixture.view->SetMaxBytes(3); });
    fixture.Type("\xC3\xA9\xC3\xA9");
    EXPECT_EQ(fixture.Text(), "\xC3\xA9");
    fixture.Type("ab");
    EXPECT_EQ(fixture.Text(), "\xC3\xA9"
                              "a");
}

TEST(TextViewTest, HiddenTypingShowsBulletsAndRefusesCopy) {
    TextViewFixture fixture;
    fixture.window.Locked([&] { fixture.view->HideTyping(true); });
    fixture.Type("secret");
    EXPECT_EQ(fixture.Text(), "secret");
    float width = 0;
    fixture.window.Locked([&] { width = fixture.view->LineWidth(0); });
    // The line must be as wide as six bullets, one for each letter of "secret", while Text() still
    // returns the real letters.
    EXPECT_FLOAT_EQ(width, be_plain_font->StringWidth("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                                                      "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"));

    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    clipboard.Clear();
    // "before" is a marker: had the copy or the cut reached the clipboard, it would be gone. The
    // cut must leave the text in place as well.
    clipboard.Data()->AddData("text/plain", B_MIME_TYPE, "before", 6);
    ASSERT_EQ(clipboard.Commit(), B_OK);
    clipboard.Unlock();
    fixture.Press(kSelectAll);
    fixture.Press(Key{"c", B_COMMAND_KEY});
    fixture.Press(Key{"x", B_COMMAND_KEY});
    EXPECT_EQ(fixture.Text(), "secret");
    ASSERT_TRUE(clipboard.Lock());
    const void* data = NULL;
    ssize_t size = 0;
    ASSERT_EQ(clipboard.Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    // The data belongs to the clipboard's message, so it is copied into a string before the
    // unlock, with its size given because no terminating zero was stored.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "before");
    clipboard.Unlock();
}

TEST(TextViewTest, WordWrapBreaksAfterSpacesWithinTheTextRect) {
    // The view is narrow, so that the sentence has to wrap.
    TextViewFixture fixture(BRect(10, 10, 109, 109));
    fixture.window.Locked([&] {
        BTextView* view = fixture.view;
        view->SetText("one two three four five six seven eight nine ten");
        // At least three lines are required, so the loop below checks two breaks or more and
        // cannot pass by doing nothing.
        ASSERT_GT(view->CountLines(), 2);
        for (int32 line = 1; line < view->CountLines(); line++) {
            // The byte before a line's start is the last one of the line above, so a space stays
            // with the line it ends and does not begin the next.
            const int32 start = view->OffsetAt(line);
            EXPECT_EQ(view->ByteAt(start - 1), ' ') << "line " << line;
        }
        for (int32 line = 0; line < view->CountLines(); line++) {
            // Trailing spaces may hang past the edge; the words fit.
            EXPECT_LE(view->LineWidth(line),
                      view->TextRect().Width() + be_plain_font->StringWidth(" "));
        }
        view->SetWordWrap(false);
        EXPECT_EQ(view->CountLines(), 1);
        // A newline always starts a line; a text that ends with one has an
        // empty last line.
        view->SetText("a\nb\n");
        // The lines of "a\nb\n" start at 0, 2 and 4. The text is 4 bytes long, so the third line
        // starts at its very end and is empty.
        EXPECT_EQ(view->CountLines(), 3);
        EXPECT_EQ(view->OffsetAt(2), 4);
    });
}

TEST(TextViewTest, AlignmentMovesLines) {
    TextViewFixture fixture;
    fixture.window.Locked([&] {
        BTextView* view = fixture.view;
        view->SetText("abc");
        // room is the width left beside the line. Centring puts half of it before the text and
        // right alignment all of it, rounded down to a whole pixel. The comparison with x works
        // because the fixture's text rectangle starts at 0.
        const float room = view->TextRect().Width() - view->LineWidth(0);
        view->SetAlignment(B_ALIGN_CENTER);
        EXPECT_FLOAT_EQ(view->PointAt(0).x, std::floor(room / 2));
        view->SetAlignment(B_ALIGN_RIGHT);
        EXPECT_FLOAT_EQ(view->PointAt(0).x, std::floor(room));
    });
}

TEST(TextViewTest, ResizableViewFollowsItsText) {
    TextViewFixture fixture;
    fixture.window.Locked([&] {
        BTextView* view = fixture.view;
        view->MakeResizable(true);
        view->SetText("a somewhat longer name.txt");
        const float wide = view->Bounds().Width();
        // The view is a little wider than its line; the tolerance of one pixel allows for
        // rounding. It grows instead of wrapping, so the line count stays at 1, and a shorter text
        // makes it shrink again.
        EXPECT_NEAR(wide, view->LineWidth(0) + 3, 1.0f);
        EXPECT_EQ(view->CountLines(), 1);
        view->SetText("a");
        EXPECT_LT(view->Bounds().Width(), wide);
    });
}

TEST(TextViewTest, TypingPastTheRightEdgeScrollsToTheCaret) {
    TextViewFixture fixture(BRect(10, 10, 69, 29));
    // Without word wrap the line runs on past the edge; with it the text would break into lines
    // and there would be no reason to scroll sideways.
    fixture.window.Locked([&] { fixture.view->SetWordWrap(false); });
    fixture.Type("a rather long line of text that cannot fit");
    fixture.window.Locked([&] {
        BTextView* view = fixture.view;
        const BRect bounds = view->Bounds();
        // Scrolling moves the bounds, so a left edge above 0 shows that the view has scrolled.
        // PointAt uses the same coordinates, so the caret can be tested against the bounds
        // directly, one pixel down to be inside its line.
        EXPECT_GT(bounds.left, 0);
        const BPoint caret = view->PointAt(view->TextLength());
        EXPECT_TRUE(bounds.Contains(BPoint(caret.x, caret.y + 1)));
    });
    fixture.Press(kHome);
    fixture.window.Locked([&] { EXPECT_EQ(fixture.view->Bounds().left, 0); });
}

TEST(TextViewTest, NotEditableViewStillSelectsAndCopies) {
    TextViewFixture fixture;
    fixture.window.Locked([&] { fixture.view->MakeEditable(false); });
    // SetText still works on a view that is not editable; it is the typing that is refused. Select
    // all then covers the 9 bytes of "read only".
    fixture.Set("read only", 0, 0);
    fixture.Type("xyz");
    EXPECT_EQ(fixture.Text(), "read only");
    fixture.Press(kSelectAll);
    EXPECT_EQ(fixture.Selection(), std::make_pair(0, 9));
}

// The caret is drawn while the view has the focus and blinks with pulses
// (called here by hand, with the window's own pulse stopped).
TEST(TextViewTest, CaretBlinksWithPulses) {
    TextViewFixture fixture;
    // A pulse from the window's timer would flip the caret between two checks, so the calls to
    // Pulse below must be the only ones.
    fixture.window.Locked([&] { fixture.window->SetPulseRate(0); });
    fixture.Set("ab", 1, 1);
    fixture.window.Sync();
    BPoint caret;
    fixture.window.Locked([&] {
        // The view is a direct child of the window, so its parent's coordinates are those of
        // Pixel. Three pixels down puts the probe inside the caret instead of at its top end.
        caret = fixture.view->ConvertToParent(fixture.view->PointAt(1));
        caret.y += 3;
    });
    const int32 x = static_cast<int32>(caret.x);
    const int32 y = static_cast<int32>(caret.y);
    const rgb_color white = ui_color(B_DOCUMENT_BACKGROUND_COLOR);
    EXPECT_FALSE(SameColor(fixture.window.Pixel(x, y), white));
    // The caret starts out visible, the first pulse hides it and the second brings it back. Sync
    // comes before each reading so that the pixel shows the finished drawing.
    fixture.window.Locked([&] { fixture.view->Pulse(); });
    fixture.window.Sync();
    EXPECT_TRUE(SameColor(fixture.window.Pixel(x, y), white));
    fixture.window.Locked([&] { fixture.view->Pulse(); });
    fixture.window.Sync();
    EXPECT_FALSE(SameColor(fixture.window.Pixel(x, y), white));
    // Without the focus there is no caret.
    fixture.window.Locked([&] { fixture.view->MakeFocus(false); });
    fixture.window.Sync();
    EXPECT_TRUE(SameColor(fixture.window.Pixel(x, y), white));
}

// The clipboard as a user of two programs sees it: what is copied here is
// on the desktop's clipboard, and what another program copied pastes here.
TEST(TextViewTest, ClipboardRoundTripThroughTheDesktop) {
    TextViewFixture fixture;
    BPrivate::DisplayServer& server = BPrivate::DisplayServer::Default();
    // "/home/" is 6 bytes and the whole path 19, so the selection is "user/file.txt".
    fixture.Set("/home/user/file.txt", 6, 19);
    fixture.Press(Key{"c", B_COMMAND_KEY});
    std::string desktop;
    ASSERT_EQ(server.GetClipboardText(&desktop), B_OK);
    EXPECT_EQ(desktop, "user/file.txt");

    // The text is set on the server directly, past BClipboard, as another program would do it. The
    // view is emptied next, so what it holds afterwards can only come from the paste.
    ASSERT_EQ(server.SetClipboardText("/tmp/other \xE2\x9C\x93"), B_OK);
    fixture.Set("", 0, 0);
    fixture.Press(Key{"v", B_COMMAND_KEY});
    EXPECT_EQ(fixture.Text(), "/tmp/other \xE2\x9C\x93");

    // Cut takes the text away and leaves it on the desktop.
    fixture.Set("cut me", 0, 3);
    fixture.Press(Key{"x", B_COMMAND_KEY});
    EXPECT_EQ(fixture.Text(), " me");
    ASSERT_EQ(server.GetClipboardText(&desktop), B_OK);
    EXPECT_EQ(desktop, "cut");
}

TEST(TextViewTest, ClipboardKeepsOwnContentUntilTheDesktopChanges) {
    BPrivate::DisplayServer& server = BPrivate::DisplayServer::Default();
    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    clipboard.Clear();
    clipboard.Data()->AddData("text/plain", B_MIME_TYPE, "name", 4);
    // The desktop's clipboard takes plain text, so "extra" exists only in the clipboard's own
    // message. Finding it after locking again shows that the message was kept and not rebuilt from
    // the desktop's text.
    clipboard.Data()->AddString("extra", "kept");
    ASSERT_EQ(clipboard.Commit(), B_OK);
    clipboard.Unlock();

    ASSERT_TRUE(clipboard.Lock());
    EXPECT_TRUE(clipboard.Data()->HasString("extra"));
    clipboard.Unlock();

    ASSERT_EQ(server.SetClipboardText("from elsewhere"), B_OK);
    ASSERT_TRUE(clipboard.Lock());
    // Once the desktop's text differs, the old message is replaced as a whole: "extra" goes
    // together with "name", so the fields cannot be a mix of two sources.
    EXPECT_FALSE(clipboard.Data()->HasString("extra"));
    const void* data = NULL;
    ssize_t size = 0;
    ASSERT_EQ(clipboard.Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "from elsewhere");
    clipboard.Unlock();
}

} // namespace
