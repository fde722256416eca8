// MyApplication: the browser run as a program of its own. It turns the
// command line, references sent or dropped on it and a few commands into
// browser windows, completes the drags the panes start (they name it as the
// reply handler), and on quit saves the settings (a failed save is reported,
// never passed over) and stops the job team.
//
// A drag reply is acted on only when it answers a drag this program made
// (one carrying "corvane:sign"); the entries moved come from that drag,
// never from the reply, so another program cannot steer the copy or the
// trash by what it writes into its answer.
#pragma once

#include <Entry.h>

#include "App.h"

class BMessage;
class BWindow;
class MyWindow;

// Opens a browser window on the home folder.
constexpr uint32 K_NEW_WINDOW = 'kNew';

// True while the browser runs inside another program's process; the window
// then hands opens of files to that program.
extern bool is_tracker_addon;

class MyApplication : public KApp {
public:
    MyApplication();
    ~MyApplication() override;

    void MessageReceived(BMessage* message) override;
    void Quit() override;
    bool QuitRequested() override;
    void ReadyToRun() override;
    void ArgvReceived(int32 argc, char** argv) override;
    void RefsReceived(BMessage* message) override;

    // Prepares the registered plug-ins and starts watching mounts.
    void ChecksMimeTypes();
    // A counted window on the home folder; borrowed (the window owns
    // itself), NULL when it could not be made.
    MyWindow* OpenNewWindow();
    // A counted window on `ref`; NULL, with no window left behind, when the
    // reference is not a folder ("error, cannot open window" is printed).
    MyWindow* OpenNewWindow(entry_ref* ref);
    // The info window is not built yet: prints so and answers NULL.
    BWindow* OpenNewScrutelWindow(entry_ref* ref);

    // Saves the settings file; a failure is told on standard error, and in
    // an alert while a browser window is up. Quit calls it.
    status_t SaveSettings();

    bool IsServer() const { return fServer; }

    // Outcome of the last drag reply, for the status line and the tests:
    // B_OK once acted on, B_NOT_ALLOWED for a reply that answers no drag of
    // ours or names an unusable entry, else what the drop of the dragged
    // entries into the folder answered (the placeholder is kept then).
    status_t LastDragReplyStatus() const { return fLastDragReply; }

    // Asks, in an alert naming the file, before a program or script handed
    // to the roster runs; true for "Run". The roster's confirm hook while an
    // application exists.
    static bool ConfirmRun(const entry_ref& program);

    // A plain leaf name: not empty, not "." or "..", no '/'.
    static bool IsPlainLeafName(const char* name);

protected:
    // Each window opened and counted, after it is shown; the window is
    // borrowed. Nothing by default.
    virtual void WindowOpened(BWindow* window);

private:
    // Counts and shows a new window (then WindowOpened); when it cannot be
    // counted it quits unseen and NULL is answered.
    MyWindow* Adopt(MyWindow* window);
    void DragReply(BMessage* message);
    void TrashReply(BMessage* message);
    void Action(BMessage* message);
    // The FTP session window is not built yet: prints so.
    void OpenFtpSessionWindow(const char* title, bool counted);

    bool fServer;
    status_t fLastDragReply;
};
