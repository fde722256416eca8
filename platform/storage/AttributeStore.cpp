// Typed attributes over user xattrs, with the overflow store for large values.

#include "AttributeStore.h"

#include "SmallFile.h"
#include "StoragePaths.h"

#include <Directory.h>
#include <Errors.h>
#include <FindDirectory.h>
#include <TypeConstants.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr uint8 kMagic[4] = {0xFE, 'C', 'v', 'A'};
// Inline values, and links whose store file is the bare value (written
// before store files named their owner; such a file is never dropped, since
// its owner cannot be told from an outside copy).
constexpr uint8 kVersion = 1;
// Links whose store file starts with a header naming its owner.
constexpr uint8 kOwnedVersion = 2;
constexpr uint8 kFlagOverflow = 0x01;
constexpr size_t kHeaderSize = 12;
constexpr size_t kIdSize = 16;
constexpr size_t kLinkSize = kHeaderSize + 8 + kIdSize;
// Most values (types, numbers, short strings) fit on the stack, so a read of
// a small value is one getxattr call. The kernel zero-fills a buffer of the
// size asked for, so asking for much more than usual costs time.
constexpr size_t kStackValue = 256;
// A store file or a value patched in memory is never loaded beyond this.
constexpr uint64 kMaxValueSize = 256ULL * 1024 * 1024;
constexpr size_t kMaxXattrName = XATTR_NAME_MAX;

// A store file of the owned format: this header, the owner's path when the
// value was written, then the value.
//   0 magic, 4 version, 5 flags, 8 device, 16 inode, 24 birth seconds,
//   32 birth nanoseconds, 36 path length, 40 value size, 48 handle type,
//   52 handle length, 56 handle
constexpr uint8 kStoreMagic[4] = {0xFE, 'C', 'v', 'S'};
constexpr uint8 kStoreVersion = 1;
constexpr uint8 kStoreHasBirth = 0x01;
constexpr size_t kMaxHandle = 128;
constexpr size_t kStoreHeaderSize = 56 + kMaxHandle;
constexpr size_t kMaxOwnerPath = PATH_MAX;
// The sweep leaves younger store files alone: a write makes its store file
// before it sets the link.
constexpr time_t kSweepMinAge = 60 * 60;
// Leftovers of failed writes older than this are dropped.
constexpr time_t kTemporaryMaxAge = 24 * 60 * 60;
// One sweep a day at most, across runs.
constexpr time_t kSweepInterval = 24 * 60 * 60;

void put32(uint8* out, uint32 value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8>(value >> (8 * i));
}

void put64(uint8* out, uint64 value) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8>(value >> (8 * i));
}

