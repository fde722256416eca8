/*
 * Frames an inner box with diagonal yellow and black stripes that move while the animator runs.
 * Tick sends a message to the view through fSelf, MessageReceived advances fOffset and invalidates
 * the border, and Draw lays the prepared tile from that offset. Drawing state is thus changed in
 * the window's thread alone, while fSelf, which Tick reads as well, is guarded by fSelfLock.
 */
#include "DropZone.h"

#include <Bitmap.h>
#include <Box.h>
#include <Message.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr uint32 kDropZoneTick = 'Kdzt';
constexpr rgb_color kStripeYellow = {250, 250, 0, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr int32 kAnimatorPriority = 20;

} // namespace

// A negative border counts as 0 and a stripe size below 1 as 1, which keeps the tile from being
// empty and the modulo in MessageReceived from dividing by zero.
DropZone::DropZone(BRect frame, const char* name, int32 border, int32 crossLineSize,
                   bigtime_t delay, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), Animator(delay, kAnimatorPriority),
      fBorder(std::max<int32>(border, 0)), fCrossLineSize(std::max<int32>(crossLineSize, 1)),
      fOffset(0), fBox(nullptr) {
    SetViewColor(B_TRANSPARENT_COLOR);
    BRect inside = Bounds();
    inside.InsetBy(fBorder, fBorder);
    fBox = new BBox(inside, "box_zone", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE,
                    B_FANCY_BORDER);
    fBox->SetViewColor(kBlack);
    fBox->SetLowColor(kBlack);
    AddChild(fBox);
    InitBitmap();
}

// Stopped here, while fSelf and its lock still exist: members are destroyed before the Animator
// base, and Tick uses both.
DropZone::~DropZone() {
    Stop();
}

void DropZone::AttachedToWindow() {
    BView::AttachedToWindow();
    std::lock_guard<std::mutex> guard(fSelfLock);
    fSelf = BMessenger(this);
}

void DropZone::DetachedFromWindow() {
    // Called before the lock is taken, because a Tick in progress needs fSelfLock to finish.
    Stop();
    {
        std::lock_guard<std::mutex> guard(fSelfLock);
        fSelf.Unset();
    }
    BView::DetachedFromWindow();
}

void DropZone::InitBitmap() {
    // Lines at 45 degrees of pen c·√2 (rounded up) every 4c along a row: a
    // pen p spans p·√2 pixels of a row.
    const int32 period = 4 * fCrossLineSize;
    // A side of whole periods lets the stripes run on from tile to tile. For a size of 5 the
    // period is 20, the side 40, the pen 8 and the span 11, so every 20 pixels of a row hold 11
    // black and 9 yellow ones.
    const int32 side = 2 * period;
    const double pen = std::ceil(fCrossLineSize * std::sqrt(2.0));
    const int32 span = static_cast<int32>(std::lround(pen * std::sqrt(2.0)));
    fTile = std::make_unique<BBitmap>(BRect(0, 0, side - 1, side - 1), B_RGB32);
    if (!fTile->IsValid()) {
        fTile.reset();
        return;
    }
    auto* bits = static_cast<uint8*>(fTile->Bits());
    for (int32 y = 0; y < side; y++) {
        // Rows are BytesPerRow() apart, which may be more than the pixels take up.
        auto* row = reinterpret_cast<uint32*>(bits + y * fTile->BytesPerRow());
        for (int32 x = 0; x < side; x++) {
            // The sum x + y is the same all along a diagonal, so each row repeats the one above
            // it, shifted one pixel to the left.
            const bool black = (x + y) % period < std::min(span, period);
            const rgb_color c = black ? kBlack : kStripeYellow;
            row[x] = 0xff000000u | (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
        }
    }
}

// The top and bottom strips take the corners and the side strips run between them. Bounds of 0 to
// 99 with a border of 5 give rows 0 to 4 and 95 to 99, and side strips over rows 5 to 94. A border
// of 0 or a very small view gives invalid rects, which callers must skip.
void DropZone::BorderRects(BRect sides[4]) const {
    const BRect b = Bounds();
    const float w = fBorder;
    sides[0] = BRect(b.left, b.top, b.right, b.top + w - 1);
    sides[1] = BRect(b.left, b.bottom - w + 1, b.right, b.bottom);
    sides[2] = BRect(b.left, b.top + w, b.left + w - 1, b.bottom - w);
    sides[3] = BRect(b.right - w + 1, b.top + w, b.right, b.bottom - w);
}

void DropZone::Draw(BRect updateRect) {
    if (fTile == nullptr || fBorder <= 0)
        return;
    BRect sides[4];
    BorderRects(sides);
    const BPoint origin(Bounds().left + fOffset, Bounds().top);
    for (BRect side : sides) {
        if (side.IsValid() && side.Intersects(updateRect))
            fill_with_bitmap(this, fTile.get(), side & updateRect, origin);
    }
}

void DropZone::MessageReceived(BMessage* message) {
    if (message->what != kDropZoneTick) {
        BView::MessageReceived(message);
        return;
    }
    // A tick sent before Stop can still arrive after it and must not move the stripes.
    if (!IsRunning())
        return;
    // Wraps after one period, where the pattern repeats, so the step back to 0 is not seen: a size
    // of 5 runs from 0 to 19.
    fOffset = (fOffset + 1) % (4 * fCrossLineSize);
    BRect sides[4];
    BorderRects(sides);
    for (BRect side : sides) {
        if (side.IsValid())
            Invalidate(side);
    }
}

void DropZone::StartDropping() {
    Start();
}

void DropZone::StopDropping() {
    Stop();
}

void DropZone::ToggleDropping() {
    Toggle();
}

void DropZone::Tick() {
    BMessenger self;
    {
        // Held just for the copy, so that sending does not hold up attaching or detaching.
        std::lock_guard<std::mutex> guard(fSelfLock);
        self = fSelf;
    }
    // Never waits: a full queue only skips a step.
    BMessage tick(kDropZoneTick);
    self.SendMessage(&tick, (BHandler*)nullptr, 0);
}

// Covers rect with copies of the bitmap, laid as if one of them began at origin. Rounding down
// also works left of origin: with rect.left 0, origin.x 7 and a width of 40 the first tile starts
// at 7 - 40 = -33.
void fill_with_bitmap(BView* view, const BBitmap* bitmap, BRect rect, BPoint origin) {
    if (view == nullptr || bitmap == nullptr || !rect.IsValid())
        return;
    const BRect tile = bitmap->Bounds();
    const float w = tile.Width() + 1;
    const float h = tile.Height() + 1;
    // The first tile at or before rect's left-top.
    const float startX = origin.x + std::floor((rect.left - origin.x) / w) * w;
    const float startY = origin.y + std::floor((rect.top - origin.y) / h) * h;
    for (float y = startY; y <= rect.bottom; y += h) {
        for (float x = startX; x <= rect.right; x += w) {
            const BRect destination(x, y, x + w - 1, y + h - 1);
            const BRect clipped = destination & rect;
            if (!clipped.IsValid())
                continue;
            // The visible part in the tile's own coordinates: a tile at -33 clipped at 0 is read
            // from column 33.
            BRect source = clipped;
            source.OffsetBy(-x, -y);
            view->DrawBitmap(bitmap, source, clipped);
        }
    }
}
