/*
 * Builds and runs the dialog behind a file panel: a folder listing with Parent, Cancel and Open or
 * Save buttons, plus a name field when saving. Controls post private messages to the window, and
 * MessageReceived() turns them into navigation, a choice or a cancel. SetDirectory() and Refresh()
 * fill fRows and the list view together, so a list index is also an index into fRows; code that
 * changes one must change the other. Choose() and Cancel() send a reply to the target, and
 * HidePanel() takes the window off the screen without destroying it.
 */
#include <FilePanelWindow.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Directory.h>
#include <Entry.h>
#include <ListView.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace BPrivate {

namespace {

// Codes of the messages that the window's own controls send to it; MessageReceived() handles each
// of them.
constexpr uint32 kChoose = 'FPch';
constexpr uint32 kCancel = 'FPcn';
constexpr uint32 kParent = 'FPup';
constexpr uint32 kInvoked = 'FPiv';
constexpr uint32 kSelected = 'FPsl';

constexpr float kMargin = 10.0f;
constexpr float kButtonWidth = 80.0f;
constexpr float kButtonHeight = 24.0f;
constexpr float kFieldHeight = 22.0f;

} // namespace

// Takes ownership of message but keeps filter as a bare pointer. Zero flavors mean files only. The
// name field is created in save mode alone, so fNameField stays NULL in an open panel.
FilePanelWindow::FilePanelWindow(BFilePanel* panel, file_panel_mode mode, const BMessenger& target,
                                 uint32 flavors, bool multiple, BMessage* message,
                                 BRefFilter* filter, bool modal, bool hideWhenDone)
    : BWindow(BRect(120, 120, 619, 469), mode == B_SAVE_PANEL ? "Save" : "Open",
              modal ? B_MODAL_WINDOW : B_TITLED_WINDOW, 0),
      fPanel(panel), fMode(mode), fTarget(target),
      fFlavors(flavors != 0 ? flavors : static_cast<uint32>(B_FILE_NODE)), fMessage(message),
      fFilter(filter), fHideWhenDone(hideWhenDone), fShown(false), fPathView(NULL), fList(NULL),
      fNameField(NULL), fDefaultButton(NULL), fCancelButton(NULL), fParentButton(NULL) {
    SetSizeLimits(300, 10000, 220, 10000);
    const BRect bounds = Bounds();
    BView* background = new BView(bounds, "background", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    fParentButton = new BButton(BRect(kMargin, kMargin, kMargin + 59, kMargin + kButtonHeight - 1),
                                "parent button", "Parent", new BMessage(kParent));
    background->AddChild(fParentButton);
    fPathView = new BStringView(
        BRect(kMargin + 70, kMargin + 3, bounds.right - kMargin, kMargin + kButtonHeight - 4),
        "path", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    background->AddChild(fPathView);

    // BRect edges are inclusive, hence the +1 and -1 terms. The bounds start out as 0..499 by
    // 0..349, so the buttons begin at 349 - 10 - 24 + 1 = 316 and end at 339. In a save panel the
    // field then covers 284..305 and the list area ends at 274; in an open panel it ends at 306.
    const float buttonsTop = bounds.bottom - kMargin - kButtonHeight + 1;
    float listBottom = buttonsTop - kMargin;
    if (mode == B_SAVE_PANEL) {
        const float fieldTop = buttonsTop - kMargin - kFieldHeight;
        fNameField = new BTextControl(
            BRect(kMargin, fieldTop, bounds.right - kMargin, fieldTop + kFieldHeight - 1), "name",
            "Name:", "", NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        fNameField->SetDivider(50);
        background->AddChild(fNameField);
        listBottom = fieldTop - kMargin;
    }
    // BScrollView wraps itself around its target, so the list is made smaller by the 2 pixel
    // border and by the width of the vertical scroll bar.
    const BRect listFrame(kMargin + 2, kMargin + kButtonHeight + kMargin + 2,
                          bounds.right - kMargin - 2 - B_V_SCROLL_BAR_WIDTH, listBottom - 2);
    // Several rows can be selected only when opening; a save panel ignores the multiple flag.
    fList = new BListView(listFrame, "list",
                          multiple && mode == B_OPEN_PANEL ? B_MULTIPLE_SELECTION_LIST
                                                           : B_SINGLE_SELECTION_LIST,
                          B_FOLLOW_ALL);
    fList->SetInvocationMessage(new BMessage(kInvoked));
    fList->SetSelectionMessage(new BMessage(kSelected));
    background->AddChild(new BScrollView("scroll", fList, B_FOLLOW_ALL, 0, false, true));

    fDefaultButton = new BButton(BRect(bounds.right - kMargin - kButtonWidth + 1, buttonsTop,
                                       bounds.right - kMargin, buttonsTop + kButtonHeight - 1),
                                 "default button", mode == B_SAVE_PANEL ? "Save" : "Open",
                                 new BMessage(kChoose), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    background->AddChild(fDefaultButton);
    // Lies one margin to the left of the default button: at the starting size it covers 320..399
    // and the default button 410..489.
    fCancelButton = new BButton(
        BRect(bounds.right - 2 * (kMargin + kButtonWidth) + 1, buttonsTop,
              bounds.right - 2 * kMargin - kButtonWidth, buttonsTop + kButtonHeight - 1),
        "cancel button", "Cancel", new BMessage(kCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    background->AddChild(fCancelButton);
    fDefaultButton->MakeDefault(true);
    // The casts give the braced list a single element type. With the window as target, each
    // control's message arrives in MessageReceived().
    for (BInvoker* invoker :
         {static_cast<BInvoker*>(fParentButton), static_cast<BInvoker*>(fDefaultButton),
          static_cast<BInvoker*>(fCancelButton), static_cast<BInvoker*>(fList)})
        invoker->SetTarget(this);
    if (fNameField != NULL)
        fNameField->MakeFocus(true);
    else
        fList->MakeFocus(true);
}

// BListView does not delete its items, so they are freed here. Going from the last to the first
// keeps the remaining indexes valid.
FilePanelWindow::~FilePanelWindow() {
    if (fList != NULL) {
        for (int32 i = fList->CountItems(); i-- > 0;)
            delete fList->RemoveItem(i);
    }
}

// Moves to another folder, following a symbolic link to the real one. On failure nothing changes,
// and the BFilePanel constructor relies on the status to fall back to the home folder. Choose()
// passes a ref that lives in fRows, so ref must not be read after Refresh() has cleared the rows.
status_t FilePanelWindow::SetDirectory(const entry_ref& ref) {
    BEntry entry(&ref, true);
    if (entry.InitCheck() != B_OK || !entry.IsDirectory())
        return B_NOT_A_DIRECTORY;
    entry.GetRef(&fDirectory);
    BPath path;
    if (entry.GetPath(&path) == B_OK)
        fPathView->SetText(path.Path());
    Refresh();
    return B_OK;
}

// Rebuilds fRows and the list items from the folder on disk. A folder that cannot be read gives an
// empty list. Items are deleted by hand because the list view does not own them.
void FilePanelWindow::Refresh() {
    for (int32 i = fList->CountItems(); i-- > 0;)
        delete fList->RemoveItem(i);
    fRows.clear();
    BDirectory directory(&fDirectory);
    if (directory.InitCheck() == B_OK) {
        BEntry entry;
        // A folder panel lists only folders: files cannot be chosen there.
        const bool listFiles = fMode == B_SAVE_PANEL || (fFlavors & B_FILE_NODE) != 0;
        while (directory.GetNextEntry(&entry, false) == B_OK) {
            Row row;
            char name[B_FILE_NAME_LENGTH];
            // Entries whose names start with a dot are not listed.
            if (entry.GetName(name) != B_OK || name[0] == '.')
                continue;
            row.name = name;
            entry.GetRef(&row.ref);
            // The row keeps the ref of the link itself, but the link's target decides whether it
            // counts as a folder. A link to a folder is therefore sorted and opened like one.
            BEntry traversed(&row.ref, true);
            row.directory = traversed.IsDirectory();
            if (!row.directory && !listFiles)
                continue;
            // The filter sees folders as well as files and can hide either. If GetStat() fails, it
            // is handed a zeroed stat.
            if (fFilter != NULL) {
                BNode node(&row.ref);
                struct stat st = {};
                entry.GetStat(&st);
                if (!fFilter->Filter(&row.ref, &node, &st, ""))
                    continue;
            }
            fRows.push_back(std::move(row));
        }
    }
    // Folders come first, then names without regard to case: "b.txt", "Zoo" (a folder) and "A.txt"
    // end up as Zoo, A.txt, b.txt. Sorting must precede the creation of the items so that both
    // share one order.
    std::sort(fRows.begin(), fRows.end(), [](const Row& a, const Row& b) {
        if (a.directory != b.directory)
            return a.directory;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // The slash belongs to the label alone. row.name stays bare because it is copied into the name
    // field.
    for (const Row& row : fRows)
        fList->AddItem(new BStringItem((row.directory ? row.name + "/" : row.name).c_str()));
}

void FilePanelWindow::SetMessage(BMessage* message) {
    fMessage.reset(message);
}

void FilePanelWindow::SetFilter(BRefFilter* filter) {
    fFilter = filter;
    Refresh();
}

void FilePanelWindow::SetButtonLabel(file_panel_button button, const char* label) {
    BButton* target = button == B_CANCEL_BUTTON ? fCancelButton : fDefaultButton;
    target->SetLabel(label);
}

void FilePanelWindow::SetSaveText(const char* text) {
    if (fNameField != NULL)
        fNameField->SetText(text != NULL ? text : "");
}

// CurrentSelection(i) gives the list index of the i-th selected row and a negative value past the
// last one, which ends the loop.
std::vector<entry_ref> FilePanelWindow::SelectedRefs() const {
    std::vector<entry_ref> refs;
    for (int32 i = 0;; i++) {
        const int32 index = fList->CurrentSelection(i);
        if (index < 0)
            break;
        if (index < static_cast<int32>(fRows.size()))
            refs.push_back(fRows[static_cast<size_t>(index)].ref);
    }
    return refs;
}

// Starts a reply from a copy of the caller's message, so that message can serve again for later
// replies. Its own what code then replaces defaultWhat.
BMessage FilePanelWindow::Reply(uint32 defaultWhat) const {
    BMessage reply(defaultWhat);
    if (fMessage != NULL)
        reply = *fMessage;
    return reply;
}

void FilePanelWindow::SendMessage(BMessage& reply) {
    BMessenger target = fTarget.IsValid() ? fTarget : be_app_messenger;
    target.SendMessage(&reply);
}

// Handles the default button, and an invoked file by way of Invoked(). Opening a folder, declining
// a replacement or having nothing to send returns early, so the panel stays up in these cases.
void FilePanelWindow::Choose() {
    if (fMode == B_SAVE_PANEL) {
        const char* name = fNameField->Text();
        if (name == NULL || name[0] == 0) {
            // No name yet: a chosen folder is opened instead.
            const int32 index = fList->CurrentSelection();
            if (index >= 0 && index < static_cast<int32>(fRows.size()) &&
                fRows[static_cast<size_t>(index)].directory)
                SetDirectory(fRows[static_cast<size_t>(index)].ref);
            return;
        }
        if (!ConfirmReplace(name))
            return;
        BMessage reply = Reply(B_SAVE_REQUESTED);
        reply.AddRef("directory", &fDirectory);
        reply.AddString("name", name);
        SendMessage(reply);
    } else {
        std::vector<entry_ref> refs;
        const bool folders = (fFlavors & B_DIRECTORY_NODE) != 0;
        const bool files = (fFlavors & (B_FILE_NODE | B_SYMLINK_NODE)) != 0;
        for (int32 i = 0;; i++) {
            const int32 index = fList->CurrentSelection(i);
            if (index < 0 || index >= static_cast<int32>(fRows.size()))
                break;
            const Row& row = fRows[static_cast<size_t>(index)];
            // A single folder in a file panel is opened, not chosen.
            if (row.directory && !folders && fList->CurrentSelection(1) < 0) {
                SetDirectory(row.ref);
                return;
            }
            if (row.directory ? folders : files)
                refs.push_back(row.ref);
        }
        // A folder panel with nothing selected chooses the folder shown.
        if (refs.empty() && folders)
            refs.push_back(fDirectory);
        if (refs.empty())
            return;
        BMessage reply = Reply(B_REFS_RECEIVED);
        for (const entry_ref& ref : refs)
            reply.AddRef("refs", &ref);
        SendMessage(reply);
    }
    if (fHideWhenDone)
        HidePanel();
}

// True when the name is free or the user agrees to replace it. Go() returns the index of the
// button pressed: 0 is Cancel, which Escape also triggers, and 1 is Replace.
bool FilePanelWindow::ConfirmReplace(const char* name) {
    BDirectory directory(&fDirectory);
    BEntry existing(&directory, name);
    if (existing.InitCheck() != B_OK || !existing.Exists())
        return true;
    const std::string text =
        std::string("The file \"") + name + "\" already exists. Do you want to replace it?";
    BAlert* alert = new BAlert("Save", text.c_str(), "Cancel", "Replace", NULL, B_WIDTH_AS_USUAL,
                               B_WARNING_ALERT);
    alert->SetShortcut(0, B_ESCAPE);
    // Waits on this window's thread, which keeps drawing meanwhile.
    return alert->Go() == 1;
}

// Acts on a double-clicked row. A folder is entered even in a panel that chooses folders, where
// the button makes the choice instead.
void FilePanelWindow::Invoked(int32 index) {
    if (index < 0 || index >= static_cast<int32>(fRows.size()))
        return;
    const Row& row = fRows[static_cast<size_t>(index)];
    if (row.directory) {
        // SetDirectory() rebuilds fRows and so destroys row; the copy keeps the ref valid
        // throughout the call.
        const entry_ref ref = row.ref;
        SetDirectory(ref);
        return;
    }
    // Choose() reads the name from the field when saving, so the field must be filled first. As
    // the file exists, the user is then asked about replacing it.
    if (fMode == B_SAVE_PANEL)
        fNameField->SetText(row.name.c_str());
    Choose();
}

// Sends B_CANCEL and, if a message was set, its what code as "old_what", which lets the receiver
// tell which request was dropped. The panel hides whatever fHideWhenDone says.
void FilePanelWindow::Cancel() {
    BMessage reply(B_CANCEL);
    if (fMessage != NULL)
        reply.AddInt32("old_what", static_cast<int32>(fMessage->what));
    SendMessage(reply);
    HidePanel();
}

void FilePanelWindow::SelectionChangedHere() {
    if (fMode == B_SAVE_PANEL) {
        const int32 index = fList->CurrentSelection();
        // Selecting a folder leaves a name already typed untouched.
        if (index >= 0 && index < static_cast<int32>(fRows.size()) &&
            !fRows[static_cast<size_t>(index)].directory)
            fNameField->SetText(fRows[static_cast<size_t>(index)].name.c_str());
    }
    if (fPanel != NULL)
        fPanel->SelectionChanged();
}

// The fShown test keeps Hide() calls paired with Show() calls, since BWindow counts them. The flag
// is cleared before the hook runs, so IsShowing() called from WasHidden() already answers false.
void FilePanelWindow::HidePanel() {
    if (!fShown)
        return;
    fShown = false;
    Hide();
    if (fPanel != NULL)
        fPanel->WasHidden();
}

void FilePanelWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kChoose:
        Choose();
        break;
    case kCancel:
        Cancel();
        break;
    case kParent: {
        BEntry entry(&fDirectory);
        BEntry parent;
        entry_ref ref;
        // The root folder has no parent, so there GetParent() fails and the button does nothing.
        if (entry.GetParent(&parent) == B_OK && parent.GetRef(&ref) == B_OK)
            SetDirectory(ref);
        break;
    }
    case kInvoked: {
        int32 index = -1;
        // Without an index in the message the first selected row is used. If there is none either,
        // the negative index is turned away by Invoked().
        if (message->FindInt32("index", &index) != B_OK)
            index = fList->CurrentSelection();
        Invoked(index);
        break;
    }
    case kSelected:
        SelectionChangedHere();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

bool FilePanelWindow::QuitRequested() {
    // Closing the window cancels; the panel object decides when it goes.
    Cancel();
    // Refusing to quit keeps the window alive, because the BFilePanel still holds a pointer to it
    // and may show it again.
    return false;
}

} // namespace BPrivate
