// Files dragged out of our windows on a real X display (run under xvfb-run)
// reach another program through XDND: a small X client of the test's own,
// next to our window, takes drops; the pointer is real X input through
// xdotool. Without a display only the URI list is checked.
#include "SdlInputSupport.h"
#include "ServerFixture.h"
#include "ViewFixture.h"

#include <Entry.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <private/interface/HeadlessDisplay.h>

#include <DisplayServer.h>
#include <ServerCore.h>
#include <XdndSource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

using BPrivate::DisplayServer;
using BPrivate::XdndSource;

namespace {

using sdl_input::kWait;
using sdl_input::kWantsSdl;
using sdl_input::WaitUntil;
using sdl_input::Xdotool;

bool MoveTo(int x, int y) {
    return Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

// Another program's window at a place of the screen, on a connection of its
// own; when aware, it takes drops as an XDND target (version 5) that accepts
// copies, fetches "text/uri-list" on the drop and finishes. Proxied, its
// XdndProxy names a hidden window that hears the messages for it. What it
// heard is kept as words: "enter", "position", "leave", "drop", "finished".
class XdndClient {
public:
    enum Kind { kPlain, kTakesDrops, kProxied };

    XdndClient(int x, int y, int width, int height, Kind kind) {
        fDisplay = XOpenDisplay(nullptr);
        if (fDisplay == nullptr)
            return;
        const char* names[] = {"XdndAware",     "XdndEnter",      "XdndPosition",   "XdndStatus",
                               "XdndLeave",     "XdndDrop",       "XdndFinished",   "XdndSelection",
                               "text/uri-list", "XdndActionCopy", "CLIENT_DROPPED", "XdndProxy"};
        XInternAtoms(fDisplay, const_cast<char**>(names), int(std::size(names)), False, fAtoms);
        fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), x, y, unsigned(width),
                                      unsigned(height), 0, 0, 0x808080);
        fHears = fWindow;
        if (kind == kProxied) {
            fHears =
                XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
            for (Window window : {fWindow, fHears})
                XChangeProperty(fDisplay, window, fAtoms[kProxy], XA_WINDOW, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&fHears), 1);
        }
        if (kind != kPlain) {
            const Atom version = 5;
            XChangeProperty(fDisplay, fHears, fAtoms[kAware], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&version), 1);
        }
        XMapWindow(fDisplay, fWindow);
        XSync(fDisplay, False);
        fThread = std::thread([this] { Serve(); });
    }

    ~XdndClient() {
        fQuit = true;
        if (fThread.joinable())
            fThread.join();
        if (fDisplay != nullptr) {
            if (fHears != fWindow)
                XDestroyWindow(fDisplay, fHears);
            XDestroyWindow(fDisplay, fWindow);
            XCloseDisplay(fDisplay);
        }
    }

    bool IsOpen() const { return fDisplay != nullptr; }

    std::vector<std::string> Heard() const {
        std::lock_guard<std::mutex> lock(fMutex);
        return fHeard;
    }
    bool HeardWord(const std::string& word) const {
        const auto heard = Heard();
        return std::find(heard.begin(), heard.end(), word) != heard.end();
    }
    std::string Data() const {
        std::lock_guard<std::mutex> lock(fMutex);
        return fData;
    }
    // The types XdndEnter named, and the version it spoke.
    std::vector<std::string> Types() const {
        std::lock_guard<std::mutex> lock(fMutex);
        return fTypes;
    }
    long Version() const {
        std::lock_guard<std::mutex> lock(fMutex);
        return fVersion;
    }

