#include "OutlineEntryListView.h"

#include <Application.h>
#include <Bitmap.h>
#include <Clipboard.h>
#include <InterfaceDefs.h>
#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <MimeType.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <Region.h>
#include <String.h>
#include <TypeConstants.h>
#include <Window.h>

#include <KBatchLedger.h>
#include <KMainTeam.h>
#include <KNodeMonitorFilter.h>
#include <KPooler.h>
#include <KPureEntry.h>
#include <KVFS_Roster.h>

#include <BrowserCommands.h>
#include <DragAndDrop.h>
#include <KEncapsuledEntry.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "DirectoryEntryItem.h"
#include "EmptyItem.h"
#include "EntryColumnCodes.h"
#include "EntryPrefetch.h"
#include "IconCache.h"
#include "IconColumn.h"
#include "OutlineListJob.h"
#include "PaneInfoView.h"

namespace {

constexpr int32 kBatchSize = 10;
// Rows of an emptied list deleted per step, and the step's message.
constexpr size_t kDiscardChunk = 500;
constexpr uint32 kDiscardRows = 'kOdr';
// Expansions reported at draw time, handled after it.
constexpr uint32 kExpandRows = 'kOex';
// Creation and removal notices, gathered and applied together.
constexpr uint32 kFlushNotices = 'kOfn';
// Pending rows are merged at the latest this long after the last merge, so
// a long listing shows its progress.
constexpr bigtime_t kFlushInterval = 150000;
// Notices gathered are applied this long after the last one came, when that
// is sooner than the interval.
constexpr bigtime_t kNoticeQuiet = 25000;

KDirectoryEntryItem* as_row(BListItem* item) {
    return dynamic_cast<KDirectoryEntryItem*>(item);
}

// The order CompareRows gives two rows of this view, without its casts:
// entry rows under the view's own header compare by their sort keys for the
// current column, reversed for a descending sort.
class RowOrder {
public:
    // Column and direction are read once here, so an instance must not be kept across a change of
    // the sort column.
    explicit RowOrder(KColumnList* list)
        : fColumn(list->CurrentColumn()),
          fDescending(fColumn != nullptr && fColumn->SortOrder() == K_SORT_DESCENDING) {}

    int operator()(const KEntryItem* a, const KEntryItem* b) const {
        std::string_view x;
        std::string_view y;
        a->GetSortKey(fColumn, &x);
        b->GetSortKey(fColumn, &y);
        const int order = x.compare(y);
        // Reduced to -1, 0 or 1 before the sign is turned. With keys "a" and "b" in a descending
        // sort, sign is -1 and the result 1, so "b" comes first.
        const int sign = (order > 0) - (order < 0);
        return fDescending ? -sign : sign;
    }

private:
    KColumn* fColumn; // the list's; not owned
    bool fDescending;
};

// The key owns a copy of the name, so it outlives the entry_ref it was made from.
std::tuple<device_t, node_t, std::string> ref_key(const entry_ref& ref) {
    return {ref.device, ref.directory, ref.name != nullptr ? ref.name : ""};
}

bool entry_has_contents(KEntryItem* row) {
    KPureEntry* entry = row != nullptr ? row->Entry() : nullptr;
    return entry != nullptr && entry->HasContents();
}

} // namespace

KOutlineEntryListView::KOutlineEntryListView(BRect frame, const char* name, icon_size size,
                                             uint32 listFlags, uint32 resizingMode,
                                             uint32 viewFlags)
    : KOutlineColumnListView(frame, name,
                             (listFlags & K_LIST_MULTIPLE_SELECTION) != 0
                                 ? B_MULTIPLE_SELECTION_LIST
                                 : B_SINGLE_SELECTION_LIST,
                             resizingMode, viewFlags),
      KEntryListPane("simple"), fInfoView(new KPaneInfoView(BRect(0, 0, 10, 10), "info", nullptr)),
      fFilter(new KNodeMonitorFilter()), fIconSize(is_valid_icon_size(size) ? size : B_MINI_ICON),
      fListFlags(listFlags) {
    AddColumn(new KIconColumn("", fIconSize,
                              K_COLUMN_KEEP_VISIBLE | K_COLUMN_STICK_LEFT | K_COLUMN_RELATIVE, 0,
                              B_ALIGN_LEFT, true));
    AddColumn(new KColumn("Name", K_NAME_COLUMN, 200,
                          K_COLUMN_KEEP_VISIBLE | K_COLUMN_HIDDABLE | K_COLUMN_RESIZABLE |
                              K_COLUMN_MOVABLE | K_COLUMN_SELECTABLE,
                          K_COLUMN_SORT_ON_SELECT, B_ALIGN_LEFT, true));
    // The view owns the filter from here on, which is why the destructor does not delete it.
    AddFilter(fFilter);
}

KOutlineEntryListView::~KOutlineEntryListView() {
    stop_watching(this, nullptr);
    StopPool();
    UnwantAll();
    for (auto& [id, listing] : fListings) {
        for (KDirectoryEntryItem* row : listing.pending)
            delete row;
        listing.pending.clear();
        if (listing.folder != nullptr)
            listing.folder->Release();
        listing.folder = nullptr;
    }
    fListings.clear();
    // A looper drops what it has not read: batches posted to this view and
    // not read yet will never be.
    for (const BMessenger& target : fFeedTargets) {
        for (void* row : KBatchLedger::DropFor(target))
            delete static_cast<KDirectoryEntryItem*>(row);
    }
    std::vector<BListItem*> rows;
    rows.reserve(FullListCountItems());
    for (int32 i = 0; i < FullListCountItems(); ++i)
        rows.push_back(FullListItemAt(i));
    BOutlineListView::MakeEmpty();
    for (BListItem* row : rows)
        delete row;
    for (BListItem* row : fDiscarded)
        delete row;
    fDiscarded.clear();
    // The pane that adopted the info view deletes it with its other children.
    if (fInfoView->Parent() == nullptr)
        delete fInfoView;
}

// --- pane interface ------------------------------------------------------------------------------

status_t KOutlineEntryListView::SetDirectory(KPureEntry* folder, bool force) {
    if (folder == nullptr)
        return B_BAD_VALUE;
    KPureEntry* shown = Entry();
    // Showing the same folder again is refused unless forced. If either ref cannot be read, the
    // folders count as different and the switch goes ahead.
    if (!force && shown != nullptr) {
        entry_ref current;
        entry_ref asked;
        if (shown->GetRef(&current) == B_OK && folder->GetRef(&asked) == B_OK && current == asked)
            return K_DIRECTORY_UNCHANGED;
    }
    // Keep the folder alive across the switch even when it is the one shown.
    folder->Acquire();
    if (shown != nullptr) {
        // A selection asked for in the folder left means nothing in the next
        // one; a new listing of the same folder will still bring its rows.
        entry_ref current;
        entry_ref asked;
        if (shown->GetRef(&current) != B_OK || folder->GetRef(&asked) != B_OK || current != asked)
            fPendingSelection.clear();
        shown->StopWatching(BMessenger(this));
    } else
        fPendingSelection.clear();
    // Invoke refuses to run while this index is set, and the row it named is about to go.
    fDropHighlight = -1;
    StopPool();
    UnwantAll();
    KEncapsuledEntry::SetTo(folder);
    ScrollTo(BPoint(0, 0));
    MakeEmpty();
    fNoticed.clear();
    // A forced switch asks the folder to refresh its own state before the new job reads it.
    if (force)
        folder->NeedUpdate();
    // Batches sent under the old number now fail the test in ReceiveBatch, which deletes their
    // rows.
    ++fGeneration;
    ListDirectory(folder, fIconSize, 0, 0);
    folder->Release();
    return B_OK;
}

status_t KOutlineEntryListView::SetDirectory(entry_ref* ref, bool force) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    // Compared by ref before the entry is resolved, so asking for the folder already shown costs
    // no lookup.
    if (!force) {
        entry_ref current;
        if (Entry() != nullptr && Entry()->GetRef(&current) == B_OK && current == *ref)
            return K_DIRECTORY_UNCHANGED;
    }
    KEncapsuledEntry holder(ref);
    if (holder.Entry() == nullptr)
        return B_ENTRY_NOT_FOUND;
    // The other overload acquires the entry for the length of the switch, so it does not depend on
    // holder alone.
    return SetDirectory(holder.Entry(), force);
}

status_t KOutlineEntryListView::Reset() {
    // A listing still running must not refill the emptied pane.
    ++fGeneration;
    // MakeEmpty detaches sub-folder listings only; the top-level one has to be dropped here.
    UnwantAll();
    fPendingSelection.clear();
    fNoticed.clear();
    MakeEmpty();
    return B_OK;
}

status_t KOutlineEntryListView::GetSelection(entry_ref* dir, BMessage* refs) {
    if (dir != nullptr) {
        // Without a readable folder the caller gets an empty entry_ref, not whatever dir held
        // before.
        if (Entry() == nullptr || Entry()->GetRef(dir) != B_OK)
            *dir = entry_ref();
    }
    if (refs != nullptr) {
        // CountItems is only an upper bound: CurrentSelection(i) yields the i-th selected index
        // and turns negative past the last one.
        for (int32 i = 0; i < CountItems(); ++i) {
            const int32 index = CurrentSelection(i);
            if (index < 0)
                break;
            KDirectoryEntryItem* row = as_row(ItemAt(index));
            entry_ref ref;
            if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetRef(&ref) == B_OK)
                refs->AddRef("refs", &ref);
        }
    }
    return B_OK;
}

