/*
 * A form page that passes its enabled state on to its controls, both those that are its direct
 * children and those known to it just as form entries.
 */
#include "EditView.h"

#include "KEntry.h"

#include <Control.h>

#include <algorithm>
#include <vector>

KEditView::KEditView(BRect frame, const char* name, float divider)
    : KPackView(frame, name, B_FOLLOW_ALL, B_NAVIGABLE_JUMP, B_NO_BORDER), BInvoker(),
      KDataControl(), fDivider(divider) {}

KEditView::~KEditView() = default;

void KEditView::SetEnabled(bool enabled) {
    KDataControl::SetEnabled(enabled);
    std::vector<BControl*> done;
    const int32 count = CountChildren();
    for (int32 i = 0; i < count; i++) {
        if (auto* control = dynamic_cast<BControl*>(ChildAt(i))) {
            control->SetEnabled(enabled);
            done.push_back(control);
        }
    }
    // Entries packed into a sub-container (after a Split) are not direct
    // children but belong to the page all the same.
    ForEachEntry([&](KEntry* entry) {
        // The cast goes across from KEntry to the control base of the same object, as
        // KCheckBoxEntry has; an entry that is no control gives null.
        auto* control = dynamic_cast<BControl*>(entry);
        if (control == nullptr)
            return;
        if (std::find(done.begin(), done.end(), control) == done.end())
            control->SetEnabled(enabled);
    });
}

void KEditView::SetEnabled(KEntry* entry, bool enabled) {
    if (entry == nullptr)
        return;
    // Keeps the entry's flag and the control's look in step; the KDataControl method of this name
    // calls set_enabled alone.
    entry->set_enabled(enabled);
    if (auto* control = dynamic_cast<BControl*>(entry))
        control->SetEnabled(enabled);
}
