// KCopyToAction: a "Copying files..." action window that copies the
// "corvane:refs" entries of a message into a folder (each entry's CopyTo).
#pragma once

#include "KSimpleActionWindow.h"

#include <EntryRef.h>

class KCopyToAction : public KSimpleActionWindow {
public:
    KCopyToAction(entry_ref* folder, BMessage* message);
    status_t PerformAction(KPureEntry* entry, KFeedBack* feedback) override;

private:
    entry_ref fFolder;
};
