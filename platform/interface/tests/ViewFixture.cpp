/*
 * Turns window and view callbacks into short text entries, such as "name:Draw", in a mutex-guarded
 * log that the test thread reads back as copies. TestWindow drives a BWindow from the test thread:
 * Post queues a message, and Sync waits for an answer to a ping queued after it. A test therefore
 * posts, syncs and then reads the log, since before the sync the hooks may not have run.
 * MouseMessage and KeyMessage build the input that Post sends.
 */
#include "ViewFixture.h"

#include <InterfaceDefs.h>
#include <Messenger.h>
#include <OS.h>

#include <WindowAccess.h>

#include <gtest/gtest.h>

namespace view_test {

void EventLog::Add(const std::string& entry) {
    std::lock_guard<std::mutex> guard(fMutex);
    fEntries.push_back(entry);
}

// Returns a copy made under the lock, so the caller can walk it while the window thread keeps
// adding entries.
std::vector<std::string> EventLog::Entries() const {
    std::lock_guard<std::mutex> guard(fMutex);
    return fEntries;
}

std::vector<std::string> EventLog::Matching(const std::string& prefix) const {
    std::lock_guard<std::mutex> guard(fMutex);
    std::vector<std::string> out;
    for (const std::string& entry : fEntries) {
        // An entry shorter than the prefix compares unequal, and an empty prefix matches every
        // entry.
        if (entry.compare(0, prefix.size(), prefix) == 0)
            out.push_back(entry);
    }
    return out;
}

void EventLog::Clear() {
    std::lock_guard<std::mutex> guard(fMutex);
    fEntries.clear();
}

std::string TransitName(uint32 transit) {
    switch (transit) {
    case B_ENTERED_VIEW:
        return "entered";
    case B_INSIDE_VIEW:
        return "inside";
    case B_EXITED_VIEW:
        return "exited";
    case B_OUTSIDE_VIEW:
        return "outside";
    default:
        return "?";
    }
}

namespace {

std::string PointText(BPoint point) {
    // The casts drop the fraction, so 12.9 is logged as "12" and expected strings need no
    // decimals.
    return std::to_string(static_cast<int>(point.x)) + "," +
           std::to_string(static_cast<int>(point.y));
}

} // namespace

RecordingView::RecordingView(BRect frame, const char* name, EventLog* log, uint32 resizingMode,
                             uint32 flags)
    : BView(frame, name, resizingMode, flags), fLog(log) {}

void RecordingView::AttachedToWindow() {
    fLog->Add(std::string(Name()) + ":AttachedToWindow");
}

void RecordingView::AllAttached() {
    fLog->Add(std::string(Name()) + ":AllAttached");
}

void RecordingView::DetachedFromWindow() {
    fLog->Add(std::string(Name()) + ":DetachedFromWindow");
}

void RecordingView::AllDetached() {
    fLog->Add(std::string(Name()) + ":AllDetached");
}

void RecordingView::Draw(BRect updateRect) {
    // The log's mutex does not cover this vector, so a test should read it after Sync or under the
    // window lock.
    updateRects.push_back(updateRect);
    fLog->Add(std::string(Name()) + ":Draw");
    if (fill.alpha != 0) {
        // The saved state keeps the fill colour from leaking into the draw callback, which then
        // paints over the fill.
        PushState();
        SetHighColor(fill);
        FillRect(updateRect);
        PopState();
    }
    if (draw)
        draw(this, updateRect);
}

void RecordingView::MouseDown(BPoint where) {
    fLog->Add(std::string(Name()) + ":MouseDown:" + PointText(where));
    if (mouseDown)
        mouseDown(this, where);
}

void RecordingView::MouseUp(BPoint where) {
    fLog->Add(std::string(Name()) + ":MouseUp:" + PointText(where));
}

void RecordingView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    // The position is left out, so moves with the same transit give the same text, for example
    // "name:MouseMoved:entered".
    std::string entry = std::string(Name()) + ":MouseMoved:" + TransitName(transit);
    if (dragMessage != NULL)
        entry += ":drag";
    (void)where;
    fLog->Add(entry);
}

void RecordingView::KeyDown(const char* bytes, int32 numBytes) {
    // The length is passed explicitly, so a key of several UTF-8 bytes is logged whole.
    fLog->Add(std::string(Name()) + ":KeyDown:" + std::string(bytes, numBytes));
    if (passKeysUp)
        BView::KeyDown(bytes, numBytes);
}

