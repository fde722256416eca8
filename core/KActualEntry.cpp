#include "KActualEntry.h"

#include <CopyFile.h>
#include <FileIO.h>
#include <KContents.h>
#include <KDataAccess.h>
#include <KEncapsuledEntry.h>
#include <KFeedBack.h>
#include <KVFS_FileHandler.h>
#include <KVFS_Roster.h>
#include <KVFS_UniversalHandler.h>

#include <AppFileInfo.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <Trash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// How many names MoveToTrash tries before it gives up.
constexpr int32 kMaxTrashNames = 1000;

// The name of the n-th try (0 first) of a move into the trash: "N", then
// "N copy", then "N copy 2" and so on.
std::string trash_name(const char* name, int32 attempt) {
    std::string result = name;
    if (attempt >= 1)
        result += " copy";
    // The number is the try itself: attempt 2 gives "N copy 2", and the last try, 999, gives "N
    // copy 999".
    if (attempt >= 2)
        result += " " + std::to_string(attempt);
    return result;
}

// True when the folder at path is `inside` or lies somewhere below it, links
// resolved on both sides.
bool is_inside(const std::string& path, const std::string& inside) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path outer = std::filesystem::canonical(inside, error);
    if (error)
        return false;
    // Compares whole path components, not characters. With /a/b as the outer folder, /a/b/c uses
    // up all of the outer path and counts as inside, while /a/bc differs at its second name and
    // does not. The folder itself counts as inside too.
    auto [end, rest] = std::mismatch(outer.begin(), outer.end(), folder.begin(), folder.end());
    (void)rest;
    return end == outer.end();
}

} // namespace

KActualEntry::KActualEntry(entry_ref* ref) {
    if (ref != nullptr)
        fRef = *ref;
    // Entries are made by the thousand for a listing: one look at the entry
    // itself tells whether it is there and a folder; only a link is resolved.
    BEntry entry(&fRef, false);
    struct stat st;
    // A missing entry is no error here: the object keeps its default state and its fRef, so
    // EnforceDirectory can still create a folder at that name.
    if (entry.InitCheck() != B_OK || entry.GetStat(&st) != B_OK)
        return;
    if (S_ISLNK(st.st_mode)) {
        // From here on entry stands for the link's target, while fRef keeps naming the link. A
        // broken link returns below, before fNode is set.
        entry.SetTo(&fRef, true);
        if (entry.InitCheck() != B_OK || entry.GetStat(&st) != B_OK)
            return;
    }
    // For a link this is the node of the target. WatchNode and CanAcceptEntry rely on that, so
    // fNode.device can differ from fRef.device.
    entry.GetNodeRef(&fNode);
    if (S_ISDIR(st.st_mode)) {
        SetType(K_DIRECTORY_ENTRY);
        fPlainFile = false;
        return;
    }
    // Only a plug-in can make a file a folder; without one there is no type
    // to read.
    if (universal_roster->CountUniversalHandlers() == 0)
        return;
    // Built from the resolved entry, so a link is judged by the type of the file it points to.
    BNode node(&entry);
    BNodeInfo info(&node);
    char mime[B_MIME_TYPE_LENGTH];
    if (node.InitCheck() != B_OK || info.GetType(mime) != B_OK)
        return;
    KVFS_UniversalHandler* plugIn = universal_roster->CanHandleFile(&entry, mime);
    if (plugIn == nullptr)
        return;
    // Marks the file as the root of a volume. Explore, WatchNode, CanAcceptEntry and CopyFrom all
    // test this flag before they treat the entry as something on disk.
    fNotARoot = false;
    fPlugIn = plugIn;
    SetType(K_DIRECTORY_ENTRY);
    // A null result is no failure: Volume() asks again when the handler is really needed, so a
    // listing does not make a volume for every file it shows.
    fVolume = universal_roster->HandleFile(&fRef);
}

KActualEntry::~KActualEntry() {
    // A volume this entry made and that nobody mounted since belongs to it;
    // a mounted one belongs to the roster.
    if (fOwnsVolume && fVolume != nullptr && fVolume->Device() == -1)
        delete fVolume;
}

