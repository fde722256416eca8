// BRegion: an area of whole pixels made of disjoint inclusive rectangles.
//
// Rectangles are kept as integer clipping_rects, sorted in bands from top to
// bottom and left to right, never overlapping, so that CountRects/RectAt give
// a list that can be drawn or clipped to without double coverage. A float
// BRect is turned into the pixels it touches: floor of left/top, ceil of
// right/bottom. The common regions of one to ten rectangles stay cheap: a
// plain vector, and a frame that is kept up to date.
#pragma once

#include <Rect.h>

#include <vector>

// An inclusive rectangle of whole pixels.
struct clipping_rect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    bool operator==(const clipping_rect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const clipping_rect& other) const { return !(*this == other); }
};

class BRegion {
public:
    BRegion();
    BRegion(const BRegion& other);
    explicit BRegion(const BRect rect);
    ~BRegion();

    BRegion& operator=(const BRegion& other);
    // Same pixels (the rect lists are canonical, so this compares them).
    bool operator==(const BRegion& other) const;
    bool operator!=(const BRegion& other) const { return !(*this == other); }

    void Set(BRect rect);
    void Set(clipping_rect rect);
    void MakeEmpty();

    // The bounding rect; invalid (0, 0, -1, -1) when empty.
    BRect Frame() const;
    clipping_rect FrameInt() const;

    int32 CountRects() const { return static_cast<int32>(fRects.size()); }
    // The rect at index; an invalid rect when out of range.
    BRect RectAt(int32 index) const;
    clipping_rect RectAtInt(int32 index) const;

    bool Intersects(BRect rect) const;
    bool Intersects(clipping_rect rect) const;
    bool Contains(BPoint point) const;
    bool Contains(int32 x, int32 y) const;

    void PrintToStream() const;

    void OffsetBy(int32 dx, int32 dy);
    void OffsetBy(const BPoint& point);

    void Include(BRect rect);
    void Include(clipping_rect rect);
    void Include(const BRegion* region);
    void Include(const BRegion& region) { Include(&region); }

    void Exclude(BRect rect);
    void Exclude(clipping_rect rect);
    void Exclude(const BRegion* region);
    void Exclude(const BRegion& region) { Exclude(&region); }

    void IntersectWith(const BRegion* region);
    void IntersectWith(const BRegion& region) { IntersectWith(&region); }
    // Keeps the pixels in exactly one of the two regions.
    void ExclusiveInclude(const BRegion* region);

private:
    enum class Op { Union, Difference, Intersection, Xor };
    void Combine(const std::vector<clipping_rect>& other, Op op);
    void UpdateFrame();

    std::vector<clipping_rect> fRects;
    clipping_rect fFrame;
};
