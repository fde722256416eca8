/*
 * Runs a browser window: it builds the panes and menus, turns their messages into actions and
 * shows what went wrong. MessageReceived hands each command to one method. Opening a folder passes
 * through the SetDirectory overloads down to the pane shown, and success updates the recent
 * folders, the info view and the Parents menu. The info view's entry in turn decides where "New
 * folder" and Paste work. Failures end in ShowFailure, which keeps the last text until it is
 * cleared. The cascade frame and the window count are shared by the windows of every thread.
 */
#include "MyWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Clipboard.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>
#include <Screen.h>

#include <Errors.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AncestorMenu.h"
#include "AppLaunch.h"
#include "CorvanePrefs.h"
#include "DirectoryMenu.h"
#include "DragAndDrop.h"
#include "DualPaneView.h"
#include "EntryListPane.h"
#include "GroupMenuItem.h"
#include "InvokeTrackerAddOn.h"
#include "KEncapsuledEntry.h"
#include "KInfoStandInView.h"
#include "KPooler.h"
#include "KPureEntry.h"
#include "KVFS_Roster.h"
#include "MyApplication.h"
#include "PackInfo.h"
#include "PaneContainer.h"
#include "RecentFoldersMenu.h"
#include "SeparatorView.h"
#include "ThumbnailListView.h"
#include "TrackerAddOnMenu.h"
#include "UniversalListView.h"
#include "VolumeRosterMenu.h"

namespace {

constexpr float kCascadeStep = 25;
constexpr uint32 kViewGroup = 'view';
constexpr uint32 kInfoOrientationGroup = 'iOri';
// Outline, shaded, multiple selection and the flag 0x02 of the list.
constexpr uint32 kSingleListFlags = 27;

// The frame of the next browser window; invalid until the first one takes
// the saved frame. Windows are made from several threads in add-on mode.
std::mutex sWindowRectLock;
BRect sWindowRect(0, 0, -10, -10);

// Browser windows made and not quit yet, of every thread.
std::atomic<int32> sOpenWindows{0};

// Menu commands travel as K_ACTION with their number under "action" here and under "opcode" in
// OpcodeMessage. Action() accepts either field, so an item works with both kinds.
BMessage* ActionMessage(int32 action, const char* mimeType) {
    BMessage* message = new BMessage(K_ACTION);
    message->AddInt32("action", action);
    if (mimeType != NULL)
        message->AddString("target:mimetype", mimeType);
    return message;
}

BMessage* OpcodeMessage(int32 opcode) {
    BMessage* message = new BMessage(K_ACTION);
    message->AddInt32("opcode", opcode);
    return message;
}

// Without a type the message leaves the choice of program to OpenRequest, which then looks at the
// modifier keys. With a type, that program is used whatever keys are held.
BMessage* OpenMessage(const char* mimeType) {
    BMessage* message = new BMessage(K_OPEN);
    if (mimeType != NULL)
        message->AddString("target:mimetype", mimeType);
    return message;
}

// An item whose command belongs to a part of the program not built yet.
BMenuItem* DisabledItem(BMenuItem* item) {
    item->SetEnabled(false);
    return item;
}

// A submenu whose contents come from a part of the program not built yet.
void AddDisabledSubmenu(BMenu* menu, BMenu* submenu) {
    menu->AddItem(submenu);
    if (BMenuItem* item = submenu->Superitem(); item != NULL)
        item->SetEnabled(false);
}

} // namespace

// The window stays locked while it is built. A null folder leaves it without one, so that the
// caller can run SetDirectory itself and act on the status, as MyApplication does before it shows
// the window.
MyWindow::MyWindow(const char* title, BEntry* folder, int32)
    : KAppWindow(BRect(100, 100, 500, 500), title), fInfo(NULL), fPanes(NULL), fPaneMenu(NULL),
      fSplit(NULL), fParentsMenu(NULL), fViewMenu(NULL), fAddOnsMenu(NULL), fRoutingEdit(false),
      fQuitSeen(false) {
    // Paired with the one subtraction in Quit(). A window that is made but fails to show its
    // folder must still go through Quit(), or the count never gets back to zero.
    sOpenWindows.fetch_add(1);
    Lock();
    BRect frame;
    {
        // The lock covers both taking the frame and moving it on, so two threads that make windows
        // at the same moment get different frames.
        std::lock_guard<std::mutex> lock(sWindowRectLock);
        if (!sWindowRect.IsValid())
            sWindowRect = main_prefs->WindowFrame();
        frame = sWindowRect;
        sWindowRect = NextCascadeFrame(sWindowRect, BScreen().Frame());
    }
    MoveTo(frame.LeftTop());
    ResizeTo(frame.Width(), frame.Height());
    SetFlags(Flags() | B_WILL_ACCEPT_FIRST_CLICK | B_NO_WORKSPACE_ACTIVATION |
             B_NOT_ANCHORED_ON_ACTIVATE);
    // The views come first: BuildMenus asks fPanes how many panes there are, sends the orientation
    // items to fSplit and takes the option menu from the pane shown.
    BuildViews();
    BuildMenus();
    // The list has the keyboard from the start.
    if (KEntryListPane* pane = CurrentPane(); pane != NULL)
        pane->TakeFocus();
    if (folder != NULL)
        SetDirectory(folder, true, false);
    Unlock();
}

MyWindow::~MyWindow() = default;

