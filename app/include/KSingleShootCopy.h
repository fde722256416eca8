// KSingleShootCopy: a "File Copy..." window for one file, over a
// KActionFileCopy thread, with the copy window's bar and buttons. Nothing
// opens it yet. Create it with new and call Run once; it deletes itself
// when it quits.
#pragma once

#include <KFeedBackParser.h>
#include <Window.h>

#include <memory>

class BStatusBar;
class KActionFileCopy;
struct entry_ref;

class KSingleShootCopy : public BWindow, public KFeedBackParser {
public:
    KSingleShootCopy();
    ~KSingleShootCopy() override;

    // Shows the window and starts copying source to target; the start's
    // status (the window closes when it fails).
    status_t Run(entry_ref* source, entry_ref* target);

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    void ReceiveError(const char* text) override;
    void PrepareJob(const char* name, int64 size) override;
    void JobProgress(int64 bytes) override;
    void JobDone() override;

private:
    BStatusBar* fProgress; // owned by the view tree
    std::unique_ptr<KActionFileCopy> fCopy;
};