// A ref has three possible fates. If its row is in the list it is selected now; if the top-level
// listing is still running it is remembered for SelectIfPending; otherwise it is dropped, because
// no batch will bring it.
void KOutlineEntryListView::Select(entry_ref* ref, bool extend) {
    if (ref == nullptr)
        return;
    // A single-selection list keeps the last reference asked for, as its
    // selection would.
    if (!extend || ListType() == B_SINGLE_SELECTION_LIST)
        fPendingSelection.clear();
    KDirectoryEntryItem* row = nullptr;
    if (IndexOf(ref, &row) >= 0) {
        // The overload above searched the full outline, while selecting needs the index among
        // visible rows. That index is negative under a collapsed folder, and then nothing is
        // selected.
        const int32 index = BListView::IndexOf(row);
        if (index >= 0)
            BListView::Select(index, extend);
        return;
    }
    if (!TopListingRunning())
        return;
    // SelectIfPending extends the selection when the row arrives, so the old selection has to go
    // now or it would stay beside the new row.
    if (!extend)
        DeselectAll();
    fPendingSelection.insert(ref_key(*ref));
}

bool KOutlineEntryListView::TopListingRunning() const {
    if (Entry() == nullptr)
        return false;
    // The job has not been started yet but will be on attaching, so refs asked for now are worth
    // remembering.
    if (fListOnAttach)
        return true;
    const auto it = fListings.find(fTopListing);
    return fTopListing != 0 && it != fListings.end() && it->second.wanted && it->second.running;
}

void KOutlineEntryListView::SelectIfPending(KDirectoryEntryItem* row) {
    if (fPendingSelection.empty() || row->Entry() == nullptr)
        return;
    entry_ref ref;
    if (row->Entry()->GetRef(&ref) != B_OK)
        return;
    const auto it = fPendingSelection.find(ref_key(ref));
    if (it == fPendingSelection.end())
        return;
    // Each remembered ref is used up by the first row that matches it; selecting with extend lets
    // several of them add up to one selection.
    fPendingSelection.erase(it);
    // Rows under a collapsed folder cannot be selected; neither could they
    // have been when asked for.
    const int32 index = BListView::IndexOf(row);
    if (index >= 0)
        BListView::Select(index, true);
}

void KOutlineEntryListView::SetPaneSelectionMessage(BMessage* message) {
    SetSelectionMessage(message);
}

void KOutlineEntryListView::SetPaneInvocationMessage(BMessage* message) {
    SetInvocationMessage(message);
}

void KOutlineEntryListView::SetPaneTarget(BHandler* target) {
    SetTarget(target, nullptr);
}

status_t KOutlineEntryListView::StoreInArchive(BMessage* archive) {
    if (archive == nullptr)
        return B_BAD_VALUE;
    BMessage header;
    // The codes are added up, so the result can only be compared with B_OK; a sum of failures is
    // not a meaningful error code.
    status_t status = KHeader::Archive(&header, false);
    status += archive->AddMessage("list_view::header", &header);
    status += archive->AddInt32("list_view::icon_size", fIconSize);
    status += archive->AddInt32("list_view::mode", static_cast<int32>(fListFlags));
    return status;
}

status_t KOutlineEntryListView::RestoreFromArchive(BMessage* archive) {
    if (archive == nullptr)
        return B_BAD_VALUE;
    BMessage header;
    // A missing or broken header does not end the restore. Icon size and mode are still read, and
    // the failure shows in the returned status.
    status_t status = archive->FindMessage("list_view::header", &header);
    if (status == B_OK)
        status = KHeader::RestoreFromArchive(&header, true);
    int32 value = 0;
    if (archive->FindInt32("list_view::icon_size", &value) == B_OK) {
        // An unusable size leaves the current one in place and is reported through the status.
        if (is_valid_icon_size(value))
            fIconSize = static_cast<icon_size>(value);
        else
            status += B_BAD_VALUE;
    }
    if (archive->FindInt32("list_view::mode", &value) == B_OK)
        fListFlags = static_cast<uint32>(value);
    Invalidate();
    return status;
}

// --- listing -------------------------------------------------------------------------------------

void KOutlineEntryListView::ListDirectory(KPureEntry* folder, icon_size size, int32 level, int32) {
    if (folder == nullptr)
        return;
    if (Looper() == nullptr) {
        // Nothing can answer the job yet: list once the view is in a window.
        fListOnAttach = true;
        return;
    }
    // A refused job gives 0, the value TopListingRunning takes for no listing.
    fTopListing = StartListing(folder, nullptr, level, size);
}

void KOutlineEntryListView::ListDirectory(KEntryItem* item) {
    KDirectoryEntryItem* row = as_row(item);
    // The address is checked against the outline, so a row that has already been removed starts no
    // job.
    if (row == nullptr || row->Entry() == nullptr || FullListIndexOf(row) < 0)
        return;
    if (Looper() == nullptr) {
        // With no looper to answer a job, the row goes back to counting as unlisted.
        row->SetExplored(false);
        return;
    }
    // The placeholder must go before real rows come, since the merges treat it as a foreign row
    // and would leave it at the end of the level.
    RemovePlaceholders(row);
    StartListing(row->Entry(), row, static_cast<int32>(row->OutlineLevel()) + 1, fIconSize);
}

int64 KOutlineEntryListView::StartListing(KPureEntry* folder, KDirectoryEntryItem* row, int32 level,
                                          icon_size size) {
    const int64 id = fNextListing++;
    BMessage batch(K_FEED_ITEMS);
    batch.AddInt32("momentum", fGeneration);
    batch.AddInt64("listing", id);
    if (row != nullptr)
        batch.AddPointer("super_item", row);
    Listing& listing = fListings[id];
    listing.row = row;
    listing.folder = folder;
    folder->Acquire();
    listing.generation = fGeneration;
    const BMessenger target(this);
    if (std::find(fFeedTargets.begin(), fFeedTargets.end(), target) == fFeedTargets.end())
        fFeedTargets.push_back(target);
    auto* job = new KOutlineListJob(target, &batch, folder, size, level,
                                    (fListFlags & K_LIST_FOLDERS_ONLY) != 0, kBatchSize);
    // The team owns the job from here, and disposes of it when it refuses it.
    if (KMainTeam::AssignJob(job) < 0) {
        listing.running = false;
        if (row != nullptr)
            row->SetExplored(false);
        Unwant(id);
        return 0;
    }
    return id;
}

void KOutlineEntryListView::AttachedToWindow() {
    KOutlineColumnListView::AttachedToWindow();
    if (fListOnAttach && Entry() != nullptr) {
        // Cleared before the call because ListDirectory sets the flag again if there is still no
        // looper.
        fListOnAttach = false;
        ListDirectory(Entry(), fIconSize, 0, 0);
    }
}

int32 KOutlineEntryListView::CountRunningListings() const {
    int32 count = 0;
    // Listings that are no longer wanted count as well until their jobs report the end.
    for (const auto& [id, listing] : fListings)
        count += listing.running ? 1 : 0;
    return count;
}

void KOutlineEntryListView::ReceiveBatch(BMessage* message) {
    if (!KBatchLedger::Take(message))
        return; // freed already
    // What was noticed before goes before anything is added.
    FlushNotices();
    int32 generation = -1;
    int64 id = 0;
    message->FindInt32("momentum", &generation);
    message->FindInt64("listing", &id);
    std::vector<KDirectoryEntryItem*> rows;
    void* pointer = nullptr;
    for (int32 i = 0; message->FindPointer("items", i, &pointer) == B_OK; ++i) {
        if (pointer != nullptr)
            rows.push_back(static_cast<KDirectoryEntryItem*>(pointer));
    }
    auto it = fListings.find(id);
    // The row is never read from "super_item": the pointer may name a row
    // that is gone. The listing id says whether the batch is still wanted.
    if (generation != fGeneration || it == fListings.end() || !it->second.wanted ||
        it->second.generation != fGeneration) {
        message->SendReply(K_FEED_STOP, static_cast<BHandler*>(nullptr));
        for (KDirectoryEntryItem* row : rows)
            delete row;
        return;
    }
    // Taken: the job may make its next rows while these are merged.
    if (message->IsSourceWaiting())
        message->SendReply(B_REPLY);
    Listing& listing = it->second;
    KDirectoryEntryItem* parent = listing.row;
    for (KDirectoryEntryItem* row : rows) {
        bool duplicate = false;
        const auto noticed = fNoticed.find(parent);
        if (noticed != fNoticed.end()) {
            entry_ref ref;
            duplicate = row->Entry() != nullptr && row->Entry()->GetRef(&ref) == B_OK &&
                        noticed->second.count(ref_key(ref)) != 0;
        }
        if (duplicate) {
            delete row;
            continue;
        }
        listing.pending.push_back(row);
        ++fPendingCount;
    }
    // Merging in runs that grow with the level keeps a large listing at
    // n log n; the first rows of a folder are shown at once.
    const size_t existing = static_cast<size_t>(CountItemsUnder(parent, true));
    // A merge walks the whole level, so it waits until the pending rows are
    // a good share of it: the total work stays linear in the rows (times
    // the log of the sort) whatever the folder's size.
    const size_t pending = listing.pending.size();
    if (pending >= std::max<size_t>(kBatchSize, existing) ||
        (pending * 2 >= existing && system_time() - fLastFlush >= kFlushInterval))
        Flush(listing);
}

