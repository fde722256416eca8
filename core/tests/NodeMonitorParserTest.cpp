// Node-monitor decoding: each opcode into its hook, missing fields, the
// holder of a created entry, the filter, and a real watch through KMonitor.
#include <KMonitor.h>
#include <KNodeMonitorFilter.h>
#include <KNodeMonitorParser.h>

#include "ThreadsTestSupport.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using threads_test::WaitUntil;

namespace {

// A new folder under the test's scratch folder, whatever ran before.
std::string NewFolder(const char* stem) {
    // The counter is shared by every stem, so two folders differ even when their stems match: a
    // first call gives holder_folder_0, the next watched_folder_1.
    static int counter = 0;
    const std::string path = ::testing::TempDir() + "/" + stem + "_" + std::to_string(counter++);
    EXPECT_EQ(create_directory(path.c_str(), 0755), B_OK);
    return path;
}

// Gives device:directory:name. A ref without a name ends in its second colon, so a default
// entry_ref reads "-1:-1:".
std::string RefText(const entry_ref& ref) {
    return std::to_string(ref.device) + ":" + std::to_string(ref.directory) + ":" +
           (ref.name != nullptr ? ref.name : "");
}

// The device comes first, then the node: device 3 and node 40 read "3:40".
std::string NodeText(const node_ref& ref) {
    return std::to_string(ref.device) + ":" + std::to_string(ref.node);
}

// Records each hook call as one line of text.
class RecordingParser : public KNodeMonitorParser {
public:
    void EntryCreated(entry_ref ref, ino_t node, entry_ref holder) override {
        Add("created " + RefText(ref) + " node " + std::to_string(static_cast<int64>(node)) +
            " in " + RefText(holder));
    }
    void EntryRemoved(ino_t node, node_ref folder) override {
        Add("removed " + std::to_string(node) + " from " + NodeText(folder));
    }
    void EntryMoved(ino_t node, entry_ref ref, node_ref to, node_ref from) override {
        Add("moved " + std::to_string(node) + " as " + RefText(ref) + " to " + NodeText(to) +
            " from " + NodeText(from));
    }
    // The pointer is read without a null check, so whoever calls this hook has to pass a node.
    void AttrChanged(node_ref* node) override { Add("attr " + NodeText(*node)); }
    // Joins all nodes into one line in the order given, so an overflow counts as a single call
    // however many nodes it names.
    void WatchOverflowed(std::vector<node_ref> nodes) override {
        std::string call = "overflowed";
        for (const node_ref& node : nodes)
            call += " " + NodeText(node);
        Add(call);
    }

