#include <KActualReader.h>

#include <Entry.h>
#include <FileIO.h>
#include <KActualWriter.h>
#include <KBuffer.h>
#include <KPureEntry.h>

#include <algorithm>
#include <limits>

KActualReader::KActualReader(entry_ref* ref)
    : KDataAccess(ref != nullptr ? *ref : entry_ref(), kFlags, 0, ByReference{}) {}

KActualReader::KActualReader(KPureEntry* entry)
    : KDataAccess(RefOf(entry), kFlags, 0, ByReference{}) {}

KActualReader::~KActualReader() = default;

void KActualReader::AdoptStat(const struct stat& st) {
    fStat = st;
    fStatKnown = true;
}

status_t KActualReader::ReadStat() {
    BEntry entry(Ref(), false);
    status_t status = entry.InitCheck();
    if (status == B_OK)
        status = entry.GetStat(&fStat);
    fStatKnown = status == B_OK;
    return status;
}

int64 KActualReader::Size() {
    if (!fStatKnown && ReadStat() != B_OK)
        return -1;
    return S_ISLNK(fStat.st_mode) ? 0 : static_cast<int64>(fStat.st_size);
}

status_t KActualReader::Init() {
    return B_OK;
}

status_t KActualReader::Open(off_t /*position*/) {
    fIsSymLink = false;
    fLinkText.clear();
    // Size() read the stat a moment ago, before the job was announced.
    status_t status = fStatKnown ? B_OK : ReadStat();
    if (status != B_OK)
        return status;
    if (S_ISLNK(fStat.st_mode)) {
        if (dynamic_cast<KActualWriter*>(Dual()) != nullptr) {
            // Another local volume can hold the link itself; copying what it
            // points to would turn one link into a second copy of its target.
            if ((status = read_link_text(*Ref(), &fLinkText)) != B_OK)
                return status;
            fIsSymLink = true;
            return B_OK;
        }
        // Any other volume gets what the link points to.
        BEntry followed(Ref(), true);
        status = followed.InitCheck();
        if (status == B_OK)
            status = followed.GetStat(&fStat);
        if (status != B_OK)
            return status;
    }
    if (!S_ISREG(fStat.st_mode))
        return S_ISDIR(fStat.st_mode) ? B_IS_A_DIRECTORY : B_NOT_ALLOWED;
    return fFile.SetTo(Ref(), B_READ_ONLY);
}

status_t KActualReader::Accept() {
    return B_OK;
}

int32 KActualReader::Exchange(KBuffer* buffer) {
    if (buffer == nullptr || buffer->WriterLock() != B_OK)
        return -1;
    if (fIsSymLink) {
        buffer->WriterUnlock(0);
        return 0;
    }
    const int64 room = std::min<int64>(buffer->WriterSize(), std::numeric_limits<int32>::max());
    const ssize_t result = fFile.Read(buffer->WriterData(), static_cast<size_t>(room));
    buffer->WriterUnlock(result > 0 ? result : 0);
    return static_cast<int32>(result);
}

status_t KActualReader::Close() {
    // Nothing was changed through this descriptor, so there is nothing to sync.
    fFile.Unset();
    return B_OK;
}

status_t KActualReader::Abort() {
    return Close();
}
