// A host program built on the kits alone that loads the browser library as an
// add-on: both must share one copy of every kit, so the browser sees the
// host's application object. The host runs its own application, as a file
// manager would, and calls the add-on entry process_refs on a thread of its
// own while the test plays the user who closes the browser's windows.
#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <OutlineListView.h>
#include <Path.h>
#include <View.h>
#include <Window.h>
#include <image.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ProcessRefs = void (*)(entry_ref, BMessage*, void*);

// How long the test waits for the browser before it fails.
constexpr bigtime_t kDeadline = 30000000;
constexpr bigtime_t kPollStep = 5000;

bool holds(const void* start, int32 size, const void* address) {
    const auto begin = reinterpret_cast<uintptr_t>(start);
    const auto at = reinterpret_cast<uintptr_t>(address);
    return at >= begin && at - begin < static_cast<uintptr_t>(size);
}

// The path of the loaded object whose text or data holds address.
std::string image_holding(const void* address) {
    int32 cookie = 0;
    image_info info;
    while (get_next_image_info(0, &cookie, &info) == B_OK) {
        if (holds(info.text, info.text_size, address) || holds(info.data, info.data_size, address))
            return info.name;
    }
    return "";
}

// Loads the browser library for one scope.
struct BrowserImage {
    BrowserImage() : id(load_add_on(CORVANE_BROWSER_PATH)) {}
    ~BrowserImage() {
        if (id >= 0)
            unload_add_on(id);
    }
    ProcessRefs Entry() const {
        void* entry = nullptr;
        if (id < 0 || get_image_symbol(id, "process_refs", B_SYMBOL_TYPE_TEXT, &entry) != B_OK)
            return nullptr;
        return reinterpret_cast<ProcessRefs>(entry);
    }
    image_id id;
};

// Polls until done() holds; false when the deadline passes first.
bool wait_until(const std::function<bool()>& done) {
    const bigtime_t end = system_time() + kDeadline;
    while (!done()) {
        if (system_time() > end)
            return false;
        snooze(kPollStep);
    }
    return true;
}

bool thread_ended(thread_id thread) {
    thread_info info;
    return get_thread_info(thread, &info) != B_OK;
}

// What the test reads of one browser window, under the window's lock.
struct BrowserWindow {
    BMessenger messenger;
    thread_id thread = -1;
    std::string title;
    BRect frame;
    bool quitItem = false;
    bool quitShortcut = false;
    std::string shownPane; // the marked item of the View menu
};

// The first menu bar in the view tree under view.
BMenuBar* find_menu_bar(BView* view) {
    if (auto* bar = dynamic_cast<BMenuBar*>(view); bar != nullptr)
        return bar;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (BMenuBar* bar = find_menu_bar(view->ChildAt(i)); bar != nullptr)
            return bar;
    }
    return nullptr;
}

BMenuBar* menu_bar_of(BWindow* window) {
    for (int32 i = 0; i < window->CountChildren(); i++) {
        if (BMenuBar* bar = find_menu_bar(window->ChildAt(i)); bar != nullptr)
            return bar;
    }
    return nullptr;
}

// The windows with a browser's File menu, in the order they were made.
std::vector<BrowserWindow> browser_windows() {
    std::vector<BrowserWindow> found;
    if (be_app == nullptr)
        return found;
    for (int32 i = 0; i < be_app->CountWindows(); i++) {
        BWindow* window = be_app->WindowAt(i);
        if (window == nullptr || !window->Lock())
            continue;
        BMenuBar* bar = menu_bar_of(window);
        BMenuItem* file = bar != nullptr ? bar->FindItem("File") : nullptr;
        if (file != nullptr && file->Submenu() != nullptr) {
            BrowserWindow shown;
            shown.messenger = BMessenger(window);
            shown.thread = window->Thread();
            shown.title = window->Title() != nullptr ? window->Title() : "";
            shown.frame = window->Frame();
            shown.quitItem = file->Submenu()->FindItem("Quit") != nullptr;
            shown.quitShortcut = window->HasShortcut('q', B_COMMAND_KEY);
            BMenuItem* view = bar->FindItem("View");
            BMenuItem* marked = view != nullptr && view->Submenu() != nullptr
                                    ? view->Submenu()->FindMarked()
                                    : nullptr;
            shown.shownPane = marked != nullptr ? marked->Label() : "";
            found.push_back(shown);
        }
        window->Unlock();
    }
    return found;
}

