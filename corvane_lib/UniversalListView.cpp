/*
 * Wraps one exchangeable list pane in a box, so the owner keeps a single view while the pane
 * inside changes kind. Folder and selection calls go straight to the pane; the box keeps what must
 * outlive it: the messages, the target, the list flags and the current kind. A change of kind goes
 * through SetupPane, which builds the new pane, carries over columns, folder and focus, and
 * deletes the old one. Settings travel as one message with the pane's archive and its kind, saved
 * under the folder's name and applied by RestoreFromArchive.
 */
#include "UniversalListView.h"

#include <Entry.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include <CorvanePrefs.h>
#include <ListViewSettingMenu.h>

#include "Extendable.h"

#include "OutlineEntryListView.h"
#include "PaneInfoView.h"
#include "PaneMessages.h"
#include "SingleListView.h"

namespace {

constexpr const char* kPaneTypeKey = "universal_list_view::pane_type";

// Switches and restores are done from a message of their own: the command
// that asks for them arrives through the status strip of the pane they
// delete, so they must not run while that strip is still on the stack.
constexpr uint32 kSwitchPane = 'uSwp';
constexpr uint32 kRestoreSettings = 'uRst';

struct PaneChoice {
    const char* label;
    pane_type type;
    const char* icon;
};

constexpr PaneChoice kPaneChoices[] = {
    {"List view", K_LIST_PANE, "ICON:L:LISTVIEW"},
    {"Outline list view", K_OUTLINE_LIST_PANE, "ICON:L:OUTLINELISTVIEW"},
    {"Thumbnail view", K_THUMBNAIL_PANE, "ICON:L:THUMBNAILVIEW"},
};

// The kinds this build can make: the thumbnail pane is not built yet.
bool can_build(pane_type type) {
    return type == K_LIST_PANE || type == K_OUTLINE_LIST_PANE;
}

// Turns any requested or archived number into a kind that can be made: K_THUMBNAIL_PANE or an
// unknown value becomes K_LIST_PANE.
pane_type buildable(int32 type) {
    const auto asked = static_cast<pane_type>(type);
    return can_build(asked) ? asked : K_LIST_PANE;
}

// The copy is released into a pane, while the box keeps the original to give to the next pane.
// Null stays null.
std::unique_ptr<BMessage> copy_of(const BMessage* message) {
    return message != nullptr ? std::make_unique<BMessage>(*message) : nullptr;
}

} // namespace

KUniversalListView::KUniversalListView(BRect frame, const char* name, pane_type initial,
                                       uint32 listFlags, uint32 resizingMode, uint32 viewFlags)
    : BBox(frame, name, resizingMode, viewFlags, B_PLAIN_BORDER), KEntryListPane("universal"),
      fInfoView(nullptr), fPaneType(K_LIST_PANE), fListFlags(listFlags), fTarget(nullptr) {
    SetupPane(buildable(initial));
}

KUniversalListView::~KUniversalListView() {
    // The pane is owned by fInner, but its view is also a child of the box, and a view deletes the
    // children it still has. Taking it out first leaves fInner as the only one to delete it.
    if (fInner != nullptr) {
        if (BView* view = fInner->MainView(); view != nullptr && view->Parent() == this)
            view->RemoveSelf();
    }
    fInfoView = nullptr;
    fInner.reset();
}

void KUniversalListView::SetPaneType(pane_type type) {
    // Compared after the fallback: asking for the thumbnail kind while the plain list is shown
    // changes nothing, so no pane is rebuilt.
    const pane_type wanted = buildable(type);
    if (fInner != nullptr && wanted == fPaneType)
        return;
    SetupPane(wanted);
}