void KOutlineEntryListView::ReceiveDone(BMessage* message) {
    FlushPending();
    int32 error = B_OK;
    entry_ref dir;
    if (message->FindInt32("error", &error) != B_OK || error == B_OK ||
        message->FindRef("dir", &dir) != B_OK)
        return;
    entry_ref shown;
    if (Entry() != nullptr && Entry()->GetRef(&shown) == B_OK && dir == shown) {
        ShowError(error);
        TellUnreadable(dir, error);
        return;
    }
    // A folder row that could not be read gets its latch back, collapsed
    // and not listed, so that opening it again tries again.
    for (const auto& [id, listing] : fListings) {
        entry_ref folder;
        if (!listing.wanted || !listing.running || listing.row == nullptr ||
            listing.folder == nullptr || listing.folder->GetRef(&folder) != B_OK || folder != dir)
            continue;
        KDirectoryEntryItem* row = listing.row;
        BOutlineListView::Collapse(row);
        RowCollapsed(row);
        TellUnreadable(dir, error);
        return;
    }
}

void KOutlineEntryListView::TellUnreadable(const entry_ref& folder, status_t error) {
    // The strip is too narrow for a reason; whoever the list reports to
    // can show it whole.
    BMessage notice(K_FOLDER_UNREADABLE);
    notice.AddRef("refs", &folder);
    notice.AddInt32("error", error);
    const BMessenger target = Messenger();
    if (target.IsValid())
        target.SendMessage(&notice, static_cast<BHandler*>(nullptr), 0);
}

void KOutlineEntryListView::ListingEnded(BMessage* message) {
    int64 id = 0;
    if (message->FindInt64("listing", &id) != B_OK)
        return;
    auto it = fListings.find(id);
    if (it == fListings.end())
        return;
    it->second.running = false;
    // The last rows go in before the pending selection is cleared below, so they can still be
    // selected as they are added.
    if (!it->second.pending.empty())
        Flush(it->second);
    // A finished listing that is still wanted stays in the map: FolderRow and EntryCreated
    // recognise listed folders by it.
    if (it->second.wanted) {
        if (it->second.row == nullptr && id == fTopListing) {
            fNoticed.clear();
            // Whatever was asked for and did not come is not in the folder.
            fPendingSelection.clear();
        }
        return;
    }
    ReleaseListing(it);
}

void KOutlineEntryListView::FlushPending() {
    for (auto& [id, listing] : fListings) {
        if (!listing.pending.empty())
            Flush(listing);
    }
}

void KOutlineEntryListView::Flush(Listing& listing) {
    std::vector<KDirectoryEntryItem*> rows;
    // Emptied before any row is added, so a nested call would find nothing left to merge a second
    // time.
    rows.swap(listing.pending);
    fPendingCount -= static_cast<int32>(rows.size());
    fLastFlush = system_time();
    if (!listing.wanted) {
        for (KDirectoryEntryItem* row : rows)
            delete row;
        return;
    }
    // Only carries the pointers. AddEntryItemList takes over the rows, and the BList frees none of
    // them.
    BList list;
    for (KDirectoryEntryItem* row : rows)
        list.AddItem(row);
    AddEntryItemList(&list, listing.row);
}

// RowOrder has to agree with this order, because runs sorted by the one are merged by the other.
int KOutlineEntryListView::CompareRows(const BListItem* a, const BListItem* b) const {
    return KColumnList::sort_items_func_direct(a, b);
}

void KOutlineEntryListView::SortRows(std::vector<KDirectoryEntryItem*>& rows) {
    // The headers are set first because RowOrder describes rows under this view's header.
    for (KDirectoryEntryItem* row : rows)
        KColumnList::set_header(row, this);
    const RowOrder order(this);
    // Rows with equal keys keep the order in which they arrived.
    std::stable_sort(rows.begin(), rows.end(), [&order](const KEntryItem* a, const KEntryItem* b) {
        return order(a, b) < 0;
    });
}

void KOutlineEntryListView::AddEntryItemList(BList* list, KEntryItem* parent) {
    if (list == nullptr || list->IsEmpty())
        return;
    AddEntryItems(list, parent);
}

// Takes ownership of every row in the list: refused rows are deleted here, the others go on sorted
// to MergeSorted.
void KOutlineEntryListView::AddEntryItems(BList* list, KEntryItem* parent) {
    std::vector<KDirectoryEntryItem*> rows;
    rows.reserve(list->CountItems());
    for (int32 i = 0; i < list->CountItems(); ++i) {
        auto* row = static_cast<KDirectoryEntryItem*>(list->ItemAt(i));
        if (row == nullptr)
            continue;
        // Refused here rather than in AddItem so the bulk path sees only rows
        // it will keep.
        if ((fListFlags & K_LIST_FOLDERS_ONLY) != 0 && !entry_has_contents(row)) {
            delete row;
            continue;
        }
        rows.push_back(row);
    }
    // The parent is looked up by address. If it has left the outline, its rows have no place and
    // are deleted.
    if (parent != nullptr && FullListIndexOf(parent) < 0) {
        for (KDirectoryEntryItem* row : rows)
            delete row;
        return;
    }
    SortRows(rows);
    MergeSorted(rows, parent);
}

void KOutlineEntryListView::MergeSorted(std::vector<KDirectoryEntryItem*>& rows,
                                        KEntryItem* parent) {
    if (rows.empty())
        return;
    // The rows go in with their latches' placeholders as one forest, merged
    // into the level in one step: the list is written again once, whatever
    // the number of rows, and only the new rows are measured.
    const uint32 level = parent != nullptr ? parent->OutlineLevel() + 1 : 0;
    const bool latches = (fListFlags & K_LIST_OUTLINE) != 0;
    std::vector<BListItem*> forest;
    forest.reserve(rows.size());
    for (KDirectoryEntryItem* row : rows) {
        row->SetOutlineLevel(level);
        row->SetIconSize(fIconSize);
        KColumnList::set_header(row, this);
        forest.push_back(row);
        if (latches && entry_has_contents(row)) {
            // An unlisted folder holds one empty row, collapsed, until it is
            // expanded and listed.
            row->SetExpanded(false);
            auto* placeholder = new KEmptyItem();
            placeholder->SetOutlineLevel(level + 1);
            forest.push_back(placeholder);
        }
    }
    const RowOrder order(this);
    // A row that is not an entry row takes every row still to come before
    // it; entry rows come after the new rows they do not precede.
    const bool merged =
        MergeUnder(parent, forest, [&order](const BListItem* item, const BListItem* subitem) {
            const auto* row = dynamic_cast<const KEntryItem*>(subitem);
            return row == nullptr || order(static_cast<const KEntryItem*>(item), row) <= 0;
        });
    if (!merged) {
        for (BListItem* item : forest)
            delete item;
        return;
    }
    if (level == 0)
        fInfoView->AddContents(static_cast<int32>(rows.size()));
    for (KDirectoryEntryItem* row : rows)
        SelectIfPending(row);
}

bool KOutlineEntryListView::AddItem(KDirectoryEntryItem* row, int32 fullIndex) {
    if (row == nullptr)
        return false;
    const bool hasContents = entry_has_contents(row);
    if ((fListFlags & K_LIST_FOLDERS_ONLY) != 0 && !hasContents) {
        delete row;
        return false;
    }
    row->SetIconSize(fIconSize);
    KColumnList::set_header(row, this);
    if (!BOutlineListView::AddItem(row, fullIndex)) {
        delete row;
        return false;
    }
    if ((fListFlags & K_LIST_OUTLINE) != 0 && hasContents)
        AddPlaceholder(row);
    if (row->OutlineLevel() == 0)
        fInfoView->AddContents(1);
    SelectIfPending(row);
    return true;
}

// Sorts a single row into a level, as a notice requires. It takes ownership of the row just as
// AddItem does and deletes it if the parent is no longer listed.
bool KOutlineEntryListView::AddUnder(KDirectoryEntryItem* row, KEntryItem* parent, int32 start) {
    if (row == nullptr)
        return false;
    if (parent != nullptr && FullListIndexOf(parent) < 0) {
        delete row;
        return false;
    }
    row->SetOutlineLevel(parent != nullptr ? parent->OutlineLevel() + 1 : 0);
    KColumnList::set_header(row, this);
    const int32 count = CountItemsUnder(parent, true);
    for (int32 i = std::max<int32>(start, 0); i < count; ++i) {
        BListItem* current = ItemUnderAt(parent, true, i);
        // A foreign row ends the search, and the new row goes behind the whole level.
        if (as_row(current) == nullptr)
            break;
        if (CompareRows(current, row) >= 0)
            return AddItem(row, FullListIndexOf(current));
    }
    // A parent at full index 4 with 3 rows in its subtree gives 5 + 3 = 8.
    const int32 at = (parent != nullptr ? FullListIndexOf(parent) + 1 : 0) +
                     (parent != nullptr ? CountItemsUnder(parent, false) : FullListCountItems());
    return AddItem(row, at);
}

// --- rows ----------------------------------------------------------------------------------------

