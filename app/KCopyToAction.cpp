/*
 * Copies each listed entry to one folder, on the worker thread of KSimpleActionWindow.
 */
#include "KCopyToAction.h"

#include <Directory.h>
#include <KPureEntry.h>

KCopyToAction::KCopyToAction(entry_ref* folder, BMessage* message)
    : KSimpleActionWindow("Copying files...") {
    if (folder != nullptr)
        fFolder = *folder;
    entry_ref ref;
    // The message lists its entries as "corvane:refs", but the base class reads "refs".
    for (int32 index = 0;
         message != nullptr && message->FindRef("corvane:refs", index, &ref) == B_OK; ++index)
        fRefs.AddRef("refs", &ref);
}

status_t KCopyToAction::PerformAction(KPureEntry* entry, KFeedBack* feedback) {
    BDirectory folder(&fFolder);
    return entry->CopyTo(&folder, feedback);
}