std::vector<std::string> titles(const std::vector<BrowserWindow>& windows) {
    std::vector<std::string> out;
    for (const BrowserWindow& window : windows)
        out.push_back(window.title);
    return out;
}

// A point on the screen below the last row of the window's list.
bool list_space_of(const BrowserWindow& window, BPoint* where) {
    BLooper* looper = nullptr;
    BHandler* handler = window.messenger.Target(&looper);
    (void)handler;
    auto* shown = dynamic_cast<BWindow*>(looper);
    if (shown == nullptr || !shown->Lock())
        return false;
    std::function<BOutlineListView*(BView*)> find = [&](BView* view) -> BOutlineListView* {
        if (auto* list = dynamic_cast<BOutlineListView*>(view); list != nullptr)
            return list;
        for (int32 i = 0; i < view->CountChildren(); i++) {
            if (BOutlineListView* list = find(view->ChildAt(i)); list != nullptr)
                return list;
        }
        return nullptr;
    };
    BOutlineListView* list = nullptr;
    for (int32 i = 0; list == nullptr && i < shown->CountChildren(); i++)
        list = find(shown->ChildAt(i));
    if (list != nullptr) {
        const BRect bounds = list->Bounds();
        *where = list->ConvertToScreen(BPoint(bounds.left + 20, bounds.bottom - 5));
    }
    shown->Unlock();
    return list != nullptr;
}

// Closes the window as its close box does and waits until its thread is gone.
bool close_window(const BrowserWindow& window) {
    if (window.messenger.SendMessage(B_QUIT_REQUESTED) != B_OK)
        return false;
    return wait_until([&] { return thread_ended(window.thread); });
}

// One call of process_refs, on a platform thread so the test can see what it
// waits on. Whatever the test leaves open is closed when the call goes.
class Call {
public:
    Call(ProcessRefs entry, const entry_ref& dir, BMessage* refs)
        : fEntry(entry), fDir(dir), fRefs(refs) {
        fThread = spawn_thread(&Call::Main, "tracker_call", B_NORMAL_PRIORITY, this);
        if (fThread >= 0)
            resume_thread(fThread);
    }
    ~Call() {
        if (fThread < 0)
            return;
        if (!WaitForReturn(0)) {
            for (const BrowserWindow& window : browser_windows())
                window.messenger.SendMessage(B_QUIT_REQUESTED);
        }
        status_t ignored = B_OK;
        wait_for_thread(fThread, &ignored);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Until the call waits for its windows (it has made them all) or has
    // returned; false when the deadline passes first.
    bool WaitUntilWaiting() {
        return wait_until([&] {
            thread_info info;
            if (get_thread_info(fThread, &info) != B_OK)
                return true;
            sem_info sem;
            return info.sem >= 0 && get_sem_info(info.sem, &sem) == B_OK &&
                   std::string(sem.name) == "CorVaneAddOnLock";
        });
    }
    bool WaitForReturn(bigtime_t timeout = kDeadline) {
        std::unique_lock<std::mutex> lock(fLock);
        return fReturned.wait_for(lock, std::chrono::microseconds(timeout),
                                  [&] { return fReturns > 0; });
    }
    bool Returned() {
        std::lock_guard<std::mutex> lock(fLock);
        return fReturns > 0;
    }
    int32 Returns() {
        std::lock_guard<std::mutex> lock(fLock);
        return fReturns;
    }
    // The browser windows still listed when the call returned.
    size_t WindowsAtReturn() {
        std::lock_guard<std::mutex> lock(fLock);
        return fWindowsAtReturn;
    }
    bool Started() const { return fThread >= 0; }

private:
    static status_t Main(void* data) {
        Call* call = static_cast<Call*>(data);
        call->fEntry(call->fDir, call->fRefs, nullptr);
        const size_t left = browser_windows().size();
        std::lock_guard<std::mutex> lock(call->fLock);
        call->fWindowsAtReturn = left;
        call->fReturns++;
        call->fReturned.notify_all();
        return B_OK;
    }

    ProcessRefs fEntry;
    entry_ref fDir;
    BMessage* fRefs; // borrowed from the test
    thread_id fThread = -1;
    std::mutex fLock;
    std::condition_variable fReturned;
    int32 fReturns = 0;
    size_t fWindowsAtReturn = 0;
};

// The host's application: runs on the test's thread while the scenario runs
// on one of its own, and quits when the scenario ends.
class HostApplication : public BApplication {
public:
    explicit HostApplication(std::function<void()> scenario)
        : BApplication("application/x-vnd.corvane-host-test"), fScenario(std::move(scenario)) {}
    ~HostApplication() override {
        if (fThread.joinable())
            fThread.join();
    }

