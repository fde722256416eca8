/*
 * Opens a copy of a file instead of the file itself. The constructor calls Start, which copies the
 * file into a new temporary folder; the job-done report then brings MessageReceived to CopyEnded,
 * which drops the execute bits, asks before passing on something runnable, and calls the launcher.
 * Whatever goes wrong on the way ends in Fail. Once fEnded is set the outcome is decided: later
 * reports change nothing, and closing the window leaves the folder alone.
 */
#include "KLaunchAction.h"

#include "MyApplication.h"
#include "ProgressWindowParts.h"

#include <Alert.h>
#include <Errors.h>
#include <FindDirectory.h>
#include <KActionFileCopy.h>
#include <KFeedBack.h>
#include <KThread.h>
#include <Message.h>
#include <Path.h>
#include <Roster.h>
#include <SimplePacker.h>
#include <StatusBar.h>
#include <StorageDefs.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// A file that runs rather than being read: a program, a script or a desktop
// launcher.
bool IsRunnable(const std::string& path, const std::string& name) {
    const std::string suffix = ".desktop";
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true; // cannot tell: ask
    // One byte is held back, so at most 15 are read, which is exactly the length of "[Desktop
    // Entry]".
    char head[16] = {};
    const ssize_t got = read(fd, head, sizeof(head) - 1);
    close(fd);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    if (got >= 4 && memcmp(head,
                           "\x7f"
                           "ELF",
                           4) == 0)
        return true;
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return true;
    return got >= 15 && memcmp(head, "[Desktop Entry]", 15) == 0;
}

// Takes the execute bits off the regular file at path, never through a link.
bool DropExecuteBits(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The check and the change both go through the open descriptor, so they concern the same file
    // even if the path is replaced meanwhile. The mask also clears the set-user-ID, set-group-ID
    // and sticky bits: 04755 becomes 0644.
    struct stat st;
    const bool done =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fchmod(fd, st.st_mode & 0666 & ~0111) == 0;
    close(fd);
    return done;
}

// With a signature, that application gets the copy; without one, the roster picks the application
// from the copy itself.
status_t RosterLaunch(const char* signature, const entry_ref& copy) {
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &copy);
    if (signature != nullptr && *signature != '\0')
        return be_roster->Launch(signature, &refs);
    return be_roster->Launch(&copy, &refs);
}

} // namespace

KLaunchAction::KLaunchAction(const char* signature, entry_ref* ref, Launcher launcher)
    : BWindow(BRect(100, 100, 200, 150), "Opening file...", B_FLOATING_WINDOW, 0,
              B_CURRENT_WORKSPACE),
      fSignature(signature != nullptr ? std::string(signature).substr(0, 239) : ""),
      fLauncher(launcher ? std::move(launcher) : Launcher(RosterLaunch)) {
    if (ref != nullptr)
        fRef = *ref;
    fName = fRef.name != nullptr ? fRef.name : "";
    wSimplePacker* packer = progress_window::AddMainPacker(this);
    fProgress = progress_window::AddBar(packer, "job_progress", "current file:", true);
    // Started before the window runs, so its thread finds everything set.
    Start();
    Show();
}

// The copy thread reports to this window, so it has to end before the window's memory goes.
KLaunchAction::~KLaunchAction() {
    progress_window::StopAndWait(fCopy.get());
}

// The strict comparison leaves room for the terminating null in a buffer of B_FILE_NAME_LENGTH
// bytes.
bool KLaunchAction::IsUsableLeaf(const char* name) {
    return MyApplication::IsPlainLeafName(name) && strlen(name) < B_FILE_NAME_LENGTH &&
           BPrivate::is_valid_leaf_name(name);
}

// Returns B_OK once the copy thread runs. Each failure goes through Fail first, which shows the
// reason and posts the message that closes the window, so a caller need not report it again.
status_t KLaunchAction::Start() {
    if (!IsUsableLeaf(fRef.name)) {
        Fail("its name cannot be used for a file");
        return B_BAD_VALUE;
    }
    BPath base;
    if (find_directory(B_PRIVATE_TEMP_DIRECTORY, &base, true) != B_OK) {
        Fail("there is no private temporary folder");
        return B_ERROR;
    }
    // A folder of this launch alone: the file is made there anew, never over
    // an entry (or a link) someone left.
    std::string folder = std::string(base.Path()) + "/open-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so the string keeps its
    // length.
    if (mkdtemp(folder.data()) == nullptr) {
        Fail("a temporary folder cannot be made");
        return B_ERROR;
    }
    fFolder = folder;
    entry_ref target;
    if (BPrivate::ref_for_parent_path(fFolder.c_str(), fRef.name, &target) != B_OK) {
        Fail("a temporary folder cannot be made");
        return B_ERROR;
    }
    KFeedBack feedback(this);
    fCopy = std::make_unique<KActionFileCopy>(&feedback);
    status_t status = fCopy->SetTo(&fRef, &target);
    if (status != B_OK) {
        Fail("its volume cannot read it");
        return status;
    }
    status = fCopy->Run();
    if (status != B_OK) {
        Fail(std::string("it cannot be copied: ") + strerror_status(status));
        return status;
    }
    return B_OK;
}

