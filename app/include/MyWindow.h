// MyWindow: the browser window, a location line over a split area holding the
// info pane and the pane container, under the application, File, Edit,
// Parents, Volumes and View menus (plus the shown pane's own options menu).
//
// New windows cascade from the saved frame 25 pixels at a time and wrap back
// to the screen's top-left corner when the next frame would leave the screen.
// The window routes every browser command itself (MessageReceived); whatever
// it leaves goes to KAppWindow. The shown pane's list holds the keyboard, and
// the Edit commands go to the focus view. What goes wrong (also later, like a
// file's opener that fails once started) is told in the status line until the
// user's next click or key.
#pragma once

#include <Entry.h>
#include <OS.h>
#include <Rect.h>

#include <map>
#include <string>

#include "AppWindow.h"
#include "BrowserCommands.h"

class BEntry;
class BMenu;
class BMessage;
class BView;
class KAncestorMenu;
class KDualPaneView;
class KEntryListPane;
class KInfoStandInView;
class KPaneContainer;
class KPureEntry;

class MyWindow : public KAppWindow {
public:
    // Builds the window under its lock; shows `folder` (its parent when it is
    // a file) when given. The icon size is taken for the callers' sake only.
    // The caller then hands the window to KApp::AddWindow, which shows it.
    MyWindow(const char* title, BEntry* folder, int32 iconSize = 16);
    ~MyWindow() override;

    void MessageReceived(BMessage* message) override;
    // A click or a key clears the failure shown in the status line.
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    // The last browser window to quit leaves its frame and pane in the
    // settings, which the application writes when it quits.
    void Quit() override;

    status_t SetDirectory(BEntry* entry, bool useParent, bool force);
    // B_NOT_A_DIRECTORY for a plain file without useParent; else the folder
    // (a file's parent with useParent) goes to the current pane: B_OK when
    // the pane shows it (or already showed it), the pane's error when it
    // refused the folder (which is also reported to the user).
    status_t SetDirectory(entry_ref* ref, bool useParent, bool force);
    // Title, pane, recent folders (real volumes only), info pane and Parents
    // menu; all but the title stay unchanged unless the pane answers B_OK.
    status_t SetDirectory(KPureEntry* entry, bool force);
    // The info pane describes `ref`.
    void EntrySelected(entry_ref* ref);
    // The about window is not built yet: says so in the status strip.
    void AboutRequested();

    // The reference last shown through SetDirectory (a file when its folder
    // is shown), and the entry last selected.
    const entry_ref& CurrentFolder() const { return fCurrentFolder; }
    const entry_ref& SelectedEntry() const { return fSelectedEntry; }
    // Borrowed: parts of the window's view tree (the pane menu belongs to the
    // menu bar); NULL when absent.
    KPaneContainer* Panes() const { return fPanes; }
    KEntryListPane* CurrentPane() const;
    BMenu* PaneMenu() const { return fPaneMenu; }
    KDualPaneView* Split() const { return fSplit; }
    // The last failure reported to the user ("" when none).
    const char* LastFailure() const;

    // The frame after `frame` in the cascade within `screen`: 25 pixels right
    // and down, or back to the screen's top-left corner (inset by the step)
    // when that frame would leave the screen.
    static BRect NextCascadeFrame(BRect frame, BRect screen);
    // Forgets the cascade, so that the next window takes the saved frame.
    static void ResetCascade();

    // Names and paths in failures show at most this many characters.
    static constexpr size_t kShownNameLength = 64;
    // `name` as a failure shows it: a longer one keeps its start and its end
    // with "…" between, cut on character boundaries.
    static std::string ShownName(const std::string& name);

private:
    void BuildViews();
    void BuildMenus();
    void OpenRequest(BMessage* message);
    // Opens a file with the desktop's program for it; a failure, also one
    // the program reports when it ends, is shown in the status line.
    void OpenFile(const entry_ref& ref);
    void OpenerEnded(BMessage* message);
    // K_SELECT: the info pane follows the selection (the folder shown when
    // nothing is selected).
    void SelectionChanged(BMessage* message);
    // K_FOLDER_UNREADABLE from a pane.
    void FolderUnreadable(BMessage* message);
    void SetEntryRequest(BMessage* message);
    void SelectPaneRequest(BMessage* message);
    // Marks the View menu's item of the pane shown.
    void MarkShownPane();
    void SavePrefs();
    // The settings object takes this window's frame and pane.
    void RememberSettings();
    void Action(BMessage* message);
    void NewEntry(BMessage* message);
    void MoveSelectionToTrash();
    void InvokeAddOn(BMessage* message);
    void EmptyTrash();
    // Pastes the clipboard's entries into the folder the info pane shows (a
    // file's folder); what starts nothing says why in the status line, and
    // so does a cut that could only be copied.
    void Paste();
    // K_DROP_FAILED from a pane.
    void DropFailed(BMessage* message);
    // Why a drop or a paste started nothing; notFound stands for
    // B_ENTRY_NOT_FOUND.
    static std::string DropFailureReason(status_t status, const char* notFound);
    void AddPaneMenu();
    // Hands an Edit command to the focus view, else to the shown pane's
    // list (which takes the focus); one the view leaves ends there.
    void RouteToFocus(BMessage* message);
    // Tells the user, in the status line and on standard error, whole: a
    // name in `what` is given through ShownName, so the reason always shows.
    void ReportFailure(const std::string& what, status_t status);
    void ShowFailure(const std::string& text);
    void ClearFailure();

    entry_ref fCurrentFolder;
    entry_ref fSelectedEntry;
    KInfoStandInView* fInfo;     // view tree; stands in for the info pane
    KPaneContainer* fPanes;      // view tree
    BMenu* fPaneMenu;            // menu bar, or NULL
    KDualPaneView* fSplit;       // view tree
    KAncestorMenu* fParentsMenu; // menu bar
    BMenu* fViewMenu;            // menu bar
    BMenu* fAddOnsMenu;          // menu bar (through the File menu)
    entry_ref fLastCreated;      // the last entry "New folder" made here
    std::string fLastFailure;
    bool fRoutingEdit; // an Edit command is with the focus view
    bool fQuitSeen;    // Quit ran once: the window is no longer counted
    // Openers started and not ended yet: their team and the file's name.
    std::map<team_id, std::string> fOpeners;
};
