/*
 * Stores a set of pixels as a list of rectangles with inclusive integer edges, plus the frame
 * around them. The list is kept in bands from top to bottom, in a form that lets two regions be
 * compared by their lists alone. Float rectangles are turned into integer ones first; a change
 * then takes a shortcut where the result is plain, or goes through one sweep that serves union,
 * difference, intersection and exclusive or. Whatever changes the list must also update the frame,
 * because the hit tests reject against it first.
 */
#include <Region.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Right and bottom lie before left and top, so this fails valid() and stands for "no pixels".
constexpr clipping_rect kEmptyFrame = {0, 0, -1, -1};

bool valid(const clipping_rect& r) {
    return r.left <= r.right && r.top <= r.bottom;
}

// Grows a rect outward to whole pixels: 0.5 to 3.2 becomes 0 to 4. Clamping to about 2^30 either
// way keeps the casts defined and leaves room for the + 1 on edges elsewhere. Invalid or
// non-finite input becomes the empty frame, which callers then drop through valid().
clipping_rect to_clipping(BRect rect) {
    if (!rect.IsValid() || !std::isfinite(rect.left) || !std::isfinite(rect.top) ||
        !std::isfinite(rect.right) || !std::isfinite(rect.bottom))
        return kEmptyFrame;
    auto clampInt = [](double v) {
        return static_cast<int32>(std::clamp(v, -1073741824.0, 1073741823.0));
    };
    return clipping_rect{clampInt(std::floor(rect.left)), clampInt(std::floor(rect.top)),
                         clampInt(std::ceil(rect.right)), clampInt(std::ceil(rect.bottom))};
}

BRect to_rect(const clipping_rect& r) {
    return BRect(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                 static_cast<float>(r.bottom));
}

// A half-open interval [begin, end) of x within one band.
struct Span {
    int32 begin;
    int32 end;
};

} // namespace

BRegion::BRegion() : fFrame(kEmptyFrame) {}

BRegion::BRegion(const BRegion& other) = default;

BRegion::BRegion(const BRect rect) : fFrame(kEmptyFrame) {
    Set(rect);
}

BRegion::~BRegion() = default;

BRegion& BRegion::operator=(const BRegion& other) = default;

// Comparing lists is enough because Combine leaves one form for each pixel set, and the frame
// follows from the list. A shortcut that skips Combine must keep that form.
bool BRegion::operator==(const BRegion& other) const {
    return fRects == other.fRects;
}

void BRegion::Set(BRect rect) {
    Set(to_clipping(rect));
}

void BRegion::Set(clipping_rect rect) {
    fRects.clear();
    if (valid(rect))
        fRects.push_back(rect);
    UpdateFrame();
}

void BRegion::MakeEmpty() {
    fRects.clear();
    fFrame = kEmptyFrame;
}

BRect BRegion::Frame() const {
    return fRects.empty() ? BRect() : to_rect(fFrame);
}

clipping_rect BRegion::FrameInt() const {
    return fFrame;
}

BRect BRegion::RectAt(int32 index) const {
    if (index < 0 || index >= CountRects())
        return BRect();
    return to_rect(fRects[index]);
}

clipping_rect BRegion::RectAtInt(int32 index) const {
    if (index < 0 || index >= CountRects())
        return kEmptyFrame;
    return fRects[index];
}

bool BRegion::Intersects(BRect rect) const {
    return Intersects(to_clipping(rect));
}

// Edges are inclusive, so a shared column or row counts: 0 to 9 meets 9 to 12, but not 10 to 12.
bool BRegion::Intersects(clipping_rect rect) const {
    if (!valid(rect) || fRects.empty())
        return false;
    if (rect.right < fFrame.left || rect.left > fFrame.right || rect.bottom < fFrame.top ||
        rect.top > fFrame.bottom)
        return false;
    for (const clipping_rect& r : fRects) {
        if (r.left <= rect.right && rect.left <= r.right && r.top <= rect.bottom &&
            rect.top <= r.bottom)
            return true;
    }
    return false;
}