private:
    enum {
        kAware,
        kEnter,
        kPosition,
        kStatus,
        kLeave,
        kDrop,
        kFinished,
        kSelection,
        kUriList,
        kCopy,
        kProperty,
        kProxy,
        kAtomCount
    };

    void Note(const std::string& word) {
        std::lock_guard<std::mutex> lock(fMutex);
        fHeard.push_back(word);
    }

    // Our window goes first in every message; data holds the rest.
    void Send(Window to, Atom type, const std::vector<long>& data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = to;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(fWindow);
        std::copy(data.begin(), data.end(), event.xclient.data.l + 1);
        XSendEvent(fDisplay, to, False, NoEventMask, &event);
        // Seen by the server before the test goes on.
        XSync(fDisplay, False);
    }

    void Serve() {
        while (!fQuit) {
            if (XPending(fDisplay) == 0) {
                usleep(2000);
                continue;
            }
            XEvent event;
            XNextEvent(fDisplay, &event);
            if (event.type == SelectionNotify) {
                std::string data;
                if (event.xselection.property != None) {
                    Atom type = None;
                    int format = 0;
                    unsigned long count = 0, after = 0;
                    unsigned char* bytes = nullptr;
                    XGetWindowProperty(fDisplay, fWindow, fAtoms[kProperty], 0, 1 << 20, True,
                                       AnyPropertyType, &type, &format, &count, &after, &bytes);
                    if (bytes != nullptr) {
                        data.assign(reinterpret_cast<const char*>(bytes), count);
                        XFree(bytes);
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(fMutex);
                    fData = data;
                }
                // Accepted (bit 0) and the action done.
                Send(fSource, fAtoms[kFinished], {data.empty() ? 0 : 1, long(fAtoms[kCopy])});
                Note("finished");
                continue;
            }
            if (event.type != ClientMessage)
                continue;
            const XClientMessageEvent& message = event.xclient;
            const Atom type = message.message_type;
            // Every message names the window under the pointer, even
            // when it came to the proxy.
            if (message.window != fWindow)
                Note("misnamed");
            if (type == fAtoms[kEnter]) {
                fSource = Window(message.data.l[0]);
                std::lock_guard<std::mutex> lock(fMutex);
                fVersion = message.data.l[1] >> 24;
                fTypes.clear();
                for (int i = 2; i < 5; i++) {
                    if (message.data.l[i] == 0)
                        continue;
                    char* name = XGetAtomName(fDisplay, Atom(message.data.l[i]));
                    fTypes.emplace_back(name != nullptr ? name : "");
                    if (name != nullptr)
                        XFree(name);
                }
                fHeard.push_back("enter");
            } else if (type == fAtoms[kPosition]) {
                Note("position");
                // Accepted (bit 0), no rectangle, a copy.
                Send(fSource, fAtoms[kStatus], {1, 0, 0, long(fAtoms[kCopy])});
            } else if (type == fAtoms[kLeave]) {
                Note("leave");
            } else if (type == fAtoms[kDrop]) {
                Note("drop");
                XConvertSelection(fDisplay, fAtoms[kSelection], fAtoms[kUriList], fAtoms[kProperty],
                                  fWindow, Time(message.data.l[2]));
                XFlush(fDisplay);
            }
        }
    }

    Display* fDisplay = nullptr; // owned
    Window fWindow = 0;
    Window fHears = 0; // where the messages come: fWindow or its proxy
    Window fSource = 0;
    Atom fAtoms[kAtomCount] = {};
    std::thread fThread;
    std::atomic<bool> fQuit{false};
    mutable std::mutex fMutex;
    std::vector<std::string> fHeard;
    std::vector<std::string> fTypes;
    long fVersion = 0;
    std::string fData;
};

// Our window at the left of the screen: a press in it drags three files out
// (one plain name, one with a space, one in UTF-8) with DragMessage.
class ServerSdlXdnd : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kWantsSdl;
        if (const char* reason = server_test::sdl_unavailable())
            GTEST_SKIP() << reason;
        if (!Xdotool({"version"}))
            GTEST_SKIP() << "xdotool is not installed";
        char folder[] = "/tmp/xdnd-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        for (const char* leaf : {"plain.txt", "a file.txt", "caf\xc3\xa9 \xe2\x9c\x93.txt"}) {
            const std::string path = fFolder + "/" + leaf;
            BFile file(path.c_str(), B_CREATE_FILE | B_WRITE_ONLY);
            ASSERT_EQ(file.InitCheck(), B_OK) << path;
            fPaths.push_back(path);
        }

        fWindow = std::make_unique<view_test::TestWindow>(BRect(40, 60, 239, 209));
        fView = new view_test::RecordingView(BRect(0, 0, 199, 149), "source", &fLog);
        fView->handled = {B_SIMPLE_DATA};
        fView->mouseDown = [this](BView* view, BPoint) {
            BMessage drag(B_SIMPLE_DATA);
            for (const std::string& path : fPaths) {
                entry_ref ref;
                if (get_ref_for_path(path.c_str(), &ref) == B_OK)
                    drag.AddRef("refs", &ref);
            }
            view->DragMessage(&drag, BRect(0, 0, 19, 19));
        };
        fWindow->Locked([this] { fWindow->Get()->AddChild(fView); });
        fWindow->Show();
    }

    void TearDown() override {
        Xdotool({"mouseup", "1"});
        fWindow.reset();
        for (const std::string& path : fPaths)
            unlink(path.c_str());
        if (!fFolder.empty())
            rmdir(fFolder.c_str());
    }

    // Presses in our window and waits until the drag is under way.
    void StartDrag() {
        ASSERT_TRUE(MoveTo(100, 120));
        ASSERT_TRUE(Xdotool({"mousedown", "1"}));
        ASSERT_TRUE(WaitUntil([] { return DisplayServer::Default().Core().IsDragging(); }));
    }

    static bool Dragging() { return DisplayServer::Default().Core().IsDragging(); }

    std::string fFolder;
    std::vector<std::string> fPaths;
    view_test::EventLog fLog;
    std::unique_ptr<view_test::TestWindow> fWindow;
    view_test::RecordingView* fView = nullptr; // owned by the window
};

} // namespace

