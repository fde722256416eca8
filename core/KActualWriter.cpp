#include <KActualWriter.h>

#include <Directory.h>
#include <Entry.h>
#include <FileIO.h>
#include <KActualReader.h>
#include <KBuffer.h>
#include <KPureEntry.h>
#include <Message.h>
#include <Node.h>
#include <SymLink.h>
#include <TypeConstants.h>
#include <private/storage/FileCopy.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kTemporaryNameTries = 64;
constexpr int64 kReserveThreshold = 65536;
// Room left in a leaf name for the prefix and suffix of the temporary name.
constexpr size_t kKeptNameBytes = 160;

// A hidden name in the target folder that tells a user whose copy it was.
std::string TemporaryName(const char* name) {
    static std::atomic<uint32> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    std::string kept(name != nullptr ? name : "");
    if (kept.size() > kKeptNameBytes) {
        size_t cut = kKeptNameBytes;
        // Never end in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
            --cut;
        kept.resize(cut);
    }
    char suffix[32];
    snprintf(suffix, sizeof(suffix), ".%08x%04x.part", static_cast<unsigned>(random()),
             static_cast<unsigned>(counter.fetch_add(1) & 0xffff));
    return "." + kept + suffix;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

} // namespace

KActualWriter::KActualWriter(entry_ref* ref)
    : KDataAccess(ref != nullptr ? *ref : entry_ref(), kFlags, 0, ByReference{}) {}

KActualWriter::KActualWriter(KPureEntry* entry)
    : KDataAccess(RefOf(entry), kFlags, 0, ByReference{}) {}

KActualWriter::~KActualWriter() {
    if (!fTempName.empty() || fFile.InitCheck() == B_OK)
        Discard();
}

status_t KActualWriter::Init() {
    return B_OK;
}

status_t KActualWriter::Open(off_t /*position*/) {
    Discard();
    fWritten = 0;
    fMakeLink = false;
    fLinkText.clear();

    const entry_ref* ref = Ref();
    fLoss.Reset(Dual() != nullptr ? *Dual()->Ref() : entry_ref(), *ref);
    if (ref->device < 0 || !BPrivate::is_valid_leaf_name(ref->name))
        return B_BAD_VALUE;
    std::string path;
    status_t status = BPrivate::path_for_ref(*ref, &path);
    if (status != B_OK)
        return status;
    fFolderPath = FolderOf(path);
    if (fFolderPath.empty())
        return B_BAD_VALUE;
    // Only what is at the name now may be replaced by this copy.
    struct stat existing {};
    fReplaces = lstat(path.c_str(), &existing) == 0;

    if (auto* reader = dynamic_cast<KActualReader*>(Dual());
        reader != nullptr && reader->IsSymLink()) {
        // The link is made at Close, once its name is known to be free.
        fMakeLink = true;
        fLinkText = reader->LinkText();
        return B_OK;
    }

    // B_FAIL_IF_EXISTS creates a new file and never follows a link that
    // someone put at the temporary name.
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string name = TemporaryName(ref->name);
        std::string tempPath = Join(fFolderPath, name);
        status = fFile.SetTo(tempPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        if (status == B_FILE_EXISTS)
            continue;
        if (status != B_OK)
            return status;
        fTempName = std::move(name);
        fTempPath = std::move(tempPath);
        break;
    }
    if (fTempName.empty())
        return B_FILE_EXISTS;

    fReserved = 0;
    fAttributesCopied = false;
    KDataAccess* other = Dual();
    auto* reader = dynamic_cast<KActualReader*>(other);
    const int64 size = other != nullptr ? other->Size() : -1;
    // Small files gain nothing from a reservation but a system call.
    if (size > kReserveThreshold) {
        if (fFile.SetSize(size) == B_OK)
            fReserved = size;
        // Reserving is only a hint; the writes themselves report a full disk.
    }
    mode_t permissions = 0;
    if (reader != nullptr) {
        permissions = reader->Permissions() & 0777;
        // The source is open already: its attributes come through its own
        // descriptor, without looking the file up again.
        if (BFile* source = reader->File(); source != nullptr) {
            status = CopyLocalAttributes(source);
            if (status != B_OK) {
                Discard();
                return status;
            }
            fAttributesCopied = true;
        }
    } else if (other != nullptr && other->Entry() != nullptr) {
        struct stat st {};
        if (other->Entry()->GetStat(&st) == B_OK)
            permissions = st.st_mode & 0777;
    }
    if (permissions != 0)
        fFile.SetPermissions(permissions);
    return B_OK;
}

status_t KActualWriter::Accept() {
    return B_OK;
}

int32 KActualWriter::Exchange(KBuffer* buffer) {
    if (buffer == nullptr || buffer->ReaderLock() != B_OK)
        return -1;
    if (fFile.InitCheck() != B_OK) {
        buffer->ReaderUnlock(0);
        return fMakeLink ? 0 : B_NO_INIT;
    }
    const int64 size = std::min<int64>(buffer->ReaderSize(), std::numeric_limits<int32>::max());
    const ssize_t result = fFile.Write(buffer->ReaderData(), static_cast<size_t>(size));
    if (result > 0)
        fWritten += result;
    buffer->ReaderUnlock(result > 0 ? result : 0);
    return static_cast<int32>(result);
}

int32 KActualWriter::ExchangeDirect(KDataAccess* reader, int64 length) {
    auto* local = dynamic_cast<KActualReader*>(reader);
    BFile* source = local != nullptr ? local->File() : nullptr;
    if (source == nullptr || fMakeLink || fFile.InitCheck() != B_OK || length <= 0)
        return B_NOT_SUPPORTED;
    const ssize_t result = BPrivate::copy_file_data(
        source, &fFile,
        static_cast<size_t>(std::min<int64>(length, std::numeric_limits<int32>::max())));
    if (result > 0)
        fWritten += result;
    return static_cast<int32>(result);
}

