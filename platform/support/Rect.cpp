/*
 * Does the arithmetic of edge-based rectangles: insetting, moving, combining and hit testing.
 * Changes come in three forms: the plain method alters the edges, the Self form calls it and
 * returns *this for chaining, and the Copy form applies it to a copy and leaves the original
 * alone. Edges belong to the rectangle, so the tests use inclusive comparisons.
 */
#include <Rect.h>

#include <algorithm>
#include <cstdio>

void BRect::PrintToStream() const {
    std::printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}

// Both sides move, so the width shrinks by twice dx: left 0, right 10 and dx 2 give 2 and 8.
// Negative values enlarge.
void BRect::InsetBy(float dx, float dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
}

BRect& BRect::InsetBySelf(BPoint point) {
    return InsetBySelf(point.x, point.y);
}

BRect& BRect::InsetBySelf(float dx, float dy) {
    InsetBy(dx, dy);
    return *this;
}

BRect BRect::InsetByCopy(BPoint point) const {
    return InsetByCopy(point.x, point.y);
}

BRect BRect::InsetByCopy(float dx, float dy) const {
    BRect copy(*this);
    copy.InsetBy(dx, dy);
    return copy;
}

void BRect::OffsetBy(float dx, float dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

BRect& BRect::OffsetBySelf(BPoint point) {
    return OffsetBySelf(point.x, point.y);
}

BRect& BRect::OffsetBySelf(float dx, float dy) {
    OffsetBy(dx, dy);
    return *this;
}

BRect BRect::OffsetByCopy(BPoint point) const {
    return OffsetByCopy(point.x, point.y);
}

BRect BRect::OffsetByCopy(float dx, float dy) const {
    BRect copy(*this);
    copy.OffsetBy(dx, dy);
    return copy;
}

void BRect::OffsetTo(float x, float y) {
    // right and bottom must be computed first, while left and top still hold the old origin that
    // the size is measured from.
    right = x + (right - left);
    bottom = y + (bottom - top);
    left = x;
    top = y;
}

BRect& BRect::OffsetToSelf(BPoint point) {
    return OffsetToSelf(point.x, point.y);
}

BRect& BRect::OffsetToSelf(float x, float y) {
    OffsetTo(x, y);
    return *this;
}

BRect BRect::OffsetToCopy(BPoint point) const {
    return OffsetToCopy(point.x, point.y);
}

BRect BRect::OffsetToCopy(float x, float y) const {
    BRect copy(*this);
    copy.OffsetTo(x, y);
    return copy;
}

// Disjoint inputs give an inverted result: right 5 against left 8 yields left 8 and right 5.
BRect BRect::operator&(const BRect& other) const {
    return BRect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                 std::min(bottom, other.bottom));
}

BRect BRect::operator|(const BRect& other) const {
    return BRect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                 std::max(bottom, other.bottom));
}

// Touching edges count, so a right of 5 meets a left of 5.
bool BRect::Intersects(const BRect& other) const {
    if (!IsValid() || !other.IsValid())
        return false;
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
}

bool BRect::Contains(BPoint point) const {
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

bool BRect::Contains(const BRect& other) const {
    return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
}