TEST(XdndSourceUriList, PathsArePercentEncodedOneLineEach) {
    const struct {
        std::vector<std::string> paths;
        std::string list;
    } cases[] = {
        {{}, ""},
        {{"/"}, "file:///\r\n"},
        {{"/home/ann/notes-2.txt"}, "file:///home/ann/notes-2.txt\r\n"},
        {{"/a b/c~d_e.f"}, "file:///a%20b/c~d_e.f\r\n"},
        {{"/caf\xc3\xa9"}, "file:///caf%C3%A9\r\n"},
        {{"/100%#?&+=;:@!'()*,$[]"},
         "file:///100%25%23%3F%26%2B%3D%3B%3A%40%21%27%28%29%2A%2C%24%5B%5D\r\n"},
        {{"/line\r\nbreak", "/tab\there"}, "file:///line%0D%0Abreak\r\nfile:///tab%09here\r\n"},
        {{"/\xff\x01"}, "file:///%FF%01\r\n"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(XdndSource::UriList(each.paths), each.list);
}

TEST_F(ServerSdlXdnd, ADropOnAnotherProgramGivesItTheUriList) {
    XdndClient client(400, 60, 200, 150, XdndClient::kTakesDrops);
    ASSERT_TRUE(client.IsOpen());
    StartDrag();

    ASSERT_TRUE(MoveTo(480, 120));
    ASSERT_TRUE(WaitUntil([&] { return client.HeardWord("position"); }));
    ASSERT_TRUE(MoveTo(500, 140));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return client.HeardWord("finished"); }));

    const auto heard = client.Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "enter");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "drop"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "leave"), 0);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "misnamed"), 0);
    EXPECT_EQ(client.Version(), 5);
    EXPECT_EQ(client.Types(), std::vector<std::string>{"text/uri-list"});
    const std::string expected = "file://" + fFolder + "/plain.txt\r\nfile://" + fFolder +
                                 "/a%20file.txt\r\nfile://" + fFolder +
                                 "/caf%C3%A9%20%E2%9C%93.txt\r\n";
    EXPECT_EQ(client.Data(), expected);
    EXPECT_FALSE(Dragging());
    // Nothing landed in our own window.
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kWait), B_OK);
    EXPECT_TRUE(fLog.Matching("source:Message").empty());
}

// The aware window takes its drops through a proxy.
TEST_F(ServerSdlXdnd, ADropOnAWindowThatTakesNoDropsDoesNothing) {
    XdndClient plain(400, 60, 200, 150, XdndClient::kPlain);
    XdndClient aware(400, 300, 200, 150, XdndClient::kProxied);
    ASSERT_TRUE(plain.IsOpen() && aware.IsOpen());
    StartDrag();
    ASSERT_TRUE(MoveTo(480, 120));
    ASSERT_TRUE(MoveTo(500, 130));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(WaitUntil([] { return !Dragging(); }));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kWait), B_OK);
    EXPECT_TRUE(plain.Heard().empty());
    EXPECT_TRUE(aware.Heard().empty());
    EXPECT_TRUE(fLog.Matching("source:Message").empty());

    // Our state is clean: the next drag reaches the aware window whole.
    StartDrag();
    ASSERT_TRUE(MoveTo(480, 360));
    ASSERT_TRUE(WaitUntil([&] { return aware.HeardWord("position"); }));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return aware.HeardWord("finished"); }));
    EXPECT_EQ(aware.Data().substr(0, 7), "file://");
    EXPECT_FALSE(aware.HeardWord("misnamed"));
    EXPECT_TRUE(plain.Heard().empty());
}

TEST_F(ServerSdlXdnd, EscapeTakesTheOfferBackAndBackOverOurWindowTheDragGoesOn) {
    XdndClient client(400, 60, 200, 150, XdndClient::kTakesDrops);
    ASSERT_TRUE(client.IsOpen());

    // Out and back: the client hears the drag leave, and the drop lands in
    // our own window.
    StartDrag();
    ASSERT_TRUE(MoveTo(480, 120));
    ASSERT_TRUE(WaitUntil([&] { return client.HeardWord("position"); }));
    ASSERT_TRUE(MoveTo(120, 130));
    ASSERT_TRUE(WaitUntil([&] { return client.HeardWord("leave"); }));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return !fLog.Matching("source:Message").empty(); }));
    EXPECT_FALSE(client.HeardWord("drop"));

    // Out again, and Escape: the client hears it leave, and the release
    // drops nothing anywhere.
    fLog.Clear();
    StartDrag();
    ASSERT_TRUE(MoveTo(480, 120));
    ASSERT_TRUE(WaitUntil([&] {
        const auto heard = client.Heard();
        return std::count(heard.begin(), heard.end(), "enter") == 2 && heard.back() == "position";
    }));
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(WaitUntil([&] {
        const auto heard = client.Heard();
        return std::count(heard.begin(), heard.end(), "leave") == 2;
    }));
    EXPECT_FALSE(Dragging());
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_EQ(BPrivate::headless::WaitForIdle(kWait), B_OK);
    EXPECT_FALSE(client.HeardWord("drop"));
    EXPECT_TRUE(fLog.Matching("source:Message").empty());
}
