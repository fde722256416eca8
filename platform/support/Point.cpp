/*
 * Clamps a point into a rectangle and prints points with coordinates rounded to whole numbers.
 */
#include <Point.h>

#include <Rect.h>

#include <algorithm>
#include <cstdio>

void BPoint::ConstrainTo(BRect rect) {
    x = std::max(rect.left, std::min(x, rect.right));
    y = std::max(rect.top, std::min(y, rect.bottom));
}

void BPoint::PrintToStream() const {
    std::printf("BPoint(x:%.0f, y:%.0f)\n", x, y);
}
