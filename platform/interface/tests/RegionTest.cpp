// BRegion algebra against a brute-force pixel grid.

#include <Region.h>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

// Coordinates run from 0 to 39 on both axes, so table rows that reach 39 touch the last row or
// column of the grid.
constexpr int kGrid = 40;
using Grid = std::array<std::array<bool, kGrid>, kGrid>;

// Samples the region at whole-number points, so two regions with the same pixels give equal grids
// however they are split into rects. Pixels beyond 0 to 39 do not show up here; the area sum in
// expect_sound accounts for those.
Grid grid_of(const BRegion& region) {
    Grid grid{};
    for (int y = 0; y < kGrid; y++)
        for (int x = 0; x < kGrid; x++)
            grid[y][x] = region.Contains(BPoint(x, y));
    return grid;
}

// Both edges are inclusive and the rect is clipped to the grid, so a rect lying partly outside
// cannot index past the arrays. An inverted rect paints nothing, as its loops never start.
void paint(Grid& grid, clipping_rect r, bool value) {
    for (int y = std::max(0, r.top); y <= std::min(kGrid - 1, r.bottom); y++)
        for (int x = std::max(0, r.left); x <= std::min(kGrid - 1, r.right); x++)
            grid[y][x] = value;
}

// The rects must be valid and disjoint, and their pixel count must be the
// grid's (nothing counted twice).
void expect_sound(const BRegion& region, const Grid& expected) {
    long area = 0;
    for (int32 i = 0; i < region.CountRects(); i++) {
        const clipping_rect r = region.RectAtInt(i);
        // A failed ASSERT leaves only this helper. The caller carries on unless it asks for
        // failures itself, as the random test does.
        ASSERT_LE(r.left, r.right);
        ASSERT_LE(r.top, r.bottom);
        // Inclusive edges need the + 1: {5, 5, 14, 14} is 10 * 10 = 100 pixels.
        area += long(r.right - r.left + 1) * (r.bottom - r.top + 1);
        for (int32 j = i + 1; j < region.CountRects(); j++) {
            const clipping_rect o = region.RectAtInt(j);
            // Two inclusive rects share a pixel when, on both axes, each starts no later than the
            // other ends. {0, 0, 4, 4} and {5, 0, 9, 4} only touch, since 5 <= 4 is false, and so
            // pass.
            const bool overlap =
                r.left <= o.right && o.left <= r.right && r.top <= o.bottom && o.top <= r.bottom;
            ASSERT_FALSE(overlap) << i << " and " << j;
        }
    }
    long expectedArea = 0;
    for (const auto& row : expected)
        for (bool b : row)
            expectedArea += b;
    EXPECT_EQ(area, expectedArea);
    EXPECT_EQ(grid_of(region), expected);
}

TEST(RegionTest, InclusiveRects) {
    BRegion region(BRect(0, 0, 9, 9));
    EXPECT_EQ(region.CountRects(), 1);
    EXPECT_TRUE(region.Contains(BPoint(9, 9)));
    EXPECT_FALSE(region.Contains(BPoint(10, 9)));
    EXPECT_EQ(region.Frame(), BRect(0, 0, 9, 9));
}

TEST(RegionTest, EmptyAndInvalid) {
    BRegion region;
    EXPECT_EQ(region.CountRects(), 0);
    EXPECT_FALSE(region.Frame().IsValid());
    // Right is less than left, so including this rect has to leave the region empty.
    region.Include(BRect(5, 5, 4, 4));
    EXPECT_EQ(region.CountRects(), 0);
    EXPECT_FALSE(region.RectAt(0).IsValid());
    EXPECT_FALSE(region.RectAt(-1).IsValid());
    region.Set(BRect(0, 0, 3, 3));
    region.MakeEmpty();
    EXPECT_EQ(region.CountRects(), 0);
    EXPECT_FALSE(region.Contains(BPoint(0, 0)));
}

TEST(RegionTest, FractionalRectsCoverTheTouchedPixels) {
    // The low edge 0.5 goes down to 0 and the high edge 2.5 goes up to 3, so a partly covered
    // pixel counts as a whole one.
    BRegion region(BRect(0.5f, 0.5f, 2.5f, 2.5f));
    EXPECT_EQ(region.Frame(), BRect(0, 0, 3, 3));
}

