// KMultipleMove: the "Move Files..." window of a move of dropped or pasted
// entries into a folder.
//
// Entries move one at a time in the window's thread. Within a file system a
// move is a rename, a replace an atomic rename over the entry in the way
// (never over a non-empty folder or an entry of the other kind). Across file
// systems an entry is copied on a "copy" thread into a hidden folder beside
// its destination, compared with its source, renamed into place, and only
// then is the source removed; any failure keeps the source and removes what
// the move made. Pause and stop act on that copy. Create the window with new
// and call Run once; it deletes itself when it quits.
#pragma once

#include <EntryRef.h>
#include <KEncapsuledEntry.h>
#include <KFeedBackParser.h>
#include <Message.h>
#include <Window.h>

#include <memory>
#include <string>

class BStatusBar;
class KActionRecursiveCopy;
class KPureEntry;

class KMultipleMove : public BWindow, public KFeedBackParser {
public:
    KMultipleMove();
    ~KMultipleMove() override;

    // Shows the window and starts moving the "refs" entries of refs into
    // target; B_OK once the first job is announced.
    status_t Run(BMessage& refs, KPureEntry* target);

    void MessageReceived(BMessage* message) override;
    // Stops a copy across file systems (its source stays) and waits for it.
    bool QuitRequested() override;

    void ReceiveError(const char* text) override;
    void AddJobs(int32 count) override;
    void PrepareJob(const char* name, int64 size) override;
    void JobDone() override;

    // Moves the next ref.
    void NextJob();

    // The copy of a move across file systems under way (owned), or NULL.
    KActionRecursiveCopy* Across() const { return fAcross.get(); }

private:
    // What the user answered to "replace it ?": 0 no, 1 yes, 2 yes to all.
    int32 AskReplace();
    // The target keeps no attributes: may entries lose theirs? Asked once.
    bool MayLoseAttributes();
    // Starts copying source across; false when it could not start (nothing
    // was made).
    bool StartAcross(const entry_ref& source, bool replace);
    // The copy ended: check it, put it in place, remove the source.
    void FinishAcross();
    // Stops the copy and removes what it made; the source stays.
    void AbandonAcross();
    // Drops the leftover reports of an ended copy, up to a marker.
    void EndAcross();
    void Report(status_t status, const std::string& text);

    BStatusBar* fJobBar; // owned by the view tree
    BMessage fRefs;
    KEncapsuledEntry fTarget;
    int32 fNext = 0;
    int32 fCount = 0;
    bool fReplaceAll = false;
    int32 fLoseAttributes = -1; // -1 not asked, 0 keep the originals, 1 move anyway

    std::unique_ptr<KActionRecursiveCopy> fAcross;
    int32 fAcrossTotal = 0;
    int32 fAcrossDone = 0;
    entry_ref fAcrossSource;
    std::string fSourcePath;
    std::string fStaging;     // the hidden folder holding the copy
    std::string fDestination; // where the copy goes once checked
    bool fAcrossReplace = false;
    bool fDraining = false;
};