void MyWindow::BuildViews() {
    fInfo = new KInfoStandInView(BRect(0, 0, 100, 50));
    fPanes = new KPaneContainer(BRect(0, 0, 200, 400), "pane", B_FOLLOW_ALL, 0);
    KUniversalListView* single =
        new KUniversalListView(BRect(0, 0, 200, 200), "single", K_OUTLINE_LIST_PANE,
                               kSingleListFlags, B_FOLLOW_ALL, B_WILL_DRAW);
    // A selection in the list arrives as K_SELECT in SelectionChanged, and an invocation as K_OPEN
    // in OpenRequest. Both need the window as target, which is set below.
    single->SetPaneSelectionMessage(new BMessage(K_SELECT));
    single->SetPaneInvocationMessage(new BMessage(K_OPEN));
    single->SetPaneTarget(this);
    // The order of the AddPane calls matters: the "index" of the View menu items and the saved
    // view mode both refer to it. A pane put in front would change what a saved mode shows.
    fPanes->AddPane(single);
    // The dual pane routes its tree's and its contents' messages itself.
    fPanes->AddPane(
        new KThumbnailListView(BRect(0, 0, 600, 200), "dual_thumbnail", B_FOLLOW_ALL, B_WILL_DRAW));
    // A saved mode that names no pane shows the list pane.
    if (!fPanes->SelectPane(main_prefs->ViewMode()))
        fPanes->SelectPane(0);
    PackChild(new KSeparatorView(B_HORIZONTAL, "spilt", 4), K_PACK_TOP, K_PACK_LEFT,
              K_FILL_HORIZONTAL);
    PackChild(new KSeparatorView(B_HORIZONTAL, "spilt", 4), K_PACK_TOP, K_PACK_LEFT,
              K_FILL_HORIZONTAL);
    fSplit = new KDualPaneView(BRect(0, 0, 200, 400), "__", fInfo, fPanes, K_PACK_TOP, B_FOLLOW_ALL,
                               B_WILL_DRAW, B_NO_BORDER);
    PackChild(fSplit, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH);
}

// Adds the menus in the order they appear in the bar. Those that change later are kept in fields:
// the parents of the folder shown, the View menu with its mark, the add-ons and the option menu of
// the pane.
void MyWindow::BuildMenus() {
    // The desktop's application entries follow the fixed items.
    BPath apps;
    BEntry appsFolder;
    // When the applications folder cannot be found, appsFolder stays unset and the fixed items are
    // still added to the menu.
    if (find_directory(B_APPS_DIRECTORY, &apps) == B_OK)
        appsFolder.SetTo(apps.Path());
    BMenu* appMenu = new KDirectoryMenu("Corvane", &appsFolder, new BMessage(K_OPEN),
                                        K_DIRECTORY_MENU_TRAVERSE, B_ITEMS_IN_COLUMN);
    appMenu->AddItem(new BMenuItem("About CorVane", new BMessage(B_ABOUT_REQUESTED)));
    appMenu->AddItem(new BMenuItem("Mail Developer…", new BMessage(K_MAIL_DEVELOPER)));
    appMenu->AddItem(new BMenuItem("Open CorVane Home Page…", new BMessage(K_OPEN_HOME_PAGE)));
    appMenu->AddSeparatorItem();
    appMenu->AddItem(new KRecentFoldersMenu("Recent Folders", new BMessage(K_OPEN), 1));
    appMenu->AddSeparatorItem();
    AddApplicationMenu(appMenu);

    BMenu* file = new BMenu("File");
    file->AddItem(
        new BMenuItem("New folder", ActionMessage(K_ACTION_NEW, K_DIRECTORY_MIME_TYPE), 'N'));
    file->AddItem(
        DisabledItem(new BMenuItem("New ftp link", ActionMessage(K_ACTION_NEW, K_FTP_MIME_TYPE))));
    file->AddSeparatorItem();
    file->AddItem(
        new BMenuItem("Open new window", ActionMessage(K_ACTION_OPEN, K_CORVANE_SIGNATURE)));
    BMenu* ftp = new BMenu("Open ftp session");
    BMenuItem* ftpItem = new BMenuItem(ftp, ActionMessage(K_ACTION_OPEN, K_FTP_MIME_TYPE));
    file->AddItem(DisabledItem(ftpItem));
    file->AddSeparatorItem();
    file->AddItem(new BMenuItem("Open …", OpenMessage(NULL), 'O'));
    file->AddItem(
        new BMenuItem("Open in new window…", OpenMessage(K_CORVANE_SIGNATURE), 'O', B_SHIFT_KEY));
    file->AddItem(
        new BMenuItem("Open in Tracker…", OpenMessage(K_TRACKER_SIGNATURE), 'O', B_CONTROL_KEY));
    file->AddItem(
        DisabledItem(new BMenuItem("Get info", OpenMessage(K_INFO_ADDON_SIGNATURE), 'I')));
    file->AddItem(new BMenuItem("Move to trash", OpcodeMessage(K_MOVE_TO_TRASH), 'T'));
    file->AddSeparatorItem();
    file->AddItem(new BMenuItem("Empty Trash", OpcodeMessage(K_EMPTY_TRASH)));
    file->AddSeparatorItem();
    fAddOnsMenu = new KTrackerAddOnMenu("Add-Ons", new BMessage(K_INVOKE_TRACKER_ADDON));
    file->AddItem(fAddOnsMenu);
    AddFileMenu(file);

    BMenu* edit = new BMenu("Edit");
    edit->AddItem(new BMenuItem("Cut", new BMessage(B_CUT), 'X'));
    edit->AddItem(new BMenuItem("Copy", new BMessage(B_COPY), 'C'));
    edit->AddItem(new BMenuItem("Paste", new BMessage(B_PASTE), 'V'));
    edit->AddSeparatorItem();
    edit->AddItem(new BMenuItem("Select All", new BMessage(B_SELECT_ALL), 'A'));
    edit->AddItem(
        new BMenuItem("Select Next", ActionMessage(K_ACTION_SELECT_NEXT, NULL), B_RIGHT_ARROW));
    edit->AddItem(new BMenuItem("Select Previous", ActionMessage(K_ACTION_SELECT_PREVIOUS, NULL),
                                B_LEFT_ARROW));
    AddMenu(edit);

    BMessage* parentsTemplate = new BMessage(K_OPEN);
    // OpenRequest reads "force" and passes it on to SetDirectory. The other K_OPEN items made here
    // lack the field, which counts as false.
    parentsTemplate->AddBool("force", true);
    fParentsMenu = new KAncestorMenu("Parents", parentsTemplate);
    AddMenu(fParentsMenu);
    AddMenu(new KVolumeRosterMenu("Volumes", new BMessage(K_OPEN), 1));

    BMenu* view = fViewMenu = new BMenu("View");
    const char* const paneLabels[] = {"All in one", "Splitted", "Multi"};
    for (int32 index = 0; index < 3; index++) {
        // The index in the message identifies the pane, and MarkShownPane looks for the same
        // field. The shortcut is derived from it: index 0 gives '1', index 2 gives '3'.
        BMessage* message = new BMessage(K_SELECT_PANE);
        message->AddInt32("index", index);
        BMenuItem* item = new KGroupMenuItem(kViewGroup, paneLabels[index], message,
                                             static_cast<char>('1' + index));
        view->AddItem(item);
        // An index that names no pane keeps its place (saved view modes
        // count the items) but can never be chosen.
        if (fPanes == NULL || index >= fPanes->CountPanes())
            item->SetEnabled(false);
    }
    view->AddSeparatorItem();
    view->AddItem(DisabledItem(new BMenuItem("Slideshow", OpcodeMessage(K_BEGIN_SLIDE_SHOW))));
    view->AddSeparatorItem();
    BMenu* infoOptions = new BMenu("Info options");
    AddDisabledSubmenu(view, infoOptions);
    BMenuItem* horizontal = new KGroupMenuItem(kInfoOrientationGroup, "Horizontal info",
                                               new BMessage(K_DUAL_PANE_HORIZONTAL));
    BMenuItem* vertical = new KGroupMenuItem(kInfoOrientationGroup, "Vertical info",
                                             new BMessage(K_DUAL_PANE_VERTICAL));
    // These two messages are meant for the split view, and this window's MessageReceived has no
    // case for them. Without the explicit target they would not reach the view that changes its
    // orientation.
    horizontal->SetTarget(fSplit);
    vertical->SetTarget(fSplit);
    view->AddItem(horizontal);
    view->AddItem(vertical);
    view->AddSeparatorItem();
    view->AddItem(new BMenuItem("Save window settings", new BMessage(K_SAVE_PREFS), 'S'));
    AddMenu(view);
    // The mark needs the finished View menu. The pane's own menu is added last, so that
    // SelectPaneRequest can take it off and add another at the end of the bar without disturbing
    // the order of the rest.
    MarkShownPane();
    AddPaneMenu();
}