status_t KActualWriter::Close() {
    const entry_ref* ref = Ref();
    if (fMakeLink) {
        fMakeLink = false;
        BDirectory folder(fFolderPath.c_str());
        status_t status = folder.InitCheck();
        for (int attempt = 0; status == B_OK && attempt < kTemporaryNameTries; ++attempt) {
            std::string name = TemporaryName(ref->name);
            BSymLink link;
            status = folder.CreateSymLink(name.c_str(), fLinkText.c_str(), &link);
            if (status == B_FILE_EXISTS) {
                status = B_OK;
                continue;
            }
            if (status != B_OK)
                break;
            fTempName = std::move(name);
            fTempPath = Join(fFolderPath, fTempName);
            break;
        }
        if (status == B_OK && fTempName.empty())
            status = B_FILE_EXISTS;
        if (status != B_OK)
            return status;
    } else {
        if (fFile.InitCheck() != B_OK)
            return B_NO_INIT;
        status_t status = fReserved != 0 && fReserved != fWritten ? fFile.SetSize(fWritten) : B_OK;
        if (status == B_OK && !fAttributesCopied)
            status = CopyAttributes();
        if (status != B_OK) {
            Discard();
            return status;
        }
    }

    const bool replaces = fReplaces;
    // An existing file is about to be replaced: make sure its successor's
    // data is on disk first. New files are left to the file system's own
    // schedule; a sync per file would make a tree copy many times slower.
    if (replaces && fFile.InitCheck() == B_OK) {
        status_t status = fFile.Sync();
        if (status != B_OK) {
            Discard();
            return status;
        }
    }
    fFile.Unset();

    // Only a file that was there before the copy is replaced; one that
    // appeared at the name meanwhile is left alone and the copy fails.
    status_t status = fTemporary.SetTo(fTempPath.c_str(), false);
    if (status == B_OK)
        status = fTemporary.Rename(ref->name, replaces);
    fTemporary.Unset();
    if (status != B_OK) {
        Discard();
        return status;
    }
    fTempName.clear();
    fTempPath.clear();
    return B_OK;
}

status_t KActualWriter::Abort() {
    Discard();
    return B_OK;
}

status_t KActualWriter::Discard() {
    fFile.Unset();
    fTemporary.Unset();
    fMakeLink = false;
    if (fTempName.empty())
        return B_OK;
    BEntry temporary(fTempPath.c_str(), false);
    status_t status = temporary.InitCheck();
    if (status == B_OK)
        status = temporary.Remove();
    fTempName.clear();
    fTempPath.clear();
    return status;
}

status_t KActualWriter::CopyLocalAttributes(BNode* source) {
    // Node to node: no message in between, and empty values survive. An
    // attribute that cannot be read is noted and passed over; only a failing
    // target (a full disk) fails the copy.
    BNode& node = *source;
    node.RewindAttrs();
    std::vector<char> data;
    char name[B_ATTR_NAME_LENGTH];
    status_t listed;
    while ((listed = node.GetNextAttrName(name)) == B_OK) {
        attr_info info{};
        status_t status = node.GetAttrInfo(name, &info);
        if (status == B_OK)
            status = read_attribute(node, name, info, &data);
        if (status != B_OK) {
            fLoss.Unreadable(name, status);
            continue;
        }
        const ssize_t written = fFile.WriteAttr(name, info.type, 0, data.data(), data.size());
        if (written == B_NOT_SUPPORTED) {
            fLoss.NotSupported();
            return B_OK;
        }
        if (written < 0)
            return static_cast<status_t>(written);
    }
    // A source volume without attributes has none to lose.
    if (listed != B_ENTRY_NOT_FOUND && listed != B_NOT_SUPPORTED)
        fLoss.Unlisted(listed);
    return B_OK;
}

status_t KActualWriter::CopyAttributes() {
    KDataAccess* other = Dual();
    if (auto* reader = dynamic_cast<KActualReader*>(other); reader != nullptr) {
        BNode node(reader->Ref());
        if (node.InitCheck() != B_OK)
            return B_OK; // a link, or a source that went away: nothing to carry
        return CopyLocalAttributes(&node);
    }
    KPureEntry* source = other != nullptr ? other->Entry() : nullptr;
    if (source == nullptr)
        return B_OK;
    BMessage attributes;
    if (source->ReadAllAttrs(&attributes) != B_OK)
        return B_OK; // a source without attributes (a remote file) gives none
    char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    for (int32 index = 0; attributes.GetInfo(B_ANY_TYPE, index, &name, &type, &count) == B_OK;
         ++index) {
        const void* data = nullptr;
        ssize_t size = 0;
        if (const status_t status = attributes.FindData(name, type, 0, &data, &size);
            status != B_OK) {
            fLoss.Unreadable(name, status);
            continue;
        }
        const ssize_t written = fFile.WriteAttr(name, type, 0, data, static_cast<size_t>(size));
        // A target volume without attributes still gets the data; any other
        // failure (a full disk) fails the copy.
        if (written == B_NOT_SUPPORTED) {
            fLoss.NotSupported();
            return B_OK;
        }
        if (written < 0)
            return static_cast<status_t>(written);
    }
    return B_OK;
}

const KAttributeLoss* KActualWriter::AttributeLoss() const {
    return fLoss.Empty() ? nullptr : &fLoss;
}