    // Returns a copy made under the lock, so a test can read it while a looper's thread goes on
    // adding calls.
    std::vector<std::string> Calls() {
        std::lock_guard guard(fLock);
        return fCalls;
    }

private:
    void Add(std::string call) {
        std::lock_guard guard(fLock);
        fCalls.push_back(std::move(call));
    }
    // Guards fCalls: with a filter or a real watch the hooks run in the looper's thread while the
    // test polls from its own.
    std::mutex fLock;
    std::vector<std::string> fCalls;
};

// Holds nothing but the opcode. Each case adds the fields it needs, and one that adds none shows
// what the parser makes of missing fields.
BMessage Notice(int32 opcode) {
    BMessage message(B_NODE_MONITOR);
    message.AddInt32("opcode", opcode);
    return message;
}

// Each row goes to a fresh parser, so a call recorded for one row cannot count for another. A row
// expects exactly one line of text, or no call at all.
TEST(NodeMonitorParserTest, EachOpcodeCallsItsHook) {
    entry_ref holder(-2, 4, "archive.zip");
    struct Row {
        const char* name;
        BMessage message;
        const char* call; // NULL: no hook
    };
    // Takes the message by value, lets the callable fill that copy and returns it, so a whole row
    // can be written as one expression in the table.
    auto with = [](BMessage message, auto add) {
        add(message);
        return message;
    };
    const std::vector<Row> rows = {
        {"created with holder",
         with(Notice(B_ENTRY_CREATED),
              [&](BMessage& m) {
                  m.AddInt32("device", -2);
                  m.AddInt64("directory", 4);
                  m.AddString("name", "member.txt");
                  m.AddInt64("node", 9);
                  // A holder in the message is passed on as it is: the expected text ends in this
                  // ref, not in one derived from directory 4.
                  m.AddRef("holder", &holder);
              }),
         "created -2:4:member.txt node 9 in -2:4:archive.zip"},
        {"created without node on a virtual device",
         with(Notice(B_ENTRY_CREATED),
              [](BMessage& m) {
                  // With neither node nor holder the hook is still called: the node reads as -1
                  // and the holder is a default ref, "-1:-1:".
                  m.AddInt32("device", -3);
                  m.AddInt64("directory", 0);
                  m.AddString("name", "x");
              }),
         "created -3:0:x node -1 in -1:-1:"},
        {"removed",
         with(Notice(B_ENTRY_REMOVED),
              [](BMessage& m) {
                  m.AddInt64("node", 12);
                  m.AddInt32("device", 3);
                  m.AddInt64("directory", 40);
              }),
         "removed 12 from 3:40"},
        {"moved",
         with(Notice(B_ENTRY_MOVED),
              [](BMessage& m) {
                  m.AddInt64("node", 12);
                  m.AddInt32("device", 3);
                  // The target directory is used twice, in the new ref 3:41:new name and in the
                  // node 3:41. The one device field serves both folders.
                  m.AddInt64("to directory", 41);
                  m.AddInt64("from directory", 40);
                  m.AddString("name", "new name");
                  // The old name is in the message but not in the hook's arguments, so the
                  // expected text lacks it.
                  m.AddString("from name", "old name");
              }),
         "moved 12 as 3:41:new name to 3:41 from 3:40"},
        {"attribute",
         with(Notice(B_ATTR_CHANGED),
              [](BMessage& m) {
                  m.AddInt64("node", 12);
                  m.AddInt32("device", 3);
                  // The hook receives only the node; the name of the changed attribute does not
                  // reach it.
                  m.AddString("attr", "META:x");
              }),
         "attr 3:12"},
        {"removed with missing fields", Notice(B_ENTRY_REMOVED), "removed 0 from 0:0"},
        {"overflow names the nodes to read again",
         with(Notice(B_WATCH_OVERFLOWED),
              [](BMessage& m) {
                  // Adding a field name again appends a value to it. The parser pairs values of
                  // equal index: device 3 with node 40, then device 4 with node 7.
                  m.AddInt32("device", 3);
                  m.AddInt64("node", 40);
                  m.AddInt32("device", 4);
                  m.AddInt64("node", 7);
              }),
         "overflowed 3:40 4:7"},
        {"stat change has no hook", Notice(B_STAT_CHANGED), nullptr},
        {"mount has no hook", Notice(B_DEVICE_MOUNTED), nullptr},
        {"unknown opcode", Notice(99), nullptr},
        {"no opcode", BMessage(B_NODE_MONITOR), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingParser parser;
        // The rows are const, so the parser works on a copy.
        BMessage message(row.message);
        parser.ParseNodeMonitorMessage(&message);
        const auto calls = parser.Calls();
        if (row.call == nullptr) {
            EXPECT_TRUE(calls.empty());
        } else {
            // Has to stop the row here on failure, since the next check reads calls[0].
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], row.call);
        }
    }
}

