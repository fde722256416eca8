/*
 * Implements BMimeType, a validated type name whose properties are read from two sources.
 * MimeDatabase holds the records this API can change; SharedMimeInfo and DesktopEntry supply
 * read-only fallbacks and additions. Setters turn into a callback that MimeDatabase::Update()
 * applies to the record, where a null value removes the field. Getters read the record through
 * small helpers, and some consult the second source when it has no answer. Names keep the caller's
 * spelling in fType and are lowered for database keys and comparisons.
 */
#include <MimeType.h>

#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <TypeConstants.h>
#include <private/storage/IconBridge.h>

#include "DesktopEntry.h"
#include "GenericIcons.h"
#include "MimeDatabase.h"
#include "SharedMimeInfo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

using BPrivate::copy_mime_string;
using BPrivate::mime_lower;
using BPrivate::MimeDatabase;
using BPrivate::SharedMimeInfo;

namespace {

// Token characters: printable ASCII except space and "()<>@,;:\\\"/[]?=".
constexpr auto kTokenTable = [] {
    std::array<bool, 256> table{};
    for (int c = 33; c < 127; c++)
        table[c] = true;
    for (const char* special = "()<>@,;:\\\"/[]?="; *special != '\0'; special++)
        table[static_cast<unsigned char>(*special)] = false;
    return table;
}();

// The cast matters where char is signed: bytes from 128 up would otherwise give a negative index.
bool is_token_char(char c) {
    return kTokenTable[static_cast<unsigned char>(c)];
}

bool is_token(const char* begin, const char* end) {
    if (begin == end)
        return false;
    // "." and ".." would name folders of the store.
    if ((end - begin == 1 && begin[0] == '.') ||
        (end - begin == 2 && begin[0] == '.' && begin[1] == '.'))
        return false;
    return std::all_of(begin, end, is_token_char);
}

const char* icon_field(icon_size size) {
    return size == B_LARGE_ICON ? MIME_RECORD_LARGE_ICON : MIME_RECORD_MINI_ICON;
}

type_code icon_type(icon_size size) {
    return size == B_LARGE_ICON ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE;
}

// Builds one field per file type and size, ending for example in "L:text/plain" for the large icon
// of "Text/Plain". Lowering the type makes setters and getters meet whatever spelling they are
// given.
std::string icon_for_type_field(const char* fileType, icon_size size) {
    return std::string(MIME_RECORD_ICON_FOR_TYPE) + (size == B_LARGE_ICON ? "L:" : "M:") +
           mime_lower(fileType);
}

// Opening uses the plain field name. Another verb appends a colon and its number, so each verb
// keeps its own preferred application.
std::string pref_app_field(app_verb verb) {
    return verb == B_OPEN ? MIME_RECORD_PREF_APP
                          : MIME_RECORD_PREF_APP ":" + std::to_string(int(verb));
}

// Replaces the field with one string (or removes it for NULL).
status_t set_string(BMessage* record, const char* field, const char* value) {
    // AddString() appends to a field that already exists, so the old value has to go first. The
    // result is ignored because the field may well be absent.
    record->RemoveName(field);
    return value != nullptr ? record->AddString(field, value) : B_OK;
}

// Copies strings by index until one is missing, which replaces the old list as a whole. A null
// source leaves the field removed; a source without strings has the same effect.
status_t set_strings(BMessage* record, const char* field, const BMessage* from,
                     const char* fromField) {
    record->RemoveName(field);
    if (from == nullptr)
        return B_OK;
    const char* value = nullptr;
    for (int32 i = 0; from->FindString(fromField, i, &value) == B_OK; i++) {
        if (status_t status = record->AddString(field, value); status != B_OK)
            return status;
    }
    return B_OK;
}

// A string of the type's record; B_ENTRY_NOT_FOUND when the record or the
// field is missing.
status_t read_string(const std::string& type, const char* field, std::string* value) {
    BMessage record;
    const status_t status = MimeDatabase::Default().Read(mime_lower(type), &record);
    if (status != B_OK)
        return status;
    const char* text = nullptr;
    if (record.FindString(field, &text) != B_OK)
        return B_ENTRY_NOT_FOUND;
    *value = text;
    return B_OK;
}

// Raw bytes of the type's record, which must be exactly length bytes.
status_t read_data(const std::string& type, const char* field, size_t length,
                   std::vector<uint8>* data) {
    BMessage record;
    const status_t status = MimeDatabase::Default().Read(mime_lower(type), &record);
    if (status != B_OK)
        return status;
    const void* bytes = nullptr;
    ssize_t size = 0;
    // Any type code is accepted; the length check decides instead. Callers can thus rely on
    // getting exactly the number of bytes they asked for, and data is untouched on failure.
    if (record.FindData(field, B_ANY_TYPE, &bytes, &size) != B_OK)
        return B_ENTRY_NOT_FOUND;
    if (size != static_cast<ssize_t>(length))
        return B_BAD_DATA;
    const uint8* begin = static_cast<const uint8*>(bytes);
    data->assign(begin, begin + size);
    return B_OK;
}

status_t update_string(const std::string& type, const char* field, const char* value) {
    return MimeDatabase::Default().Update(
        type, [&](BMessage* record) { return set_string(record, field, value); });
}

status_t update_description(const std::string& type, const char* field, const char* description) {
    // Text that fits this limit comes back whole, because copy_mime_string() cuts at the same
    // length. Null passes through and removes the description.
    if (description != nullptr && std::strlen(description) >= size_t(B_MIME_TYPE_LENGTH))
        return B_BAD_VALUE;
    return update_string(type, field, description);
}

// Replaces the field with the bytes (or removes it for NULL).
status_t update_data(const std::string& type, const char* field, type_code code, const void* data,
                     size_t length) {
    return MimeDatabase::Default().Update(type, [&](BMessage* record) {
        record->RemoveName(field);
        return data != nullptr ? record->AddData(field, code, data, static_cast<ssize_t>(length))
                               : B_OK;
    });
}

// Drops names that differ only in case. std::sort promises no order among such names, so callers
// cannot count on which spelling is kept. The list is taken by value so that it can be sorted in
// place.
void add_sorted(BMessage* message, const char* field, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return mime_lower(a) < mime_lower(b);
    });
    std::set<std::string> seen;
    for (const std::string& name : names)
        if (seen.insert(mime_lower(name)).second)
            message->AddString(field, name.c_str());
}

} // namespace

