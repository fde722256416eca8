// The icon holder: sizes, refills, the darkened copy and the shared tint
// table, drawing into a real offscreen view.

#include <IconCache.h>

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <View.h>

#include <KEncapsuledEntry.h>
#include <KVirtualEntry.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// An entry whose icon is one palette index, or that cannot supply one.
class IconEntry : public KVirtualEntry {
public:
    // With a status other than B_OK the entry refuses every request and the index is never used.
    IconEntry(uint8 index, status_t status)
        : KVirtualEntry("/", "icon", K_FILE_ENTRY), fIndex(index), fStatus(status) {}
    // Fills the whole bitmap whatever its size, one byte per pixel, so the size argument is not
    // needed. Calls are counted before the status is checked, so refused ones count too.
    status_t GetTrackerIcon(BBitmap* icon, icon_size) override {
        calls++;
        if (fStatus != B_OK)
            return fStatus;
        std::memset(icon->Bits(), fIndex, static_cast<size_t>(icon->BitsLength()));
        // One transparent pixel, which the darkened copy must keep.
        static_cast<uint8*>(icon->Bits())[0] = B_TRANSPARENT_8_BIT;
        return B_OK;
    }
    bool Exists() override { return true; }
    status_t EnforceDirectory() override { return B_ERROR; }
    bool IsDirectory() override { return false; }
    KPureEntry* Parent() override { return nullptr; }
    status_t Explore(KContents*) override { return B_ERROR; }

    int calls = 0;

private:
    uint8 fIndex;
    status_t fStatus;
};

uint8 white_index() {
    return index_for_color(make_color(255, 255, 255));
}

// Reads one pixel of a 32-bit bitmap, whose bytes lie in the order blue, green, red, alpha. Rows
// are stepped by BytesPerRow, which may include padding.
rgb_color pixel_at(const BBitmap& bitmap, int x, int y) {
    const uint8* p = static_cast<const uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow() + 4 * x;
    return make_color(p[2], p[1], p[0], p[3]);
}

// A new holder has width -1 until Init, though its size already reads as large. A second Init at
// the same size must keep the very same bitmap, while asking for another size replaces it. Bounds
// are inclusive, so 16 pixels end at 15.
TEST(IconCacheTest, InitGivesAnEmptyIconAndKeepsItForTheSameSize) {
    KIconCache holder;
    EXPECT_EQ(holder.IconWidth(), -1);
    EXPECT_EQ(holder.IconSize(), B_LARGE_ICON);
    ASSERT_EQ(holder.Init(B_MINI_ICON, nullptr), B_OK);
    BBitmap* first = holder.Icon(B_MINI_ICON);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ColorSpace(), B_CMAP8);
    EXPECT_EQ(first->Bounds(), BRect(0, 0, 15, 15));
    EXPECT_EQ(holder.IconRect(), BRect(0, 0, 15, 15));
    EXPECT_EQ(holder.Init(B_MINI_ICON, nullptr), B_OK);
    EXPECT_EQ(holder.Icon(B_MINI_ICON), first);

    // Another size empties the holder at that size.
    BBitmap* large = holder.Icon(B_LARGE_ICON);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->Bounds(), BRect(0, 0, 31, 31));
    EXPECT_EQ(holder.IconWidth(), 32);
}

// The holder was built with a valid size, but a failed Init does not leave it in that state: the
// width returns to -1 and later calls answer B_NO_INIT.
TEST(IconCacheTest, ABadSizeMakesTheHolderUnusable) {
    BBitmap bitmap(BRect(0, 0, 15, 15), B_RGB32, true);
    ASSERT_TRUE(bitmap.IsValid());
    auto* view = new BView(bitmap.Bounds(), "canvas", B_FOLLOW_NONE, 0);
    bitmap.AddChild(view);

    KIconCache holder(B_MINI_ICON);
    EXPECT_EQ(holder.Init(static_cast<icon_size>(24), nullptr), B_BAD_VALUE);
    EXPECT_EQ(holder.IconWidth(), -1);
    EXPECT_FALSE(holder.HasIcon());
    // The drawing call is made with the bitmap locked, as a view attached to a bitmap requires.
    ASSERT_TRUE(bitmap.Lock());
    EXPECT_EQ(holder.DrawIcon(view, BPoint(0, 0), false, false), B_NO_INIT);
    bitmap.Unlock();
    EXPECT_EQ(holder.GetIcon(nullptr, true), B_NO_INIT);
}