// The notice has no holder field and a real device, so the parser has to find the folder's own ref
// from its device and node. The message is built by hand; no watch is running.
TEST(NodeMonitorParserTest, CreatedEntryOfALocalFolderHasTheFolderAsHolder) {
    const std::string folderPath = NewFolder("holder_folder");
    BDirectory folder(folderPath.c_str());
    ASSERT_EQ(folder.InitCheck(), B_OK);
    entry_ref folderRef;
    BEntry folderEntry(folderPath.c_str());
    // This ref names the folder inside its parent: the parent's node plus the folder's name.
    // NodeRef() below is the folder's own node, which the notice carries as "directory".
    ASSERT_EQ(folderEntry.GetRef(&folderRef), B_OK);

    BMessage message = Notice(B_ENTRY_CREATED);
    message.AddInt32("device", folder.NodeRef().device);
    message.AddInt64("directory", folder.NodeRef().node);
    message.AddString("name", "new.txt");
    // Neither node 77 nor new.txt has to exist. The parser passes both on without looking for the
    // file.
    message.AddInt64("node", 77);
    RecordingParser parser;
    parser.ParseNodeMonitorMessage(&message);
    const auto calls = parser.Calls();
    ASSERT_EQ(calls.size(), 1u);
    const entry_ref created(folder.NodeRef().device, folder.NodeRef().node, "new.txt");
    EXPECT_EQ(calls[0], "created " + RefText(created) + " node 77 in " + RefText(folderRef));
}

// A handler that is its own parser and records what reaches MessageReceived.
class ParsingHandler : public BHandler, public RecordingParser {
public:
    ParsingHandler() : BHandler("parsing handler") {}
    // Sees only what the handler's filters let through, which is how the test tells swallowed
    // messages from dispatched ones.
    void MessageReceived(BMessage* message) override {
        std::lock_guard guard(lock);
        received.push_back(message->what);
    }
    // Guards received. It is public because the test holds it while reading the vector from
    // another thread.
    std::mutex lock;
    std::vector<uint32> received;
};

// Is no KNodeMonitorParser, so a filter without a bound parser finds nobody here to hand a notice
// to.
class PlainHandler : public BHandler {
public:
    PlainHandler() : BHandler("plain handler") {}
    void MessageReceived(BMessage* message) override {
        std::lock_guard guard(lock);
        received.push_back(message->what);
    }
    std::mutex lock;
    std::vector<uint32> received;
};

TEST(NodeMonitorParserTest, FilterSwallowsWhatItParses) {
    threads_test::RunningLooper<BLooper> looper("filtered");
    auto* parsing = new ParsingHandler;
    auto* plain = new PlainHandler;
    RecordingParser bound;
    // The looper is already running, so its handlers and their filters may only be changed while
    // it is locked.
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(parsing);
    looper->AddHandler(plain);
    parsing->AddFilter(new KNodeMonitorFilter);
    looper->Unlock();

    // The messengers are made after AddHandler, because a handler can be reached by messenger only
    // once it belongs to a looper.
    const BMessenger toParsing(parsing), toPlain(plain);
    // A stat change calls no hook, yet the filter swallows it too: received ends up holding 'done'
    // alone.
    BMessage stat = Notice(B_STAT_CHANGED);
    BMessage attr = Notice(B_ATTR_CHANGED);
    attr.AddInt32("device", 1);
    attr.AddInt64("node", 2);
    ASSERT_EQ(toParsing.SendMessage(&stat), B_OK);
    ASSERT_EQ(toParsing.SendMessage(&attr), B_OK);
    // Not a node monitor message, so it passes the filter. Being sent last, its arrival also shows
    // that the two notices before it have been dealt with.
    ASSERT_EQ(toParsing.SendMessage('done'), B_OK);
    // A parserless filter on a handler that is no parser lets it through.
    ASSERT_TRUE(looper->Lock());
    plain->AddFilter(new KNodeMonitorFilter);
    looper->Unlock();
    ASSERT_EQ(toPlain.SendMessage(&attr), B_OK);

    ASSERT_TRUE(WaitUntil([&] {
        // Takes both mutexes in one step, which cannot deadlock, and gives them up after each poll
        // so that the handlers can record.
        std::scoped_lock guard(parsing->lock, plain->lock);
        return !parsing->received.empty() && !plain->received.empty();
    }));
    {
        std::scoped_lock guard(parsing->lock, plain->lock);
        EXPECT_EQ(parsing->received, std::vector<uint32>{'done'});
        EXPECT_EQ(plain->received, std::vector<uint32>{B_NODE_MONITOR});
    }
    EXPECT_EQ(parsing->Calls(), std::vector<std::string>{"attr 1:2"});

    // A filter bound to a parser hands the message to that parser.
    KNodeMonitorFilter filter(&bound);
    // Filter() is called directly here, in the test's thread. The bound parser gets the notice
    // although the target is a handler that is no parser.
    BHandler* target = plain;
    EXPECT_EQ(filter.Filter(&attr, &target), B_SKIP_MESSAGE);
    EXPECT_EQ(bound.Calls(), std::vector<std::string>{"attr 1:2"});
    KNodeMonitorFilter unbound;
    // With neither a bound parser nor a target, the filter has to dispatch the message without
    // touching the null handler.
    target = nullptr;
    EXPECT_EQ(unbound.Filter(&attr, &target), B_DISPATCH_MESSAGE);
}

