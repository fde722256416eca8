// DropZone: a frame of yellow and black diagonal stripes around a black box,
// whose stripes march while something is being dropped.
//
// The animator's thread never touches the view: each tick posts a message to
// the view, and the window's thread moves the stripes. Stopping therefore
// never waits for the window, and the thread is joined, never killed.
#pragma once

#include "Animator.h"

#include <Messenger.h>
#include <View.h>

#include <memory>
#include <mutex>

class BBitmap;
class BBox;

class DropZone : public BView, public Animator {
public:
    DropZone(BRect frame, const char* name, int32 border, int32 crossLineSize, bigtime_t delay,
             uint32 resizingMode, uint32 flags);
    ~DropZone() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MessageReceived(BMessage* message) override;

    void StartDropping();
    void StopDropping();
    void ToggleDropping();
    bool IsDropping() const { return IsRunning(); }

    // The stripes' phase, 0 up to 4 cross-line sizes.
    int32 Offset() const { return fOffset; }
    // The black box inside the border (owned by this view).
    BBox* Box() const { return fBox; }

protected:
    void Tick() override;

private:
    // Makes the stripe tile once, at the cross-line size.
    void InitBitmap();
    // The four sides of the border, in this view's coordinates.
    void BorderRects(BRect sides[4]) const;

    int32 fBorder;
    int32 fCrossLineSize;
    int32 fOffset;
    BBox* fBox;                     // owned by this view
    std::unique_ptr<BBitmap> fTile; // the stripes, one period square
    std::mutex fSelfLock;           // over fSelf, which the tick reads
    BMessenger fSelf;               // where ticks go; set while attached
};

// Tiles bitmap over rect of view from origin (a point of view's coordinates
// where a tile's left-top falls), clipped to rect.
void fill_with_bitmap(BView* view, const BBitmap* bitmap, BRect rect, BPoint origin);
