#include "MyApplication.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <FindDirectory.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>
#include <Roster.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "ActionWindows.h"
#include "BrowserCommands.h"
#include "CorvanePrefs.h"
#include "DragAndDrop.h"
#include "KEncapsuledEntry.h"
#include "KLaunchAction.h"
#include "KMainTeam.h"
#include "KPureEntry.h"
#include "KVFS_Roster.h"
#include "MyWindow.h"

bool is_tracker_addon = false;

namespace {

constexpr const char kWindowTitle[] = "cor_vane_window";
constexpr const char kSign[] = "corvane:sign";
// A placeholder a drop target made for this drop is at most this old when
// its reply arrives; an older file is someone's data.
constexpr time_t kPlaceholderMaxAge = 30;

// The file a drop target made for the data: an empty regular file (never a
// link or a folder) made moments ago.
bool IsFreshPlaceholder(const entry_ref& folder, const char* name) {
    BDirectory directory(&folder);
    if (directory.InitCheck() != B_OK)
        return false;
    // With false a symbolic link is not followed, so GetStat() describes the link itself and the
    // regular-file test refuses it.
    BEntry entry(&directory, name, false);
    struct stat st;
    if (entry.InitCheck() != B_OK || entry.GetStat(&st) != B_OK)
        return false;
    const time_t now = time(NULL);
    // The file time may be up to one second ahead of the clock: with now at 1000, times from 970
    // to 1001 count as fresh.
    return S_ISREG(st.st_mode) && st.st_size == 0 && st.st_mtime <= now + 1 &&
           now - st.st_mtime <= kPlaceholderMaxAge;
}

} // namespace

MyApplication::MyApplication() : KApp(K_CORVANE_SIGNATURE), fServer(false), fLastDragReply(B_OK) {
    // The FTP, archive, query and web plug-ins are not built yet, so the
    // roster has none to register: every entry is a local one.
    be_roster->SetConfirmHook(&MyApplication::ConfirmRun);
    // Drops and pastes start the move and copy windows.
    install_action_windows();
    // A file of a virtual volume opens through a copy of its own.
    universal_roster->SetLaunchHook([](const char* signature, const entry_ref* ref) {
        entry_ref copy = *ref;
        new KLaunchAction(signature, &copy); // deletes itself when it quits
        return B_OK;
    });
}

MyApplication::~MyApplication() {
    universal_roster->SetLaunchHook(nullptr);
    be_roster->SetConfirmHook(nullptr);
}

bool MyApplication::ConfirmRun(const entry_ref& program) {
    BPath path(&program);
    const std::string name =
        path.InitCheck() == B_OK ? path.Path() : (program.name != NULL ? program.name : "");
    const std::string text = "\"" + name +
                             "\" is a program or script. Run it only if you trust where it "
                             "came from.";
    // Cancel is the default: Enter or Escape never run it by accident.
    BAlert* alert = new BAlert("Run program", text.c_str(), "Run", "Cancel", NULL, B_WIDTH_AS_USUAL,
                               B_OFFSET_SPACING, B_WARNING_ALERT);
    alert->SetShortcut(1, B_ESCAPE);
    return alert->Go() == 0;
}

void MyApplication::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_COPY_TARGET:
    case B_MOVE_TARGET:
        DragReply(message);
        break;
    case B_TRASH_TARGET:
        TrashReply(message);
        break;
    case K_ACTION:
        Action(message);
        break;
    case K_NEW_WINDOW:
        OpenNewWindow();
        break;
    case K_OPEN:
        RefsReceived(message);
        break;
    default:
        KApp::MessageReceived(message);
    }
}

void MyApplication::Quit() {
    SaveSettings();
    KMainTeam::Stop(true);
    KApp::Quit();
}