void KOutlineEntryListView::MakeEmpty() {
    StopPool();
    // Nothing queued may name a row that goes now.
    fExpandQueue.clear();
    fPendingRemovals.clear();
    fPendingRenames.clear();
    fPendingAdditions.clear();
    // Sub-folder listings lose their rows; the top level's goes on.
    std::vector<int64> sub;
    for (const auto& [id, listing] : fListings) {
        if (listing.row != nullptr && listing.wanted)
            sub.push_back(id);
    }
    for (int64 id : sub)
        Unwant(id);
    std::vector<BListItem*> rows;
    rows.reserve(FullListCountItems());
    for (int32 i = 0; i < FullListCountItems(); ++i)
        rows.push_back(FullListItemAt(i));
    BOutlineListView::MakeEmpty();
    fInfoView->SetContents(0);
    if (rows.size() <= kDiscardChunk || Looper() == nullptr) {
        for (BListItem* row : rows)
            delete row;
        return;
    }
    // Deleting a large list takes a while: it is done in steps between the
    // batches of the next listing, so the new folder shows at once.
    fDiscarded.insert(fDiscarded.end(), rows.begin(), rows.end());
    if (!fDiscardPosted)
        fDiscardPosted = BMessenger(this).SendMessage(kDiscardRows) == B_OK;
}

void KOutlineEntryListView::DiscardSome() {
    fDiscardPosted = false;
    // 1200 discarded rows take three messages, of 500, 500 and 200, and other messages get their
    // turn in between.
    const size_t count = std::min(fDiscarded.size(), kDiscardChunk);
    for (size_t i = 0; i < count; ++i) {
        delete fDiscarded.back();
        fDiscarded.pop_back();
    }
    if (!fDiscarded.empty())
        fDiscardPosted = BMessenger(this).SendMessage(kDiscardRows) == B_OK;
}

void KOutlineEntryListView::StopPool() {
    if (main_pooler == nullptr)
        return;
    // Locking fails when the view has no looper; the pool is stopped all the same, and only a lock
    // really obtained is released.
    const bool locked = LockLooper();
    main_pooler->StopAll(this);
    if (locked)
        UnlockLooper();
}

void KOutlineEntryListView::RowCollapsed(KDirectoryEntryItem* row) {
    if (row == nullptr || FullListIndexOf(row) < 0 || !row->Explored())
        return;
    ForgetRowsUnder(row, true);
    ForgetQueued(row, false);
    // All the rows under it go in one pass.
    std::vector<BListItem*> children;
    const int32 count = CountItemsUnder(row, true);
    for (int32 i = 0; i < count; ++i)
        children.push_back(ItemUnderAt(row, true, i));
    RemoveSubtrees(children);
    for (BListItem* child : children)
        delete child;
    row->SetExplored(false);
    if ((fListFlags & K_LIST_OUTLINE) != 0 && entry_has_contents(row))
        AddPlaceholder(row);
}

void KOutlineEntryListView::AddPlaceholder(KDirectoryEntryItem* row) {
    // The latch shows for rows with sub-items: an unlisted folder holds one
    // empty row, collapsed, until it is expanded and listed.
    row->SetExpanded(false);
    // The test keeps repeated calls from piling up placeholders.
    if (CountItemsUnder(row, true) == 0)
        BOutlineListView::AddUnder(new KEmptyItem(), row);
}

void KOutlineEntryListView::RemovePlaceholders(KDirectoryEntryItem* row) {
    for (int32 i = CountItemsUnder(row, true) - 1; i >= 0; --i) {
        BListItem* child = ItemUnderAt(row, true, i);
        // Only placeholders are taken out; entry rows of the level are left where they are.
        if (dynamic_cast<KEmptyItem*>(child) != nullptr) {
            BOutlineListView::RemoveItem(child);
            delete child;
        }
    }
}

void KOutlineEntryListView::RowExpandChanged(KDirectoryEntryItem* row) {
    // Reported while the list draws: the rows change after the drawing.
    fExpandQueue.push_back(row);
    // Several reports from one drawing pass share a single message.
    if (!fExpandPosted)
        fExpandPosted = BMessenger(this).SendMessage(kExpandRows) == B_OK;
}

void KOutlineEntryListView::ExpandQueued() {
    fExpandPosted = false;
    // Taken one at a time from the queue itself: handling one row may take
    // later ones out of the list, and out of the queue with them.
    while (!fExpandQueue.empty()) {
        KDirectoryEntryItem* row = fExpandQueue.front();
        fExpandQueue.erase(fExpandQueue.begin());
        if (FullListIndexOf(row) < 0)
            continue;
        if (row->IsExpanded())
            row->ListDirectory(this);
        else
            RowCollapsed(row);
    }
}

void KOutlineEntryListView::ExpandOrCollapse(BListItem* item, bool expand) {
    // The base class changes the outline first; the listing or the clean-up then follows at once,
    // without the queue that draw-time reports go through.
    KOutlineColumnListView::ExpandOrCollapse(item, expand);
    KDirectoryEntryItem* row = as_row(item);
    if (row == nullptr)
        return;
    if (expand)
        row->ListDirectory(this);
    else
        RowCollapsed(row);
}

void KOutlineEntryListView::ForgetRowsUnder(KDirectoryEntryItem* row, bool includeRow) {
    std::vector<int64> ids;
    for (const auto& [id, listing] : fListings) {
        if (!listing.wanted || listing.row == nullptr)
            continue;
        if (includeRow && listing.row == row) {
            ids.push_back(id);
            continue;
        }
        for (BListItem* up = Superitem(listing.row); up != nullptr; up = Superitem(up)) {
            if (up == row) {
                ids.push_back(id);
                break;
            }
        }
    }
    for (int64 id : ids)
        Unwant(id);
    fNoticed.erase(row);
}

void KOutlineEntryListView::Unwant(int64 id) {
    auto it = fListings.find(id);
    if (it == fListings.end())
        return;
    Listing& listing = it->second;
    listing.wanted = false;
    // The caller may be about to delete this row, so the entry must not keep pointing at it.
    listing.row = nullptr;
    fPendingCount -= static_cast<int32>(listing.pending.size());
    for (KDirectoryEntryItem* row : listing.pending)
        delete row;
    listing.pending.clear();
    if (id == fTopListing)
        fTopListing = 0;
    // A running job keeps its entry, so late batches find it unwanted and are answered with
    // K_FEED_STOP; ListingEnded then releases it.
    if (!listing.running)
        ReleaseListing(it);
}

void KOutlineEntryListView::UnwantAll() {
    // A copy of the ids is walked because Unwant erases finished listings from the map.
    std::vector<int64> ids;
    for (const auto& [id, listing] : fListings)
        ids.push_back(id);
    for (int64 id : ids)
        Unwant(id);
}

void KOutlineEntryListView::ReleaseListing(std::map<int64, Listing>::iterator it) {
    KPureEntry* folder = it->second.folder;
    it->second.folder = nullptr;
    // The folder pointer was taken out above because erasing ends the iterator. Erasing before the
    // scan also keeps this listing from counting as another user of the watch.
    fListings.erase(it);
    if (folder == nullptr)
        return;
    node_ref node;
    const bool known = folder->GetNodeRef(&node) == B_OK;
    // The watch is per folder and view: another listing of the same folder
    // still needs it (and may need it back, when a stopped job took it).
    bool shared = false;
    if (known) {
        shared = IsShownFolder(node);
        for (const auto& [id, other] : fListings) {
            node_ref otherNode;
            if (other.wanted && other.folder != nullptr &&
                other.folder->GetNodeRef(&otherNode) == B_OK && otherNode == node)
                shared = true;
        }
    }
    if (!shared)
        folder->WatchNode(B_STOP_WATCHING, BMessenger(this));
    else if (Looper() != nullptr)
        folder->WatchNode(B_WATCH_DIRECTORY, BMessenger(this));
    // Last, because the watch calls above still need the folder.
    folder->Release();
}

void KOutlineEntryListView::RemoveRow(KDirectoryEntryItem* row) {
    if (row == nullptr || FullListIndexOf(row) < 0)
        return;
    ForgetRowsUnder(row, true);
    ForgetQueued(row, true);
    const bool topLevel = row->OutlineLevel() == 0;
    const int32 shownIndex = BListView::IndexOf(row);
    const bool wasSelected = row->IsSelected();
    BOutlineListView::RemoveItem(row);
    delete row;
    if (topLevel)
        fInfoView->AddContents(-1);
    if (wasSelected && shownIndex >= 0 && shownIndex < CountItems())
        BListView::Select(shownIndex, true);
}

// Returns a position in the full outline, collapsed rows included, not one among the visible rows.
// The same holds for the other overloads, and each of them clears out before searching.
int32 KOutlineEntryListView::IndexOf(entry_ref* ref, KDirectoryEntryItem** out) {
    if (out != nullptr)
        *out = nullptr;
    if (ref == nullptr)
        return -1;
    for (int32 i = 0; i < FullListCountItems(); ++i) {
        KDirectoryEntryItem* row = as_row(FullListItemAt(i));
        entry_ref other;
        if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetRef(&other) == B_OK &&
            other == *ref) {
            if (out != nullptr)
                *out = row;
            return i;
        }
    }
    return -1;
}

