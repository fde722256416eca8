/*
 * Runs a real application object in the test process and records the folder of each window it
 * opens. RunApplication sets the command line and enters the message loop, ReadyToRun runs the
 * test's script, and kFinish then closes the recorded windows or, with none open, asks for the
 * quit directly. A watchdog thread reports a run that takes too long. The command line and the
 * preferences are shared by the process, so runs must follow one another and not overlap.
 */
#include "MyApplicationFixture.h"

#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>
#include <private/app/ApplicationPrivate.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "CorvanePrefs.h"
#include "KMainTeam.h"
#include "MyWindow.h"

namespace app_test {

namespace {

// The test applications keep the job team open between runs; it is stopped
// once, after the last test, so no listing job still runs when the process
// tears its statics down.
class StopTeamAtEnd : public ::testing::Environment {
public:
    void TearDown() override { KMainTeam::Stop(true); }
};

// The test framework takes ownership of the environment; registering it during static
// initialization puts it in place before the tests start.
[[maybe_unused]] ::testing::Environment* const kStopTeam =
    ::testing::AddGlobalTestEnvironment(new StopTeamAtEnd);

} // namespace

void TestApplication::ReadyToRun() {
    MyApplication::ReadyToRun();
    // An empty script counts as one that returned true. kFinish is posted, not handled here, so
    // that messages the script posted earlier are handled first.
    if (!script || script(*this))
        PostMessage(kFinish);
}

void TestApplication::MessageReceived(BMessage* message) {
    if (message->what != kFinish) {
        MyApplication::MessageReceived(message);
        return;
    }
    // With no window there is none whose closing could end the run.
    if (fWindows.empty()) {
        PostMessage(B_QUIT_REQUESTED);
        return;
    }
    // The last counted window to go asks the application to quit.
    for (BWindow* window : fWindows) {
        if (window->Lock())
            window->Quit();
    }
    fWindows.clear();
}

void TestApplication::Quit() {
    if (stopTeamAtQuit) {
        MyApplication::Quit();
        return;
    }
    // Saves the settings but passes over MyApplication::Quit, so the job team stays usable for the
    // next application.
    main_prefs->Save();
    KApp::Quit();
}

void TestApplication::WindowOpened(BWindow* window) {
    fWindows.push_back(window);
    MyWindow* browser = dynamic_cast<MyWindow*>(window);
    // A failed assertion returns from here, but the window is already in fWindows and is still
    // closed at the end.
    ASSERT_NE(browser, nullptr);
    browser->Lock();
    folders.push_back(PathOf(browser->CurrentFolder()));
    browser->Unlock();
}

void RunApplication(TestApplication& app, const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"corvane"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    BPrivate::ApplicationAccess::SetArguments(line);

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // kTimeout is in microseconds: 15000000 is 15 seconds. The predicate also covers a run
        // that finished before this wait began.
        if (!done.wait_for(lock, std::chrono::microseconds(kTimeout), [&] { return finished; })) {
            ADD_FAILURE() << "the application did not quit in time";
            app.PostMessage(B_QUIT_REQUESTED);
        }
    });
    app.Run();
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    // The thread uses locals of this function by reference, so it must end before they do.
    watchdog.join();
    BPrivate::ApplicationAccess::ClearArguments();
}

std::string PathOf(const entry_ref& ref) {
    BPath path(&ref);
    return path.InitCheck() == B_OK ? path.Path() : "";
}

std::string HomePath() {
    BPath path;
    EXPECT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
    return path.Path();
}

Scratch::Scratch() {
    std::string pattern = ::testing::TempDir() + "app-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    // Resolves symbolic links, so the path can be compared as text with those the windows report.
    fPath = std::filesystem::canonical(pattern).string();
}

Scratch::~Scratch() {
    std::error_code ignored;
    // The error_code form does not throw on failure, which matters in a destructor.
    std::filesystem::remove_all(fPath, ignored);
}

// A folder is made with its missing parents; a file needs its parent to exist already and starts
// empty.
std::string Scratch::Make(const std::string& relative, bool folder) {
    const std::string path = fPath + "/" + relative;
    if (folder)
        std::filesystem::create_directories(path);
    else
        std::ofstream(path, std::ios::binary) << "";
    return path;
}

entry_ref Scratch::Ref(const std::string& relative) const {
    BEntry entry((fPath + "/" + relative).c_str(), false);
    entry_ref ref;
    EXPECT_EQ(entry.GetRef(&ref), B_OK) << relative;
    return ref;
}

} // namespace app_test
