// KIconCache: the holder of one entry icon (16 or 32 px, B_CMAP8) that rows,
// menu items and tiles own, plus a darkened copy for the selected look.
//
// The darkened copy is made on the first selected draw through one palette
// translation table shared by every holder and built once from the screen's
// colour map; it is dropped whenever the icon changes, so it always follows
// the current icon. A holder is used by its owner's thread only.
#pragma once

#include <Mime.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>

class BBitmap;
class BView;
class KPureEntry;
struct entry_ref;

class KIconCache {
public:
    // Requested size 32, not valid, no icon.
    KIconCache();
    explicit KIconCache(icon_size size);
    virtual ~KIconCache();

    KIconCache(const KIconCache&) = delete;
    KIconCache& operator=(const KIconCache&) = delete;

    // Nothing changes when the holder is valid, has an icon and size is the
    // requested one. Otherwise the holder takes size (B_BAD_VALUE and not
    // valid for a size other than 16 and 32) and icon (taken over; NULL: a
    // new empty bitmap), and the darkened copy is dropped.
    status_t Init(icon_size size, BBitmap* icon);

    // Fill the holder from an entry; on failure the entry's status is
    // returned and the holder keeps no icon. The bool is unused.
    status_t CacheTrackerIcon(KPureEntry* entry, icon_size size, bool async);
    status_t CacheTrackerIcon(entry_ref* ref, icon_size size, bool async);
    // A copy of source (not taken over) when the holder is not already
    // filled at size.
    status_t CacheTrackerIcon(BBitmap* source, icon_size size, bool async);

    // The icon at size (the holder is emptied when size is another); still
    // owned by the holder. NULL when not valid.
    BBitmap* Icon(icon_size size);
    BRect IconRect() const;
    icon_size IconSize() const { return fRequested; }
    // 16 or 32; -1 when not valid.
    int32 IconWidth() const { return fValid; }
    bool HasIcon() const { return fIcon != nullptr; }
    bool HasHighlight() const { return fHighlighted != nullptr; }

    // B_NO_INIT when not valid, B_ERROR when there is no bitmap to draw;
    // draws in the view's current drawing mode.
    status_t DrawIcon(BView* view, BPoint where, bool selected, bool async);
    // Makes the darkened copy when selected asks for it; hands nothing out.
    status_t GetIcon(const BBitmap* icon, bool selected);
    status_t Highlight();

    // Builds the shared table once (later calls do nothing).
    static void init_tint_table(float tint);
    // A new darkened B_CMAP8 copy of source (the caller owns it), or NULL
    // when source is not a valid B_CMAP8 bitmap.
    static BBitmap* tint_bitmap(const BBitmap* source);
    // For tests: the table entry for a palette index.
    static uint8 tint_table_entry(uint8 index);

private:
    // Readies fIcon for size and fills it with fetch; the icon is dropped
    // when fetch fails.
    status_t CacheWith(icon_size size, const std::function<status_t(BBitmap*)>& fetch);

    std::unique_ptr<BBitmap> fIcon;
    std::unique_ptr<BBitmap> fHighlighted;
    icon_size fRequested = B_LARGE_ICON;
    int32 fValid = -1;
};

// A new B_RGB32 bitmap of frame that accepts views (*bitmap, owned by the
// caller) with one view of the same frame added; the view is returned and
// belongs to the bitmap. erase fills it with B_TRANSPARENT_32_BIT; the
// bitmap stays locked only when keepLocked is set. NULL (and *bitmap NULL)
// when the bitmap cannot be made.
BView* make_offscreen_view(BRect frame, BBitmap** bitmap, bool erase, bool keepLocked);
