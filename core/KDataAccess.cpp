/*
 * Base behaviour for one side of a copy: it holds the entry's ref, the access flags and the
 * preferred buffer size, and supplies defaults that a concrete side can replace. Init with the
 * other side settles which one is source and which is target before any data moves.
 */
#include <KDataAccess.h>

#include <KPureEntry.h>

#include <sys/stat.h>

KDataAccess::KDataAccess(entry_ref* ref, int32 flags, int64 preferredBufferSize)
    : KEncapsuledEntry(ref), fFlags(flags), fPreferredBufferSize(preferredBufferSize) {
    if (ref != nullptr)
        fRef = *ref;
}

KDataAccess::KDataAccess(KPureEntry* entry, int32 flags, int64 preferredBufferSize)
    : KEncapsuledEntry(entry), fFlags(flags), fPreferredBufferSize(preferredBufferSize) {
    // A failed lookup may leave the ref half filled, so it is reset to an empty one.
    if (entry != nullptr && entry->GetRef(&fRef) != B_OK)
        fRef = entry_ref();
}

KDataAccess::KDataAccess(const entry_ref& ref, int32 flags, int64 preferredBufferSize, ByReference)
    : fRef(ref), fFlags(flags), fPreferredBufferSize(preferredBufferSize) {}

entry_ref KDataAccess::RefOf(KPureEntry* entry) {
    entry_ref ref;
    if (entry != nullptr)
        entry->GetRef(&ref);
    return ref;
}

KDataAccess::~KDataAccess() = default;

int64 KDataAccess::Size() {
    KPureEntry* entry = Entry();
    struct stat st {};
    // -1 marks an unknown size, which keeps it apart from an empty file's 0.
    if (entry == nullptr || entry->GetStat(&st) != B_OK)
        return -1;
    return static_cast<int64>(st.st_size);
}

status_t KDataAccess::Init() {
    return B_OK;
}

int32 KDataAccess::ExchangeDirect(KDataAccess*, int64) {
    // This answer makes KCopyControl::MoveData fall back to copying through the buffer.
    return B_NOT_SUPPORTED;
}

status_t KDataAccess::Abort() {
    return Close();
}

const KAttributeLoss* KDataAccess::AttributeLoss() const {
    return nullptr;
}

status_t KDataAccess::Init(KDataAccess* other) {
    // Stored before the Init() call at the end, so that an override can already use the other
    // side.
    fOther = other;
    if (other != nullptr && other->Check(K_ACCESS_EITHER) && !Check(K_ACCESS_EITHER) &&
        (other->Flags() & K_ACCESS_DIRECTION_MASK) == (fFlags & K_ACCESS_DIRECTION_MASK)) {
        // Both sides claim the same direction and the other one does not
        // care, so this side takes the opposite one.
        const int32 direction = fFlags & K_ACCESS_DIRECTION_MASK;
        int32 swapped = 0;
        if ((direction & K_ACCESS_SOURCE) != 0)
            swapped |= K_ACCESS_TARGET;
        if ((direction & K_ACCESS_TARGET) != 0)
            swapped |= K_ACCESS_SOURCE;
        // Only the direction bits change. Two sides that both claim source leave this one as
        // target; asking again does not swap back, because the directions then differ.
        fFlags = (fFlags & ~K_ACCESS_DIRECTION_MASK) | swapped;
    }
    return Init();
}
