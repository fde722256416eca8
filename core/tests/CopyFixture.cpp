/*
 * Runs copies against recorded feedback and scripted data sides, so that a test decides when a
 * side stalls, fails or ends and can then check what was called. Feedback arrives on a looper's
 * own thread, is stored as Report values under a lock and is read by the test as copies. The
 * scripted sides count their calls in a shared SideLog, which stays readable after they are
 * deleted. One virtual volume, mounted on first use, hands out sides through makers that the test
 * sets, and has to be cleared between tests.
 */
#include "CopyFixture.h"

#include <Entry.h>
#include <KBuffer.h>
#include <KContents.h>
#include <KFeedBack.h>
#include <KVFS_Roster.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace copy_test {

// The condition is tested before the deadline, so one that already holds answers true even with a
// timeout of 0. It runs on the caller's thread about every 2 ms.
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout) {
    const bigtime_t deadline = system_time() + timeout;
    while (!done()) {
        if (system_time() > deadline)
            return false;
        snooze(2000);
    }
    return true;
}

FeedbackRecorder::FeedbackRecorder() : BLooper("feedback recorder") {}

void FeedbackRecorder::MessageReceived(BMessage* message) {
    // Other messages have to reach BLooper, which handles the looper's own requests.
    if (message->what != K_FEEDBACK) {
        BLooper::MessageReceived(message);
        return;
    }
    Report report;
    report.action = message->GetInt32("action", 0);
    switch (report.action) {
    case K_FEEDBACK_ERROR:
        report.text = message->GetString("info", "");
        break;
    case K_FEEDBACK_PROGRESS:
        report.value = message->GetInt64("offset", 0);
        break;
    case K_FEEDBACK_PREPARE_JOB:
        report.name = message->GetString("name_of_job", "");
        report.value = message->GetInt64("size_of_job", 0);
        break;
    case K_FEEDBACK_ADD_JOBS:
        report.value = message->GetInt32("job_count", 0);
        break;
    case K_FEEDBACK_JOB_DONE:
        // -1 marks a job-done that carries no count, as opposed to 0 failures.
        report.value = message->GetInt32("failed_count", -1);
        break;
    case K_FEEDBACK_ATTRIBUTES_LOST: {
        report.text = message->GetString("info", "");
        entry_ref source;
        entry_ref target;
        // The name is checked too, because a std::string cannot be assigned from a null pointer.
        // The source's name goes to source and the target's to name.
        if (message->FindRef("source", &source) == B_OK && source.name != nullptr)
            report.source = source.name;
        if (message->FindRef("target", &target) == B_OK && target.name != nullptr)
            report.name = target.name;
        break;
    }
    default:
        break;
    }
    {
        // Stored before the callbacks run, so a thread that a callback resumes finds the report
        // already counted. The lock is released first, since a callback may call Count or Reports,
        // which take it themselves.
        std::lock_guard guard(fLock);
        fReports.push_back(report);
        if (report.action == K_FEEDBACK_JOB_DONE)
            fLastFailed = static_cast<int32>(report.value);
    }
    if (onReport)
        onReport(report);
    if (report.action == K_FEEDBACK_ERROR && onError)
        onError(report);
}

std::vector<Report> FeedbackRecorder::Reports() {
    // The copy is made under the lock, so the caller can walk through it while more reports
    // arrive.
    std::lock_guard guard(fLock);
    return fReports;
}

int32 FeedbackRecorder::Count(int32 action) {
    std::lock_guard guard(fLock);
    return static_cast<int32>(
        std::count_if(fReports.begin(), fReports.end(),
                      [action](const Report& r) { return r.action == action; }));
}

// What is added depends on the action: offsets for progress, job counts for added jobs. Two
// added-jobs reports of 3 and 4 give 7.
int64 FeedbackRecorder::Sum(int32 action) {
    std::lock_guard guard(fLock);
    int64 sum = 0;
    for (const Report& report : fReports)
        if (report.action == action)
            sum += report.value;
    return sum;
}

std::vector<std::string> FeedbackRecorder::Errors() {
    std::lock_guard guard(fLock);
    std::vector<std::string> errors;
    for (const Report& report : fReports)
        if (report.action == K_FEEDBACK_ERROR)
            errors.push_back(report.text);
    return errors;
}

int32 FeedbackRecorder::LastFailedCount() {
    std::lock_guard guard(fLock);
    return fLastFailed;
}

