/*
 * Adds up file sizes and counts below a folder, either in the caller's thread through
 * compute_directory_size or in a low-priority thread started by RequestComputation. Both use
 * walk_folder; the thread runs it on fFolder, fTotal and fCount and then sends these through
 * Invoke. fRunning is the signal that the walk polls between entries. KillThread clears it and
 * joins the thread, which has to happen before the shared fields are reset or the object goes
 * away.
 */
#include <KComputeDirectorySize.h>

#include <Directory.h>
#include <Entry.h>
#include <Message.h>

#include <vector>

namespace {

constexpr const char* kThreadName = "comp_dir_size";

// Walks the folder tree below `folder` on its own device, without following
// links, while `keepGoing()` answers true. False when the folder itself
// cannot be read.
template <typename KeepGoing>
status_t walk_folder(const entry_ref& folder, off_t* total, int32* count, KeepGoing keepGoing) {
    BDirectory top(&folder);
    status_t result = top.InitCheck();
    if (result != B_OK)
        return result;
    const device_t device = top.NodeRef().device;
    // Folders still to be read wait on this stack, so a deep tree needs no recursion. With files
    // of 100 and 50 bytes in the top folder and one of 7 in a subfolder, *total grows by 157 and
    // *count by 3; folders are not counted.
    std::vector<entry_ref> stack{folder};
    while (keepGoing() && !stack.empty()) {
        const entry_ref ref = stack.back();
        stack.pop_back();
        BDirectory directory(&ref);
        if (directory.InitCheck() != B_OK)
            continue; // its size is missing from the total
        BEntry entry;
        // Passing false leaves links unresolved, so a link counts as one item with its own size
        // and a circle of links cannot trap the walk.
        while (keepGoing() && directory.GetNextEntry(&entry, false) == B_OK) {
            if (entry.IsDirectory()) {
                node_ref node;
                entry_ref child;
                // Another file system mounted below stays out of the sum.
                if (entry.GetNodeRef(&node) == B_OK && node.device == device &&
                    entry.GetRef(&child) == B_OK)
                    stack.push_back(child);
                continue;
            }
            off_t size = 0;
            if (entry.GetSize(&size) == B_OK)
                *total += size;
            (*count)++;
        }
    }
    return B_OK;
}

} // namespace

KComputeDirectorySize::KComputeDirectorySize() = default;

KComputeDirectorySize::KComputeDirectorySize(BMessage* message, const BHandler* handler,
                                             const BLooper* looper)
    : BInvoker(message, handler, looper) {}

KComputeDirectorySize::KComputeDirectorySize(BMessage* message, BMessenger target)
    : BInvoker(message, target) {}

KComputeDirectorySize::~KComputeDirectorySize() {
    // The thread works through a raw pointer to this object, so it must end first.
    KillThread();
}

status_t KComputeDirectorySize::RequestComputation(const entry_ref* folder) {
    if (folder == nullptr)
        return B_BAD_VALUE;
    // An earlier walk may still be writing fTotal and fCount, so it is joined before they are
    // zeroed.
    KillThread();
    fFolder = *folder;
    fTotal = 0;
    fCount = 0;
    // Set before the thread can run, or its first test of the flag would end the walk at once.
    fRunning.store(true);
    const thread_id thread = spawn_thread(thread_entry, kThreadName, B_LOW_PRIORITY, this);
    if (thread < 0) {
        fRunning.store(false);
        return thread;
    }
    fThread = thread;
    const status_t result = resume_thread(thread);
    if (result != B_OK) {
        fRunning.store(false);
        // The flag is already clear, so if the thread does run it reads no entries and sends no
        // result.
        KillThread();
        return result;
    }
    return B_OK;
}

void KComputeDirectorySize::KillThread() {
    fRunning.store(false);
    if (fThread < 0)
        return;
    status_t exitValue;
    wait_for_thread(fThread, &exitValue);
    fThread = -1;
}

bool KComputeDirectorySize::IsRunning() const {
    return fRunning.load();
}

status_t KComputeDirectorySize::Invoke(BMessage* message) {
    const BMessage* source = message != nullptr ? message : Message();
    if (source == nullptr)
        return B_BAD_VALUE;
    // The results go into a copy, so the invoker's own message does not collect totals from one
    // request to the next.
    BMessage result(*source);
    result.AddInt64("total", fTotal);
    result.AddInt32("count", fCount);
    result.AddRef("refs", &fFolder);
    return BInvoker::Invoke(&result);
}

void KComputeDirectorySize::ExtractResult(const BMessage* result, off_t* total, int32* count) {
    // Without a result the outputs keep their values; a result that lacks a field gives 0.
    if (result == nullptr)
        return;
    if (total != nullptr)
        *total = result->GetInt64("total", 0);
    if (count != nullptr)
        *count = result->GetInt32("count", 0);
}

int32 KComputeDirectorySize::thread_entry(void* data) {
    static_cast<KComputeDirectorySize*>(data)->Walk();
    return B_OK;
}

void KComputeDirectorySize::Walk() {
    auto keepGoing = [this] { return fRunning.load(); };
    walk_folder(fFolder, &fTotal, &fCount, keepGoing);
    // A stopped walk sends nothing: its owner has moved on.
    if (fRunning.load())
        Invoke(nullptr);
}

status_t compute_directory_size(const entry_ref* folder, off_t* total, int32* count) {
    if (folder == nullptr || total == nullptr || count == nullptr)
        return B_BAD_VALUE;
    // The sums are added to what *total and *count hold on entry, and this walk runs to its end
    // because the test is constant.
    return walk_folder(*folder, total, count, [] { return true; });
}
