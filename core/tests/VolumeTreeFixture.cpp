/*
 * Serves folder listings from a table in memory and records what consumers and loopers receive. A
 * listing starts at a node: its path selects the items in the table, each item becomes a child
 * node in the tree, and the child goes to the consumer. A plug-in makes such volumes and fills
 * their top folder before handing them out. The table and the recorded messages each have their
 * own lock, because tests may fill or read them while another thread works. Constructors and
 * destructors keep the live counters, so tests can see what was deleted.
 */
#include "VolumeTreeFixture.h"

#include <KVirtualEntry.h>

#include <Entry.h>
#include <Errors.h>
#include <Messenger.h>

#include <chrono>

namespace tree_test {

namespace {

// Marks the messages of Sync; the looper answers them without recording them, so they do not show
// up in Count or WaitFor.
constexpr uint32 kSync = 'tSyn';

} // namespace

std::atomic<int32> TestNode::live{0};
std::atomic<int32> TestVolume::live{0};

TestVolume::TestVolume(int32 slots) : KVFS_Volume<TestNode>("test_volume", slots) {
    live++;
}

TestVolume::~TestVolume() {
    live--;
}

status_t TestVolume::InitDevice(int32 device) {
    // Checked before anything is built, so a volume told to fail gets neither a table nor a top
    // folder.
    if (initStatus != B_OK)
        return initStatus;
    KVFS_Volume<TestNode>::InitDevice(device);
    if (makeTop && fTop == nullptr) {
        fTop = new TestNode(this, "/", nullptr, K_DIRECTORY_ENTRY);
        // A negative answer means that the node got no place in the table. The tree does not hold
        // it then, so it is deleted here.
        if (fTop->ReserveNode() < 0) {
            delete fTop;
            fTop = nullptr;
            return B_ERROR;
        }
    }
    return B_OK;
}

status_t TestVolume::GetRoot(entry_ref* ref) {
    if (!fHasRoot || ref == nullptr)
        return B_ERROR;
    *ref = fRoot;
    return B_OK;
}

status_t TestVolume::ExploreRoot(KContents* consumer) {
    status_t status = MountDevice();
    if (status != B_OK)
        return status;
    // Mounting can succeed without a top folder, namely when makeTop is false.
    if (fTop == nullptr)
        return B_ERROR;
    return fTop->Explore(consumer);
}

status_t TestVolume::Explore(KContents* consumer, KPureEntry* folder) {
    // The cast gives null for a null folder as well as for an entry of another kind, so one test
    // covers both.
    auto* node = dynamic_cast<TestNode*>(folder);
    if (node == nullptr || consumer == nullptr)
        return B_BAD_VALUE;
    // Counted before readStatus is looked at: a read told to fail counts, a call with bad
    // arguments does not.
    reads++;
    if (readStatus != B_OK)
        return readStatus;
    std::vector<SourceItem> items;
    {
        // The items are copied and the lock is released before the consumer is called. The mutex
        // is not recursive, so a consumer that called SetFolder from SendItem would otherwise
        // block itself.
        std::lock_guard<std::mutex> lock(fSourceLock);
        auto found = fSource.find(node->Path());
        // A path that is not in the table lists as an empty folder with B_OK, not as an error.
        if (found != fSource.end())
            items = found->second;
    }
    for (const SourceItem& item : items) {
        // Asked before each item, so a NameCollector with stopAfter 2 gets two names, and no child
        // is made for the third.
        if (!consumer->Continue())
            break;
        KVFS_Node<TestVolume>* child = node->KeepOrAddChild<TestNode>(item.name.c_str(), item.type);
        if (child == nullptr)
            continue;
        entry_ref ref;
        child->GetRef(&ref);
        consumer->SendItem(&ref, child);
    }
    return B_OK;
}

status_t TestVolume::CreateDirectory(KPureEntry*) {
    return createStatus;
}

void TestVolume::SetFolder(const std::string& path, std::vector<SourceItem> items) {
    std::lock_guard<std::mutex> lock(fSourceLock);
    fSource[path] = std::move(items);
}

void TestVolume::SetRoot(const entry_ref& root) {
    fRoot = root;
    fHasRoot = true;
}

TestNode::TestNode(TestVolume* volume, const char* path, const char* leaf, abstract_type type)
    : KVFS_Node<TestVolume>(volume, path, leaf, type) {
    live++;
}

TestNode::TestNode(KVFS_Node<TestVolume>* father, const char* name, abstract_type type)
    : KVFS_Node<TestVolume>(father, name, type) {
    live++;
}

TestNode::~TestNode() {
    live--;
}

KVFS_Node<TestVolume>* TestNode::CreateAbstractEntry(const char* name) {
    return new TestNode(this, name, K_ABSTRACT_ENTRY);
}

TestPlugin::TestPlugin(const char* name, const char* type) : fName(name), fType(type) {}

bool TestPlugin::CanHandleFile(BEntry*, char* mime) {
    // Compares the text, not the pointers; the null test must come first because a std::string
    // cannot be compared with null.
    return mime != nullptr && fType == mime;
}

KVFS_FileHandler* TestPlugin::HandleFile(BEntry* entry) {
    auto* volume = new TestVolume();
    entry_ref ref;
    if (entry != nullptr && entry->GetRef(&ref) == B_OK)
        volume->SetRoot(ref);
    // The volume gets its own copy, so changing topItems later affects only volumes made after
    // that.
    volume->SetFolder("/", topItems);
    // Only stored here: HandleFile still returns a volume, and the error appears when its
    // InitDevice is called.
    volume->initStatus = initStatus;
    made++;
    return volume;
}

status_t TestPlugin::InitHandler() {
    prepared++;
    return B_OK;
}

Recorder::Recorder() : BLooper("recorder") {}

void Recorder::MessageReceived(BMessage* message) {
    if (message->what == kSync) {
        message->SendReply(kSync);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fLock);
        fMessages.push_back(std::make_unique<BMessage>(*message));
    }
    fCondition.notify_all();
}

