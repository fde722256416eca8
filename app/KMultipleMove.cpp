/*
 * Moves the listed entries into a target folder one by one, on the window's thread. NextJob
 * handles one entry and reports the outcome, and that report comes back as JobDone or
 * ReceiveError, which leads to the next. An entry that cannot be renamed across file systems is
 * copied into a staging folder by StartAcross; FinishAcross compares the copy, puts it in place
 * and then removes the source. While fAcross is set, incoming reports belong to that inner copy;
 * fDraining discards those left in the queue after it ends.
 */
#include "KMultipleMove.h"

#include "MoveCheck.h"
#include "ProgressWindowParts.h"

#include <Alert.h>
#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <InterfaceDefs.h>
#include <KActionRecursiveCopy.h>
#include <KFeedBack.h>
#include <KPureEntry.h>
#include <KThread.h>
#include <Path.h>
#include <SimplePacker.h>
#include <StatusBar.h>
#include <Volume.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

// Posted once a copy across file systems has ended: its reports before this
// one are leftovers.
constexpr uint32 kAcrossEnded = 'kAEn';

constexpr const char* kMoveError = "Error movying file !";

// Returns an empty string when the reference has no path, which StartAcross treats as a failure.
std::string PathOf(const entry_ref& ref) {
    BPath path(&ref);
    return path.InitCheck() == B_OK ? path.Path() : "";
}

// lstat does not follow links, so a link whose target is gone still counts as an entry in the way.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void RemoveTree(const std::string& path) {
    std::error_code error;
    if (!path.empty())
        std::filesystem::remove_all(path, error);
}

} // namespace

KMultipleMove::KMultipleMove()
    : BWindow(BRect(100, 100, 200, 150), "Move Files...", B_FLOATING_WINDOW, 0,
              B_CURRENT_WORKSPACE) {
    wSimplePacker* packer = progress_window::AddMainPacker(this);
    fJobBar = progress_window::AddBar(packer, "job_count", "moving file:", false);
    progress_window::AddPauseButton(packer, this);
    progress_window::AddStopButton(packer, this);
}

KMultipleMove::~KMultipleMove() {
    // After QuitRequested fAcross is already null and nothing is left to do. Otherwise the thread
    // has to end before the staging folder is removed, or it could go on writing there.
    if (fAcross) {
        progress_window::StopAndWait(fAcross.get());
        fAcross.reset();
        RemoveTree(fStaging);
    }
}

// Moves nothing itself: the AddJobs report starts the first entry when the window handles it, so
// B_OK only means that the list was taken. A list that cannot be read counts as 0 entries, and
// NextJob then closes the window.
status_t KMultipleMove::Run(BMessage& refs, KPureEntry* target) {
    fNext = 0;
    fTarget.SetTo(target);
    fRefs = refs;
    Show();
    fReplaceAll = false;
    type_code type;
    int32 count = 0;
    if (fRefs.GetInfo("refs", &type, &count) != B_OK)
        count = 0;
    fCount = count;
    KFeedBack(this).AddJobs(count);
    return B_OK;
}

