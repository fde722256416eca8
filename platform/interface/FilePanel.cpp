/*
 * Gives a program control of a file dialog whose visible part and listing live in a
 * FilePanelWindow running its own thread. Once that thread runs, calls that change the window's
 * state lock it, forward the request and unlock it, and they give up when the lock fails. In the
 * other direction the window calls SelectionChanged() and WasHidden() on this object. The cursor
 * used by GetNextSelectedRef() is kept here, while the selection itself is read from the window.
 */
#include <FilePanel.h>

#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>

#include <FilePanelWindow.h>

#include <cstdlib>

namespace {

// Start folder when the caller gives none, or gives one the window refuses. If HOME is unset or
// yields no ref, the root folder is used instead.
entry_ref HomeRef() {
    entry_ref ref;
    const char* home = std::getenv("HOME");
    if (home == NULL || get_ref_for_path(home, &ref) != B_OK)
        get_ref_for_path("/", &ref);
    return ref;
}

} // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       BRefFilter* filter, bool modal, bool hideWhenDone)
    : fWindow(NULL), fSelectedCursor(0) {
    // A NULL target turns into an empty messenger. The window finds it invalid when it replies and
    // sends to be_app_messenger instead.
    fWindow = new BPrivate::FilePanelWindow(this, mode, target != NULL ? *target : BMessenger(),
                                            nodeFlavors, allowMultipleSelection, message, filter,
                                            modal, hideWhenDone);
    if (directory == NULL || fWindow->SetDirectory(*directory) != B_OK)
        fWindow->SetDirectory(HomeRef());
    // The thread runs from the start, hidden, so that any thread can use
    // the panel by locking its window.
    fWindow->Run();
}

BFilePanel::~BFilePanel() {
    // Quit() must be called with the window locked and does away with the window, so no Unlock()
    // follows it. Detaching has to come first, while the window still exists.
    if (fWindow->Lock()) {
        fWindow->DetachPanel();
        fWindow->Quit();
    }
}

void BFilePanel::Show() {
    if (!fWindow->Lock())
        return;
    // BWindow counts nested Show() and Hide() calls, so Show() is passed on only if the panel is
    // hidden. Calling this on a visible panel just activates it.
    if (!fWindow->Shown()) {
        fWindow->SetShown(true);
        fWindow->Show();
    }
    fWindow->Activate(true);
    fWindow->Unlock();
}

void BFilePanel::Hide() {
    if (!fWindow->Lock())
        return;
    fWindow->HidePanel();
    fWindow->Unlock();
}

bool BFilePanel::IsShowing() const {
    if (!fWindow->Lock())
        return false;
    const bool shown = fWindow->Shown();
    fWindow->Unlock();
    return shown;
}

BWindow* BFilePanel::Window() const {
    return fWindow;
}

BMessenger BFilePanel::Messenger() const {
    if (!fWindow->Lock())
        return BMessenger();
    const BMessenger target = fWindow->Target();
    fWindow->Unlock();
    return target;
}

file_panel_mode BFilePanel::PanelMode() const {
    return fWindow->Mode();
}

void BFilePanel::SetTarget(BMessenger target) {
    if (fWindow->Lock()) {
        fWindow->SetTarget(target);
        fWindow->Unlock();
    }
}

// Takes ownership of message on both paths: the window keeps it, or it is deleted here when the
// lock fails.
void BFilePanel::SetMessage(BMessage* message) {
    if (fWindow->Lock()) {
        fWindow->SetMessage(message);
        fWindow->Unlock();
    } else
        delete message;
}

// The window keeps the bare pointer and calls it for each listing, so the filter must stay alive
// while it is set.
void BFilePanel::SetRefFilter(BRefFilter* filter) {
    if (fWindow->Lock()) {
        fWindow->SetFilter(filter);
        fWindow->Unlock();
    }
}

BRefFilter* BFilePanel::RefFilter() const {
    return fWindow->Filter();
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label) {
    if (fWindow->Lock()) {
        fWindow->SetButtonLabel(button, label);
        fWindow->Unlock();
    }
}

void BFilePanel::SetSaveText(const char* text) {
    if (fWindow->Lock()) {
        fWindow->SetSaveText(text);
        fWindow->Unlock();
    }
}

void BFilePanel::SetPanelDirectory(const BEntry* entry) {
    entry_ref ref;
    if (entry != NULL && entry->GetRef(&ref) == B_OK)
        SetPanelDirectory(&ref);
}

void BFilePanel::SetPanelDirectory(const BDirectory* directory) {
    BEntry entry;
    if (directory != NULL && directory->GetEntry(&entry) == B_OK)
        SetPanelDirectory(&entry);
}

// The other overloads end here: a path becomes a ref, and a BDirectory becomes a BEntry and then a
// ref. A failed conversion leaves the current folder in place.
void BFilePanel::SetPanelDirectory(const entry_ref* ref) {
    if (ref == NULL || !fWindow->Lock())
        return;
    fWindow->SetDirectory(*ref);
    fWindow->Unlock();
}

void BFilePanel::SetPanelDirectory(const char* path) {
    entry_ref ref;
    if (path != NULL && get_ref_for_path(path, &ref) == B_OK)
        SetPanelDirectory(&ref);
}

void BFilePanel::GetPanelDirectory(entry_ref* ref) const {
    if (ref == NULL || !fWindow->Lock())
        return;
    *ref = fWindow->Directory();
    fWindow->Unlock();
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone) {
    if (fWindow->Lock()) {
        fWindow->SetHideWhenDone(hideWhenDone);
        fWindow->Unlock();
    }
}

bool BFilePanel::HidesWhenDone() const {
    return fWindow->HidesWhenDone();
}

void BFilePanel::Refresh() {
    if (fWindow->Lock()) {
        fWindow->Refresh();
        fWindow->Unlock();
    }
}

void BFilePanel::Rewind() {
    fSelectedCursor = 0;
}

// Returns one selected ref per call. The selection is fetched again each time and the cursor is
// just an index into it, so call Rewind() before a new walk. With two refs selected, the calls
// yield index 0, index 1 and then B_ENTRY_NOT_FOUND, with the cursor staying at 2.
status_t BFilePanel::GetNextSelectedRef(entry_ref* ref) {
    if (ref == NULL)
        return B_BAD_VALUE;
    if (!fWindow->Lock())
        return B_ERROR;
    const std::vector<entry_ref> refs = fWindow->SelectedRefs();
    fWindow->Unlock();
    if (fSelectedCursor < 0 || fSelectedCursor >= static_cast<int32>(refs.size()))
        return B_ENTRY_NOT_FOUND;
    *ref = refs[static_cast<size_t>(fSelectedCursor++)];
    return B_OK;
}

void BFilePanel::SelectionChanged() {}

void BFilePanel::WasHidden() {}
