// KEntryItem: one row of an entry list pane, standing for one entry of the
// virtual file system. It draws its icon, name and attribute cells itself
// and lets stat columns draw through per-row KStatCells.
//
// A row is made on a listing worker thread and reads only the entry's name
// there; the icon, stat data and attributes are read lazily in the window's
// thread, on first draw or first sort by a column that needs them, and kept
// until the row is pointed at another entry (SetTo), which drops them all
// and raises Revision() so cells and sort keys follow the new entry.
#pragma once

#include <Mime.h>
#include <StretchItem.h>
#include <String.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include <IconCache.h>
#include <KEncapsuledEntry.h>

class BEntry;
class BMessage;
class KPureEntry;
struct entry_ref;

class KEntryItem : public KStretchItem, public KEncapsuledEntry {
public:
    KEntryItem(entry_ref* ref, icon_size size, int32 level);
    // entry may be NULL (then the entry of ref is held).
    KEntryItem(entry_ref* ref, KPureEntry* entry, icon_size size, int32 level);
    KEntryItem(BEntry* entry, icon_size size, int32 level);
    ~KEntryItem() override;

    // Points the row at another entry (a rename or a move within the list)
    // and sets it up again; the cached stat data, attribute values and sort
    // keys are dropped and the icon is fetched again. The caller re-sorts.
    status_t SetTo(entry_ref* ref, bool deferIcon);
    // The same entry changed on disk (stat or attribute notice): drops the
    // cached stat data, attribute values and sort keys and raises
    // Revision(), so cells and sorts read it again; the icon is fetched
    // again at the next draw.
    void Refresh();
    // name := the entry's name; unless deferIcon, FinishSetup at once.
    void Setup(bool deferIcon);
    void FinishSetup();
    status_t GetTrackerIcon();
    // A size other than 16 and 32 is ignored.
    void SetIconSize(icon_size size);
    icon_size IconSize() const { return fIconSize; }

    const char* Name() const { return fName.String(); }
    bool IsSetup() const { return fSetup; }
    bool IconPending() const { return fIconPending; }
    // The row's icon holder (owned by the row).
    KIconCache* IconCache() { return &fIcon; }
    // Raised by every SetTo.
    uint32 Revision() const { return fRevision; }

    void Update(BView* owner, const BFont* font) override;
    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;
    void DrawAttrValue(KColumn* column, BRect rect, BView* owner);
    // By the column's value (name, stat field or attribute text), the
    // case-insensitive name breaking ties; 0 for a row that is no KEntryItem.
    int32 Compare(KColumn* column, const BListItem* other) const override;
    bool GetSortKey(KColumn* column, std::string_view* key) const override;

    float TextTop() const { return fTextTop; }
    float TextHeight() const { return fTextHeight; }
    float TextInset() const { return fTextInset; }

    // What the stat cells and the sorts read, loaded once per revision.
    struct StatValues {
        bool hasContents = false; // a folder or container: no size
        bool sizeKnown = false;
        off_t size = 0;
        // The entry's own node (a link is not followed); unknown for
        // entries of virtual volumes.
        bool permsKnown = false;
        mode_t perms = 0;
        bool accessedKnown = false;
        time_t accessed = 0;
        bool createdKnown = false;
        time_t created = 0;
        bool modifiedKnown = false;
        time_t modified = 0;
    };
    const StatValues& Stats() const;

    // The attribute's text, bounded and terminated, read once and cached;
    // NULL when the entry has no string value of that name.
    const char* AttrText(const char* name) const;
    // The values read so far (owned by the row), or NULL before the first.
    const BMessage* AttrCache() const { return fAttrCache.get(); }

    // Longest attribute text read from a node, in bytes.
    static constexpr int32 kMaxAttrText = 1024;
    // How far a row draws the text of its name, attribute and stat cells
    // in from either side of the cell (before the column's own margin).
    static constexpr float kTextInset = 3;

private:
    void _Init(icon_size size);
    void _DropCaches();
    void _BuildSortKey(KColumn* column, std::string* key) const;
    // What the cache knows of an attribute, reading it first when needed.
    enum AttrState { kAttrText, kAttrNoValue, kAttrNotString };
    AttrState _AttrValue(const char* name, const char** text) const;

    BString fName;
    KIconCache fIcon; // empty until the icon is first fetched
    icon_size fIconSize = B_MINI_ICON;
    bool fIconPending = true;
    bool fSetup = false;
    float fTextTop = 0;
    float fTextHeight = 0;
    float fTextInset = 0;
    uint32 fRevision = 0;

    // Lazily filled caches; the row is used by one thread at a time.
    mutable std::unique_ptr<BMessage> fAttrCache;
    mutable std::unique_ptr<StatValues> fStats;
    mutable std::string fSortKey;
    // The column fSortKey was built for (compared, never dereferenced).
    mutable const KColumn* fSortKeyColumn = nullptr;
    mutable int32 fSortKeyUnicID = -1;
    mutable bool fSortKeyValid = false;
};