// Each operand is the union of its list, so rects within one list may overlap, as in Staircase,
// and an empty list stands for an empty region.
struct OpRow {
    const char* name;
    std::vector<clipping_rect> first;
    std::vector<clipping_rect> second;
};

class RegionOpTest : public ::testing::TestWithParam<OpRow> {};

TEST_P(RegionOpTest, MatchesThePixelGrid) {
    const OpRow& row = GetParam();
    BRegion a, b;
    Grid ga{}, gb{};
    for (const clipping_rect& r : row.first) {
        a.Include(r);
        paint(ga, r, true);
    }
    for (const clipping_rect& r : row.second) {
        b.Include(r);
        paint(gb, r, true);
    }
    // Checking the operands first keeps a mistake in building them apart from one in the
    // operations below.
    expect_sound(a, ga);
    expect_sound(b, gb);

    // Left uninitialised because each of the loops below writes all of its cells before it is
    // compared.
    Grid expected;
    BRegion u = a;
    u.Include(&b);
    for (int y = 0; y < kGrid; y++)
        for (int x = 0; x < kGrid; x++)
            expected[y][x] = ga[y][x] || gb[y][x];
    expect_sound(u, expected);

    BRegion d = a;
    d.Exclude(&b);
    for (int y = 0; y < kGrid; y++)
        for (int x = 0; x < kGrid; x++)
            expected[y][x] = ga[y][x] && !gb[y][x];
    expect_sound(d, expected);

    BRegion i = a;
    i.IntersectWith(&b);
    for (int y = 0; y < kGrid; y++)
        for (int x = 0; x < kGrid; x++)
            expected[y][x] = ga[y][x] && gb[y][x];
    expect_sound(i, expected);
    // This reads as an implication: if the intersection has rects, a must intersect the frame of
    // b. The reverse is not demanded, because a frame can also cover pixels that b itself lacks.
    EXPECT_EQ(a.Intersects(b.Frame()) && i.CountRects() > 0, i.CountRects() > 0);

    BRegion x = a;
    x.ExclusiveInclude(&b);
    for (int yy = 0; yy < kGrid; yy++)
        for (int xx = 0; xx < kGrid; xx++)
            expected[yy][xx] = ga[yy][xx] != gb[yy][xx];
    expect_sound(x, expected);
}