// Compares the inode number alone. Numbers are unique only within one volume, so the first match
// wins if rows come from several.
int32 KOutlineEntryListView::IndexOf(int64 node, KDirectoryEntryItem** out) {
    if (out != nullptr)
        *out = nullptr;
    for (int32 i = 0; i < FullListCountItems(); ++i) {
        KDirectoryEntryItem* row = as_row(FullListItemAt(i));
        node_ref other;
        if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetNodeRef(&other) == B_OK &&
            other.node == node) {
            if (out != nullptr)
                *out = row;
            return i;
        }
    }
    return -1;
}

int32 KOutlineEntryListView::IndexOf(node_ref* node, KDirectoryEntryItem** out) {
    if (out != nullptr)
        *out = nullptr;
    if (node == nullptr)
        return -1;
    for (int32 i = 0; i < FullListCountItems(); ++i) {
        KDirectoryEntryItem* row = as_row(FullListItemAt(i));
        node_ref other;
        if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetNodeRef(&other) == B_OK &&
            other == *node) {
            if (out != nullptr)
                *out = row;
            return i;
        }
    }
    return -1;
}

// Searches one level only, because the same node can be shown in more than one place, as with hard
// links, and a notice concerns just one folder.
int32 KOutlineEntryListView::IndexOfChild(const node_ref& node, const node_ref& folder,
                                          KDirectoryEntryItem** out) {
    if (out != nullptr)
        *out = nullptr;
    // A null parent stands for the top level, which is where rows of the shown folder live.
    BListItem* parent = nullptr;
    if (!IsShownFolder(folder)) {
        parent = FolderRow(folder);
        if (parent == nullptr)
            return -1;
    }
    const int32 count = CountItemsUnder(parent, true);
    for (int32 i = 0; i < count; ++i) {
        KDirectoryEntryItem* row = as_row(ItemUnderAt(parent, true, i));
        node_ref other;
        if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetNodeRef(&other) == B_OK &&
            other == node) {
            if (out != nullptr)
                *out = row;
            return FullListIndexOf(row);
        }
    }
    return -1;
}

bool KOutlineEntryListView::IsShownFolder(const node_ref& folder) {
    node_ref shown;
    return Entry() != nullptr && Entry()->GetNodeRef(&shown) == B_OK && shown == folder;
}

KDirectoryEntryItem* KOutlineEntryListView::FolderRow(const node_ref& folder) {
    // Only rows whose folder was listed hold rows or get notices.
    for (const auto& [id, listing] : fListings) {
        node_ref node;
        if (listing.wanted && listing.row != nullptr && listing.row->Entry() != nullptr &&
            listing.row->Entry()->GetNodeRef(&node) == B_OK && node == folder)
            return listing.row;
    }
    return nullptr;
}

bool KOutlineEntryListView::HasChild(KEntryItem* parent, const entry_ref& ref) {
    const int32 count = CountItemsUnder(parent, true);
    for (int32 i = 0; i < count; ++i) {
        KDirectoryEntryItem* row = as_row(ItemUnderAt(parent, true, i));
        entry_ref other;
        if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetRef(&other) == B_OK &&
            other == ref)
            return true;
    }
    // Rows received but not merged yet count too, though they are not in the outline.
    for (const auto& [id, listing] : fListings) {
        if (!listing.wanted || listing.row != parent)
            continue;
        for (KDirectoryEntryItem* row : listing.pending) {
            entry_ref other;
            if (row->Entry() != nullptr && row->Entry()->GetRef(&other) == B_OK && other == ref)
                return true;
        }
    }
    return false;
}

void KOutlineEntryListView::AddNoticed(entry_ref* ref, KDirectoryEntryItem* parent) {
    // Like removals, the entries of creation notices read together go into
    // the list together (a copy into the folder sends thousands).
    BMessage* current = Looper() != nullptr ? Looper()->CurrentMessage() : nullptr;
    if (current != nullptr && current->what == B_NODE_MONITOR) {
        fPendingAdditions.emplace_back(parent, *ref);
        if (ScheduleNotices())
            return;
    }
    FlushNotices();
    if (HasChild(parent, *ref))
        return;
    auto* row = new KDirectoryEntryItem(ref, nullptr, fIconSize,
                                        parent != nullptr ? parent->OutlineLevel() + 1 : 0);
    if (row->Entry() == nullptr) {
        // Gone again before the notice was read.
        delete row;
        return;
    }
    // A listing of this folder still running may send the entry as well.
    for (const auto& [id, listing] : fListings) {
        if (listing.wanted && listing.running && listing.row == parent) {
            fNoticed[parent].insert(ref_key(*ref));
            break;
        }
    }
    AddUnder(row, parent, 0);
    Invalidate();
}

// --- node monitoring -----------------------------------------------------------------------------

void KOutlineEntryListView::ParseNodeMonitorMessage(BMessage* message) {
    // A burst of creations sends a notice per entry: looking each one's
    // folder up on disk would cost more than its row.
    const char* name = nullptr;
    if (message != nullptr && message->GetInt32("opcode", 0) == B_ENTRY_CREATED &&
        !message->HasRef("holder") && message->FindString("name", &name) == B_OK) {
        const node_ref folder(message->GetInt32("device", 0), message->GetInt64("directory", 0));
        KDirectoryEntryItem* row = nullptr;
        if (IsShownFolder(folder) || (row = FolderRow(folder)) != nullptr) {
            entry_ref ref(folder.device, folder.node, name);
            AddNoticed(&ref, row);
            return;
        }
    }
    KNodeMonitorParser::ParseNodeMonitorMessage(message);
}

void KOutlineEntryListView::EntryCreated(entry_ref ref, ino_t, entry_ref holder) {
    // The top level is tried first, then the listed folder rows. A holder that is neither is
    // ignored, since its rows are not on display.
    KPureEntry* shown = Entry();
    entry_ref shownRef;
    if (shown != nullptr && shown->GetRef(&shownRef) == B_OK && shownRef == holder) {
        AddNoticed(&ref, nullptr);
        return;
    }
    // A listed folder row; it is found by its own reference.
    for (const auto& [id, listing] : fListings) {
        entry_ref folder;
        if (listing.wanted && listing.row != nullptr && listing.row->Entry() != nullptr &&
            listing.row->Entry()->GetRef(&folder) == B_OK && folder == holder) {
            AddNoticed(&ref, listing.row);
            return;
        }
    }
}

void KOutlineEntryListView::EntryRemoved(ino_t node, node_ref folder) {
    fPendingRemovals.emplace_back(node_ref(folder.device, node), folder);
    // Removals come one notice each (a folder emptied sends thousands): the
    // notices are gathered, and the list loses their rows in one pass once
    // the notices queued meanwhile are read or anything else arrives. A call
    // of its own (not a notice) takes effect at once.
    BMessage* current = Looper() != nullptr ? Looper()->CurrentMessage() : nullptr;
    if (current == nullptr || current->what != B_NODE_MONITOR || !ScheduleNotices())
        FlushNotices();
}

bool KOutlineEntryListView::NoticesDue() const {
    // Applying notices walks the level they touch, so they wait until they
    // are a good share of the list or a while has passed since the last
    // time: the work stays near linear in the notices however they trickle
    // in, and a single notice shows within the interval.
    const size_t pending =
        fPendingAdditions.size() + fPendingRemovals.size() + fPendingRenames.size();
    return pending * 4 >= static_cast<size_t>(FullListCountItems()) ||
           system_time() - fLastNoticeFlush >= kFlushInterval;
}

bool KOutlineEntryListView::ScheduleNotices() {
    fLastNotice = system_time();
    const bool due = NoticesDue();
    if (fNoticesPosted && !due)
        return true;
    if (due && fNoticesPosted && fNoticeRunner == nullptr)
        return true; // already on its way
    fNoticeRunner.reset();
    if (due) {
        fNoticesPosted = BMessenger(this).SendMessage(kFlushNotices) == B_OK;
        return fNoticesPosted;
    }
    return WaitForNotices();
}

bool KOutlineEntryListView::WaitForNotices() {
    // The wait ends with the interval, or sooner once no notice came for a
    // moment: the last rows of a burst show soon after its last notice.
    const bigtime_t now = system_time();
    const bigtime_t delay = std::max<bigtime_t>(
        1, std::min(kFlushInterval - (now - fLastNoticeFlush), kNoticeQuiet - (now - fLastNotice)));
    const BMessage flush(kFlushNotices);
    fNoticeRunner = std::make_unique<BMessageRunner>(BMessenger(this), &flush, delay, 1);
    fNoticesPosted = fNoticeRunner->InitCheck() == B_OK;
    if (!fNoticesPosted)
        fNoticeRunner.reset();
    return fNoticesPosted;
}

void KOutlineEntryListView::FlushNotices() {
    fNoticesPosted = false;
    fNoticeRunner.reset();
    fLastNoticeFlush = system_time();
    // Removals first: a name removed and made again within the notices read
    // together then gets the row of the entry it names now; renames before
    // additions, which take the entries renamed before they had a row.
    FlushRemovals();
    FlushRenames();
    FlushAdditions();
}

