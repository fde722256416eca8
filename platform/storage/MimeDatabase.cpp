/*
 * Stores a flattened BMessage per MIME type in a file below the user's settings folder, and
 * answers questions about those records. Update() and Create() go through WriteRecord(), which
 * replaces a file in one step; Read() can therefore work without the lock. Each change calls
 * Touch(), which raises fGeneration for this process and renews a stamp file for others.
 * GuessByExtension() compares both with what it last saw to decide whether its extension map must
 * be rebuilt. Writers and the map share fLock, which is not recursive, so Read(), Has() and
 * ListTypes() must not take it.
 */
#include "MimeDatabase.h"

#include "SmallFile.h"

#include <FindDirectory.h>
#include <StorageDefs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// A record holds descriptions, attribute info and a few icons: far below this.
constexpr off_t kMaxRecordSize = 4 * 1024 * 1024;
// The names starting with '@' cannot clash with a type accepted by BMimeType::IsValid(), because
// '@' is not a token character there.
constexpr const char* kSupertypeRecord = "@super";
constexpr const char* kStampFile = "@stamp";
constexpr const char* kTempPrefix = "@tmp-";
constexpr std::chrono::milliseconds kStampCheckInterval(250);

// Creates one level only, so parents must be made first. A folder that already exists counts as
// success.
status_t make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return B_OK;
    return status_from_errno(errno);
}