RecorderHolder::RecorderHolder() : fRecorder(new FeedbackRecorder()) {
    fRecorder->Run();
}

// Quit needs the looper locked and deletes it, so there is no delete here and the looper has to
// live on the heap.
RecorderHolder::~RecorderHolder() {
    if (fRecorder->Lock())
        fRecorder->Quit();
}

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/copy-XXXXXX";
    // mkdtemp writes the chosen name into pattern itself. On failure fPath stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        fPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    if (!fPath.empty())
        std::filesystem::remove_all(fPath, error);
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// A file that cannot be opened reads as an empty text, so use Exists to tell it from an empty
// file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

entry_ref RefFor(const std::string& path) {
    entry_ref ref;
    get_ref_for_path(path.c_str(), &ref);
    return ref;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list instead of an exception. The names are
    // sorted below because directories are read in no fixed order.
    for (const auto& item : std::filesystem::directory_iterator(path, error))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScriptedReader::ScriptedReader(entry_ref* ref, const ReaderScript& script,
                               std::shared_ptr<SideLog> log)
    : KDataAccess(ref, K_ACCESS_SOURCE, script.preferred), fScript(script), fLog(std::move(log)) {}

int64 ScriptedReader::Size() {
    return fScript.endless ? -1 : static_cast<int64>(fScript.data.size());
}

status_t ScriptedReader::Init() {
    // fetch_add answers the count before this call: with canceledInits at 2, rounds 0 and 1 are
    // canceled and the third gets initError.
    const int32 round = fLog->inits.fetch_add(1);
    return round < fScript.canceledInits ? B_CANCELED : fScript.initError;
}

status_t ScriptedReader::Open(off_t) {
    const int32 round = fLog->opens.fetch_add(1);
    // A negative timedOutOpens makes every open time out; 2 lets the third one succeed.
    if (fScript.timedOutOpens < 0 || round < fScript.timedOutOpens)
        return B_TIMED_OUT;
    return B_OK;
}

status_t ScriptedReader::Accept() {
    return B_OK;
}

int32 ScriptedReader::Exchange(KBuffer* buffer) {
    fLog->exchanges.fetch_add(1);
    // Reads count from 0, so failAtRead 0 fails the first. The failing call leaves the buffer
    // untouched but is still counted in exchanges.
    if (fReads++ == fScript.failAtRead)
        return fScript.readError;
    // Starts the data again once it is used up. An endless script needs some data, or each call
    // would move 0 bytes.
    if (fScript.endless && fOffset >= fScript.data.size())
        fOffset = 0;
    const size_t left = fScript.data.size() - fOffset;
    // Ten bytes with room for 4 at a time go out as 4, 4 and 2; the next call returns 0, the end
    // of the data.
    const size_t size = std::min<size_t>(left, static_cast<size_t>(buffer->WriterSize()));
    memcpy(buffer->WriterData(), fScript.data.data() + fOffset, size);
    fOffset += size;
    buffer->WriterUnlock(static_cast<int64>(size));
    return static_cast<int32>(size);
}

status_t ScriptedReader::Close() {
    fLog->closes.fetch_add(1);
    return B_OK;
}

status_t ScriptedReader::Abort() {
    fLog->aborts.fetch_add(1);
    return B_OK;
}

ScriptedWriter::ScriptedWriter(entry_ref* ref, const WriterScript& script,
                               std::shared_ptr<SideLog> log)
    : KDataAccess(ref, K_ACCESS_TARGET, script.preferred), fScript(script), fLog(std::move(log)) {}

status_t ScriptedWriter::Init() {
    fLog->inits.fetch_add(1);
    return B_OK;
}

status_t ScriptedWriter::Open(off_t) {
    fLog->opens.fetch_add(1);
    return B_OK;
}

status_t ScriptedWriter::Accept() {
    return B_OK;
}

int32 ScriptedWriter::Exchange(KBuffer* buffer) {
    fLog->exchanges.fetch_add(1);
    // Takes nothing at the chosen write, counted from 0, but still releases the buffer.
    if (fWrites++ == fScript.zeroAtWrite) {
        buffer->ReaderUnlock(0);
        return 0;
    }
    int64 size = buffer->ReaderSize();
    // Imitates a side that accepts only part of what is offered: with a limit of 4, an offer of 10
    // takes 4, and ReaderUnlock is told so. A limit of 0 or less means none.
    if (fScript.maxPerCall > 0)
        size = std::min<int64>(size, fScript.maxPerCall);
    {
        // The test may look at the written data while the copy thread is still adding to it.
        std::lock_guard guard(fLog->lock);
        fLog->written.append(static_cast<const char*>(buffer->ReaderData()),
                             static_cast<size_t>(size));
    }
    buffer->ReaderUnlock(size);
    return static_cast<int32>(size);
}

status_t ScriptedWriter::Close() {
    fLog->closes.fetch_add(1);
    return B_OK;
}

status_t ScriptedWriter::Abort() {
    fLog->aborts.fetch_add(1);
    return B_OK;
}

// The path is built from the id, such as "n7" for 7, so name may be one that no path could hold.
ScriptedEntry::ScriptedEntry(int32 device, int64 id, const std::string& name, bool folder)
    : KVirtualEntry("/", ("n" + std::to_string(id)).c_str(),
                    folder ? K_DIRECTORY_ENTRY : K_FILE_ENTRY),
      fDevice(device), fId(id), fName(name), fFolder(folder) {}

ScriptedEntry::~ScriptedEntry() {
    for (ScriptedEntry* child : fChildren)
        child->Release();
}

status_t ScriptedEntry::EnforceDirectory() {
    return fFolder ? B_OK : B_NOT_A_DIRECTORY;
}

// A name that is not a valid leaf is replaced in the reference only; fName keeps it as given.
status_t ScriptedEntry::GetRef(entry_ref* ref) {
    *ref = entry_ref(fDevice, fId,
                     BPrivate::is_valid_leaf_name(fName.c_str()) ? fName.c_str() : "unusable");
    return B_OK;
}

status_t ScriptedEntry::GetNodeRef(node_ref* ref) {
    *ref = node_ref(fDevice, fId);
    return B_OK;
}

status_t ScriptedEntry::Explore(KContents* consumer) {
    for (ScriptedEntry* child : fChildren) {
        // Asked before each child so that the consumer can end the listing early, which still
        // counts as success.
        if (!consumer->Continue())
            return B_OK;
        entry_ref ref;
        child->GetRef(&ref);
        consumer->SendItem(&ref, child);
    }
    return B_OK;
}

void ScriptedEntry::AddChild(ScriptedEntry* child) {
    // The folder takes its own reference, given back in its destructor; the caller keeps its own.
    child->Acquire();
    fChildren.push_back(child);
}

ScriptedVolume* ScriptedVolume::Get() {
    // Made once per process, so entries and makers left by one test are seen by the next unless
    // Clear is called.
    static ScriptedVolume* volume = [] {
        auto* made = new ScriptedVolume();
        universal_roster->MountDevice(made); // belongs to the roster from now on
        return made;
    }();
    return volume;
}

status_t ScriptedVolume::GetRoot(entry_ref*) {
    return B_ERROR;
}

KPureEntry* ScriptedVolume::FindPureEntry(entry_ref* ref) {
    std::lock_guard guard(fLock);
    // The id is looked up in the directory field, where RefFor puts it; the name is ignored. With
    // duplicate ids the first added wins, and the entry is returned without a new reference.
    for (auto& [id, entry] : fEntries)
        if (ref != nullptr && id == ref->directory)
            return entry;
    return nullptr;
}

status_t ScriptedVolume::ExploreRoot(KContents*) {
    return B_ERROR;
}

KDataAccess* ScriptedVolume::InstanciateReader(entry_ref* ref) {
    return makeReader ? makeReader(ref) : nullptr;
}

KDataAccess* ScriptedVolume::InstanciateWriter(entry_ref* ref) {
    return makeWriter ? makeWriter(ref) : nullptr;
}

void ScriptedVolume::Clear() {
    std::vector<std::pair<int64, ScriptedEntry*>> entries;
    {
        std::lock_guard guard(fLock);
        // Taken out under the lock and released after it, so that no entry's destructor runs while
        // the lock is held. The makers are reset without the lock, so no copy may still be using
        // the volume.
        entries.swap(fEntries);
    }
    for (auto& [id, entry] : entries)
        entry->Release();
    makeReader = nullptr;
    makeWriter = nullptr;
}

entry_ref ScriptedVolume::RefFor(int64 id, const char* name) {
    return entry_ref(Device(), id, name);
}

void ScriptedVolume::AddEntry(int64 id, ScriptedEntry* entry) {
    // The volume's own reference, given back by Clear.
    entry->Acquire();
    std::lock_guard guard(fLock);
    fEntries.emplace_back(id, entry);
}

} // namespace copy_test
