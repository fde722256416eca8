/*
 * Opens a menu at a given point and either returns at once or blocks until there is a result. Both
 * ways hand a set of options to the shared menu tracker; the blocking one adds a semaphore to wait
 * on and a place for the chosen item. The auto-destruct flag counts only for asynchronous calls
 * and is read when the menu opens, so it has to be set before Go.
 */
#include <PopUpMenu.h>

#include <MenuItem.h>
#include <OS.h>
#include <Window.h>

#include "DisplayServer.h"
#include "MenuTracker.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout), fAutoDestruct(false) {
    SetRadioMode(radioMode);
    if (radioMode && labelFromMarked)
        SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu() {
    // Deleted while open: its window lets go of it first.
    if (Window() != NULL)
        BPrivate::MenuTracker::StopAndWait();
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async) {
    return Go(where, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect, bool async) {
    if (Window() != NULL)
        return NULL; // already open
    BPrivate::MenuSessionOptions options;
    BPoint pointer;
    uint32 buttons = 0;
    BPrivate::DisplayServer::Default().GetMouse(&pointer, &buttons);
    // With no button held there is no release to wait for, so the menu opens sticky; with one
    // held, it does not.
    options.sticky = buttons == 0;
    options.deliver = deliversMessage;
    options.openAnyway = openAnyway;
    if (async) {
        options.autoDestruct = fAutoDestruct;
        BPrivate::MenuTracker::Start(this, false, -1, where, std::move(options));
        return NULL;
    }
    // Stays NULL, and is returned so, unless an item is stored through options.result.
    BMenuItem* chosen = NULL;
    const sem_id done = create_sem(0, "pop-up done");
    if (done < 0)
        return NULL;
    options.done = done;
    options.result = &chosen;
    BPrivate::MenuTracker::Start(this, false, -1, where, std::move(options));
    // A window waiting here keeps drawing what its views invalidate.
    auto* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(NULL)));
    if (window != NULL && window->IsLocked()) {
        while (acquire_sem_etc(done, 1, B_RELATIVE_TIMEOUT, 20000) == B_TIMED_OUT)
            window->UpdateIfNeeded();
    } else {
        while (acquire_sem(done) == B_INTERRUPTED) {
        }
    }
    delete_sem(done);
    return chosen;
}

void BPopUpMenu::SetAsyncAutoDestruct(bool on) {
    fAutoDestruct = on;
}

bool BPopUpMenu::AsyncAutoDestruct() const {
    return fAutoDestruct;
}
