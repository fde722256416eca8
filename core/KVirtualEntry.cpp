/*
 * Describes an entry by its path alone, with B_ERROR as the default answer where a ref, a node or
 * a copy is wanted. The MIME type is guessed from the entry type and the leaf name whenever the
 * type is set. SetMimeType replaces that guess until the next SetType. fMime points to text that
 * is not freed, so readers load it without a lock.
 */
#include <KVirtualEntry.h>

#include <KMimeLookup.h>

#include <EntryRef.h>
#include <Errors.h>
#include <MimeType.h>
#include <StorageDefs.h>
#include <TypeConstants.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

// One copy of each type text set by hand, kept until the process ends.
const char* intern_type(const char* type) {
    static std::mutex lock;
    static auto* types = new std::unordered_set<std::string>();
    std::lock_guard<std::mutex> guard(lock);
    // Equal texts share one copy, cut to the longest MIME type allowed. The set's strings do not
    // move when it grows, so pointers handed out earlier stay valid.
    return types->emplace(type, strnlen(type, B_MIME_TYPE_LENGTH - 1)).first->c_str();
}

} // namespace

KVirtualEntry::KVirtualEntry(const char* path, const char* leaf, abstract_type type)
    : fMime(B_FILE_MIME_TYPE) {
    if (path == nullptr)
        throw "cannot create entry without absolute path";
    // Names come from archives and remote listings: a leaf that is not a
    // plain name would let the entry's path leave its folder.
    bool usable = path[0] == '/' && (leaf == nullptr || BPrivate::is_valid_leaf_name(leaf));
    // The path must be absolute, and a null leaf means it already names the entry. False asks for
    // no forced normalizing, as the path need not exist on disk. Failure throws a plain C string,
    // so a catch needs const char*.
    if (!usable || fPath.SetTo(path, leaf, false) != B_OK) {
        printf("error creating entry %s + %s\n", path, leaf != nullptr ? leaf : "(null)");
        throw "cannot create entry!!!";
    }
    // Must follow fPath.SetTo, because the guess reads the leaf name. A subclass's own SetType
    // does not run during construction.
    KVirtualEntry::SetType(type);
}

KVirtualEntry::~KVirtualEntry() = default;

void KVirtualEntry::SetType(abstract_type type) {
    KPureEntry::SetType(type);
    guess_mime_type();
}

const char* KVirtualEntry::Name() {
    return fPath.Leaf();
}

const char* KVirtualEntry::Path() {
    return fPath.Path();
}

status_t KVirtualEntry::GetPath(BPath* path) {
    if (path == nullptr)
        return B_BAD_VALUE;
    return path->SetTo(fPath.Path());
}

status_t KVirtualEntry::GetParent(BPath* path) {
    if (path == nullptr)
        return B_BAD_VALUE;
    return fPath.GetParent(path);
}

status_t KVirtualEntry::GetRef(entry_ref*) {
    return B_ERROR;
}

status_t KVirtualEntry::GetNodeRef(node_ref*) {
    return B_ERROR;
}

status_t KVirtualEntry::GetTrackerIcon(BBitmap* icon, icon_size size) {
    BMimeType type;
    if (GetMimeType(&type) == B_OK) {
        // Tries the type's own icon, then the one its preferred application has for the type, and
        // last the generic file icon.
        if (type.GetIcon(icon, size) == B_OK)
            return B_OK;
        char application[B_MIME_TYPE_LENGTH] = {};
        if (type.GetPreferredApp(application) == B_OK) {
            BMimeType applicationType(application);
            if (applicationType.GetIconForType(type.Type(), icon, size) == B_OK)
                return B_OK;
        }
    }
    BMimeType fallback(B_FILE_MIME_TYPE);
    return fallback.GetIcon(icon, size);
}

status_t KVirtualEntry::GetMimeType(char* buffer) {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    // The buffer must hold B_MIME_TYPE_LENGTH bytes, since strncpy pads short text with zeros; it
    // adds no NUL to text that fills the limit, hence the next line.
    strncpy(buffer, fMime.load(std::memory_order_acquire), B_MIME_TYPE_LENGTH - 1);
    buffer[B_MIME_TYPE_LENGTH - 1] = '\0';
    return B_OK;
}

status_t KVirtualEntry::GetMimeType(BMimeType* type) {
    if (type == nullptr)
        return B_BAD_VALUE;
    return type->SetTo(fMime.load(std::memory_order_acquire));
}

status_t KVirtualEntry::GetStandardAttrInfo(BMessage*) {
    return B_ERROR;
}

status_t KVirtualEntry::WatchNode(uint32, BMessenger) {
    return B_ERROR;
}

status_t KVirtualEntry::StopWatching(BMessenger) {
    return B_ERROR;
}

void KVirtualEntry::Invoke() {}

status_t KVirtualEntry::CopyTo(BDirectory*, KFeedBack*) {
    return B_ERROR;
}

status_t KVirtualEntry::CopyFrom(KPureEntry*, KFeedBack*) {
    return B_ERROR;
}

void KVirtualEntry::guess_mime_type() {
    const char* mime = B_DIRECTORY_MIME_TYPE;
    if (Type() != K_DIRECTORY_ENTRY) {
        const char* name = Name();
        if (name == nullptr)
            name = "";
        // The last dot counts: "a.tar.gz" looks up "gz", and "README", which has none, is looked
        // up whole.
        const char* dot = strrchr(name, '.');
        mime = KMimeLookup::find_mime_type(dot != nullptr ? dot + 1 : name);
    }
    // The table's text lives as long as the process.
    fMime.store(mime, std::memory_order_release);
}

void KVirtualEntry::SetMimeType(const char* type) {
    // Stores a lasting copy, because the caller's text may go away while readers still use the
    // pointer.
    fMime.store(intern_type(type != nullptr ? type : B_FILE_MIME_TYPE), std::memory_order_release);
}
