/*
 * Shows the name of the current entry and, below it in red, a status line; SetEntry() and
 * SetStatus() store what they are given and invalidate the view, and Draw() paints from those
 * stored values.
 */
#include "KInfoStandInView.h"

#include <InterfaceDefs.h>

KInfoStandInView::KInfoStandInView(BRect frame)
    : BView(frame, "info", B_FOLLOW_ALL, B_WILL_DRAW), fHasEntry(false) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

KInfoStandInView::~KInfoStandInView() = default;

void KInfoStandInView::Draw(BRect) {
    SetHighColor(0, 0, 0);
    if (fHasEntry && fEntry.name != NULL)
        DrawString(fEntry.name, BPoint(4, 14));
    if (!fStatus.empty()) {
        SetHighColor(160, 0, 0);
        DrawString(fStatus.c_str(), BPoint(4, 30));
    }
}

void KInfoStandInView::GetPreferredSize(float* width, float* height) {
    if (width != NULL)
        *width = 100;
    if (height != NULL)
        *height = 36;
}

// Fails until SetEntry() has been called; a null ref just asks whether there is an entry.
status_t KInfoStandInView::GetSelection(entry_ref* ref) const {
    if (!fHasEntry)
        return B_ERROR;
    if (ref != NULL)
        *ref = fEntry;
    return B_OK;
}

void KInfoStandInView::SetEntry(const entry_ref& ref) {
    fEntry = ref;
    fHasEntry = true;
    Invalidate();
}

void KInfoStandInView::SetStatus(const char* text) {
    fStatus = text != NULL ? text : "";
    Invalidate();
}
