/*
 * A list row for one file system entry, real or from a virtual volume, that draws its cells and
 * supplies the key it is sorted by. Costly data is fetched on first need: the icon when its cell
 * is drawn, attributes through _AttrValue, and sizes, times and permissions through Stats. Const
 * methods fill these caches, and the sort key is built from them. SetTo and Refresh drop them
 * together and raise fRevision, so after a change to the entry one of the two has to run before
 * the row shows or sorts by the new values.
 */
#include "EntryItem.h"

#include <Entry.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>
#include <View.h>
#include <fs_attr.h>

#include <ColumnList.h>

#include <AttrColumn.h>
#include <EntryColumnCodes.h>
#include <KPureEntry.h>
#include <StatColumn.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

icon_size checked_size(icon_size size) {
    return is_valid_icon_size(size) ? size : B_MINI_ICON;
}

// Lower-cases ASCII only, as strcasecmp does in the C locale, so sort keys
// compared byte by byte order names exactly like the comparison.
void append_folded(std::string* key, const char* text) {
    if (text == nullptr)
        return;
    for (const char* c = text; *c != '\0'; c++) {
        char letter = *c;
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
        key->push_back(letter);
    }
}

// Puts the highest byte first, so comparing bytes from the left compares the numbers: 0644 in two
// bytes is 01 A4, and 0755 is 01 ED, which sorts after it.
void append_big_endian(std::string* key, uint64 value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        key->push_back(static_cast<char>((value >> shift) & 0xff));
}

// Signed values sort as unsigned once their sign bit is flipped.
void append_signed(std::string* key, int64 value) {
    // Without the flip -1 would be all FF bytes and sort last. With it -1 starts with 7F, 0 is 80
    // followed by zeros, and 1 ends in 01 after that same 80.
    append_big_endian(key, static_cast<uint64>(value) ^ (uint64(1) << 63), 8);
}

// Unknown values (a "-" in the cell) sort before every known one.
void append_time(std::string* key, bool known, time_t value) {
    // An unknown time adds no further bytes, so such rows tie here and the name appended later
    // orders them.
    key->push_back(known ? 1 : 0);
    if (known)
        append_signed(key, static_cast<int64>(value));
}

} // namespace

KEntryItem::KEntryItem(entry_ref* ref, icon_size size, int32 level)
    : KStretchItem(static_cast<uint32>(std::max<int32>(level, 0)), false), KEncapsuledEntry(ref) {
    _Init(size);
}

KEntryItem::KEntryItem(entry_ref* ref, KPureEntry* entry, icon_size size, int32 level)
    : KStretchItem(static_cast<uint32>(std::max<int32>(level, 0)), false),
      KEncapsuledEntry(ref, entry) {
    _Init(size);
}

KEntryItem::KEntryItem(BEntry* entry, icon_size size, int32 level)
    : KStretchItem(static_cast<uint32>(std::max<int32>(level, 0)), false), KEncapsuledEntry(entry) {
    _Init(size);
}

KEntryItem::~KEntryItem() = default;

void KEntryItem::_Init(icon_size size) {
    // The holder stays empty until the row is first drawn: most rows of a
    // large folder never are, and an empty icon costs a bitmap.
    fIconSize = checked_size(size);
    fIconPending = true;
    Setup(true);
}

// If the new reference is refused, the row's caches, name and revision stay as they were.
// Otherwise the caches go first, then Setup reads the new name and, unless deferred, the icon.
status_t KEntryItem::SetTo(entry_ref* ref, bool deferIcon) {
    status_t status = KEncapsuledEntry::SetTo(ref);
    if (status != B_OK)
        return status;
    _DropCaches();
    fRevision++;
    // The new entry may have another icon (a new type after a rename).
    fIconPending = true;
    Setup(deferIcon);
    return B_OK;
}

// For an entry whose contents or attributes changed but whose name did not: fName is not read
// again here. The icon is fetched anew at the next draw.
void KEntryItem::Refresh() {
    _DropCaches();
    fRevision++;
    fIconPending = true;
}

void KEntryItem::_DropCaches() {
    fAttrCache.reset();
    fStats.reset();
    fSortKey.clear();
    fSortKeyValid = false;
    fSortKeyColumn = nullptr;
    fSortKeyUnicID = -1;
}

// The name is copied into the row, and the sort key is marked stale because each key ends with it.
void KEntryItem::Setup(bool deferIcon) {
    KPureEntry* entry = Entry();
    const char* name = entry != nullptr ? entry->Name() : nullptr;
    fName = name != nullptr ? name : "";
    fSortKeyValid = false;
    fSetup = false;
    if (!deferIcon)
        FinishSetup();
}

