// KCopyFromAction: a "Copying files..." action window that copies the
// "refs" entries of a message into a target entry (the target's CopyFrom).
#pragma once

#include "KSimpleActionWindow.h"

#include <KEncapsuledEntry.h>

class KCopyFromAction : public KSimpleActionWindow {
public:
    KCopyFromAction(KPureEntry* target, BMessage* refs);
    status_t PerformAction(KPureEntry* entry, KFeedBack* feedback) override;

private:
    KEncapsuledEntry fTarget;
};
