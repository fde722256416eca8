/*
 * Runs a pop-up menu and reports which item was picked. Go first puts the menu's contents to an
 * installed answerer; if that gives a usable reply, the menu never opens. Otherwise Go starts a
 * MenuTracker session, and either returns at once or blocks on a semaphore until the session ends.
 * The answerer is shared by all threads and is read and replaced under one lock.
 */
#include <PopUpMenu.h>

#include <MenuItem.h>
#include <OS.h>
#include <Window.h>

#include <SeparatorItem.h>
#include <private/interface/PopUpTesting.h>

#include <mutex>

#include "DisplayServer.h"
#include "MenuTracker.h"

namespace BPrivate {

namespace {

std::mutex sAnswererLock;
PopUpAnswerer sAnswerer;

} // namespace

// Hands back the replaced answerer so that a caller can put it back later. An empty one turns the
// mechanism off, as ask_answerer then returns false.
PopUpAnswerer set_popup_answerer(PopUpAnswerer answerer) {
    std::lock_guard<std::mutex> guard(sAnswererLock);
    PopUpAnswerer previous = std::move(sAnswerer);
    sAnswerer = std::move(answerer);
    return previous;
}

} // namespace BPrivate

namespace {

// Asks the test's answerer, when there is one. True when it answered:
// *chosen is then the item it chose, or NULL for a dismissed menu.
bool ask_answerer(BPopUpMenu* menu, BPoint where, BMenuItem** chosen) {
    BPrivate::PopUpAnswerer answerer;
    {
        // Only the copy is made under the lock. The answerer runs after it is released, so it may
        // itself call set_popup_answerer without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> guard(BPrivate::sAnswererLock);
        answerer = BPrivate::sAnswerer;
    }
    if (!answerer)
        return false;
    BPrivate::PopUpQuestion question;
    question.title = menu->Name() != NULL ? menu->Name() : "";
    question.where = where;
    // Separators are listed too, so an index into question.items is also the index for ItemAt
    // below.
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        BPrivate::PopUpItem shown;
        shown.separator = dynamic_cast<BSeparatorItem*>(item) != NULL;
        shown.label = !shown.separator && item->Label() != NULL ? item->Label() : "";
        shown.enabled = item->IsEnabled();
        shown.marked = item->IsMarked();
        question.items.push_back(shown);
    }
    const int32 answer = answerer(question);
    if (answer == BPrivate::kPopUpDismissed) {
        *chosen = NULL;
        return true;
    }
    // An index outside the menu counts as no answer, and Go opens the real menu. With 3 items, 3
    // is refused and 2 is the last one accepted.
    if (answer < 0 || answer >= menu->CountItems())
        return false;
    // What a user cannot pick is never chosen: the menu closes instead.
    BMenuItem* item = menu->ItemAt(answer);
    const bool pickable = item->IsEnabled() && dynamic_cast<BSeparatorItem*>(item) == NULL;
    *chosen = pickable ? item : NULL;
    return true;
}

} // namespace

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
    BMenuItem* answered = NULL;
    if (ask_answerer(this, where, &answered)) {
        if (answered != NULL && IsRadioMode())
            answered->SetMarked(true);
        if (answered != NULL && deliversMessage)
            answered->Invoke();
        // Only locals may be used once the menu has deleted itself, so the flag is read first and
        // the return value depends on async and answered alone.
        const bool destruct = async && fAutoDestruct;
        if (destruct)
            delete this;
        return async ? NULL : answered;
    }
    BPrivate::MenuSessionOptions options;
    BPoint pointer;
    uint32 buttons = 0;
    BPrivate::DisplayServer::Default().GetMouse(&pointer, &buttons);
    // With no button held at opening, there is no release to wait for that could end the tracking.
    options.sticky = buttons == 0;
    options.deliver = deliversMessage;
    options.openAnyway = openAnyway;
    if (async) {
        options.autoDestruct = fAutoDestruct;
        BPrivate::MenuTracker::Start(this, false, -1, where, std::move(options));
        return NULL;
    }
    BMenuItem* chosen = NULL;
    const sem_id done = create_sem(0, "pop-up done");
    if (done < 0)
        return NULL;
    options.done = done;
    // The session gets the address of a local variable, so this call must stay here until the
    // semaphore is released.
    options.result = &chosen;
    BPrivate::MenuTracker::Start(this, false, -1, where, std::move(options));
    // A window waiting here keeps drawing what its views invalidate.
    auto* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(NULL)));
    // The wait is cut into slices of 20 ms, and the window gets a chance to redraw after each one
    // that times out.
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

// Takes effect only for an asynchronous Go. A synchronous one returns an item of the menu, which
// has to outlive the call.
void BPopUpMenu::SetAsyncAutoDestruct(bool on) {
    fAutoDestruct = on;
}

bool BPopUpMenu::AsyncAutoDestruct() const {
    return fAutoDestruct;
}