// Each case returns once its method has run, so a command handled here does not also reach
// KAppWindow. Whatever has no case goes on to the base class.
void MyWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case K_OPEN:
    case K_OPEN_REQUESTED:
        OpenRequest(message);
        return;
    case K_SET_ENTRY:
        SetEntryRequest(message);
        return;
    case K_SELECT:
        SelectionChanged(message);
        return;
    case K_FOLDER_UNREADABLE:
        FolderUnreadable(message);
        return;
    case B_SOME_APP_QUIT:
        OpenerEnded(message);
        return;
    case K_SELECT_PANE:
        SelectPaneRequest(message);
        return;
    case K_SAVE_PREFS:
        SavePrefs();
        return;
    case K_ACTION:
        Action(message);
        return;
    case K_INVOKE_TRACKER_ADDON:
        InvokeAddOn(message);
        return;
    case K_MAIL_DEVELOPER:
        if (const status_t status = launch_mailer(K_DEVELOPER_ADDRESS, "CorVane"); status != B_OK)
            ReportFailure("Cannot start the mail program", status);
        return;
    case K_OPEN_HOME_PAGE:
        if (const status_t status = launch_web_browser(K_HOME_PAGE_URL); status != B_OK)
            ReportFailure("Cannot open the home page", status);
        return;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        return;
    // These three act on whatever has the keyboard, a text field as well as the list. Paste is not
    // routed: the window carries it out itself on the folder the info view stands for.
    case B_CUT:
    case B_COPY:
    case B_SELECT_ALL:
        RouteToFocus(message);
        return;
    case B_PASTE:
        Paste();
        return;
    case K_DROP_FAILED:
        DropFailed(message);
        return;
    default:
        break;
    }
    KAppWindow::MessageReceived(message);
}

void MyWindow::Quit() {
    bool last = false;
    // The flag keeps a second call from subtracting twice. fetch_sub returns the value before the
    // subtraction, so the last of three windows is the one that gets 1 back.
    if (!fQuitSeen) {
        fQuitSeen = true;
        last = sOpenWindows.fetch_sub(1) == 1;
    }
    // The application saves the settings when it quits: they hold the frame
    // and the pane of the last browser window the user closed. A window
    // never shown (it could not show its folder) leaves them alone, and so
    // does a browser running inside another program.
    if (last && !IsHidden() && !is_tracker_addon)
        RememberSettings();
    be_roster->StopWatching(BMessenger(this));
    // BWindow::Quit() destroys the window, so the frame has to be read and the watching ended
    // before it, and nothing may touch a member after it.
    BWindow::Quit();
}

// Changes the preferences in memory only. They reach the disk through SavePrefs, or through the
// application's SaveSettings when it quits. A negative index means no pane is shown, and the saved
// view mode then stays as it is.
void MyWindow::RememberSettings() {
    main_prefs->SetWindowFrame(Frame());
    if (fPanes != NULL && fPanes->CurrentPaneIndex() >= 0)
        main_prefs->SetViewMode(fPanes->CurrentPaneIndex());
}

status_t MyWindow::SetDirectory(BEntry* entry, bool useParent, bool force) {
    entry_ref ref;
    if (entry == NULL || entry->GetRef(&ref) != B_OK)
        return B_BAD_VALUE;
    return SetDirectory(&ref, useParent, force);
}