bool BRegion::Contains(BPoint point) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return false;
    // Floor, not a plain cast, which would round towards zero: x = -0.5 belongs to pixel -1, not
    // 0.
    return Contains(static_cast<int32>(std::floor(point.x)),
                    static_cast<int32>(std::floor(point.y)));
}

bool BRegion::Contains(int32 x, int32 y) const {
    if (fRects.empty() || x < fFrame.left || x > fFrame.right || y < fFrame.top ||
        y > fFrame.bottom)
        return false;
    for (const clipping_rect& r : fRects) {
        if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom)
            return true;
    }
    return false;
}

void BRegion::PrintToStream() const {
    std::printf("BRegion: %d rects, frame (%d, %d, %d, %d)\n", CountRects(), fFrame.left,
                fFrame.top, fFrame.right, fFrame.bottom);
    for (const clipping_rect& r : fRects)
        std::printf("  (%d, %d, %d, %d)\n", r.left, r.top, r.right, r.bottom);
}

void BRegion::OffsetBy(int32 dx, int32 dy) {
    if (fRects.empty())
        return;
    // Moving all rects by the same amount keeps their order and bands, so no sweep is needed.
    for (clipping_rect& r : fRects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    UpdateFrame();
}

void BRegion::OffsetBy(const BPoint& point) {
    // Rounds to the nearest pixel, halves away from zero: 1.5 moves by 2 and -1.5 by -2.
    OffsetBy(static_cast<int32>(std::lround(point.x)), static_cast<int32>(std::lround(point.y)));
}

void BRegion::Include(BRect rect) {
    Include(to_clipping(rect));
}

void BRegion::Include(clipping_rect rect) {
    if (!valid(rect))
        return;
    if (fRects.empty()) {
        Set(rect);
        return;
    }
    // The new rect covers the whole frame and so each rect in the list; it alone is the result.
    if (rect.left <= fFrame.left && rect.top <= fFrame.top && rect.right >= fFrame.right &&
        rect.bottom >= fFrame.bottom) {
        Set(rect);
        return;
    }
    // The + 1 demands at least one free row in between. With a frame bottom of 9, a rect starting
    // at 11 can be appended, but one starting at 10 touches the last band and may have to merge
    // with it, which is left to Combine.
    if (rect.top > fFrame.bottom + 1) {
        // A new band below all others (rows included in order).
        fRects.push_back(rect);
        fFrame.left = std::min(fFrame.left, rect.left);
        fFrame.right = std::max(fFrame.right, rect.right);
        fFrame.bottom = rect.bottom;
        return;
    }
    Combine({rect}, Op::Union);
}

void BRegion::Include(const BRegion* region) {
    if (region == nullptr || region->fRects.empty())
        return;
    if (fRects.empty()) {
        fRects = region->fRects;
        fFrame = region->fFrame;
        return;
    }
    Combine(region->fRects, Op::Union);
}

void BRegion::Exclude(BRect rect) {
    Exclude(to_clipping(rect));
}

void BRegion::Exclude(clipping_rect rect) {
    if (!valid(rect) || !Intersects(rect))
        return;
    Combine({rect}, Op::Difference);
}

void BRegion::Exclude(const BRegion* region) {
    if (region == nullptr || region->fRects.empty() || fRects.empty())
        return;
    Combine(region->fRects, Op::Difference);
}

// A null or empty argument empties this region, whereas Include and Exclude ignore one.
void BRegion::IntersectWith(const BRegion* region) {
    if (region == nullptr || region->fRects.empty() || fRects.empty()) {
        MakeEmpty();
        return;
    }
    if (region == this)
        return;
    Combine(region->fRects, Op::Intersection);
}

// Keeps the pixels that are in exactly one of the two regions; with itself as the argument nothing
// remains.
void BRegion::ExclusiveInclude(const BRegion* region) {
    if (region == nullptr || region->fRects.empty())
        return;
    if (region == this) {
        MakeEmpty();
        return;
    }
    Combine(region->fRects, Op::Xor);
}

namespace {

// A run of rects of a banded list that share their top and bottom.
struct Band {
    int32 top;
    int32 bottom;
    size_t begin;
    size_t end;
};

// Rect lists of regions are banded: sorted by top, then left, and rects with
// the same top have the same bottom.
std::vector<Band> bands_of(const std::vector<clipping_rect>& rects) {
    std::vector<Band> bands;
    for (size_t i = 0; i < rects.size(); i++) {
        // Only the top is compared, which relies on the order described above. Tops 0, 0, 5 give
        // two bands, with the index ranges [0, 2) and [2, 3).
        if (bands.empty() || rects[i].top != bands.back().top)
            bands.push_back(Band{rects[i].top, rects[i].bottom, i, i + 1});
        else
            bands.back().end = i + 1;
    }
    return bands;
}

} // namespace

// Sweeps down both banded lists at once: between two consecutive band edges
// of either list, each has one fixed row of spans, and the result's row is
// their combination. A row equal to the one just above extends it, so the
// result is canonical: equal pixel sets give equal rect lists.
void BRegion::Combine(const std::vector<clipping_rect>& other, Op op) {
    // A copy: other may be this region's own list.
    const std::vector<clipping_rect> self = fRects;
    const std::vector<Band> bandsA = bands_of(self);
    const std::vector<Band> bandsB = bands_of(other);

    std::vector<clipping_rect> result;
    result.reserve(self.size() + other.size());
    std::vector<std::pair<int32, int>> edges; // x, +1/-1 for a, +2/-2 for b
    std::vector<Span> combined, previous;
    size_t previousStart = 0;
    int32 previousBottom = 0;
    bool havePrevious = false;

    size_t ia = 0, ib = 0;
    // Next row to handle, in 64 bits so that a band's bottom + 1 always fits.
    int64 y = INT32_MIN;
    while (true) {
        while (ia < bandsA.size() && bandsA[ia].bottom < y)
            ia++;
        while (ib < bandsB.size() && bandsB[ib].bottom < y)
            ib++;
        if (ia == bandsA.size() && ib == bandsB.size())
            break;
        const bool activeA = ia < bandsA.size() && bandsA[ia].top <= y;
        const bool activeB = ib < bandsB.size() && bandsB[ib].top <= y;
        // Neither list has pixels at y: jump to the nearest band below. The gap also means that
        // the next row must not extend the one before it.
        if (!activeA && !activeB) {
            int64 next = INT64_MAX;
            if (ia < bandsA.size())
                next = std::min<int64>(next, bandsA[ia].top);
            if (ib < bandsB.size())
                next = std::min<int64>(next, bandsB[ib].top);
            y = next;
            havePrevious = false;
            continue;
        }
        // The row ends where either list's band ends or a new band starts.
        int64 end = INT64_MAX;
        // An active band ends the row after its bottom; a waiting one cuts it at its top. Bands 0
        // to 9 and 5 to 14 give the rows 0 to 4, 5 to 9 and 10 to 14.
        if (ia < bandsA.size())
            end = std::min<int64>(end, activeA ? int64(bandsA[ia].bottom) + 1 : bandsA[ia].top);
        if (ib < bandsB.size())
            end = std::min<int64>(end, activeB ? int64(bandsB[ib].bottom) + 1 : bandsB[ib].top);
        const int32 top = static_cast<int32>(y);
        const int32 bottom = static_cast<int32>(end - 1);

        edges.clear();
        if (activeA) {
            for (size_t k = bandsA[ia].begin; k < bandsA[ia].end; k++) {
                edges.push_back({self[k].left, 1});
                // The + 1 turns the inclusive right edge into a half-open end, so touching spans
                // share an x.
                edges.push_back({self[k].right + 1, -1});
            }
        }
        const size_t middle = edges.size();
        if (activeB) {
            for (size_t k = bandsB[ib].begin; k < bandsB[ib].end; k++) {
                edges.push_back({other[k].left, 2});
                edges.push_back({other[k].right + 1, -2});
            }
        }
        // Needs both halves sorted by x, which holds because the rects of a band run from left to
        // right without overlap.
        std::inplace_merge(edges.begin(), edges.begin() + static_cast<ptrdiff_t>(middle),
                           edges.end());

        combined.clear();
        int depthA = 0, depthB = 0;
        bool inside = false;
        int32 start = 0;
        for (size_t e = 0; e < edges.size();) {
            const int32 x = edges[e].first;
            // Takes in all edges at one x before deciding. If a ends at 10 and b begins at 10, a
            // union stays inside throughout and gives one span, not two.
            while (e < edges.size() && edges[e].first == x) {
                switch (edges[e].second) {
                case 1:
                    depthA++;
                    break;
                case -1:
                    depthA--;
                    break;
                case 2:
                    depthB++;
                    break;
                default:
                    depthB--;
                    break;
                }
                e++;
            }
            const bool inA = depthA > 0, inB = depthB > 0;
            bool now = false;
            switch (op) {
            case Op::Union:
                now = inA || inB;
                break;
            case Op::Difference:
                now = inA && !inB;
                break;
            case Op::Intersection:
                now = inA && inB;
                break;
            case Op::Xor:
                now = inA != inB;
                break;
            }
            // A span opens or closes only where the outcome changes. Past the last edge both
            // depths are 0 and no operation yields true there, so no span is left open. For a =
            // [0, 10) and b = [5, 15), the union gives [0, 15), the difference [0, 5) and the
            // intersection [5, 10).
            if (now && !inside) {
                start = x;
                inside = true;
            } else if (!now && inside) {
                combined.push_back(Span{start, x});
                inside = false;
            }
        }

        // An empty row separates what lies above from what lies below, even if their spans are
        // equal.
        if (combined.empty()) {
            havePrevious = false;
        } else {
            const bool sameAsAbove = havePrevious && previousBottom == top - 1 &&
                                     previous.size() == combined.size() &&
                                     std::equal(previous.begin(), previous.end(), combined.begin(),
                                                [](const Span& p, const Span& q) {
                                                    return p.begin == q.begin && p.end == q.end;
                                                });
            if (sameAsAbove) {
                // Stretches the rects of the last row down instead of adding new ones: [0, 10) in
                // rows 0 to 4 and again in 5 to 9 becomes the single rect (0, 0, 9, 9).
                for (size_t k = previousStart; k < result.size(); k++)
                    result[k].bottom = bottom;
            } else {
                previousStart = result.size();
                for (const Span& span : combined)
                    result.push_back(clipping_rect{span.begin, top, span.end - 1, bottom});
                previous = combined;
            }
            previousBottom = bottom;
            havePrevious = true;
        }
        // The end is always past y, since finished bands were skipped and waiting ones start
        // further down, so the loop moves on each time.
        y = end;
    }
    // Stored only after the sweep, as other may refer to fRects and is read up to the last row.
    fRects = std::move(result);
    UpdateFrame();
}

void BRegion::UpdateFrame() {
    if (fRects.empty()) {
        fFrame = kEmptyFrame;
        return;
    }
    // Starts from a real rect, because the empty frame's zeros would distort the result: a region
    // from 50 to 60 would get a left edge of 0.
    fFrame = fRects.front();
    for (const clipping_rect& r : fRects) {
        fFrame.left = std::min(fFrame.left, r.left);
        fFrame.top = std::min(fFrame.top, r.top);
        fFrame.right = std::max(fFrame.right, r.right);
        fFrame.bottom = std::max(fFrame.bottom, r.bottom);
    }
}
