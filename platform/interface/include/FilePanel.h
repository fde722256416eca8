// BFilePanel: a window for choosing files or folders to open, or a folder
// and a name to save under.
//
// The panel answers its target with a message: B_REFS_RECEIVED (or the
// panel's own message) with one "refs" entry per chosen entry when opening,
// B_SAVE_REQUESTED (or the panel's message) with "directory" (a ref) and
// "name" when saving, and B_CANCEL when it is closed without a choice. The
// window is our own (a list of the folder's entries and, for saving, a name
// field); the panel object owns it and may be called from any thread.
#pragma once

#include <Entry.h>
#include <Messenger.h>
#include <StorageDefs.h>

#include <sys/stat.h>

#include <memory>

class BDirectory;
class BEntry;
class BMessage;
class BNode;
class BWindow;

namespace BPrivate {
class FilePanelWindow;
}

enum file_panel_mode {
    B_OPEN_PANEL,
    B_SAVE_PANEL,
};

enum file_panel_button {
    B_CANCEL_BUTTON,
    B_DEFAULT_BUTTON,
};

// Decides which entries a panel lists.
class BRefFilter {
public:
    virtual ~BRefFilter() = default;
    // True to list the entry. Called on the panel's thread.
    virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
                        const char* mimeType) = 0;
};

class BFilePanel {
public:
    // target NULL: be_app_messenger. directory NULL: the home folder.
    // nodeFlavors 0 means B_FILE_NODE. Takes the message; the filter is
    // borrowed and must outlive the panel.
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = NULL,
               const entry_ref* directory = NULL, uint32 nodeFlavors = 0,
               bool allowMultipleSelection = true, BMessage* message = NULL,
               BRefFilter* filter = NULL, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();

    void Show();
    void Hide();
    bool IsShowing() const;

    // The panel's window (owned by the panel), for its title and the like.
    BWindow* Window() const;
    BMessenger Messenger() const;
    file_panel_mode PanelMode() const;

    void SetTarget(BMessenger target);
    // Takes the message; its copy is what the panel sends.
    void SetMessage(BMessage* message);
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const;
    void SetButtonLabel(file_panel_button button, const char* label);
    void SetSaveText(const char* text);

    void SetPanelDirectory(const BEntry* entry);
    void SetPanelDirectory(const BDirectory* directory);
    void SetPanelDirectory(const entry_ref* ref);
    void SetPanelDirectory(const char* path);
    void GetPanelDirectory(entry_ref* ref) const;

    void SetHideWhenDone(bool hideWhenDone);
    bool HidesWhenDone() const;
    // Lists the folder again.
    void Refresh();

    // The entries selected in the list, one by one.
    void Rewind();
    status_t GetNextSelectedRef(entry_ref* ref);

    // Hooks, called on the panel's thread.
    virtual void SelectionChanged();
    virtual void WasHidden();

    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

private:
    friend class BPrivate::FilePanelWindow;

    BPrivate::FilePanelWindow* fWindow; // owned; quit by the destructor
    int32 fSelectedCursor;
};
