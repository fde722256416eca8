// KVFS_UniversalHandler: a plug-in that opens certain files as volumes.
//
// It recognises a file by its MIME type and makes a new, unmounted volume
// handler for each file it takes. Plug-ins are handlers of the
// universal_roster looper (added by RegisterUniversalHandler), so their about
// requests run on the roster's thread.
#pragma once

#include <Handler.h>
#include <SupportDefs.h>

class BEntry;
class BMessage;
class KVFS_FileHandler;

class KVFS_UniversalHandler : public BHandler {
public:
    KVFS_UniversalHandler();
    ~KVFS_UniversalHandler() override;

    // B_ABOUT_REQUESTED calls AboutRequested.
    void MessageReceived(BMessage* message) override;

    // One-time preparation, called by KVFS_Roster::Init.
    virtual status_t InitHandler();
    virtual bool CanHandleFile(BEntry* entry, char* mime) = 0;
    // A new, unmounted handler for the file, owned by the caller until it is
    // mounted; NULL when it cannot be made.
    virtual KVFS_FileHandler* HandleFile(BEntry* entry) = 0;
    // The display name (owned by the plug-in), or NULL.
    virtual const char* Name();
    virtual void AboutRequested();
};