std::unique_ptr<BMessage> Recorder::WaitFor(uint32 what, bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fLock);
    // Fixed once before the loop, so messages of other kinds that wake the wait do not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    while (true) {
        for (auto it = fMessages.begin(); it != fMessages.end(); ++it) {
            if ((*it)->what == what) {
                // Moved out before the erase, which would otherwise destroy the message. The first
                // match is taken and the rest keep their order.
                std::unique_ptr<BMessage> found = std::move(*it);
                fMessages.erase(it);
                return found;
            }
        }
        if (fCondition.wait_until(lock, deadline) == std::cv_status::timeout)
            return nullptr;
    }
}

void Recorder::Sync() {
    BMessage sync(kSync);
    BMessage reply;
    // The looper handles its messages in order, so its reply proves that the earlier ones are
    // done. Call this from another thread: the looper cannot reply while it is busy in its own
    // handler.
    BMessenger(this).SendMessage(&sync, &reply, kWaitTimeout, kWaitTimeout);
}

int32 Recorder::Count() {
    std::lock_guard<std::mutex> lock(fLock);
    return static_cast<int32>(fMessages.size());
}

RecorderGuard::RecorderGuard() : fRecorder(new Recorder()) {
    fRecorder->Run();
}

RecorderGuard::~RecorderGuard() {
    // Quit needs the looper locked and deletes it, so there is no delete here.
    if (fRecorder->Lock())
        fRecorder->Quit();
}

// Adds exactly one name per call, an empty one if need be, because Continue compares the number of
// names with stopAfter.
void NameCollector::SendItem(entry_ref* ref, KPureEntry* entry) {
    if (entry != nullptr) {
        withEntry++;
        names.push_back(entry->Name() != nullptr ? entry->Name() : "");
    } else {
        names.push_back(ref != nullptr && ref->name != nullptr ? ref->name : "");
    }
}

} // namespace tree_test
