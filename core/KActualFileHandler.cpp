/*
 * Serves a mounted disk volume through the same handler calls that plug-in volumes answer. It
 * holds little more than the device number and hands out new entry, reader and writer objects,
 * with null standing for failure. Listing and mounting are refused here, since
 * KActualEntry::Explore walks real folders itself.
 */
#include "KActualFileHandler.h"

#include <KActualEntry.h>
#include <KActualReader.h>
#include <KActualWriter.h>

#include <Directory.h>
#include <Entry.h>
#include <Volume.h>

#include <new>

KActualFileHandler::KActualFileHandler(int32 device) : fRealDevice(device) {}

KActualFileHandler::~KActualFileHandler() = default;

// Goes from the device number to the volume, its root folder and that folder's reference, and
// passes on the first error.
status_t KActualFileHandler::GetRoot(entry_ref* ref) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    BVolume volume(fRealDevice);
    status_t status = volume.InitCheck();
    if (status != B_OK)
        return status;
    BDirectory root;
    status = volume.GetRootDirectory(&root);
    if (status != B_OK)
        return status;
    BEntry entry;
    status = root.GetEntry(&entry);
    if (status != B_OK)
        return status;
    return entry.GetRef(ref);
}

KPureEntry* KActualFileHandler::FindPureEntry(entry_ref* ref) {
    if (ref == nullptr)
        return nullptr;
    return new (std::nothrow) KActualEntry(ref);
}

KPureEntry* KActualFileHandler::FindPureEntry(const char* path) {
    if (path == nullptr)
        return nullptr;
    BEntry entry(path);
    entry_ref ref;
    if (entry.InitCheck() != B_OK || entry.GetRef(&ref) != B_OK)
        return nullptr;
    return new (std::nothrow) KActualEntry(&ref);
}

status_t KActualFileHandler::ExploreRoot(KContents*) {
    return B_ERROR;
}

KDataAccess* KActualFileHandler::InstanciateReader(entry_ref* ref) {
    if (ref == nullptr)
        return nullptr;
    // A folder has no byte stream to read, so it gets no reader. InstanciateWriter makes no such
    // check.
    BEntry entry(ref);
    if (entry.IsDirectory())
        return nullptr;
    return new (std::nothrow) KActualReader(ref);
}

KDataAccess* KActualFileHandler::InstanciateWriter(entry_ref* ref) {
    if (ref == nullptr)
        return nullptr;
    return new (std::nothrow) KActualWriter(ref);
}

void KActualFileHandler::Invoke() {}

status_t KActualFileHandler::MountDevice() {
    return B_ERROR;
}