TEST(NodeMonitorParserTest, MonitorHearsARealFolder) {
    const std::string folderPath = NewFolder("watched_folder");
    BDirectory folder(folderPath.c_str());
    ASSERT_EQ(folder.InitCheck(), B_OK);
    node_ref folderNode = folder.NodeRef();
    entry_ref folderRef;
    ASSERT_EQ(BEntry(folderPath.c_str()).GetRef(&folderRef), B_OK);

    // Creations and removals are forwarded to the recorder. Moves and attribute changes are
    // dropped, so they cannot become the first recorded call that the test examines.
    class Monitor : public KMonitor, public RecordingParser {
    public:
        void EntryCreated(entry_ref ref, ino_t node, entry_ref holder) override {
            RecordingParser::EntryCreated(ref, node, holder);
        }
        void EntryRemoved(ino_t node, node_ref where) override {
            RecordingParser::EntryRemoved(node, where);
        }
        void EntryMoved(ino_t, entry_ref, node_ref, node_ref) override {}
        void AttrChanged(node_ref*) override {}
    };
    threads_test::RunningLooper<BLooper> looper("monitor looper");
    auto* monitor = new Monitor;
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(monitor);
    looper->Unlock();
    // The watch has to run before the file is made, or its creation would go unreported. The
    // monitor joins the looper first because notices are delivered through it.
    ASSERT_EQ(monitor->WatchNode(&folderNode, B_WATCH_DIRECTORY), B_OK);

    BFile file(&folder, "born.txt", B_WRITE_ONLY | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    // The notice arrives in the looper's thread some time after the file is made, so the test
    // polls for it.
    ASSERT_TRUE(WaitUntil([&] { return !monitor->Calls().empty(); }));
    const std::string call = monitor->Calls().front();
    // rfind with position 0 matches only at the very start, so this checks a prefix. The file's
    // own node number follows it and is left open.
    EXPECT_EQ(call.rfind("created " + std::to_string(folderNode.device) + ":" +
                             std::to_string(folderNode.node) + ":born.txt",
                         0),
              0u)
        << call;
    EXPECT_NE(call.find(" in " + RefText(folderRef)), std::string::npos) << call;

    EXPECT_EQ(monitor->StopWatching(&folderNode), B_OK);
    // The only watch has just ended, and stopping without naming a node still answers B_OK.
    EXPECT_EQ(monitor->StopWatching(), B_OK);
    EXPECT_EQ(monitor->WatchNode(nullptr, B_WATCH_DIRECTORY), B_BAD_VALUE);
    // The monitor is taken out under the lock before it is deleted, so the looper cannot be
    // delivering a message to it at that moment.
    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(monitor);
    looper->Unlock();
    delete monitor;
}

} // namespace