// Returns null for anything but a volume file, which lets callers use the result as the test. For
// a volume file, null means that no handler could be had; nothing is cached then, and the next
// call tries again.
KVFS_FileHandler* KActualEntry::Volume() {
    if (fNotARoot)
        return nullptr;
    if (fVolume != nullptr)
        return fVolume;
    // The roster is asked again because it may have gained a volume for this file since the
    // constructor looked. Only when it has none does the plug-in make one, and fOwnsVolume then
    // tells the destructor that the object may be its to delete.
    fVolume = universal_roster->HandleFile(&fRef);
    if (fVolume == nullptr) {
        BEntry entry(&fRef);
        fVolume = universal_roster->HandleFile(&entry, fPlugIn);
        fOwnsVolume = fVolume != nullptr;
    }
    return fVolume;
}

status_t KActualEntry::InitEntry(BEntry* entry) const {
    return entry->SetTo(&fRef);
}

bool KActualEntry::Exists() {
    BEntry entry(&fRef);
    return entry.Exists();
}

status_t KActualEntry::EnforceDirectory() {
    BEntry entry;
    status_t status = InitEntry(&entry);
    if (status != B_OK)
        return status;
    // A folder that is already there counts as success, so the call can be repeated. Anything else
    // at the name is left untouched.
    if (entry.Exists())
        return entry.IsDirectory() ? B_OK : B_NOT_A_DIRECTORY;
    BDirectory parent;
    status = entry.GetParent(&parent);
    if (status != B_OK)
        return status;
    // Makes the last level only; the parent folder has to exist.
    status = parent.CreateDirectory(fRef.name, nullptr);
    if (status != B_OK)
        return status;
    SetType(K_DIRECTORY_ENTRY);
    fPlainFile = false;
    // The constructor found no node for a name that did not exist, so fNode is filled in now for
    // later watching and device checks.
    entry.GetNodeRef(&fNode);
    return B_OK;
}

bool KActualEntry::IsDirectory() {
    BEntry entry(&fRef);
    return entry.IsDirectory();
}

bool KActualEntry::IsRoot() {
    return !fNotARoot;
}

const char* KActualEntry::Name() {
    return fRef.name != nullptr ? fRef.name : "";
}

// Worked out on first use and kept. The pointer leads into fPath, so it must not be held across
// Rename, MoveTo or MoveToTrash, which clear that string.
const char* KActualEntry::Path() {
    if (fPath.empty()) {
        BEntry entry(&fRef);
        fPath = entry.PathString();
    }
    return fPath.c_str();
}

status_t KActualEntry::GetPath(BPath* path) {
    if (path == nullptr)
        return B_BAD_VALUE;
    BEntry entry(&fRef);
    return path->SetTo(&entry);
}

// Each call makes a new object for the caller to manage. Null means that there is no parent, that
// it could not be resolved, or that memory ran out.
KPureEntry* KActualEntry::Parent() {
    BEntry entry(&fRef);
    BEntry parent;
    entry_ref parentRef;
    if (entry.GetParent(&parent) != B_OK || parent.GetRef(&parentRef) != B_OK)
        return nullptr;
    return new (std::nothrow) KActualEntry(&parentRef);
}

status_t KActualEntry::GetParent(BPath* path) {
    if (path == nullptr)
        return B_BAD_VALUE;
    BEntry entry(&fRef);
    path->SetTo(&entry);
    // The path serves as both source and result: it first holds the full path and is then cut back
    // to the folder.
    return path->GetParent(path);
}

status_t KActualEntry::GetRef(entry_ref* ref) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    *ref = fRef;
    return B_OK;
}

status_t KActualEntry::GetNodeRef(node_ref* ref) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    *ref = fNode;
    return B_OK;
}

status_t KActualEntry::Rename(const char* name, bool clobber) {
    BEntry entry(&fRef);
    status_t status = entry.Rename(name, clobber);
    // The BEntry follows its file to the new name, so the fresh reference comes from it. Without
    // this update each later call would look for the old name.
    if (status == B_OK && entry.GetRef(&fRef) == B_OK)
        fPath.clear();
    return status;
}

status_t KActualEntry::GetStat(struct stat* st) {
    if (st == nullptr)
        return B_BAD_VALUE;
    BEntry entry(&fRef);
    return entry.GetStat(st);
}

