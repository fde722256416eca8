// The "Opening file..." window over the scripted volume: the file is copied
// into the run's private folder and only a whole, safe copy is handed on.

#include "KLaunchAction.h"
#include "MyApplicationFixture.h"
#include "ProgressFixture.h"

#include <FindDirectory.h>
#include <KVFS_Roster.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace copy_test;
using namespace progress_test;

namespace {

// What the launcher was handed.
struct Launches {
    // Taken by the launcher while it records a call. The tests read the fields without it, which
    // is sound only once the window is gone and no further call can come.
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> calls; // signature, path of the copy
    std::string content;                                    // of the first copy
    mode_t mode = 0;
};

// The last argument has the folder created when it does not exist yet, so the listing in SetUp has
// something to read.
std::string PrivateFolder() {
    BPath path;
    EXPECT_EQ(find_directory(B_PRIVATE_TEMP_DIRECTORY, &path, true), B_OK);
    return path.Path();
}

class LaunchAction : public ::testing::Test {
protected:
    // Made() subtracts this listing, so folders that were there before the test do not count as
    // leftovers.
    void SetUp() override { before = ListFolder(PrivateFolder()); }
    // The scripted volume is shared by the tests of the process; clearing it keeps entries and the
    // reader factory from reaching the next one.
    void TearDown() override { ScriptedVolume::Get()->Clear(); }

    // A file of the scripted volume named name, read as data.
    entry_ref File(const char* name, const std::string& data, bool readable = true) {
        ScriptedVolume* volume = ScriptedVolume::Get();
        // The entry itself is called "file" whatever name is; the asked-for name travels in the
        // returned ref alone. That is how names such as "" or ".." reach the launch window.
        volume->AddEntry(1, new ScriptedEntry(volume->Device(), 1, "file", false));
        // Data and gate are captured by value, so the factory stays usable after File returns. A
        // null reader stands for a volume that cannot read the file.
        volume->makeReader = [=, gate = gate](entry_ref* ref) -> KDataAccess* {
            if (!readable)
                return nullptr;
            return new GatedReader(ref, data, gate);
        };
        return volume->RefFor(1, name);
    }

    // Opens ref in a launch window and waits for it to close.
    BMessenger Open(entry_ref ref) {
        // Runs in place of a real launch and writes to the fixture through this, so a test must
        // see its window gone before it ends. Open itself returns once the window is made; the
        // waiting is up to the caller.
        auto launcher = [this](const char* signature, const entry_ref& copy) {
            std::lock_guard guard(launches.lock);
            const std::string path = BPath(&copy).Path();
            // Content and mode are read during the call, while the copy is known to exist, and for
            // the first call only.
            if (launches.calls.empty()) {
                launches.content = ReadFile(path);
                struct stat st {};
                // lstat does not follow links, so a symbolic link in place of a copy would fail
                // the S_ISREG check.
                lstat(path.c_str(), &st);
                launches.mode = st.st_mode;
            }
            launches.calls.emplace_back(signature, path);
            return B_OK;
        };
        auto* window = new KLaunchAction("text/x-test-viewer", &ref, launcher);
        return BMessenger(window);
    }

