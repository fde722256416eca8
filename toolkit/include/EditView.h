// KEditView: a form page, a side-packing container whose controls edit the
// fields of one message.
//
// The page builds its controls in ReadyToPrepare, packs them and adds them as
// entries; its owner fills it with SetValues and reads it with GetValues.
// The invoker part lets the owner name a message and a target for the edits
// a page reports; the page itself never invokes. Enabling one entry through
// SetEnabled(entry, ...) also records that entry's own permission, so a later
// SetEnabled(true) of the whole page does not bring back an entry the page
// switched off; the page's own flag is left as it is.
#pragma once

#include "DataControl.h"
#include "PackView.h"

#include <Invoker.h>

class KEditView : public KPackView, public BInvoker, public KDataControl {
public:
    // divider: the label width the page gives its text entries.
    KEditView(BRect frame, const char* name, float divider);
    ~KEditView() override;

    // Stores the page's flag, then enables or disables every control of the
    // page: its direct children and its entries wherever they are packed.
    void SetEnabled(bool enabled) override;
    // Enables or disables that entry's control (and records it as the
    // entry's own permission); NULL does nothing.
    void SetEnabled(KEntry* entry, bool enabled);
    using KDataControl::SetEnabled;

    float Divider() const { return fDivider; }

private:
    float fDivider;
};