// Settles which folder is meant before the pane is asked. For an existing entry without contents,
// such as /a/b/c.txt, useParent shows /a/b, while without it the call ends with B_NOT_A_DIRECTORY
// and the window is left alone. A missing entry passes through and is reported by the overload for
// KPureEntry.
status_t MyWindow::SetDirectory(entry_ref* ref, bool useParent, bool force) {
    if (ref == NULL)
        return B_BAD_VALUE;
    KEncapsuledEntry holder(ref);
    KPureEntry* entry = holder.Entry();
    if (entry != NULL && entry->Exists() && !entry->HasContents()) {
        if (!useParent)
            return B_NOT_A_DIRECTORY;
        KEncapsuledEntry parent;
        if (holder.GetParent(&parent) == B_OK)
            holder.SetTo(parent.Entry());
    }
    // Entry() is asked again, since the holder may have been set to the parent and the earlier
    // pointer stands for the file.
    const status_t status = SetDirectory(holder.Entry(), force);
    // An unchanged folder is a success for callers of this overload and becomes B_OK below. The
    // overload underneath still returns it as it came from the pane.
    if (status != B_OK && status != K_DIRECTORY_UNCHANGED)
        return status;
    // The reference asked for, even when a file's folder is shown.
    fCurrentFolder = *ref;
    return B_OK;
}

// The last step of each way to open a folder, and the one that reports a failure to the user.
// Callers therefore need not report its status again.
status_t MyWindow::SetDirectory(KPureEntry* entry, bool force) {
    if (entry == NULL) {
        ReportFailure("Cannot open the folder", B_ENTRY_NOT_FOUND);
        return B_ENTRY_NOT_FOUND;
    }
    // A folder that is not there is refused here, so the window stays on
    // the folder it shows instead of listing nothing.
    if (!entry->Exists()) {
        ReportFailure(entry->Path() != NULL ? ShownName(entry->Path()) : "Cannot open the folder",
                      B_ENTRY_NOT_FOUND);
        return B_ENTRY_NOT_FOUND;
    }
    // The location line is the title until the path panel exists.
    SetTitle(entry->Path());
    KEntryListPane* pane = CurrentPane();
    if (pane == NULL) {
        ReportFailure(ShownName(entry->Path()), B_NO_INIT);
        return B_NO_INIT;
    }
    const status_t status = pane->SetDirectory(entry, force);
    // With K_DIRECTORY_UNCHANGED neither branch runs: the info view keeps its entry, nothing is
    // added to the recent folders, and a failure text already shown stays.
    if (status == B_OK) {
        entry_ref ref;
        if (entry->GetRef(&ref) == B_OK) {
            // Virtual volumes' references mean nothing to the platform.
            if (ref.device >= 0)
                be_roster->AddToRecentFolders(&ref, K_CORVANE_SIGNATURE);
            // The new folder becomes the entry of the info view. Until something is selected, "New
            // folder" and Paste thus work in the folder just opened.
            EntrySelected(&ref);
        }
        if (fParentsMenu != NULL)
            fParentsMenu->SetEntry(entry);
        ClearFailure();
    } else if (status != K_DIRECTORY_UNCHANGED) {
        ReportFailure(ShownName(entry->Path()), status);
    }
    return status;
}

// Copies the reference, so the caller's may go away afterwards. The info view gets the same entry,
// which NewEntry and Paste later read back from it.
void MyWindow::EntrySelected(entry_ref* ref) {
    if (ref == NULL)
        return;
    fSelectedEntry = *ref;
    if (fInfo != NULL)
        fInfo->SetEntry(*ref);
}

void MyWindow::AboutRequested() {
    ReportFailure("About", B_NOT_SUPPORTED);
}

void MyWindow::RouteToFocus(BMessage* message) {
    // A command the focus view leaves comes back up here: it ends.
    if (fRoutingEdit)
        return;
    // Without a focus view the command goes to the pane shown, which takes
    // the keyboard back.
    if (CurrentFocus() == NULL) {
        if (KEntryListPane* pane = CurrentPane(); pane != NULL)
            pane->TakeFocus();
    }
    BView* focus = CurrentFocus();
    if (focus == NULL)
        return;
    // The direct call below returns only when the view is done with the message. The flag is
    // therefore set for exactly as long as the command could come back, and it has to be cleared
    // again for the next one.
    fRoutingEdit = true;
    focus->MessageReceived(message);
    fRoutingEdit = false;
}

KEntryListPane* MyWindow::CurrentPane() const {
    return fPanes != NULL ? fPanes->CurrentPane() : NULL;
}

// The pointer belongs to fLastFailure and holds only until ShowFailure or ClearFailure changes the
// string. An empty text means that no failure stands.
const char* MyWindow::LastFailure() const {
    return fLastFailure.c_str();
}

// Moves the frame by one step and keeps its size. On a screen from (0, 0) to (1023, 767), a frame
// at (100, 100) to (500, 500) is followed by one at (125, 125). From (350, 350) to (750, 750) the
// next bottom would be 775, past 767, so the cascade starts again at (25, 25). A frame larger than
// the screen gets that same place each time.
BRect MyWindow::NextCascadeFrame(BRect frame, BRect screen) {
    BRect next = frame;
    next.OffsetBy(kCascadeStep, kCascadeStep);
    if (next.right > screen.right || next.bottom > screen.bottom)
        next.OffsetTo(screen.left + kCascadeStep, screen.top + kCascadeStep);
    return next;
}

void MyWindow::ResetCascade() {
    std::lock_guard<std::mutex> lock(sWindowRectLock);
    // The right edge lies left of the left edge, which makes the frame invalid, so the next window
    // made takes the saved frame again.
    sWindowRect = BRect(0, 0, -10, -10);
}