status_t KActualEntry::GetTrackerIcon(BBitmap* icon, icon_size size) {
    // The entry's own node, not what a link leads to: a link shows that it
    // is one, and a broken link still has an icon.
    BNode node(&fRef);
    BNodeInfo info(&node);
    return info.GetTrackerIcon(icon, size);
}

// The buffer must hold B_MIME_TYPE_LENGTH bytes, as the callers in this class provide; its size is
// not passed along.
status_t KActualEntry::GetMimeType(char* buffer) {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    BNode node(&fRef);
    if (node.InitCheck() != B_OK)
        return node.InitCheck();
    BNodeInfo info(&node);
    return info.GetType(buffer);
}

status_t KActualEntry::GetMimeType(BMimeType* type) {
    if (type == nullptr)
        return B_BAD_VALUE;
    char mime[B_MIME_TYPE_LENGTH];
    status_t status = GetMimeType(mime);
    if (status != B_OK)
        return status;
    return type->SetTo(mime);
}

status_t KActualEntry::GetStandardAttrInfo(BMessage* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    char mime[B_MIME_TYPE_LENGTH];
    status_t status = GetMimeType(mime);
    if (status != B_OK)
        return status;
    // A type string that is not valid MIME is not an error: the message stays as it was and the
    // caller gets B_OK.
    if (!BMimeType::IsValid(mime))
        return B_OK;
    BMimeType type(mime);
    return type.GetAttrInfo(info);
}

status_t KActualEntry::AddAttr(BNode* node, const char* name, BMessage* out, bool fixedSize) {
    attr_info info;
    status_t status = node->GetAttrInfo(name, &info);
    if (status != B_OK)
        return status;
    std::vector<char> buffer;
    if ((status = read_attribute(*node, name, info, &buffer)) != B_OK)
        return status;
    return out->AddData(name, info.type, buffer.data(), static_cast<ssize_t>(buffer.size()),
                        fixedSize);
}

status_t KActualEntry::ReadAttr(const char* name, BMessage* out) {
    if (name == nullptr || out == nullptr)
        return B_BAD_VALUE;
    BNode node(&fRef);
    if (node.InitCheck() != B_OK)
        return node.InitCheck();
    return AddAttr(&node, name, out, true);
}

status_t KActualEntry::ReadAllAttrs(BMessage* out) {
    if (out == nullptr)
        return B_BAD_VALUE;
    BNode node(&fRef);
    if (node.InitCheck() != B_OK)
        return node.InitCheck();
    char name[B_ATTR_NAME_LENGTH];
    while (node.GetNextAttrName(name) == B_OK) {
        // An attribute that went away since the listing is skipped.
        if (AddAttr(&node, name, out, false) == B_NO_MEMORY)
            return B_NO_MEMORY;
    }
    return B_OK;
}

status_t KActualEntry::WriteAttr(const char* name, BMessage* in) {
    if (name == nullptr || in == nullptr)
        return B_BAD_VALUE;
    // The type has to be known first, because FindData looks the value up by name and type. The
    // bytes it returns still belong to the message.
    type_code type;
    status_t status = in->GetInfo(name, &type);
    if (status != B_OK)
        return status;
    const void* data = nullptr;
    ssize_t size = 0;
    status = in->FindData(name, type, &data, &size);
    if (status != B_OK)
        return status;
    BNode node(&fRef);
    if (node.InitCheck() != B_OK)
        return node.InitCheck();
    ssize_t written = node.WriteAttr(name, type, 0, data, static_cast<size_t>(size));
    return written < 0 ? static_cast<status_t>(written) : B_OK;
}

status_t KActualEntry::WatchNode(uint32 flags, BMessenger messenger) {
    if (KVFS_FileHandler* volume = Volume()) {
        // A volume knows only adding and removing a monitor, so any flags other than
        // B_STOP_WATCHING register the messenger and the finer choice is dropped.
        if (flags == B_STOP_WATCHING)
            return volume->RemoveMonitor(messenger);
        return volume->AddMonitor(messenger);
    }
    return watch_node(&fNode, flags, messenger);
}

