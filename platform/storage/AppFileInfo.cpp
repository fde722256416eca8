/*
 * Reads and writes what a file says about the application it stands for: signature, launch flags,
 * supported types and icons per type. SetTo binds the file and clears the cached desktop entry,
 * which LoadDesktopEntry fills on first need. The getters combine up to three sources, in an order
 * that differs per method: the file's attributes, the desktop entry, and what is known of the
 * running program or the MIME database. Setters of signature, flags and types answer B_NOT_ALLOWED
 * for a desktop entry. The icon calls only resolve the signature and leave the rest to BMimeType.
 */
#include <AppFileInfo.h>

#include <Application.h>
#include <File.h>
#include <Message.h>
#include <TypeConstants.h>
#include <private/storage/IconBridge.h>

#include "DesktopEntry.h"
#include "MimeDatabase.h"

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kSignatureAttr = "BEOS:APP_SIG";
constexpr const char* kFileTypesAttr = "BEOS:FILE_TYPES";
constexpr const char* kAppFlagsAttr = "BEOS:APP_FLAGS";
// The first letter goes in the top byte, which gives 0x41505046. Flags are written and read under
// this same type.
constexpr type_code kAppFlagsType = (type_code('A') << 24) | ('P' << 16) | ('P' << 8) | 'F';
// A list of supported types is a few KiB at most.
constexpr off_t kMaxFileTypesSize = 64 * 1024;

