#include <CopyFile.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FileIO.h>
#include <KAttributeLoss.h>
#include <KCopyControl.h>
#include <KFeedBack.h>
#include <Node.h>
#include <SymLink.h>
#include <fs_attr.h>
#include <fs_info.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

// 524288 is 64 times the shrink step, so CopyBuffer::Init tries 64 sizes, the last being 8192
// bytes, before it gives up.
constexpr size_t kDefaultBufferSize = 524288;
constexpr size_t kBufferShrinkStep = 8192;
// Values up to this size sit beside the inode (an ext4 xattr block, a bfs
// small-data area); larger ones take blocks of their own.
constexpr off_t kSmallAttributeLimit = 1024;
// Blocks that must stay free on the target. A copy needing 100 blocks passes the preflight with
// 228 free and fails with 227.
constexpr off_t kReservedBlocks = 128;

// The memory a copy works through: the caller's, or its own.
class CopyBuffer {
public:
    CopyBuffer(void* buffer, size_t size) : fData(static_cast<char*>(buffer)), fSize(size) {}

    // A caller's buffer of size 0 is refused because a read of zero bytes would look like the end
    // of the file. Without a caller's buffer, smaller and smaller blocks are tried until one can
    // be had.
    status_t Init() {
        if (fData != nullptr)
            return fSize == 0 ? B_BAD_VALUE : B_OK;
        for (size_t size = kDefaultBufferSize; size > 0;
             size = size > kBufferShrinkStep ? size - kBufferShrinkStep : 0) {
            fOwned.reset(new (std::nothrow) char[size]);
            if (fOwned) {
                fData = fOwned.get();
                fSize = size;
                return B_OK;
            }
        }
        return B_NO_MEMORY;
    }

    char* Data() const { return fData; }
    size_t Size() const { return fSize; }

private:
    // Stays empty when the caller supplied the memory, so the destructor does not free that.
    std::unique_ptr<char[]> fOwned;
    char* fData;
    size_t fSize;
};

// Builds a dot, the name cut to at most 160 bytes, and a 14-byte suffix with eight random hex
// digits: 175 bytes at most. The caller must still handle a name that is already taken.
std::string TemporaryName(const char* name) {
    thread_local std::minstd_rand random{std::random_device{}()};
    std::string kept(name);
    if (kept.size() > 160) {
        size_t cut = 160;
        // Steps back over UTF-8 continuation bytes so that no character is split. If a three-byte
        // character starts at byte 159, byte 160 is a continuation, the cut moves to 159 and the
        // whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
            --cut;
        kept.resize(cut);
    }
    char suffix[24];
    snprintf(suffix, sizeof(suffix), ".%08x.part", static_cast<unsigned>(random()));
    return "." + kept + suffix;
}

// Removes a temporary entry unless it was renamed into place.
class TemporaryEntry {
public:
    ~TemporaryEntry() {
        if (fArmed) {
            // Does not follow links, so a temporary link is removed itself and its target is left
            // alone.
            BEntry entry(&fRef, false);
            if (entry.InitCheck() == B_OK)
                entry.Remove();
        }
    }
    void Arm(const entry_ref& ref) {
        fRef = ref;
        fArmed = true;
    }
    void Disarm() { fArmed = false; }
    const entry_ref& Ref() const { return fRef; }

private:
    entry_ref fRef;
    bool fArmed = false;
};

// Recreates the link with the same text, so a relative link is resolved from its new folder. The
// status goes back unchanged because CopyFile retries on B_FILE_EXISTS.
status_t CopyLink(const entry_ref& source, BDirectory& folder, const char* tempName) {
    std::string text;
    const status_t status = read_link_text(source, &text);
    if (status != B_OK)
        return status;
    BSymLink made;
    return folder.CreateSymLink(tempName, text.c_str(), &made);
}

} // namespace

