#include <KActionRecursiveCopy.h>

#include <Entry.h>
#include <KActualReader.h>
#include <KBuffer.h>
#include <KCopyControl.h>
#include <KDataAccess.h>
#include <KEncapsuledEntry.h>
#include <KPureEntry.h>
#include <KVFS_FileHandler.h>
#include <KVFS_Roster.h>
#include <Message.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace {

// Uses lstat, so a link to a folder is not taken for a folder. The answer just selects the wording
// of an error.
bool IsLocalFolder(const entry_ref& ref) {
    std::string path;
    struct stat st {};
    return ref.device >= 0 && BPrivate::path_for_ref(ref, &path) == B_OK &&
           lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

KActionRecursiveCopy::KActionRecursiveCopy(KFeedBack* feedback)
    : fControl(std::make_unique<KCopyControl>(this)) {
    if (feedback != nullptr)
        fControl->SetFeedBack(*feedback);
}

KActionRecursiveCopy::~KActionRecursiveCopy() {
    // The body uses this object's members, so it must end before they go.
    fControl->StopAndJoin();
    Reset();
}

void KActionRecursiveCopy::Reset() {
    KThread::Reset();
    fReader.reset();
    fWriter.reset();
    fBuffer.reset();
    // Gives back the references AddPending took. After a stopped copy, entries may still be
    // waiting here.
    for (Pending& pending : fPending)
        if (pending.entry != nullptr)
            pending.entry->Release();
    fPending.clear();
    fFirstPending = -1;
    fMode = 0;
    fControl->ForgetHandlers();
}

int32 KActionRecursiveCopy::CountPending() const {
    return static_cast<int32>(fPending.size());
}

int32 KActionRecursiveCopy::CountFailed() const {
    return fControl->CountFailed();
}

std::vector<KAttributeLoss> KActionRecursiveCopy::AttributeLosses() const {
    return fControl->AttributeLosses();
}

status_t KActionRecursiveCopy::SetTo(entry_ref* source, entry_ref* target) {
    if (source == nullptr || target == nullptr)
        return B_BAD_VALUE;
    fReader.reset();
    fWriter.reset();
    // Stays 0 if SetTo fails early, and ThreadFunc answers B_ERROR for that mode.
    fMode = 0;
    fSource = *source;
    fTarget = *target;

    // One look at a local source serves every question below.
    struct stat st {};
    bool known = false;
    if (fSource.device >= 0) {
        std::string path;
        known = BPrivate::path_for_ref(fSource, &path) == B_OK && lstat(path.c_str(), &st) == 0;
    }
    // Passes on the lstat result when there is one; null tells CheckDistinct that none is at hand.
    if (KCopyControl::CheckDistinct(fSource, fTarget, known ? &st : nullptr) != B_OK)
        return B_NOT_ALLOWED;

    KVFS_FileHandler* from = fControl->HandlerFor(&fSource);
    KVFS_FileHandler* to = fControl->HandlerFor(&fTarget);
    if (from == nullptr || to == nullptr)
        return B_ERROR;

    // A local file or link gets the local volume's reader straight away. A
    // link is copied as a link and never walked: a link to an ancestor
    // folder would otherwise make the copy endless.
    KDataAccess* reader = nullptr;
    if (known && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
        auto* local = new KActualReader(&fSource);
        local->AdoptStat(st);
        reader = local;
    } else {
        reader = from->InstanciateReader(&fSource);
    }
    if (reader == nullptr) {
        // Only a folder has no reader; anything else that cannot be read (a
        // member of an archive volume) is refused rather than turned into an
        // empty folder.
        KEncapsuledEntry entry(&fSource);
        if (entry.Entry() == nullptr || !entry.Entry()->HasContents())
            return B_ERROR;
        // No writer is made for a folder. The target directory is created later, in
        // CopyCurrentFileList.
        fMode = 2;
        return B_OK;
    }
    fReader.reset(reader);
    // Set before the writer is known, so if there is none, Init refuses the job with B_NO_INIT.
    fMode = 1;
    fWriter.reset(to->InstanciateWriter(&fTarget));
    return fWriter ? B_OK : B_ERROR;
}

status_t KActionRecursiveCopy::SetTo(entry_ref* source, KPureEntry* target) {
    if (target == nullptr)
        return B_BAD_VALUE;
    entry_ref ref;
    status_t status = target->GetRef(&ref);
    if (status != B_OK)
        return status;
    return SetTo(source, &ref);
}

status_t KActionRecursiveCopy::SetTo(BMessage* refs, KPureEntry* folder) {
    if (refs == nullptr || folder == nullptr)
        return B_BAD_VALUE;
    entry_ref folderRef;
    status_t status = folder->GetRef(&folderRef);
    if (status != B_OK)
        return status;
    // The new list begins behind whatever is already pending; CopyCurrentFileList starts from this
    // index.
    fFirstPending = static_cast<int32>(fPending.size());
    fTarget = folderRef;
    // Refs the roster cannot resolve are skipped and not counted. With three refs and one
    // unresolved, AddJobs gets 3: two entries and the list itself.
    int32 resolved = 0;
    entry_ref ref;
    for (int32 index = 0; refs->FindRef("refs", index, &ref) == B_OK; ++index) {
        KPureEntry* entry = universal_roster->FindPureEntry(&ref);
        if (entry == nullptr)
            continue;
        AddPending(ref, entry);
        ++resolved;
    }
    // The extra job is the end of the whole list.
    fControl->FeedBack().AddJobs(resolved + 1);
    fMode = 3;
    return B_OK;
}

// Does nothing for folders and lists, since the files in them each get their own Init. It runs
// once per file of a tree, which is why the buffer is kept between calls.
status_t KActionRecursiveCopy::Init() {
    if (fMode != 1)
        return B_OK;
    if (!fReader || !fWriter)
        return B_NO_INIT;
    status_t status = fControl->Negotiate(fReader.get(), fWriter.get());
    if (status != B_OK)
        return status;
    // Files of a tree mostly want the same buffer: keep it rather than take
    // and free half a megabyte per file.
    auto buffer = std::make_unique<KBuffer>(fReader.get(), fWriter.get());
    // The new KBuffer is asked for its capacity before any Init. If the old buffer matches and has
    // room to write, the new one is dropped unused.
    if (!fBuffer || fBuffer->Capacity() != buffer->Capacity() || fBuffer->WriterData() == nullptr) {
        // Frees the old memory before taking the new, so the two never exist together.
        fBuffer.reset();
        if ((status = buffer->Init()) != B_OK)
            return status;
        fBuffer = std::move(buffer);
    } else {
        // Pairs with the WriterData call in the condition; zero, because nothing was put into the
        // buffer.
        fBuffer->WriterUnlock(0);
    }
    fControl->FeedBack().PrepareJob(fSource.name, fReader->Size());
    return B_OK;
}

status_t KActionRecursiveCopy::Run() {
    status_t status = Init();
    if (status != B_OK) {
        Check(status, "cannot initialize copy");
        return status;
    }
    status = Spawn("copy", B_NORMAL_PRIORITY);
    if (status < B_OK) {
        Check(status, "cannot initiate copy");
        return status;
    }
    return Resume();
}

// Besides being the thread's body, this is called directly by CopyCurrentFileList for each entry,
// on the same thread.
int32 KActionRecursiveCopy::ThreadFunc(void* /*data*/) {
    switch (fMode) {
    case 1:
        return CopyCurrentFile();
    case 2:
        return ExploreCurrentFile();
    case 3:
        return CopyCurrentFileList();
    default:
        return B_ERROR;
    }
}

status_t KActionRecursiveCopy::CopyCurrentFile() {
    const status_t status = fControl->MoveData(fReader.get(), fWriter.get(), fBuffer.get());
    // The buffer stays for the next file, unlike the reader and writer.
    fReader.reset();
    fWriter.reset();
    if (fControl->Stopping())
        return B_CANCELED; // the stop sent this job's job-done
    Done();
    return status;
}

// Lists the folder into fPending and then copies that part of it. With 5 entries pending and 3
// children delivered, `first` is 5, three jobs are added and the copy starts at index 5. The
// folder's own job ends with the Done that closes the list.
status_t KActionRecursiveCopy::ExploreCurrentFile() {
    KEncapsuledEntry source(&fSource);
    if (source.Entry() == nullptr) {
        // The failure still sends Done, so the number of finished jobs keeps up with the number
        // announced.
        fControl->CountFailure();
        Done();
        return B_ERROR;
    }
    const int32 first = static_cast<int32>(fPending.size());
    fFirstPending = first;
    const status_t status = source.Entry()->Explore(this);
    if (fControl->Stopping())
        return B_CANCELED;
    const int32 added = static_cast<int32>(fPending.size()) - first;
    if (added > 0)
        fControl->FeedBack().AddJobs(added);
    if (status < B_OK) {
        // What the listing delivered is still copied; the folder counts as failed.
        Check(status, "error reading from source file");
        if (fControl->Stopping())
            return B_CANCELED;
        fControl->CountFailure();
    }
    fFirstPending = first;
    return CopyCurrentFileList();
}

// Gives up the entries from `start` to the end, counting each as failed and as done so that the
// announced jobs still add up. A negative start drops nothing.
void KActionRecursiveCopy::DropPendingFrom(int32 start) {
    while (start >= 0 && static_cast<int32>(fPending.size()) > start) {
        if (fPending.back().entry != nullptr)
            fPending.back().entry->Release();
        fPending.pop_back();
        fControl->CountFailure();
        Done();
    }
}

status_t KActionRecursiveCopy::CopyCurrentFileList() {
    // A local copy, because exploring a sub-folder overwrites fFirstPending. The same holds for
    // fTarget, which SetTo replaces at each step.
    const int32 start = fFirstPending;
    entry_ref targetRef = fTarget;
    KEncapsuledEntry target(&targetRef);
    status_t status = target.Entry() != nullptr ? B_OK : B_ERROR;
    // A missing target folder is created, an existing one is copied into, and anything else there
    // is an error.
    if (status == B_OK && !target.Entry()->Exists()) {
        status = target.Entry()->EnforceDirectory();
        // Looks the ref up again, since the entry was resolved before the directory existed.
        if (status == B_OK)
            target.SetTo(&targetRef);
    } else if (status == B_OK && !target.Entry()->HasContents()) {
        status = B_NOT_A_DIRECTORY;
    }
    node_ref folder;
    if (status == B_OK)
        status = target.Entry() != nullptr ? target.Entry()->GetNodeRef(&folder) : B_ERROR;
    if (status != B_OK) {
        Error("can't create directory on target volume");
        if (fControl->Stopping())
            return B_CANCELED;
        // Without a target folder none of the children can be copied; the Done after this closes
        // the folder's own job.
        DropPendingFrom(start);
        Done();
        return B_ERROR;
    }
    // Only a folder on a real volume gives its path to the steps; otherwise the string stays empty
    // and set_parent_path is skipped.
    const std::string parentPath =
        folder.device >= 0 && target.Entry()->Path() != nullptr ? target.Entry()->Path() : "";

    status_t result = B_OK;
    // Each step may append the children of a sub-folder after the entries of
    // this list and takes them away again before it returns.
    for (size_t index = static_cast<size_t>(std::max<int32>(start, 0)); index < fPending.size();
         ++index) {
        if (Check(B_OK, "") != B_OK)
            return B_CANCELED;
        // Copied out and not held by reference, because a sub-folder appends to fPending and may
        // move its storage.
        entry_ref source = fPending[index].ref;
        KPureEntry* entry = fPending[index].entry;
        std::string name = entry != nullptr && entry->Name() != nullptr ? entry->Name()
                           : source.name != nullptr                     ? source.name
                                                                        : "";
        bool failed = false;
        bool endList = false;
        if ((entry != nullptr && entry->GetRef(&source) != B_OK) ||
            !BPrivate::is_valid_leaf_name(name.c_str())) {
            Error("cannot copy some file...");
            failed = true;
        } else {
            // The step's target: the same name inside the folder just resolved.
            entry_ref step(folder.device, folder.node, name.c_str());
            if (!parentPath.empty())
                step.set_parent_path(parentPath.c_str());
            const status_t set = SetTo(&source, &step);
            // Tells a refused pair apart from other failures. Entries that came as bare local refs
            // have no KPureEntry, so IsLocalFolder decides the wording for them.
            if (set == B_NOT_ALLOWED) {
                const bool isFolder =
                    entry != nullptr ? entry->HasContents() : IsLocalFolder(source);
                Error(isFolder ? "cannot copy a folder into itself"
                               : "cannot copy a file onto itself");
                failed = true;
            } else if (set != B_OK) {
                Error("cannot copy some file...");
                failed = true;
            } else {
                const status_t init = Init();
                if (init != B_OK) {
                    Check(init, "cannot initialize copy");
                    failed = true;
                    // A failed Init ends the whole list, unlike a failed SetTo, which costs one
                    // entry. The rest is dropped as failed and the status is returned.
                    endList = true;
                    result = init;
                } else {
                    // Runs the file or sub-folder to its end and sends its own Done, which is why
                    // the code below sends one just for failed steps.
                    ThreadFunc(this);
                }
            }
        }
        // Leaves the remaining entries in fPending; Reset releases them.
        if (fControl->Stopping())
            return B_CANCELED;
        if (failed) {
            fControl->CountFailure();
            Done();
        }
        fReader.reset();
        fWriter.reset();
        // The step's own children are gone already; this entry is done.
        if (entry != nullptr)
            entry->Release();
        // The slot stays until the list ends, so it is cleared to keep Reset from releasing the
        // entry a second time.
        fPending[index].entry = nullptr;
        if (endList) {
            DropPendingFrom(static_cast<int32>(index) + 1);
            break;
        }
    }
    // Cuts fPending back to its length before this list, so the level above finds its own entries
    // unchanged.
    if (start >= 0 && static_cast<size_t>(start) < fPending.size())
        fPending.resize(static_cast<size_t>(start));
    Done();
    return result;
}

// Takes a reference that is given back by the copy loop, DropPendingFrom or Reset. A null entry is
// allowed and means that the ref alone is enough.
void KActionRecursiveCopy::AddPending(const entry_ref& ref, KPureEntry* entry) {
    if (entry != nullptr)
        entry->Acquire();
    fPending.push_back(Pending{ref, entry});
}

// Receives the children while a folder is listed. An entry is preferred to a ref, and the ref
// given is a fallback when the entry cannot supply its own.
void KActionRecursiveCopy::SendItem(entry_ref* ref, KPureEntry* entry) {
    if (entry != nullptr) {
        entry_ref childRef;
        if (entry->GetRef(&childRef) != B_OK && ref != nullptr)
            childRef = *ref;
        AddPending(childRef, entry);
        return;
    }
    if (ref == nullptr)
        return;
    // A reference on a real volume always resolves to a local entry.
    if (ref->device >= 0) {
        AddPending(*ref, nullptr);
        return;
    }
    // Refs without a real device need an entry from the roster; a child that cannot be resolved is
    // left out.
    if (KPureEntry* child = universal_roster->FindPureEntry(ref); child != nullptr)
        AddPending(*ref, child);
}

bool KActionRecursiveCopy::Continue() {
    return Check(B_OK, "") == B_OK;
}

status_t KActionRecursiveCopy::Check(status_t status, const char* text) {
    return fControl->Check(status, text);
}

void KActionRecursiveCopy::Error(const char* text) {
    fControl->Error(text);
}

void KActionRecursiveCopy::Progress(int64 bytes) {
    fControl->Progress(bytes);
}

void KActionRecursiveCopy::Done() {
    fControl->Done();
}

void KActionRecursiveCopy::SuspendRequested() {
    fControl->RequestPause();
}

void KActionRecursiveCopy::QuitRequested() {
    fControl->RequestQuit();
}