BMimeType::BMimeType() = default;

// The result of SetTo() is not lost: it stays in fStatus, where InitCheck() finds it.
BMimeType::BMimeType(const char* mimeType) {
    SetTo(mimeType);
}

BMimeType::~BMimeType() = default;

status_t BMimeType::SetTo(const char* mimeType) {
    if (!IsValid(mimeType)) {
        // Unset() leaves B_NO_INIT behind, so the status must be set after it to tell a bad name
        // from an object never set.
        Unset();
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    fType = mimeType;
    fStatus = B_OK;
    return B_OK;
}

status_t BMimeType::SetType(const char* mimeType) {
    return SetTo(mimeType);
}

void BMimeType::Unset() {
    fType.clear();
    fStatus = B_NO_INIT;
}

status_t BMimeType::InitCheck() const {
    return fStatus;
}

// The pointer belongs to this object and holds until the next SetTo() or Unset(). Without a valid
// type it is null.
const char* BMimeType::Type() const {
    return fStatus == B_OK ? fType.c_str() : nullptr;
}

bool BMimeType::IsValid() const {
    return fStatus == B_OK;
}

bool BMimeType::IsValid(const char* mimeType) {
    if (mimeType == nullptr)
        return false;
    // The limit counts the terminating zero, so the longest valid name has B_MIME_TYPE_LENGTH - 1
    // characters and fits the callers' buffers.
    const size_t length = std::strlen(mimeType);
    if (length == 0 || length >= size_t(B_MIME_TYPE_LENGTH))
        return false;
    const char* end = mimeType + length;
    const char* slash = std::find(mimeType, end, '/');
    if (slash == end)
        return is_token(mimeType, end);
    // The search stops at the first slash and '/' is not a token character, so "a/b/c" fails on
    // its second half "b/c". "text/" and "/plain" fail on an empty half.
    return is_token(mimeType, slash) && is_token(slash + 1, end);
}

bool BMimeType::IsSupertypeOnly() const {
    return fStatus == B_OK && fType.find('/') == std::string::npos;
}

status_t BMimeType::GetSupertype(BMimeType* superType) const {
    if (superType == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // A type without a slash is already a supertype and has none of its own, which counts as a bad
    // value.
    const size_t slash = fType.find('/');
    if (slash == std::string::npos)
        return B_BAD_VALUE;
    return superType->SetTo(fType.substr(0, slash).c_str());
}

bool BMimeType::Contains(const BMimeType* type) const {
    if (type == nullptr || fStatus != B_OK || type->fStatus != B_OK)
        return false;
    if (*this == *type)
        return true;
    if (!IsSupertypeOnly())
        return false;
    const std::string other = mime_lower(type->fType);
    const std::string mine = mime_lower(fType);
    // The slash test separates whole supertypes from mere prefixes: "text" contains "text/plain",
    // but in "textile/x" the character at index 4 is 'i'. The size comparison before it keeps that
    // index within the string.
    return other.size() > mine.size() && other.compare(0, mine.size(), mine) == 0 &&
           other[mine.size()] == '/';
}

bool BMimeType::operator==(const BMimeType& type) const {
    // Two objects without a valid type are equal to each other, and such an object never equals a
    // valid one. As a result, comparing an unset object with an invalid string gives true.
    if (fStatus != B_OK || type.fStatus != B_OK)
        return fStatus != B_OK && type.fStatus != B_OK;
    return mime_lower(fType) == mime_lower(type.fType);
}

bool BMimeType::operator==(const char* type) const {
    BMimeType other(type);
    return *this == other;
}

// Fails with B_FILE_EXISTS only when the database has a record. A type known just from
// shared-mime-info can still be given one.
status_t BMimeType::Install() {
    if (fStatus != B_OK)
        return fStatus;
    return MimeDatabase::Default().Create(fType);
}

status_t BMimeType::Delete() {
    if (fStatus != B_OK)
        return fStatus;
    const status_t status = MimeDatabase::Default().Remove(mime_lower(fType));
    // No record was found, yet the type is installed: it comes from shared-mime-info, which is not
    // ours to delete from. A type with both loses its record here and remains installed.
    if (status == B_ENTRY_NOT_FOUND && IsInstalled())
        return B_NOT_ALLOWED;
    return status;
}

// The database is asked first, then shared-mime-info. Other methods use this after a missing
// record to tell a type without stored data from an unknown one.
bool BMimeType::IsInstalled() const {
    if (fStatus != B_OK)
        return false;
    const std::string key = mime_lower(fType);
    if (MimeDatabase::Default().Has(key))
        return true;
    const SharedMimeInfo& shared = SharedMimeInfo::Default();
    return IsSupertypeOnly() ? shared.HasSupertype(key) : shared.HasType(key);
}

status_t BMimeType::GetShortDescription(char* description) const {
    if (fStatus != B_OK)
        return fStatus;
    std::string text;
    const status_t status = read_string(fType, MIME_RECORD_SHORT_DESC, &text);
    if (status == B_OK)
        return copy_mime_string(text, description);
    // Only a missing record or field leads on to shared-mime-info. A damaged record is reported,
    // so it is not hidden behind the fallback text.
    if (status != B_ENTRY_NOT_FOUND)
        return status;
    std::string comment;
    if (!IsSupertypeOnly() && SharedMimeInfo::Default().Comment(fType, &comment))
        return copy_mime_string(comment, description);
    return B_ENTRY_NOT_FOUND;
}

status_t BMimeType::SetShortDescription(const char* description) {
    if (fStatus != B_OK)
        return fStatus;
    return update_description(fType, MIME_RECORD_SHORT_DESC, description);
}

// There is no second source for the long description, so a type known only to shared-mime-info
// gives B_ENTRY_NOT_FOUND.
status_t BMimeType::GetLongDescription(char* description) const {
    if (fStatus != B_OK)
        return fStatus;
    std::string text;
    const status_t status = read_string(fType, MIME_RECORD_LONG_DESC, &text);
    return status == B_OK ? copy_mime_string(text, description) : status;
}

status_t BMimeType::SetLongDescription(const char* description) {
    if (fStatus != B_OK)
        return fStatus;
    return update_description(fType, MIME_RECORD_LONG_DESC, description);
}

status_t BMimeType::GetAttrInfo(BMessage* info) const {
    if (info == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    BMessage record;
    status_t status = MimeDatabase::Default().Read(mime_lower(fType), &record);
    if (status == B_ENTRY_NOT_FOUND && IsInstalled()) {
        // A type of shared-mime-info alone: installed, with no attributes.
        info->MakeEmpty();
        return B_OK;
    }
    if (status != B_OK)
        return status;
    BMessage stored;
    if (record.FindMessage(MIME_RECORD_ATTR_INFO, &stored) != B_OK)
        stored.MakeEmpty();
    // Assigning a message also replaces its what code, so the caller's is saved and put back.
    const uint32 what = info->what;
    *info = stored;
    info->what = what;
    return B_OK;
}

status_t BMimeType::SetAttrInfo(const BMessage* info) {
    if (fStatus != B_OK)
        return fStatus;
    return MimeDatabase::Default().Update(fType, [&](BMessage* record) {
        record->RemoveName(MIME_RECORD_ATTR_INFO);
        return info != nullptr ? record->AddMessage(MIME_RECORD_ATTR_INFO, info) : B_OK;
    });
}

status_t BMimeType::GetFileExtensions(BMessage* extensions) const {
    if (extensions == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // Only this field of the caller's message is replaced; it is gone even if the call fails
    // afterwards.
    extensions->RemoveName("extensions");
    BMessage record;
    const status_t status = MimeDatabase::Default().Read(mime_lower(fType), &record);
    const char* extension = nullptr;
    // One stored extension is enough to make the record's list count alone. An empty list falls
    // through to shared-mime-info, so SetFileExtensions(NULL) brings those extensions back into
    // view.
    if (status == B_OK && record.FindString(MIME_RECORD_EXTENSIONS, &extension) == B_OK) {
        for (int32 i = 0; record.FindString(MIME_RECORD_EXTENSIONS, i, &extension) == B_OK; i++)
            extensions->AddString("extensions", extension);
        return B_OK;
    }
    if (status != B_OK && status != B_ENTRY_NOT_FOUND)
        return status;
    // A record without extensions, or an installed type without a record, goes on to the shared
    // list. Only a type neither source knows is an error.
    if (status == B_ENTRY_NOT_FOUND && !IsInstalled())
        return B_ENTRY_NOT_FOUND;
    for (const std::string& ext : SharedMimeInfo::Default().Extensions(fType))
        extensions->AddString("extensions", ext.c_str());
    return B_OK;
}

status_t BMimeType::SetFileExtensions(const BMessage* extensions) {
    if (fStatus != B_OK)
        return fStatus;
    return MimeDatabase::Default().Update(fType, [&](BMessage* record) {
        return set_strings(record, MIME_RECORD_EXTENSIONS, extensions, "extensions");
    });
}

status_t BMimeType::GetPreferredApp(char* signature, app_verb verb) const {
    if (fStatus != B_OK)
        return fStatus;
    std::string app;
    const status_t status = read_string(fType, pref_app_field(verb).c_str(), &app);
    return status == B_OK ? copy_mime_string(app, signature) : status;
}

status_t BMimeType::SetPreferredApp(const char* signature, app_verb verb) {
    if (fStatus != B_OK)
        return fStatus;
    // An application signature is itself a MIME type and must be written like one. Whether such an
    // application exists is not checked.
    if (signature != nullptr && !IsValid(signature))
        return B_BAD_VALUE;
    return update_string(fType, pref_app_field(verb).c_str(), signature);
}

// The record holds a path, which is turned into an entry_ref on each call, so the result also
// depends on get_ref_for_path() succeeding now.
status_t BMimeType::GetAppHint(entry_ref* ref) const {
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::string path;
    const status_t status = read_string(fType, MIME_RECORD_APP_HINT, &path);
    return status == B_OK ? get_ref_for_path(path.c_str(), ref) : status;
}

status_t BMimeType::SetAppHint(const entry_ref* ref) {
    if (fStatus != B_OK)
        return fStatus;
    // Declared outside the block because its characters are still needed by the update at the end.
    std::string path;
    if (ref != nullptr) {
        if (status_t status = BPrivate::path_for_ref(*ref, &path); status != B_OK)
            return status;
    }
    return update_string(fType, MIME_RECORD_APP_HINT, ref != nullptr ? path.c_str() : nullptr);
}

status_t BMimeType::GetSupportedTypes(BMessage* types) const {
    if (types == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    types->RemoveName("types");
    std::string id;
    // A signature that stands for a desktop entry is answered from that entry alone, without
    // looking at the database. If the entry cannot be found or loaded, the result is
    // B_ENTRY_NOT_FOUND.
    if (BPrivate::DesktopEntry::IdForSignature(fType.c_str(), &id)) {
        std::string path;
        BPrivate::DesktopEntry entry;
        if (!BPrivate::DesktopEntry::FindById(id, &path) || entry.Load(path) != B_OK)
            return B_ENTRY_NOT_FOUND;
        for (const std::string& type : entry.mimeTypes)
            types->AddString("types", type.c_str());
        return B_OK;
    }
    BMessage record;
    const status_t status = MimeDatabase::Default().Read(mime_lower(fType), &record);
    if (status != B_OK)
        return status;
    const char* type = nullptr;
    for (int32 i = 0; record.FindString(MIME_RECORD_SUPPORTED_TYPES, i, &type) == B_OK; i++)
        types->AddString("types", type);
    return B_OK;
}

status_t BMimeType::SetSupportedTypes(const BMessage* types) {
    if (fStatus != B_OK)
        return fStatus;
    return MimeDatabase::Default().Update(fType, [&](BMessage* record) {
        return set_strings(record, MIME_RECORD_SUPPORTED_TYPES, types, "types");
    });
}

// Collects exact matches from the database, then from desktop entries, and puts applications that
// support just the supertype after them. The two counts are what lets a caller split the single
// list.
status_t BMimeType::GetSupportingApps(BMessage* signatures) const {
    if (signatures == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const std::string key = mime_lower(fType);
    std::vector<std::string> exact;
    std::vector<std::string> superOnly;
    MimeDatabase::Default().SupportingApps(key, &exact, &superOnly);
    std::vector<std::string> ids;
    BPrivate::DesktopEntry::IdsForType(SharedMimeInfo::Default().Canonical(key), &ids);
    for (const std::string& id : ids) {
        const std::string signature = BPrivate::DesktopEntry::SignatureForId(id);
        if (!signature.empty())
            exact.push_back(signature);
    }
    signatures->RemoveName(B_SUPPORTING_APPS_FIELD);
    signatures->RemoveName(B_SUPPORTING_SUBTYPE_COUNT_FIELD);
    signatures->RemoveName(B_SUPPORTING_SUPERTYPE_COUNT_FIELD);
    // One set serves both loops. With exact matches A, a, B and supertype matches B, C the list
    // becomes A, B, C, with counts of 2 and 1.
    std::set<std::string> seen;
    int32 exactCount = 0;
    int32 superCount = 0;
    for (const std::string& app : exact)
        if (seen.insert(mime_lower(app)).second) {
            signatures->AddString(B_SUPPORTING_APPS_FIELD, app.c_str());
            exactCount++;
        }
    for (const std::string& app : superOnly)
        if (seen.insert(mime_lower(app)).second) {
            signatures->AddString(B_SUPPORTING_APPS_FIELD, app.c_str());
            superCount++;
        }
    signatures->AddInt32(B_SUPPORTING_SUBTYPE_COUNT_FIELD, exactCount);
    signatures->AddInt32(B_SUPPORTING_SUPERTYPE_COUNT_FIELD, superCount);
    return B_OK;
}

status_t BMimeType::GetIconData(icon_size size, std::vector<uint8>* data) const {
    if (data == nullptr || icon_data_length(size) == 0)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The stored icon comes first. The fallback covers every failure, including an icon of the
    // wrong length; other types pass the failure on to the caller.
    const status_t status = read_data(fType, icon_field(size), icon_data_length(size), data);
    // The generic types always have an icon: a stored one, else the system's.
    if (status != B_OK && BPrivate::GenericIcons::Has(mime_lower(fType)))
        return BPrivate::GenericIcons::Get(mime_lower(fType), size, data);
    return status;
}

status_t BMimeType::SetIconData(icon_size size, const void* data, size_t length) {
    // With data the length must match the size exactly, as read_data() will demand later. Null
    // data removes the icon, and the length is then ignored.
    if (icon_data_length(size) == 0 || (data != nullptr && length != icon_data_length(size)))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return update_data(fType, icon_field(size), icon_type(size), data, length);
}

// Reads the icon this type's record keeps for another type. There is no generic fallback, so
// without a stored icon the caller gets B_ENTRY_NOT_FOUND.
status_t BMimeType::GetIconDataForType(const char* fileType, icon_size size,
                                       std::vector<uint8>* data) const {
    if (data == nullptr || icon_data_length(size) == 0 || !IsValid(fileType))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return read_data(fType, icon_for_type_field(fileType, size).c_str(), icon_data_length(size),
                     data);
}

status_t BMimeType::SetIconDataForType(const char* fileType, icon_size size, const void* data,
                                       size_t length) {
    if (icon_data_length(size) == 0 || !IsValid(fileType) ||
        (data != nullptr && length != icon_data_length(size)))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return update_data(fType, icon_for_type_field(fileType, size).c_str(), icon_type(size), data,
                       length);
}

status_t BMimeType::GetInstalledTypes(BMessage* types) {
    if (types == nullptr)
        return B_BAD_VALUE;
    std::vector<std::string> all;
    MimeDatabase::Default().ListTypes(&all);
    // Names without a slash are supertypes, which GetInstalledSupertypes() lists. They are dropped
    // before the shared types are added to the list.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::string& t) { return t.find('/') == std::string::npos; }),
              all.end());
    const std::vector<std::string>& shared = SharedMimeInfo::Default().Types();
    all.insert(all.end(), shared.begin(), shared.end());
    types->RemoveName("types");
    add_sorted(types, "types", std::move(all));
    return B_OK;
}

status_t BMimeType::GetInstalledTypes(const char* superType, BMessage* subtypes) {
    if (subtypes == nullptr || superType == nullptr || !IsValid(superType) ||
        std::strchr(superType, '/') != nullptr)
        return B_BAD_VALUE;
    BMessage all;
    GetInstalledTypes(&all);
    // The slash at the end of the prefix keeps "text" from matching "textile/x". The strings added
    // are full type names, not just the part after the slash.
    const std::string prefix = mime_lower(superType) + "/";
    subtypes->RemoveName("types");
    const char* type = nullptr;
    for (int32 i = 0; all.FindString("types", i, &type) == B_OK; i++)
        if (mime_lower(type).compare(0, prefix.size(), prefix) == 0)
            subtypes->AddString("types", type);
    return B_OK;
}

status_t BMimeType::GetInstalledSupertypes(BMessage* superTypes) {
    if (superTypes == nullptr)
        return B_BAD_VALUE;
    BMessage all;
    GetInstalledTypes(&all);
    std::vector<std::string> supers;
    // Supertypes installed without a subtype are missing from the list above, so the database is
    // read again here. Repeated names do no harm, as add_sorted() removes them.
    MimeDatabase::Default().ListTypes(&supers);
    for (std::string& type : supers)
        type = type.substr(0, type.find('/'));
    const char* type = nullptr;
    for (int32 i = 0; all.FindString("types", i, &type) == B_OK; i++) {
        const std::string full = type;
        supers.push_back(full.substr(0, full.find('/')));
    }
    superTypes->RemoveName("super_types");
    add_sorted(superTypes, "super_types", std::move(supers));
    return B_OK;
}

// Looks at the name only and never opens the file. Extensions from the database win over
// shared-mime-info, and B_FILE_MIME_TYPE is the answer when neither gives a valid type.
status_t BMimeType::GuessMimeType(const char* filename, BMimeType* type) {
    if (filename == nullptr || type == nullptr)
        return B_BAD_VALUE;
    // Only the leaf name counts.
    const char* slash = std::strrchr(filename, '/');
    const char* leaf = slash != nullptr ? slash + 1 : filename;
    std::string guess = MimeDatabase::Default().GuessByExtension(leaf);
    if (guess.empty())
        guess = SharedMimeInfo::Default().Guess(leaf);
    if (guess.empty() || !IsValid(guess.c_str()))
        guess = B_FILE_MIME_TYPE;
    return type->SetTo(guess.c_str());
}

status_t BMimeType::GuessMimeType(const entry_ref* file, BMimeType* type) {
    if (file == nullptr || file->name == nullptr || type == nullptr)
        return B_BAD_VALUE;
    return GuessMimeType(file->name, type);
}

// The bitmap is not tested here; icon_to_bitmap() does that after the data is found. Without a
// registered bridge the result is B_NOT_SUPPORTED, while GetIconData() still works.
status_t BMimeType::GetIcon(BBitmap* icon, icon_size size) const {
    std::vector<uint8> pixels;
    const status_t status = GetIconData(size, &pixels);
    return status == B_OK ? BPrivate::icon_to_bitmap(pixels, size, icon) : status;
}

status_t BMimeType::SetIcon(const BBitmap* icon, icon_size size) {
    // A null bitmap removes the stored icon and needs no conversion, so this works without a
    // bridge too.
    if (icon == nullptr)
        return SetIconData(size, nullptr, 0);
    std::vector<uint8> pixels;
    const status_t status = BPrivate::icon_from_bitmap(icon, size, &pixels);
    return status == B_OK ? SetIconData(size, pixels.data(), pixels.size()) : status;
}

status_t BMimeType::GetIconForType(const char* fileType, BBitmap* icon, icon_size size) const {
    std::vector<uint8> pixels;
    const status_t status = GetIconDataForType(fileType, size, &pixels);
    return status == B_OK ? BPrivate::icon_to_bitmap(pixels, size, icon) : status;
}

status_t BMimeType::SetIconForType(const char* fileType, const BBitmap* icon, icon_size size) {
    if (icon == nullptr)
        return SetIconDataForType(fileType, size, nullptr, 0);
    std::vector<uint8> pixels;
    const status_t status = BPrivate::icon_from_bitmap(icon, size, &pixels);
    // The converted bytes pass through the same length check as raw data, so a conversion of the
    // wrong size is refused before the record is touched.
    return status == B_OK ? SetIconDataForType(fileType, size, pixels.data(), pixels.size())
                          : status;
}
