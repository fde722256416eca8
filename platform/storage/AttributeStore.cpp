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
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr uint8 kMagic[4] = {0xFE, 'C', 'v', 'A'};
constexpr uint8 kVersion = 1;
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
    if (length >= kHeaderSize && memcmp(data, kMagic, 4) == 0 && data[4] == kVersion) {
        value.type = get32(data + 8);
        if ((data[5] & kFlagOverflow) != 0) {
            if (length == kLinkSize) {
                value.overflow = true;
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

// Reads up to length bytes of an overflow value from offset.
ssize_t read_store(const Value& value, off_t offset, void* buffer, size_t length) {
    uint8 raw[kIdSize];
    if (!parse_id(value.id, raw))
        return B_BAD_DATA;
    const int fd = open(store_file(value.id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? B_ENTRY_NOT_FOUND : status_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || static_cast<uint64>(st.st_size) != value.size) {
        close(fd);
        return B_BAD_DATA; // the store file does not hold what the link says
    }
    if (static_cast<uint64>(offset) >= value.size) {
        close(fd);
        return 0;
    }
    const size_t wanted =
        static_cast<size_t>(std::min<uint64>(length, value.size - static_cast<uint64>(offset)));
    size_t done = 0;
    while (done < wanted) {
        const ssize_t got = pread(fd, static_cast<uint8*>(buffer) + done, wanted - done,
                                  offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const status_t status = status_from_errno(errno);
            close(fd);
            return status;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return static_cast<ssize_t>(done);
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
    data->resize(static_cast<size_t>(value.size));
    const ssize_t got = read_store(value, 0, data->data(), data->size());
    if (got < 0)
        return static_cast<status_t>(got);
    if (static_cast<uint64>(got) != value.size)
        return B_IO_ERROR;
    return B_OK;
}

void put_header(uint8* out, type_code type, uint8 flags) {
    memcpy(out, kMagic, 4);
    out[4] = kVersion;
    out[5] = flags;
    out[6] = 0;
    out[7] = 0;
    put32(out + 8, type);
}

// Writes a new store file; its id goes to *id.
status_t write_store(const uint8* data, size_t length, std::string* id) {
    const std::string folder = AttributeStore::StoreFolder();
    status_t status = create_directory(folder.c_str(), 0700);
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
    status_t status = write_store(data, length, &id);
    if (status != B_OK)
        return status;
    uint8 link[kLinkSize];
    put_header(link, type, kFlagOverflow);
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

template <typename Node>
void collect_overflow_ids(const Node& node, std::vector<std::string>* ids) {
    std::vector<std::string> names;
    if (list_user_names(node, &names) != B_OK)
        return;
    for (const std::string& name : names) {
        RawValue raw;
        if (raw.Load(node, "user." + name) != B_OK)
            continue;
        const Value value = parse_value(raw.Data(), raw.Length());
        if (value.overflow)
            ids->push_back(value.id);
    }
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
    if (existed && old.value.overflow)
        drop_store(old.value.id);
    return static_cast<ssize_t>(length);
}

status_t AttributeStore::Remove(int fd, const char* name) {
    StoredAttribute stored;
    if (const status_t status = stored.Load(fd, name); status != B_OK)
        return status;
    if (fremovexattr(fd, stored.xname.c_str()) != 0)
        return xattr_status(errno);
    if (stored.value.overflow)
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

    // The raw bytes move as they are: an overflow link keeps its store file.
    if (fsetxattr(fd, newX.c_str(), raw.Data(), raw.Length(), 0) != 0)
        return xattr_status(errno);
    if (fremovexattr(fd, oldX.c_str()) != 0) {
        status = xattr_status(errno);
        fremovexattr(fd, newX.c_str());
        return status;
    }
    if (hadTarget && replacedValue.overflow)
        drop_store(replacedValue.id);
    return B_OK;
}

status_t AttributeStore::Stat(int fd, const char* name, attr_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    StoredAttribute stored;
    if (const status_t status = stored.Load(fd, name); status != B_OK)
        return status;
    info->type = stored.value.type;
    info->size = static_cast<off_t>(stored.value.size);
    return B_OK;
}

status_t AttributeStore::List(int fd, std::vector<std::string>* names) {
    names->clear();
    return list_user_names(DescriptorNode{fd}, names);
}

void AttributeStore::CollectOverflowIds(int fd, std::vector<std::string>* ids) {
    collect_overflow_ids(DescriptorNode{fd}, ids);
}

void AttributeStore::CollectOverflowIds(const char* path, std::vector<std::string>* ids) {
    collect_overflow_ids(PathNode{path}, ids);
}

void AttributeStore::DropOverflowValues(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        drop_store(id);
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