status_t MyApplication::SaveSettings() {
    const status_t status = main_prefs->Save();
    if (status == B_OK)
        return status;
    // Named even when the folder cannot be made: the user has to mend it.
    BPath path;
    const char* where = find_directory(B_USER_SETTINGS_DIRECTORY, &path, false) == B_OK &&
                                path.Append(main_prefs->LeafName()) == B_OK
                            ? path.Path()
                            : main_prefs->LeafName();
    // -1: the settings folder itself could not be had.
    const char* reason =
        status == B_ERROR ? "the settings folder cannot be used" : strerror_status(status);
    const std::string text = std::string("Cannot save the settings in \"") + where +
                             "\": " + reason + ". The changes made in this session are lost.";
    fprintf(stderr, "corvane: %s\n", text.c_str());
    // Only a browser window still up means someone is there to read it; at
    // a normal quit the windows are gone and standard error has it.
    if (my_app_count_windows.load() > 0) {
        BAlert* alert =
            new BAlert("error", text.c_str(), "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        alert->Go();
    }
    return status;
}

bool MyApplication::QuitRequested() {
    return BApplication::QuitRequested();
}

void MyApplication::ReadyToRun() {
    ChecksMimeTypes();
    // A path on the command line has already opened its window by now, and -server has already set
    // fServer.
    if (my_app_count_windows.load() <= 0 && !fServer)
        OpenNewWindow();
}

void MyApplication::ArgvReceived(int32 argc, char** argv) {
    // Starts at 1 because argv[0] is the program's own name.
    for (int32 i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (argument == NULL)
            continue;
        // Anything without a leading dash is taken as a path. One that does not exist is skipped,
        // and the remaining arguments are still handled.
        if (argument[0] != '-') {
            BEntry entry(argument, false);
            entry_ref ref;
            if (entry.InitCheck() == B_OK && entry.Exists() && entry.GetRef(&ref) == B_OK)
                OpenNewWindow(&ref);
        } else if (strcmp(argument, "-ftp") == 0) {
            OpenFtpSessionWindow("New FTP Session...", true);
        } else if (strcmp(argument, "-server") == 0) {
            fServer = true;
        }
    }
}

void MyApplication::RefsReceived(BMessage* message) {
    type_code type = 0;
    int32 count = 0;
    if (message->GetInfo("refs", &type, &count) != B_OK || type != B_REF_TYPE)
        return;
    const char* mimeType = NULL;
    // MyWindow posts its open requests here with the wanted target in this field. Only the info
    // signature sends the refs to the info window; a missing or different type opens browser
    // windows, one for each ref.
    const bool info = message->FindString("target:mimetype", &mimeType) == B_OK &&
                      mimeType != NULL && strcasecmp(mimeType, K_INFO_ADDON_SIGNATURE) == 0;
    for (int32 i = 0; i < count; i++) {
        entry_ref ref;
        if (message->FindRef("refs", i, &ref) != B_OK)
            continue;
        if (info)
            OpenNewScrutelWindow(&ref);
        else
            OpenNewWindow(&ref);
    }
}

void MyApplication::ChecksMimeTypes() {
    universal_roster->Init();
}

MyWindow* MyApplication::OpenNewWindow() {
    BPath home;
    if (find_directory(B_USER_DIRECTORY, &home) != B_OK) {
        fprintf(stderr, "corvane: no home folder, cannot open window\n");
        return NULL;
    }
    BEntry folder(home.Path(), false);
    MyWindow* window = new MyWindow(kWindowTitle, &folder);
    return Adopt(window);
}

// Opens a window on the given folder. The window is made without a folder and pointed at it
// afterwards, so that a failure can be seen here and the window discarded. A ref to a file fails
// with B_NOT_A_DIRECTORY, since useParent is false.
MyWindow* MyApplication::OpenNewWindow(entry_ref* ref) {
    if (ref == NULL)
        return NULL;
    MyWindow* window = new MyWindow(kWindowTitle, NULL);
    // SetDirectory() touches the window's views, which needs the window's lock when called from
    // another thread.
    window->Lock();
    const status_t status = window->SetDirectory(ref, false, false);
    window->Unlock();
    if (status != B_OK) {
        printf("error, cannot open window\n");
        fflush(stdout);
        // Never shown: the window goes before anyone can see it.
        window->Lock();
        window->Quit();
        return NULL;
    }
    return Adopt(window);
}

// Takes over the window. When AddWindow() refuses it, the window is destroyed and null returned,
// so callers must go on with the result and not with the pointer they passed in.
MyWindow* MyApplication::Adopt(MyWindow* window) {
    if (!AddWindow(window)) {
        // Quit() has to be called with the lock held and deletes the window, so no Unlock()
        // follows and the pointer is dead afterwards.
        window->Lock();
        window->Quit();
        return NULL;
    }
    WindowOpened(window);
    return window;
}

void MyApplication::WindowOpened(BWindow*) {}

BWindow* MyApplication::OpenNewScrutelWindow(entry_ref* ref) {
    fprintf(stderr, "corvane: the info window is not available yet (%s)\n",
            ref != NULL && ref->name != NULL ? ref->name : "no entry");
    return NULL;
}

void MyApplication::OpenFtpSessionWindow(const char* title, bool) {
    // Counted like any other window once FTP sessions exist.
    fprintf(stderr, "corvane: FTP sessions are not available yet (%s)\n", title);
}

void MyApplication::Action(BMessage* message) {
    int32 action = 0;
    // Menu messages carry their number under either name; "opcode" is tried first and "action"
    // only when it is absent.
    if (message->FindInt32("opcode", &action) != B_OK &&
        message->FindInt32("action", &action) != B_OK)
        return;
    if (action != K_ACTION_OPEN)
        return;
    const char* mimeType = NULL;
    // A request that names no type is treated like one for this application: it opens a browser
    // window.
    if (message->FindString("target:mimetype", &mimeType) != B_OK || mimeType == NULL ||
        strcmp(mimeType, K_CORVANE_SIGNATURE) == 0) {
        OpenNewWindow();
    } else if (strcasecmp(mimeType, K_FTP_MIME_TYPE) == 0) {
        OpenFtpSessionWindow("Open FTP Session...", true);
    }
}

// Accepts a name that stays directly inside the folder it is joined to: "notes" passes, while
// "../notes", "..", "." and an empty name do not.
bool MyApplication::IsPlainLeafName(const char* name) {
    return name != NULL && name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
           strchr(name, '/') == NULL;
}

void MyApplication::DragReply(BMessage* message) {
    const BMessage* drag = message->IsReply() ? message->Previous() : NULL;
    BMessage dragged;
    entry_ref folder;
    const char* name = NULL;
    if (drag == NULL || !drag->HasString(kSign) ||
        drag->FindMessage("be:originator-data", &dragged) != B_OK ||
        message->FindRef("directory", &folder) != B_OK ||
        message->FindString("name", &name) != B_OK || !IsPlainLeafName(name)) {
        fLastDragReply = B_NOT_ALLOWED;
        return;
    }

    dragged.RemoveName("corvane:interactif");
    dragged.AddBool("corvane:interactif", false);
    const char* specifier = NULL;
    if (message->FindString("be:actionspecifier", &specifier) == B_OK && specifier != NULL) {
        dragged.RemoveName("actions");
        if (strcmp(specifier, "copy here") == 0)
            dragged.AddInt32("actions", 2);
        else if (strcmp(specifier, "link here") == 0)
            dragged.AddInt32("actions", 8);
    }

    const status_t dropped = received_simple_data(&dragged, &folder);
    // The target's placeholder goes only once the entries are on their way:
    // a refused drop leaves the target as it was.
    if (dropped == B_OK && IsFreshPlaceholder(folder, name)) {
        BDirectory directory(&folder);
        BEntry(&directory, name, false).Remove();
    }
    if (dropped != B_OK)
        fprintf(stderr, "corvane: cannot drop the dragged entries into \"%s\": %s\n",
                folder.name != NULL ? folder.name : "", strerror_status(dropped));
    fLastDragReply = dropped;
}

void MyApplication::TrashReply(BMessage* message) {
    const BMessage* drag = message->IsReply() ? message->Previous() : NULL;
    if (drag == NULL || !drag->HasString(kSign)) {
        fLastDragReply = B_NOT_ALLOWED;
        return;
    }
    // The dragged refs are on the drag itself; a drag that kept them only in
    // its inner message is read there.
    BMessage inner;
    const BMessage* source = drag;
    if (!drag->HasRef("refs") && drag->FindMessage("be:originator-data", &inner) == B_OK)
        source = &inner;
    status_t result = B_OK;
    entry_ref ref;
    // One entry that cannot be moved does not stop the others. The result is the status of the
    // last failure, or B_OK when no move failed.
    for (int32 i = 0; source->FindRef("refs", i, &ref) == B_OK; i++) {
        KEncapsuledEntry entry(&ref);
        if (entry.Entry() == NULL)
            continue;
        const status_t status = entry.Entry()->MoveToTrash(false);
        if (status != B_OK) {
            fprintf(stderr, "corvane: cannot move \"%s\" to the trash: %s\n",
                    ref.name != NULL ? ref.name : "", strerror_status(status));
            result = status;
        }
    }
    fLastDragReply = result;
}