off_t preflight_file_size(const entry_ref& source, const fs_info& targetInfo) {
    BNode node(&source);
    status_t status = node.InitCheck();
    if (status != B_OK)
        return status;
    struct stat st {};
    status = node.GetStat(&st);
    if (status != B_OK)
        return status;
    const off_t blockSize = targetInfo.block_size > 0 ? targetInfo.block_size : 4096;
    auto blocksFor = [blockSize](off_t bytes) { return (bytes + blockSize - 1) / blockSize; };
    off_t blocks = blocksFor(st.st_size);
    char name[B_ATTR_NAME_LENGTH];
    while (node.GetNextAttrName(name) == B_OK) {
        // A value claiming more than any value has is never copied, so it
        // takes no room on the target.
        attr_info info{};
        if (node.GetAttrInfo(name, &info) == B_OK && info.size > kSmallAttributeLimit &&
            info.size <= kMaxAttributeValue)
            blocks += blocksFor(info.size);
    }
    return blocks;
}

status_t copy_data(const entry_ref& source, const entry_ref& target, KFeedBack* feedback,
                   void* buffer, size_t size) {
    CopyBuffer memory(buffer, size);
    status_t status = memory.Init();
    if (status != B_OK)
        return status;
    BFile in(&source, B_READ_ONLY);
    if ((status = in.InitCheck()) != B_OK)
        return status;
    // CopyFile has already created its temporary file by now, so the flags must accept an existing
    // file, which is emptied.
    BFile out(&target, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if ((status = out.InitCheck()) != B_OK)
        return status;
    off_t sourceSize = 0;
    if (in.GetSize(&sourceSize) == B_OK && sourceSize > 0)
        out.SetSize(sourceSize); // reserving is a hint; the writes report a full disk
    out.Seek(0, SEEK_SET);
    off_t written = 0;
    for (;;) {
        const ssize_t got = in.Read(memory.Data(), memory.Size());
        if (got < 0)
            return static_cast<status_t>(got);
        if (got == 0)
            break;
        // Progress counts bytes read and is reported before they are written.
        if (feedback != nullptr)
            feedback->JobProgress(got);
        if ((status = write_all(out, memory.Data(), static_cast<size_t>(got))) != B_OK)
            return status;
        // Compared with the reserved size at the end. If 1000 bytes were reserved and 600 arrived,
        // the file is cut to 600, or else the rest would remain as filler.
        written += got;
    }
    // The source may have shrunk since its size was read.
    return written != sourceSize ? out.SetSize(written) : B_OK;
}

status_t copy_attributes(const entry_ref& source, const entry_ref& target, void* buffer,
                         size_t size, bool /*create_indices*/, KAttributeLoss* lost) {
    BNode in(&source);
    status_t status = in.InitCheck();
    if (status != B_OK)
        return status;
    BNode out(&target);
    if ((status = out.InitCheck()) != B_OK)
        return status;
    CopyBuffer memory(buffer, size);
    if ((status = memory.Init()) != B_OK)
        return status;
    if ((status = in.Lock()) != B_OK)
        return status;
    char name[B_ATTR_NAME_LENGTH];
    status_t result = B_OK;
    status_t listed;
    while ((listed = in.GetNextAttrName(name)) == B_OK) {
        attr_info info{};
        status_t read = in.GetAttrInfo(name, &info);
        if (read == B_OK && (info.size < 0 || info.size > kMaxAttributeValue))
            read = B_BAD_DATA; // no value is that large
        ssize_t put = 0;
        if (read == B_OK && info.size == 0)
            put = out.WriteAttr(name, info.type, 0, memory.Data(), 0);
        for (off_t offset = 0; read == B_OK && put >= 0 && offset < info.size;) {
            const size_t piece =
                static_cast<size_t>(std::min<off_t>(info.size - offset, memory.Size()));
            const ssize_t got = in.ReadAttr(name, info.type, offset, memory.Data(), piece);
            if (got < 1) {
                // The value ends before its size: it is not copied in part.
                read = got < 0 ? static_cast<status_t>(got) : B_BAD_DATA;
                if (offset > 0)
                    out.RemoveAttr(name);
                break;
            }
            put = out.WriteAttr(name, info.type, offset, memory.Data(), static_cast<size_t>(got));
            offset += got;
        }
        if (put == B_NOT_SUPPORTED && lost != nullptr) {
            // A target volume without attributes keeps none of the rest.
            lost->NotSupported();
            break;
        }
        if (put < 0) {
            result = static_cast<status_t>(put);
            break;
        }
        if (read != B_OK) {
            if (lost == nullptr) {
                result = read;
                break;
            }
            lost->Unreadable(name, read);
        }
    }
    in.Unlock();
    if (result == B_OK && listed != B_OK && listed != B_ENTRY_NOT_FOUND) {
        if (lost == nullptr)
            result = listed;
        else if (listed != B_NOT_SUPPORTED) // a source volume without attributes loses none
            lost->Unlisted(listed);
    }
    return result;
}

status_t CopyFile(const entry_ref& source, const entry_ref& target, KFeedBack* feedback,
                  void* buffer, size_t size, bool create_indices, bool preflight,
                  KAttributeLoss* lost) {
    KAttributeLoss loss(source, target);
    if (source.device < 0 || target.device < 0 || !BPrivate::is_valid_leaf_name(target.name))
        return B_BAD_VALUE;
    if (buffer != nullptr && size == 0)
        return B_BAD_VALUE;
    if (preflight) {
        fs_info sourceInfo{};
        fs_info targetInfo{};
        status_t status = fs_stat_dev(source.device, &sourceInfo);
        if (status == B_OK)
            status = fs_stat_dev(target.device, &targetInfo);
        if (status != B_OK)
            return status;
        const off_t blocks = preflight_file_size(source, targetInfo);
        if (blocks < 0)
            return static_cast<status_t>(blocks);
        // A volume that counts no blocks at all (a RAM file system, some
        // network ones) tells nothing of its room; its writes will.
        if (targetInfo.total_blocks > 0 && targetInfo.free_blocks - kReservedBlocks < blocks)
            return B_DEVICE_FULL;
    }

    BEntry sourceEntry(&source, false);
    status_t status = sourceEntry.InitCheck();
    if (status != B_OK)
        return status;
    if (KCopyControl::CheckDistinct(source, target) != B_OK)
        return B_NOT_ALLOWED;
    std::string targetPath;
    if ((status = BPrivate::path_for_ref(target, &targetPath)) != B_OK)
        return status;
    const std::string folderPath =
        targetPath.rfind('/') == 0 ? "/" : targetPath.substr(0, targetPath.rfind('/'));
    BDirectory folder(folderPath.c_str());
    if ((status = folder.InitCheck()) != B_OK)
        return status;

    TemporaryEntry temporary;
    entry_ref tempRef;
    std::string tempName;
    const bool isLink = sourceEntry.IsSymLink();
    do {
        tempName = TemporaryName(target.name);
        if (isLink) {
            status = CopyLink(source, folder, tempName.c_str());
        } else {
            // Create the temporary file exclusively so that nothing at its
            // name (a link least of all) is written through.
            BFile created;
            status = created.SetTo(&folder, tempName.c_str(),
                                   B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        }
    } while (status == B_FILE_EXISTS);
    if (status != B_OK)
        return status;
    if ((status = BPrivate::ref_for_parent_path(folderPath.c_str(), tempName.c_str(), &tempRef)) !=
        B_OK)
        return status;
    temporary.Arm(tempRef);
    if (!isLink) {
        if ((status = copy_data(source, tempRef, feedback, buffer, size)) != B_OK)
            return status;
        if ((status = copy_attributes(source, tempRef, buffer, size, create_indices, &loss)) !=
            B_OK)
            return status;
        struct stat st {};
        if (sourceEntry.GetStat(&st) == B_OK) {
            BNode made(&tempRef);
            made.SetPermissions(st.st_mode & 0777);
        }
    }
    BEntry made(&tempRef, false);
    if ((status = made.InitCheck()) != B_OK)
        return status;
    if ((status = made.Rename(target.name, true)) != B_OK)
        return status;
    temporary.Disarm();
    if (!loss.Empty() && feedback != nullptr)
        feedback->AttributesLost(loss);
    if (lost != nullptr)
        *lost = loss;
    return B_OK;
}
