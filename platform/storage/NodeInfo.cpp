/*
 * Reads and writes the file type, preferred application and icons that a node keeps in its
 * attributes, and finds substitutes when they are absent. The plain getters report just what is
 * stored, while GetType, GetAppHint and GetTrackerIconData go on to the MIME database and the kind
 * of node. SetTo has to accept a node first; until then the other calls return the stored status.
 * The bitmap calls are wrappers that convert to and from the raw pixel calls.
 */
#include <NodeInfo.h>

#include <Entry.h>
#include <Node.h>
#include <TypeConstants.h>
#include <private/storage/IconBridge.h>

#include "DesktopEntry.h"
#include "GenericIcons.h"
#include "MimeDatabase.h"

#include <cstring>
#include <sys/stat.h>

using BPrivate::copy_mime_string;

namespace {

// These names are the stored format: a changed name would no longer find the attributes that files
// already carry.
constexpr const char* kTypeAttr = "BEOS:TYPE";
constexpr const char* kPrefAppAttr = "BEOS:PREF_APP";
constexpr const char* kLargeIconAttr = "BEOS:L:STD_ICON";
constexpr const char* kMiniIconAttr = "BEOS:M:STD_ICON";

// A MIME string attribute: its text without trailing NULs, if it is valid.
status_t read_mime_attr(const BNode* node, const char* name, std::string* value) {
    // On failure *value keeps its old content, so callers can go on with a fallback.
    attr_info info;
    status_t status = node->GetAttrInfo(name, &info);
    if (status != B_OK)
        return status;
    // Lengths from 1 to B_MIME_TYPE_LENGTH pass. The buffer is one byte longer and zeroed, so even
    // a value stored without a NUL ends in one.
    if (info.size <= 0 || info.size >= B_MIME_TYPE_LENGTH + 1)
        return B_BAD_DATA;
    char buffer[B_MIME_TYPE_LENGTH + 1] = {};
    const ssize_t got = node->ReadAttr(name, info.type, 0, buffer, static_cast<size_t>(info.size));
    if (got < 0)
        return static_cast<status_t>(got);
    std::string text(buffer, strnlen(buffer, static_cast<size_t>(got)));
    if (!BMimeType::IsValid(text.c_str()))
        return B_BAD_DATA;
    *value = std::move(text);
    return B_OK;
}

// A null value removes the attribute, and removing one that is not there counts as success.
status_t write_mime_attr(BNode* node, const char* name, const char* value) {
    if (value == nullptr) {
        const status_t status = node->RemoveAttr(name);
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    if (!BMimeType::IsValid(value))
        return B_BAD_VALUE;
    // The length includes the terminating NUL, which read_mime_attr cuts off again.
    const ssize_t written =
        node->WriteAttr(name, B_MIME_STRING_TYPE, 0, value, std::strlen(value) + 1);
    return written < 0 ? static_cast<status_t>(written) : B_OK;
}

} // namespace

BNodeInfo::BNodeInfo() = default;

BNodeInfo::BNodeInfo(BNode* node) {
    SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

// Drops the old node first, so a failed call leaves the object unset and not on its former node.
// The pointer is borrowed: the node must outlive this object or the next SetTo.
status_t BNodeInfo::SetTo(BNode* node) {
    fNode = nullptr;
    fStatus = B_BAD_VALUE;
    if (node == nullptr)
        return fStatus;
    if (node->InitCheck() != B_OK) {
        fStatus = node->InitCheck();
        return fStatus;
    }
    fNode = node;
    fStatus = B_OK;
    return B_OK;
}

status_t BNodeInfo::InitCheck() const {
    return fStatus;
}

// Returns a reference, so the answer without a node has to be a string that outlives the call.
const std::string& BNodeInfo::NodePath() const {
    static const std::string kEmpty;
    return fNode != nullptr ? fNode->PathString() : kEmpty;
}

// Tries the stored type, then the kind of node, then a guess from the path, and last the generic
// file type. A damaged attribute is treated like a missing one.
status_t BNodeInfo::GetType(char* type) const {
    if (type == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::string stored;
    if (read_mime_attr(fNode, kTypeAttr, &stored) == B_OK)
        return copy_mime_string(stored, type);

    // No usable attribute: decide by the kind of node and then by the name.
    struct stat st;
    // Directories and links are settled before the guess, so a folder called "photo.png" is still
    // a directory.
    if (fNode->GetStat(&st) == B_OK) {
        if (S_ISDIR(st.st_mode))
            return copy_mime_string(B_DIRECTORY_MIME_TYPE, type);
        if (S_ISLNK(st.st_mode))
            return copy_mime_string(B_SYMLINK_MIME_TYPE, type);
    }
    BMimeType guess;
    const std::string& path = NodePath();
    if (!path.empty() && BMimeType::GuessMimeType(path.c_str(), &guess) == B_OK)
        return copy_mime_string(guess.Type(), type);
    return copy_mime_string(B_FILE_MIME_TYPE, type);
}

status_t BNodeInfo::SetType(const char* type) {
    if (fStatus != B_OK)
        return fStatus;
    return write_mime_attr(fNode, kTypeAttr, type);
}

status_t BNodeInfo::GetPreferredApp(char* signature, app_verb verb) const {
    if (signature == nullptr || verb != B_OPEN)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::string stored;
    const status_t status = read_mime_attr(fNode, kPrefAppAttr, &stored);
    // A malformed value stays distinguishable as B_BAD_DATA; other failures are reported as no
    // preferred application.
    if (status != B_OK)
        return status == B_BAD_DATA ? B_BAD_DATA : B_ENTRY_NOT_FOUND;
    return copy_mime_string(stored, signature);
}

status_t BNodeInfo::SetPreferredApp(const char* signature, app_verb verb) {
    if (verb != B_OPEN)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return write_mime_attr(fNode, kPrefAppAttr, signature);
}

// The node's own preferred application wins over the one of its type. The signature found then
// leads either to a desktop entry or to the MIME database.
status_t BNodeInfo::GetAppHint(entry_ref* ref) const {
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    char signature[B_MIME_TYPE_LENGTH];
    if (GetPreferredApp(signature) != B_OK) {
        char type[B_MIME_TYPE_LENGTH];
        BMimeType fileType;
        if (GetType(type) != B_OK || fileType.SetTo(type) != B_OK ||
            fileType.GetPreferredApp(signature) != B_OK)
            return B_ENTRY_NOT_FOUND;
    }
    std::string id;
    std::string path;
    // Once the signature maps to a desktop entry id, a missing entry ends the search; the MIME
    // database is not asked.
    if (BPrivate::DesktopEntry::IdForSignature(signature, &id)) {
        if (!BPrivate::DesktopEntry::FindById(id, &path))
            return B_ENTRY_NOT_FOUND;
        return get_ref_for_path(path.c_str(), ref);
    }
    BMimeType app(signature);
    return app.GetAppHint(ref);
}

status_t BNodeInfo::GetIconData(icon_size size, std::vector<uint8>* data) const {
    const size_t length = icon_data_length(size);
    if (data == nullptr || length == 0)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const char* name = size == B_LARGE_ICON ? kLargeIconAttr : kMiniIconAttr;
    attr_info info;
    status_t status = fNode->GetAttrInfo(name, &info);
    if (status != B_OK)
        return status;
    // The buffer is sized from the requested icon, so an attribute of another length is refused
    // before reading. A short read is refused below, and *data changes only on full success.
    if (info.size != static_cast<off_t>(length))
        return B_BAD_DATA;
    std::vector<uint8> bytes(length);
    const ssize_t got = fNode->ReadAttr(name, info.type, 0, bytes.data(), length);
    if (got < 0)
        return static_cast<status_t>(got);
    if (static_cast<size_t>(got) != length)
        return B_BAD_DATA;
    *data = std::move(bytes);
    return B_OK;
}

// Null data removes the stored icon, whatever the length says; otherwise the length must match the
// size exactly.
status_t BNodeInfo::SetIconData(icon_size size, const void* data, size_t length) {
    if (icon_data_length(size) == 0 || (data != nullptr && length != icon_data_length(size)))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const char* name = size == B_LARGE_ICON ? kLargeIconAttr : kMiniIconAttr;
    if (data == nullptr) {
        const status_t status = fNode->RemoveAttr(name);
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    const type_code type = size == B_LARGE_ICON ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE;
    const ssize_t written = fNode->WriteAttr(name, type, 0, data, length);
    return written < 0 ? static_cast<status_t>(written) : B_OK;
}

// Goes from the most specific icon to the most general: the node's own, the link's target, the
// file type's, the preferred application's icon for that type, and the icon of the node's kind.
status_t BNodeInfo::GetTrackerIconData(icon_size size, std::vector<uint8>* data) const {
    if (data == nullptr || icon_data_length(size) == 0)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (GetIconData(size, data) == B_OK)
        return B_OK;
    // A link shows what it leads to, wearing the link badge; a broken one
    // falls through to the link type's icon.
    if (struct stat st; fNode->GetStat(&st) == B_OK && S_ISLNK(st.st_mode)) {
        // The second argument makes the entry follow the link, so the inner call works on the
        // target and applies the same chain of fallbacks to it.
        BEntry target(NodePath().c_str(), true);
        BNode node(&target);
        BNodeInfo info(&node);
        // The badge is added only to a complete icon, because AddLinkBadge requires a buffer of
        // the right length.
        if (info.InitCheck() == B_OK && info.GetTrackerIconData(size, data) == B_OK)
            return BPrivate::GenericIcons::AddLinkBadge(size, data);
    }
    char type[B_MIME_TYPE_LENGTH];
    BMimeType fileType;
    if (GetType(type) == B_OK && fileType.SetTo(type) == B_OK) {
        if (fileType.GetIconData(size, data) == B_OK)
            return B_OK;
        char signature[B_MIME_TYPE_LENGTH];
        // The type's application is asked only if the node names none; whichever call succeeds
        // fills in the signature.
        if (GetPreferredApp(signature) == B_OK || fileType.GetPreferredApp(signature) == B_OK) {
            BMimeType app(signature);
            if (app.GetIconDataForType(type, size, data) == B_OK)
                return B_OK;
        }
    }
    // The generic type of the node's kind, which always has an icon.
    const char* kind = B_FILE_MIME_TYPE;
    struct stat st;
    if (fNode->GetStat(&st) == B_OK) {
        if (S_ISDIR(st.st_mode))
            kind = B_DIRECTORY_MIME_TYPE;
        else if (S_ISLNK(st.st_mode))
            kind = B_SYMLINK_MIME_TYPE;
    }
    return BMimeType(kind).GetIconData(size, data);
}

// The info object borrows the local node, so the node is declared first and destroyed last.
status_t BNodeInfo::GetTrackerIconData(const entry_ref* ref, icon_size size,
                                       std::vector<uint8>* data) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    BNode node(ref);
    BNodeInfo info(&node);
    if (info.InitCheck() != B_OK)
        return info.InitCheck();
    return info.GetTrackerIconData(size, data);
}

status_t BNodeInfo::GetIcon(BBitmap* icon, icon_size size) const {
    std::vector<uint8> pixels;
    const status_t status = GetIconData(size, &pixels);
    return status == B_OK ? BPrivate::icon_to_bitmap(pixels, size, icon) : status;
}

// A null bitmap removes the icon, through the null data case of SetIconData.
status_t BNodeInfo::SetIcon(const BBitmap* icon, icon_size size) {
    if (icon == nullptr)
        return SetIconData(size, nullptr, 0);
    std::vector<uint8> pixels;
    const status_t status = BPrivate::icon_from_bitmap(icon, size, &pixels);
    return status == B_OK ? SetIconData(size, pixels.data(), pixels.size()) : status;
}

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size size) const {
    std::vector<uint8> pixels;
    const status_t status = GetTrackerIconData(size, &pixels);
    return status == B_OK ? BPrivate::icon_to_bitmap(pixels, size, icon) : status;
}

status_t BNodeInfo::GetTrackerIcon(const entry_ref* ref, BBitmap* icon, icon_size size) {
    std::vector<uint8> pixels;
    const status_t status = GetTrackerIconData(ref, size, &pixels);
    return status == B_OK ? BPrivate::icon_to_bitmap(pixels, size, icon) : status;
}