// The match is case-sensitive, and a path that is nothing but the suffix does not count.
bool has_desktop_suffix(const std::string& path) {
    const std::string suffix = ".desktop";
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

BAppFileInfo::BAppFileInfo() = default;

BAppFileInfo::BAppFileInfo(BFile* file) {
    SetTo(file);
}

BAppFileInfo::~BAppFileInfo() = default;

// The cache is cleared before the base class is asked, so a failed call leaves neither the old
// file nor its desktop entry behind. The pointer is kept, not owned: the file must outlive its use
// here.
status_t BAppFileInfo::SetTo(BFile* file) {
    fFile = nullptr;
    fDesktopChecked = false;
    fIsDesktop = false;
    fDesktopSignature.clear();
    fDesktopTypes.clear();
    const status_t status = BNodeInfo::SetTo(file);
    if (status == B_OK)
        fFile = file;
    return status;
}

// Compares device and inode rather than paths, so the running program is recognised through a hard
// link or another path too. Any failed stat counts as no.
bool BAppFileInfo::IsOwnExecutable() const {
    struct stat mine;
    struct stat self;
    return fFile != nullptr && fFile->GetStat(&mine) == B_OK &&
           stat("/proc/self/exe", &self) == 0 && mine.st_dev == self.st_dev &&
           mine.st_ino == self.st_ino;
}

// B_OK when the file is an application's desktop entry, with fDesktopSignature and fDesktopTypes
// filled. The outcome is cached either way, so a file that changes later is not parsed again until
// SetTo.
status_t BAppFileInfo::LoadDesktopEntry() const {
    if (fDesktopChecked)
        return fIsDesktop ? B_OK : B_BAD_TYPE;
    // Set before the work, so that each early return below is remembered as "not a desktop entry"
    // and later calls answer B_BAD_TYPE at once.
    fDesktopChecked = true;
    if (fFile == nullptr)
        return B_NO_INIT;
    char type[B_MIME_TYPE_LENGTH];
    // Either the MIME type or the name is enough; a file with neither is turned away before its
    // contents are read.
    const bool typed = GetType(type) == B_OK && strcasecmp(type, "application/x-desktop") == 0;
    if (!typed && !has_desktop_suffix(NodePath()))
        return B_BAD_TYPE;

    off_t size = 0;
    if (fFile->GetSize(&size) != B_OK || size < 0 ||
        static_cast<uint64>(size) > BPrivate::DesktopEntry::kMaxFileSize)
        return B_BAD_TYPE;
    std::string data(static_cast<size_t>(size), '\0');
    const ssize_t got = fFile->ReadAt(0, data.data(), data.size());
    if (got < 0)
        return B_BAD_TYPE;
    // The file may have shrunk since its size was asked: only the bytes read are parsed.
    data.resize(static_cast<size_t>(got));
    BPrivate::DesktopEntry entry;
    if (entry.Parse(data.data(), data.size()) != B_OK || entry.type != "Application")
        return B_BAD_TYPE;
    fIsDesktop = true;
    // The signature comes from the file's path, not from a key inside it, which leaves nothing for
    // SetSignature to store.
    fDesktopSignature =
        BPrivate::DesktopEntry::SignatureForId(BPrivate::DesktopEntry::IdForPath(NodePath()));
    fDesktopTypes = entry.mimeTypes;
    return B_OK;
}

bool BAppFileInfo::IsDesktopEntry() const {
    return InitCheck() == B_OK && LoadDesktopEntry() == B_OK;
}

// Takes the first non-empty answer of the running application, the attribute and the desktop
// entry. Validity is checked after that choice, so a malformed attribute gives B_BAD_DATA and does
// not fall back on the desktop entry.
status_t BAppFileInfo::GetSignature(char* signature) const {
    if (signature == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    std::string found;
    // For the program's own file, the signature it runs under wins over the one stored on the
    // file.
    if (be_app != nullptr && IsOwnExecutable() && be_app->Signature() != nullptr)
        found = be_app->Signature();
    if (found.empty()) {
        attr_info info;
        char buffer[B_MIME_TYPE_LENGTH + 1] = {};
        if (Node()->GetAttrInfo(kSignatureAttr, &info) == B_OK && info.size > 0 &&
            info.size <= B_MIME_TYPE_LENGTH) {
            const ssize_t got = Node()->ReadAttr(kSignatureAttr, info.type, 0, buffer,
                                                 static_cast<size_t>(info.size));
            // The stored string may or may not include its terminator; strnlen handles both within
            // the bytes read.
            if (got > 0)
                found.assign(buffer, strnlen(buffer, static_cast<size_t>(got)));
        }
    }
    if (found.empty() && LoadDesktopEntry() == B_OK)
        found = fDesktopSignature;
    if (found.empty())
        return B_ENTRY_NOT_FOUND;
    if (!BMimeType::IsValid(found.c_str()))
        return B_BAD_DATA;
    std::strcpy(signature, found.c_str());
    return B_OK;
}

// Null removes the attribute, and removing one that is not there counts as success.
status_t BAppFileInfo::SetSignature(const char* signature) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (LoadDesktopEntry() == B_OK)
        return B_NOT_ALLOWED;
    if (signature == nullptr) {
        const status_t status = Node()->RemoveAttr(kSignatureAttr);
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    if (!BMimeType::IsValid(signature))
        return B_BAD_VALUE;
    const ssize_t written = Node()->WriteAttr(kSignatureAttr, B_MIME_STRING_TYPE, 0, signature,
                                              std::strlen(signature) + 1);
    return written < 0 ? static_cast<status_t>(written) : B_OK;
}

// A stored value wins. Without one, a desktop entry counts as B_MULTIPLE_LAUNCH and the running
// program's own file as B_SINGLE_LAUNCH; for other files the read error is returned.
status_t BAppFileInfo::GetAppFlags(uint32* flags) const {
    if (flags == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    uint32 value = 0;
    const ssize_t got = Node()->ReadAttr(kAppFlagsAttr, kAppFlagsType, 0, &value, sizeof(value));
    // Only a full four bytes count. A negative status turns into a huge unsigned number here and
    // cannot match; a two-byte attribute on an ordinary file ends as B_BAD_DATA below.
    if (got == sizeof(value)) {
        *flags = value;
        return B_OK;
    }
    if (LoadDesktopEntry() == B_OK) {
        *flags = B_MULTIPLE_LAUNCH;
        return B_OK;
    }
    if (IsOwnExecutable()) {
        *flags = B_SINGLE_LAUNCH;
        return B_OK;
    }
    return got < 0 ? static_cast<status_t>(got) : B_BAD_DATA;
}

status_t BAppFileInfo::SetAppFlags(uint32 flags) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (LoadDesktopEntry() == B_OK)
        return B_NOT_ALLOWED;
    const ssize_t written =
        Node()->WriteAttr(kAppFlagsAttr, kAppFlagsType, 0, &flags, sizeof(flags));
    return written < 0 ? static_cast<status_t>(written) : B_OK;
}

// Unlike GetSignature, this asks the desktop entry first, then the attribute, then the MIME
// database. An attribute that exists but cannot be read or unflattened is an error and does not
// lead on to the database.
status_t BAppFileInfo::GetSupportedTypes(BMessage* types) const {
    if (types == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    if (LoadDesktopEntry() == B_OK) {
        types->RemoveName("types");
        for (const std::string& type : fDesktopTypes)
            types->AddString("types", type.c_str());
        return B_OK;
    }
    attr_info info;
    status_t status = Node()->GetAttrInfo(kFileTypesAttr, &info);
    if (status == B_OK) {
        // Checked before the buffer is allocated, since the size comes from the file.
        if (info.size <= 0 || info.size > kMaxFileTypesSize)
            return B_BAD_DATA;
        std::vector<char> data(static_cast<size_t>(info.size));
        const ssize_t got =
            Node()->ReadAttr(kFileTypesAttr, info.type, 0, data.data(), data.size());
        if (got < 0)
            return static_cast<status_t>(got);
        BMessage stored;
        if (stored.Unflatten(data.data(), static_cast<size_t>(got)) != B_OK)
            return B_BAD_DATA;
        // Replaces only the "types" field, and only once the stored list has unflattened; other
        // fields of the caller's message stay.
        types->RemoveName("types");
        const char* type = nullptr;
        for (int32 i = 0; stored.FindString("types", i, &type) == B_OK; i++)
            types->AddString("types", type);
        return B_OK;
    }
    // An application that keeps its list in the MIME database only.
    char signature[B_MIME_TYPE_LENGTH];
    if (GetSignature(signature) == B_OK) {
        BMimeType app(signature);
        if (app.GetSupportedTypes(types) == B_OK)
            return B_OK;
    }
    // The status of the attribute lookup, not of the database, tells the caller why there is no
    // list.
    return status;
}

// Null removes the list, while a message without types stores an empty one, at which
// GetSupportedTypes stops without asking the database. With syncAll the same argument then goes to
// the MIME database.
status_t BAppFileInfo::SetSupportedTypes(const BMessage* types, bool syncAll) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (LoadDesktopEntry() == B_OK)
        return B_NOT_ALLOWED;
    status_t status;
    if (types == nullptr) {
        status = Node()->RemoveAttr(kFileTypesAttr);
        if (status == B_ENTRY_NOT_FOUND)
            status = B_OK;
    } else {
        // Copying into a fresh message keeps the caller's other fields out of the attribute. One
        // invalid type rejects the whole list before anything is written.
        BMessage stored;
        const char* type = nullptr;
        for (int32 i = 0; types->FindString("types", i, &type) == B_OK; i++) {
            if (!BMimeType::IsValid(type))
                return B_BAD_VALUE;
            stored.AddString("types", type);
        }
        const ssize_t size = stored.FlattenedSize();
        // The same limit as in GetSupportedTypes, so a list accepted here is not refused for its
        // size when read back.
        if (size <= 0 || size > kMaxFileTypesSize)
            return B_BAD_VALUE;
        std::vector<char> data(static_cast<size_t>(size));
        if ((status = stored.Flatten(data.data(), size)) != B_OK)
            return status;
        const ssize_t written =
            Node()->WriteAttr(kFileTypesAttr, B_MESSAGE_TYPE, 0, data.data(), data.size());
        status = written < 0 ? static_cast<status_t>(written) : B_OK;
    }
    char signature[B_MIME_TYPE_LENGTH];
    // A file without a usable signature skips the database and still succeeds. If the database
    // update fails, its error is returned but the attribute stays written.
    if (status == B_OK && syncAll && GetSignature(signature) == B_OK) {
        BMimeType app(signature);
        status = app.SetSupportedTypes(types);
    }
    return status;
}

bool BAppFileInfo::IsSupportedType(const char* type) const {
    if (!BMimeType::IsValid(type))
        return false;
    BMessage types;
    if (GetSupportedTypes(&types) != B_OK)
        return false;
    BMimeType wanted(type);
    const char* supported = nullptr;
    for (int32 i = 0; types.FindString("types", i, &supported) == B_OK; i++) {
        BMimeType candidate(supported);
        if (candidate.InitCheck() != B_OK)
            continue;
        // An application that lists B_FILE_MIME_TYPE takes any valid type. Otherwise an entry
        // matches itself or, as a supertype, its subtypes: "text" covers "text/plain".
        if (candidate == BMimeType(B_FILE_MIME_TYPE) || candidate.Contains(&wanted))
            return true;
    }
    return false;
}

// Stricter than IsSupportedType: B_FILE_MIME_TYPE is no wildcard here, so an application listing
// only that does not support "text/plain".
bool BAppFileInfo::Supports(BMimeType* type) const {
    if (type == nullptr || type->InitCheck() != B_OK)
        return false;
    BMessage types;
    if (GetSupportedTypes(&types) != B_OK)
        return false;
    const char* supported = nullptr;
    for (int32 i = 0; types.FindString("types", i, &supported) == B_OK; i++) {
        BMimeType candidate(supported);
        if (candidate.InitCheck() == B_OK && candidate.Contains(type))
            return true;
    }
    return false;
}

// Icons are looked up by signature, not on the file, so files that share a signature share these
// icons.
status_t BAppFileInfo::GetIconDataForType(const char* type, icon_size size,
                                          std::vector<uint8>* data) const {
    char signature[B_MIME_TYPE_LENGTH];
    const status_t status = GetSignature(signature);
    if (status != B_OK)
        return status;
    return BMimeType(signature).GetIconDataForType(type, size, data);
}

// Has no desktop entry check of its own: an entry that yields a signature can be given icons,
// though its other settings are refused.
status_t BAppFileInfo::SetIconDataForType(const char* type, icon_size size, const void* data,
                                          size_t length) {
    char signature[B_MIME_TYPE_LENGTH];
    const status_t status = GetSignature(signature);
    if (status != B_OK)
        return status;
    return BMimeType(signature).SetIconDataForType(type, size, data, length);
}

status_t BAppFileInfo::GetIconForType(const char* type, BBitmap* icon, icon_size size) const {
    std::vector<uint8> pixels;
    const status_t status = GetIconDataForType(type, size, &pixels);
    return status == B_OK ? BPrivate::icon_to_bitmap(pixels, size, icon) : status;
}

// A null icon is passed on as null data of length zero, without a conversion.
status_t BAppFileInfo::SetIconForType(const char* type, const BBitmap* icon, icon_size size) {
    if (icon == nullptr)
        return SetIconDataForType(type, size, nullptr, 0);
    std::vector<uint8> pixels;
    const status_t status = BPrivate::icon_from_bitmap(icon, size, &pixels);
    return status == B_OK ? SetIconDataForType(type, size, pixels.data(), pixels.size())
                          : status;
}