void KOutlineEntryListView::FlushAdditions() {
    if (fPendingAdditions.empty())
        return;
    std::vector<std::pair<KDirectoryEntryItem*, entry_ref>> additions;
    additions.swap(fPendingAdditions);
    std::vector<KDirectoryEntryItem*> parents;
    for (const auto& [parent, ref] : additions) {
        if (std::find(parents.begin(), parents.end(), parent) == parents.end())
            parents.push_back(parent);
    }
    for (KDirectoryEntryItem* parent : parents) {
        // Names already there, under the folder or on their way from its
        // listing, are looked up once for all of its notices.
        // Views of the rows' own names (and of the notices'), valid through
        // this pass: no copies.
        std::unordered_set<std::string_view> names;
        const int32 count = CountItemsUnder(parent, true);
        names.reserve(static_cast<size_t>(count) + additions.size());
        for (int32 i = 0; i < count; ++i) {
            if (KDirectoryEntryItem* row = as_row(ItemUnderAt(parent, true, i)))
                names.insert(row->Name());
        }
        bool listing = false;
        for (const auto& [id, other] : fListings) {
            if (!other.wanted || other.row != parent)
                continue;
            listing = listing || other.running;
            for (KDirectoryEntryItem* row : other.pending)
                names.insert(row->Name());
        }
        std::vector<entry_ref> refs;
        for (auto& [owner, ref] : additions) {
            if (owner == parent && ref.name != nullptr && names.insert(ref.name).second)
                refs.push_back(ref);
        }
        // Resolving an entry is most of what a row costs: those of a burst
        // are resolved on helper threads, as a listing's are.
        std::unique_ptr<KEntryPrefetch> prefetch;
        const int helpers = KEntryPrefetch::Helpers();
        if (helpers > 0 && refs.size() >= KEntryPrefetch::kWorthFrom)
            prefetch = std::make_unique<KEntryPrefetch>(refs, helpers, true);
        BList rows;
        const int32 level = parent != nullptr ? parent->OutlineLevel() + 1 : 0;
        for (entry_ref& ref : refs) {
            bool known = false;
            KPureEntry* entry = prefetch != nullptr ? prefetch->Take(ref, &known) : nullptr;
            KDirectoryEntryItem* row = nullptr;
            if (known) {
                if (entry != nullptr) {
                    row = new KDirectoryEntryItem(&ref, entry, fIconSize, level);
                    entry->Release();
                }
            } else {
                row = new KDirectoryEntryItem(&ref, nullptr, fIconSize, level);
                if (row->Entry() == nullptr || !row->Entry()->Exists()) {
                    delete row;
                    row = nullptr;
                }
            }
            // NULL: gone again before the notice was read (its removal
            // notice, read with this one, was applied first).
            if (row == nullptr)
                continue;
            // A listing of this folder still running may send the entry as well.
            if (listing)
                fNoticed[parent].insert(ref_key(ref));
            rows.AddItem(row);
        }
        AddEntryItemList(&rows, parent);
    }
    Invalidate();
}

KOutlineEntryListView::NodeIndex KOutlineEntryListView::IndexLevel(const node_ref& folder) {
    // Last to first, so each node's first row is the last of its list.
    NodeIndex index;
    BListItem* parent = nullptr;
    if (!IsShownFolder(folder) && (parent = FolderRow(folder)) == nullptr)
        return index;
    for (int32 i = CountItemsUnder(parent, true) - 1; i >= 0; --i) {
        KDirectoryEntryItem* row = as_row(ItemUnderAt(parent, true, i));
        node_ref node;
        if (row != nullptr && row->Entry() != nullptr && row->Entry()->GetNodeRef(&node) == B_OK)
            index[node].push_back(row);
    }
    return index;
}

void KOutlineEntryListView::FlushRemovals() {
    if (fPendingRemovals.empty())
        return;
    std::vector<std::pair<node_ref, node_ref>> removals;
    removals.swap(fPendingRemovals);
    // The rows of each folder by node, looked up once per folder.
    std::unordered_map<node_ref, NodeIndex> levels;
    std::vector<KDirectoryEntryItem*> rows;
    std::set<KDirectoryEntryItem*> chosen;
    for (const auto& [key, folder] : removals) {
        auto level = levels.find(folder);
        if (level == levels.end())
            level = levels.emplace(folder, IndexLevel(folder)).first;
        auto found = level->second.find(key);
        if (found == level->second.end() || found->second.empty())
            continue;
        KDirectoryEntryItem* row = found->second.back();
        found->second.pop_back();
        if (chosen.insert(row).second)
            rows.push_back(row);
    }
    RemoveEntryRows(rows);
}

void KOutlineEntryListView::FlushRenames() {
    if (fPendingRenames.empty())
        return;
    std::vector<Rename> renames;
    renames.swap(fPendingRenames);
    std::unordered_map<node_ref, NodeIndex> levels;
    std::vector<BListItem*> touched; // the levels to sort again (NULL: the top)
    for (Rename& rename : renames) {
        auto level = levels.find(rename.folder);
        if (level == levels.end())
            level = levels.emplace(rename.folder, IndexLevel(rename.folder)).first;
        auto found = level->second.find(rename.node);
        KDirectoryEntryItem* parent =
            IsShownFolder(rename.folder) ? nullptr : FolderRow(rename.folder);
        if (found == level->second.end() || found->second.empty()) {
            // No row has the entry yet (made and renamed at once, as editors
            // save): it comes as a new entry under its name now.
            fPendingAdditions.emplace_back(parent, rename.ref);
            continue;
        }
        KDirectoryEntryItem* row = found->second.back();
        if (row->SetTo(&rename.ref, true) != B_OK)
            continue;
        KColumnList::set_header(row, this);
        BListItem* superitem = Superitem(row);
        if (std::find(touched.begin(), touched.end(), superitem) == touched.end())
            touched.push_back(superitem);
    }
    // Each level renamed in is sorted once, however many rows changed name.
    for (BListItem* superitem : touched)
        SortItemsUnder(superitem, true, &KColumnList::sort_items_func_direct);
    Invalidate();
}

void KOutlineEntryListView::RemoveEntryRows(const std::vector<KDirectoryEntryItem*>& rows) {
    if (rows.empty())
        return;
    // Where the selected rows stood, and the rows shown that go with each.
    std::vector<int32> selected;
    std::vector<std::pair<int32, int32>> spans;
    int32 topLevel = 0;
    for (KDirectoryEntryItem* row : rows) {
        if (FullListIndexOf(row) < 0)
            continue;
        ForgetRowsUnder(row, true);
        ForgetQueued(row, true);
        if (row->OutlineLevel() == 0)
            ++topLevel;
        const int32 shown = BListView::IndexOf(row);
        if (shown < 0)
            continue;
        if (row->IsSelected())
            selected.push_back(shown);
        int32 end = shown + 1;
        while (end < CountItems() && ItemAt(end)->OutlineLevel() > row->OutlineLevel())
            ++end;
        spans.emplace_back(shown, end - shown);
    }
    std::vector<BListItem*> items(rows.begin(), rows.end());
    RemoveSubtrees(items);
    for (KDirectoryEntryItem* row : rows)
        delete row;
    if (topLevel > 0)
        fInfoView->AddContents(-topLevel);
    // A selected row that went leaves the selection to the row that now
    // stands where it stood.
    std::sort(spans.begin(), spans.end());
    for (int32 index : selected) {
        int32 before = 0;
        for (const auto& [start, length] : spans) {
            if (start >= index)
                break;
            before += std::min(length, index - start);
        }
        const int32 now = index - before;
        if (now >= 0 && now < CountItems())
            BListView::Select(now, true);
    }
}

void KOutlineEntryListView::ForgetQueued(BListItem* row, bool includeRow) {
    // Every row in the queue is still in the list, so its ancestors can be
    // read.
    fExpandQueue.erase(std::remove_if(fExpandQueue.begin(), fExpandQueue.end(),
                                      [&](KDirectoryEntryItem* queued) {
                                          if (queued == row)
                                              return includeRow;
                                          for (BListItem* up = Superitem(queued); up != nullptr;
                                               up = Superitem(up)) {
                                              if (up == row)
                                                  return true;
                                          }
                                          return false;
                                      }),
                       fExpandQueue.end());
    // Entries noticed in a folder whose row goes go with it.
    fPendingAdditions.erase(std::remove_if(fPendingAdditions.begin(), fPendingAdditions.end(),
                                           [&](const auto& addition) {
                                               for (BListItem* up = addition.first; up != nullptr;
                                                    up = Superitem(up)) {
                                                   if (up == row)
                                                       return true;
                                               }
                                               return false;
                                           }),
                            fPendingAdditions.end());
}

void KOutlineEntryListView::EntryMoved(ino_t node, entry_ref ref, node_ref to, node_ref from) {
    const bool toShown = IsShownFolder(to);
    KDirectoryEntryItem* toRow = toShown ? nullptr : FolderRow(to);
    const bool toKnown = toShown || toRow != nullptr;
    const node_ref key(from.device, node);
    BMessage* current = Looper() != nullptr ? Looper()->CurrentMessage() : nullptr;
    if (to == from && toKnown && current != nullptr && current->what == B_NODE_MONITOR) {
        // Renames of a burst (a tool renaming many files) are gathered too:
        // each level they touch is sorted once.
        fPendingRenames.push_back(Rename{key, ref, from});
        if (ScheduleNotices())
            return;
    }
    FlushNotices();
    const bool fromKnown = IsShownFolder(from) || FolderRow(from) != nullptr;
    KDirectoryEntryItem* row = nullptr;
    if (to == from && toKnown) {
        if (IndexOfChild(key, from, &row) < 0) {
            // Made and renamed before its row came: a new entry by its name.
            AddNoticed(&ref, toRow);
            return;
        }
        // A rename: the row keeps its sub-rows and moves to its sorted place.
        if (row->SetTo(&ref, true) == B_OK) {
            BListItem* parent = Superitem(row);
            KColumnList::set_header(row, this);
            SortItemsUnder(parent, true, &KColumnList::sort_items_func_direct);
        }
        Invalidate();
        return;
    }
    if (fromKnown && IndexOfChild(key, from, &row) >= 0)
        RemoveRow(row);
    if (!toKnown)
        return;
    const node_ref newKey(to.device, node);
    if (IndexOfChild(newKey, to, nullptr) >= 0)
        return;
    AddNoticed(&ref, toRow);
}

