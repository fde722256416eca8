/*
 * Runs a live window on a headless display for the column list tests and supplies rows that record
 * what is drawn and count comparisons. Views are added to a ShownWindow before or after Show;
 * later access goes through its lock, and Sync lets pending messages and drawing finish before a
 * test reads pixels. KeyRow orders by one string per column, through Compare or a sort key.
 */
#include "ColumnListFixture.h"

#include <Bitmap.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

namespace column_list_test {

namespace headless = BPrivate::headless;

ShownWindow::ShownWindow(BRect frame)
    : fWindow(new BWindow(frame, "column list test", B_TITLED_WINDOW, 0)) {}

// Quit needs the looper locked. Until the first Show the creating thread still holds that lock, so
// only a shown window is locked here.
ShownWindow::~ShownWindow() {
    if (fShown) {
        fWindow->Lock();
        fWindow->Quit();
    } else
        fWindow->Quit();
}

void ShownWindow::Add(BView* view) {
    if (fShown) {
        Locked([&] { fWindow->AddChild(view); });
        return;
    }
    fWindow->AddChild(view);
}

void ShownWindow::Show() {
    fWindow->Show();
    fShown = true;
    Sync();
}

void ShownWindow::Sync() {
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    // The reply comes only after the window thread has handled the messages queued earlier, so
    // Sync must not run with the window locked. The second idle wait covers drawing those messages
    // caused.
    BMessage ping('tsyn');
    BMessage reply;
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
}

void ShownWindow::Locked(const std::function<void()>& work) {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

rgb_color ShownWindow::Pixel(BPoint where) {
    BRect frame;
    Locked([&] { frame = fWindow->Frame(); });
    BBitmap pixels(BRect(0, 0, frame.Width(), frame.Height()), B_RGB32);
    if (headless::ReadWindowPixels(fWindow, &pixels) != B_OK)
        return make_color(0, 0, 0, 0);
    const auto x = static_cast<int32>(where.x);
    const auto y = static_cast<int32>(where.y);
    if (x < 0 || y < 0 || x >= pixels.PixelWidth() || y >= pixels.PixelHeight())
        return make_color(0, 0, 0, 0);
    // B_RGB32 stores blue, green, red, then a spare byte. With 400 bytes per row, pixel (3, 2)
    // starts at 2 * 400 + 4 * 3 = 812.
    const uint8* p = static_cast<const uint8*>(pixels.Bits()) + y * pixels.BytesPerRow() + 4 * x;
    return make_color(p[2], p[1], p[0]);
}

BPoint ShownWindow::ToScreen(BView* view, BPoint where) {
    BPoint screen;
    Locked([&] { screen = view->ConvertToScreen(where); });
    return screen;
}

bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout) {
    const bigtime_t end = system_time() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (system_time() > end)
            return false;
        snooze(5000);
    }
    return true;
}

bool SameColor(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

int KeyRow::comparisons = 0;

KeyRow::KeyRow(std::string name, std::string key1, std::string key2, uint32 level, bool expanded)
    : KColumnListItem(level, expanded), name(std::move(name)), key1(std::move(key1)),
      key2(std::move(key2)) {}

void KeyRow::DrawCell(uint32 visibleIndex, KColumn* column, BView*, BRect cell, bool) {
    if (log != nullptr)
        log->push_back(DrawnCell{name, visibleIndex, column->Name(), cell});
}

const std::string& KeyRow::Key(const KColumn* column) const {
    // Static, so the returned reference, and a sort key viewing it, stays valid.
    static const std::string none;
    if (column == nullptr)
        return none;
    if (column->ID() == kKey1)
        return key1;
    if (column->ID() == kKey2)
        return key2;
    return none;
}

int32 KeyRow::Compare(KColumn* column, const BListItem* other) const {
    ++comparisons;
    const auto* row = dynamic_cast<const KeyRow*>(other);
    if (row == nullptr)
        return 0;
    // Byte order with a shorter prefix first ("a" before "ab"), as GetSortKey's contract requires.
    return Key(column).compare(row->Key(column));
}

bool KeyRow::GetSortKey(KColumn* column, std::string_view* key) const {
    if (!offersKey)
        return false;
    *key = Key(column);
    return true;
}

KColumn* MakeColumn(const char* title, uint32 id, float width, int32 flags, int32 actions,
                    bool visible, alignment align) {
    return new KColumn(title, id, width, flags, actions, align, visible);
}

// Each outline level adds a dot: row a with child b gives "a .b".
std::string Names(const std::vector<BListItem*>& rows) {
    std::string out;
    for (const BListItem* item : rows) {
        if (!out.empty())
            out += ' ';
        out += std::string(item->OutlineLevel(), '.');
        if (const auto* row = dynamic_cast<const KeyRow*>(item))
            out += row->name;
        else
            out += '?';
    }
    return out;
}

} // namespace column_list_test
