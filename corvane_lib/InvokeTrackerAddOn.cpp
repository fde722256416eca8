/*
 * Runs a Tracker add-on on a set of refs: Main loads its image, looks up process_refs and calls it
 * with the folder, the refs and this feeder. The constructor copies what it is given, so the
 * caller's refs and message need not outlive it.
 */
#include "InvokeTrackerAddOn.h"

#include <Errors.h>
#include <Path.h>
#include <image.h>

KInvokeTrackerAddOn::KInvokeTrackerAddOn(BHandler* owner, const entry_ref* addOn,
                                         const entry_ref* folder, const BMessage* refs,
                                         int32 priority)
    : KFeeder(owner, priority) {
    if (addOn != nullptr)
        fAddOn = *addOn;
    if (folder != nullptr)
        fFolder = *folder;
    if (refs != nullptr)
        fRefs = *refs;
}

int32 KInvokeTrackerAddOn::Main() {
    BPath path(&fAddOn);
    const image_id image = path.InitCheck() == B_OK ? load_add_on(path.Path()) : -1;
    // A ref that gives no path ends here too, as -1, without a load being tried.
    if (image < 1) {
        GameOver();
        return B_BAD_IMAGE_ID;
    }
    void* symbol = nullptr;
    const status_t found = get_image_symbol(image, "process_refs", B_SYMBOL_TYPE_TEXT, &symbol);
    if (found == B_OK && symbol != nullptr) {
        entry_ref folder = fFolder;
        reinterpret_cast<ProcessRefs>(symbol)(folder, &fRefs, this);
    }
    // Never unloaded: threads the add-on started may still run its code.
    GameOver();
    return found;
}
