// KEntryListPane: the interface every way of showing a folder implements.
//
// A pane is always the second base of a class whose first base is a
// platform view, so the window can both place it (MainView) and drive it
// through this interface: point it at a folder, read and set its selection,
// save its view settings, ask it for an options menu. The folder shown is
// held by the KEncapsuledEntry base for as long as it is shown.
#pragma once

#include <KEncapsuledEntry.h>
#include <SupportDefs.h>

#include <string>

class BHandler;
class BMenu;
class BMessage;
class BView;
class KPureEntry;
struct entry_ref;

// The kinds of inner pane of the switchable pane.
enum pane_type : int32 {
    K_LIST_PANE = 0,
    K_OUTLINE_LIST_PANE = 1,
    K_THUMBNAIL_PANE = 2,
};

// SetDirectory's answer when not forced and the folder is already shown.
constexpr status_t K_DIRECTORY_UNCHANGED = static_cast<status_t>(0x80010000);

class KEntryListPane : public KEncapsuledEntry {
public:
    explicit KEntryListPane(const char* name);
    virtual ~KEntryListPane();

    // This pane seen as a view (it is its own first base), or NULL.
    virtual BView* MainView();

    // View settings; the base has none and answers B_ERROR.
    virtual status_t StoreInArchive(BMessage* archive);
    virtual status_t RestoreFromArchive(BMessage* archive);

    // B_OK when the pane now shows the folder (rows may still be arriving),
    // K_DIRECTORY_UNCHANGED when not forced and already shown, else an error.
    virtual status_t SetDirectory(KPureEntry* folder, bool force) = 0;
    virtual status_t SetDirectory(entry_ref* folder, bool force) = 0;
    virtual status_t Reset() = 0;
    // dir receives the folder shown; refs (when not NULL) one entry_ref
    // "refs" per selected entry.
    virtual status_t GetSelection(entry_ref* dir, BMessage* refs) = 0;
    // Selects exactly the "refs" of the message: the first replaces the
    // selection, the others extend it.
    virtual void SetSelection(BMessage* refs);
    virtual void Select(entry_ref* ref, bool extend);

    // Bracket the time the pane's view is in a pane container.
    virtual void Attached();
    virtual void Detached();

    // A new menu of pane options owned by the caller, or NULL.
    virtual BMenu* MakeOptionMenu();

    // The pane takes the messages. The base keeps no message and deletes
    // what it is given.
    virtual void SetPaneSelectionMessage(BMessage* message);
    virtual void SetPaneInvocationMessage(BMessage* message);
    // Handler of those messages, not owned.
    virtual void SetPaneTarget(BHandler* target);

    // Gives the keyboard focus to the pane's first navigable view (its
    // list), so the keys and the Edit commands reach it. false when the
    // pane is not in a window or has no navigable view.
    bool TakeFocus();

    const char* Name() const { return fName.c_str(); }

private:
    std::string fName;
};