void KMultipleMove::MessageReceived(BMessage* message) {
    // Messages arrive in order, so once this one is here the old copy's reports are behind it and
    // K_FEEDBACK speaks for the outer list again.
    if (message->what == kAcrossEnded) {
        fDraining = false;
        return;
    }
    if (fDraining && message->what == K_FEEDBACK)
        return;
    if (ParseFeedBackMessage(message))
        return;
    switch (message->what) {
    case K_PAUSE_RESUME:
        progress_window::PauseOrResume(fAcross.get());
        break;
    case K_STOP:
        // The entry being copied across stays where it was, and so do the
        // ones not moved yet.
        if (fAcross)
            AbandonAcross();
        // Each value of fNext is now past the end, so a report still in the queue cannot start
        // another move.
        fCount = -1;
        PostMessage(B_QUIT_REQUESTED);
        break;
    case K_ACTION_END:
        PostMessage(B_QUIT_REQUESTED);
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

bool KMultipleMove::QuitRequested() {
    if (fAcross)
        AbandonAcross();
    return true;
}

void KMultipleMove::AddJobs(int32 count) {
    // This count comes from the inner copy. It must not change the bar of the outer list or start
    // a second move beside the copy.
    if (fAcross) {
        fAcrossTotal += count;
        return;
    }
    fJobBar->SetMaxValue(fJobBar->MaxValue() + static_cast<float>(count));
    NextJob();
}

void KMultipleMove::PrepareJob(const char* name, int64) {
    fJobBar->SetText(name);
}

// Counts on one of two levels. If the inner copy announced 3 jobs, its third report calls
// FinishAcross and the outer bar does not move; without an inner copy, each report completes one
// listed entry.
void KMultipleMove::JobDone() {
    if (fAcross) {
        if (++fAcrossDone >= fAcrossTotal)
            FinishAcross();
        return;
    }
    if (fNext >= fCount) {
        PostMessage(B_QUIT_REQUESTED);
        return;
    }
    fJobBar->Update(1);
    NextJob();
}

void KMultipleMove::ReceiveError(const char* text) {
    std::string shown = progress_window::TextOrUnknown(text);
    // Has to come before JobDone below: with fAcross gone, JobDone counts this as one finished
    // entry of the outer list.
    if (fAcross) {
        // The copy waits for an answer; the entry is not moved whatever it is.
        AbandonAcross();
        shown = std::string(kMoveError) + " (" + shown + ")";
    }
    BAlert* alert = new BAlert("Moving Error", shown.c_str(), "Continue", "Abort", NULL,
                               B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    // Abort makes the count -1, so JobDone finds the list at its end and closes the window.
    if (alert->Go() == 1)
        fCount = -1;
    JobDone();
}

// Returns 0 to leave the existing file, 1 to replace it, and 2 to replace it and later ones
// without asking.
int32 KMultipleMove::AskReplace() {
    BAlert* alert = new BAlert(
        "Moving Error", "A file with the same name already exists, replace it ?", "Don't replace",
        "Replace", "Replace All", B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    return alert->Go();
}

// Asks at most once per window. fLoseAttributes is negative until then, and afterwards holds 1 for
// moving anyway or 0 for keeping the originals.
bool KMultipleMove::MayLoseAttributes() {
    if (fLoseAttributes < 0) {
        BAlert* alert = new BAlert("Move Files...",
                                   "The target folder keeps no attributes: the moved entries "
                                   "would lose theirs.",
                                   "Move anyway", "Keep the originals", NULL, B_WIDTH_AS_USUAL,
                                   B_OFFSET_SPACING, B_WARNING_ALERT);
        // Escape picks the answer that loses nothing.
        alert->SetShortcut(1, B_ESCAPE);
        fLoseAttributes = alert->Go() == 0 ? 1 : 0;
    }
    return fLoseAttributes == 1;
}

// Ends by closing the window, by sending one report, or by starting a copy across that reports
// later. That single report brings in the next entry, so a path without one would stall the list
// and a path with two would skip ahead. With 3 entries, fNext is 3 after the last, and its JobDone
// closes the window.
void KMultipleMove::NextJob() {
    if (fNext >= fCount) {
        PostMessage(B_QUIT_REQUESTED);
        return;
    }
    entry_ref ref;
    // fNext advances even when the reference cannot be read, so a bad one is reported as an error
    // and not tried again.
    const bool found = fRefs.FindRef("refs", fNext++, &ref) == B_OK;
    status_t status = B_ERROR;
    KEncapsuledEntry entry;
    if (found)
        entry.SetTo(&ref);
    if (entry.Entry() != nullptr && fTarget.Entry() != nullptr) {
        status = entry.Entry()->MoveTo(fTarget.Entry(), fReplaceAll);
        bool replace = fReplaceAll;
        if (status == B_FILE_EXISTS) {
            const int32 answer = AskReplace();
            if (answer == 2)
                fReplaceAll = true;
            if (answer >= 1) {
                replace = true;
                status = entry.Entry()->MoveTo(fTarget.Entry(), true);
            }
        }
        // The first attempt may have failed on the file system before a name clash was noticed, so
        // the clash is looked for here too. The user is not asked again if replacing was already
        // chosen.
        if (status == B_CROSS_DEVICE_LINK) {
            entry_ref folder;
            fTarget.Entry()->GetRef(&folder);
            const std::string destination = PathOf(folder) + "/" + ref.name;
            if (!replace && Exists(destination)) {
                const int32 answer = AskReplace();
                if (answer == 2)
                    fReplaceAll = true;
                replace = answer >= 1;
            }
            if (Exists(destination) && !replace) {
                status = B_FILE_EXISTS;
            } else if (!BVolume(folder.device).KnowsAttr() && !MayLoseAttributes()) {
                // The copy would say so too (its lost attributes), but only
                // once it is made.
                // Kept where it is, as the user chose.
                status = B_OK;
            } else if (StartAcross(ref, replace)) {
                return; // FinishAcross reports
            } else {
                status = B_ERROR;
            }
        }
    }
    Report(status, kMoveError);
}

// Reports by message instead of calling JobDone directly, so a long list does not nest one NextJob
// inside another. After EndAcross, the report also queues behind kAcrossEnded and is therefore not
// discarded.
void KMultipleMove::Report(status_t status, const std::string& text) {
    KFeedBack feedback(this);
    if (status == B_OK)
        feedback.JobDone();
    else
        feedback.SendError(text.c_str());
}

// On true, the staging folder and the copy are left to FinishAcross or AbandonAcross. On false, no
// copy is running and the caller has to report the failure.
bool KMultipleMove::StartAcross(const entry_ref& source, bool replace) {
    entry_ref folder;
    if (fTarget.Entry()->GetRef(&folder) != B_OK)
        return false;
    const std::string folderPath = PathOf(folder);
    fSourcePath = PathOf(source);
    if (folderPath.empty() || fSourcePath.empty())
        return false;
    // Beside the destination, so the checked copy goes in place by a rename.
    std::string staging = folderPath + "/.corvane-move-XXXXXX";
    if (mkdtemp(staging.data()) == nullptr)
        return false;
    fStaging = staging;
    fDestination = folderPath + "/" + source.name;
    fAcrossSource = source;
    fAcrossReplace = replace;
    entry_ref stagingRef;
    if (get_ref_for_path(fStaging.c_str(), &stagingRef) != B_OK) {
        RemoveTree(fStaging);
        return false;
    }
    KEncapsuledEntry stagingEntry(&stagingRef);
    KFeedBack feedback(this);
    fAcross = std::make_unique<KActionRecursiveCopy>(&feedback);
    // Both counters start at zero before Run, because AddJobs adds to the total as the thread
    // reports.
    fAcrossTotal = 0;
    fAcrossDone = 0;
    BMessage one(B_REFS_RECEIVED);
    one.AddRef("refs", &source);
    status_t status =
        stagingEntry.Entry() != nullptr ? fAcross->SetTo(&one, stagingEntry.Entry()) : B_ERROR;
    if (status == B_OK)
        status = fAcross->Run();
    if (status != B_OK) {
        EndAcross();
        RemoveTree(fStaging);
        return false;
    }
    fJobBar->SetText(source.name);
    return true;
}

// The source is removed last, so each earlier exit leaves it where it was.
void KMultipleMove::FinishAcross() {
    fAcross->WaitFor();
    // The results are read after the thread has ended and before EndAcross destroys the object
    // that holds them.
    const bool failed = fAcross->CountFailed() > 0;
    const bool lost = !fAcross->AttributeLosses().empty();
    EndAcross();
    const std::string copy = fStaging + "/" + fAcrossSource.name;
    if (!failed && lost && !MayLoseAttributes()) {
        // Kept where it is, as the user chose.
        RemoveTree(fStaging);
        Report(B_OK, "");
        return;
    }
    std::string why;
    // Attributes are left out of the comparison only if the user agreed to lose them; otherwise a
    // missing one makes the check fail.
    const bool attributes = fLoseAttributes != 1;
    if (failed || !move_check::SameTree(fSourcePath, copy, attributes, &why)) {
        RemoveTree(fStaging);
        Report(B_ERROR, std::string(kMoveError) + (why.empty() ? "" : " (" + why + ")"));
        return;
    }
    // The checked copy takes its place; a replace is one atomic rename, which
    // never removes a non-empty folder or an entry of the other kind.
    BEntry placed(copy.c_str());
    BDirectory folder(std::filesystem::path(fDestination).parent_path().c_str());
    const status_t status = placed.MoveTo(&folder, nullptr, fAcrossReplace);
    // After a successful rename this removes the emptied folder, and after a failed one the unused
    // copy with it.
    RemoveTree(fStaging);
    if (status != B_OK) {
        Report(status, kMoveError);
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(fSourcePath, error);
    if (error) {
        Report(B_ERROR, "\"" + fSourcePath +
                            "\" was copied but could not be removed: both are kept (" +
                            error.message() + ")");
        return;
    }
    Report(B_OK, "");
}

void KMultipleMove::AbandonAcross() {
    progress_window::StopAndWait(fAcross.get());
    EndAcross();
    RemoveTree(fStaging);
}

// The copy thread must have ended before this call, or a late report could follow the marker and
// be taken for one of the outer list.
void KMultipleMove::EndAcross() {
    fAcross.reset();
    fAcrossTotal = 0;
    fAcrossDone = 0;
    fDraining = true;
    PostMessage(kAcrossEnded);
}
