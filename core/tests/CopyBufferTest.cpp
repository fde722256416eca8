// KBuffer sizing and hand-over, and the direction negotiation of two sides.

#include "CopyFixture.h"

#include <KBuffer.h>
#include <KDataAccess.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace copy_test;

namespace {

// A side with nothing behind it: only flags and a preferred size matter here.
class BareSide : public KDataAccess {
public:
    // The side has no entry behind it, so its size is unknown; the preferred size is passed
    // straight to the base class.
    BareSide(int32 flags, int64 preferred)
        : KDataAccess(static_cast<KPureEntry*>(nullptr), flags, preferred) {}
    using KDataAccess::Init;
    // This override would hide the base's Init that takes the other side, hence the using
    // declaration. The counter shows how often that one calls back here.
    status_t Init() override { return ++inits, B_OK; }
    status_t Open(off_t) override { return B_OK; }
    status_t Accept() override { return B_OK; }
    int32 Exchange(KBuffer*) override { return 0; }
    // Counted so that a test can see Abort arrive here.
    status_t Close() override { return ++closes, B_OK; }
    int inits = 0;
    int closes = 0;
};

struct CapacityRow {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int64 source;
    int64 target;
    int64 expected;
};

class BufferCapacity : public ::testing::TestWithParam<CapacityRow> {};

// Zero and negative preferences count as none, and 524288 applies when neither side has one.
// Otherwise the larger wins, whichever side it comes from: 131072 against 65536 gives 131072.
TEST_P(BufferCapacity, TakesTheLargerPreference) {
    const CapacityRow& row = GetParam();
    BareSide source(K_ACCESS_SOURCE, row.source);
    BareSide target(K_ACCESS_TARGET, row.target);
    KBuffer buffer(&source, &target);
    EXPECT_EQ(buffer.Capacity(), row.expected);
    if (row.expected > (int64(1) << 20))
        return; // the cap is the point; do not take a gigabyte
    ASSERT_EQ(buffer.Init(), B_OK);
    // A fresh buffer offers its whole capacity to the writer and nothing to the reader.
    EXPECT_EQ(buffer.WriterSize(), row.expected);
    EXPECT_EQ(buffer.ReaderSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, BufferCapacity,
                         ::testing::Values(CapacityRow{"NoPreference", 0, 0, 524288},
                                           CapacityRow{"NegativeMeansNone", -5, -1, 524288},
                                           CapacityRow{"TargetPrefers64K", 0, 65536, 65536},
                                           CapacityRow{"SourcePrefers64K", 65536, 0, 65536},
                                           CapacityRow{"LargerWins", 131072, 65536, 131072},
                                           CapacityRow{"HugeIsCapped", int64(1) << 40, 0,
                                                       KBuffer::kMaxCapacity}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Buffer, ShortConsumptionKeepsTheRestForTheNextCall) {
    KBuffer buffer(int64(16));
    ASSERT_EQ(buffer.Init(), B_OK);
    memcpy(buffer.WriterData(), "abcdefghij", 10);
    buffer.WriterUnlock(10);
    ASSERT_EQ(buffer.ReaderSize(), 10);

    // Consuming 4 of the 10 bytes leaves 6, and ReaderData then starts at the first byte not yet
    // consumed, the "e".
    buffer.ReaderUnlock(4);
    ASSERT_EQ(buffer.ReaderSize(), 6);
    EXPECT_EQ(std::string(static_cast<char*>(buffer.ReaderData()), 6), "efghij");

    buffer.ReaderUnlock(6);
    EXPECT_EQ(buffer.ReaderSize(), 0);
}

TEST(Buffer, UnlockWithNothingOrTooMuchEmptiesIt) {
    KBuffer buffer(int64(16));
    ASSERT_EQ(buffer.Init(), B_OK);
    buffer.WriterUnlock(8);
    // Zero does not mean "try again later": it drops all 8 pending bytes, so a consumer that wants
    // to keep them must not report 0.
    buffer.ReaderUnlock(0);
    EXPECT_EQ(buffer.ReaderSize(), 0);
    buffer.WriterUnlock(100); // more than the capacity: clamped
    EXPECT_EQ(buffer.ReaderSize(), 16);
    buffer.ReaderUnlock(1000);
    EXPECT_EQ(buffer.ReaderSize(), 0);
}

TEST(Buffer, NoMemoryBeforeInit) {
    // Missing sides are accepted; memory comes only with Init, so until then the writer is offered
    // no pointer and no room.
    KBuffer buffer(nullptr, nullptr);
    EXPECT_EQ(buffer.WriterData(), nullptr);
    EXPECT_EQ(buffer.WriterSize(), 0);
}

struct DirectionRow {
    const char* name;
    int32 self;
    int32 other;
    // The flags of self after it has met the other side.
    int32 expected;
};

class SideDirection : public ::testing::TestWithParam<DirectionRow> {};

// Self changes direction only when the other side carries 0x100, self does not, and both share a
// direction bit. So 0x40 against 0x140 becomes 0x80, while 0x40 against 0x180 stays. Unrelated
// bits survive the switch: 0xA0 becomes 0x60, keeping 0x20.
TEST_P(SideDirection, TakesTheComplementOfAnEitherSide) {
    const DirectionRow& row = GetParam();
    BareSide self(row.self, 0);
    BareSide other(row.other, 0);
    EXPECT_EQ(self.Init(&other), B_OK);
    EXPECT_EQ(self.Flags(), row.expected);
    EXPECT_EQ(self.Dual(), &other);
    // Meeting the other side also runs the side's own Init, exactly once.
    EXPECT_EQ(self.inits, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SideDirection,
    ::testing::Values(DirectionRow{"SourceAgainstEitherSource", 0x40, 0x140, 0x80},
                      DirectionRow{"TargetAgainstEitherTarget", 0x80 | 0x20, 0x180, 0x40 | 0x20},
                      DirectionRow{"DifferentDirectionsStay", 0x40, 0x180, 0x40},
                      DirectionRow{"OtherNotEither", 0x40, 0x40, 0x40},
                      DirectionRow{"BothEitherStay", 0x140, 0x140, 0x140}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataAccess, AbortClosesAndSizeIsUnknownWithoutEntry) {
    BareSide side(K_ACCESS_SOURCE, 0);
    EXPECT_EQ(side.Abort(), B_OK);
    EXPECT_EQ(side.closes, 1);
    EXPECT_EQ(side.Size(), -1);
    // One shared bit is enough for Check: the side is only a source, yet a mask of both directions
    // matches.
    EXPECT_TRUE(side.Check(K_ACCESS_SOURCE | K_ACCESS_TARGET));
    EXPECT_FALSE(side.Check(K_ACCESS_TARGET));
}

} // namespace
