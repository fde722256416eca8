// The window behind BFilePanel: the current folder's path, its entries in a
// list, a name field when saving, and the Cancel and default buttons.
//
// Everything here runs on the window's thread (or with the window locked);
// the panel only forwards. Listing reads the folder directly: folders are
// small enough at the panel's scale, and an entry that vanishes between the
// listing and the choice is reported with the name it had.
#pragma once

#include <FilePanel.h>
#include <Window.h>

#include <string>
#include <vector>

class BButton;
class BListView;
class BStringView;
class BTextControl;

namespace BPrivate {

class FilePanelWindow : public BWindow {
public:
    FilePanelWindow(BFilePanel* panel, file_panel_mode mode, const BMessenger& target,
                    uint32 flavors, bool multiple, BMessage* message, BRefFilter* filter,
                    bool modal, bool hideWhenDone);
    ~FilePanelWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // These need the window locked.
    status_t SetDirectory(const entry_ref& ref);
    entry_ref Directory() const { return fDirectory; }
    void Refresh();
    void SetTarget(const BMessenger& target) { fTarget = target; }
    BMessenger Target() const { return fTarget; }
    void SetMessage(BMessage* message);
    void SetFilter(BRefFilter* filter);
    BRefFilter* Filter() const { return fFilter; }
    void SetButtonLabel(file_panel_button button, const char* label);
    void SetSaveText(const char* text);
    void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
    bool HidesWhenDone() const { return fHideWhenDone; }
    file_panel_mode Mode() const { return fMode; }
    // The refs of the selected rows.
    std::vector<entry_ref> SelectedRefs() const;
    // Hides the window (running it first when needed) and tells the panel.
    void HidePanel();
    // Forgets the panel: it is being deleted.
    void DetachPanel() { fPanel = NULL; }
    void SetShown(bool shown) { fShown = shown; }
    bool Shown() const { return fShown; }

private:
    struct Row {
        entry_ref ref;
        std::string name;
        bool directory;
    };

    void Choose();
    // Asks before a save would replace an existing entry; true to go on.
    bool ConfirmReplace(const char* name);
    void Invoked(int32 index);
    void Cancel();
    void SelectionChangedHere();
    void SendMessage(BMessage& reply);
    BMessage Reply(uint32 defaultWhat) const;

    BFilePanel* fPanel; // borrowed; owns this window, NULL once it is deleted
    file_panel_mode fMode;
    BMessenger fTarget;
    uint32 fFlavors;
    std::unique_ptr<BMessage> fMessage; // the panel's message, or NULL
    BRefFilter* fFilter;                // borrowed
    bool fHideWhenDone;
    bool fShown;
    entry_ref fDirectory;
    std::vector<Row> fRows;
    BStringView* fPathView;   // owned by the view tree
    BListView* fList;         // owned by the view tree
    BTextControl* fNameField; // owned by the view tree, NULL when opening
    BButton* fDefaultButton;  // owned by the view tree
    BButton* fCancelButton;   // owned by the view tree
    BButton* fParentButton;   // owned by the view tree
};

} // namespace BPrivate