// readdir() promises no order, so the names are sorted to make every listing repeatable. A path
// that cannot be opened as a folder gives an empty list.
std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through unchanged. Record paths and comparisons are built on this form.
std::string mime_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The buffer must have room for B_MIME_TYPE_LENGTH bytes. Longer text is cut to leave space for
// the terminating zero, and the call still succeeds.
status_t copy_mime_string(const std::string& text, char* buffer) {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    const size_t length = std::min(text.size(), size_t(B_MIME_TYPE_LENGTH - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return B_OK;
}

MimeDatabase::MimeDatabase() = default;

MimeDatabase& MimeDatabase::Default() {
    static MimeDatabase database;
    return database;
}

std::string MimeDatabase::RootPath() {
    char settings[B_PATH_NAME_LENGTH];
    if (find_directory(B_USER_SETTINGS_DIRECTORY, -1, false, settings, sizeof(settings)) != B_OK)
        return std::string();
    return std::string(settings) + "/mime_db";
}

// "text/plain" becomes root/text/plain. The supertype "text" is itself a folder, so its own record
// lives inside it, as root/text/@super.
std::string MimeDatabase::RecordPath(const std::string& root, const std::string& lowerType) {
    const size_t slash = lowerType.find('/');
    if (slash == std::string::npos)
        return root + "/" + lowerType + "/" + kSupertypeRecord;
    return root + "/" + lowerType;
}

status_t MimeDatabase::Read(const std::string& lowerType, BMessage* record) const {
    const std::string root = RootPath();
    if (root.empty())
        return B_ENTRY_NOT_FOUND;
    std::string data;
    const status_t status = read_small_file(RecordPath(root, lowerType), kMaxRecordSize, &data);
    if (status != B_OK)
        return status;
    // An empty file is treated as damaged, not as missing, so Update() reports it and does not
    // start a fresh record over it.
    if (data.empty() || record->Unflatten(data.data(), data.size()) != B_OK)
        return B_BAD_DATA;
    return B_OK;
}

// Asks for a regular file. The folder of a supertype that exists only because of its subtypes does
// not make the supertype itself present.
bool MimeDatabase::Has(const std::string& lowerType) const {
    const std::string root = RootPath();
    struct stat st;
    return !root.empty() && stat(RecordPath(root, lowerType).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// Callers hold fLock and pass a lower-case type. The settings folder, the root and the supertype's
// folder are created in that order, as each needs its parent.
status_t MimeDatabase::WriteRecord(const std::string& root, const std::string& lowerType,
                                   const BMessage& record) {
    char settings[B_PATH_NAME_LENGTH];
    status_t status =
        find_directory(B_USER_SETTINGS_DIRECTORY, -1, true, settings, sizeof(settings));
    if (status != B_OK)
        return status;
    if ((status = make_folder(root)) != B_OK)
        return status;
    const std::string superType = lowerType.substr(0, lowerType.find('/'));
    const std::string folder = root + "/" + superType;
    if ((status = make_folder(folder)) != B_OK)
        return status;

    // A negative size is an error code. The upper limit is the one Read() passes on, so a record
    // too large to be read back is refused before a file is made.
    const ssize_t size = record.FlattenedSize();
    if (size < 0)
        return static_cast<status_t>(size);
    if (size == 0 || size > kMaxRecordSize)
        return B_BAD_VALUE;
    std::vector<char> data(static_cast<size_t>(size));
    if ((status = record.Flatten(data.data(), size)) != B_OK)
        return status;

    // The temporary file lies in the target's own folder so that rename() stays within one file
    // system and swaps the record in one step. A reader sees the old record or the new one, never
    // half of one.
    std::string temp = folder + "/" + kTempPrefix + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return status_from_errno(errno);
    status = write_fully(fd, data.data(), data.size());
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // pointing at incomplete contents. The first error is kept, and a later close() error does not
    // replace it.
    if (status == B_OK && fsync(fd) != 0)
        status = status_from_errno(errno);
    if (close(fd) != 0 && status == B_OK)
        status = status_from_errno(errno);
    if (status == B_OK && rename(temp.c_str(), RecordPath(root, lowerType).c_str()) != 0)
        status = status_from_errno(errno);
    if (status != B_OK) {
        unlink(temp.c_str());
        return status;
    }
    Touch(root);
    return B_OK;
}

// Runs under fLock. Failing to open the stamp file is not reported, since this process notices its
// own change through fGeneration.
void MimeDatabase::Touch(const std::string& root) {
    ++fGeneration;
    const int fd = open((root + "/" + kStampFile).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        futimens(fd, nullptr);
        close(fd);
    }
}

// Gives the modification time in nanoseconds, for example 2 s and 5 ns as 2000000005, or -1 when
// no stamp file can be found.
int64 MimeDatabase::StampOf(const std::string& root) const {
    struct stat st;
    if (stat((root + "/" + kStampFile).c_str(), &st) != 0)
        return -1;
    return int64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Reads, changes and writes under one lock, so two threads cannot lose each other's edits. The
// callback runs with fLock held and must not call Update(), Create(), Remove() or
// GuessByExtension(). If it fails, nothing is written. A type without a record gets one, so
// setting any field also installs the type.
status_t MimeDatabase::Update(const std::string& type,
                              const std::function<status_t(BMessage*)>& change) {
    const std::string lowerType = mime_lower(type);
    std::lock_guard<std::mutex> lock(fLock);
    const std::string root = RootPath();
    if (root.empty())
        return B_ENTRY_NOT_FOUND;
    BMessage record;
    status_t status = Read(lowerType, &record);
    if (status == B_ENTRY_NOT_FOUND) {
        record.MakeEmpty();
        record.AddString(MIME_RECORD_TYPE, type.c_str());
    } else if (status != B_OK) {
        return status;
    }
    if ((status = change(&record)) != B_OK)
        return status;
    return WriteRecord(root, lowerType, record);
}

status_t MimeDatabase::Create(const std::string& type) {
    const std::string lowerType = mime_lower(type);
    std::lock_guard<std::mutex> lock(fLock);
    const std::string root = RootPath();
    if (root.empty())
        return B_ENTRY_NOT_FOUND;
    // Checked under the same lock as the write, so two threads of this process cannot both create
    // the type.
    if (Has(lowerType))
        return B_FILE_EXISTS;
    BMessage record;
    record.AddString(MIME_RECORD_TYPE, type.c_str());
    return WriteRecord(root, lowerType, record);
}

// Takes a lower-case name. Removing a supertype deletes just its own record; its folder and its
// subtypes stay.
status_t MimeDatabase::Remove(const std::string& lowerType) {
    std::lock_guard<std::mutex> lock(fLock);
    const std::string root = RootPath();
    if (root.empty())
        return B_ENTRY_NOT_FOUND;
    if (unlink(RecordPath(root, lowerType).c_str()) != 0)
        return errno == ENOENT || errno == ENOTDIR ? B_ENTRY_NOT_FOUND : status_from_errno(errno);
    Touch(root);
    return B_OK;
}

// Appends to the list without clearing it. Unreadable records are left out.
void MimeDatabase::ListTypes(std::vector<std::string>* types) const {
    const std::string root = RootPath();
    if (root.empty())
        return;
    for (const std::string& superType : folder_names(root)) {
        if (superType[0] == '@')
            continue;
        for (const std::string& sub : folder_names(root + "/" + superType)) {
            if (sub.compare(0, 5, kTempPrefix) == 0 || sub == kStampFile)
                continue;
            const std::string lowerType =
                sub == kSupertypeRecord ? superType : superType + "/" + sub;
            BMessage record;
            const char* stored = nullptr;
            if (Read(lowerType, &record) != B_OK)
                continue;
            // The stored name keeps the spelling the type was created with, such as "Text/Plain".
            // It is used only if it lowers to the file's path; otherwise the path decides.
            if (record.FindString(MIME_RECORD_TYPE, &stored) == B_OK &&
                mime_lower(stored) == lowerType)
                types->push_back(stored);
            else
                types->push_back(lowerType);
        }
    }
}

std::string MimeDatabase::GuessByExtension(const char* fileName) {
    if (fileName == nullptr)
        return std::string();
    std::lock_guard<std::mutex> lock(fLock);
    // Our own changes count at once; another process's are seen through the
    // stamp file, looked at no more than a few times a second so that a
    // listing of many files costs no system call per name.
    const auto now = std::chrono::steady_clock::now();
    if (fGeneration != fExtensionGeneration || now >= fNextStampCheck) {
        fNextStampCheck = now + kStampCheckInterval;
        const std::string root = RootPath();
        const int64 stamp = root.empty() ? -1 : StampOf(root);
        // The stamp is taken before the records are read. A change by another process during the
        // scan then gives a newer stamp, and the next check rebuilds the map again.
        if (root != fExtensionRoot || stamp != fExtensionStamp ||
            fGeneration != fExtensionGeneration) {
            fExtensions.clear();
            fLongestExtension = 0;
            std::vector<std::string> types;
            if (stamp >= 0)
                ListTypes(&types);
            for (const std::string& type : types) {
                BMessage record;
                if (Read(mime_lower(type), &record) != B_OK)
                    continue;
                const char* extension = nullptr;
                for (int32 i = 0; record.FindString(MIME_RECORD_EXTENSIONS, i, &extension) == B_OK;
                     i++) {
                    // Extensions are accepted with or without a leading dot: ".TXT" and "txt"
                    // share the key "txt". If two types claim one key, the later in the sorted
                    // listing wins.
                    std::string key = mime_lower(extension);
                    if (!key.empty() && key[0] == '.')
                        key.erase(0, 1);
                    if (key.empty())
                        continue;
                    fLongestExtension = std::max(fLongestExtension, key.size());
                    fExtensions[key] = type;
                }
            }
            fExtensionRoot = root;
            fExtensionStamp = stamp;
            fExtensionGeneration = fGeneration;
        }
    }
    if (fExtensions.empty())
        return std::string();
    // The longest extension first: "a.tar.gz" tries "tar.gz", then "gz". A
    // leading dot (".profile") starts a name, not an extension.
    const std::string name = mime_lower(fileName);
    // In "a.tar.gz" the first dot leaves 8 - 1 - 1 = 6 characters, the second 8 - 5 - 1 = 2. If
    // the longest known extension has 2, the first round is skipped without a lookup.
    for (size_t dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        if (name.size() - dot - 1 > fLongestExtension)
            continue;
        auto found = fExtensions.find(name.substr(dot + 1));
        if (found != fExtensions.end())
            return found->second;
    }
    return std::string();
}

// Reads every record in the database, so the cost grows with its size. An application lands in one
// list only, and an exact match takes precedence. If lowerType is itself a supertype, both
// comparisons agree and superOnly receives nothing.
void MimeDatabase::SupportingApps(const std::string& lowerType, std::vector<std::string>* exact,
                                  std::vector<std::string>* superOnly) const {
    const std::string superType = lowerType.substr(0, lowerType.find('/'));
    std::vector<std::string> types;
    ListTypes(&types);
    for (const std::string& app : types) {
        BMessage record;
        if (Read(mime_lower(app), &record) != B_OK)
            continue;
        bool isExact = false;
        bool isSuper = false;
        const char* supported = nullptr;
        for (int32 i = 0; record.FindString(MIME_RECORD_SUPPORTED_TYPES, i, &supported) == B_OK;
             i++) {
            const std::string key = mime_lower(supported);
            isExact = isExact || key == lowerType;
            isSuper = isSuper || key == superType;
        }
        if (isExact)
            exact->push_back(app);
        else if (isSuper)
            superOnly->push_back(app);
    }
}

} // namespace BPrivate