// Finds the entry first, from the message or else from the selection, then the program, from the
// message or else from the keys. Without a program a folder opens in this window and a file
// through its opener. This browser's own types go to the application, and other programs are
// launched.
void MyWindow::OpenRequest(BMessage* message) {
    bool force = false;
    if (message->FindBool("force", &force) != B_OK)
        force = false;

    // Works on a copy because GetSelection may add the selected refs to it and it may be posted
    // on. The original is still needed as it came, for its what and for the reply.
    BMessage request(*message);
    entry_ref ref;
    // Menu items such as "Open …" carry no refs and mean the selection. Only the first ref is
    // opened here or given to another program, while the request posted to the application keeps
    // them all.
    if (request.FindRef("refs", &ref) != B_OK) {
        KEntryListPane* pane = CurrentPane();
        if (pane == NULL)
            return;
        entry_ref folder;
        if (pane->GetSelection(&folder, &request) != B_OK || request.FindRef("refs", &ref) != B_OK)
            return;
    }

    const char* target = NULL;
    if (request.FindString("target:mimetype", &target) != B_OK || target == NULL) {
        target = NULL;
        // Control is tested before Shift, so with both held the Tracker is chosen.
        const uint32 keys = modifiers();
        if ((keys & B_CONTROL_KEY) != 0)
            target = K_TRACKER_SIGNATURE;
        else if ((keys & B_SHIFT_KEY) != 0)
            target = K_CORVANE_SIGNATURE;
    }

    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &ref);

    if (target == NULL) {
        KEncapsuledEntry holder(&ref);
        KPureEntry* entry = holder.Entry();
        if (entry != NULL && entry->Exists() && entry->HasContents()) {
            // A sender of K_OPEN_REQUESTED is told to open the folder itself: it gets K_OPEN with
            // the ref as reply, and this window stays where it is.
            if (message->what == K_OPEN_REQUESTED) {
                BMessage reply(K_OPEN);
                reply.AddRef("refs", &ref);
                message->SendReply(&reply);
            } else {
                SetDirectory(&ref, false, force);
            }
            return;
        }
        OpenFile(ref);
        return;
    }

    // The application makes the windows: its K_OPEN case goes through the refs and opens a browser
    // window for each, or the info window when the request names that type. A target that came
    // from the Shift key is not in the request, and the application then opens a browser window as
    // well.
    if (strcmp(target, K_CORVANE_SIGNATURE) == 0 || strcmp(target, K_INFO_ADDON_SIGNATURE) == 0) {
        if (be_app != NULL)
            be_app->PostMessage(&request);
        return;
    }
    // B_ALREADY_RUNNING counts as success. After another error the refs are sent straight to a
    // running instance, if there is one, and the result of that replaces the launch error. Only
    // when this fails too is anything reported.
    status_t status = be_roster->Launch(target, &refs);
    if (status != B_OK && status != B_ALREADY_RUNNING) {
        BMessenger running(target);
        if (running.IsValid())
            status = running.SendMessage(&refs, static_cast<BHandler*>(NULL), 0);
        if (status != B_OK)
            ReportFailure(ref.name != NULL ? ShownName(ref.name) : "Open", status);
    }
}

void MyWindow::OpenFile(const entry_ref& ref) {
    // The opener may fail after it started (xdg-open finding no program for
    // the file): its end is watched before it starts, so it is never missed.
    be_roster->StartWatching(BMessenger(this), B_REQUEST_QUIT);
    entry_ref file = ref;
    team_id team = -1;
    const status_t status = universal_roster->Launch(K_TRACKER_SIGNATURE, &file, &team);
    const std::string name = ref.name != NULL ? ref.name : "";
    if (status != B_OK) {
        ReportFailure("Cannot open \"" + ShownName(name) + "\"", status);
        return;
    }
    // Remembers the name under the opener's team, so that OpenerEnded can say which file failed.
    // Without a team of its own, or when the team is this program, there is no separate end to
    // wait for.
    if (team > 0 && team != current_team())
        fOpeners[team] = name;
}

void MyWindow::OpenerEnded(BMessage* message) {
    int32 team = -1;
    int32 exitStatus = 0;
    if (message->FindInt32("be:team", &team) != B_OK)
        return;
    // The notice comes for other programs that quit as well, and those are not in the map.
    const auto opener = fOpeners.find(team);
    if (opener == fOpeners.end())
        return;
    const std::string name = opener->second;
    // Removed whatever the exit status is. The map then holds just the openers still running, and
    // a later program with the same team number does not pick up an old file name.
    fOpeners.erase(opener);
    if (message->FindInt32("be:exit_status", &exitStatus) != B_OK || exitStatus == 0)
        return;
    ShowFailure("Cannot open \"" + ShownName(name) + "\": the program for it failed (status " +
                std::to_string(exitStatus) + ")");
}

void MyWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    // The user acts again: what went wrong before is no news any more. A
    // failure this very input causes is reported after, and stays.
    if (message->what == B_MOUSE_DOWN || message->what == B_KEY_DOWN)
        ClearFailure();
    KAppWindow::DispatchMessage(message, handler);
}

// With several entries selected, the first one is described. The folder alone is asked for by
// passing NULL in place of the message that would take the selection.
void MyWindow::SelectionChanged(BMessage* message) {
    entry_ref ref;
    if (message->FindRef("refs", &ref) == B_OK) {
        EntrySelected(&ref);
        return;
    }
    // Nothing selected: the folder shown is described, not the entry that
    // was selected last.
    KEntryListPane* pane = CurrentPane();
    entry_ref folder;
    if (pane != NULL && pane->GetSelection(&folder, NULL) == B_OK && folder.name != NULL)
        EntrySelected(&folder);
}

