/*
 * Has a target entry copy from each listed entry in turn, on the worker thread of
 * KSimpleActionWindow.
 */
#include "KCopyFromAction.h"

#include <KPureEntry.h>

KCopyFromAction::KCopyFromAction(KPureEntry* target, BMessage* refs)
    : KSimpleActionWindow("Copying files..."), fTarget(target) {
    if (refs != nullptr)
        fRefs = *refs;
}

// Without a target entry, each call just returns B_ERROR.
status_t KCopyFromAction::PerformAction(KPureEntry* entry, KFeedBack* feedback) {
    return fTarget.Entry() != nullptr ? fTarget.Entry()->CopyFrom(entry, feedback) : B_ERROR;
}
