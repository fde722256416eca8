// KOutlineEntryListView: the contents of one folder as an outline column
// list, filled in the background and kept current by node monitoring.
//
// Every folder change raises the listing generation; a batch of rows is taken
// only while its generation (and, for a sub-folder, its listing id) is still
// current, so a job of an earlier listing can never put rows in the list.
// Batches are not merged one by one: they are collected and merged in runs
// that grow with the list, which keeps opening a huge folder at n log n.
// A selection asked for while the shown folder is still listing waits for
// its rows: each is selected as it is merged, until the listing ends, the
// folder changes or the user picks a selection of their own.
#pragma once

#include <EntryRef.h>
#include <KNodeMonitorParser.h>
#include <Mime.h>
#include <Node.h>

#include <OutlineColumnListView.h>

#include "EntryListPane.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <Messenger.h>

class BBitmap;
class BList;
class BMessageRunner;
class KColumn;
class KColumnListItem;
class KDirectoryEntryItem;
class KEntryItem;
class KNodeMonitorFilter;
class KPaneInfoView;
class KPureEntry;

// List flags, given at construction and archived as "list_view::mode".
enum : uint32 {
    K_LIST_OUTLINE = 0x01,
    K_LIST_SHADED = 0x08,
    K_LIST_MULTIPLE_SELECTION = 0x10,
    K_LIST_FOLDERS_ONLY = 0x40,
};