void MyWindow::FolderUnreadable(BMessage* message) {
    entry_ref ref;
    int32 error = B_ERROR;
    if (message->FindRef("refs", &ref) != B_OK || message->FindInt32("error", &error) != B_OK)
        return;
    ReportFailure("Cannot read folder \"" + ShownName(ref.name != NULL ? ref.name : "") + "\"",
                  error);
}

// Takes a ref or, failing that, a path. A path follows links and forces the folder to be set even
// when it is the one shown, while a ref does neither. In both forms a file shows the folder it is
// in.
void MyWindow::SetEntryRequest(BMessage* message) {
    entry_ref ref;
    if (message->FindRef("refs", &ref) == B_OK) {
        SetDirectory(&ref, true, false);
        return;
    }
    const char* path = NULL;
    if (message->FindString("path", &path) != B_OK || path == NULL)
        return;
    BEntry entry(path, true);
    if (entry.Exists())
        SetDirectory(&entry, true, true);
    else
        ReportFailure(ShownName(path), B_ENTRY_NOT_FOUND);
}

// The order counts here: the folder and the selection are read from the old pane before the
// switch, and its menu is removed while it is still the pane shown. Then the new pane gets its
// menu, the keyboard, the folder and last the selection.
void MyWindow::SelectPaneRequest(BMessage* message) {
    int32 index = 0;
    if (message->FindInt32("index", &index) != B_OK || fPanes == NULL)
        return;
    if (index < 0 || index >= fPanes->CountPanes())
        return;

    // The fallback for a pane that names no folder. It may be a file, because SetDirectory keeps
    // the reference it was asked for, so the folder is set below with useParent.
    entry_ref folder = fCurrentFolder;
    BMessage selection;
    if (KEntryListPane* pane = CurrentPane(); pane != NULL) {
        entry_ref shown;
        if (pane->GetSelection(&shown, &selection) == B_OK && shown.name != NULL)
            folder = shown;
    }
    if (fPaneMenu != NULL) {
        // RemoveItem only detaches the menu, so it is deleted here. The field is cleared because
        // AddPaneMenu may find no menu for the new pane, and a later switch would otherwise remove
        // this one again.
        MainMenuBar()->RemoveItem(fPaneMenu);
        delete fPaneMenu;
        fPaneMenu = NULL;
    }
    fPanes->SelectPane(index);
    AddPaneMenu();
    if (KEntryListPane* pane = CurrentPane(); pane != NULL)
        pane->TakeFocus();
    if (folder.name != NULL)
        SetDirectory(&folder, true, false);
    // The new pane selects the rows it has and keeps the others until its
    // listing brings them.
    if (KEntryListPane* pane = CurrentPane(); pane != NULL && selection.HasRef("refs")) {
        // The selection is handed over only when the new pane really shows the folder it came
        // from. If that folder could not be opened, the rows would belong somewhere else.
        entry_ref shown;
        if (pane->GetSelection(&shown, NULL) == B_OK && shown == folder)
            pane->SetSelection(&selection);
    }

    // The mark follows the pane shown, whoever sent the request: it never
    // names a pane the window does not show.
    MarkShownPane();
}

// Finds the item by the index in its message and not by its position, so separators and other
// commands may stand anywhere in the View menu.
void MyWindow::MarkShownPane() {
    if (fViewMenu == NULL || fPanes == NULL)
        return;
    const int32 shown = fPanes->CurrentPaneIndex();
    for (int32 i = 0; i < fViewMenu->CountItems(); i++) {
        BMenuItem* item = fViewMenu->ItemAt(i);
        BMessage* itemMessage = item != NULL ? item->Message() : NULL;
        int32 index = -1;
        if (itemMessage != NULL && itemMessage->what == K_SELECT_PANE &&
            itemMessage->FindInt32("index", &index) == B_OK && index == shown) {
            item->SetMarked(true);
            return;
        }
    }
}

void MyWindow::AddPaneMenu() {
    KEntryListPane* pane = CurrentPane();
    // A pane without options gives NULL. The field then stays empty, and SelectPaneRequest has
    // nothing to take off the bar.
    fPaneMenu = pane != NULL ? pane->MakeOptionMenu() : NULL;
    if (fPaneMenu != NULL)
        AddMenu(fPaneMenu);
}

// Writes the settings at once, unlike Quit(), which only notes the frame and the view mode for the
// application to save.
void MyWindow::SavePrefs() {
    RememberSettings();
    // The stand-in for the info pane has no settings of its own.
    main_prefs->SetInfoSettings(BMessage());
    const status_t status = main_prefs->Save();
    if (status != B_OK) {
        ReportFailure("Cannot save the settings", status);
        BAlert* alert = new BAlert("error", "Cannot save prefs. Dunno why ?", "OK", NULL, NULL,
                                   B_WIDTH_AS_USUAL, B_INFO_ALERT);
        // Go with an invoker argument, here NULL, returns at once, so the window goes on working
        // while the alert is up.
        alert->Go(NULL);
    }
}

void MyWindow::Action(BMessage* message) {
    int32 value = 0;
    // Both fields lead into the same switch, so the opcodes and the actions listed there must have
    // different values.
    if (message->FindInt32("opcode", &value) != B_OK &&
        message->FindInt32("action", &value) != B_OK)
        return;
    switch (value) {
    case K_ACTION_NEW:
        NewEntry(message);
        break;
    case K_ACTION_OPEN:
        // Opening a new window is the application's work. It gets the same message and reads the
        // type in it to tell a browser window from an FTP session.
        if (be_app != NULL)
            be_app->PostMessage(message);
        break;
    case K_ACTION_SELECT_NEXT:
    case K_ACTION_SELECT_PREVIOUS:
        RouteToFocus(message);
        break;
    case K_MOVE_TO_TRASH:
        MoveSelectionToTrash();
        break;
    case K_EMPTY_TRASH:
        EmptyTrash();
        break;
    case K_BEGIN_SLIDE_SHOW:
        ReportFailure("Slideshow", B_NOT_SUPPORTED);
        break;
    default:
        break;
    }
}