    // The folders made by this test in the private folder.
    std::vector<std::string> Made() {
        std::vector<std::string> made;
        for (const std::string& name : ListFolder(PrivateFolder()))
            if (std::find(before.begin(), before.end(), name) == before.end())
                made.push_back(name);
        return made;
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::vector<std::string> before;
    Launches launches;
};

TEST_F(LaunchAction, TheLauncherGetsAWholePrivateCopyWithoutExecuteBits) {
    AlertRecorder alerts([](const auto&) { return "OK"; });
    const BMessenger window = Open(File("notes.txt", "some notes"));
    ASSERT_TRUE(WaitGone(window));
    EXPECT_TRUE(alerts.Asked().empty());
    ASSERT_EQ(launches.calls.size(), 1u);
    EXPECT_EQ(launches.calls[0].first, "text/x-test-viewer");
    const std::string& path = launches.calls[0].second;
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(path.rfind(PrivateFolder() + "/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "notes.txt");
    EXPECT_EQ(launches.content, "some notes");
    EXPECT_TRUE(S_ISREG(launches.mode));
    // 0111 covers the execute bits of owner, group and others: a mode of 0755 would leave 0111
    // here, 0600 leaves 0.
    EXPECT_EQ(launches.mode & 0111, 0u);
}

// Whatever cannot give a whole, safe copy ends in one alert naming the file
// and leaves nothing behind; nothing is launched.
struct RefusedRow {
    const char* label;
    const char* name;
    bool readable;
    // -1 in the rows that are refused for another reason; 4 breaks the read partway through the
    // ten bytes.
    int64 failAt;
    const char* why;
};

class LaunchRefused : public LaunchAction, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(LaunchRefused, SaysWhyAndLaunchesNothing) {
    const RefusedRow& row = GetParam();
    AlertRecorder alerts([](const auto&) { return "OK"; });
    // Has to be set before Open, because making the window is what starts the copy.
    gate->failAt = row.failAt;
    const BMessenger window = Open(File(row.name, "0123456789", row.readable));
    ASSERT_TRUE(WaitGone(window));
    const auto asked = alerts.Asked();
    ASSERT_EQ(asked.size(), 1u);
    // Only the beginning is compared, so the text may go on after the reason.
    EXPECT_EQ(asked[0].text.rfind("Cannot open \"" + std::string(row.name) + "\": " + row.why, 0),
              0u)
        << asked[0].text;
    EXPECT_TRUE(launches.calls.empty());
    // Checks for the folder made for the copy as well as the file, since Made lists the private
    // folder's direct entries.
    EXPECT_EQ(Made(), std::vector<std::string>{});
}

// The rows hold plain char pointers, so this string must live as long as they do. Its 300
// characters exceed the 255 bytes that common Linux file systems allow for a name.
const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rows, LaunchRefused,
    ::testing::Values(RefusedRow{"Empty", "", true, -1, "its name cannot be used"},
                      RefusedRow{"Parent", "..", true, -1, "its name cannot be used"},
                      RefusedRow{"Dot", ".", true, -1, "its name cannot be used"},
                      RefusedRow{"Slash", "a/b", true, -1, "its name cannot be used"},
                      RefusedRow{"TooLong", kLong.c_str(), true, -1, "its name cannot be used"},
                      RefusedRow{"NoReader", "notes.txt", false, -1, "its volume cannot read it"},
                      RefusedRow{"FailedCopy", "notes.txt", true, 4, "it cannot be copied"}),
    [](const auto& info) { return std::string(info.param.label); });

// A script runs only after a yes.
struct RunnableRow {
    const char* name;
    const char* data;
    const char* answer;
    bool launched;
};

class LaunchRunnable : public LaunchAction, public ::testing::WithParamInterface<RunnableRow> {};

TEST_P(LaunchRunnable, AsksFirst) {
    const RunnableRow& row = GetParam();
    // Every alert gets the row's answer, whichever question it asks.
    AlertRecorder alerts([&](const auto&) { return row.answer; });
    const BMessenger window = Open(File(row.name, row.data));
    ASSERT_TRUE(WaitGone(window));
    const auto asked = alerts.Asked();
    // More alerts may follow the first; only the first has to be the question about running.
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Run program");
    EXPECT_EQ(launches.calls.size(), row.launched ? 1u : 0u);
    if (!row.launched) {
        // Looked at only after a refusal, as a launched program still needs its copy.
        EXPECT_EQ(Made(), std::vector<std::string>{});
    }
}

// The ELF signature is written as two literals because a hex escape takes in all hex digits that
// follow, and the E would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Rows, LaunchRunnable,
    ::testing::Values(RunnableRow{"run.sh", "#!/bin/sh\necho hi\n", "Cancel", false},
                      RunnableRow{"run.sh", "#!/bin/sh\necho hi\n", "Run", true},
                      RunnableRow{"tool",
                                  "\x7f"
                                  "ELF....",
                                  "Cancel", false},
                      RunnableRow{"app.desktop", "[Desktop Entry]\nExec=x\n", "Cancel", false}),
    [](const auto& info) {
        // Two rows share the file name, so the answer goes in front to keep labels distinct. Test
        // names allow only letters, digits and underscores: "Cancel_run.sh" becomes
        // "Cancel_run_sh".
        std::string label = std::string(info.param.answer) + "_" + info.param.name;
        for (char& c : label)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return label;
    });

TEST_F(LaunchAction, ClosingMidCopyStopsItAndRemovesThePartialFile) {
    AlertRecorder alerts([](const auto&) { return "OK"; });
    // Lets through one of the 256 blocks, so the copy is held far from its end.
    gate->SetAllowed(65536);
    const BMessenger window = Open(File("big.bin", std::string(256 * 65536, 'b')));
    // Without this wait the close could arrive before any byte was copied, and there would be no
    // partial file to remove.
    ASSERT_TRUE(gate->WaitForDelivered(65536));
    window.SendMessage(B_QUIT_REQUESTED);
    // Plain waiting would leave the reader held at the gate, so data is let through while the
    // window closes.
    ASSERT_TRUE(DrainUntilGone(window, *gate));
    EXPECT_TRUE(launches.calls.empty());
    EXPECT_EQ(Made(), std::vector<std::string>{});
}

// The roster hands a file of a virtual volume to a launch window (here one
// that cannot read it, so its alert shows the window came).
TEST_F(LaunchAction, TheRosterOpensAVirtualFileThroughALaunchWindow) {
    AlertRecorder alerts([](const auto&) { return "OK"; });
    app_test::TestApplication app;
    // Starts as a failure, so the check below fails if the script never gets to run.
    status_t launched = B_ERROR;
    app.script = [&](app_test::TestApplication&) {
        entry_ref ref = File("notes.txt", "unread", false);
        launched = universal_roster->Launch("text/x-test-viewer", &ref);
        return true;
    };
    app_test::RunApplication(app, {"-server"});
    EXPECT_EQ(launched, B_OK);
    const auto asked = alerts.Asked();
    ASSERT_EQ(asked.size(), 1u);
    // Compared in full, with the closing full stop that the prefix check of the refused rows
    // leaves open.
    EXPECT_EQ(asked[0].text, "Cannot open \"notes.txt\": its volume cannot read it.");
}

} // namespace
