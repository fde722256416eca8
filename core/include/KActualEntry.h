// KActualEntry: the entry of a file, folder or link on a real, mounted volume.
//
// Every operation goes straight to the storage kit; the entry keeps little
// state of its own, and the roster makes a new one for every lookup, so local
// entries are cheap, short-lived and never shared through a cache. The one
// decision of its own: a file whose type a VFS plug-in claims (an archive, an
// FTP link, a saved query) counts as a folder, and listing or watching it goes
// to the volume the plug-in opens for it. That volume is found on first use;
// one the entry had to make and that nobody mounted since is the entry's own
// and dies with it.
#pragma once

#include <KPureEntry.h>

#include <EntryRef.h>
#include <SupportDefs.h>

#include <string>

class BEntry;
class BNode;
class KVFS_UniversalHandler;

class KActualEntry : public KPureEntry {
public:
    // A reference to nothing gives a plain-file entry whose operations fail.
    explicit KActualEntry(entry_ref* ref);
    ~KActualEntry() override;

    bool Exists() override;
    status_t EnforceDirectory() override;
    // A link to a folder is not a folder here (it still has contents).
    bool IsDirectory() override;
    bool IsRoot() override;

    const char* Name() override;
    const char* Path() override;
    status_t GetPath(BPath* path) override;
    KPureEntry* Parent() override;
    status_t GetParent(BPath* path) override;
    status_t GetRef(entry_ref* ref) override;
    status_t GetNodeRef(node_ref* ref) override;
    // On success the entry names its new place.
    status_t Rename(const char* name, bool clobber) override;
    status_t GetStat(struct stat* st) override;

    status_t GetTrackerIcon(BBitmap* icon, icon_size size) override;
    status_t GetMimeType(char* buffer) override;
    status_t GetMimeType(BMimeType* type) override;
    status_t GetStandardAttrInfo(BMessage* info) override;

    status_t ReadAttr(const char* name, BMessage* out) override;
    status_t ReadAllAttrs(BMessage* out) override;
    status_t WriteAttr(const char* name, BMessage* in) override;

    // For a claimed file, registers with its volume (B_STOP_WATCHING gives
    // one registration back); otherwise the platform's watch of the node.
    status_t WatchNode(uint32 flags, BMessenger messenger) override;
    // Ends every platform watch of the messenger, and for a claimed file one
    // registration with its volume.
    status_t StopWatching(BMessenger messenger) override;
    // A folder's children go out as references (no entry); a folder that
    // cannot be opened answers that error. A claimed file lists the root of
    // its volume.
    status_t Explore(KContents* consumer) override;

    status_t CanAcceptEntry(KPureEntry* source, BMessage* reply) override;
    // On success the entry names its new place.
    status_t MoveTo(KPureEntry* folder, bool clobber) override;
    status_t MoveToTrash(bool allowDelete) override;
    void Invoke() override;
    // Copies the entry into target: a link as a link, a folder with all it
    // holds (links inside are never followed); a folder into itself or below
    // itself is refused with B_NOT_ALLOWED. The first failure is answered,
    // but the other children are still copied.
    status_t CopyTo(BDirectory* target, KFeedBack* feedback) override;
    status_t CopyFrom(KPureEntry* source, KFeedBack* feedback) override;
    KVFS_FileHandler* Handler() override;

    // The volume of a claimed file, found or made on first use (borrowed:
    // the roster owns a mounted volume, this entry one it made); NULL for
    // anything else or when none can be had.
    KVFS_FileHandler* Volume();

private:
    status_t InitEntry(BEntry* entry) const;
    status_t AddAttr(BNode* node, const char* name, BMessage* out, bool fixedSize);
    status_t CopyInto(BDirectory* target, KFeedBack* feedback);

    entry_ref fRef;
    node_ref fNode;
    std::string fPath; // filled when first asked
    bool fPlainFile = true;
    bool fNotARoot = true;
    KVFS_FileHandler* fVolume = nullptr;      // see Volume()
    bool fOwnsVolume = false;                 // fVolume was made here and not mounted then
    KVFS_UniversalHandler* fPlugIn = nullptr; // borrowed from the roster
};