void RecordingView::FrameMoved(BPoint where) {
    fLog->Add(std::string(Name()) + ":FrameMoved:" + PointText(where));
}

void RecordingView::FrameResized(float width, float height) {
    fLog->Add(std::string(Name()) + ":FrameResized:" + PointText(BPoint(width, height)));
}

void RecordingView::Pulse() {
    fLog->Add(std::string(Name()) + ":Pulse");
}

void RecordingView::MessageReceived(BMessage* message) {
    for (uint32 what : handled) {
        if (message->what == what) {
            // The code is not part of the entry; returning here keeps a handled message from the
            // base class.
            fLog->Add(std::string(Name()) + ":Message");
            return;
        }
    }
    BView::MessageReceived(message);
}

TestWindow::TestWindow(BRect frame, uint32 flags, const char* title)
    : fWindow(new BWindow(frame, title, B_TITLED_WINDOW, flags)) {}

TestWindow::TestWindow(BWindow* window) : fWindow(window) {}

LoggingWindow::LoggingWindow(BRect frame, EventLog* log, uint32 flags)
    : BWindow(frame, "logging", B_TITLED_WINDOW, flags), fLog(log) {}

void LoggingWindow::MessageReceived(BMessage* message) {
    // The ping from Sync is kept out of the log but still goes to the base class like other
    // messages.
    if (message->what != 'tsyn')
        fLog->Add("window:Message");
    BWindow::MessageReceived(message);
}

bool LoggingWindow::QuitRequested() {
    fLog->Add("window:QuitRequested");
    return allowQuit;
}

void LoggingWindow::FrameMoved(BPoint where) {
    fLog->Add("window:FrameMoved:" + PointText(where));
}

void LoggingWindow::FrameResized(float width, float height) {
    fLog->Add("window:FrameResized:" + PointText(BPoint(width, height)));
}

void LoggingWindow::WindowActivated(bool active) {
    fLog->Add(std::string("window:WindowActivated:") + (active ? "1" : "0"));
}

TestWindow::~TestWindow() {
    // A valid thread id means the window's loop has started, and Quit must then be called with the
    // lock held. A window that was never shown is quit directly.
    if (fWindow->Thread() >= 0) {
        fWindow->Lock();
        fWindow->Quit();
    } else
        fWindow->Quit();
}

void TestWindow::Show() {
    fWindow->Show();
    Sync();
}

void TestWindow::Sync() {
    BMessage ping('tsyn');
    BMessage reply;
    // Both timeouts are in microseconds, so delivery and reply may take 20 seconds each. A failed
    // ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
}

void TestWindow::Locked(const std::function<void()>& work) {
    // If the lock fails, work is not run.
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

rgb_color TestWindow::Pixel(int32 x, int32 y) {
    rgb_color color = make_color(0, 0, 0, 0);
    Locked([&] { color = BPrivate::WindowAccess::PixelAt(fWindow, x, y); });
    return color;
}

void TestWindow::Post(const BMessage& message) {
    // PostMessage takes a non-const pointer, so the const argument is copied, which also lets
    // callers pass a temporary.
    BMessage copy(message);
    ASSERT_EQ(fWindow->PostMessage(&copy), B_OK);
}

BMessage MouseMessage(uint32 what, BPoint where, uint32 buttons, int32 transit) {
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where", where);
    message.AddPoint("be:screen_where", where);
    message.AddInt32("buttons", static_cast<int32>(buttons));
    message.AddInt32("modifiers", 0);
    if (what == B_MOUSE_DOWN)
        message.AddInt32("clicks", 1);
    // The transit argument is ignored for other codes, just as the click count is added only for a
    // press.
    if (what == B_MOUSE_MOVED)
        message.AddInt32("be:transit", transit);
    return message;
}

BMessage KeyMessage(const char* bytes, uint32 modifiers, int32 key) {
    BMessage message(B_KEY_DOWN);
    message.AddInt64("when", system_time());
    message.AddString("bytes", bytes);
    // Each byte gets its own "byte" entry: "ab" adds 97 and then 98, and an empty string adds
    // none.
    for (const char* at = bytes; *at != 0; ++at)
        message.AddInt8("byte", static_cast<int8>(*at));
    message.AddInt32("key", key);
    // Going through uint8 keeps high bytes positive: 0xC3 becomes 195, not -61.
    message.AddInt32("raw_char", static_cast<uint8>(bytes[0]));
    message.AddInt32("modifiers", static_cast<int32>(modifiers));
    return message;
}

// Alpha is not compared.
bool SameColor(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace view_test