void KOutlineEntryListView::WatchOverflowed(std::vector<node_ref>) {
    // Changes were lost: only a new listing can be trusted.
    if (Entry() != nullptr)
        SetDirectory(Entry(), true);
}

// --- messages ------------------------------------------------------------------------------------

void KOutlineEntryListView::MessageReceived(BMessage* message) {
    switch (message->what) {
    case K_FEED_ITEMS:
        ReceiveBatch(message);
        return;
    case K_FEED_DONE:
        ReceiveDone(message);
        return;
    case K_LISTING_ENDED:
        ListingEnded(message);
        return;
    case kDiscardRows:
        DiscardSome();
        return;
    case kExpandRows:
        ExpandQueued();
        return;
    case kFlushNotices:
        // The end of a wait: while notices still come, they wait on.
        if (fNoticeRunner != nullptr && !NoticesDue() &&
            system_time() - fLastNotice < kNoticeQuiet && WaitForNotices())
            return;
        FlushNotices();
        return;
    case K_ICON_SIZE:
        ChangeIconSize(message);
        return;
    case K_ACTION: {
        int32 action = 0;
        if (message->FindInt32("action", &action) != B_OK)
            return;
        if (action == K_ACTION_SELECT_NEXT)
            SelectRelative(message, true);
        else if (action == K_ACTION_SELECT_PREVIOUS)
            SelectRelative(message, false);
        return;
    }
    case B_SIMPLE_DATA: {
        // The drop ends the drag: the row it passed over is no longer picked.
        EndDropHighlight();
        const status_t status = ReceivedSimpleData(message);
        // -1: the user cancelled in the pop-up; nothing to tell.
        if (status != B_OK && status != -1)
            TellDropFailed(message, status);
        return;
    }
    case B_CUT:
        CopySelection(K_DROP_MOVE | K_DROP_COPY);
        return;
    case B_COPY:
        CopySelection(K_DROP_COPY);
        return;
    case B_PASTE:
        // Pasting is the window's: it knows where the paste goes.
        return;
    default:
        KOutlineColumnListView::MessageReceived(message);
    }
}

void KOutlineEntryListView::CopySelection(int32 actions) {
    BMessage data;
    data.AddInt32("actions", actions);
    bool any = false;
    for (int32 i = 0;; ++i) {
        const int32 index = CurrentSelection(i);
        if (index < 0)
            break;
        KDirectoryEntryItem* row = as_row(ItemAt(index));
        KPureEntry* entry = row != nullptr ? row->Entry() : nullptr;
        entry_ref ref;
        const char* path = entry != nullptr ? entry->Path() : nullptr;
        if (path == nullptr || entry->GetRef(&ref) != B_OK)
            continue;
        data.AddData("text/plain", B_MIME_TYPE, path, static_cast<ssize_t>(std::strlen(path) + 1));
        data.AddRef("refs", &ref);
        any = true;
    }
    // With nothing to write, what the clipboard holds is kept.
    if (!any || be_clipboard == nullptr || !be_clipboard->Lock())
        return;
    be_clipboard->Clear();
    if (BMessage* clip = be_clipboard->Data(); clip != nullptr)
        *clip = data;
    be_clipboard->Commit();
    be_clipboard->Unlock();
}

KPureEntry* KOutlineEntryListView::DropTarget(BMessage* message) {
    // A message that was not dropped has no point: it goes to the folder.
    if (!message->WasDropped())
        return Entry();
    BPoint where = message->DropPoint();
    ConvertFromScreen(&where);
    const int32 index = IndexOf(where);
    KDirectoryEntryItem* row = index >= 0 ? as_row(ItemAt(index)) : nullptr;
    if (row != nullptr && row->Entry() != nullptr)
        return row->Entry();
    return Entry();
}

status_t KOutlineEntryListView::ReceivedSimpleData(BMessage* message) {
    if (message == nullptr)
        return B_OK;
    // Held for the call: the pop-up keeps the window drawing meanwhile.
    KEncapsuledEntry target(DropTarget(message));
    if (target.Entry() == nullptr)
        return B_OK;
    return received_simple_data(message, target.Entry());
}

void KOutlineEntryListView::TellDropFailed(BMessage* message, status_t error) {
    BMessage notice(K_DROP_FAILED);
    notice.AddInt32("error", error);
    entry_ref ref;
    if (KPureEntry* target = DropTarget(message); target != nullptr && target->GetRef(&ref) == B_OK)
        notice.AddRef("refs", &ref);
    const BMessenger messenger = Messenger();
    if (messenger.IsValid())
        messenger.SendMessage(&notice, static_cast<BHandler*>(nullptr), 0);
}

void KOutlineEntryListView::ChangeIconSize(BMessage* message) {
    int32 size = 0;
    if (message->FindInt32(K_ICON_SIZE_FIELD, &size) != B_OK || !is_valid_icon_size(size))
        return;
    fIconSize = static_cast<icon_size>(size);
    for (int32 i = 0; i < CountItems(); ++i) {
        if (auto* row = dynamic_cast<KEntryItem*>(ItemAt(i)))
            row->SetIconSize(fIconSize);
    }
    // The rows change height: the list measures them and places them again.
    RemeasureRows();
    if (auto* column = dynamic_cast<KIconColumn*>(FindColumn(K_ICON_COLUMN)))
        column->SetIconSize(fIconSize);
    KHeader::Update();
    Invalidate();
}

void KOutlineEntryListView::SelectRelative(BMessage* message, bool next) {
    const int32 count = CountItems();
    if (count == 0)
        return;
    BString filter;
    const char* text = nullptr;
    for (int32 i = 0; message->FindString("filter", i, &text) == B_OK; ++i) {
        // All filter strings are joined into one, and a row matches when its type occurs somewhere
        // in it. With "image" and "text/plain" the text is "image@text/plain@", so an image/png
        // row matches through its supertype.
        filter << text << "@";
    }
    const int32 selected = CurrentSelection(0);
    int32 index;
    if (filter.Length() == 0) {
        // Wraps at both ends: among 5 rows, next from 4 gives 5 % 5 = 0 and previous from 0 gives
        // 4 % 5 = 4.
        if (selected < 0)
            index = next ? 0 : count - 1;
        else
            index = next ? (selected + 1) % count : (selected + count - 1) % count;
    } else {
        index = -1;
        // With nothing selected the walk starts just outside the list, so its first step lands on
        // row 0 going forward or on count - 1 going back.
        int32 at = selected < 0 ? (next ? -1 : count) : selected;
        // Takes count steps at most, the last of which comes back to the selected row. Without any
        // match the selection stays as it is.
        for (int32 n = 0; n < count; ++n) {
            at = next ? (at + 1) % count : (at + count - 1) % count;
            auto* row = dynamic_cast<KEntryItem*>(ItemAt(at));
            if (row == nullptr || row->Entry() == nullptr)
                continue;
            BMimeType type;
            if (row->Entry()->GetMimeType(&type) != B_OK || type.Type() == nullptr)
                continue;
            BMimeType super;
            const bool hasSuper = type.GetSupertype(&super) == B_OK && super.Type() != nullptr;
            if (strcasestr(filter.String(), type.Type()) != nullptr ||
                (hasSuper && strcasestr(filter.String(), super.Type()) != nullptr)) {
                index = at;
                break;
            }
        }
        if (index < 0)
            return;
    }
    // An explicit step overrides refs still waiting for their rows, which would otherwise join the
    // selection later.
    fPendingSelection.clear();
    DeselectAll();
    BListView::Select(index, false);
    ScrollToSelection();
}

status_t KOutlineEntryListView::Invoke(BMessage* message) {
    if (fDropHighlight >= 0)
        return B_ERROR;
    BMessage* source = message != nullptr ? message : InvocationMessage();
    if (source == nullptr)
        return B_BAD_VALUE;
    // Works on a copy, so the stored invocation message does not gather refs from one call to the
    // next.
    BMessage copy(*source);
    // Only the first selected row is added under "refs", even when several are selected.
    const int32 first = CurrentSelection(0);
    if (KDirectoryEntryItem* row = first >= 0 ? as_row(ItemAt(first)) : nullptr) {
        entry_ref ref;
        if (row->Entry() != nullptr && row->Entry()->GetRef(&ref) == B_OK)
            copy.AddRef("refs", &ref);
    }
    copy.AddInt32("modifiers", static_cast<int32>(modifiers()));
    copy.AddPointer("source", this);
    return KOutlineColumnListView::Invoke(&copy);
}

void KOutlineEntryListView::ColumnSelected(KColumn* previous) {
    KOutlineColumnListView::ColumnSelected(previous);
    // The shading in DrawItem and DrawCell follows the current column, so all rows have to be
    // painted again.
    Invalidate();
}

