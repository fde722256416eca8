// KUniversalListView: the switchable pane.
//
// It holds exactly one inner pane of a pane_type and rebuilds it when the
// user picks another kind in the status strip's option menu. The selection
// and invocation messages, the target, the folder shown and, between the
// list kinds, the columns survive a switch (the selection does not): each
// inner pane owns the message object it was handed, so the view keeps its
// own copies and hands copies on. A new pane takes the room of the old one
// and never grows the window.
#pragma once

#include <Box.h>

#include "EntryListPane.h"

#include <memory>

class KPaneInfoView;

class KUniversalListView : public BBox, public KEntryListPane {
public:
    KUniversalListView(BRect frame, const char* name, pane_type initial, uint32 listFlags,
                       uint32 resizingMode, uint32 viewFlags);
    ~KUniversalListView() override;

    // Nothing when type is the current one.
    void SetPaneType(pane_type type);
    pane_type PaneType() const { return fPaneType; }
    // The inner pane's status strip (owned by the inner pane), or NULL.
    KPaneInfoView* PaneInfoView() const { return fInfoView; }
    // The inner pane (owned by this view).
    KEntryListPane* InnerPane() const { return fInner.get(); }

    status_t StoreInArchive(BMessage* archive) override;
    status_t RestoreFromArchive(BMessage* archive) override;
    status_t SetDirectory(KPureEntry* folder, bool force) override;
    status_t SetDirectory(entry_ref* folder, bool force) override;
    status_t Reset() override;
    status_t GetSelection(entry_ref* dir, BMessage* refs) override;
    void Select(entry_ref* ref, bool extend) override;
    BMenu* MakeOptionMenu() override;
    void SetPaneSelectionMessage(BMessage* message) override;
    void SetPaneInvocationMessage(BMessage* message) override;
    void SetPaneTarget(BHandler* target) override;

    void AttachedToWindow() override;
    void AllAttached() override;
    void GetPreferredSize(float* width, float* height) override;
    void MessageReceived(BMessage* message) override;

    // Builds the new inner pane, carries the folder over, then drops the old.
    virtual void SetupPane(pane_type type);
    // A new pane of that kind. The thumbnail pane is not built yet, so it
    // falls back to the list pane.
    virtual KEntryListPane* BuildPane(pane_type type);
    // Fills the strip's option menu and mode icon for that kind.
    virtual void SetupPaneInfoView(KPaneInfoView* info, pane_type type);

private:
    KEntryListPane* BuildListPane(uint32 listFlags, pane_type type);
    // The saved-settings submenu of the option menu.
    void AddSettingsMenu(KPaneInfoView* info);
    // Saves the settings under the shown folder's name.
    void SaveViewSettings();

    std::unique_ptr<KEntryListPane> fInner; // its view is a child of this box
    KPaneInfoView* fInfoView;               // owned by the inner pane, or NULL
    pane_type fPaneType;
    uint32 fListFlags;
    // Kept copies; the inner pane owns its own.
    std::unique_ptr<BMessage> fSelectionMessage;
    std::unique_ptr<BMessage> fInvocationMessage;
    BHandler* fTarget; // not owned
};
