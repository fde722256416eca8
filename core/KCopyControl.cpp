/*
 * Runs a file copy between a reader and a writer so that another thread can pause or stop it.
 * Requests only set atomic flags; the copy thread picks them up in Check, which also reports
 * errors and suspends the thread until it is resumed. MoveData registers both sides while it
 * opens, copies and closes them, so that a stop or a failure can abort them. Once fStopping is
 * set, Check returns B_CANCELED at once. Apart from the data loop, CheckDistinct refuses a copy
 * onto or into its own source, and HandlerFor caches one handler per real device.
 */
#include <KCopyControl.h>

#include <Entry.h>
#include <Errors.h>
#include <KBuffer.h>
#include <KDataAccess.h>
#include <KThread.h>
#include <KVFS_FileHandler.h>
#include <KVFS_Roster.h>
#include <Message.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr bigtime_t kSleepStep = 50000;

// Lexically normal, with links in the folders resolved where they exist.
std::string CanonicalPath(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw on a path that cannot be resolved; such a path is
    // then only normalised as text.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
        canonical = std::filesystem::path(path).lexically_normal();
    std::string text = canonical.string();
    // "/a/b/" becomes "/a/b", the form IsSameOrInside compares; the size test keeps "/" from
    // becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsSameOrInside(const std::string& folder, const std::string& path) {
    if (path == folder)
        return true;
    if (folder == "/")
        return true;
    // The separator test keeps siblings apart: for folder "/a/b", "/a/bc" matches the prefix but
    // has 'c' at index 4, while "/a/b/c" has '/' there and counts as inside.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a", whose only slash is at 0, and a name without a slash both give "/".
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

KCopyControl::KCopyControl(KThread* thread) : fThread(thread) {}

KCopyControl::~KCopyControl() = default;

void KCopyControl::RequestPause() {
    fPauseRequested.store(true);
}

void KCopyControl::RequestQuit() {
    // The flag is set before the wake-up because Check reads it as soon as Suspend returns; in the
    // other order the thread could wake, see no request and carry on.
    fQuitRequested.store(true);
    // Wakes a thread that waits for the user; a thread that is about to
    // suspend itself keeps the resume and returns at once.
    const int32 state = fThread->State();
    if (state == KThread::K_THREAD_SUSPENDED || state == KThread::K_THREAD_RUNNING ||
        state == KThread::K_THREAD_SLEEPING)
        fThread->Resume();
}

void KCopyControl::StopAndJoin() {
    if (fThread->Thread() < 0)
        return;
    // A spawned thread has not run its body yet and RequestQuit does not resume it, so it is
    // killed. A finished one only needs the join.
    const int32 state = fThread->State();
    if (state == KThread::K_THREAD_SPAWNED)
        fThread->Kill();
    else if (state != KThread::K_THREAD_FINISHED)
        RequestQuit();
    fThread->WaitFor();
}

void KCopyControl::SetSides(KDataAccess* reader, KDataAccess* writer) {
    fReader = reader;
    fWriter = writer;
}

bool KCopyControl::OnThread() const {
    const thread_id thread = fThread->Thread();
    return thread >= 0 && thread == find_thread(NULL);
}

status_t KCopyControl::StopNow() {
    // The request is used up here and replaced by fStopping, which makes later Check calls return
    // early. So the sides are aborted and the job reported done once, even while callers are still
    // unwinding.
    fQuitRequested.store(false);
    fStopping.store(true);
    if (fReader != nullptr)
        fReader->Abort();
    if (fWriter != nullptr)
        fWriter->Abort();
    Done();
    return B_CANCELED;
}

// Turns an error into a report and a wait, and a success into a chance to pause or stop. After an
// error a plain resume returns the same status, so the caller gives up on this file and does not
// retry. A success of any positive value comes back as B_OK, which lets callers compare with B_OK.
status_t KCopyControl::Check(status_t status, const char* text) {
    if (fStopping.load())
        return B_CANCELED;
    if (status < B_OK) {
        fFeedBack.SendError(text);
        // A thread that was not spawned yet cannot wait for the user.
        if (!OnThread())
            return status;
        fThread->Suspend();
        if (fQuitRequested.load())
            return StopNow();
        return status;
    }
    if (!OnThread())
        return B_OK;
    if (fQuitRequested.load())
        return StopNow();
    // The exchange takes the request, so one pause suspends once. Quit is tested again after
    // waking because RequestQuit wakes the thread through the same Resume.
    if (fPauseRequested.exchange(false)) {
        fThread->Suspend();
        if (fQuitRequested.load())
            return StopNow();
    }
    return B_OK;
}

void KCopyControl::Progress(int64 bytes) const {
    fFeedBack.JobProgress(bytes);
}

void KCopyControl::Done() const {
    BMessage done(K_FEEDBACK);
    done.AddInt32("action", K_FEEDBACK_JOB_DONE);
    done.AddInt32(K_FEEDBACK_FAILED_COUNT, fFailed.load());
    fFeedBack.SendMessage(&done, static_cast<BHandler*>(NULL), B_INFINITE_TIMEOUT);
}

void KCopyControl::Sleep(bigtime_t delay) {
    // Sleeps in short steps so that a request is noticed within one step; a delay of 120000 takes
    // three steps, 150000 in all. The flags are only read here, so the caller must run Check
    // afterwards to act on them.
    for (bigtime_t slept = 0; slept < delay; slept += kSleepStep) {
        if (fQuitRequested.load() || fPauseRequested.load())
            return;
        if (OnThread())
            fThread->Snooze(kSleepStep);
        else
            snooze(kSleepStep);
    }
}

status_t KCopyControl::Negotiate(KDataAccess* reader, KDataAccess* writer) {
    if (reader == nullptr || writer == nullptr)
        return B_BAD_VALUE;
    // B_CANCELED from either Init means "not ready"; any other result ends the negotiation. Each
    // round asks both sides again, starting with the reader.
    for (int32 round = 0;; ++round) {
        status_t status = reader->Init(writer);
        if (status == B_OK)
            status = writer->Init(reader);
        if (status != B_CANCELED)
            return status;
        // A side that is not ready is asked again after a short pause; on
        // the copy thread the user may stop the wait, elsewhere it is bounded.
        if (OnThread()) {
            if (Check(B_OK, "") != B_OK)
                return B_CANCELED;
        } else if (round + 1 >= kOffThreadRounds) {
            return B_CANCELED;
        }
        Sleep(kNotReadyDelay);
    }
}

std::vector<KAttributeLoss> KCopyControl::AttributeLosses() const {
    std::lock_guard guard(fLossLock);
    return fLosses;
}

status_t KCopyControl::CheckWithCause(status_t status, const char* text) {
    const std::string full = std::string(text) + ": " + strerror_status(status);
    return Check(status, full.c_str());
}

status_t KCopyControl::Accept(KDataAccess* side, const char* text) {
    const status_t status = side->Accept();
    // Success also goes through Check, so a pause or quit is honoured between opening and copying.
    return status < B_OK ? CheckWithCause(status, text) : Check(status, text);
}

void KCopyControl::NoteLoss(const KDataAccess* writer) {
    const KAttributeLoss* loss = writer->AttributeLoss();
    if (loss == nullptr || loss->Empty())
        return;
    {
        std::lock_guard guard(fLossLock);
        fLosses.push_back(*loss);
    }
    // Sent after the lock is released, since delivery may block and AttributeLosses needs the same
    // lock.
    fFeedBack.AttributesLost(*loss);
}

status_t KCopyControl::OpenSide(KDataAccess* side, const char* text) {
    for (;;) {
        const status_t status = side->Open(-1);
        if (status != B_TIMED_OUT)
            return status < B_OK ? CheckWithCause(status, text) : B_OK;
        if (!OnThread())
            return CheckWithCause(status, text);
        // Checked on both sides of the sleep: Sleep returns early on a request, and the second
        // check handles it before the side is opened again.
        if (Check(B_OK, "") != B_OK)
            return B_CANCELED;
        Sleep(kOpenRetryDelay);
        if (Check(B_OK, "") != B_OK)
            return B_CANCELED;
    }
}

status_t KCopyControl::Fail(status_t status) {
    // Callers ignore what CheckWithCause returns, so a stop chosen during the error wait is
    // detected here. StopNow has then aborted both sides already, and the file is not counted as
    // failed.
    if (fStopping.load())
        return B_CANCELED;
    // Nothing of a failed file is kept: the writer's abort removes it.
    if (fReader != nullptr)
        fReader->Abort();
    if (fWriter != nullptr)
        fWriter->Abort();
    CountFailure();
    return status < B_OK ? status : B_ERROR;
}

status_t KCopyControl::MoveData(KDataAccess* reader, KDataAccess* writer, KBuffer* buffer) {
    if (reader == nullptr || writer == nullptr || buffer == nullptr)
        return B_BAD_VALUE;
    // Check and Fail reach the sides through these pointers. Each later return clears them, or a
    // stop after this file would abort objects that may be gone.
    SetSides(reader, writer);
    // The reader is opened first only if it holds the source direction; otherwise the writer goes
    // first. The texts are swapped along with the sides.
    const bool readerFirst = reader->Check(K_ACCESS_SOURCE);
    KDataAccess* first = readerFirst ? reader : writer;
    KDataAccess* second = readerFirst ? writer : reader;
    const char* firstText = readerFirst ? "cannot open source file" : "cannot open target file";
    const char* secondText = readerFirst ? "cannot open target file" : "cannot open source file";

    status_t status = OpenSide(first, firstText);
    if (status == B_OK)
        status = OpenSide(second, secondText);
    if (status == B_OK)
        status = Accept(reader, "cannot access source file");
    if (status == B_OK)
        status = Accept(writer, "cannot access target file");
    if (status != B_OK) {
        status = Fail(status);
        SetSides(nullptr, nullptr);
        return status;
    }

    // Two local files move inside the kernel, in buffer-sized steps so that
    // progress, pause and stop work as for any other copy.
    bool direct = true;
    for (;;) {
        if (direct) {
            const int32 moved = writer->ExchangeDirect(reader, buffer->Capacity());
            // Tested before the general error branch, since this code is negative too. It switches
            // the rest of the file to the buffered path and is not reported.
            if (moved == B_NOT_SUPPORTED) {
                direct = false;
                continue;
            }
            if (moved == 0)
                break;
            if (moved < 0) {
                CheckWithCause(moved, "error writing to target file");
                status = Fail(moved);
                SetSides(nullptr, nullptr);
                return status;
            }
            Progress(moved);
            // Check has already aborted both sides when it fails here, so Fail is not called.
            if (Check(B_OK, "") != B_OK) {
                SetSides(nullptr, nullptr);
                return B_CANCELED;
            }
            continue;
        }
        const int32 got = reader->Exchange(buffer);
        if (got == 0)
            break;
        if (got < 0) {
            CheckWithCause(got, "error reading from source file");
            status = Fail(got);
            SetSides(nullptr, nullptr);
            return status;
        }
        // Counts bytes as they are read, before they are written.
        Progress(got);
        // A short write is continued; one that moves nothing ends the file,
        // or the loop would spin for ever.
        for (int64 written = 0; written < got;) {
            // The writer is handed the same buffer until all bytes read are taken: with got at 10,
            // puts of 4 and 6 end the loop.
            const int32 put = writer->Exchange(buffer);
            if (put <= 0) {
                const status_t error = put < 0 ? put : B_IO_ERROR;
                CheckWithCause(error, "error writing to target file");
                status = Fail(error);
                SetSides(nullptr, nullptr);
                return status;
            }
            written += put;
        }
        if (Check(B_OK, "") != B_OK) {
            SetSides(nullptr, nullptr);
            return B_CANCELED;
        }
    }

    reader->Close();
    // The writer's close decides the result, because a write error can surface this late. Losses
    // are noted only after it succeeded.
    status = writer->Close();
    if (status < B_OK) {
        CheckWithCause(status, "error writing to target file");
        status = Fail(status);
    } else {
        NoteLoss(writer);
    }
    SetSides(nullptr, nullptr);
    return status;
}

KVFS_FileHandler* KCopyControl::HandlerFor(entry_ref* ref) {
    if (ref == nullptr)
        return nullptr;
    // Handlers of virtual devices belong to the roster's table and must not enter the owning map.
    if (ref->device < 0)
        return universal_roster->FindHandler(ref, false);
    auto found = fLocalHandlers.find(ref->device);
    if (found != fLocalHandlers.end())
        return found->second.get();
    // For a real device the roster creates a new handler on each call, so the map takes ownership
    // and later calls reuse it. Callers must not delete it.
    KVFS_FileHandler* handler = universal_roster->FindHandler(ref, false);
    if (handler != nullptr)
        fLocalHandlers.emplace(ref->device, std::unique_ptr<KVFS_FileHandler>(handler));
    return handler;
}

void KCopyControl::ForgetHandlers() {
    // Destroys the cached handlers; pointers that HandlerFor returned for real devices are invalid
    // afterwards.
    fLocalHandlers.clear();
}

status_t KCopyControl::CheckDistinct(const entry_ref& source, const entry_ref& target,
                                     const struct stat* sourceStat) {
    if (source == target)
        return B_NOT_ALLOWED;
    if (source.device < 0 || target.device < 0)
        return B_OK; // different volumes, or a virtual one that compares by ref

    std::string sourcePath;
    std::string targetPath;
    if (BPrivate::path_for_ref(source, &sourcePath) != B_OK ||
        BPrivate::path_for_ref(target, &targetPath) != B_OK)
        return B_OK;
    // A caller that already has the stat can pass it and spare the lstat. Links are not followed,
    // so a link is compared as itself.
    struct stat sourceInfo {};
    if (sourceStat != nullptr)
        sourceInfo = *sourceStat;
    else if (lstat(sourcePath.c_str(), &sourceInfo) != 0)
        return B_OK; // nothing there to be overwritten
    struct stat targetInfo {};
    // Same device and inode means the same file under two names, such as a hard link; writing the
    // target would overwrite the source.
    if (lstat(targetPath.c_str(), &targetInfo) == 0 && sourceInfo.st_dev == targetInfo.st_dev &&
        sourceInfo.st_ino == targetInfo.st_ino)
        return B_NOT_ALLOWED;
    if (!S_ISDIR(sourceInfo.st_mode))
        return B_OK;

    // The target's folder resolved through its links, against the source
    // folder itself (a link to a folder is copied as a link, so never walked).
    const std::string sourceFolder =
        CanonicalPath(CanonicalPath(ParentOf(sourcePath)) + "/" + source.name);
    const std::string place = CanonicalPath(ParentOf(targetPath)) + "/" + target.name;
    // Copying "/data/a" to "/data/a/sub/a" is refused here, as the walk would keep meeting its own
    // output.
    if (IsSameOrInside(sourceFolder, CanonicalPath(place)))
        return B_NOT_ALLOWED;
    return B_OK;
}