void KEntryItem::FinishSetup() {
    GetTrackerIcon();
    fSetup = true;
}

status_t KEntryItem::GetTrackerIcon() {
    status_t status = fIcon.CacheTrackerIcon(Entry(), fIconSize, true);
    // Cleared even when the fetch failed, so a missing icon is not asked for again at each draw.
    // SetTo, Refresh or a change of size sets it again.
    fIconPending = false;
    return status;
}

void KEntryItem::SetIconSize(icon_size size) {
    if (!is_valid_icon_size(size))
        return;
    // A pending icon does not stop here even at the same size; going on just leaves it pending.
    if (!fIconPending && fIconSize == size)
        return;
    fIconSize = size;
    // An icon of the old size goes; an empty holder stays empty.
    if (fIcon.HasIcon())
        fIcon.Init(size, nullptr);
    fIconPending = true;
}

void KEntryItem::Update(BView* owner, const BFont* font) {
    BFont ownerFont;
    if (font == nullptr) {
        if (owner != nullptr)
            owner->GetFont(&ownerFont);
        font = &ownerFont;
    }
    // A list updates each new row with its font: the metrics of the last
    // font asked for are kept, per thread, as most rows share it.
    thread_local BFont lastFont;
    thread_local font_height lastHeight{};
    thread_local bool known = false;
    // Asking a font for its height is the slow part, so it is skipped while the font equals the
    // last one seen on this thread.
    if (!known || !(lastFont == *font)) {
        lastFont = *font;
        font->GetHeight(&lastHeight);
        known = true;
    }
    const font_height height = lastHeight;
    // Centres the text on the icon's height. For a 16 pixel icon, ascent 9 and descent 3, the row
    // is 18 high, the text 12, its top at 3 and the inset 6.
    const float iconWidth = static_cast<float>(fIconSize);
    SetHeight(iconWidth + 2);
    fTextHeight = height.ascent + height.descent;
    fTextTop = (iconWidth - fTextHeight) / 2 + 1;
    fTextInset = fTextTop + height.descent;
}

void KEntryItem::DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect frame,
                          bool complete) {
    if (column == nullptr || owner == nullptr)
        return;
    // Saved because the selection band changes both colours, and the cell's text is drawn with the
    // changed ones; they are put back after the switch.
    const rgb_color low = owner->LowColor();
    const rgb_color high = owner->HighColor();
    if (complete) {
        owner->FillRect(frame, B_SOLID_LOW);
        // Selection is shown behind the text of the column at visible index 1, not across the
        // whole row.
        if (visibleIndex == 1 && IsSelected()) {
            owner->SetLowColor(tint_color(low, B_DARKEN_3_TINT));
            owner->SetHighColor(tint_color(high, B_LIGHTEN_MAX_TINT));
            BRect band = frame;
            band.top += fTextTop;
            band.bottom = band.top + fTextHeight;
            owner->FillRect(band, B_SOLID_LOW);
        }
    }
    BRect text = frame;
    text.InsetBy(kTextInset, fTextInset);
    switch (column->ID()) {
    case K_ICON_COLUMN: {
        if (!fSetup)
            FinishSetup();
        if (fIconPending)
            GetTrackerIcon();
        // B_OP_OVER lets the background show through the transparent parts of the icon. The view
        // is then left in B_OP_COPY for the text of other cells.
        owner->SetDrawingMode(B_OP_OVER);
        fIcon.DrawIcon(owner, frame.LeftTop() + BPoint(1, 1), IsSelected(), false);
        owner->SetDrawingMode(B_OP_COPY);
        const float needed = static_cast<float>(fIconSize + 2);
        if (needed > frame.Width()) {
            // Grows the column by what is lacking rather than setting it to the needed width, as
            // the frame may be narrower than the column. A 16 pixel icon needs 18, so a frame 12
            // wide adds 6.
            column->SetWidth(column->Width() + needed - frame.Width());
            if (auto* list = dynamic_cast<KColumnList*>(owner))
                list->Update();
        }
        break;
    }
    case K_NAME_COLUMN:
        column->DrawAdjustedString(owner, text, Name());
        break;
    case K_ATTR_COLUMN:
        DrawAttrValue(column, text, owner);
        break;
    default:
        KStretchItem::DrawCell(visibleIndex, column, owner, text, complete);
        break;
    }
    owner->SetLowColor(low);
    owner->SetHighColor(high);
}

