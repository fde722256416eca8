// KLaunchAction: the "Opening file..." window that opens a file of a virtual
// volume (FTP, ZIP ...) with an application.
//
// The file is copied with its volume's reader into a fresh folder inside the
// run's private temporary folder, under its own leaf name (checked: a name
// that is not a plain leaf is refused), created there anew, without execute
// bits. Only a whole copy is handed to the application; a program, a script
// or a desktop launcher only once the user said yes. Whatever goes wrong is
// told in an alert naming the file. Closing the window stops the copy and
// removes what was copied. The roster's launch hook creates it with new; it
// deletes itself when it quits.
#pragma once

#include <EntryRef.h>
#include <KFeedBackParser.h>
#include <Window.h>

#include <functional>
#include <memory>
#include <string>

class BStatusBar;
class KActionFileCopy;

class KLaunchAction : public BWindow, public KFeedBackParser {
public:
    // Hands the copy to the application of signature; the roster's launch
    // by default.
    using Launcher = std::function<status_t(const char* signature, const entry_ref& copy)>;

    // Starts everything; the caller keeps nothing.
    KLaunchAction(const char* signature, entry_ref* ref, Launcher launcher = Launcher());
    ~KLaunchAction() override;

    void MessageReceived(BMessage* message) override;
    // Stops the copy and removes the partial file.
    bool QuitRequested() override;

    void ReceiveError(const char* text) override;
    void PrepareJob(const char* name, int64 size) override;
    void JobProgress(int64 bytes) override;

    // True for a plain leaf name a file may be created under.
    static bool IsUsableLeaf(const char* name);

private:
    status_t Start();
    // The copy ended (failed is true when it did not complete).
    void CopyEnded(bool failed);
    void Fail(const std::string& why);
    void RemoveCopy();

    entry_ref fRef;
    std::string fName; // for the alerts
    std::string fSignature;
    Launcher fLauncher;
    BStatusBar* fProgress; // owned by the view tree
    std::unique_ptr<KActionFileCopy> fCopy;
    std::string fFolder; // this launch's own folder, removed unless launched
    std::string fError;
    bool fEnded = false;
};