status_t KActualEntry::StopWatching(BMessenger messenger) {
    // What WatchNode registered with a volume is given back there; the
    // platform's watches of the messenger end as well.
    if (!fNotARoot && fVolume != nullptr)
        fVolume->RemoveMonitor(messenger);
    return stop_watching(messenger);
}

status_t KActualEntry::Explore(KContents* consumer) {
    if (consumer == nullptr)
        return B_BAD_VALUE;
    if (!fNotARoot) {
        KVFS_FileHandler* volume = Volume();
        if (volume == nullptr) {
            std::printf("error allocating file handler\n");
            return B_ERROR;
        }
        return volume->ExploreRoot(consumer);
    }
    BDirectory folder(&fRef);
    if (folder.InitCheck() != B_OK)
        return folder.InitCheck();
    entry_ref child;
    // The consumer is asked before each entry, so it can end a long listing early; that still
    // returns B_OK.
    while (consumer->Continue()) {
        status_t status = folder.GetNextRef(&child);
        if (status == B_ENTRY_NOT_FOUND)
            break;
        // A name that cannot make a reference is left out, not fatal.
        if (status != B_OK)
            continue;
        consumer->SendItem(&child, nullptr);
    }
    return B_OK;
}

status_t KActualEntry::CanAcceptEntry(KPureEntry* source, BMessage* reply) {
    if (source == nullptr || reply == nullptr)
        return B_BAD_VALUE;
    if (!fNotARoot) {
        // A file opened as a volume takes copies only when its volume can
        // write; nothing is ever moved into it.
        KVFS_FileHandler* volume = Volume();
        if (volume == nullptr)
            return B_ERROR;
        entry_ref target(volume->Device(), 0, source->Name());
        // The writer is made only to learn whether the volume offers one for this name, and is
        // destroyed again when the function returns.
        std::unique_ptr<KDataAccess> writer(volume->InstanciateWriter(&target));
        if (!writer)
            return B_ERROR;
        reply->AddInt32("actions", 2);
        return B_OK;
    }
    if (HasContents()) {
        // The contents live on the device of the folder's node (a link to a
        // folder may point to another volume).
        auto* local = dynamic_cast<KActualEntry*>(source);
        // With the source and the folder's node both on device 3 the reply holds 1, 2 and 8; with
        // the source on device 4 it holds only 2 and 8.
        if (local != nullptr && local->fRef.device == fNode.device)
            reply->AddInt32("actions", 1);
        reply->AddInt32("actions", 2);
        reply->AddInt32("actions", 8);
        return B_OK;
    }
    BMimeType type;
    BMimeType super;
    if (GetMimeType(&type) == B_OK && type.GetSupertype(&super) == B_OK &&
        strcmp(super.Type(), "application") == 0) {
        // An application accepts the entry only if it lists the source's type among its supported
        // types, which are read from the application file itself.
        BFile file(&fRef, B_READ_ONLY);
        BAppFileInfo app(&file);
        char sourceType[B_MIME_TYPE_LENGTH];
        if (file.InitCheck() == B_OK && source->GetMimeType(sourceType) == B_OK &&
            app.IsSupportedType(sourceType)) {
            reply->AddInt32("actions", 4);
            return B_OK;
        }
    }
    return B_ERROR;
}

status_t KActualEntry::MoveTo(KPureEntry* folder, bool clobber) {
    // Only an entry on a real file system can be the target, because the move needs a BDirectory
    // made from its reference.
    auto* target = dynamic_cast<KActualEntry*>(folder);
    if (target == nullptr) {
        std::printf("not actual\n");
        return B_ERROR;
    }
    BDirectory directory(&target->fRef);
    if (directory.InitCheck() != B_OK) {
        std::printf("target not a dir\n");
        return directory.InitCheck();
    }
    BEntry entry(&fRef);
    status_t status = entry.MoveTo(&directory, nullptr, clobber);
    if (status == B_OK && entry.GetRef(&fRef) == B_OK)
        fPath.clear();
    return status;
}

