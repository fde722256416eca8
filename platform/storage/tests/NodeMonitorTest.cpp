// Node monitoring against real folders, with real loopers as targets.

#include <NodeMonitor.h>

#include <AppDefs.h>
#include <Directory.h>
#include <EntryRef.h>
#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include "NodeMonitorPrivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// In microseconds, so 10 seconds. It goes unchanged to node_monitor_sync and is wrapped in
// std::chrono::microseconds for the condition variable waits.
constexpr bigtime_t kWait = 10000000;  // fails the test instead of hanging it
// Private to these tests: Settle posts it, and MessageReceived counts it instead of storing it, so
// it does not show up among the recorded messages.
constexpr uint32 kMarker = 0x6d61726b; // 'mark'

// A looper that keeps every node-monitor message it receives.
class Recorder : public BLooper {
public:
    Recorder() : BLooper("recorder") {}

    // Runs in the looper's own thread while the test thread reads the same members, hence the lock
    // around both branches. Anything that is neither a node message nor a marker goes to BLooper
    // and leaves before the notify, as no waiter depends on it.
    void MessageReceived(BMessage* message) override {
        std::lock_guard<std::mutex> lock(fLock);
        if (message->what == B_NODE_MONITOR)
            fMessages.push_back(*message);
        else if (message->what == kMarker)
            fMarkers++;
        else
            return BLooper::MessageReceived(message);
        // One condition variable serves two kinds of waiter, for messages and for markers, so all
        // are woken and each checks its own predicate again.
        fChanged.notify_all();
    }

    // Waits until at least count messages came; false on time-out.
    bool WaitForCount(size_t count) {
        // The predicate is tested before sleeping, so messages that came before the call count
        // too, and a count of 0 returns true at once. A true result says nothing about surplus
        // messages; call Settle before comparing the exact list.
        std::unique_lock<std::mutex> lock(fLock);
        return fChanged.wait_for(lock, std::chrono::microseconds(kWait),
                                 [&] { return fMessages.size() >= count; });
    }

    // Waits until the watcher sent all it had and this looper handled it.
    bool Settle() {
        // The watcher must be drained first. A marker posted before the sync could be handled
        // ahead of node messages still on their way, and Settle would return too early.
        if (BPrivate::node_monitor_sync(kWait) != B_OK)
            return false;
        // Taken before the marker is posted. Read afterwards, it could already include the new
        // marker, and the wait would then run until it timed out. With 3 markers handled so far,
        // the wait ends when the count reaches 4.
        int32 before;
        {
            std::lock_guard<std::mutex> lock(fLock);
            before = fMarkers;
        }
        // The marker queues behind the node messages already delivered to this looper, so once it
        // is counted those have been recorded. fLock is not held here, since the looper thread
        // needs it to handle them.
        if (PostMessage(kMarker) != B_OK)
            return false;
        std::unique_lock<std::mutex> lock(fLock);
        return fChanged.wait_for(lock, std::chrono::microseconds(kWait),
                                 [&] { return fMarkers > before; });
    }

    // Returns a copy made under the lock, so the caller can walk it while the looper goes on
    // recording.
    std::vector<BMessage> Messages() {
        std::lock_guard<std::mutex> lock(fLock);
        return fMessages;
    }

    // Forgets the messages but not the marker count. Settle first, or a message still in the queue
    // lands in the list after it was emptied.
    void Clear() {
        std::lock_guard<std::mutex> lock(fLock);
        fMessages.clear();
    }

private:
    // Guards fMessages and fMarkers, which the looper thread writes and the test thread reads.
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<BMessage> fMessages;
    // Only grows. Settle compares it with an earlier value, so its absolute size has no meaning.
    int32 fMarkers = 0;
};

// What one message must carry; other fields are not looked at.
struct Expected {
    int32 opcode;
    // Field name to value. "device" and "new device" are looked up as int32 and every other name
    // as int64; the wider type holds both.
    std::map<std::string, int64> numbers;
    std::map<std::string, std::string> strings;
};