void KLaunchAction::MessageReceived(BMessage* message) {
    // Caught ahead of ParseFeedBackMessage because the failure count is needed here. A report
    // without that field counts as failed, and so does one that follows an error kept by
    // ReceiveError.
    if (message->what == K_FEEDBACK && FindAction(message) == K_FEEDBACK_JOB_DONE) {
        if (!fEnded)
            CopyEnded(message->GetInt32("failed_count", 1) != 0 || !fError.empty());
        return;
    }
    if (ParseFeedBackMessage(message))
        return;
    switch (message->what) {
    case K_ACTION_END:
        PostMessage(B_QUIT_REQUESTED);
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

// The thread is stopped first so that it cannot write into a folder being removed. If the window
// closes before the outcome is known, the partial copy goes; after a launch it stays, since the
// application may still be reading it.
bool KLaunchAction::QuitRequested() {
    progress_window::StopAndWait(fCopy.get());
    if (!fEnded)
        RemoveCopy();
    return true;
}

// Only keeps the text and asks the thread to quit; the alert comes later, when the job-done report
// reaches CopyEnded. Errors that arrive after Fail are dropped, so the user sees one alert.
void KLaunchAction::ReceiveError(const char* text) {
    if (fEnded)
        return;
    // No one to ask: the copy failed, and stops.
    fError = progress_window::TextOrUnknown(text);
    if (fCopy && fCopy->Thread() >= 0)
        fCopy->QuitRequested();
}

void KLaunchAction::PrepareJob(const char* name, int64 size) {
    // Reset also puts the maximum back to its default, so the size has to be set after it.
    fProgress->Reset(name);
    fProgress->SetMaxValue(static_cast<float>(size));
}

// Update adds to the bar's value, so bytes has to be the amount since the last report and not a
// running total.
void KLaunchAction::JobProgress(int64 bytes) {
    fProgress->Update(static_cast<float>(bytes));
}

// Waits for the thread before looking at the file, so nothing is still being written. lstat then
// turns down a link or a folder found under the expected name.
void KLaunchAction::CopyEnded(bool failed) {
    fCopy->WaitFor();
    const std::string path = fFolder + "/" + fName;
    struct stat st;
    if (failed || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Fail("it cannot be copied" + (fError.empty() ? std::string() : ": " + fError));
        return;
    }
    if (!DropExecuteBits(path)) {
        Fail("its copy cannot be made safe to open");
        return;
    }
    entry_ref copy;
    if (BPrivate::ref_for_parent_path(fFolder.c_str(), fName.c_str(), &copy) != B_OK) {
        Fail("its copy cannot be found");
        return;
    }
    // IsRunnable goes by the name and the first bytes, so it still recognises a program whose
    // execute bits were just removed.
    if (IsRunnable(path, fName) && !MyApplication::ConfirmRun(copy)) {
        Fail("it was not run");
        return;
    }
    // Set before the launch, so closing the window from here on does not remove the copy.
    fEnded = true;
    // A launch that fails is the application's to tell; the copy stays for it.
    fLauncher(fSignature.c_str(), copy);
    PostMessage(K_ACTION_END);
}

// Go waits for the user's answer, so the window closes only after the alert has been read. The
// folder may not exist yet, which RemoveCopy allows for.
void KLaunchAction::Fail(const std::string& why) {
    fEnded = true;
    RemoveCopy();
    const std::string text = "Cannot open \"" + fName + "\": " + why + ".";
    (new BAlert("Opening file...", text.c_str(), "OK", NULL, NULL, B_WIDTH_AS_USUAL,
                B_WARNING_ALERT))
        ->Go();
    PostMessage(K_ACTION_END);
}

// Clearing the path makes a second call do nothing. With the error code passed in, a failed
// removal does not throw.
void KLaunchAction::RemoveCopy() {
    std::error_code error;
    if (!fFolder.empty())
        std::filesystem::remove_all(fFolder, error);
    fFolder.clear();
}
