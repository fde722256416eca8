// KActualFileHandler: the volume handler of one real, mounted volume.
//
// It exists so that the copy engine asks any volume, real or virtual, for a
// reader and a writer in the same way. A real volume is never mounted in the
// roster (its device number is the platform's, and the handler's own virtual
// number stays -1), so whoever asked for a handler owns it.
#pragma once

#include <KVFS_FileHandler.h>

#include <SupportDefs.h>

class KActualFileHandler : public KVFS_FileHandler {
public:
    explicit KActualFileHandler(int32 device);
    ~KActualFileHandler() override;

    // The root folder of the real volume.
    status_t GetRoot(entry_ref* ref) override;
    // New local entries, belonging to nobody.
    KPureEntry* FindPureEntry(entry_ref* ref) override;
    KPureEntry* FindPureEntry(const char* path) override;
    // A real volume is listed through its folders: B_ERROR.
    status_t ExploreRoot(KContents* consumer) override;
    // Local copy sides, owned by the caller; no reader for a folder.
    KDataAccess* InstanciateReader(entry_ref* ref) override;
    KDataAccess* InstanciateWriter(entry_ref* ref) override;
    void Invoke() override;
    // A real volume never takes a virtual device number: B_ERROR.
    status_t MountDevice() override;

    int32 RealDevice() const { return fRealDevice; }

private:
    int32 fRealDevice;
};
