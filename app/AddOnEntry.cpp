#include "AddOnEntry.h"

#include <Application.h>
#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <TypeConstants.h>

#include <atomic>
#include <cstdio>

#include "ActionWindows.h"
#include "AddOnWindow.h"
#include "CorvanePrefs.h"
#include "KPooler.h"
#include "MyApplication.h"
#include "MyWindow.h"

namespace {

// True from the start of a call until it has freed what it made.
std::atomic<bool> sRunning{false};

void OpenWindows(const entry_ref& dir, const BMessage* refs) {
    type_code type = 0;
    int32 count = 0;
    if (refs == nullptr || refs->GetInfo("refs", &type, &count) != B_OK || type != B_REF_TYPE) {
        BEntry folder(&dir, false);
        new AddOnWindow("xxx", &folder); // deletes itself when it quits
        return;
    }
    for (int32 index = count - 1; index >= 0; index--) {
        entry_ref ref;
        if (refs->FindRef("refs", index, &ref) != B_OK)
            continue;
        BEntry entry(&ref, false);
        if (entry.InitCheck() != B_OK)
            continue;
        new AddOnWindow("cor_vane_window", &entry); // deletes itself when it quits
    }
}

} // namespace

extern "C" void process_refs(entry_ref dir, BMessage* refs, void*) {
    if (dynamic_cast<MyApplication*>(be_app) != nullptr)
        return;
    bool idle = false;
    if (!sRunning.compare_exchange_strong(idle, true))
        return;

    const status_t begun = AddOnWindow::BeginRun();
    if (begun != B_OK) {
        fprintf(stderr, "corvane: cannot open the add-on's windows: %s\n", strerror_status(begun));
        sRunning.store(false);
        return;
    }
    is_tracker_addon = true;
    // Drops and pastes in these windows start the move and copy windows.
    install_action_windows();
    main_pooler = new KPooler();
    // Each call is a run of its own: the settings as the file has them now,
    // and the first window on the saved frame. The settings object is read
    // again in place, never replaced: it is the process's one, and whatever
    // still holds it must not be left with a freed one.
    main_prefs->Reload();
    MyWindow::ResetCascade();

    OpenWindows(dir, refs);
    AddOnWindow::EndRun();

    delete main_pooler;
    main_pooler = nullptr;
    sRunning.store(false);
}