// Makes a folder next to or inside the entry the info view shows. Other types make nothing here,
// and the FTP link is answered with a report.
void MyWindow::NewEntry(BMessage* message) {
    const char* type = NULL;
    if (message->FindString("target:mimetype", &type) != B_OK || type == NULL)
        return;
    if (strcmp(type, K_DIRECTORY_MIME_TYPE) != 0) {
        if (strcmp(type, K_FTP_MIME_TYPE) == 0)
            ReportFailure("New ftp link", B_NOT_SUPPORTED);
        return;
    }
    entry_ref place;
    if (fInfo == NULL || fInfo->GetSelection(&place) != B_OK)
        return;
    BEntry entry(&place, false);
    if (!entry.Exists()) {
        ReportFailure("New folder", B_ENTRY_NOT_FOUND);
        return;
    }
    // A file, or the folder made by the previous "New folder", stands for
    // the folder it is in, so repeated commands fill one folder.
    if (!entry.IsDirectory() || place == fLastCreated) {
        BEntry parent;
        if (entry.GetParent(&parent) != B_OK)
            return;
        entry = parent;
    }
    BDirectory folder(&entry);
    if (folder.InitCheck() != B_OK) {
        ReportFailure("New folder", folder.InitCheck());
        return;
    }
    // Starts as B_FILE_EXISTS so that the loop runs at least once. CreateDirectory itself tells
    // whether a name is taken, so there is no gap between a test and the creation. With "New
    // Folder" and "New Folder 2" present, the third pass makes "New Folder 3". When all 1000 names
    // are taken, B_FILE_EXISTS is reported.
    status_t status = B_FILE_EXISTS;
    BDirectory made;
    char name[B_FILE_NAME_LENGTH];
    for (int32 number = 1; number <= 1000 && status == B_FILE_EXISTS; number++) {
        if (number == 1)
            std::snprintf(name, sizeof(name), "New Folder");
        else
            std::snprintf(name, sizeof(name), "New Folder %d", static_cast<int>(number));
        status = folder.CreateDirectory(name, &made);
    }
    if (status != B_OK) {
        ReportFailure("New folder", status);
        return;
    }
    BEntry created(&folder, name);
    entry_ref ref;
    if (created.GetRef(&ref) == B_OK) {
        // Remembered so that the next "New folder" recognizes this entry. The info view now shows
        // the new folder, and the next one would otherwise be made inside it.
        fLastCreated = ref;
        EntrySelected(&ref);
    }
}

void MyWindow::MoveSelectionToTrash() {
    KEntryListPane* pane = CurrentPane();
    if (pane == NULL)
        return;
    entry_ref folder;
    BMessage selection;
    if (pane->GetSelection(&folder, &selection) != B_OK)
        return;
    // Nothing selected trashes nothing: never the folder shown. The info
    // pane's entry would stand in here once there is an info pane.
    entry_ref ref;
    // An entry that fails does not stop the others. Each failure goes to standard error, while the
    // status line ends up with the last one.
    for (int32 i = 0; selection.FindRef("refs", i, &ref) == B_OK; i++) {
        KEncapsuledEntry holder(&ref);
        KPureEntry* entry = holder.Entry();
        const status_t status = entry != NULL ? entry->MoveToTrash(true) : B_ENTRY_NOT_FOUND;
        if (status != B_OK) {
            ReportFailure("Cannot move \"" + ShownName(ref.name != NULL ? ref.name : "?") +
                              "\" to the trash",
                          status);
        }
    }
}

void MyWindow::InvokeAddOn(BMessage* message) {
    // Only the Add-Ons menu's own items may run an add-on: a message from
    // elsewhere (another process, a forged pointer) runs nothing.
    void* source = NULL;
    if (message->IsSourceRemote() || message->FindPointer("source", &source) != B_OK ||
        fAddOnsMenu == NULL)
        return;
    // The pointer from the message is only compared with the menu's items and never followed, so a
    // value that matches none of them does no more than end the method.
    bool own = false;
    for (int32 i = 0; i < fAddOnsMenu->CountItems() && !own; i++)
        own = fAddOnsMenu->ItemAt(i) == source;
    entry_ref addOn;
    if (!own || message->FindRef("refs", &addOn) != B_OK)
        return;
    const std::string what =
        "Cannot run the add-on \"" + ShownName(addOn.name != NULL ? addOn.name : "?") + "\"";
    KEntryListPane* pane = CurrentPane();
    entry_ref folder;
    BMessage selection(B_REFS_RECEIVED);
    // A missing pane and a missing pool both become B_NO_INIT. The add-on is therefore queued only
    // with a folder, a selection message and a pool at hand, and each failure reaches the one
    // report at the end.
    status_t status = pane != NULL ? pane->GetSelection(&folder, &selection) : B_NO_INIT;
    if (status == B_OK && main_pooler == NULL)
        status = B_NO_INIT;
    if (status == B_OK) {
        // The pool runs and deletes the feeder; the add-on works in its
        // thread while this window goes on.
        status =
            main_pooler->AddFeeder(new KInvokeTrackerAddOn(NULL, &addOn, &folder, &selection, 10));
    }
    if (status != B_OK)
        ReportFailure(what, status);
}

// The Tracker empties the trash, asked by a scripting message that deletes its "Trash" property.
// It has to be running: the messenger's status tells, and nothing is launched here.
void MyWindow::EmptyTrash() {
    status_t status = B_OK;
    BMessenger tracker(K_TRACKER_SIGNATURE, -1, &status);
    if (status != B_OK || !tracker.IsValid()) {
        ReportFailure("Empty Trash", status != B_OK ? status : B_NAME_NOT_FOUND);
        return;
    }
    BMessage request(B_DELETE_PROPERTY);
    request.AddSpecifier("Trash");
    // With no reply handler and a timeout of 0 the window does not wait. How the emptying went is
    // not shown here.
    tracker.SendMessage(&request, static_cast<BHandler*>(NULL), 0);
}