// The final lambda names each test after its row, so row names must be unique and usable as test
// names. As a sample of the sums, Cross unites two bars of 200 pixels that share 25, giving an
// area of 375.
INSTANTIATE_TEST_SUITE_P(
    Ops, RegionOpTest,
    ::testing::Values(
        OpRow{"Disjoint", {{0, 0, 4, 4}}, {{10, 10, 14, 14}}},
        OpRow{"Overlapping", {{0, 0, 9, 9}}, {{5, 5, 14, 14}}},
        OpRow{"Contained", {{0, 0, 19, 19}}, {{5, 5, 9, 9}}},
        OpRow{"Touching", {{0, 0, 4, 4}}, {{5, 0, 9, 4}}},
        OpRow{"HoleAndBar", {{0, 0, 19, 19}}, {{5, 5, 14, 14}, {0, 30, 39, 31}}},
        OpRow{"Cross", {{10, 0, 14, 39}}, {{0, 10, 39, 14}}},
        OpRow{"Staircase", {{0, 0, 9, 9}, {5, 5, 14, 14}, {10, 10, 19, 19}}, {{8, 0, 8, 39}}},
        OpRow{"RowsInOrder",
              {{0, 0, 9, 0}, {0, 2, 19, 2}, {5, 3, 9, 3}, {30, 9, 35, 12}},
              {{4, 0, 6, 39}}},
        OpRow{"EmptySecond", {{3, 3, 7, 7}}, {}}, OpRow{"Same", {{3, 3, 7, 7}}, {{3, 3, 7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionTest, RandomOperationsMatchTheGrid) {
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> coordinate(0, kGrid - 1);
    for (int round = 0; round < 200; round++) {
        BRegion region;
        Grid grid{};
        for (int step = 0; step < 8; step++) {
            int l = coordinate(random), r = coordinate(random);
            int t = coordinate(random), b = coordinate(random);
            // Sorting the corners makes the rect valid whatever was drawn; equal values give a
            // rect one pixel wide or high.
            const clipping_rect rect{std::min(l, r), std::min(t, b), std::max(l, r),
                                     std::max(t, b)};
            switch (random() % 3) {
            case 0:
                region.Include(rect);
                paint(grid, rect, true);
                break;
            case 1:
                region.Exclude(rect);
                paint(grid, rect, false);
                break;
            default: {
                BRegion other;
                other.Set(rect);
                region.IntersectWith(&other);
                // Intersecting clears everything outside the rect, so the surviving pixels are
                // copied into an empty grid.
                Grid clipped{};
                for (int y = rect.top; y <= rect.bottom; y++)
                    for (int x = rect.left; x <= rect.right; x++)
                        clipped[y][x] = grid[y][x];
                grid = clipped;
            }
            }
            expect_sound(region, grid);
            // Later steps build on the same region, so going on would only repeat the first
            // failure.
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}

// One region is built from an upper and a lower half, the other from a right and a left half. Both
// cover the same 10 by 10 pixels, so adjoining parts must merge into one rect.
TEST(RegionTest, SamePixelsCompareEqualWhateverTheOrder) {
    BRegion a, b;
    a.Include(BRect(0, 0, 9, 4));
    a.Include(BRect(0, 5, 9, 9));
    b.Include(BRect(5, 0, 9, 9));
    b.Include(BRect(0, 0, 4, 9));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.CountRects(), 1);
}

TEST(RegionTest, OffsetAndIntersects) {
    BRegion region(BRect(0, 0, 4, 4));
    region.Include(BRect(10, 10, 14, 14));
    region.OffsetBy(3, -2);
    EXPECT_EQ(region.Frame(), BRect(3, -2, 17, 12));
    EXPECT_TRUE(region.Contains(BPoint(3, -2)));
    EXPECT_FALSE(region.Contains(BPoint(2, -2)));
    EXPECT_TRUE(region.Intersects(BRect(7, 2, 8, 3)));
    // After the shift the rects are (3, -2, 7, 2) and (13, 8, 17, 12). This one lies inside the
    // frame but in the gap between them, so testing the frame alone would answer wrongly.
    EXPECT_FALSE(region.Intersects(BRect(8, 3, 12, 7)));
    region.OffsetBy(BPoint(-3, 2));
    EXPECT_TRUE(region.Contains(BPoint(0, 0)));
}

TEST(RegionTest, CopiesAreIndependent) {
    BRegion a(BRect(0, 0, 9, 9));
    BRegion b = a;
    b.Exclude(BRect(0, 0, 4, 9));
    EXPECT_TRUE(a.Contains(BPoint(0, 0)));
    EXPECT_FALSE(b.Contains(BPoint(0, 0)));
    a = b;
    EXPECT_EQ(a, b);
    // From here on a region is its own operand, which breaks an operation that overwrites its
    // rects while still reading them. Intersection and union must change nothing; difference and
    // exclusive or must leave nothing.
    a.IntersectWith(&a);
    EXPECT_EQ(a, b);
    a.Include(&a);
    EXPECT_EQ(a, b);
    a.Exclude(&a);
    EXPECT_EQ(a.CountRects(), 0);
    b.ExclusiveInclude(&b);
    EXPECT_EQ(b.CountRects(), 0);
}

TEST(RegionTest, HugeAndNonFiniteRectsStaySane) {
    // These bounds do not fit a 32-bit integer, yet the result must be one rect that still covers
    // the origin.
    BRegion region(BRect(-1e30f, -1e30f, 1e30f, 1e30f));
    EXPECT_EQ(region.CountRects(), 1);
    EXPECT_TRUE(region.Contains(BPoint(0, 0)));
    // Comparisons with NaN are false, so a test such as right < left would not reject this rect.
    BRegion nan(BRect(0, 0, NAN, 5));
    EXPECT_EQ(nan.CountRects(), 0);
}

} // namespace
