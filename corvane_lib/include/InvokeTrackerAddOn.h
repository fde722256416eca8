// KInvokeTrackerAddOn: the feeder that runs one file-manager add-on.
//
// In its own thread it loads the add-on file and calls its
// `process_refs(entry_ref folder, BMessage* refs, void* reserved)` with the
// folder, the selection and itself as the reserved pointer; the call returns
// when the add-on is done. The image stays loaded afterwards: an add-on may
// return while threads of its own still run its code. Hand it to a KPooler,
// which runs and deletes it.
#pragma once

#include <Entry.h>
#include <Message.h>

#include "KFeeder.h"

class BHandler;

class KInvokeTrackerAddOn : public KFeeder {
public:
    // Copies the refs and the message (refs may be NULL: an empty message);
    // owner is borrowed, as for every feeder.
    KInvokeTrackerAddOn(BHandler* owner, const entry_ref* addOn, const entry_ref* folder,
                        const BMessage* refs, int32 priority);

    // B_BAD_IMAGE_ID when the file does not load (nothing called); else the
    // status of looking up "process_refs" (the call made only on B_OK).
    int32 Main() override;

    // The C entry point every add-on exports.
    using ProcessRefs = void (*)(entry_ref folder, BMessage* refs, void* reserved);

private:
    entry_ref fAddOn;
    entry_ref fFolder;
    BMessage fRefs;
};
