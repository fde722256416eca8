/*
 * Joins a folder tree on the left with a contents list on the right and keeps the two in step.
 * Both send their messages to this view: a selection in the tree moves the contents there, while
 * opening an item in the contents goes to the window first, whose K_OPEN answer for a folder then
 * moves both. The contents' messages carry a "content" flag, so that selecting there does not
 * change the folder shown. Selection queries and the option menu come from the contents alone.
 */
#include "ThumbnailListView.h"

#include <Entry.h>
#include <KPureEntry.h>
#include <Message.h>
#include <Window.h>

#include "DirectoryEntryItem.h"
#include "OutlineEntryListView.h"
#include "PaneMessages.h"
#include "UniversalListView.h"
#include "XScrollView.h"

namespace {

// Folders only, outline, and the bit that has no effect.
constexpr uint32 kTreeFlags = K_LIST_FOLDERS_ONLY | 0x04 | K_LIST_OUTLINE;
// Multiple selection, shaded, and the bit that has no effect.
constexpr uint32 kContentsFlags = K_LIST_MULTIPLE_SELECTION | K_LIST_SHADED | 0x04;

BMessage* content_message(uint32 what) {
    auto* message = new BMessage(what);
    message->AddBool("content", true);
    return message;
}

} // namespace

KThumbnailListView::KThumbnailListView(BRect frame, const char* name, uint32, uint32)
    : KPackView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW, B_NO_BORDER), KEntryListPane("dual"),
      fTree(nullptr), fContents(nullptr) {
    // Navigable like the contents' list: Tab goes from the tree to it.
    fTree =
        new KOutlineEntryListView(BRect(0, 0, 150, 100), "dir_list", B_MINI_ICON, kTreeFlags,
                                  B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    fTree->SetPaneSelectionMessage(new BMessage(K_SELECT));
    fTree->SetPaneInvocationMessage(new BMessage(K_OPEN));

    fContents = new KUniversalListView(BRect(0, 0, 400, 200), "contents", K_LIST_PANE,
                                       kContentsFlags, B_FOLLOW_ALL, B_WILL_DRAW);
    fContents->SetPaneSelectionMessage(content_message(K_SELECT));
    fContents->SetPaneInvocationMessage(content_message(K_OPEN_REQUESTED));
    // This view has no looper yet, so the contents only remember the target and hand it to their
    // pane in AllAttached.
    fContents->SetPaneTarget(this);

    PackChild(add_scrollview(fTree, false, true, B_PLAIN_BORDER), K_PACK_LEFT, K_PACK_TOP,
              K_FILL_VERTICAL);
    Split(K_SPLIT_WITH_SPLITVIEW, NULL);
    PackChild(fContents, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH);
}

KThumbnailListView::~KThumbnailListView() = default;

status_t KThumbnailListView::SetDirectory(KPureEntry* folder, bool force) {
    // The contents follow only when the tree accepts the folder; otherwise they keep the one they
    // show.
    const status_t status = fTree->SetDirectory(folder, force);
    if (status == B_OK)
        fContents->SetDirectory(folder, false);
    return status;
}

status_t KThumbnailListView::SetDirectory(entry_ref* folder, bool force) {
    const status_t status = fTree->SetDirectory(folder, force);
    if (status == B_OK)
        fContents->SetDirectory(folder, false);
    return status;
}

status_t KThumbnailListView::Reset() {
    // Both are reset even if the tree fails; its error is the one returned first.
    const status_t tree = fTree->Reset();
    const status_t contents = fContents->Reset();
    return tree != B_OK ? tree : contents;
}

status_t KThumbnailListView::GetSelection(entry_ref* dir, BMessage* refs) {
    return fContents->GetSelection(dir, refs);
}

void KThumbnailListView::Select(entry_ref* ref, bool extend) {
    fContents->Select(ref, extend);
}

BMenu* KThumbnailListView::MakeOptionMenu() {
    return fContents->MakeOptionMenu();
}

void KThumbnailListView::AllAttached() {
    KPackView::AllAttached();
    fTree->SetPaneTarget(this);
}

void KThumbnailListView::MessageReceived(BMessage* message) {
    switch (message->what) {
    // Naming this view as the reply handler brings the answer back here as a reply, which
    // OpenInTree tells apart from a K_OPEN sent by the tree.
    case K_OPEN_REQUESTED:
        // The window opens files itself and answers a folder with K_OPEN.
        if (BWindow* window = Window(); window != nullptr)
            window->PostMessage(message, window, this);
        return;
    case K_OPEN:
        OpenInTree(message);
        return;
    case K_SELECT:
        SelectedInTree(message);
        KPackView::MessageReceived(message);
        return;
    default:
        KPackView::MessageReceived(message);
    }
}

void KThumbnailListView::OpenInTree(BMessage* message) {
    entry_ref ref;
    if (message->FindRef("refs", &ref) != B_OK)
        return;
    entry_ref shown;
    // GetSelection gives the folder the tree itself shows. Opening that one goes back to the top:
    // no row stays selected and the contents show it.
    if (fTree->GetSelection(&shown, nullptr) == B_OK && shown == ref) {
        fTree->DeselectAll();
        fContents->SetDirectory(&ref, false);
        return;
    }
    KDirectoryEntryItem* row = nullptr;
    if (fTree->IndexOf(&ref, &row) >= 0 && row != nullptr) {
        // A reply stems from opening in the contents, so the row is only asked to list its
        // directory; an open in the tree also expands it.
        if (message->IsReply())
            row->ListDirectory(fTree);
        else
            fTree->Expand(row);
    }
    // Open the way down to the folder: every listed ancestor is expanded.
    KEncapsuledEntry current(&ref);
    // Climbs from the folder and stops at the first ancestor without a row: with a row for /a/b
    // but none for /a, opening /a/b/c expands /a/b and ends there.
    while (current.Entry() != nullptr) {
        KEncapsuledEntry parent;
        if (current.GetParent(&parent) != B_OK || parent.Entry() == nullptr)
            break;
        entry_ref parentRef;
        KDirectoryEntryItem* parentRow = nullptr;
        if (parent.Entry()->GetRef(&parentRef) != B_OK ||
            fTree->IndexOf(&parentRef, &parentRow) < 0 || parentRow == nullptr)
            break;
        fTree->Expand(parentRow);
        current.SetTo(parent.Entry());
    }
    fTree->Select(&ref, false);
    fTree->ScrollToSelection();
    // The tree may not have listed the folder yet (its selection then moves
    // nothing), so the contents follow the request directly.
    fContents->SetDirectory(&ref, false);
}

void KThumbnailListView::SelectedInTree(BMessage* message) {
    // Selections in the contents arrive here too; following one would replace the very list it was
    // made in.
    if (message->GetBool("content", false))
        return;
    entry_ref ref;
    if (message->FindRef("refs", &ref) != B_OK)
        return;
    fContents->SetDirectory(&ref, false);
    KDirectoryEntryItem* row = nullptr;
    if (fTree->IndexOf(&ref, &row) >= 0 && row != nullptr)
        row->ListDirectory(fTree);
}