// The entry's own error is passed on. The holder keeps its size of 32 but has no icon, so drawing
// gives B_ERROR, plain or darkened, and not the B_NO_INIT of a holder without a valid size.
TEST(IconCacheTest, AnEntryWithoutIconReportsItsErrorAndDrawsNothing) {
    KEncapsuledEntry held(new IconEntry(0, B_ENTRY_NOT_FOUND));
    KIconCache holder;
    EXPECT_EQ(holder.CacheTrackerIcon(held.Entry(), B_LARGE_ICON, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(holder.IconWidth(), 32);
    EXPECT_FALSE(holder.HasIcon());
    BBitmap* out = nullptr;
    BView* view = make_offscreen_view(BRect(0, 0, 31, 31), &out, true, true);
    ASSERT_NE(view, nullptr);
    std::unique_ptr<BBitmap> bitmap(out);
    EXPECT_EQ(holder.DrawIcon(view, BPoint(0, 0), false, false), B_ERROR);
    EXPECT_EQ(holder.DrawIcon(view, BPoint(0, 0), true, false), B_ERROR);
    bitmap->Unlock();
}

// The darkened copy does not exist after filling; the first draw with the third argument set to
// true creates it. Drawing must leave the original icon object in place, and filling the holder
// again must discard the copy, which would otherwise show the old icon.
TEST(IconCacheTest, TheDarkenedCopyIsMadeOnceAndFollowsTheIcon) {
    KEncapsuledEntry held(new IconEntry(white_index(), B_OK));
    auto* entry = static_cast<IconEntry*>(held.Entry());
    KIconCache holder;
    ASSERT_EQ(holder.CacheTrackerIcon(entry, B_MINI_ICON, false), B_OK);
    EXPECT_FALSE(holder.HasHighlight());

    BBitmap* out = nullptr;
    BView* view = make_offscreen_view(BRect(0, 0, 15, 15), &out, true, true);
    ASSERT_NE(view, nullptr);
    std::unique_ptr<BBitmap> canvas(out);
    ASSERT_EQ(holder.DrawIcon(view, BPoint(0, 0), true, false), B_OK);
    ASSERT_TRUE(holder.HasHighlight());
    const BBitmap* icon = holder.Icon(B_MINI_ICON);
    ASSERT_EQ(holder.DrawIcon(view, BPoint(0, 0), true, false), B_OK);
    // Drawing commands may still be queued, so they are flushed before the canvas is read.
    view->Sync();
    canvas->Unlock();

    // Same icon object, and a darker colour than white was drawn.
    EXPECT_EQ(holder.Icon(B_MINI_ICON), icon);
    // Pixel (5, 5) is clear of the transparent one at (0, 0). Red equal to green shows that white
    // was darkened towards grey and not coloured.
    const rgb_color drawn = pixel_at(*canvas, 5, 5);
    EXPECT_LT(drawn.red, 250);
    EXPECT_EQ(drawn.red, drawn.green);

    // The darkened copy keeps the transparent pixel and maps the rest
    // through the shared table.
    std::unique_ptr<BBitmap> tinted(KIconCache::tint_bitmap(icon));
    ASSERT_NE(tinted, nullptr);
    const auto* bits = static_cast<const uint8*>(tinted->Bits());
    EXPECT_EQ(bits[0], B_TRANSPARENT_8_BIT);
    EXPECT_EQ(bits[1], KIconCache::tint_table_entry(white_index()));
    EXPECT_NE(bits[1], white_index());

    // Filling the holder again drops the copy.
    ASSERT_EQ(holder.CacheTrackerIcon(entry, B_MINI_ICON, false), B_OK);
    EXPECT_FALSE(holder.HasHighlight());
    // Two fills, two requests. The draws in between worked from the holder and did not ask the
    // entry again.
    EXPECT_EQ(entry->calls, 2);
}

// Tinting maps palette indexes through a table, so a 32-bit bitmap or a null pointer gives null.
TEST(IconCacheTest, OnlyPaletteBitmapsAreTinted) {
    BBitmap rgb(BRect(0, 0, 3, 3), B_RGB32);
    EXPECT_EQ(KIconCache::tint_bitmap(&rgb), nullptr);
    EXPECT_EQ(KIconCache::tint_bitmap(nullptr), nullptr);
}

// The holder must keep its own bitmap with the same pixels, not the caller's pointer. A size of 8
// is refused even with a good source.
TEST(IconCacheTest, CopyingASourceBitmapKeepsTheFilledHolder) {
    BBitmap source(BRect(0, 0, 15, 15), B_CMAP8);
    std::memset(source.Bits(), 7, static_cast<size_t>(source.BitsLength()));
    KIconCache holder;
    ASSERT_EQ(holder.CacheTrackerIcon(&source, B_MINI_ICON, false), B_OK);
    BBitmap* copy = holder.Icon(B_MINI_ICON);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(static_cast<const uint8*>(copy->Bits())[3], 7);
    EXPECT_EQ(holder.CacheTrackerIcon(&source, static_cast<icon_size>(8), false), B_BAD_VALUE);
}

// With the last argument false the bitmap comes back unlocked, so the test has to lock it before
// it can sync the view. An erased pixel must equal B_TRANSPARENT_32_BIT, checked here by its alpha
// and red.
TEST(IconCacheTest, OffscreenViewsStartTransparentWhenErased) {
    BBitmap* out = nullptr;
    BView* view = make_offscreen_view(BRect(0, 0, 9, 9), &out, true, false);
    ASSERT_NE(view, nullptr);
    std::unique_ptr<BBitmap> bitmap(out);
    EXPECT_FALSE(bitmap->IsLocked());
    EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
    EXPECT_EQ(bitmap->ChildAt(0), view);
    ASSERT_TRUE(bitmap->Lock());
    view->Sync();
    bitmap->Unlock();
    EXPECT_EQ(pixel_at(*bitmap, 4, 4).alpha, B_TRANSPARENT_32_BIT.alpha);
    EXPECT_EQ(pixel_at(*bitmap, 4, 4).red, B_TRANSPARENT_32_BIT.red);
}

} // namespace