void KEntryItem::DrawAttrValue(KColumn* column, BRect rect, BView* owner) {
    if (owner == nullptr)
        return;
    auto* attrColumn = dynamic_cast<KAttrColumn*>(column);
    if (attrColumn == nullptr) {
        owner->DrawString("???");
        return;
    }
    const char* text = nullptr;
    // A string is drawn as text and a missing or unreadable attribute as "-", while one of another
    // type leaves the cell blank.
    switch (_AttrValue(attrColumn->AttrName(), &text)) {
    case kAttrText:
        attrColumn->DrawAdjustedString(owner, rect, text);
        break;
    case kAttrNoValue:
        attrColumn->DrawAdjustedString(owner, rect, "-");
        break;
    case kAttrNotString:
        break;
    }
}

// The pointer leads into the attribute cache and holds until SetTo or Refresh drops it; copy the
// text to keep it longer.
const char* KEntryItem::AttrText(const char* name) const {
    const char* text = nullptr;
    return _AttrValue(name, &text) == kAttrText ? text : nullptr;
}

// Answers from fAttrCache, and on a miss reads the attribute and stores the outcome there. The
// type of the stored field is the answer: a string is the text itself, a bool means no value, and
// an int32 means an attribute that is not a string. Failures are stored too, so a row without the
// attribute is not read again at each draw or sort.
KEntryItem::AttrState KEntryItem::_AttrValue(const char* name, const char** text) const {
    *text = nullptr;
    if (name == nullptr || name[0] == '\0')
        return kAttrNoValue;
    if (!fAttrCache)
        fAttrCache = std::make_unique<BMessage>();
    BMessage* cache = fAttrCache.get();

    type_code type = 0;
    if (cache->GetInfo(name, &type) == B_OK) {
        if (type == B_STRING_TYPE && cache->FindString(name, text) == B_OK)
            return kAttrText;
        return type == B_BOOL_TYPE ? kAttrNoValue : kAttrNotString;
    }

    KPureEntry* entry = Entry();
    entry_ref ref;
    // A negative device marks a reference that no real file stands behind, so the node can be
    // opened directly only from 0 up.
    const bool local = entry != nullptr && entry->GetRef(&ref) == B_OK && ref.device >= 0;
    if (local) {
        // Read the node ourselves: only the first kMaxAttrText bytes, however
        // large the attribute claims to be.
        BNode node(&ref);
        attr_info info{};
        if (node.InitCheck() == B_OK && node.GetAttrInfo(name, &info) == B_OK) {
            if (info.type != B_STRING_TYPE) {
                cache->AddInt32(name, 0);
                return kAttrNotString;
            }
            // The size is clamped before it is used for the buffer: a negative one becomes 0. The
            // extra byte leaves room for the NUL, as the stored attribute need not end with one.
            const size_t wanted = static_cast<size_t>(
                std::clamp<off_t>(info.size, 0, static_cast<off_t>(kMaxAttrText)));
            std::vector<char> buffer(wanted + 1, '\0');
            const ssize_t read = node.ReadAttr(name, B_STRING_TYPE, 0, buffer.data(), wanted);
            if (read >= 0) {
                buffer[static_cast<size_t>(read)] = '\0';
                cache->AddString(name, buffer.data());
                // Fetched back from the cache because the buffer is gone when the method returns.
                cache->FindString(name, text);
                return kAttrText;
            }
        }
        cache->AddBool(name, false);
        return kAttrNoValue;
    }

    // Entries of virtual volumes keep their attributes themselves.
    BMessage value;
    if (entry != nullptr && entry->ReadAttr(name, &value) == B_OK &&
        value.GetInfo(name, &type) == B_OK) {
        const char* found = nullptr;
        if (type == B_STRING_TYPE && value.FindString(name, &found) == B_OK && found != nullptr) {
            std::string bounded(found, strnlen(found, static_cast<size_t>(kMaxAttrText)));
            cache->AddString(name, bounded.c_str());
            cache->FindString(name, text);
            return kAttrText;
        }
        cache->AddInt32(name, 0);
        return kAttrNotString;
    }
    cache->AddBool(name, false);
    return kAttrNoValue;
}

