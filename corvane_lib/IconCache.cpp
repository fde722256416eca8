/*
 * Holds one icon bitmap at mini or large size together with a darkened copy that is made when a
 * selected icon is first needed. The cache calls go through Init, or repeat its steps for a bitmap
 * source, to settle the size and allocate; a fetch callback then fills the bits. Changing the icon
 * drops the darkened copy, so that drawing rebuilds it. The darkening uses a palette table shared
 * by the whole process.
 */
#include "IconCache.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <NodeInfo.h>
#include <Screen.h>
#include <View.h>

#include <KPureEntry.h>

#include <atomic>
#include <cstring>

namespace {

// Shared by every holder. Whichever thread builds it first writes the same
// bytes, so the table needs no lock; the flag is published last.
uint8 sTintTable[256];
std::atomic<bool> sTintTableBuilt{false};

bool is_holder_size(int32 size) {
    return size == B_MINI_ICON || size == B_LARGE_ICON;
}

BBitmap* new_icon_bitmap(int32 edge) {
    // BRect edges are inclusive, so an edge of 16 gives the rectangle 0 to 15.
    auto* bitmap = new BBitmap(BRect(0, 0, edge - 1, edge - 1), B_CMAP8);
    if (!bitmap->IsValid()) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

} // namespace

KIconCache::KIconCache() = default;

KIconCache::KIconCache(icon_size size) {
    Init(size, nullptr);
}

KIconCache::~KIconCache() = default;

// Takes ownership of icon on every path: it is kept, or deleted when the holder is already filled
// or the size is refused.
status_t KIconCache::Init(icon_size size, BBitmap* icon) {
    if (fValid != -1 && fIcon && size == fRequested) {
        // The holder is already filled at that size; an icon handed in is
        // still ours to dispose of.
        if (icon != fIcon.get())
            delete icon;
        return B_OK;
    }
    fRequested = size;
    fHighlighted.reset();
    if (!is_holder_size(size)) {
        fValid = -1;
        fIcon.reset();
        delete icon;
        return B_BAD_VALUE;
    }
    fValid = size;
    fIcon.reset(icon != nullptr ? icon : new_icon_bitmap(fValid));
    return fIcon ? B_OK : B_NO_MEMORY;
}

status_t KIconCache::CacheWith(icon_size size, const std::function<status_t(BBitmap*)>& fetch) {
    status_t status = Init(size, nullptr);
    if (status != B_OK)
        return status;
    // Init may have returned early with the old bitmap and its darkened copy; the fetch is about
    // to overwrite the bits that copy was made from.
    fHighlighted.reset();
    if (!fIcon) {
        fIcon.reset(new_icon_bitmap(fValid));
        if (!fIcon)
            return B_NO_MEMORY;
    }
    status = fetch(fIcon.get());
    // Dropping the bitmap makes the next request allocate again instead of showing half-fetched
    // bits. fValid stays set, so DrawIcon then answers B_ERROR, not B_NO_INIT.
    if (status != B_OK)
        fIcon.reset();
    return status;
}

status_t KIconCache::CacheTrackerIcon(KPureEntry* entry, icon_size size, bool) {
    // Capturing by reference holds because CacheWith runs the callback before it returns.
    return CacheWith(size, [&](BBitmap* icon) {
        return entry != nullptr ? entry->GetTrackerIcon(icon, size) : B_BAD_VALUE;
    });
}

status_t KIconCache::CacheTrackerIcon(entry_ref* ref, icon_size size, bool) {
    return CacheWith(size, [&](BBitmap* icon) {
        return ref != nullptr ? BNodeInfo::GetTrackerIcon(ref, icon, size) : B_BAD_VALUE;
    });
}

status_t KIconCache::CacheTrackerIcon(BBitmap* source, icon_size size, bool) {
    // Unlike the fetching variants, this one keeps a bitmap already held at the size asked for.
    // The source is copied and stays the caller's.
    if (fValid != -1 && fIcon && size == fRequested)
        return B_OK;
    fRequested = size;
    fHighlighted.reset();
    if (!is_holder_size(size)) {
        fValid = -1;
        fIcon.reset();
        return B_BAD_VALUE;
    }
    fValid = size;
    fIcon.reset(source != nullptr ? new BBitmap(source) : new_icon_bitmap(fValid));
    if (fIcon && !fIcon->IsValid())
        fIcon.reset();
    return fIcon ? B_OK : B_ERROR;
}

BBitmap* KIconCache::Icon(icon_size size) {
    Init(size, nullptr);
    return fIcon.get();
}

BRect KIconCache::IconRect() const {
    // An unset holder has fValid -1 and yields 0, 0, -2, -2, which is not a valid rectangle.
    return BRect(0, 0, fValid - 1, fValid - 1);
}

status_t KIconCache::DrawIcon(BView* view, BPoint where, bool selected, bool async) {
    if (fValid == -1)
        return B_NO_INIT;
    if (selected && !fHighlighted)
        Highlight();
    const BBitmap* bitmap = selected ? fHighlighted.get() : fIcon.get();
    if (bitmap == nullptr || view == nullptr)
        return B_ERROR;
    // After an asynchronous draw the bitmap must stay unchanged until the view has been synced.
    if (async)
        view->DrawBitmapAsync(bitmap, where);
    else
        view->DrawBitmap(bitmap, where);
    return B_OK;
}

status_t KIconCache::GetIcon(const BBitmap*, bool selected) {
    if (fValid == -1)
        return B_NO_INIT;
    if (selected && !fHighlighted)
        Highlight();
    return B_OK;
}

status_t KIconCache::Highlight() {
    init_tint_table(B_DARKEN_2_TINT);
    if (fIcon)
        fHighlighted.reset(tint_bitmap(fIcon.get()));
    return B_OK;
}

// Built once per process, so the tint of the first call holds for later ones; both callers here
// pass B_DARKEN_2_TINT.
void KIconCache::init_tint_table(float tint) {
    if (sTintTableBuilt.load(std::memory_order_acquire))
        return;
    uint8 table[256] = {};
    BScreen screen(B_MAIN_SCREEN_ID);
    if (screen.IsValid()) {
        for (int i = 0; i < 256; i++) {
            rgb_color color = screen.ColorForIndex(static_cast<uint8>(i));
            table[i] = screen.IndexForColor(tint_color(color, tint));
        }
    }
    // The transparent index maps to itself, or the background of a darkened icon would turn
    // opaque.
    table[B_TRANSPARENT_8_BIT] = B_TRANSPARENT_8_BIT;
    // Racing builders store identical bytes; relaxed atomics keep that
    // well-defined, and the release store of the flag publishes them.
    for (int i = 0; i < 256; i++)
        std::atomic_ref<uint8>(sTintTable[i]).store(table[i], std::memory_order_relaxed);
    sTintTableBuilt.store(true, std::memory_order_release);
}

uint8 KIconCache::tint_table_entry(uint8 index) {
    return std::atomic_ref<uint8>(sTintTable[index]).load(std::memory_order_relaxed);
}

BBitmap* KIconCache::tint_bitmap(const BBitmap* source) {
    // Only palette bitmaps can be darkened through the table.
    if (source == nullptr || !source->IsValid() || source->ColorSpace() != B_CMAP8)
        return nullptr;
    init_tint_table(B_DARKEN_2_TINT);
    auto* tinted = new BBitmap(source->Bounds(), B_CMAP8);
    // The copy below takes the source's length, so both buffers must agree in size.
    if (!tinted->IsValid() || tinted->BitsLength() != source->BitsLength()) {
        delete tinted;
        return nullptr;
    }
    auto* bits = static_cast<uint8*>(tinted->Bits());
    std::memcpy(bits, source->Bits(), static_cast<size_t>(source->BitsLength()));
    for (int32 i = 0; i < tinted->BitsLength(); i++)
        bits[i] = tint_table_entry(bits[i]);
    return tinted;
}

// Returns a view attached to a new bitmap, which the caller receives through the pointer and owns.
// With keepLocked the bitmap comes back locked and the caller must unlock it.
BView* make_offscreen_view(BRect frame, BBitmap** bitmap, bool erase, bool keepLocked) {
    if (bitmap == nullptr)
        return nullptr;
    *bitmap = nullptr;
    auto offscreen = std::make_unique<BBitmap>(frame, B_RGB32, true);
    if (!offscreen->IsValid())
        return nullptr;
    auto* view = new BView(frame, "", B_FOLLOW_NONE, 0);
    offscreen->Lock();
    offscreen->AddChild(view);
    if (erase) {
        view->SetLowColor(B_TRANSPARENT_32_BIT);
        view->FillRect(frame, B_SOLID_LOW);
    }
    if (!keepLocked)
        offscreen->Unlock();
    *bitmap = offscreen.release();
    return view;
}