::testing::AssertionResult Matches(const BMessage& message, const Expected& expected) {
    // Stays in the failure text when the message is not a node message at all, because the lookup
    // is then skipped by the short circuit.
    int32 opcode = -1;
    if (message.what != B_NODE_MONITOR || message.FindInt32("opcode", &opcode) != B_OK ||
        opcode != expected.opcode)
        return ::testing::AssertionFailure()
               << "opcode " << opcode << ", expected " << expected.opcode;
    for (const auto& [name, value] : expected.numbers) {
        int64 found = 0;
        // The two device fields are stored as int32. BMessage lookups are typed, so asking for
        // them with FindInt64 would fail even when the field is there.
        if (name == "device" || name == "new device") {
            int32 device;
            if (message.FindInt32(name.c_str(), &device) != B_OK)
                return ::testing::AssertionFailure() << "no int32 \"" << name << "\"";
            found = device;
        } else if (message.FindInt64(name.c_str(), &found) != B_OK) {
            return ::testing::AssertionFailure() << "no int64 \"" << name << "\"";
        }
        if (found != value)
            return ::testing::AssertionFailure()
                   << "\"" << name << "\" is " << found << ", expected " << value;
    }
    for (const auto& [name, value] : expected.strings) {
        const char* found = nullptr;
        if (message.FindString(name.c_str(), &found) != B_OK)
            return ::testing::AssertionFailure() << "no string \"" << name << "\"";
        // The left side is a std::string, so this compares the characters and not the pointers.
        if (value != found)
            return ::testing::AssertionFailure()
                   << "\"" << name << "\" is \"" << found << "\", expected \"" << value << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Builds the text for failure output, one bracket per message with opcode, name and node. Lookup
// results are ignored on purpose, because not every opcode carries a name or a single node.
std::string Describe(const std::vector<BMessage>& messages) {
    std::string text;
    for (const BMessage& message : messages) {
        int32 opcode = -1;
        const char* name = "";
        int64 node = -1;
        message.FindInt32("opcode", &opcode);
        message.FindString("name", &name);
        message.FindInt64("node", &node);
        text += " [" + std::to_string(opcode) + " " + name + " " + std::to_string(node) + "]";
    }
    return text;
}

// Order matters: message i is held against expectation i. The size check is an ASSERT, which
// leaves this function before the loop could index past the shorter list, but the calling test
// carries on after it.
void ExpectMessages(const std::vector<BMessage>& messages, const std::vector<Expected>& expected) {
    ASSERT_EQ(messages.size(), expected.size()) << "got" << Describe(messages);
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_TRUE(Matches(messages[i], expected[i])) << "message " << i;
}

class NodeMonitorTest : public ::testing::Test {
public:
    // Each test gets a fresh folder and one running target. The kernel watch count is taken before
    // the test adds any watch, so tests compare against fBaseWatches plus their own number instead
    // of an absolute count.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "/monitor-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's own buffer and
        // why pattern is the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fRoot = pattern;
        fBaseWatches = BPrivate::node_monitor_kernel_watch_count();
        fTarget = StartRecorder();
    }

    // Watches are stopped while the recorders still exist. Quit needs the looper locked and
    // deletes it, so no recorder may be used after this loop.
    void TearDown() override {
        for (Recorder* recorder : fRecorders) {
            stop_watching(BMessenger(recorder));
            if (recorder->Lock())
                recorder->Quit();
        }
        // Lets the watcher work off what is still queued before the count is compared. A count
        // other than the base means that the test left a kernel watch behind.
        EXPECT_EQ(BPrivate::node_monitor_sync(kWait), B_OK);
        EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
        // The error_code overload reports a failure here instead of throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }

    // Registers the recorder so that TearDown stops and quits it. A test that quits one itself
    // must take it out of fRecorders first.
    Recorder* StartRecorder() {
        auto* recorder = new Recorder; // deleted by its Quit()
        recorder->Run();
        fRecorders.push_back(recorder);
        return recorder;
    }

    // Has no special case for "", which would give the root with a trailing slash. Callers that
    // accept "" for the root test for it and use fRoot.
    std::string At(const std::string& name) const { return fRoot + "/" + name; }

    // Holds the reader for the life of the object, as a busy one would be.
    struct HeldReader {
        // With hold false the object does nothing at any point, so a test can declare it
        // unconditionally and let its row decide.
        explicit HeldReader(bool hold) : fHeld(hold) {
            if (fHeld)
                BPrivate::node_monitor_hold_reader(true);
        }
        // ASSERT and GTEST_SKIP return from the test early. The destructor lets the reader go on
        // those paths too, before TearDown syncs with it.
        ~HeldReader() { Release(); }
        // May be called before the object's end: clearing fHeld makes the destructor's later call
        // do nothing.
        void Release() {
            if (fHeld)
                BPrivate::node_monitor_hold_reader(false);
            fHeld = false;
        }
        bool fHeld;
    };

    // Creates an empty file and closes it without writing. Without O_EXCL, a name that already
    // exists is simply opened and no new entry appears.
    void MakeFile(const std::string& name) {
        int fd = open(At(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        close(fd);
    }

    void MakeFolder(const std::string& name) {
        ASSERT_EQ(mkdir(At(name).c_str(), 0755), 0) << name;
    }

    // The node_ref of an entry below the root ("" for the root itself). A
    // folder goes through BDirectory, which records where it lives; a file
    // is recorded by hand, as the storage kit does when it gives out a
    // file's node_ref.
    node_ref Ref(const std::string& name) {
        // The entry must exist at the time of the call, since its number is read from disk. Nodes
        // that a test is about to remove or rename have to be captured beforehand.
        const std::string path = name.empty() ? fRoot : At(name);
        struct stat st;
        // lstat does not follow a symbolic link, so the number is that of the entry itself. The
        // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        // The device is translated from st_dev and not cast, so that it compares equal to the
        // device in the messages.
        node_ref ref(BPrivate::device_for_st_dev(st.st_dev), static_cast<node_t>(st.st_ino));
        if (S_ISDIR(st.st_mode)) {
            BDirectory directory(path.c_str());
            EXPECT_EQ(directory.InitCheck(), B_OK) << path;
        } else {
            BPrivate::remember_node_path(ref, path.c_str());
        }
        return ref;
    }

    // Going through Ref records the node's path before watch_node is asked for it. Without a
    // recorder the target is fTarget. Passing B_STOP_WATCHING as the flags ends the watch on this
    // one node.
    status_t Watch(const std::string& name, uint32 flags, Recorder* recorder = nullptr) {
        node_ref ref = Ref(name);
        return watch_node(&ref, flags, BMessenger(recorder != nullptr ? recorder : fTarget));
    }

    // Absolute path of this test's own folder; entry names in the tests are relative to it.
    std::string fRoot;
    int32 fBaseWatches = 0;
    Recorder* fTarget = nullptr; // owned by its thread
    std::vector<Recorder*> fRecorders;
};

// #pragma mark - File operations and the messages they give

struct OperationRow {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores only.
    const char* name;
    // Prepares the folder, then says what to watch (entry, flags).
    std::function<void(NodeMonitorTest&)> setup;
    // Started in this order, all for fTarget. The node_ref of each entry is also kept under its
    // name for the expected function.
    std::vector<std::pair<std::string, uint32>> watches;
    // The change under test, made once all watches are in place.
    std::function<void(NodeMonitorTest&)> action;
    // Known nodes, captured before the action: name -> node_ref.
    std::vector<std::string> nodesBefore;
    // Called after the action. Nodes that are gone or renamed come from the map, and nodes that
    // the action made are looked up with Ref.
    std::function<std::vector<Expected>(const std::map<std::string, node_ref>& nodes,
                                        NodeMonitorTest&)>
        expected;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of the raw bytes of
// the struct.
void PrintTo(const OperationRow& row, std::ostream* out) {
    *out << row.name;
}

class NodeMonitorOperationTest : public NodeMonitorTest,
                                 public ::testing::WithParamInterface<OperationRow> {};

// Captures the nodes, starts the watches, runs the action and compares the full message list.
// Setup comes before the watches, so the entries it makes are not part of the result.
TEST_P(NodeMonitorOperationTest, SendsTheMessagesOfTheOperation) {
    const OperationRow& row = GetParam();
    if (row.setup)
        row.setup(*this);
    std::map<std::string, node_ref> nodes;
    // The root is always in the map, even when the row does not watch it, because name watches
    // report the root as the folder.
    nodes[""] = Ref("");
    for (const std::string& name : row.nodesBefore)
        nodes[name] = Ref(name);
    for (const auto& [name, flags] : row.watches) {
        // Captured before the action, which may remove or rename the entry and make its old name
        // useless for a lookup.
        nodes[name] = Ref(name);
        ASSERT_EQ(Watch(name, flags), B_OK) << name;
    }

    row.action(*this);
    // Must follow the action: rows such as CreateFile ask for the number of a file that did not
    // exist before it.
    std::vector<Expected> expected = row.expected(nodes, *this);
    ASSERT_TRUE(fTarget->WaitForCount(expected.size()));
    // The wait above ends as soon as enough messages came. Settling lets surplus ones arrive as
    // well, so the size check can catch them. For rows that expect nothing, this is the step that
    // gives the empty list its meaning.
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(fTarget->Messages(), expected);
}

// A failed ASSERT in here ends only this helper. The action that called it goes on, with the test
// already marked as failed.
void Rename(NodeMonitorTest& test, const std::string& from, const std::string& to) {
    ASSERT_EQ(rename(test.At(from).c_str(), test.At(to).c_str()), 0) << from;
}

Expected Created(const node_ref& folder, const node_ref& node, const std::string& name) {
    return {B_ENTRY_CREATED,
            {{"device", folder.device}, {"directory", folder.node}, {"node", node.node}},
            {{"name", name}}};
}

Expected Removed(const node_ref& folder, const node_ref& node, const std::string& name) {
    return {B_ENTRY_REMOVED,
            {{"device", folder.device}, {"directory", folder.node}, {"node", node.node}},
            {{"name", name}}};
}

// The device is taken from the target folder. rename does not work across file systems, so both
// folders and the node share it.
Expected Moved(const node_ref& from, const node_ref& to, const node_ref& node,
               const std::string& fromName, const std::string& name) {
    return {B_ENTRY_MOVED,
            {{"device", to.device},
             {"from directory", from.node},
             {"to directory", to.node},
             {"node", node.node}},
            {{"name", name}, {"from name", fromName}}};
}

// Only opcode, device and node are compared; which part of the stat data changed is left open.
Expected StatChanged(const node_ref& node) {
    return {B_STAT_CHANGED, {{"device", node.device}, {"node", node.node}}, {}};
}

const std::vector<OperationRow> kOperationRows = {
    {"CreateFile",
     nullptr,
     {{"", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {},
     [](const auto& n, NodeMonitorTest& t) {
         // The file is made by the action, so its number is looked up now and not taken from the
         // map.
         return std::vector<Expected>{Created(n.at(""), t.Ref("a"), "a")};
     }},
    {"MakeFolder",
     nullptr,
     {{"", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { t.MakeFolder("sub"); },
     {},
     [](const auto& n, NodeMonitorTest& t) {
         return std::vector<Expected>{Created(n.at(""), t.Ref("sub"), "sub")};
     }},
    {"RemoveFile",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { ASSERT_EQ(unlink(t.At("a").c_str()), 0); },
     {"a"},
     [](const auto& n, NodeMonitorTest&) {
         // The name no longer exists, so the number has to be the one captured before the unlink.
         return std::vector<Expected>{Removed(n.at(""), n.at("a"), "a")};
     }},
    {"RenameInsideTheFolder",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { Rename(t, "a", "b"); },
     {"a"},
     [](const auto& n, NodeMonitorTest&) {
         // Both ends of the move are the root, and the node keeps its number: one message carries
         // the old and the new name.
         return std::vector<Expected>{Moved(n.at(""), n.at(""), n.at("a"), "a", "b")};
     }},
    {"RenameOverAnotherEntry",
     [](NodeMonitorTest& t) {
         t.MakeFile("a");
         t.MakeFile("b");
     },
     {{"", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { Rename(t, "a", "b"); },
     {"a", "b"},
     [](const auto& n, NodeMonitorTest&) {
         // The file that was "b" disappears without an unlink of its own. Its removal must come
         // first; after the move, the name "b" stands for the other node, and a view would drop
         // the wrong row.
         return std::vector<Expected>{Removed(n.at(""), n.at("b"), "b"),
                                      Moved(n.at(""), n.at(""), n.at("a"), "a", "b")};
     }},
    {"MoveBetweenTwoWatchedFolders",
     [](NodeMonitorTest& t) {
         t.MakeFolder("one");
         t.MakeFolder("two");
         t.MakeFile("one/a");
     },
     {{"one", B_WATCH_DIRECTORY}, {"two", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { Rename(t, "one/a", "two/b"); },
     {"one/a"},
     [](const auto& n, NodeMonitorTest&) {
         // Both folders are watched by the same target, yet one message covers both ends of the
         // move, not a removal plus a creation.
         return std::vector<Expected>{Moved(n.at("one"), n.at("two"), n.at("one/a"), "a", "b")};
     }},
    {"MoveOutOfTheWatchedArea",
     [](NodeMonitorTest& t) {
         t.MakeFolder("watched");
         t.MakeFolder("outside");
         t.MakeFile("watched/a");
     },
     {{"watched", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { Rename(t, "watched/a", "outside/a"); },
     {"watched/a"},
     [](const auto& n, NodeMonitorTest&) {
         // Nobody watches "outside", so the target is told of a plain removal, not of a move to a
         // folder it does not know.
         return std::vector<Expected>{Removed(n.at("watched"), n.at("watched/a"), "a")};
     }},
    {"MoveInFromOutside",
     [](NodeMonitorTest& t) {
         t.MakeFolder("watched");
         t.MakeFolder("outside");
         t.MakeFile("outside/a");
     },
     {{"watched", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) { Rename(t, "outside/a", "watched/b"); },
     {"outside/a"},
     [](const auto& n, NodeMonitorTest&) {
         // Seen from the watched folder this is a new entry. A rename keeps the node number, so
         // the one captured under the old path still applies.
         return std::vector<Expected>{Created(n.at("watched"), n.at("outside/a"), "b")};
     }},
    {"NameWatchOfARenamedFile",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"a", B_WATCH_NAME}},
     [](NodeMonitorTest& t) { Rename(t, "a", "b"); },
     {},
     [](const auto& n, NodeMonitorTest&) {
         // The root has no watch of its own here, but the message still names it as the folder on
         // both sides.
         return std::vector<Expected>{Moved(n.at(""), n.at(""), n.at("a"), "a", "b")};
     }},
    {"NameWatchOfAFileMovedToAnotherFolder",
     [](NodeMonitorTest& t) {
         t.MakeFolder("one");
         t.MakeFolder("two");
         t.MakeFile("one/a");
     },
     // The folder it moves to is watched, if not for its entries.
     {{"one/a", B_WATCH_NAME}, {"two", B_WATCH_STAT}},
     [](NodeMonitorTest& t) {
         // The second rename happens entirely inside "two", which is watched for its stat data
         // only. Its message can therefore come only from the name watch on the file.
         Rename(t, "one/a", "two/b");
         Rename(t, "two/b", "two/c"); // the name watch followed it
     },
     {"one", "two"},
     [](const auto& n, NodeMonitorTest&) {
         // The list is exact, so it also requires that the entries coming and going in "two" give
         // its stat watcher no message of their own.
         return std::vector<Expected>{Moved(n.at("one"), n.at("two"), n.at("one/a"), "a", "b"),
                                      Moved(n.at("two"), n.at("two"), n.at("one/a"), "b", "c")};
     }},
    {"NameWatchOfAFileMovedOutOfSight",
     [](NodeMonitorTest& t) {
         t.MakeFolder("one");
         t.MakeFolder("two");
         t.MakeFile("one/a");
     },
     {{"one/a", B_WATCH_NAME}},
     [](NodeMonitorTest& t) { Rename(t, "one/a", "two/b"); },
     {"one"},
     [](const auto& n, NodeMonitorTest&) {
         // Unlike the row before, the new folder has no watch of any kind. The move's other end is
         // unknown and the message is a removal under the old name.
         return std::vector<Expected>{Removed(n.at("one"), n.at("one/a"), "a")};
     }},
    {"NameWatchOfARemovedFile",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"a", B_WATCH_NAME}},
     [](NodeMonitorTest& t) { ASSERT_EQ(unlink(t.At("a").c_str()), 0); },
     {},
     [](const auto& n, NodeMonitorTest&) {
         // A name watch alone reports the end of its file, and names the folder it was in.
         return std::vector<Expected>{Removed(n.at(""), n.at("a"), "a")};
     }},
    {"DirectoryAndNameWatchGiveOneMessage",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"", B_WATCH_DIRECTORY}, {"a", B_WATCH_NAME}},
     [](NodeMonitorTest& t) { Rename(t, "a", "b"); },
     {},
     [](const auto& n, NodeMonitorTest&) {
         // The one rename matches both watches of this target: the root's for its entries and the
         // file's for its name. The exact list demands that it is sent once.
         return std::vector<Expected>{Moved(n.at(""), n.at(""), n.at("a"), "a", "b")};
     }},
    {"CreateInARenamedWatchedFolder",
     [](NodeMonitorTest& t) { t.MakeFolder("sub"); },
     {{"", B_WATCH_DIRECTORY}, {"sub", B_WATCH_DIRECTORY}},
     [](NodeMonitorTest& t) {
         // The new file is made through the folder's new path. The watch belongs to the node and
         // not to the path, so it has to survive the rename.
         Rename(t, "sub", "moved");
         t.MakeFile("moved/x");
     },
     {},
     [](const auto& n, NodeMonitorTest& t) {
         // The folder has the same number under both names, so the one captured as "sub" is right
         // for the creation in "moved" too.
         return std::vector<Expected>{Moved(n.at(""), n.at(""), n.at("sub"), "sub", "moved"),
                                      Created(n.at("sub"), t.Ref("moved/x"), "x")};
     }},
    {"ChmodIsAStatChange",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"a", B_WATCH_STAT}},
     [](NodeMonitorTest& t) { ASSERT_EQ(chmod(t.At("a").c_str(), 0600), 0); },
     {},
     [](const auto& n, NodeMonitorTest&) { return std::vector<Expected>{StatChanged(n.at("a"))}; }},
    {"ChmodIsNoAttributeChange",
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {{"a", B_WATCH_ATTR}},
     [](NodeMonitorTest& t) { ASSERT_EQ(chmod(t.At("a").c_str(), 0600), 0); },
     {},
     [](const auto&, NodeMonitorTest&) { return std::vector<Expected>{}; }},
    {"EntriesOfAFolderWatchedForStatOnlyAreNotSent",
     nullptr,
     {{"", B_WATCH_STAT}},
     [](NodeMonitorTest& t) { t.MakeFile("a"); },
     {},
     [](const auto&, NodeMonitorTest&) { return std::vector<Expected>{}; }},
};

// The generator replaces the default numbering, so a failure shows as Operations/... with the
// row's name at the end.
INSTANTIATE_TEST_SUITE_P(Operations, NodeMonitorOperationTest, ::testing::ValuesIn(kOperationRows),
                         [](const auto& info) { return std::string(info.param.name); });

// #pragma mark - Entries that change again before their creation is read

// The names of one folder as a view keeps them from the messages: it starts
// from a listing, and a move or removal of a name it does not list is a fault
// (it cannot know which row is meant).
class Listing {
public:
    // Reads the real folder once. Start the watch before this, so that a change falls either into
    // the listing or into the messages.
    Listing(const node_ref& folder, const std::string& path) : fFolder(folder) {
        fNames = Read(path);
    }

    // Names of this folder only, without paths and without descending. The set makes the
    // comparison independent of the order in which the file system lists them.
    static std::set<std::string> Read(const std::string& path) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.insert(entry.path().filename().string());
        return names;
    }

    void Apply(const BMessage& message) {
        int32 opcode = -1;
        int32 device = -1;
        int64 directory = -1, from = -1, to = -1;
        const char* name = "";
        const char* fromName = "";
        message.FindInt32("opcode", &opcode);
        message.FindInt32("device", &device);
        message.FindInt64("directory", &directory);
        message.FindInt64("from directory", &from);
        message.FindInt64("to directory", &to);
        message.FindString("name", &name);
        message.FindString("from name", &fromName);
        // Node numbers are unique only within one device, so the folder comparisons below mean
        // nothing until the devices match.
        if (device != fFolder.device)
            return;
        switch (opcode) {
        case B_ENTRY_CREATED:
            if (directory == fFolder.node)
                fNames.insert(name);
            break;
        case B_ENTRY_REMOVED:
            if (directory == fFolder.node)
                Take(name);
            break;
        case B_ENTRY_MOVED:
            // The two ends are tested apart. A rename inside the folder does both: "x.tmp" is
            // taken out, then "x" put in. A move to or from another folder touches just the end
            // that lies here.
            if (from == fFolder.node)
                Take(fromName);
            if (to == fFolder.node)
                fNames.insert(name);
            break;
        }
    }

    const std::set<std::string>& Names() const { return fNames; }
    const std::vector<std::string>& Unknown() const { return fUnknown; }

private:
    // An unlisted name is noted and not failed on the spot, so the test can show it together with
    // the whole message list.
    void Take(const std::string& name) {
        if (fNames.erase(name) == 0)
            fUnknown.push_back(name);
    }

    node_ref fFolder;
    std::set<std::string> fNames;
    std::vector<std::string> fUnknown; // names moved or removed unlisted
};

struct QuickChangeRow {
    const char* name;
    // Runs before any watch or listing exists, so its entries are part of the starting listing and
    // cause no messages.
    std::function<void(NodeMonitorTest&)> setup;
    // Done while the reader is held, so that every step is queued before the
    // first one is read.
    std::function<void(NodeMonitorTest&)> action;
    // Folders below the root watched besides the root itself.
    std::vector<std::string> folders;
    // What the root's watcher is told (nullptr: only its listing is checked).
    std::function<std::vector<Expected>(const std::map<std::string, node_ref>& nodes,
                                        NodeMonitorTest&)>
        expected;
    // Read while the steps happen instead of after them all.
    bool readBetween = false;
};

void PrintTo(const QuickChangeRow& row, std::ostream* out) {
    *out << row.name;
}

class NodeMonitorQuickChangeTest : public NodeMonitorTest,
                                   public ::testing::WithParamInterface<QuickChangeRow> {};

// Checks the messages by their effect: replayed over the listing from before, they must give what
// the folder holds now, without ever naming an unlisted entry. Rows with an expected function also
// have the exact messages compared.
TEST_P(NodeMonitorQuickChangeTest, ListingsStayTrue) {
    const QuickChangeRow& row = GetParam();
    if (row.setup)
        row.setup(*this);
    std::map<std::string, node_ref> nodes;
    std::vector<std::pair<std::string, Listing>> listings;
    for (const std::string& folder : row.folders) {
        nodes[folder] = Ref(folder);
        ASSERT_EQ(Watch(folder, B_WATCH_DIRECTORY), B_OK) << folder;
        // Made after the watch was started. Nothing changes the folder until the action, so this
        // is its state before the first message.
        listings.emplace_back(folder, Listing(nodes[folder], folder.empty() ? fRoot : At(folder)));
    }
    // Captures the root's entries while they still have their old numbers. SavedOverTheOlderFile
    // needs the number of the first "x", which the action replaces.
    for (const std::string& name : Listing::Read(fRoot))
        nodes[name] = Ref(name);

    {
        // The block ends the hold before Settle, which waits for the reader. Rows with readBetween
        // set get an object that holds nothing.
        HeldReader held(!row.readBetween);
        row.action(*this);
    }
    ASSERT_TRUE(fTarget->Settle());
    const std::vector<BMessage> messages = fTarget->Messages();
    for (auto& [folder, listing] : listings) {
        SCOPED_TRACE("folder \"" + folder + "\", told" + Describe(messages));
        // Every listing gets every message; Apply picks out those about its own folder.
        for (const BMessage& message : messages)
            listing.Apply(message);
        // The element access is safe for an empty list, because the text after the macro is
        // evaluated only when the expectation fails, and then there is at least one name.
        EXPECT_TRUE(listing.Unknown().empty()) << "told of unlisted " << listing.Unknown()[0];
        EXPECT_EQ(listing.Names(), Listing::Read(folder.empty() ? fRoot : At(folder)));
    }
    if (row.expected)
        ExpectMessages(messages, row.expected(nodes, *this));
}

// Unlike MakeFile it also writes four bytes, as a program saving a document would, so more than a
// bare creation reaches the watcher. An existing file is emptied first.
void WriteFile(NodeMonitorTest& test, const std::string& name) {
    int fd = open(test.At(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, "text", 4), 4);
    close(fd);
}

const std::vector<QuickChangeRow> kQuickChangeRows = {
    {"SavedThroughATemporaryName",
     nullptr,
     [](NodeMonitorTest& t) {
         WriteFile(t, "x.tmp");
         Rename(t, "x.tmp", "x");
     },
     {""},
     [](const auto& n, NodeMonitorTest& t) {
         // Both steps are done before the first is read, so "x.tmp" is gone by then. The target is
         // told of one creation under the final name and never hears of the temporary one.
         return std::vector<Expected>{Created(n.at(""), t.Ref("x"), "x")};
     }},
    {"SavedOverTheOlderFile",
     [](NodeMonitorTest& t) { WriteFile(t, "x"); },
     [](NodeMonitorTest& t) {
         WriteFile(t, "x.tmp");
         Rename(t, "x.tmp", "x");
     },
     {""},
     [](const auto& n, NodeMonitorTest& t) {
         // Two different nodes carry the name "x": the map has the old one from before the action,
         // and Ref finds the one that replaced it. The old one goes before the new one is
         // announced.
         return std::vector<Expected>{Removed(n.at(""), n.at("x"), "x"),
                                      Created(n.at(""), t.Ref("x"), "x")};
     }},
    {"RenamedTwice",
     nullptr,
     [](NodeMonitorTest& t) {
         t.MakeFile("a");
         Rename(t, "a", "b");
         Rename(t, "b", "c");
     },
     {""},
     [](const auto& n, NodeMonitorTest& t) {
         // "a" and "b" are both gone when the creation is read, so the two renames fold into a
         // single creation of "c".
         return std::vector<Expected>{Created(n.at(""), t.Ref("c"), "c")};
     }},
    {"SavedTwiceInARow",
     nullptr,
     [](NodeMonitorTest& t) {
         // By the time the first creation is read, the name "x.tmp" belongs to the second file and
         // the first one is called "x". Only the outcome is checked: the listing must end with
         // both names.
         WriteFile(t, "x.tmp");
         Rename(t, "x.tmp", "x");
         WriteFile(t, "x.tmp");
     },
     {""},
     nullptr},
    {"CreatedThenRemoved",
     nullptr,
     [](NodeMonitorTest& t) {
         t.MakeFile("a");
         // The file is gone before its creation is read, so neither a creation nor a removal may
         // be sent.
         ASSERT_EQ(unlink(t.At("a").c_str()), 0);
     },
     {""},
     [](const auto&, NodeMonitorTest&) { return std::vector<Expected>{}; }},
    {"CreatedThenMovedOutOfSight",
     [](NodeMonitorTest& t) {
         t.MakeFolder("watched");
         t.MakeFolder("outside");
     },
     [](NodeMonitorTest& t) {
         // As with a file removed at once: it left the watched folder before its creation was
         // read, so the target hears nothing.
         t.MakeFile("watched/a");
         Rename(t, "watched/a", "outside/a");
     },
     {"watched"},
     [](const auto&, NodeMonitorTest&) { return std::vector<Expected>{}; }},
    {"CreatedThenMovedToAnotherWatchedFolder",
     [](NodeMonitorTest& t) { t.MakeFolder("two"); },
     [](NodeMonitorTest& t) {
         t.MakeFile("a");
         Rename(t, "a", "two/b");
     },
     {"", "two"},
     [](const auto& n, NodeMonitorTest& t) {
         // The root's watcher is told nothing, although the file was made there; the one message
         // is a creation where the file ended up.
         return std::vector<Expected>{Created(n.at("two"), t.Ref("two/b"), "b")};
     }},
    {"SavedWithAPause",
     nullptr,
     [](NodeMonitorTest& t) {
         WriteFile(t, "x.tmp");
         // Makes sure that the creation was read and sent before the rename. Settle depends on a
         // running reader, which is why this row sets readBetween.
         ASSERT_TRUE(t.fTarget->Settle());
         Rename(t, "x.tmp", "x");
     },
     {""},
     [](const auto& n, NodeMonitorTest& t) {
         const node_ref file = t.Ref("x");
         // The temporary name was already announced, so the rename must come as a move from it. A
         // second creation would leave "x.tmp" in the listing.
         return std::vector<Expected>{Created(n.at(""), file, "x.tmp"),
                                      Moved(n.at(""), n.at(""), file, "x.tmp", "x")};
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(QuickChanges, NodeMonitorQuickChangeTest,
                         ::testing::ValuesIn(kQuickChangeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// #pragma mark - Writes and attributes

TEST_F(NodeMonitorTest, WritesAreCoalesced) {
    // Made before the watch, so its creation does not count among the messages.
    MakeFile("a");
    node_ref file = Ref("a");
    ASSERT_EQ(Watch("a", B_WATCH_STAT), B_OK);

    constexpr int kWrites = 200;
    int fd = open(At("a").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kWrites; i++)
        ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);

    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    std::vector<BMessage> messages = fTarget->Messages();
    // 200 writes allow at most 19 messages. How many are merged depends on timing, so there is an
    // upper bound and no exact number; the wait above asks for at least one.
    EXPECT_LT(messages.size(), static_cast<size_t>(kWrites / 10));
    for (const BMessage& message : messages)
        EXPECT_TRUE(Matches(message, StatChanged(file)));
}

// Some file systems refuse attributes in the user namespace. This tries one out and takes it away
// again, which touches the file, so call it before the watch starts.
bool SupportsUserXattrs(const std::string& path) {
    if (setxattr(path.c_str(), "user.probe", "x", 1, 0) != 0)
        return false;
    removexattr(path.c_str(), "user.probe");
    return true;
}

TEST_F(NodeMonitorTest, SetxattrIsAnAttributeChange) {
    MakeFile("a");
    if (!SupportsUserXattrs(At("a")))
        GTEST_SKIP() << "no user xattrs here";
    node_ref file = Ref("a");
    // inotify reports attribute writes and mode changes with the same event. Watching for both
    // kinds shows that the watcher tells them apart: the list below has the attribute change and
    // no stat change.
    ASSERT_EQ(Watch("a", B_WATCH_ATTR | B_WATCH_STAT), B_OK);

    ASSERT_EQ(setxattr(At("a").c_str(), "user.color", "red", 3, 0), 0);
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(fTarget->Messages(),
                   {{B_ATTR_CHANGED, {{"device", file.device}, {"node", file.node}}, {}}});
}

TEST_F(NodeMonitorTest, OwnAttributeWriteCarriesTheNameOnce) {
    MakeFile("a");
    if (!SupportsUserXattrs(At("a")))
        GTEST_SKIP() << "no user xattrs here";
    node_ref file = Ref("a");
    ASSERT_EQ(Watch("a", B_WATCH_ATTR), B_OK);

    // As the storage kit's attribute writes do: the write, then the notice.
    ASSERT_EQ(setxattr(At("a").c_str(), "user.color", "red", 3, 0), 0);
    // One write now has two sources: the kernel's event, which carries no attribute name, and this
    // notice, which does. They must end as a single message with the name in it.
    BPrivate::notify_attribute_changed(file, "color");
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    // The name is the one given to the notice, without the "user." prefix used for the system
    // call.
    ExpectMessages(
        fTarget->Messages(),
        {{B_ATTR_CHANGED, {{"device", file.device}, {"node", file.node}}, {{"attr", "color"}}}});
}

// #pragma mark - Targets and their watches

TEST_F(NodeMonitorTest, StoppingOneTargetLeavesTheOther) {
    Recorder* other = StartRecorder();
    node_ref root = Ref("");
    ASSERT_EQ(Watch("", B_WATCH_DIRECTORY), B_OK);
    ASSERT_EQ(Watch("", B_WATCH_DIRECTORY, other), B_OK);
    // Ends every watch of this messenger. The other target watches the same node with the same
    // flags and must not notice.
    ASSERT_EQ(stop_watching(BMessenger(fTarget)), B_OK);

    MakeFile("a");
    ASSERT_TRUE(other->WaitForCount(1));
    ASSERT_TRUE(other->Settle());
    // Both targets are settled before the comparison; otherwise an empty list might only mean that
    // the message was still on its way.
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(other->Messages(), {Created(root, Ref("a"), "a")});
    EXPECT_TRUE(fTarget->Messages().empty());
}

TEST_F(NodeMonitorTest, WatchingTwiceGivesOneMessagePerEvent) {
    node_ref root = Ref("");
    ASSERT_EQ(Watch("", B_WATCH_DIRECTORY), B_OK);
    ASSERT_EQ(Watch("", B_WATCH_DIRECTORY | B_WATCH_STAT), B_OK);
    // Two requests for one node and one target share a single kernel watch, hence the base plus 1
    // and not plus 2.
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches + 1);

    MakeFile("a");
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(fTarget->Messages(), {Created(root, Ref("a"), "a")});
}

TEST_F(NodeMonitorTest, StopWatchingOneNodeKeepsTheOthers) {
    MakeFolder("one");
    MakeFolder("two");
    node_ref two = Ref("two");
    ASSERT_EQ(Watch("one", B_WATCH_DIRECTORY), B_OK);
    ASSERT_EQ(Watch("two", B_WATCH_DIRECTORY), B_OK);
    // Ends the watch on "one" alone, unlike stop_watching, which ends them all for the target.
    ASSERT_EQ(Watch("one", B_STOP_WATCHING), B_OK);
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches + 1);

    // The folder that is no longer watched is changed first, so a message wrongly sent for it
    // would come ahead of the expected one.
    MakeFile("one/a");
    MakeFile("two/b");
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(fTarget->Messages(), {Created(two, Ref("two/b"), "b")});
}

TEST_F(NodeMonitorTest, ATargetThatIsGoneIsDroppedQuietly) {
    Recorder* doomed = StartRecorder();
    ASSERT_EQ(Watch("", B_WATCH_DIRECTORY, doomed), B_OK);
    // Quit deletes the looper, so TearDown must not find it in the list. This works because doomed
    // was the last one started.
    fRecorders.pop_back();
    ASSERT_TRUE(doomed->Lock());
    doomed->Quit();

    // The creation gives the watcher something to deliver to a target that no longer exists.
    // Nothing calls stop_watching for it, yet the kernel watch must be gone after the sync.
    MakeFile("a");
    ASSERT_EQ(BPrivate::node_monitor_sync(kWait), B_OK);
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
}

// A looper that holds its first message until released, with a tiny queue.
class StuckRecorder : public BLooper {
public:
    // The last argument is the port's capacity: two waiting messages, and further ones find it
    // full.
    StuckRecorder() : BLooper("stuck", B_NORMAL_PRIORITY, 2) {}

    // Blocks the looper thread inside the first node message, so the looper stops reading its port
    // and the port fills up. After the release the predicate stays true and later messages pass
    // straight through.
    void MessageReceived(BMessage* message) override {
        if (message->what != B_NODE_MONITOR)
            return BLooper::MessageReceived(message);
        std::unique_lock<std::mutex> lock(fLock);
        // The wait gives up fLock while it sleeps; without that, Release could not set the flag.
        fReleased.wait(lock, [&] { return fRelease; });
        int32 opcode = 0;
        message->FindInt32("opcode", &opcode);
        fOpcodes.push_back(opcode);
        // The same condition variable that ended the hold also wakes WaitForOpcode, which looks
        // for a new entry in fOpcodes.
        fReleased.notify_all();
    }

    void Release() {
        std::lock_guard<std::mutex> lock(fLock);
        fRelease = true;
        fReleased.notify_all();
    }

    // Looks through all opcodes recorded so far, so it does not matter how many creations came
    // before the one asked for.
    bool WaitForOpcode(int32 opcode) {
        std::unique_lock<std::mutex> lock(fLock);
        return fReleased.wait_for(lock, std::chrono::microseconds(kWait), [&] {
            return std::find(fOpcodes.begin(), fOpcodes.end(), opcode) != fOpcodes.end();
        });
    }

    std::vector<int32> Opcodes() {
        std::lock_guard<std::mutex> lock(fLock);
        return fOpcodes;
    }

private:
    std::mutex fLock;
    std::condition_variable fReleased;
    bool fRelease = false;
    std::vector<int32> fOpcodes;
};

TEST_F(NodeMonitorTest, ATargetWithAFullQueueIsToldItLostEvents) {
    // Not started through StartRecorder, whose list holds Recorder objects only. This test
    // therefore has to stop the watch and quit the looper itself.
    auto* stuck = new StuckRecorder; // deleted by its Quit()
    stuck->Run();
    node_ref root = Ref("");
    ASSERT_EQ(watch_node(&root, B_WATCH_DIRECTORY, BMessenger(stuck)), B_OK);

    // Far more creations than a port for two messages can take while its looper is blocked.
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; i++)
        MakeFile("f" + std::to_string(i));
    // The watcher gave up on the full queue for this batch.
    ASSERT_EQ(BPrivate::node_monitor_sync(kWait), B_OK);
    // Only after the sync: releasing earlier would let the looper empty its port while events are
    // still being sent, and nothing might be lost.
    stuck->Release();

    EXPECT_TRUE(stuck->WaitForOpcode(B_WATCH_OVERFLOWED));
    std::vector<int32> opcodes = stuck->Opcodes();
    // Twelve creations plus the overflow notice would make 13 if nothing had been lost. Fewer than
    // 13 shows that at least one creation was dropped.
    EXPECT_LT(opcodes.size(), static_cast<size_t>(kFiles + 1));
    stop_watching(BMessenger(stuck));
    ASSERT_TRUE(stuck->Lock());
    stuck->Quit();
}

TEST_F(NodeMonitorTest, HandlerThatLeftItsLooperStillStops) {
    BHandler handler("watcher");
    ASSERT_TRUE(fTarget->Lock());
    // Adding and removing a handler requires the looper's lock.
    fTarget->AddHandler(&handler);
    fTarget->Unlock();
    node_ref root = Ref("");
    ASSERT_EQ(watch_node(&root, B_WATCH_DIRECTORY, &handler), B_OK);
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches + 1);

    ASSERT_TRUE(fTarget->Lock());
    // The handler lives on the stack and must leave the looper before the test returns. From here
    // on it has no looper, so the stop below cannot find its watch by way of one.
    fTarget->RemoveHandler(&handler);
    fTarget->Unlock();
    EXPECT_EQ(stop_watching(&handler), B_OK);
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
}

TEST_F(NodeMonitorTest, OverflowReachesEveryTarget) {
    Recorder* other = StartRecorder();
    MakeFolder("one");
    MakeFolder("two");
    node_ref one = Ref("one");
    node_ref two = Ref("two");
    // The three watches overlap on purpose: fTarget has "one", while other has both folders, with
    // different flags. Each must later be told of its own nodes and no others.
    ASSERT_EQ(Watch("one", B_WATCH_DIRECTORY), B_OK);
    ASSERT_EQ(Watch("one", B_WATCH_DIRECTORY, other), B_OK);
    ASSERT_EQ(Watch("two", B_WATCH_STAT, other), B_OK);

    BPrivate::node_monitor_inject_overflow();
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(other->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(other->Settle());

    // The overflow message lists its nodes as two parallel arrays, "device" and "node", where
    // index i of both makes one node_ref. The loop ends at the first index that lacks either.
    auto nodes_of = [](const BMessage& message) {
        std::vector<node_ref> nodes;
        int32 device;
        int64 node;
        for (int32 i = 0; message.FindInt32("device", i, &device) == B_OK &&
                          message.FindInt64("node", i, &node) == B_OK;
             i++)
            nodes.emplace_back(device, node);
        // The order of the nodes in the message is left open, so both sides are sorted before they
        // are compared.
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    };
    std::vector<BMessage> mine = fTarget->Messages();
    std::vector<BMessage> theirs = other->Messages();
    ASSERT_EQ(mine.size(), 1u);
    // One message per target, not per node: this one watches two folders and still gets a single
    // notice that names both.
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_TRUE(Matches(mine[0], {B_WATCH_OVERFLOWED, {}, {}}));
    EXPECT_EQ(nodes_of(mine[0]), std::vector<node_ref>{one});
    std::vector<node_ref> both = {one, two};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(nodes_of(theirs[0]), both);

    // The tables were read again: events still arrive as before.
    fTarget->Clear();
    // A target that lost events keeps its watch, so a new file must be reported without another
    // watch_node call.
    MakeFile("one/a");
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(fTarget->Messages(), {Created(one, Ref("one/a"), "a")});
}

TEST_F(NodeMonitorTest, RemovedFolderEndsItsWatch) {
    MakeFolder("sub");
    node_ref sub = Ref("sub");
    // Both flags could report the folder's end, but the exact list below allows just one message
    // for it.
    ASSERT_EQ(Watch("sub", B_WATCH_DIRECTORY | B_WATCH_NAME), B_OK);
    ASSERT_EQ(rmdir(At("sub").c_str()), 0);

    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ExpectMessages(fTarget->Messages(), {Removed(Ref(""), sub, "sub")});
    // No stop was requested: the kernel watch ends together with the folder.
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
}

TEST_F(NodeMonitorTest, MountWatchingStartsAndStops) {
    // A null node is accepted here because mount watching concerns no single node. The test goes
    // through both forms of the target, a messenger first and then the looper itself.
    EXPECT_EQ(watch_node(NULL, B_WATCH_MOUNT, BMessenger(fTarget)), B_OK);
    EXPECT_EQ(watch_node(NULL, B_STOP_WATCHING, BMessenger(fTarget)), B_OK);
    EXPECT_EQ(watch_node(NULL, B_WATCH_MOUNT, fTarget), B_OK);
    EXPECT_EQ(stop_watching(fTarget), B_OK);
}

// #pragma mark - Node numbers handed on

// The file systems we run on (ext4, xfs) give a removed folder's number to the
// next folder made; the watcher must not take the new folder for the old one.
class NodeMonitorReuseTest : public NodeMonitorTest {
public:
    // Removes gone and makes fresh with gone's old number; false when this
    // file system does not hand numbers on. A folder that took a lower free
    // number (another process freed it) stays, to fill that hole.
    bool MakeWithTheNumberOf(const node_ref& old, const std::string& gone,
                             const std::string& fresh) {
        // The folder must be empty for rmdir. A false result can also mean a failed call here;
        // callers take every false as a reason to skip.
        if (rmdir(At(gone).c_str()) != 0)
            return false;
        // Example: the old number is 120, and 115 was freed elsewhere. The first new folder gets
        // 115 and is renamed to filler-0, the second gets 120 and is returned. After 64 tries it
        // gives up.
        for (int attempt = 0; attempt < 64; attempt++) {
            if (mkdir(At(fresh).c_str(), 0755) != 0)
                return false;
            struct stat st;
            if (lstat(At(fresh).c_str(), &st) == 0 && static_cast<node_t>(st.st_ino) == old.node)
                return true;
            // Renamed and not removed, since removing it would free the low number again and the
            // next mkdir would get the same one.
            const std::string filler = At("filler-" + std::to_string(attempt));
            if (rename(At(fresh).c_str(), filler.c_str()) != 0)
                return false;
        }
        return false;
    }
};

// One order of events around a reused number. stopOldFirst has a meaning only together with
// stopOld.
struct ReuseRow {
    const char* name;
    uint32 oldFlags;   // how the removed folder was watched
    bool sameTarget;   // the new folder is watched by the old folder's target
    bool stopOldFirst; // the old watch's stop comes before the new watch
    bool stopOld;      // the old target stops its watch at all
    bool holdReader;   // the removal is still unread when the new watch comes
};

void PrintTo(const ReuseRow& row, std::ostream* out) {
    *out << row.name;
}

class NodeMonitorReuseRowTest : public NodeMonitorReuseTest,
                                public ::testing::WithParamInterface<ReuseRow> {};

// Removes a watched folder, makes another with the same number and watches that. However the old
// watch's stop falls, the new folder must keep exactly one working watch.
TEST_P(NodeMonitorReuseRowTest, TheNewFolderGetsItsOwnWatch) {
    const ReuseRow& row = GetParam();
    // May be the same recorder as fTarget. The checks that one of them got nothing are therefore
    // guarded by a comparison of the two.
    Recorder* fresh = row.sameTarget ? fTarget : StartRecorder();
    const node_ref root = Ref("");
    MakeFolder("a");
    const node_ref old = Ref("a");
    ASSERT_EQ(watch_node(&old, row.oldFlags, BMessenger(fTarget)), B_OK);
    // Everything up to here is read before the hold begins, so the first thing left unread is the
    // removal.
    ASSERT_TRUE(fTarget->Settle());

    // Must come before the rmdir. Otherwise the reader could see the removal early, and the order
    // that the row describes would not happen.
    HeldReader held(row.holdReader);
    if (!MakeWithTheNumberOf(old, "a", "b"))
        GTEST_SKIP() << "this file system does not hand node numbers on";
    const node_ref reused = Ref("b");
    // The two refs are equal, so a caller's request cannot say which of the two folders it means.
    // The stop requests below pass old, which names the new folder just as well.
    ASSERT_EQ(reused, old);
    if (row.stopOld && row.stopOldFirst) {
        ASSERT_EQ(watch_node(&old, B_STOP_WATCHING, BMessenger(fTarget)), B_OK);
    }
    ASSERT_EQ(watch_node(&reused, B_WATCH_DIRECTORY, BMessenger(fresh)), B_OK);
    // The late stop arrives when the new folder already has its watch under the same ref. It comes
    // from fTarget and must not end the watch that fresh holds.
    if (row.stopOld && !row.stopOldFirst) {
        ASSERT_EQ(watch_node(&old, B_STOP_WATCHING, BMessenger(fTarget)), B_OK);
    }
    // Settle waits for the reader, so the hold has to end first.
    held.Release();
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(fresh->Settle());
    // One watch is left, the new folder's. That includes the row where nobody ever stops the old
    // one: the removal ends it.
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches + 1);

    // The old watch told its own end (a name watch not stopped before the
    // removal was read), and nothing else.
    std::vector<Expected> before;
    // NameWatchStopComesLate expects the removal, because the name watch was still there when it
    // was read. NameWatchStopComesFirst expects nothing, as the watch was already stopped. Rows
    // without B_WATCH_NAME expect nothing either way.
    if ((row.oldFlags & B_WATCH_NAME) != 0 && !(row.stopOld && row.stopOldFirst))
        before.push_back(Removed(root, old, "a"));
    ExpectMessages(fTarget->Messages(), before);
    if (fresh != fTarget) {
        EXPECT_TRUE(fresh->Messages().empty()) << Describe(fresh->Messages());
    }
    // From here on only the new folder's events count.
    fTarget->Clear();
    fresh->Clear();

    MakeFile("b/x");
    ASSERT_TRUE(fresh->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(fresh->Settle());
    // The directory number fits both folders, so what shows the right owner is who got the
    // message: fresh has it, and a separate fTarget has none.
    ExpectMessages(fresh->Messages(), {Created(reused, Ref("b/x"), "x")});
    if (fresh != fTarget) {
        EXPECT_TRUE(fTarget->Messages().empty()) << Describe(fTarget->Messages());
    }

    // Only fresh is stopped. Reaching the base count shows that the old watch left no kernel watch
    // of its own.
    ASSERT_EQ(stop_watching(BMessenger(fresh)), B_OK);
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
}

// The values after the name are the old flags, sameTarget, stopOldFirst, stopOld and holdReader,
// in that order.
const std::vector<ReuseRow> kReuseRows = {
    {"StopOfTheOldWatchComesLate", B_WATCH_DIRECTORY, false, false, true, true},
    {"NameWatchStopComesLate", B_WATCH_DIRECTORY | B_WATCH_NAME, false, false, true, true},
    {"StopOfTheOldWatchComesFirst", B_WATCH_DIRECTORY, false, true, true, true},
    {"NameWatchStopComesFirst", B_WATCH_DIRECTORY | B_WATCH_NAME, false, true, true, true},
    {"OldWatchIsNeverStopped", B_WATCH_DIRECTORY, false, false, false, true},
    {"SameTargetWatchesTheNewFolder", B_WATCH_DIRECTORY | B_WATCH_NAME, true, false, false, true},
    {"ReaderKeepsUp", B_WATCH_DIRECTORY | B_WATCH_NAME, false, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Reuse, NodeMonitorReuseRowTest, ::testing::ValuesIn(kReuseRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The kernel's queue overflowed before the removal, so its notice is lost:
// the new folder must still not be taken for the old one.
TEST_F(NodeMonitorReuseTest, RemovalLostInAnOverflow) {
    Recorder* fresh = StartRecorder();
    MakeFolder("busy");
    MakeFolder("a");
    const node_ref busy = Ref("busy");
    const node_ref old = Ref("a");
    ASSERT_EQ(watch_node(&busy, B_WATCH_STAT, BMessenger(fTarget)), B_OK);
    ASSERT_EQ(watch_node(&old, B_WATCH_DIRECTORY, BMessenger(fTarget)), B_OK);

    // Keeps the reader from emptying the kernel's queue while it is filled. The loop below makes
    // limit + 1 changes, so 16385 with the default of 16384, one more than fits.
    HeldReader held(true);
    // More changes than the kernel queues (fs.inotify.max_queued_events).
    int limit = 16384;
    if (FILE* file = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(file, "%d", &limit) != 1)
            limit = 16384;
        fclose(file);
    }
    // The destructor of held frees the reader on this early return and on the next one.
    if (limit > 200000)
        GTEST_SKIP() << "the kernel queue is too long to fill here";
    // Two nodes in turn, so that the kernel cannot merge the events.
    for (int i = 0; i <= limit; i++)
        ASSERT_EQ(chmod(At((i & 1) != 0 ? "busy" : "a").c_str(), (i & 2) != 0 ? 0700 : 0755), 0);
    // The queue is already full, so the kernel drops the notice of this removal, and the reader
    // cannot learn from its events that the old folder is gone.
    if (!MakeWithTheNumberOf(old, "a", "b"))
        GTEST_SKIP() << "this file system does not hand node numbers on";
    const node_ref reused = Ref("b");
    ASSERT_EQ(watch_node(&reused, B_WATCH_DIRECTORY, BMessenger(fresh)), B_OK);
    held.Release();
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(fresh->Settle());
    // Messages up to here, such as a notice of the overflow, are not checked; only the event in
    // the new folder is.
    fresh->Clear();

    MakeFile("b/x");
    ASSERT_TRUE(fresh->WaitForCount(1));
    ASSERT_TRUE(fresh->Settle());
    ExpectMessages(fresh->Messages(), {Created(reused, Ref("b/x"), "x")});
    ASSERT_EQ(stop_watching(BMessenger(fresh)), B_OK);
    // fTarget still has its watch on "busy", which must go before the count can return to the
    // base.
    ASSERT_EQ(stop_watching(BMessenger(fTarget)), B_OK);
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
}

// A watched folder moved out of sight keeps its watch; a new folder made
// where it was is another node, and neither gets the other's entries, not
// even after the tables are read again.
TEST_F(NodeMonitorReuseTest, FolderRenamedAwayWhileWatched) {
    Recorder* fresh = StartRecorder();
    MakeFolder("a");
    MakeFolder("away");
    const node_ref old = Ref("a");
    ASSERT_EQ(watch_node(&old, B_WATCH_DIRECTORY, BMessenger(fTarget)), B_OK);
    // "away" is not watched, so the watcher is not shown where the folder went. The folder itself
    // lives on and keeps its watch.
    Rename(*this, "a", "away/moved");
    MakeFolder("a");
    const node_ref other = Ref("a");
    // The first folder still exists elsewhere and so still has its number; the new one must have
    // another. This is the reverse of the reuse rows: the same path, but two nodes.
    ASSERT_NE(other, old);
    ASSERT_EQ(watch_node(&other, B_WATCH_DIRECTORY, BMessenger(fresh)), B_OK);

    // Leaves out the number of the new entry, unlike Created: only the folder and the name are
    // compared.
    auto created_in = [](const node_ref& folder, const std::string& name) {
        return Expected{B_ENTRY_CREATED,
                        {{"device", folder.device}, {"directory", folder.node}},
                        {{"name", name}}};
    };
    MakeFile("a/shared");
    MakeFile("away/moved/mine");
    ASSERT_TRUE(fresh->WaitForCount(1));
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(fresh->Settle());
    ExpectMessages(fresh->Messages(), {Created(other, Ref("a/shared"), "shared")});
    // The old folder's target hears of the file made through the new path, and nothing of
    // "shared", which was made where the folder used to be.
    ExpectMessages(fTarget->Messages(), {created_in(old, "mine")});

    // Read again, the old folder's table must not take the new folder's
    // names (its old path names the new folder now).
    BPrivate::node_monitor_inject_overflow();
    // Each target already has one creation; the second message is the notice of the overflow.
    ASSERT_TRUE(fTarget->WaitForCount(2));
    ASSERT_TRUE(fresh->WaitForCount(2));
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(fresh->Settle());
    fTarget->Clear();
    fresh->Clear();
    // Uses the name "shared" on both sides: created in the old folder and removed in the new one.
    // A table filled from the wrong folder would already list the name, or lack it.
    MakeFile("away/moved/shared");
    ASSERT_EQ(unlink(At("a/shared").c_str()), 0);
    ASSERT_TRUE(fTarget->WaitForCount(1));
    ASSERT_TRUE(fresh->WaitForCount(1));
    ASSERT_TRUE(fTarget->Settle());
    ASSERT_TRUE(fresh->Settle());
    ExpectMessages(fTarget->Messages(), {created_in(old, "shared")});
    // Written out without the node, because the file is gone and its number was not captured.
    ExpectMessages(fresh->Messages(), {{B_ENTRY_REMOVED,
                                        {{"device", other.device}, {"directory", other.node}},
                                        {{"name", "shared"}}}});
}

// #pragma mark - Bad input

TEST_F(NodeMonitorTest, BadRequestsAreRefused) {
    node_ref root = Ref("");
    // The refused nodes differ in one respect each: a negative device, a negative number on the
    // real device, and a plausible number for which no path was recorded.
    node_ref virtualNode(-2, 5);
    node_ref negativeNode(root.device, -1);
    node_ref unknown(root.device, 0x7ffffff0);
    struct Case {
        const char* name;
        const node_ref* node;
        uint32 flags;
        BMessenger target;
        status_t expected;
    };
    // Each row has one thing wrong. InvalidTarget, for example, uses the good root node, so its
    // error can come only from the empty messenger.
    const std::vector<Case> cases = {
        {"NoNodeWithoutMountFlag", NULL, B_WATCH_DIRECTORY, BMessenger(fTarget), B_BAD_VALUE},
        {"VirtualDevice", &virtualNode, B_WATCH_ALL, BMessenger(fTarget), B_BAD_VALUE},
        {"NegativeNode", &negativeNode, B_WATCH_ALL, BMessenger(fTarget), B_BAD_VALUE},
        {"UnknownNode", &unknown, B_WATCH_DIRECTORY, BMessenger(fTarget), B_ENTRY_NOT_FOUND},
        {"InvalidTarget", &root, B_WATCH_DIRECTORY, BMessenger(), B_BAD_VALUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch_node(c.node, c.flags, c.target), c.expected) << c.name;
    EXPECT_EQ(stop_watching(BMessenger()), B_BAD_VALUE);
    // The cast selects the handler overload, which a bare NULL would not name clearly.
    EXPECT_EQ(stop_watching(static_cast<const BHandler*>(NULL)), B_BAD_VALUE);
    // A refused request must not leave a kernel watch behind.
    EXPECT_EQ(BPrivate::node_monitor_kernel_watch_count(), fBaseWatches);
}

} // namespace