    void ReadyToRun() override {
        fThread = std::thread([this] {
            fScenario();
            PostMessage(B_QUIT_REQUESTED);
        });
    }

private:
    std::function<void()> fScenario;
    std::thread fThread;
};

// Runs the scenario with the browser loaded into the running host.
void run_in_host(const std::function<void(ProcessRefs)>& scenario) {
    BrowserImage browser;
    ASSERT_GE(browser.id, 0);
    const ProcessRefs entry = browser.Entry();
    ASSERT_NE(entry, nullptr);
    HostApplication host([&] { scenario(entry); });
    ASSERT_EQ(host.InitCheck(), B_OK);
    host.Run();
}

// Folders and files of one test under the sandbox's temporary folder.
class Tree {
public:
    Tree() {
        const char* tmp = std::getenv("TMPDIR");
        fRoot = fs::path(tmp != nullptr ? tmp : "/tmp") / ("host-" + std::to_string(sNext++));
        fs::create_directories(fRoot);
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }
    std::string Folder(const std::string& name) {
        fs::create_directories(fRoot / name);
        return (fRoot / name).string();
    }
    std::string File(const std::string& name) {
        const fs::path path = fRoot / name;
        fs::create_directories(path.parent_path());
        BFile(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        return path.string();
    }
    std::string Root() const { return fRoot.string(); }

private:
    static inline std::atomic<int> sNext{0};
    fs::path fRoot;
};

entry_ref ref_of(const std::string& path) {
    entry_ref ref;
    BEntry(path.c_str(), false).GetRef(&ref);
    return ref;
}

// The settings file the browser reads at each call.
void write_settings(BRect frame, int32 viewMode) {
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    ASSERT_EQ(path.Append("corvane_settings"), B_OK);
    BMessage settings;
    settings.AddRect("window_frame", frame);
    settings.AddInt32("view_mode", viewMode);
    BFile file(path.Path(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    ASSERT_EQ(settings.Flatten(&file), B_OK);
}

} // namespace

TEST(HostTest, TheBrowserSharesTheHostsKits) {
    BApplication app("application/x-vnd.corvane-host-test");
    BrowserImage browser;
    ASSERT_GE(browser.id, 0);

    void* entry = nullptr;
    ASSERT_EQ(get_image_symbol(browser.id, "corvane_main", B_SYMBOL_TYPE_TEXT, &entry), B_OK);
    ASSERT_NE(browser.Entry(), nullptr);
    // The lookup starts in the browser library itself: with a copy of the
    // kits of its own, it would answer with the browser's application pointer.
    void* browserApp = nullptr;
    ASSERT_EQ(get_image_symbol(browser.id, "be_app", B_SYMBOL_TYPE_DATA, &browserApp), B_OK);
    const std::string kits = image_holding(reinterpret_cast<const void*>(&load_add_on));
    ASSERT_FALSE(kits.empty());
    EXPECT_NE(kits, CORVANE_BROWSER_PATH);
    EXPECT_EQ(image_holding(browserApp), kits);
}

// What the host hands over, and the windows the browser opens for it.
struct OpenRow {
    const char* name;
    // Builds the refs message in the tree (NULL: no message at all) and
    // answers the titles expected, in the order the windows are made.
    std::function<std::vector<std::string>(Tree&, BMessage*&, std::string& dir)> given;
};

class HostOpens : public ::testing::TestWithParam<OpenRow> {};

TEST_P(HostOpens, OneWindowPerReferenceTheLastFirst) {
    const OpenRow& row = GetParam();
    run_in_host([&](ProcessRefs processRefs) {
        Tree tree;
        std::string dir = tree.Folder("dir");
        BMessage message(B_REFS_RECEIVED);
        BMessage* refs = &message;
        const std::vector<std::string> expected = row.given(tree, refs, dir);

        Call call(processRefs, ref_of(dir), refs);
        ASSERT_TRUE(call.Started());
        ASSERT_TRUE(call.WaitUntilWaiting());
        const std::vector<BrowserWindow> windows = browser_windows();
        EXPECT_EQ(titles(windows), expected);
        for (const BrowserWindow& window : windows) {
            EXPECT_FALSE(window.quitItem) << window.title;
            EXPECT_FALSE(window.quitShortcut) << window.title;
        }
        // No VFS plug-in is registered in this mode: the roster's looper has
        // no handler but itself.
        const thread_id roster = find_thread("universal_roster");
        ASSERT_GE(roster, 0);
        BLooper* looper = BLooper::LooperForThread(roster);
        ASSERT_NE(looper, nullptr);
        ASSERT_TRUE(looper->Lock());
        EXPECT_EQ(looper->CountHandlers(), 1);
        looper->Unlock();

        for (const BrowserWindow& window : windows)
            ASSERT_TRUE(close_window(window));
        ASSERT_TRUE(call.WaitForReturn());
        EXPECT_EQ(call.Returns(), 1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Refs, HostOpens,
    ::testing::Values(OpenRow{"NoRefsField",
                              [](Tree&, BMessage*&, std::string& dir) {
                                  return std::vector<std::string>{dir};
                              }},
                      OpenRow{"NoMessage",
                              [](Tree&, BMessage*& refs, std::string& dir) {
                                  refs = nullptr;
                                  return std::vector<std::string>{dir};
                              }},
                      OpenRow{"RefsOfAnotherType",
                              [](Tree&, BMessage*& refs, std::string& dir) {
                                  refs->AddString("refs", "/nowhere");
                                  return std::vector<std::string>{dir};
                              }},
                      OpenRow{"ThreeFolders",
                              [](Tree& tree, BMessage*& refs, std::string&) {
                                  const std::string a = tree.Folder("a"), b = tree.Folder("b"),
                                                    c = tree.Folder("c");
                                  for (const std::string& path : {a, b, c}) {
                                      const entry_ref ref = ref_of(path);
                                      refs->AddRef("refs", &ref);
                                  }
                                  return std::vector<std::string>{c, b, a};
                              }},
                      OpenRow{"AFileShowsItsFolder",
                              [](Tree& tree, BMessage*& refs, std::string&) {
                                  const std::string file = tree.File("docs/notes.txt");
                                  const entry_ref ref = ref_of(file);
                                  refs->AddRef("refs", &ref);
                                  return std::vector<std::string>{tree.Root() + "/docs"};
                              }},
                      OpenRow{"AnUnreadableRefIsSkipped",
                              [](Tree& tree, BMessage*& refs, std::string&) {
                                  const std::string a = tree.Folder("a"), b = tree.Folder("b");
                                  const entry_ref first = ref_of(a);
                                  const entry_ref last = ref_of(b);
                                  refs->AddRef("refs", &first);
                                  refs->AddData("refs", B_REF_TYPE, "junk", 4);
                                  refs->AddRef("refs", &last);
                                  return std::vector<std::string>{b, a};
                              }}),
    [](const ::testing::TestParamInfo<OpenRow>& info) { return std::string(info.param.name); });

// The order in which the user closes three windows (the order they were
// made in: 0 first); empty closes them all at once.
struct CloseRow {
    const char* name;
    std::vector<size_t> order;
};

class HostCloses : public ::testing::TestWithParam<CloseRow> {};

constexpr int kCloseRounds = 5;

TEST_P(HostCloses, TheCallReturnsOnceAfterTheLastWindowsThread) {
    const std::vector<size_t>& order = GetParam().order;
    run_in_host([&](ProcessRefs processRefs) {
        Tree tree;
        BMessage refs(B_REFS_RECEIVED);
        for (const char* name : {"a", "b", "c"}) {
            const entry_ref ref = ref_of(tree.Folder(name));
            refs.AddRef("refs", &ref);
        }
        // A window whose end races the last one's shows its fault only now
        // and then: the run is made and closed several times.
        for (int round = 0; round < kCloseRounds; round++) {
            SCOPED_TRACE(round);
            Call call(processRefs, ref_of(tree.Root()), &refs);
            ASSERT_TRUE(call.Started());
            ASSERT_TRUE(call.WaitUntilWaiting());
            const std::vector<BrowserWindow> windows = browser_windows();
            ASSERT_EQ(windows.size(), 3u);

            if (order.empty()) {
                for (const BrowserWindow& window : windows)
                    window.messenger.SendMessage(B_QUIT_REQUESTED);
            } else {
                for (size_t i = 0; i < order.size(); i++) {
                    ASSERT_TRUE(close_window(windows[order[i]]));
                    if (i + 1 < order.size()) {
                        EXPECT_FALSE(call.Returned()) << "returned with windows open";
                    }
                }
            }
            ASSERT_TRUE(call.WaitForReturn());
            EXPECT_EQ(call.Returns(), 1);
            EXPECT_EQ(call.WindowsAtReturn(), 0u);
            for (const BrowserWindow& window : windows)
                EXPECT_TRUE(thread_ended(window.thread)) << window.title << " still runs";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Orders, HostCloses,
    ::testing::Values(CloseRow{"FirstMadeFirst", {0, 1, 2}}, CloseRow{"LastMadeFirst", {2, 1, 0}},
                      CloseRow{"MiddleFirst", {1, 0, 2}}, CloseRow{"AllAtOnce", {}}),
    [](const ::testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

// The windows of a call start the move and copy windows: a file dropped on
// the list moves into the folder shown.
TEST(HostTest, AFileDroppedOnAnAddOnWindowMovesIntoItsFolder) {
    run_in_host([](ProcessRefs processRefs) {
        Tree tree;
        const std::string dir = tree.Folder("dir");
        const std::string file = tree.File("elsewhere/moved.txt");
        Call call(processRefs, ref_of(dir), nullptr);
        ASSERT_TRUE(call.WaitUntilWaiting());
        const std::vector<BrowserWindow> windows = browser_windows();
        ASSERT_EQ(windows.size(), 1u);
        BPoint where;
        ASSERT_TRUE(list_space_of(windows[0], &where));
        BPrivate::headless::DropFiles(where, {ref_of(file)});
        EXPECT_TRUE(wait_until([&] { return fs::exists(dir + "/moved.txt"); }));
        EXPECT_FALSE(fs::exists(file));
        ASSERT_TRUE(close_window(windows[0]));
        ASSERT_TRUE(call.WaitForReturn());
    });
}

TEST(HostTest, ASecondCallWhileOneRunsReturnsAtOnce) {
    run_in_host([](ProcessRefs processRefs) {
        Tree tree;
        const std::string first = tree.Folder("first");
        Call running(processRefs, ref_of(first), nullptr);
        ASSERT_TRUE(running.WaitUntilWaiting());
        {
            Call second(processRefs, ref_of(tree.Folder("second")), nullptr);
            ASSERT_TRUE(second.WaitForReturn());
        }
        const std::vector<BrowserWindow> windows = browser_windows();
        EXPECT_EQ(titles(windows), std::vector<std::string>{first});
        EXPECT_FALSE(running.Returned());
        for (const BrowserWindow& window : windows)
            ASSERT_TRUE(close_window(window));
        ASSERT_TRUE(running.WaitForReturn());
    });
}

// Each call reads the settings file again: its first window takes the saved
// frame and shows the saved pane.
TEST(HostTest, EachCallReadsTheSettingsAgain) {
    struct Row {
        BRect frame;
        int32 viewMode;
        const char* shownPane;
    };
    const Row rows[] = {
        {BRect(40, 30, 640, 430), 1, "Splitted"},
        {BRect(70, 50, 670, 450), 0, "All in one"},
    };
    run_in_host([&](ProcessRefs processRefs) {
        Tree tree;
        const std::string dir = tree.Folder("dir");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.shownPane);
            write_settings(row.frame, row.viewMode);
            Call call(processRefs, ref_of(dir), nullptr);
            ASSERT_TRUE(call.WaitUntilWaiting());
            const std::vector<BrowserWindow> windows = browser_windows();
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_EQ(windows[0].frame.LeftTop(), row.frame.LeftTop());
            EXPECT_EQ(windows[0].shownPane, row.shownPane);
            ASSERT_TRUE(close_window(windows[0]));
            ASSERT_TRUE(call.WaitForReturn());
        }
    });
}