uint32 get32(const uint8* in) {
    uint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

uint64 get64(const uint8* in) {
    uint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

status_t xattr_status(int error) {
    if (error == ENOTSUP || error == EOPNOTSUPP)
        return B_NOT_SUPPORTED;
    if (error == ENODATA)
        return B_ENTRY_NOT_FOUND;
    if (error == EBADF)
        return B_NOT_SUPPORTED; // an O_PATH descriptor: a link or special file
    return status_from_errno(error);
}

status_t xattr_name(const char* name, std::string* xname) {
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;
    const size_t length = strlen(name);
    if (length + 5 > kMaxXattrName)
        return B_NAME_TOO_LONG;
    xname->reserve(length + 5);
    xname->assign("user.");
    xname->append(name, length);
    return B_OK;
}

// One xattr value as stored, parsed.
struct Value {
    bool foreign = false;
    bool overflow = false;
    bool legacy = false; // an overflow link whose store file is the bare value
    type_code type = B_RAW_TYPE;
    uint64 size = 0;
    std::string id;                    // hex, for overflow values
    const uint8* inlineData = nullptr; // into the raw bytes, for inline values
};

// The xattr calls on a descriptor, and on a path without following links.
struct DescriptorNode {
    int fd;
    ssize_t Get(const char* xname, void* buffer, size_t size) const {
        return fgetxattr(fd, xname, buffer, size);
    }
    ssize_t List(char* buffer, size_t size) const { return flistxattr(fd, buffer, size); }
};

struct PathNode {
    const char* path;
    ssize_t Get(const char* xname, void* buffer, size_t size) const {
        return lgetxattr(path, xname, buffer, size);
    }
    ssize_t List(char* buffer, size_t size) const { return llistxattr(path, buffer, size); }
};

// Raw xattr bytes: on the stack when small, else on the heap.
class RawValue {
public:
    // B_OK, or the status (B_ENTRY_NOT_FOUND when there is no such xattr).
    template <typename Node> status_t Load(const Node& node, const std::string& xname) {
        ssize_t length = node.Get(xname.c_str(), fStack.data(), fStack.size());
        if (length >= 0) {
            fData = fStack.data();
            fLength = static_cast<size_t>(length);
            return B_OK;
        }
        // The value may grow again between asking its size and reading it.
        for (int attempt = 0; attempt < 4 && errno == ERANGE; ++attempt) {
            const ssize_t needed = node.Get(xname.c_str(), nullptr, 0);
            if (needed < 0)
                break;
            fHeap.resize(static_cast<size_t>(needed) + 1);
            length = node.Get(xname.c_str(), fHeap.data(), fHeap.size());
            if (length >= 0) {
                fData = fHeap.data();
                fLength = static_cast<size_t>(length);
                return B_OK;
            }
        }
        return xattr_status(errno);
    }

    const uint8* Data() const { return fData; }
    size_t Length() const { return fLength; }

private:
    std::array<uint8, kStackValue> fStack;
    std::vector<uint8> fHeap;
    const uint8* fData = nullptr;
    size_t fLength = 0;
};

bool is_text(const uint8* data, size_t length) {
    if (length > 0 && data[length - 1] == 0)
        --length;
    size_t i = 0;
    while (i < length) {
        const uint8 c = data[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            if (c == 0x7F)
                return false;
            ++i;
            continue;
        }
        size_t extra;
        if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string hex_id(const uint8* raw) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id(kIdSize * 2, '0');
    for (size_t i = 0; i < kIdSize; ++i) {
        id[2 * i] = kDigits[raw[i] >> 4];
        id[2 * i + 1] = kDigits[raw[i] & 0x0F];
    }
    return id;
}

bool parse_id(const std::string& id, uint8* raw) {
    if (id.size() != kIdSize * 2)
        return false;
    for (size_t i = 0; i < kIdSize * 2; ++i) {
        const char c = id[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        if (i % 2 == 0)
            raw[i / 2] = static_cast<uint8>(digit << 4);
        else
            raw[i / 2] |= static_cast<uint8>(digit);
    }
    return true;
}

Value parse_value(const uint8* data, size_t length) {
    Value value;
    if (length >= kHeaderSize && memcmp(data, kMagic, 4) == 0 &&
        (data[4] == kVersion || data[4] == kOwnedVersion)) {
        value.type = get32(data + 8);
        if ((data[5] & kFlagOverflow) != 0) {
            if (length == kLinkSize) {
                value.overflow = true;
                value.legacy = data[4] == kVersion;
                value.size = get64(data + kHeaderSize);
                value.id = hex_id(data + kHeaderSize + 8);
                return value;
            }
            // A damaged link: treat the bytes as foreign rather than guess.
        } else {
            value.size = length - kHeaderSize;
            value.inlineData = data + kHeaderSize;
            return value;
        }
    }
    value.foreign = true;
    value.size = length;
    value.inlineData = data;
    value.type = is_text(data, length) ? B_STRING_TYPE : B_RAW_TYPE;
    return value;
}

std::string store_file(const std::string& id) {
    return join_path(AttributeStore::StoreFolder(), id);
}

void sweep_soon();

// Which node a store file belongs to. The birth time (where the file system
// keeps one) tells a node from a later one that reuses its inode number.
struct Identity {
    uint64 device = 0;
    uint64 inode = 0;
    int64 birthSeconds = 0;
    uint32 birthNanoseconds = 0;
    bool hasBirth = false;

    bool operator==(const Identity&) const = default;
};

bool identity_at(int dirfd, const char* path, int flags, Identity* identity) {
    struct statx sx;
    if (statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &sx) != 0)
        return false;
    identity->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    identity->inode = sx.stx_ino;
    identity->hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    identity->birthSeconds = identity->hasBirth ? sx.stx_btime.tv_sec : 0;
    identity->birthNanoseconds = identity->hasBirth ? sx.stx_btime.tv_nsec : 0;
    return true;
}

bool identity_of(int fd, Identity* identity) {
    return identity_at(fd, "", AT_EMPTY_PATH, identity);
}

bool identity_of(const char* path, Identity* identity) {
    return identity_at(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, identity);
}

// The owner record at the head of a store file.
struct StoreHeader {
    Identity owner;
    std::string ownerPath; // empty when unknown
    uint64 size = 0;
    uint32 handleType = 0;
    std::vector<uint8> handle; // the owner's file handle; empty when unknown

    uint64 ValueOffset() const { return kStoreHeaderSize + ownerPath.size(); }

    std::vector<uint8> Encode() const {
        std::vector<uint8> out(kStoreHeaderSize, 0);
        memcpy(out.data(), kStoreMagic, 4);
        out[4] = kStoreVersion;
        out[5] = owner.hasBirth ? kStoreHasBirth : 0;
        put64(out.data() + 8, owner.device);
        put64(out.data() + 16, owner.inode);
        put64(out.data() + 24, static_cast<uint64>(owner.birthSeconds));
        put32(out.data() + 32, owner.birthNanoseconds);
        put32(out.data() + 36, static_cast<uint32>(ownerPath.size()));
        put64(out.data() + 40, size);
        put32(out.data() + 48, handleType);
        put32(out.data() + 52, static_cast<uint32>(handle.size()));
        memcpy(out.data() + 56, handle.data(), handle.size());
        out.insert(out.end(), ownerPath.begin(), ownerPath.end());
        return out;
    }

    // False when the file does not start with a sound header.
    bool Read(int fd, uint64 fileSize) {
        uint8 raw[kStoreHeaderSize];
        if (fileSize < kStoreHeaderSize ||
            pread(fd, raw, sizeof(raw), 0) != static_cast<ssize_t>(sizeof(raw)))
            return false;
        if (memcmp(raw, kStoreMagic, 4) != 0 || raw[4] != kStoreVersion)
            return false;
        const uint32 pathLength = get32(raw + 36);
        const uint32 handleLength = get32(raw + 52);
        if (pathLength > kMaxOwnerPath || handleLength > kMaxHandle)
            return false;
        owner.hasBirth = (raw[5] & kStoreHasBirth) != 0;
        owner.device = get64(raw + 8);
        owner.inode = get64(raw + 16);
        owner.birthSeconds = static_cast<int64>(get64(raw + 24));
        owner.birthNanoseconds = get32(raw + 32);
        size = get64(raw + 40);
        handleType = get32(raw + 48);
        handle.assign(raw + 56, raw + 56 + handleLength);
        ownerPath.resize(pathLength);
        if (pathLength > 0 && pread(fd, ownerPath.data(), pathLength, kStoreHeaderSize) !=
                                  static_cast<ssize_t>(pathLength))
            return false;
        return true;
    }
};

// Room for a file handle of any file system we keep handles of.
struct HandleBuffer {
    alignas(struct file_handle) uint8 bytes[sizeof(struct file_handle) + kMaxHandle];
    struct file_handle* Get() {
        return reinterpret_cast<struct file_handle*>(bytes);
    }
};

// The header for a value the node on fd is about to own.
status_t header_for(int fd, uint64 size, StoreHeader* header) {
    if (!identity_of(fd, &header->owner))
        return status_from_errno(errno);
    header->size = size;
    char path[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(proc.c_str(), path, sizeof(path));
    if (length > 0 && length < static_cast<ssize_t>(sizeof(path)) && path[0] == '/')
        header->ownerPath.assign(path, static_cast<size_t>(length));
    HandleBuffer buffer;
    struct file_handle* handle = buffer.Get();
    handle->handle_bytes = kMaxHandle;
    int mount = 0;
    if (name_to_handle_at(fd, "", handle, &mount, AT_EMPTY_PATH) == 0 &&
        handle->handle_bytes <= kMaxHandle) {
        header->handleType = static_cast<uint32>(handle->handle_type);
        header->handle.assign(handle->f_handle, handle->f_handle + handle->handle_bytes);
    }
    return B_OK;
}

// A store file opened for a link and checked against it: the link's size
// counts only when the file holds exactly that many bytes of value.
class OpenStore {
public:
    OpenStore() = default;
    OpenStore(const OpenStore&) = delete;
    OpenStore& operator=(const OpenStore&) = delete;
    ~OpenStore() {
        if (fFd >= 0)
            close(fFd);
    }

    status_t Open(const Value& value) {
        sweep_soon();
        uint8 raw[kIdSize];
        if (!parse_id(value.id, raw))
            return B_BAD_DATA;
        fFd = open(store_file(value.id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fFd < 0)
            return errno == ENOENT ? B_ENTRY_NOT_FOUND : status_from_errno(errno);
        struct stat st;
        if (fstat(fFd, &st) != 0)
            return status_from_errno(errno);
        const uint64 fileSize = static_cast<uint64>(st.st_size);
        if (!S_ISREG(st.st_mode))
            return B_BAD_DATA;
        if (value.legacy)
            return fileSize == value.size ? B_OK : B_BAD_DATA;
        if (!fHeader.Read(fFd, fileSize) || fHeader.size != value.size ||
            fileSize < fHeader.ValueOffset() || fileSize - fHeader.ValueOffset() != value.size)
            return B_BAD_DATA; // the store file does not hold what the link says
        fOwned = true;
        fValueOffset = fHeader.ValueOffset();
        return B_OK;
    }

    // Whether the node with this identity owns the value.
    bool OwnedBy(const Identity& identity) const { return fOwned && fHeader.owner == identity; }

    // Reads up to length bytes of the value from offset.
    ssize_t Read(uint64 size, off_t offset, void* buffer, size_t length) const {
        if (static_cast<uint64>(offset) >= size)
            return 0;
        const size_t wanted =
            static_cast<size_t>(std::min<uint64>(length, size - static_cast<uint64>(offset)));
        const off_t start = static_cast<off_t>(fValueOffset) + offset;
        size_t done = 0;
        while (done < wanted) {
            const ssize_t got = pread(fFd, static_cast<uint8*>(buffer) + done, wanted - done,
                                      start + static_cast<off_t>(done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return status_from_errno(errno);
            }
            if (got == 0)
                break;
            done += static_cast<size_t>(got);
        }
        return static_cast<ssize_t>(done);
    }

private:
    int fFd = -1;
    bool fOwned = false;
    StoreHeader fHeader;
    uint64 fValueOffset = 0;
};

// Reads up to length bytes of an overflow value from offset.
ssize_t read_store(const Value& value, off_t offset, void* buffer, size_t length) {
    OpenStore store;
    if (const status_t status = store.Open(value); status != B_OK)
        return status;
    return store.Read(value.size, offset, buffer, length);
}

// Whether the node with this identity owns the overflow value, so that it
// may drop it. An outside copy carries the same link but is another node.
bool owns(const Identity& identity, const Value& value) {
    if (!value.overflow || value.legacy)
        return false;
    OpenStore store;
    return store.Open(value) == B_OK && store.OwnedBy(identity);
}

bool owns(int fd, const Value& value) {
    Identity identity;
    return value.overflow && identity_of(fd, &identity) && owns(identity, value);
}

// The whole current value (for a patch at an offset); B_ENTRY_NOT_FOUND when
// there is none.
status_t load_whole(const Value& value, std::vector<uint8>* data) {
    if (!value.overflow) {
        data->assign(value.inlineData, value.inlineData + value.size);
        return B_OK;
    }
    if (value.size > kMaxValueSize)
        return B_NO_MEMORY;
    OpenStore store;
    if (const status_t status = store.Open(value); status != B_OK)
        return status;
    data->resize(static_cast<size_t>(value.size));
    const ssize_t got = store.Read(value.size, 0, data->data(), data->size());
    if (got < 0)
        return static_cast<status_t>(got);
    if (static_cast<uint64>(got) != value.size)
        return B_IO_ERROR;
    return B_OK;
}

void put_header(uint8* out, type_code type, uint8 flags, uint8 version = kVersion) {
    memcpy(out, kMagic, 4);
    out[4] = version;
    out[5] = flags;
    out[6] = 0;
    out[7] = 0;
    put32(out + 8, type);
}

// Writes a new store file owned by the node on owner; its id goes to *id.
status_t write_store(int owner, const uint8* data, size_t length, std::string* id) {
    StoreHeader header;
    status_t status = header_for(owner, length, &header);
    if (status != B_OK)
        return status;
    const std::vector<uint8> head = header.Encode();
    const std::string folder = AttributeStore::StoreFolder();
    status = create_directory(folder.c_str(), 0700);
    if (status != B_OK)
        return status;
    uint8 raw[kIdSize];
    size_t filled = 0;
    while (filled < kIdSize) {
        const ssize_t got = getrandom(raw + filled, kIdSize - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return status_from_errno(errno);
        }
        filled += static_cast<size_t>(got);
    }
    *id = hex_id(raw);
    const std::string final = join_path(folder, *id);
    const std::string temporary = join_path(folder, ".tmp-" + *id);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return status_from_errno(errno);
    status = write_fully(fd, head.data(), head.size());
    if (status == B_OK)
        status = write_fully(fd, data, length);
    if (close(fd) != 0 && status == B_OK)
        status = status_from_errno(errno);
    if (status == B_OK && rename(temporary.c_str(), final.c_str()) != 0)
        status = status_from_errno(errno);
    if (status != B_OK)
        unlink(temporary.c_str());
    return status;
}

void drop_store(const std::string& id) {
    uint8 raw[kIdSize];
    if (parse_id(id, raw))
        unlink(store_file(id).c_str());
}

// Sets the xattr to the value, inline when the file system takes it.
status_t store_value(int fd, const std::string& xname, type_code type, const uint8* data,
                     size_t length) {
    if (length + kHeaderSize <= AttributeStore::kMaxInlineValue) {
        std::vector<uint8> encoded(kHeaderSize + length);
        put_header(encoded.data(), type, 0);
        if (length > 0)
            memcpy(encoded.data() + kHeaderSize, data, length);
        if (fsetxattr(fd, xname.c_str(), encoded.data(), encoded.size(), 0) == 0)
            return B_OK;
        if (errno != E2BIG && errno != ENOSPC && errno != ERANGE)
            return xattr_status(errno);
    }
    std::string id;
    status_t status = write_store(fd, data, length, &id);
    if (status != B_OK)
        return status;
    uint8 link[kLinkSize];
    put_header(link, type, kFlagOverflow, kOwnedVersion);
    put64(link + kHeaderSize, length);
    uint8 raw[kIdSize];
    parse_id(id, raw);
    memcpy(link + kHeaderSize + 8, raw, kIdSize);
    if (fsetxattr(fd, xname.c_str(), link, sizeof(link), 0) != 0) {
        status = xattr_status(errno);
        drop_store(id);
        return status;
    }
    return B_OK;
}

// One attribute as stored: its xattr name, raw bytes and parsed value. The
// value points into the bytes, so this stays where it is.
struct StoredAttribute {
    StoredAttribute() = default;
    StoredAttribute(const StoredAttribute&) = delete;
    StoredAttribute& operator=(const StoredAttribute&) = delete;

    // B_ENTRY_NOT_FOUND when the node has no such attribute.
    status_t Load(int fd, const char* name) {
        status_t status = xattr_name(name, &xname);
        if (status != B_OK)
            return status;
        status = raw.Load(DescriptorNode{fd}, xname);
        if (status == B_OK)
            value = parse_value(raw.Data(), raw.Length());
        return status;
    }

    std::string xname;
    RawValue raw;
    Value value;
};

// Appends the names of the node's user xattrs, without the prefix.
template <typename Node>
status_t list_user_names(const Node& node, std::vector<std::string>* names) {
    std::vector<char> buffer(4096);
    ssize_t length;
    for (int attempt = 0;; ++attempt) {
        length = node.List(buffer.data(), buffer.size());
        if (length >= 0)
            break;
        if (errno != ERANGE || attempt >= 4)
            return xattr_status(errno);
        const ssize_t needed = node.List(nullptr, 0);
        if (needed < 0)
            return xattr_status(errno);
        buffer.resize(static_cast<size_t>(needed) + 1);
    }
    const char* p = buffer.data();
    const char* end = p + length;
    while (p < end) {
        const size_t entry = strnlen(p, static_cast<size_t>(end - p));
        if (entry > 5 && strncmp(p, "user.", 5) == 0)
            names->emplace_back(p + 5, entry - 5);
        p += entry + 1;
    }
    return B_OK;
}

// Calls visit(id) for every overflow link the node carries; false when its
// attributes cannot be listed.
template <typename Node, typename Visit> bool visit_links(const Node& node, Visit visit) {
    std::vector<std::string> names;
    if (list_user_names(node, &names) != B_OK)
        return false;
    for (const std::string& name : names) {
        RawValue raw;
        if (raw.Load(node, "user." + name) != B_OK)
            continue;
        const Value value = parse_value(raw.Data(), raw.Length());
        if (value.overflow)
            visit(value);
    }
    return true;
}

template <typename Node>
void collect_owned_values(const Node& node, const Identity& identity,
                          std::vector<std::string>* ids) {
    visit_links(node, [&](const Value& value) {
        if (owns(identity, value))
            ids->push_back(value.id);
    });
}

// #pragma mark - sweep

// What a sweep learns of a store file's owner.
enum class OwnerState { kLinks, kUnlinked, kUnknown };

// Whether ESTALE from opening a handle on this file system proves the node
// gone. Local disk file systems look the inode up and check its generation;
// others (FUSE, network file systems) may answer ESTALE for a node they only
// forgot.
bool stale_means_gone(int mount) {
    struct statfs fs;
    if (fstatfs(mount, &fs) != 0)
        return false;
    constexpr unsigned long kExt = 0xEF53;
    constexpr unsigned long kXfs = 0x58465342;
    constexpr unsigned long kBtrfs = 0x9123683E;
    constexpr unsigned long kF2fs = 0xF2F52010;
    constexpr unsigned long kTmpfs = 0x01021994;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    return type == kExt || type == kXfs || type == kBtrfs || type == kF2fs || type == kTmpfs;
}

// Opens the owner through its file handle; *gone when the file system says
// the node no longer exists. Opening by handle needs privileges most users
// lack: then the owner stays unknown.
int open_by_handle(const StoreHeader& header, bool* gone) {
    *gone = false;
    // Any folder on the owner's file system names it for the kernel.
    int mount = -1;
    std::string folder = header.ownerPath;
    while (mount < 0 && folder.size() > 1) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            break;
        folder.resize(slash == 0 ? 1 : slash);
        struct stat st;
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            static_cast<uint64>(st.st_dev) == header.owner.device)
            mount = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (mount < 0)
        return -1;
    HandleBuffer buffer;
    struct file_handle* handle = buffer.Get();
    handle->handle_bytes = static_cast<unsigned int>(header.handle.size());
    handle->handle_type = static_cast<int>(header.handleType);
    memcpy(handle->f_handle, header.handle.data(), header.handle.size());
    const int fd = open_by_handle_at(mount, handle, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    *gone = fd < 0 && errno == ESTALE && stale_means_gone(mount);
    close(mount);
    return fd;
}

// Whether the store file's owner still links to it. Only a node with the
// owner's identity counts; when it cannot be reached (moved, or removed and
// not provably so), the answer is unknown.
OwnerState owner_state(const std::string& id, const StoreHeader& header) {
    int fd = -1;
    Identity found;
    if (!header.ownerPath.empty() && identity_of(header.ownerPath.c_str(), &found) &&
        found == header.owner)
        fd = open(header.ownerPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && !header.handle.empty()) {
        bool gone = false;
        fd = open_by_handle(header, &gone);
        if (gone)
            return OwnerState::kUnlinked;
    }
    if (fd < 0)
        return OwnerState::kUnknown;
    OwnerState state = OwnerState::kUnknown;
    if (identity_of(fd, &found) && found == header.owner) {
        bool links = false;
        if (visit_links(DescriptorNode{fd},
                        [&](const Value& value) { links = links || value.id == id; }))
            state = links ? OwnerState::kLinks : OwnerState::kUnlinked;
    }
    close(fd);
    return state;
}

void sweep_store(const std::string& folder) {
    const int dirfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0)
        return;
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(fcntl(dirfd, F_DUPFD_CLOEXEC, 0))) {
        while (const struct dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
    }
    const time_t now = time(nullptr);
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const time_t age = now - st.st_mtime;
        if (name.starts_with(".tmp-")) {
            if (age > kTemporaryMaxAge)
                unlinkat(dirfd, name.c_str(), 0);
            continue;
        }
        uint8 raw[kIdSize];
        if (!parse_id(name, raw) || age < kSweepMinAge)
            continue;
        const int fd = openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        StoreHeader header;
        const bool owned = header.Read(fd, static_cast<uint64>(st.st_size));
        close(fd);
        // A bare value from before store files named their owner stays.
        if (owned && owner_state(name, header) == OwnerState::kUnlinked)
            unlinkat(dirfd, name.c_str(), 0);
    }
    close(dirfd);
}

void lower_priority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    constexpr int kWhoThread = 1; // IOPRIO_WHO_PROCESS; id 0 is the calling thread
    constexpr int kClassIdle = 3;
    constexpr int kClassShift = 13;
    syscall(SYS_ioprio_set, kWhoThread, 0, kClassIdle << kClassShift);
}

// Starts the sweep on a thread of its own at idle priority, once per run and
// once a day at most (a stamp beside the store folder says when it last ran).
// The thread touches nothing shared, so it may still run when the process
// ends.
void sweep_soon() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string folder = AttributeStore::StoreFolder();
        try {
            std::thread([folder = std::move(folder)] {
                lower_priority();
                const std::string stamp = folder + ".swept";
                const time_t now = time(nullptr);
                struct stat st;
                if (stat(stamp.c_str(), &st) == 0 && st.st_mtime <= now &&
                    now - st.st_mtime < kSweepInterval)
                    return;
                if (stat(folder.c_str(), &st) != 0)
                    return;
                const int fd = open(stamp.c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd >= 0) {
                    futimens(fd, nullptr);
                    close(fd);
                }
                sweep_store(folder);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the next run sweeps.
        }
    });
}

} // namespace

std::string AttributeStore::StoreFolder() {
    char path[B_PATH_NAME_LENGTH];
    if (find_directory(B_USER_DATA_DIRECTORY, -1, false, path, sizeof(path)) != B_OK)
        return "/nonexistent/corvane/attributes";
    return join_path(path, "attributes");
}

ssize_t AttributeStore::Read(int fd, const char* name, off_t offset, void* buffer, size_t length) {
    if (offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    StoredAttribute stored;
    if (const status_t status = stored.Load(fd, name); status != B_OK)
        return status;
    const Value& value = stored.value;
    if (value.overflow)
        return read_store(value, offset, buffer, length);
    if (static_cast<uint64>(offset) >= value.size)
        return 0;
    const size_t count =
        static_cast<size_t>(std::min<uint64>(length, value.size - static_cast<uint64>(offset)));
    memcpy(buffer, value.inlineData + offset, count);
    return static_cast<ssize_t>(count);
}

ssize_t AttributeStore::Write(int fd, const char* name, type_code type, off_t offset,
                              const void* buffer, size_t length) {
    if (offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    if (length > kMaxValueSize || static_cast<uint64>(offset) > kMaxValueSize - length)
        return B_BAD_VALUE;
    StoredAttribute old;
    status_t status = old.Load(fd, name);
    if (status != B_OK && status != B_ENTRY_NOT_FOUND)
        return status;
    const bool existed = status == B_OK;
    // An outside copy carries the original's link: it writes a value of its
    // own and leaves the original's store file alone.
    const bool ownedOld = existed && owns(fd, old.value);

    const uint8* data = static_cast<const uint8*>(buffer);
    std::vector<uint8> patched;
    size_t total = length;
    if (offset > 0) {
        if (existed) {
            status = load_whole(old.value, &patched);
            if (status != B_OK)
                return status;
        }
        const size_t end = static_cast<size_t>(offset) + length;
        if (patched.size() < end)
            patched.resize(end, 0);
        if (length > 0)
            memcpy(patched.data() + offset, buffer, length);
        data = patched.data();
        total = patched.size();
    }

    status = store_value(fd, old.xname, type, data, total);
    if (status != B_OK)
        return status;
    if (ownedOld)
        drop_store(old.value.id);
    return static_cast<ssize_t>(length);
}

status_t AttributeStore::Remove(int fd, const char* name) {
    StoredAttribute stored;
    if (const status_t status = stored.Load(fd, name); status != B_OK)
        return status;
    const bool owned = owns(fd, stored.value);
    if (fremovexattr(fd, stored.xname.c_str()) != 0)
        return xattr_status(errno);
    if (owned)
        drop_store(stored.value.id);
    return B_OK;
}

status_t AttributeStore::Rename(int fd, const char* oldName, const char* newName) {
    std::string oldX;
    std::string newX;
    status_t status = xattr_name(oldName, &oldX);
    if (status == B_OK)
        status = xattr_name(newName, &newX);
    if (status != B_OK)
        return status;
    RawValue raw;
    status = raw.Load(DescriptorNode{fd}, oldX);
    if (status != B_OK)
        return status;
    if (oldX == newX)
        return B_OK;
    RawValue replaced;
    const bool hadTarget = replaced.Load(DescriptorNode{fd}, newX) == B_OK;
    Value replacedValue;
    if (hadTarget)
        replacedValue = parse_value(replaced.Data(), replaced.Length());
    const bool ownedReplaced = hadTarget && owns(fd, replacedValue);

    // The raw bytes move as they are: an overflow link keeps its store file.
    if (fsetxattr(fd, newX.c_str(), raw.Data(), raw.Length(), 0) != 0)
        return xattr_status(errno);
    if (fremovexattr(fd, oldX.c_str()) != 0) {
        status = xattr_status(errno);
        fremovexattr(fd, newX.c_str());
        return status;
    }
    if (ownedReplaced)
        drop_store(replacedValue.id);
    return B_OK;
}

status_t AttributeStore::Stat(int fd, const char* name, attr_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    StoredAttribute stored;
    if (const status_t status = stored.Load(fd, name); status != B_OK)
        return status;
    if (stored.value.overflow) {
        // A link's size counts only when its store file holds that much.
        OpenStore store;
        if (const status_t status = store.Open(stored.value); status != B_OK)
            return status;
    }
    info->type = stored.value.type;
    info->size = static_cast<off_t>(stored.value.size);
    return B_OK;
}

status_t AttributeStore::List(int fd, std::vector<std::string>* names) {
    names->clear();
    return list_user_names(DescriptorNode{fd}, names);
}

void AttributeStore::CollectOwnedValues(int fd, std::vector<std::string>* ids) {
    Identity identity;
    if (identity_of(fd, &identity))
        collect_owned_values(DescriptorNode{fd}, identity, ids);
}

void AttributeStore::CollectOwnedValues(const char* path, std::vector<std::string>* ids) {
    Identity identity;
    if (identity_of(path, &identity))
        collect_owned_values(PathNode{path}, identity, ids);
}

void AttributeStore::DropOverflowValues(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        drop_store(id);
}

void AttributeStore::SweepOrphans() {
    sweep_store(StoreFolder());
}

} // namespace BPrivate

// #pragma mark - descriptor calls

ssize_t fs_read_attr(int fd, const char* attribute, uint32, off_t pos, void* buffer,
                     size_t readBytes) {
    return BPrivate::AttributeStore::Read(fd, attribute, pos, buffer, readBytes);
}

ssize_t fs_write_attr(int fd, const char* attribute, uint32 type, off_t pos, const void* buffer,
                      size_t writeBytes) {
    return BPrivate::AttributeStore::Write(fd, attribute, type, pos, buffer, writeBytes);
}

status_t fs_remove_attr(int fd, const char* attribute) {
    return BPrivate::AttributeStore::Remove(fd, attribute);
}

status_t fs_stat_attr(int fd, const char* attribute, attr_info* attrInfo) {
    return BPrivate::AttributeStore::Stat(fd, attribute, attrInfo);
}
