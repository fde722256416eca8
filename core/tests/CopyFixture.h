// Helpers of the copy engine's tests: a looper that records K_FEEDBACK
// reports and answers errors the way a progress window would, a scratch
// folder, and a virtual volume whose sides and entries the test scripts
// (sides that are not ready, time out, fail, write short ...).
#pragma once

#include <KDataAccess.h>
#include <KVFS_FileHandler.h>
#include <KVirtualEntry.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KBuffer;

namespace copy_test {

constexpr bigtime_t kTimeout = 10000000;

// Waits up to kTimeout for done() to answer true.
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = kTimeout);

// One recorded report.
struct Report {
    int32 action = 0;
    std::string text;   // "info" of errors and of lost attributes
    int64 value = 0;    // offset, size, job count or failure count
    std::string name;   // name of a prepared job; target name of lost attributes
    std::string source; // source name of lost attributes
};

// The window side of a copy: records every K_FEEDBACK and, on an error,
// runs onError on its own thread (a test resumes or stops the copy there).
class FeedbackRecorder : public BLooper {
public:
    FeedbackRecorder();
    void MessageReceived(BMessage* message) override;

    std::function<void(const Report&)> onError;
    std::function<void(const Report&)> onReport;

    std::vector<Report> Reports();
    int32 Count(int32 action);
    int64 Sum(int32 action);
    std::vector<std::string> Errors();
    // "failed_count" of the last job-done, -1 before any.
    int32 LastFailedCount();

private:
    std::mutex fLock;
    std::vector<Report> fReports;
    int32 fLastFailed = -1;
};

// Runs a FeedbackRecorder for one test.
class RecorderHolder {
public:
    RecorderHolder();
    ~RecorderHolder();
    FeedbackRecorder* operator->() const { return fRecorder; }
    FeedbackRecorder* Get() const { return fRecorder; }

private:
    FeedbackRecorder* fRecorder; // a running looper; quitting deletes it
};

// A fresh folder under $TMPDIR, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path); // links not followed
entry_ref RefFor(const std::string& path);
// Names in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);

// What a scripted reader does.
struct ReaderScript {
    int32 canceledInits = 0;   // Init answers B_CANCELED this many times
    status_t initError = B_OK; // then Init answers this
    int32 timedOutOpens = 0;   // Open answers B_TIMED_OUT this many times; -1 for ever
    std::string data;          // the bytes to deliver
    bool endless = false;      // delivers data again and again, never ending
    int32 failAtRead = -1;     // this read (0 first) answers readError
    status_t readError = B_IO_ERROR;
    int64 preferred = 0;
};

// What a scripted writer does.
struct WriterScript {
    int32 maxPerCall = 0;   // writes at most this many bytes per call (0: all)
    int32 zeroAtWrite = -1; // this write (0 first) answers 0 bytes
    int64 preferred = 0;
};

// Counters a test reads after the copy.
struct SideLog {
    std::atomic<int32> inits{0};
    std::atomic<int32> opens{0};
    std::atomic<int32> closes{0};
    std::atomic<int32> aborts{0};
    std::atomic<int32> exchanges{0};
    std::mutex lock;
    std::string written; // what a scripted writer received
};

class ScriptedReader : public KDataAccess {
public:
    ScriptedReader(entry_ref* ref, const ReaderScript& script, std::shared_ptr<SideLog> log);
    using KDataAccess::Init;
    int64 Size() override;
    status_t Init() override;
    status_t Open(off_t position) override;
    status_t Accept() override;
    int32 Exchange(KBuffer* buffer) override;
    status_t Close() override;
    status_t Abort() override;

private:
    ReaderScript fScript;
    std::shared_ptr<SideLog> fLog;
    size_t fOffset = 0;
    int32 fReads = 0;
};

class ScriptedWriter : public KDataAccess {
public:
    ScriptedWriter(entry_ref* ref, const WriterScript& script, std::shared_ptr<SideLog> log);
    using KDataAccess::Init;
    status_t Init() override;
    status_t Open(off_t position) override;
    status_t Accept() override;
    int32 Exchange(KBuffer* buffer) override;
    status_t Close() override;
    status_t Abort() override;

private:
    WriterScript fScript;
    std::shared_ptr<SideLog> fLog;
    int32 fWrites = 0;
};

// A node of the scripted volume: a folder lists its children; a file has
// the name it was given, usable or not.
class ScriptedEntry : public KVirtualEntry {
public:
    ScriptedEntry(int32 device, int64 id, const std::string& name, bool folder);
    ~ScriptedEntry() override;
    bool Exists() override { return true; }
    status_t EnforceDirectory() override;
    bool IsDirectory() override { return fFolder; }
    const char* Name() override { return fName.c_str(); }
    KPureEntry* Parent() override { return nullptr; }
    status_t GetRef(entry_ref* ref) override;
    status_t GetNodeRef(node_ref* ref) override;
    status_t Explore(KContents* consumer) override;

    void AddChild(ScriptedEntry* child); // held by this entry

private:
    int32 fDevice;
    int64 fId;
    std::string fName;
    bool fFolder;
    std::vector<ScriptedEntry*> fChildren; // each held once
};

// A mounted virtual volume (one per process) whose sides and entries the
// current test supplies.
class ScriptedVolume : public KVFS_FileHandler {
public:
    static ScriptedVolume* Get();

    status_t GetRoot(entry_ref* ref) override;
    KPureEntry* FindPureEntry(entry_ref* ref) override;
    status_t ExploreRoot(KContents* consumer) override;
    KDataAccess* InstanciateReader(entry_ref* ref) override;
    KDataAccess* InstanciateWriter(entry_ref* ref) override;

    // Forgets the previous test's scripts and entries.
    void Clear();
    // A ref of this volume for id (name need not be usable).
    entry_ref RefFor(int64 id, const char* name);
    // The entry for id, held by the volume.
    void AddEntry(int64 id, ScriptedEntry* entry);

    std::function<KDataAccess*(entry_ref*)> makeReader;
    std::function<KDataAccess*(entry_ref*)> makeWriter;

private:
    ScriptedVolume() = default;
    std::mutex fLock;
    std::vector<std::pair<int64, ScriptedEntry*>> fEntries; // each held once
};

} // namespace copy_test