void KUniversalListView::SetupPane(pane_type type) {
    // The new pane is built while the old one still lives, since TakeColumnsFrom reads from one
    // and writes to the other. If building gives nothing, the old pane stays.
    std::unique_ptr<KEntryListPane> pane(BuildPane(type));
    if (pane == nullptr)
        return;
    // Between the list kinds the columns stay as the user set them.
    auto* to = dynamic_cast<KSingleListView*>(pane.get());
    if (auto* from = dynamic_cast<KSingleListView*>(fInner.get()); from != nullptr && to != nullptr)
        to->TakeColumnsFrom(from);
    // The box does not record the folder itself, so the old pane must be asked for it before it is
    // deleted.
    entry_ref folder;
    bool hasFolder = false;
    bool hadFocus = false;
    if (fInner != nullptr) {
        hasFolder = fInner->GetSelection(&folder, nullptr) == B_OK && folder.name != nullptr;
        if (BView* old = fInner->MainView(); old != nullptr) {
            // The keyboard stays with the pane when its list is rebuilt.
            for (BView* view = Window() != nullptr ? Window()->CurrentFocus() : nullptr;
                 view != nullptr && !hadFocus; view = view->Parent())
                hadFocus = view == old;
            old->RemoveSelf();
        }
        fInner.reset();
    }
    fPaneType = buildable(type);
    fInner = std::move(pane);
    // The pane was made with messages of its own and no target; the box's replace them here.
    fInner->SetPaneInvocationMessage(copy_of(fInvocationMessage.get()).release());
    fInner->SetPaneSelectionMessage(copy_of(fSelectionMessage.get()).release());
    if (fTarget != nullptr)
        fInner->SetPaneTarget(fTarget);
    if (BView* view = fInner->MainView(); view != nullptr) {
        // The box gives the pane its room: a pane built while the window is
        // up must not grow the window as it lays itself out.
        adopt_sized_view(this, view);
        view->MoveTo(1, 1);
        view->ResizeTo(Bounds().Width() - 1, Bounds().Height() - 1);
    }
    // A view can take the keyboard only once it belongs to the window, hence after the adoption
    // above.
    if (hadFocus)
        fInner->TakeFocus();
    if (hasFolder)
        fInner->SetDirectory(&folder, false);
}

// The outline bit is set or cleared on a copy: fListFlags stays as it was given, so switching back
// and forth starts from the same flags each time.
KEntryListPane* KUniversalListView::BuildPane(pane_type type) {
    switch (type) {
    case K_OUTLINE_LIST_PANE:
        return BuildListPane(fListFlags | K_LIST_OUTLINE, K_OUTLINE_LIST_PANE);
    default:
        // Includes the thumbnail pane until it exists. The flags the window
        // gives carry the outline bit; the plain list view has no latches.
        return BuildListPane(fListFlags & ~static_cast<uint32>(K_LIST_OUTLINE), K_LIST_PANE);
    }
}

KEntryListPane* KUniversalListView::BuildListPane(uint32 listFlags, pane_type type) {
    auto* pane = new KSingleListView(Bounds(), "list_pane", listFlags, B_FOLLOW_ALL, B_WILL_DRAW);
    SetupPaneInfoView(pane->PaneInfoView(), type);
    return pane;
}

// The kind comes in as a parameter because fPaneType still names the old pane while SetupPane is
// building. fInfoView moves to the new strip at once, before the old pane is gone.
void KUniversalListView::SetupPaneInfoView(KPaneInfoView* info, pane_type type) {
    fInfoView = info;
    if (info == nullptr)
        return;
    info->AddSeparatorItem(true);
    info->AddSeparatorItem(true);
    AddSettingsMenu(info);
    info->AddSeparatorItem(false);
    for (const PaneChoice& choice : kPaneChoices) {
        auto* message = new BMessage(K_SET_PANE_TYPE);
        message->AddInt32("pane_type", choice.type);
        auto* item = new BMenuItem(choice.label, message);
        // Marks the kind being built; the thumbnail entry is listed but disabled, as can_build
        // refuses it.
        item->SetMarked(choice.type == type);
        item->SetEnabled(can_build(choice.type));
        info->AddItem(item);
    }
    for (const PaneChoice& choice : kPaneChoices) {
        if (choice.type == type)
            info->SetViewModeIcon(choice.icon);
    }
}

void KUniversalListView::AddSettingsMenu(KPaneInfoView* info) {
    info->AddItem(new KListViewSettingMenu("View settings", K_VIEW_PREFS));
}

status_t KUniversalListView::StoreInArchive(BMessage* archive) {
    if (archive == nullptr)
        return B_BAD_VALUE;
    // The pane's settings and the kind share one message. The kind is written even when the pane
    // fails, but the pane's error is what the caller gets.
    const status_t inner = fInner != nullptr ? fInner->StoreInArchive(archive) : B_ERROR;
    const status_t own = archive->AddInt32(kPaneTypeKey, fPaneType);
    return inner != B_OK ? inner : own;
}

status_t KUniversalListView::RestoreFromArchive(BMessage* archive) {
    if (archive == nullptr)
        return B_BAD_VALUE;
    int32 type = 0;
    // The kind is switched first, so that the settings reach a pane of the kind they were saved
    // from. Without the key the present pane stays and takes the settings itself.
    if (archive->FindInt32(kPaneTypeKey, &type) == B_OK && buildable(type) != fPaneType)
        SetPaneType(static_cast<pane_type>(type));
    return fInner != nullptr ? fInner->RestoreFromArchive(archive) : B_ERROR;
}