class KOutlineEntryListView : public KOutlineColumnListView,
                              public KEntryListPane,
                              public KNodeMonitorParser {
public:
    KOutlineEntryListView(BRect frame, const char* name, icon_size size, uint32 listFlags,
                          uint32 resizingMode, uint32 viewFlags);
    ~KOutlineEntryListView() override;

    // KEntryListPane.
    status_t StoreInArchive(BMessage* archive) override;
    status_t RestoreFromArchive(BMessage* archive) override;
    status_t SetDirectory(KPureEntry* folder, bool force) override;
    status_t SetDirectory(entry_ref* ref, bool force) override;
    status_t Reset() override;
    status_t GetSelection(entry_ref* dir, BMessage* refs) override;
    // A reference not listed yet while the shown folder's listing runs is
    // kept and selected when its row is merged; without extend the current
    // selection and every earlier pending reference go first.
    void Select(entry_ref* ref, bool extend) override;
    void SetPaneSelectionMessage(BMessage* message) override;
    void SetPaneInvocationMessage(BMessage* message) override;
    void SetPaneTarget(BHandler* target) override;
    using KOutlineColumnListView::Select;

    // The status strip made by the view (owned by the view until a parent
    // view adopts it; the list pane places it).
    KPaneInfoView* PaneInfoView() const { return fInfoView; }

    // Starts a listing job: of folder at the top level, or of row's folder
    // one level below it.
    void ListDirectory(KPureEntry* folder, icon_size size, int32 level, int32 unused);
    void ListDirectory(KEntryItem* row);

    void MakeEmpty() override;
    void AttachedToWindow() override;
    void StopPool();

    // Full-list index of the first row with that reference, node number (any
    // device) or node_ref; -1 (and NULL) when none.
    int32 IndexOf(entry_ref* ref, KDirectoryEntryItem** row = NULL);
    int32 IndexOf(int64 node, KDirectoryEntryItem** row = NULL);
    int32 IndexOf(node_ref* node, KDirectoryEntryItem** row = NULL);
    using BListView::IndexOf;

    // The row whose entry is node and which stands directly in the folder
    // whose node_ref is folder (the shown folder or a row); -1 when none.
    int32 IndexOfChild(const node_ref& node, const node_ref& folder,
                       KDirectoryEntryItem** row = NULL);

    // Ownership of row passes to the view whatever the result: a refused
    // row is deleted.
    bool AddItem(KDirectoryEntryItem* row, int32 fullIndex);
    bool AddUnder(KDirectoryEntryItem* row, KEntryItem* parent, int32 start);
    // rows holds KDirectoryEntryItem pointers, all owned by the view from
    // this call; parent NULL for the top level.
    void AddEntryItemList(BList* rows, KEntryItem* parent);

    status_t Invoke(BMessage* message = NULL) override;
    void ColumnSelected(KColumn* previous) override;
    void MessageReceived(BMessage* message) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    // A press on a row that moves on drags the selection (their references,
    // with a picture of their rows); false when it stays a click.
    bool InitiateDrag(BPoint where, int32 index, bool wasSelected) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void SelectionChanged() override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void DrawCell(KColumnListItem* item, uint32 visibleIndex, KColumn* column, BView* owner,
                  BRect cell, bool complete) override;

    // A drop on the list: onto the entry of the row under the drop point, or
    // onto the folder shown when there is no row there. The drop glue's
    // status; B_OK when there is no target at all. MessageReceived tells the
    // list's target (K_DROP_FAILED) of a drop that started nothing, unless
    // the user cancelled it.
    virtual status_t ReceivedSimpleData(BMessage* message);

    // KNodeMonitorParser. A creation in a folder the view lists is placed by
    // the folder's node, without finding the folder on disk for each notice.
    void ParseNodeMonitorMessage(BMessage* message) override;
    void EntryCreated(entry_ref ref, ino_t node, entry_ref holder) override;
    void EntryRemoved(ino_t node, node_ref folder) override;
    void EntryMoved(ino_t node, entry_ref ref, node_ref to, node_ref from) override;
    void WatchOverflowed(std::vector<node_ref> nodes) override;

    // Called when a folder row was collapsed: its rows and its watch go (a
    // collapsed folder is not kept current), and it is listed again when it
    // is next expanded.
    void RowCollapsed(KDirectoryEntryItem* row);
    // A row saw at draw time that it was expanded or collapsed; acted on
    // once the drawing is done.
    void RowExpandChanged(KDirectoryEntryItem* row);

    int32 Generation() const { return fGeneration; }
    uint32 ListFlags() const { return fListFlags; }
    icon_size IconSize() const { return fIconSize; }
    // Rows received but not merged yet.
    int32 CountPendingRows() const { return fPendingCount; }
    // Creation, removal and rename notices gathered and not applied yet.
    int32 CountPendingNotices() const {
        return static_cast<int32>(fPendingAdditions.size() + fPendingRemovals.size() +
                                  fPendingRenames.size());
    }
    // Merges every pending batch now (also done when a listing ends).
    void FlushPending();
    // Listings started and not ended yet (stale ones included).
    int32 CountRunningListings() const;
    // References asked for by Select and waiting for their rows.
    int32 CountPendingSelection() const { return static_cast<int32>(fPendingSelection.size()); }

protected:
    void DrawItem(BListItem* item, BRect frame, bool complete = false) override;
    void ExpandOrCollapse(BListItem* item, bool expand) override;

private:
    // One listing job: of the shown folder (row NULL) or of a folder row.
    struct Listing {
        KDirectoryEntryItem* row = nullptr; // borrowed; NULL for the top level
        KPureEntry* folder = nullptr;       // one reference held, for the watch
        int32 generation = 0;
        bool running = true;
        bool wanted = true;                        // false once its row or its folder is left
        std::vector<KDirectoryEntryItem*> pending; // received, not merged; owned
    };

    void ReceiveBatch(BMessage* message);
    void ReceiveDone(BMessage* message);
    void ListingEnded(BMessage* message);
    int64 StartListing(KPureEntry* folder, KDirectoryEntryItem* row, int32 level, icon_size size);
    void AddPlaceholder(KDirectoryEntryItem* row);
    void RemovePlaceholders(KDirectoryEntryItem* row);
    void Flush(Listing& listing);
    void AddEntryItems(BList* rows, KEntryItem* parent);
    void MergeSorted(std::vector<KDirectoryEntryItem*>& rows, KEntryItem* parent);
    void SortRows(std::vector<KDirectoryEntryItem*>& rows);
    int CompareRows(const BListItem* a, const BListItem* b) const;
    // Drops the listing: its pending rows are deleted, its watch stopped
    // unless another wanted listing watches the same folder; kept until its
    // job ends when still running.
    void Unwant(int64 id);
    void UnwantAll();
    void ReleaseListing(std::map<int64, Listing>::iterator it);
    // Unwants the listings of row and of every row under it.
    void ForgetRowsUnder(KDirectoryEntryItem* row, bool includeRow);
    void RemoveRow(KDirectoryEntryItem* row);
    // Applies the creation and removal notices gathered so far (removals
    // first), each kind in one pass.
    void FlushNotices();
    // Makes sure the notices gathered are applied: now when they are due,
    // else once the interval has passed or the notices stopped coming for a
    // moment; false when nothing could be sent.
    bool ScheduleNotices();
    // Whether the notices gathered are to be applied now.
    bool NoticesDue() const;
    // Arms the delayed flush of ScheduleNotices; false when it could not be.
    bool WaitForNotices();
    void FlushRemovals();
    void FlushRenames();
    void FlushAdditions();
    // The rows standing directly in folder (the one shown or a listed row's)
    // by node, each node's rows from last to first.
    using NodeIndex = std::unordered_map<node_ref, std::vector<KDirectoryEntryItem*>>;
    NodeIndex IndexLevel(const node_ref& folder);
    // Removes the rows (with what is under them) in one pass and deletes
    // them; the selection moves as RemoveRow moves it.
    void RemoveEntryRows(const std::vector<KDirectoryEntryItem*>& rows);
    // Takes row (when includeRow) and the rows under it out of the queue of
    // expansions, and the entries noticed in their folders out of the
    // pending additions; the rows these name are always in the list.
    void ForgetQueued(BListItem* row, bool includeRow);
    bool FolderNodeRef(KEntryItem* parent, node_ref* out);
    bool IsShownFolder(const node_ref& folder);
    KDirectoryEntryItem* FolderRow(const node_ref& folder);
    bool HasChild(KEntryItem* parent, const entry_ref& ref);
    void AddNoticed(entry_ref* ref, KDirectoryEntryItem* parent);
    void SelectRelative(BMessage* message, bool next);
    void ChangeIconSize(BMessage* message);
    void ShowError(status_t error);
    // Tells the list's target (K_FOLDER_UNREADABLE) that folder, the one
    // shown or a row's, could not be listed.
    void TellUnreadable(const entry_ref& folder, status_t error);
    // The entry a drop lands on (held by its row or by the list), or NULL.
    KPureEntry* DropTarget(BMessage* message);
    void TellDropFailed(BMessage* message, status_t error);
    // Writes the selected entries to the clipboard, to be pasted with actions
    // (a cut moves them then, a copy copies them).
    void CopySelection(int32 actions);
    // Whether a press at where becomes a drag (the row is selected alone
    // when it was not selected).
    bool PressBecomesDrag(BPoint where, int32 index, bool wasSelected);
    // Draws the rows at indexes into a bitmap of bounds' size (the
    // caller's), NULL when none can be made.
    BBitmap* DragPicture(const std::vector<int32>& indexes, BRect bounds);
    // Deselects the row a drag is over and ends the drop highlight.
    void EndDropHighlight();
    // True while rows of the shown folder are still to come.
    bool TopListingRunning() const;
    // Selects row when it was asked for before it was listed.
    void SelectIfPending(KDirectoryEntryItem* row);
    void DiscardSome();
    void ExpandQueued();

    KPaneInfoView* fInfoView;    // owned until adopted by a parent view
    KNodeMonitorFilter* fFilter; // owned by the view (a handler owns its filters)
    bool fListOnAttach = false;  // a folder set before the view had a looper
    icon_size fIconSize;
    uint32 fListFlags;
    int32 fDropHighlight = -1;
    int32 fGeneration = 0;
    int64 fNextListing = 1;
    // The messengers listing jobs post to: batches still on their way to
    // them when the view goes are freed by it.
    std::vector<BMessenger> fFeedTargets;
    int64 fTopListing = 0;
    std::map<int64, Listing> fListings;
    int32 fPendingCount = 0;
    bigtime_t fLastFlush = 0;
    // Entries added from notices while a listing runs, by folder row (NULL:
    // the folder shown; borrowed): a batch row for one of them is a
    // duplicate.
    using RefKey = std::tuple<device_t, node_t, std::string>;
    std::map<KDirectoryEntryItem*, std::set<RefKey>> fNoticed;
    // Rows of an emptied list still to delete (owned), a step at a time.
    std::vector<BListItem*> fDiscarded;
    bool fDiscardPosted = false;
    std::vector<KDirectoryEntryItem*> fExpandQueue; // borrowed; rows still in the list
    // Removal notices not applied yet: the entry's node_ref and its folder's.
    std::vector<std::pair<node_ref, node_ref>> fPendingRemovals;
    // Renames within a folder not applied yet.
    struct Rename {
        node_ref node;   // the entry's
        entry_ref ref;   // its new reference
        node_ref folder; // the folder's
    };
    std::vector<Rename> fPendingRenames;
    // Creation notices not applied yet: the folder row (NULL: the folder
    // shown; borrowed, in the list) and the entry.
    std::vector<std::pair<KDirectoryEntryItem*, entry_ref>> fPendingAdditions;
    bool fNoticesPosted = false;
    bigtime_t fLastNoticeFlush = 0;
    bigtime_t fLastNotice = 0;                     // when the last notice was gathered
    std::unique_ptr<BMessageRunner> fNoticeRunner; // the delayed flush, when one is due
    bool fExpandPosted = false;
    // Pending selection, by the reference's platform fields.
    std::set<RefKey> fPendingSelection;
    bool fUserInput = false; // a key is being handled
};
