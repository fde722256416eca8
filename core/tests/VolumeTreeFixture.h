// Helpers for the entry, roster and volume-tree tests: a small in-memory
// volume (TestVolume with TestNode, built on the tree templates exactly like
// the archive and remote volumes) whose source is a table of folders the test
// fills, a plug-in that opens files of one test type as such volumes, a
// looper that records the messages it receives with a deadline, and a
// consumer that records a listing.
#pragma once

#include <KContents.h>
#include <KVFS_Node.h>
#include <KVFS_UniversalHandler.h>
#include <KVFS_Volume.h>

#include <EntryRef.h>
#include <Looper.h>
#include <Message.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tree_test {

// How long a test waits for a message before it fails.
constexpr bigtime_t kWaitTimeout = 5000000;
// The file type that TestPlugin opens.
constexpr const char* kTestArchiveType = "application/x-vnd.corvane-test-archive";

class TestNode;

// One child of a folder of the test source.
struct SourceItem {
    std::string name;
    abstract_type type;
};

class TestVolume : public KVFS_Volume<TestNode> {
public:
    explicit TestVolume(int32 slots = 50);
    ~TestVolume() override;

    // Makes the table and, unless told otherwise, the top folder "/" (id 0).
    status_t InitDevice(int32 device) override;
    status_t GetRoot(entry_ref* ref) override;
    status_t ExploreRoot(KContents* consumer) override;
    status_t Explore(KContents* consumer, KPureEntry* folder) override;
    status_t CreateDirectory(KPureEntry* folder) override;

    // The source: the children of the folder at a path.
    void SetFolder(const std::string& path, std::vector<SourceItem> items);
    void SetRoot(const entry_ref& root);
    // The top folder (held by the tree), or NULL before InitDevice.
    TestNode* Top() const { return fTop; }

    static std::atomic<int32> live;        // volumes alive, to see who deletes them
    std::atomic<int32> reads{0};           // calls of Explore(consumer, folder)
    status_t initStatus = B_OK;            // what InitDevice answers
    bool makeTop = true;                   // InitDevice makes the top folder
    status_t createStatus = B_NOT_ALLOWED; // what CreateDirectory answers
    status_t readStatus = B_OK;            // what Explore answers

private:
    std::mutex fSourceLock;
    std::map<std::string, std::vector<SourceItem>> fSource;
    entry_ref fRoot;
    bool fHasRoot = false;
    TestNode* fTop = nullptr; // held by the tree
};

class TestNode : public KVFS_Node<TestVolume> {
public:
    TestNode(TestVolume* volume, const char* path, const char* leaf, abstract_type type);
    TestNode(KVFS_Node<TestVolume>* father, const char* name, abstract_type type);
    ~TestNode() override;

    KVFS_Node<TestVolume>* CreateAbstractEntry(const char* name) override;

    static std::atomic<int32> live; // nodes alive, to see leaks and deletions
};

// Opens files of kTestArchiveType; `name` tells plug-ins apart.
class TestPlugin : public KVFS_UniversalHandler {
public:
    explicit TestPlugin(const char* name, const char* type = kTestArchiveType);

    bool CanHandleFile(BEntry* entry, char* mime) override;
    KVFS_FileHandler* HandleFile(BEntry* entry) override;
    const char* Name() override { return fName.c_str(); }
    status_t InitHandler() override;

    std::atomic<int32> made{0};
    std::atomic<int32> prepared{0};
    // Folders that every volume this plug-in makes shows at its top.
    std::vector<SourceItem> topItems;
    // What InitDevice of the volumes it makes answers.
    status_t initStatus = B_OK;

private:
    std::string fName;
    std::string fType;
};

// A running looper that records every message it receives.
class Recorder : public BLooper {
public:
    Recorder();
    void MessageReceived(BMessage* message) override;

    // The next recorded message of that what (others stay queued), or NULL
    // after the timeout.
    std::unique_ptr<BMessage> WaitFor(uint32 what, bigtime_t timeout = kWaitTimeout);
    // Waits until the looper has handled everything sent to it before.
    void Sync();
    int32 Count();

private:
    std::mutex fLock;
    std::condition_variable fCondition;
    std::deque<std::unique_ptr<BMessage>> fMessages;
};

// Runs a Recorder and quits it when the guard goes.
class RecorderGuard {
public:
    RecorderGuard();
    ~RecorderGuard();
    Recorder* operator->() const { return fRecorder; }
    Recorder* Get() const { return fRecorder; }

private:
    Recorder* fRecorder; // owned by its thread once running; quit by the guard
};

// Records a listing: names in order, and whether an entry came with each.
class NameCollector : public KContents {
public:
    void SendItem(entry_ref* ref, KPureEntry* entry) override;
    bool Continue() override {
        return stopAfter < 0 || static_cast<int32>(names.size()) < stopAfter;
    }

    std::vector<std::string> names;
    int32 withEntry = 0;
    int32 stopAfter = -1;
};

} // namespace tree_test
