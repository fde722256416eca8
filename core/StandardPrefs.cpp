#include <StandardPrefs.h>

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <FileIO.h>
#include <FindDirectory.h>
#include <OS.h>
#include <Path.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads exactly size bytes.
status_t ReadAll(BFile& file, char* data, size_t size) {
    // A read may return less than asked: after 3000 of 4096 bytes the loop asks for the other
    // 1096. A file that ends before that gives B_IO_ERROR.
    while (size > 0) {
        const ssize_t got = file.Read(data, size);
        if (got < 0)
            return static_cast<status_t>(got);
        if (got == 0)
            return B_IO_ERROR;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return B_OK;
}

} // namespace

StandardPrefs::StandardPrefs(const char* name) : fName(name) {}

StandardPrefs::~StandardPrefs() = default;

void StandardPrefs::DefaultPrefs() {}

status_t StandardPrefs::AfterLoading() {
    return B_OK;
}

void StandardPrefs::BeforeSaving() {}

const char* StandardPrefs::LeafName() const {
    return fName.String();
}

status_t StandardPrefs::GetPrefsFile(BEntry* entry) {
    if (entry == nullptr)
        return B_BAD_VALUE;
    BPath path;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) != B_OK)
        return -1;
    if (path.Append(fName.String()) != B_OK)
        return -1;
    return entry->SetTo(path.Path(), false);
}

status_t StandardPrefs::Load() {
    DefaultPrefs();
    status_t result = B_ERROR;
    bool damaged = false;
    BEntry entry;
    if (GetPrefsFile(&entry) == B_OK) {
        BFile file(&entry, B_READ_ONLY);
        off_t size = 0;
        if (file.InitCheck() == B_OK && file.GetSize(&size) == B_OK) {
            BMessage loaded;
            if (size > 0 && size <= kMaxPrefsFileSize) {
                std::vector<char> bytes(static_cast<size_t>(size));
                if (ReadAll(file, bytes.data(), bytes.size()) == B_OK &&
                    loaded.Unflatten(bytes.data(), bytes.size()) == B_OK) {
                    BMessage::operator=(loaded);
                    result = B_OK;
                }
            }
            damaged = result != B_OK;
        } else {
            damaged = entry.Exists();
        }
    }
    if (result != B_OK) {
        MakeEmpty();
        printf("cannot load prefs - reset\n");
        // The next save replaces the file with the defaults: what the user
        // had is kept aside first.
        if (damaged)
            KeepDamagedFile(entry);
        return -1;
    }
    return AfterLoading();
}

void StandardPrefs::KeepDamagedFile(const BEntry& entry) {
    BPath path;
    if (entry.GetPath(&path) != B_OK)
        return;
    const std::string damaged = std::string(path.Path()) + ".damaged";
    // Only the first damaged file is kept: a later one is most likely the
    // same damage seen again, and the first is the user's last good state.
    BFile copy(damaged.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    status_t status = copy.InitCheck();
    if (status == B_FILE_EXISTS) {
        fprintf(stderr,
                "corvane: the settings file \"%s\" is damaged; the defaults are used and an "
                "earlier damaged copy stays in \"%s\"\n",
                path.Path(), damaged.c_str());
        return;
    }
    if (status == B_OK)
        status = copy.SetPermissions(0600);
    BFile original(&entry, B_READ_ONLY);
    if (status == B_OK)
        status = original.InitCheck();
    // Only a regular file has contents to keep: a pipe would never end.
    struct stat st;
    if (status == B_OK && (status = original.GetStat(&st)) == B_OK && !S_ISREG(st.st_mode))
        status = B_BAD_TYPE;
    char buffer[64 * 1024];
    while (status == B_OK) {
        const ssize_t got = original.Read(buffer, sizeof(buffer));
        if (got <= 0) {
            status = got < 0 ? static_cast<status_t>(got) : B_OK;
            break;
        }
        status = write_all(copy, buffer, static_cast<size_t>(got));
    }
    if (status == B_OK)
        status = copy.Sync();
    copy.Unset();
    if (status != B_OK) {
        BEntry(damaged.c_str()).Remove();
        fprintf(stderr,
                "corvane: the settings file \"%s\" is damaged; the defaults are used and no copy "
                "could be kept (%s)\n",
                path.Path(), strerror_status(status));
        return;
    }
    fprintf(stderr,
            "corvane: the settings file \"%s\" is damaged; the defaults are used and a copy "
            "is kept in \"%s\"\n",
            path.Path(), damaged.c_str());
}

status_t StandardPrefs::Save() {
    BEntry target;
    if (GetPrefsFile(&target) != B_OK)
        return -1;
    BDirectory folder;
    if (target.GetParent(&folder) != B_OK)
        return -1;

    // The new settings go to a file of their own first, so the old ones stay
    // whole until the new ones are complete on disk.
    const std::string tempName =
        std::string(".") + fName.String() + ".saving-" + std::to_string(find_thread(NULL));
    // Made afresh, never opened through whatever already has the name (a
    // link planted there would send the settings elsewhere); readable by the
    // user alone before anything is written.
    BFile file(&folder, tempName.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    status_t result = file.InitCheck();
    if (result != B_OK)
        return result;
    if ((result = file.SetPermissions(0600)) != B_OK) {
        file.Unset();
        BEntry(&folder, tempName.c_str()).Remove();
        return result;
    }

    MakeEmpty();
    BeforeSaving();
    const ssize_t size = FlattenedSize();
    if (size < 0) {
        result = static_cast<status_t>(size);
    } else {
        std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(size)]);
        if (!bytes)
            result = B_NO_MEMORY;
        else if ((result = Flatten(bytes.get(), size)) == B_OK &&
                 (result = write_all(file, bytes.get(), static_cast<size_t>(size))) == B_OK)
            result = file.Sync();
    }
    file.Unset();

    BEntry temp(&folder, tempName.c_str());
    if (result == B_OK)
        result = temp.Rename(fName.String(), true);
    if (result != B_OK)
        temp.Remove();
    return result;
}