void KOutlineEntryListView::MouseDown(BPoint where) {
    // A click chooses the selection (even one on empty space, which clears
    // it), unless it only opens or closes a folder on its latch.
    const int32 index = BListView::IndexOf(where);
    // A click below the rows gives an index without an item; that counts as off the latch and
    // clears the pending refs.
    BListItem* item = ItemAt(index);
    const bool onLatch =
        item != nullptr && CountItemsUnder(item, true) > 0 &&
        LatchRect(ItemFrame(index), static_cast<int32>(item->OutlineLevel())).Contains(where);
    if (!onLatch)
        fPendingSelection.clear();
    KOutlineColumnListView::MouseDown(where);
}

void KOutlineEntryListView::MouseUp(BPoint where) {
    EndDropHighlight();
    KOutlineColumnListView::MouseUp(where);
}

namespace {

// How often a press on a selected row looks whether the mouse moved.
constexpr bigtime_t kDragPoll = 150000;
// How long a press on another row waits before it looks once.
constexpr bigtime_t kDragWait = 30000;
// A move of this many pixels or fewer is still a click.
constexpr int32 kDragSlack = 2;
// Rows this tall or taller are dragged as a rectangle, not as a picture.
constexpr float kDragPictureHeight = 300;

} // namespace

bool KOutlineEntryListView::PressBecomesDrag(BPoint where, int32 index, bool wasSelected) {
    BPoint now;
    uint32 buttons = 0;
    if (wasSelected) {
        for (;;) {
            GetMouse(&now, &buttons, false);
            if (buttons == 0)
                return false;
            if (now != where)
                return true;
            snooze(kDragPoll);
        }
    }
    snooze(kDragWait);
    GetMouse(&now, &buttons, false);
    if (std::abs(static_cast<int32>(now.x - where.x)) <= kDragSlack &&
        std::abs(static_cast<int32>(now.y - where.y)) <= kDragSlack)
        return false;
    Select(index, false);
    return true;
}

bool KOutlineEntryListView::InitiateDrag(BPoint where, int32 index, bool wasSelected) {
    if (!PressBecomesDrag(where, index, wasSelected))
        return false;
    fDropHighlight = -1;
    BMessage drag(B_SIMPLE_DATA);
    drag.AddPointer("corvane:source", this);
    BMessage inner(K_DRAG_ENTRIES);
    BRegion region;
    std::vector<int32> pictured;
    int32 coveredUntil = -1;
    for (int32 i = 0;; ++i) {
        const int32 selected = CurrentSelection(i);
        if (selected < 0)
            break;
        // Already pictured with a selected folder above it.
        if (selected <= coveredUntil)
            continue;
        KDirectoryEntryItem* row = as_row(ItemAt(selected));
        if (row == nullptr)
            continue;
        region.Include(ItemFrame(selected));
        pictured.push_back(selected);
        entry_ref ref;
        if (row->Entry() != nullptr && row->Entry()->GetRef(&ref) == B_OK) {
            inner.AddInt32("corvane:indexes", selected);
            inner.AddRef("refs", &ref);
            drag.AddRef("refs", &ref);
        }
        if (row->Entry() == nullptr || !row->Entry()->HasContents())
            continue;
        // Its visible contents go with it.
        const uint32 level = row->OutlineLevel();
        int32 next = selected + 1;
        for (BListItem* below = ItemAt(next); below != nullptr && below->OutlineLevel() > level;
             below = ItemAt(++next)) {
            region.Include(ItemFrame(next));
            pictured.push_back(next);
        }
        coveredUntil = next - 1;
    }
    init_drag_and_drop_message(&drag, &inner);

    BRect bounds = region.Frame();
    if (KColumn* second = ColumnAt(1); second != nullptr)
        bounds.right = second->RightBorder();
    if (bounds.Height() < kDragPictureHeight) {
        // Owned by the drag once handed over.
        if (BBitmap* picture = DragPicture(pictured, bounds); picture != nullptr) {
            DragMessage(&drag, picture, B_OP_BLEND, where - bounds.LeftTop(), be_app);
            return true;
        }
    }
    DragMessage(&drag, bounds & Bounds(), be_app);
    return true;
}

BBitmap* KOutlineEntryListView::DragPicture(const std::vector<int32>& indexes, BRect bounds) {
    BBitmap* picture = nullptr;
    BView* view =
        make_offscreen_view(BRect(0, 0, bounds.Width(), bounds.Height()), &picture, true, true);
    if (view == nullptr)
        return nullptr;
    BFont font;
    GetFont(&font);
    view->SetFont(&font);
    view->SetHighColor(HighColor());
    view->SetLowColor(B_TRANSPARENT_32_BIT);
    for (const int32 index : indexes) {
        BListItem* item = ItemAt(index);
        BRect frame = ItemFrame(index);
        frame.OffsetBy(ItemOffset(static_cast<int32>(item->OutlineLevel())) - bounds.left,
                       -bounds.top);
        KColumnList::DrawItem(view, item, frame, false);
    }
    view->Sync();
    picture->Unlock();
    return picture;
}

void KOutlineEntryListView::EndDropHighlight() {
    // Deselected while the highlight is still set, so that no selection
    // notice goes out for a row the drag only passed over.
    if (fDropHighlight >= 0)
        Deselect(fDropHighlight);
    fDropHighlight = -1;
}

void KOutlineEntryListView::KeyDown(const char* bytes, int32 numBytes) {
    // Only a key that moves the selection overrides a pending one.
    fUserInput = true;
    // The flag covers just this call, in which the base class may report a changed selection.
    // SelectionChanged can thus tell the user's keys from selections made by the code, which must
    // leave pending refs alone.
    KOutlineColumnListView::KeyDown(bytes, numBytes);
    fUserInput = false;
}

void KOutlineEntryListView::SelectionChanged() {
    if (fUserInput)
        fPendingSelection.clear();
    KOutlineColumnListView::SelectionChanged();
}

void KOutlineEntryListView::MouseMoved(BPoint where, uint32 transit, const BMessage* drag) {
    if (drag == nullptr) {
        KOutlineColumnListView::MouseMoved(where, transit, drag);
        return;
    }
    switch (transit) {
    case B_ENTERED_VIEW:
        fDropHighlight = -1;
        return;
    case B_EXITED_VIEW:
        // A drag that ends elsewhere brings no mouse-up here: the highlight
        // ends now, or it would keep blocking invocations.
        EndDropHighlight();
        return;
    case B_INSIDE_VIEW:
        break;
    default:
        return;
    }
    const int32 index = BListView::IndexOf(where);
    if (index == fDropHighlight)
        return;
    if (fDropHighlight >= 0)
        Deselect(fDropHighlight);
    KDirectoryEntryItem* row = index >= 0 ? as_row(ItemAt(index)) : nullptr;
    if (row == nullptr || row->IsSelected()) {
        fDropHighlight = -1;
        return;
    }
    fDropHighlight = index;
    if (row->Entry() != nullptr && row->Entry()->HasContents())
        Select(index, true);
}

void KOutlineEntryListView::ShowError(status_t) {
    // Short enough for the strip beside its mode icon; the reason goes to
    // the list's target (TellUnreadable).
    fInfoView->SetLabel("unreadable");
}

// --- drawing -------------------------------------------------------------------------------------

void KOutlineEntryListView::DrawItem(BListItem* item, BRect frame, bool complete) {
    if ((fListFlags & K_LIST_SHADED) == 0 || item == nullptr) {
        KOutlineColumnListView::DrawItem(item, frame, complete);
        return;
    }
    const float bottom = frame.bottom;
    frame.bottom -= 1;
    // The margin and the bottom line are drawn in colours of their own; the
    // cells' text keeps the view's high colour.
    const rgb_color high = HighColor();
    KColumn* current = CurrentColumn();
    if (current != nullptr && ColumnAt(1) == current) {
        SetHighColor(tint_color(LowColor(), B_DARKEN_1_TINT));
        FillRect(BRect(0, frame.top, ItemOffset(static_cast<int32>(item->OutlineLevel())),
                       frame.bottom));
        SetHighColor(high);
    }
    KOutlineColumnListView::DrawItem(item, frame, complete);
    SetHighColor(250, 250, 250);
    StrokeLine(BPoint(0, bottom), BPoint(frame.right, bottom));
    SetHighColor(high);
}

void KOutlineEntryListView::DrawCell(KColumnListItem* item, uint32 visibleIndex, KColumn* column,
                                     BView* owner, BRect cell, bool complete) {
    if ((fListFlags & K_LIST_SHADED) == 0 || owner == nullptr) {
        KOutlineColumnListView::DrawCell(item, visibleIndex, column, owner, cell, complete);
        return;
    }
    KColumn* current = CurrentColumn();
    // Besides the sort column itself, the first visible cell is shaded if the sort column follows
    // it, matching the margin that DrawItem paints.
    const bool shade = current != nullptr &&
                       (column == current ||
                        (visibleIndex == 0 && column != nullptr && column->Next() == current));
    const rgb_color low = owner->LowColor();
    if (shade)
        owner->SetLowColor(tint_color(low, B_DARKEN_1_TINT));
    KOutlineColumnListView::DrawCell(item, visibleIndex, column, owner, cell, complete);
    // The owner's low colour is put back, or the tint would carry over to the next cells and
    // darken further with each shaded one.
    owner->SetLowColor(low);
}