// Finds the target folder, takes a copy of the clipboard and passes it on as a drop marked as
// pasted. The outcome then decides which text the status line gets.
void MyWindow::Paste() {
    // The entry the info pane shows; a file stands for its folder, as for
    // "New folder".
    entry_ref place;
    if (fInfo == NULL || fInfo->GetSelection(&place) != B_OK) {
        ShowFailure("Cannot paste: no folder is shown");
        return;
    }
    BEntry entry(&place, false);
    if (entry.Exists() && !entry.IsDirectory()) {
        BEntry parent;
        entry_ref parentRef;
        if (entry.GetParent(&parent) == B_OK && parent.GetRef(&parentRef) == B_OK)
            place = parentRef;
    }
    BMessage data;
    bool haveData = false;
    // The clipboard is held just long enough to copy its message. The paste works on the copy
    // after the unlock, so other programs can use the clipboard meanwhile.
    if (be_clipboard != NULL && be_clipboard->Lock()) {
        if (BMessage* clip = be_clipboard->Data(); clip != NULL) {
            data = *clip;
            haveData = !data.IsEmpty();
        }
        be_clipboard->Unlock();
    }
    if (!haveData) {
        ShowFailure("Nothing to paste: the clipboard is empty");
        return;
    }
    drop_outcome outcome;
    const status_t status = received_simple_data(&data, &place, &outcome, K_DROP_PASTED);
    const std::string folder = "\"" + ShownName(place.name != NULL ? place.name : "") + "\"";
    // This status ends the paste without a text and leaves the status line as it is.
    if (status == -1)
        return;
    if (status != B_OK) {
        ShowFailure("Cannot paste into " + folder + ": " +
                    DropFailureReason(status, "the clipboard holds no files that are still there"));
        return;
    }
    // Tested before the skipped entries: if both apply, the user is told that the cut entries are
    // still in their old place, which matters more for what to do next.
    if (outcome.originalsStay) {
        ShowFailure("Pasted as a copy: " + folder +
                    " only takes copies, so the cut entries stay where they were");
    } else if (outcome.skipped > 0) {
        ShowFailure("Pasted into " + folder + "; " + std::to_string(outcome.skipped) +
                    " of the entries were left out (gone, or not taken there)");
    } else {
        ClearFailure();
    }
}

void MyWindow::DropFailed(BMessage* message) {
    int32 error = B_ERROR;
    // A message without an error code is ignored, whereas the ref is optional. With one named Docs
    // the text starts with: Cannot drop onto "Docs", and without one just with: Cannot drop.
    if (message->FindInt32("error", &error) != B_OK)
        return;
    entry_ref ref;
    const std::string onto = message->FindRef("refs", &ref) == B_OK && ref.name != NULL
                                 ? " onto \"" + ShownName(ref.name) + "\""
                                 : "";
    ShowFailure("Cannot drop" + onto + ": " +
                DropFailureReason(error, "none of the dropped entries is there any more"));
}

// Words the failures a paste and a drop share. The text for missing entries comes from the caller,
// since one speaks of the clipboard and the other of dropped entries. Any other status gets the
// system's own text.
std::string MyWindow::DropFailureReason(status_t status, const char* notFound) {
    switch (status) {
    case B_ENTRY_NOT_FOUND:
        return notFound;
    case B_CANCELED:
        // Short enough that the status line shows it whole.
        return "already there, or it cannot take them";
    case B_UNSUPPORTED:
        return "nothing that can be done there is permitted";
    case B_NO_INIT:
        return "moving and copying are not available";
    default:
        return strerror_status(status);
    }
}

void MyWindow::ReportFailure(const std::string& what, status_t status) {
    ShowFailure(what + ": " + strerror_status(status));
}

// Each failure shown replaces the one before it in fLastFailure and in the status line, while
// standard error keeps them all. It also works before the info view exists, when the text is only
// stored and printed.
void MyWindow::ShowFailure(const std::string& text) {
    fLastFailure = text;
    std::fprintf(stderr, "corvane: %s\n", fLastFailure.c_str());
    if (fInfo != NULL)
        fInfo->SetStatus(fLastFailure.c_str());
}

// Cuts the middle out of a long name, so that its start and its ending with the extension stay
// readable. A name that fits is returned as it is.
std::string MyWindow::ShownName(const std::string& name) {
    // Characters start at every byte that is no UTF-8 continuation byte, so
    // a cut there never splits one (a stray byte counts as a character).
    std::vector<size_t> starts;
    for (size_t i = 0; i < name.size(); i++) {
        // A continuation byte has 10 as its top two bits. The letter é is C3 A9 in UTF-8: C3 is
        // recorded as a start, and A9 masked with C0 gives 80 and is skipped.
        if ((static_cast<uchar>(name[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    if (starts.size() <= kShownNameLength)
        return name;
    // One place is set aside for the ellipsis. With a limit of 10, head is 4 and tail is 5, so the
    // 15 letters "abcdefghijklmno" are cut at starts[4] and starts[10] and become "abcd…klmno", 10
    // characters in all.
    const size_t head = (kShownNameLength - 1) / 2;
    const size_t tail = kShownNameLength - 1 - head;
    return name.substr(0, starts[head]) + "\xe2\x80\xa6" + // U+2026
           name.substr(starts[starts.size() - tail]);
}

// Runs after a folder has opened, after a complete paste, and before each mouse click or key press
// is dispatched, so a text stays up until one of these.
void MyWindow::ClearFailure() {
    fLastFailure.clear();
    if (fInfo != NULL)
        fInfo->SetStatus("");
}
