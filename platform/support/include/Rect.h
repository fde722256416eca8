// BRect: a rectangle in float coordinates, a plain value class.
//
// Rectangles are inclusive of both edges, as the platform draws them: a rect
// from left 0 to right 9 covers ten pixels, yet Width() answers right - left
// (9) and IntegerWidth() its ceiling. A rect is valid while left <= right and
// top <= bottom; the default rect (0, 0, -1, -1) is invalid.
#pragma once

#include <Point.h>

#include <cmath>

class BRect {
public:
    float left;
    float top;
    float right;
    float bottom;

    constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}
    // A rect at `leftTop` with right = left + width, bottom = top + height.
    constexpr BRect(BPoint leftTop, float width, float height)
        : left(leftTop.x), top(leftTop.y), right(leftTop.x + width), bottom(leftTop.y + height) {}

    void Set(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void PrintToStream() const;

    BPoint LeftTop() const { return BPoint(left, top); }
    BPoint RightBottom() const { return BPoint(right, bottom); }
    BPoint LeftBottom() const { return BPoint(left, bottom); }
    BPoint RightTop() const { return BPoint(right, top); }

    void SetLeftTop(BPoint point) {
        left = point.x;
        top = point.y;
    }
    void SetRightBottom(BPoint point) {
        right = point.x;
        bottom = point.y;
    }
    void SetLeftBottom(BPoint point) {
        left = point.x;
        bottom = point.y;
    }
    void SetRightTop(BPoint point) {
        right = point.x;
        top = point.y;
    }

    // Moves the edges inwards by dx on each side and dy at top and bottom
    // (outwards for negative values).
    void InsetBy(BPoint point) { InsetBy(point.x, point.y); }
    void InsetBy(float dx, float dy);
    BRect& InsetBySelf(BPoint point);
    BRect& InsetBySelf(float dx, float dy);
    BRect InsetByCopy(BPoint point) const;
    BRect InsetByCopy(float dx, float dy) const;

    void OffsetBy(BPoint point) { OffsetBy(point.x, point.y); }
    void OffsetBy(float dx, float dy);
    BRect& OffsetBySelf(BPoint point);
    BRect& OffsetBySelf(float dx, float dy);
    BRect OffsetByCopy(BPoint point) const;
    BRect OffsetByCopy(float dx, float dy) const;

    // Moves the rect so that its left-top corner is at the point.
    void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
    void OffsetTo(float x, float y);
    BRect& OffsetToSelf(BPoint point);
    BRect& OffsetToSelf(float x, float y);
    BRect OffsetToCopy(BPoint point) const;
    BRect OffsetToCopy(float x, float y) const;

    bool operator==(const BRect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const BRect& other) const { return !(*this == other); }

    // The intersection, invalid when the rects do not meet.
    BRect operator&(const BRect& other) const;
    // The smallest rect holding both.
    BRect operator|(const BRect& other) const;

    bool IsValid() const { return left <= right && top <= bottom; }
    float Width() const { return right - left; }
    int32 IntegerWidth() const { return static_cast<int32>(std::ceil(right - left)); }
    float Height() const { return bottom - top; }
    int32 IntegerHeight() const { return static_cast<int32>(std::ceil(bottom - top)); }
    BPoint Size() const { return BPoint(Width(), Height()); }

    bool Intersects(const BRect& other) const;
    bool Contains(BPoint point) const;
    bool Contains(const BRect& other) const;
};
