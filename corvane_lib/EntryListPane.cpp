/*
 * Gives a list pane its default behaviour: archiving reports B_ERROR, and hooks such as Attached
 * do nothing. SetSelection and TakeFocus do real work, the first through Select and the second
 * through MainView.
 */
#include "EntryListPane.h"

#include <Entry.h>
#include <Message.h>
#include <View.h>

KEntryListPane::KEntryListPane(const char* name) : fName(name != nullptr ? name : "") {}

KEntryListPane::~KEntryListPane() = default;

BView* KEntryListPane::MainView() {
    // A cast across to the BView side of the same object, null when it has none.
    return dynamic_cast<BView*>(this);
}

status_t KEntryListPane::StoreInArchive(BMessage*) {
    return B_ERROR;
}

status_t KEntryListPane::RestoreFromArchive(BMessage*) {
    return B_ERROR;
}

void KEntryListPane::SetSelection(BMessage* refs) {
    if (refs == nullptr)
        return;
    entry_ref ref;
    // Three refs reach Select with extend false, true, true, so only the first asks for a fresh
    // selection.
    for (int32 i = 0; refs->FindRef("refs", i, &ref) == B_OK; i++)
        Select(&ref, i > 0);
}

void KEntryListPane::Select(entry_ref*, bool) {}

void KEntryListPane::Attached() {}

void KEntryListPane::Detached() {}

BMenu* KEntryListPane::MakeOptionMenu() {
    return nullptr;
}

void KEntryListPane::SetPaneSelectionMessage(BMessage* message) {
    // Ownership comes with the message, so the caller must not use it afterwards.
    delete message;
}

void KEntryListPane::SetPaneInvocationMessage(BMessage* message) {
    delete message;
}

void KEntryListPane::SetPaneTarget(BHandler*) {}

namespace {

BView* first_navigable(BView* view) {
    // The view is tested before its children, so a navigable container wins over what it holds.
    if ((view->Flags() & B_NAVIGABLE) != 0)
        return view;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (BView* found = first_navigable(view->ChildAt(i)); found != nullptr)
            return found;
    }
    return nullptr;
}

} // namespace

bool KEntryListPane::TakeFocus() {
    BView* view = MainView();
    if (view == nullptr || view->Window() == nullptr)
        return false;
    BView* focus = first_navigable(view);
    if (focus == nullptr)
        return false;
    focus->MakeFocus(true);
    return true;
}
