// KVirtualEntry: what the entries of virtual volumes share: a path inside the
// volume and a MIME type guessed from the name (the folder type for
// folders), with icons from the MIME database.
//
// The constructor throws a C string when it cannot form the path: names come
// from outside (archive members, remote listings, web links), and an
// unusable one must skip that entry, not end the program. Code that makes
// entries from outside names goes through make_virtual_entry, which turns
// the exception into NULL. The type is kept as a pointer to text that lives
// as long as the process (the extension table's, or an interned copy), so a
// volume of a hundred thousand entries stores no type text of its own and
// readers on other threads need no lock.
#pragma once

#include <KPureEntry.h>

#include <Path.h>

#include <atomic>
#include <new>
#include <utility>

class KVirtualEntry : public KPureEntry {
public:
    // path must be absolute; leaf (may be NULL) must be a usable leaf name.
    // Throws "cannot create entry without absolute path" for a NULL path
    // and "cannot create entry!!!" for a path the platform refuses.
    KVirtualEntry(const char* path, const char* leaf, abstract_type type);
    ~KVirtualEntry() override;

    void SetType(abstract_type type) override;
    const char* Name() override;
    const char* Path() override;
    status_t GetPath(BPath* path) override;
    status_t GetParent(BPath* path) override;
    status_t GetRef(entry_ref* ref) override;
    status_t GetNodeRef(node_ref* ref) override;
    status_t GetTrackerIcon(BBitmap* icon, icon_size size) override;
    status_t GetMimeType(char* buffer) override;
    status_t GetMimeType(BMimeType* type) override;
    status_t GetStandardAttrInfo(BMessage* info) override;
    status_t WatchNode(uint32 flags, BMessenger messenger) override;
    status_t StopWatching(BMessenger messenger) override;
    void Invoke() override;
    status_t CopyTo(BDirectory* target, KFeedBack* feedback) override;
    status_t CopyFrom(KPureEntry* source, KFeedBack* feedback) override;

    // Sets the MIME type from the kind and the name's extension.
    virtual void guess_mime_type();

protected:
    // Sets the type to any text (copied once per distinct type); for the
    // kinds that know their type better than the name does.
    void SetMimeType(const char* type);

private:
    std::atomic<const char*> fMime; // text that lives as long as the process
    BPath fPath;
};

// Makes a virtual entry of class T from names that came from outside; NULL
// when the name is unusable or memory runs out.
template <class T, class... Args> T* make_virtual_entry(Args&&... args) {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const char*) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