status_t KActualEntry::MoveToTrash(bool) {
    BDirectory trash;
    status_t status = BPrivate::FSGetTrashDir(&trash, fRef.device);
    if (status != B_OK)
        return status;
    BEntry entry(&fRef);
    // Starts as "name taken" so that the loop runs at least once. Any other result, success or
    // error, ends it; after the last name B_FILE_EXISTS is what the caller sees.
    status = B_FILE_EXISTS;
    for (int32 attempt = 0; attempt < kMaxTrashNames && status == B_FILE_EXISTS; attempt++)
        status = entry.MoveTo(&trash, trash_name(Name(), attempt).c_str(), false);
    if (status == B_OK && entry.GetRef(&fRef) == B_OK)
        fPath.clear();
    return status;
}

void KActualEntry::Invoke() {}

// Checks the target and reports once for the whole job. The recursion runs in CopyInto, so
// children do not print a line each.
status_t KActualEntry::CopyTo(BDirectory* target, KFeedBack* feedback) {
    if (target == nullptr || target->InitCheck() != B_OK)
        return B_BAD_VALUE;
    status_t status = CopyInto(target, feedback);
    std::printf(status == B_OK ? "copy ok!\n" : "error\n");
    return status;
}

status_t KActualEntry::CopyInto(BDirectory* target, KFeedBack* feedback) {
    BEntry self(&fRef);
    struct stat st;
    // Looks at the entry itself, so a link to a folder is handed to CopyFile below and its target
    // is not walked.
    status_t status = self.GetStat(&st);
    if (status != B_OK)
        return status;

    if (S_ISDIR(st.st_mode)) {
        // A copy into the folder itself would list its own copy for ever.
        BEntry targetEntry;
        if (target->GetEntry(&targetEntry) != B_OK ||
            is_inside(targetEntry.PathString(), self.PathString()))
            return B_NOT_ALLOWED;
        BDirectory copy;
        status = target->CreateDirectory(Name(), &copy);
        // A folder of the same name is merged into. If the name belongs to something else, SetTo
        // fails and nothing is copied.
        if (status == B_FILE_EXISTS)
            status = copy.SetTo(target, Name());
        if (status != B_OK)
            return status;
        BDirectory folder(&fRef);
        if (folder.InitCheck() != B_OK)
            return folder.InitCheck();
        status_t result = B_OK;
        entry_ref childRef;
        status_t walk;
        while ((walk = folder.GetNextRef(&childRef)) != B_ENTRY_NOT_FOUND) {
            if (walk != B_OK)
                continue;
            KEncapsuledEntry child(new (std::nothrow) KActualEntry(&childRef));
            auto* local = static_cast<KActualEntry*>(child.Entry());
            status_t one = local != nullptr ? local->CopyInto(&copy, feedback) : B_NO_MEMORY;
            // Keeps the first error but goes on with the other children: with results B_OK,
            // B_NOT_SUPPORTED and B_OK, the third child is still copied and the folder reports
            // B_NOT_SUPPORTED.
            if (result == B_OK)
                result = one;
        }
        return result;
    }

    // Special files (pipes, devices) have no data to copy and could block.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return B_NOT_SUPPORTED;
    BEntry targetFolder;
    entry_ref targetRef;
    status = target->GetEntry(&targetFolder);
    if (status != B_OK)
        return status;
    // The file keeps its name in the target folder; only the parent path changes.
    status = BPrivate::ref_for_parent_path(targetFolder.PathString().c_str(), Name(), &targetRef);
    if (status != B_OK)
        return status;
    if (feedback != nullptr)
        feedback->PrepareJob(Name(), static_cast<int64>(st.st_size));
    return CopyFile(fRef, targetRef, feedback, nullptr, 0, false, false);
}

status_t KActualEntry::CopyFrom(KPureEntry* source, KFeedBack* feedback) {
    // Works only for a folder on disk. fPlainFile is cleared by the constructor or by
    // EnforceDirectory, so a folder that is still to be made needs that call first.
    if (fPlainFile || !fNotARoot || source == nullptr)
        return B_ERROR;
    entry_ref sourceRef;
    status_t status = source->GetRef(&sourceRef);
    if (status != B_OK)
        return status;
    entry_ref targetRef;
    status = BPrivate::ref_for_parent_path(Path(), sourceRef.name, &targetRef);
    if (status != B_OK)
        return status;
    return CopyFile(sourceRef, targetRef, feedback, nullptr, 0, false, false);
}

KVFS_FileHandler* KActualEntry::Handler() {
    return nullptr;
}
