/*
 * Serves read-only resources from a table compiled into the program. SetTo accepts a file only
 * when it is one that carries this table, and then merely sets a flag; the file's contents are not
 * read here. Lookups scan the table through the two find functions, and LoadResource returns
 * pointers straight into it, so there is nothing for the caller to free. The calls that would
 * change a resource are refused, and AppResources offers one shared object that is ready without a
 * file.
 */
#include <Resources.h>

#include <Application.h>
#include <File.h>

#include <CompiledResources.h>

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

const BPrivate::CompiledResource* table(size_t* count) {
    return BPrivate::compiled_resources(count);
}

// A linear scan in table order: if two entries share type and id, the first one wins.
const BPrivate::CompiledResource* find(type_code type, int32 id) {
    size_t count = 0;
    const BPrivate::CompiledResource* all = table(&count);
    for (size_t i = 0; i < count; i++)
        if (all[i].type == type && all[i].id == id)
            return &all[i];
    return nullptr;
}

const BPrivate::CompiledResource* find(type_code type, const char* name) {
    if (name == nullptr)
        return nullptr;
    size_t count = 0;
    const BPrivate::CompiledResource* all = table(&count);
    // The comparison is case-sensitive, and strcmp needs a non-null name in each entry of the
    // requested type.
    for (size_t i = 0; i < count; i++)
        if (all[i].type == type && std::strcmp(all[i].name, name) == 0)
            return &all[i];
    return nullptr;
}

// Compares device and inode instead of path text, so symbolic links and different spellings of a
// path still match. A path that cannot be examined counts as a different file.
bool same_file(const struct stat& st, const char* path) {
    struct stat other;
    return path != nullptr && stat(path, &other) == 0 && other.st_dev == st.st_dev &&
           other.st_ino == st.st_ino;
}

// The files that carry the compiled-in set: the executable, and the library
// the table lives in when the program is a shared library loaded by a host.
bool carries_resources(const struct stat& st) {
    if (same_file(st, "/proc/self/exe"))
        return true;
    Dl_info info;
    // dladdr returns nonzero on success, unlike most C calls. It reports the module that contains
    // the given function, which is how the library holding the table is found.
    if (dladdr(reinterpret_cast<const void*>(&BPrivate::compiled_resources), &info) != 0)
        return same_file(st, info.dli_fname);
    return false;
}

} // namespace

BResources::BResources() = default;

BResources::BResources(const BFile* file, bool clobber) {
    SetTo(file, clobber);
}

BResources::~BResources() = default;

status_t BResources::SetTo(const BFile* file, bool clobber) {
    // Resetting first means that a failed call leaves the object empty instead of still serving
    // the earlier set.
    Unset();
    if (file == nullptr || file->InitCheck() != B_OK) {
        fStatus = file == nullptr ? B_BAD_VALUE : file->InitCheck();
        return fStatus;
    }
    // Clobbering asks for the resources to be replaced, which a compiled-in table cannot do.
    if (clobber) {
        fStatus = B_NOT_ALLOWED;
        return fStatus;
    }
    struct stat st;
    fStatus = file->GetStat(&st);
    if (fStatus != B_OK)
        return fStatus;
    // Other files have no resources: Linux files have no resource fork.
    if (!carries_resources(st)) {
        fStatus = B_UNSUPPORTED;
        return fStatus;
    }
    SetToCompiledSet();
    return B_OK;
}

// Needs no file, so AppResources can call it directly, while SetTo calls it only after its checks
// have passed.
void BResources::SetToCompiledSet() {
    fCompiled = true;
    fStatus = B_OK;
}

void BResources::Unset() {
    fCompiled = false;
    fStatus = B_NO_INIT;
}

status_t BResources::InitCheck() const {
    return fStatus;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize) {
    const BPrivate::CompiledResource* resource = fCompiled ? find(type, id) : nullptr;
    // The size is written on failure too, as 0, so the caller never reads a stale value.
    if (outSize != nullptr)
        *outSize = resource != nullptr ? resource->size : 0;
    return resource != nullptr ? resource->data : nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize) {
    const BPrivate::CompiledResource* resource = fCompiled ? find(type, name) : nullptr;
    if (outSize != nullptr)
        *outSize = resource != nullptr ? resource->size : 0;
    return resource != nullptr ? resource->data : nullptr;
}

