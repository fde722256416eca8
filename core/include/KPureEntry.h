// KPureEntry: the one abstract type through which the program sees a file or
// a folder, wherever it lives (a local disk, an archive, a remote site).
//
// Entries are shared between windows, listing jobs, copy threads and the
// trees of virtual volumes, so they carry an intrusive, atomic reference
// count. A new entry has count 0 and belongs to nobody; holders take a
// reference with Acquire and give it back with Release, and the release
// whose own atomic decrement reaches 0 or below deletes the entry. Callers
// keep entries through KEncapsuledEntry rather than by hand.
#pragma once

#include <Messenger.h>
#include <Mime.h>
#include <SupportDefs.h>

#include <atomic>

class BBitmap;
class BDirectory;
class BMessage;
class BMimeType;
class BPath;
class KContents;
class KFeedBack;
class KVFS_FileHandler;
struct entry_ref;
struct node_ref;

// The kind of an entry. Only three values occur.
enum abstract_type : int32 {
    // A name asked for in a folder that holds no child of that name: it
    // exists nowhere yet and serves as the target of a copy or a new folder.
    K_ABSTRACT_ENTRY = 0,
    // A folder or container: Explore lists its contents.
    K_DIRECTORY_ENTRY = 1,
    // A plain file.
    K_FILE_ENTRY = 6,
};

class KPureEntry {
public:
    KPureEntry();
    virtual ~KPureEntry();

    KPureEntry(const KPureEntry&) = delete;
    KPureEntry& operator=(const KPureEntry&) = delete;

    // Reference counting.
    virtual bool Acquire();
    virtual void Release();
    // Deletes the entry when nobody holds it; true when it did.
    virtual bool Dispose();

    virtual bool HasContents();
    virtual void SetType(abstract_type type);
    virtual bool Exists() = 0;
    // B_OK when the entry is a folder or was made one, B_NOT_A_DIRECTORY
    // when it exists as something else.
    virtual status_t EnforceDirectory() = 0;
    virtual bool IsDirectory() = 0;
    // True for a local file that a VFS plug-in opens as a volume.
    virtual bool IsRoot();

    // Texts belong to the entry.
    virtual const char* Name() = 0;
    virtual const char* Path() = 0;
    virtual status_t GetPath(BPath* path) = 0;
    // The parent entry, belonging to nobody until the caller acquires it; or
    // NULL.
    virtual KPureEntry* Parent() = 0;
    virtual status_t GetParent(BPath* path) = 0;
    virtual status_t GetRef(entry_ref* ref) = 0;
    virtual status_t GetNodeRef(node_ref* ref) = 0;
    virtual status_t Rename(const char* name, bool clobber);
    virtual status_t GetStat(struct stat* st);

    virtual status_t GetTrackerIcon(BBitmap* icon, icon_size size) = 0;
    // buffer holds B_MIME_TYPE_LENGTH bytes.
    virtual status_t GetMimeType(char* buffer) = 0;
    virtual status_t GetMimeType(BMimeType* type) = 0;
    virtual status_t GetStandardAttrInfo(BMessage* info) = 0;

    // Attributes travel as message fields named like the attribute, of the
    // attribute's type.
    virtual status_t ReadAttr(const char* name, BMessage* out);
    virtual status_t ReadAllAttrs(BMessage* out);
    virtual status_t WriteAttr(const char* name, BMessage* in);
    // Writes every field of in; single failures are skipped.
    virtual status_t WriteAllAttrs(BMessage* in);

    // Node-monitor messages about the entry (for a folder: its children).
    virtual status_t WatchNode(uint32 flags, BMessenger messenger) = 0;
    virtual status_t StopWatching(BMessenger messenger) = 0;
    // Lists the children into the consumer, one SendItem per child.
    virtual status_t Explore(KContents* consumer) = 0;
    // The contents are read again at the next Explore.
    virtual void NeedUpdate();

    // B_OK after adding each action a drop of source permits to the int32
    // field "actions" of reply (1 move, 2 copy, 4 open with, 8 link).
    virtual status_t CanAcceptEntry(KPureEntry* source, BMessage* reply);
    virtual status_t MoveTo(KPureEntry* folder, bool clobber);
    virtual status_t MoveToTrash(bool allowDelete);
    virtual void Invoke() = 0;
    virtual status_t CopyTo(BDirectory* target, KFeedBack* feedback) = 0;
    virtual status_t CopyFrom(KPureEntry* source, KFeedBack* feedback) = 0;
    // The virtual volume that holds the entry (not owned), or NULL.
    virtual KVFS_FileHandler* Handler();

    abstract_type Type() const { return fType.load(std::memory_order_acquire); }
    // The number of holders, for diagnostics and tests.
    int32 CountReferences() const { return fReferences.load(std::memory_order_acquire); }

private:
    std::atomic<int32> fReferences;
    std::atomic<abstract_type> fType;
};