status_t KUniversalListView::SetDirectory(KPureEntry* folder, bool force) {
    return fInner != nullptr ? fInner->SetDirectory(folder, force) : B_NO_INIT;
}

status_t KUniversalListView::SetDirectory(entry_ref* folder, bool force) {
    return fInner != nullptr ? fInner->SetDirectory(folder, force) : B_NO_INIT;
}

status_t KUniversalListView::Reset() {
    return fInner != nullptr ? fInner->Reset() : B_NO_INIT;
}

status_t KUniversalListView::GetSelection(entry_ref* dir, BMessage* refs) {
    return fInner != nullptr ? fInner->GetSelection(dir, refs) : B_NO_INIT;
}

void KUniversalListView::Select(entry_ref* ref, bool extend) {
    if (fInner != nullptr)
        fInner->Select(ref, extend);
}

BMenu* KUniversalListView::MakeOptionMenu() {
    return fInner != nullptr ? fInner->MakeOptionMenu() : nullptr;
}

void KUniversalListView::SetPaneSelectionMessage(BMessage* message) {
    // The box owns the message from here on and frees the one set before, so the caller must
    // neither delete it nor pass the same object for both messages.
    fSelectionMessage.reset(message);
    if (fInner != nullptr)
        fInner->SetPaneSelectionMessage(copy_of(message).release());
}

void KUniversalListView::SetPaneInvocationMessage(BMessage* message) {
    fInvocationMessage.reset(message);
    if (fInner != nullptr)
        fInner->SetPaneInvocationMessage(copy_of(message).release());
}

void KUniversalListView::SetPaneTarget(BHandler* target) {
    // A target that is not in a looper yet is only remembered; AllAttached hands it over later.
    fTarget = target;
    if (fInner != nullptr && target != nullptr && target->Looper() != nullptr)
        fInner->SetPaneTarget(target);
}

void KUniversalListView::AttachedToWindow() {
    BBox::AttachedToWindow();
    if (Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
}

void KUniversalListView::AllAttached() {
    BBox::AllAttached();
    if (fInner != nullptr && fTarget != nullptr)
        fInner->SetPaneTarget(fTarget);
}

void KUniversalListView::GetPreferredSize(float* width, float* height) {
    if (width != nullptr)
        *width = 150;
    if (height != nullptr)
        *height = 200;
}

void KUniversalListView::SaveViewSettings() {
    BMessage settings;
    // Goes through the box's own StoreInArchive, so the kind of pane is saved along with the
    // list's settings.
    StoreInArchive(&settings);
    entry_ref folder;
    // Keyed by the folder's leaf name: folders of one name share settings.
    if (GetSelection(&folder, nullptr) != B_OK || folder.name == nullptr)
        return;
    main_prefs->AddListViewSetting(folder.name, &settings);
}

void KUniversalListView::MessageReceived(BMessage* message) {
    switch (message->what) {
    case K_SET_PANE_TYPE: {
        int32 type = 0;
        if (message->FindInt32("pane_type", &type) != B_OK)
            return;
        // Outside a looper nothing can be posted, so the switch is made at once.
        if (Looper() != nullptr) {
            BMessage later(kSwitchPane);
            later.AddInt32("pane_type", type);
            Looper()->PostMessage(&later, this);
        } else {
            SetPaneType(static_cast<pane_type>(type));
        }
        return;
    }
    case kSwitchPane: {
        int32 type = 0;
        if (message->FindInt32("pane_type", &type) == B_OK)
            SetPaneType(static_cast<pane_type>(type));
        return;
    }
    case K_VIEW_PREFS: {
        int32 opcode = K_VIEW_PREFS_SAVE;
        message->FindInt32("opcode", &opcode);
        if (opcode == K_VIEW_PREFS_SAVE) {
            SaveViewSettings();
        } else if (opcode == K_VIEW_PREFS_RESTORE) {
            BMessage setting;
            if (message->FindMessage("setting", &setting) == B_OK) {
                if (Looper() != nullptr) {
                    // AddMessage copies the setting, which therefore outlives both the local
                    // variable and the command being handled.
                    BMessage later(kRestoreSettings);
                    later.AddMessage("setting", &setting);
                    Looper()->PostMessage(&later, this);
                } else {
                    RestoreFromArchive(&setting);
                }
            }
        }
        // Unlike the pane-type command, this one also goes on to the base class after it is
        // handled.
        BBox::MessageReceived(message);
        return;
    }
    case kRestoreSettings: {
        BMessage setting;
        if (message->FindMessage("setting", &setting) == B_OK)
            RestoreFromArchive(&setting);
        return;
    }
    default:
        BBox::MessageReceived(message);
    }
}
