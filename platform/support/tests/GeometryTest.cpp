// BPoint and BRect: inclusive sizes, validity, set operations, moves.

#include <Rect.h>

#include <gtest/gtest.h>

// Checks rectangle and point arithmetic on small whole numbers, so the expected values can be
// worked out by hand. Edges belong to the rectangle, yet Width is right minus left: 0 to 9 gives
// 9, not 10. The ByCopy and ToCopy forms leave the original alone, while the BySelf forms,
// OffsetTo and ConstrainTo change the object.
TEST(GeometryTest, RectSizesAndValidity) {
    const BRect rect(0, 0, 9, 4);
    EXPECT_FLOAT_EQ(rect.Width(), 9);
    EXPECT_EQ(rect.IntegerWidth(), 9);
    EXPECT_FLOAT_EQ(rect.Height(), 4);
    // A fractional width of 2.5 is rounded up to 3.
    EXPECT_EQ(BRect(0, 0, 2.5f, 1).IntegerWidth(), 3);
    EXPECT_TRUE(rect.IsValid());
    // A default rect is invalid, but one covering a single point, with width 0, is valid.
    EXPECT_FALSE(BRect().IsValid());
    EXPECT_TRUE(BRect(1, 1, 1, 1).IsValid());
    EXPECT_EQ(rect.LeftBottom(), BPoint(0, 4));
    EXPECT_EQ(rect.RightTop(), BPoint(9, 0));
}

TEST(GeometryTest, IntersectionUnionAndContainment) {
    const BRect a(0, 0, 10, 10);
    const BRect b(5, 5, 15, 15);
    const BRect far(20, 20, 30, 30);
    EXPECT_EQ(a & b, BRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, BRect(0, 0, 15, 15));
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(a.Intersects(far));
    // The larger left edge is 20 and the smaller right edge 10, so the result is inside out and
    // therefore invalid.
    EXPECT_FALSE((a & far).IsValid());
    // Edges are inclusive: rects that share an edge intersect.
    EXPECT_TRUE(a.Intersects(BRect(10, 0, 20, 10)));
    EXPECT_FALSE(a.Intersects(BRect()));
    EXPECT_TRUE(a.Contains(BPoint(10, 10)));
    EXPECT_FALSE(a.Contains(BPoint(10.5f, 0)));
    EXPECT_TRUE(a.Contains(BRect(1, 1, 9, 9)));
    EXPECT_FALSE(a.Contains(b));
}

TEST(GeometryTest, InsetAndOffset) {
    BRect rect(0, 0, 10, 20);
    EXPECT_EQ(rect.InsetByCopy(2, 3), BRect(2, 3, 8, 17));
    EXPECT_EQ(rect.InsetByCopy(BPoint(-1, -1)), BRect(-1, -1, 11, 21));
    EXPECT_EQ(rect.OffsetByCopy(5, 5), BRect(5, 5, 15, 25));
    EXPECT_EQ(rect.OffsetToCopy(100, 50), BRect(100, 50, 110, 70));
    // The calls chain on the same rect: the offset gives (1, 1, 11, 21), then the inset (2, 2, 10,
    // 20).
    rect.OffsetBySelf(1, 1).InsetBySelf(1, 1);
    EXPECT_EQ(rect, BRect(2, 2, 10, 20));
    rect.OffsetTo(B_ORIGIN);
    EXPECT_EQ(rect.LeftTop(), B_ORIGIN);
}

TEST(GeometryTest, PointArithmeticAndConstraint) {
    BPoint point(3, 4);
    EXPECT_EQ(point + BPoint(1, 1), BPoint(4, 5));
    EXPECT_EQ(point - BPoint(3, 4), B_ORIGIN);
    point += BPoint(10, 10);
    EXPECT_EQ(point, BPoint(13, 14));
    point.ConstrainTo(BRect(0, 0, 10, 20));
    EXPECT_EQ(point, BPoint(10, 14));
    point.Set(-5, 30);
    // Each coordinate is clamped by itself: -5 rises to 0 and 30 drops to 20.
    point.ConstrainTo(BRect(0, 0, 10, 20));
    EXPECT_EQ(point, BPoint(0, 20));
}