// Copies as much as lies between offset and the end. For a 10-byte resource, offset 8 and length
// 16 copy 2 bytes and return 2, while offset 10 returns 0.
ssize_t BResources::ReadResource(type_code type, int32 id, void* data, off_t offset,
                                 size_t length) {
    if (data == nullptr || offset < 0)
        return B_BAD_VALUE;
    const BPrivate::CompiledResource* resource = fCompiled ? find(type, id) : nullptr;
    // A missing entry is told apart from an object without a set, which reports why SetTo failed,
    // or B_NO_INIT.
    if (resource == nullptr)
        return fCompiled ? B_ENTRY_NOT_FOUND : fStatus;
    if (static_cast<uint64>(offset) >= resource->size)
        return 0;
    // The check above guarantees that offset is below the size, so this subtraction cannot wrap
    // around.
    const size_t count = std::min(length, resource->size - static_cast<size_t>(offset));
    std::memcpy(data, resource->data + offset, count);
    return static_cast<ssize_t>(count);
}

// The table is already part of the program image, so there is nothing to load and only the
// object's state is reported.
status_t BResources::PreloadResourceType(type_code) {
    return fStatus;
}

bool BResources::HasResource(type_code type, int32 id) {
    return fCompiled && find(type, id);
}

bool BResources::HasResource(type_code type, const char* name) {
    return fCompiled && find(type, name);
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
                                 const char** nameFound, size_t* lengthFound) {
    size_t count = 0;
    const BPrivate::CompiledResource* all = table(&count);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (!fCompiled || byIndex < 0 || static_cast<size_t>(byIndex) >= count)
        return false;
    const BPrivate::CompiledResource& resource = all[byIndex];
    if (typeFound != nullptr)
        *typeFound = resource.type;
    if (idFound != nullptr)
        *idFound = resource.id;
    if (nameFound != nullptr)
        *nameFound = resource.name;
    if (lengthFound != nullptr)
        *lengthFound = resource.size;
    return true;
}

bool BResources::GetResourceInfo(type_code byType, int32 andIndex, int32* idFound,
                                 const char** nameFound, size_t* lengthFound) {
    if (!fCompiled || andIndex < 0)
        return false;
    size_t count = 0;
    const BPrivate::CompiledResource* all = table(&count);
    int32 seen = 0;
    for (size_t i = 0; i < count; i++) {
        // The counter advances only for entries of the right type, because the first test
        // short-circuits. With types A, B, A and andIndex 1, entry 0 raises seen to 1, entry 1 is
        // not counted and entry 2 is the match.
        if (all[i].type != byType || seen++ != andIndex)
            continue;
        if (idFound != nullptr)
            *idFound = all[i].id;
        if (nameFound != nullptr)
            *nameFound = all[i].name;
        if (lengthFound != nullptr)
            *lengthFound = all[i].size;
        return true;
    }
    return false;
}

bool BResources::GetResourceInfo(type_code byType, int32 andID, const char** nameFound,
                                 size_t* lengthFound) {
    const BPrivate::CompiledResource* resource = fCompiled ? find(byType, andID) : nullptr;
    if (resource == nullptr)
        return false;
    if (nameFound != nullptr)
        *nameFound = resource->name;
    if (lengthFound != nullptr)
        *lengthFound = resource->size;
    return true;
}

bool BResources::GetResourceInfo(type_code byType, const char* andName, int32* idFound,
                                 size_t* lengthFound) {
    const BPrivate::CompiledResource* resource = fCompiled ? find(byType, andName) : nullptr;
    if (resource == nullptr)
        return false;
    if (idFound != nullptr)
        *idFound = resource->id;
    if (lengthFound != nullptr)
        *lengthFound = resource->size;
    return true;
}

status_t BResources::AddResource(type_code, int32, const void*, size_t, const char*) {
    return B_NOT_ALLOWED;
}

status_t BResources::RemoveResource(type_code, int32) {
    return B_NOT_ALLOWED;
}

status_t BResources::RemoveResource(const void*) {
    return B_NOT_ALLOWED;
}

status_t BResources::WriteResource(type_code, int32, const void*, off_t, size_t) {
    return B_NOT_ALLOWED;
}

status_t BResources::Sync() {
    return B_NOT_ALLOWED;
}

BResources* BApplication::AppResources() {
    // The initializer of a function-local static runs once, even when several threads make the
    // first call together.
    static BResources* const resources = [] {
        // Lives for the whole run: callers keep the pointer and the data.
        auto* set = new BResources();
        set->SetToCompiledSet();
        return set;
    }();
    return resources;
}