// Reads the values once and keeps them, including the failures: a value that could not be read has
// its known flag unset and must not be used. Folders get no size.
const KEntryItem::StatValues& KEntryItem::Stats() const {
    if (fStats)
        return *fStats;
    fStats = std::make_unique<StatValues>();
    StatValues& values = *fStats;
    KPureEntry* entry = Entry();
    if (entry == nullptr)
        return values;
    values.hasContents = entry->HasContents();
    if (!values.hasContents) {
        struct stat st {};
        if (entry->GetStat(&st) == B_OK) {
            values.sizeKnown = true;
            values.size = st.st_size;
        }
    }
    entry_ref ref;
    // A virtual volume's reference names no real file.
    if (entry->GetRef(&ref) != B_OK || ref.device < 0)
        return values;
    // Does not follow a link, so a link's row shows the times and permissions of the link itself.
    BEntry node(&ref, false);
    if (node.InitCheck() != B_OK)
        return values;
    values.permsKnown = node.GetPermissions(&values.perms) == B_OK;
    values.accessedKnown = node.GetAccessTime(&values.accessed) == B_OK;
    values.createdKnown = node.GetCreationTime(&values.created) == B_OK;
    values.modifiedKnown = node.GetModificationTime(&values.modified) == B_OK;
    return values;
}

// Builds a string whose byte order is the row order: the column's value first, then the
// lower-cased name to settle ties. An attribute column leaves stat at K_STAT_NAME, so the switch
// adds nothing to its value. By size, a folder "Docs" gives 00 and "docs", while a 5 byte file
// gives 02, the eight bytes 80 00 00 00 00 00 00 05 and its name.
void KEntryItem::_BuildSortKey(KColumn* column, std::string* key) const {
    key->clear();
    uint32 stat = K_STAT_NAME;
    if (column != nullptr && column->ID() == K_STAT_COLUMN) {
        if (auto* statColumn = dynamic_cast<KStatColumn*>(column))
            stat = statColumn->Stat();
    } else if (column != nullptr && column->ID() == K_ATTR_COLUMN) {
        if (auto* attrColumn = dynamic_cast<KAttrColumn*>(column)) {
            const char* text = AttrText(attrColumn->AttrName());
            key->push_back(text != nullptr ? 1 : 0);
            if (text != nullptr) {
                append_folded(key, text);
                // The NUL ends the value, so a value that is the start of
                // another still sorts first, as a string comparison does.
                key->push_back('\0');
            }
        }
    }
    switch (stat) {
    case K_STAT_SIZE: {
        const StatValues& values = Stats();
        // Folders first, then sizes that cannot be read, then by size.
        key->push_back(values.hasContents ? 0 : values.sizeKnown ? 2 : 1);
        if (!values.hasContents && values.sizeKnown)
            append_signed(key, values.size);
        break;
    }
    case K_STAT_PERMISSIONS: {
        const StatValues& values = Stats();
        key->push_back(values.permsKnown ? 1 : 0);
        if (values.permsKnown)
            append_big_endian(key, values.perms & 0777, 2);
        break;
    }
    case K_STAT_ACCESSED:
        append_time(key, Stats().accessedKnown, Stats().accessed);
        break;
    case K_STAT_CREATED:
        append_time(key, Stats().createdKnown, Stats().created);
        break;
    case K_STAT_MODIFIED:
        append_time(key, Stats().modifiedKnown, Stats().modified);
        break;
    case K_STAT_PATH: {
        KPureEntry* entry = Entry();
        const char* path = entry != nullptr ? entry->Path() : nullptr;
        // Case-insensitive like the names; the NUL ends the path so a path
        // that is the start of another sorts first.
        append_folded(key, path);
        key->push_back('\0');
        break;
    }
    default:
        break;
    }
    // The case-insensitive name orders the rows every column ties.
    append_folded(key, fName.String());
}

// The view points into fSortKey, so it holds until the row is asked for another column's key or
// its entry is changed.
bool KEntryItem::GetSortKey(KColumn* column, std::string_view* key) const {
    if (key == nullptr)
        return false;
    const int32 unicID = column != nullptr ? column->UnicID() : -1;
    // The address alone could match a new column made where a deleted one was, so the column's
    // UnicID is compared as well. No column at all counts as -1 and sorts by name.
    if (!fSortKeyValid || fSortKeyColumn != column || fSortKeyUnicID != unicID) {
        _BuildSortKey(column, &fSortKey);
        fSortKeyColumn = column;
        fSortKeyUnicID = unicID;
        fSortKeyValid = true;
    }
    *key = fSortKey;
    return true;
}

int32 KEntryItem::Compare(KColumn* column, const BListItem* other) const {
    auto* row = dynamic_cast<const KEntryItem*>(other);
    // A row of another class has no such key and counts as equal.
    if (row == nullptr)
        return 0;
    std::string_view mine;
    std::string_view theirs;
    GetSortKey(column, &mine);
    row->GetSortKey(column, &theirs);
    // string_view compares chars as unsigned bytes, which the keys rely on: 80, the first byte of
    // a number from 0 up, must come after the 7F of a negative one.
    const int order = mine.compare(theirs);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
