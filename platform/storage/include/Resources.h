// BResources: named, numbered pieces of data that belong to a program.
//
// There is no resource fork on Linux: the program's resources are compiled
// into it from the resources/ folder (a manifest of type, id, name and file).
// A BResources therefore reads the compiled-in set and is read-only: every
// write answers B_NOT_ALLOWED. It opens on the running program's own file
// (the executable or the library that carries the resources); any other file
// answers B_UNSUPPORTED. The data handed out stays valid for the whole run.
#pragma once

#include <StorageDefs.h>

class BFile;

class BResources {
public:
    // An empty set (InitCheck B_NO_INIT).
    BResources();
    // file is only looked at, not kept. clobber (making the file a new,
    // empty resource file) answers B_NOT_ALLOWED.
    explicit BResources(const BFile* file, bool clobber = false);
    virtual ~BResources();

    status_t SetTo(const BFile* file, bool clobber = false);
    void Unset();
    status_t InitCheck() const;

    // The data (owned by the set, valid for the run) and its size; NULL when
    // there is no such resource.
    const void* LoadResource(type_code type, int32 id, size_t* outSize);
    const void* LoadResource(type_code type, const char* name, size_t* outSize);
    // Copies up to length bytes from offset; bytes copied or an error.
    ssize_t ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length);
    status_t PreloadResourceType(type_code type = 0);

    bool HasResource(type_code type, int32 id);
    bool HasResource(type_code type, const char* name);

    // By position among all resources.
    bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
                         const char** nameFound, size_t* lengthFound);
    // By position among the resources of one type.
    bool GetResourceInfo(type_code byType, int32 andIndex, int32* idFound, const char** nameFound,
                         size_t* lengthFound);
    // By type and id, and by type and name.
    bool GetResourceInfo(type_code byType, int32 andID, const char** nameFound,
                         size_t* lengthFound);
    bool GetResourceInfo(type_code byType, const char* andName, int32* idFound,
                         size_t* lengthFound);

    // Read-only: each answers B_NOT_ALLOWED.
    status_t AddResource(type_code type, int32 id, const void* data, size_t length,
                         const char* name = nullptr);
    status_t RemoveResource(type_code type, int32 id);
    status_t RemoveResource(const void* resource);
    status_t WriteResource(type_code type, int32 id, const void* data, off_t offset, size_t length);
    status_t Sync();

private:
    friend class BApplication;
    void SetToCompiledSet();

    bool fCompiled = false; // reads the compiled-in set
    status_t fStatus = B_NO_INIT;
};
