// Cursor records: parsing and validation, BCursor, and the cursor the
// server shows.
#include <Application.h>
#include <Cursor.h>
#include <Message.h>

#include <CursorRecord.h>
#include <DisplayServer.h>
#include <ServerCore.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

using BPrivate::CursorRecord;

namespace {

// Builds a 68-byte record: four header bytes, 32 image bytes from offset 4 and 32 mask bytes from
// offset 36. Each of the 16 rows takes two bytes with the highest bit leftmost, so 0xc0 covers x 0
// and 1, and the last bit of byte 67 is pixel (15, 15).
std::array<uint8, 68> record(uint8 size, uint8 depth, uint8 hotRow, uint8 hotColumn) {
    std::array<uint8, 68> data{};
    data[0] = size;
    data[1] = depth;
    data[2] = hotRow;
    data[3] = hotColumn;
    data[4] = 0x80;       // image: top-left pixel black
    data[36] = 0xc0;      // mask: two top-left pixels shown
    data[36 + 31] = 0x01; // mask: bottom-right pixel shown
    return data;
}

} // namespace

TEST(ServerCursor, RecordsAreCheckedBeforeUse) {
    struct Row {
        const char* name;
        std::array<uint8, 68> data;
        status_t status;
    };
    // The hot spot has to lie on the 16 by 16 image, so 15 is accepted and 16 refused. The other
    // bad rows each change one header byte, which shows that each check works alone.
    const std::vector<Row> rows = {
        {"valid", record(16, 1, 3, 5), B_OK},
        {"hot spot at the last pixel", record(16, 1, 15, 15), B_OK},
        {"size 32", record(32, 1, 0, 0), B_BAD_VALUE},
        {"two bits deep", record(16, 2, 0, 0), B_BAD_VALUE},
        {"hot row outside", record(16, 1, 16, 0), B_BAD_VALUE},
        {"hot column outside", record(16, 1, 0, 200), B_BAD_VALUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CursorRecord parsed;
        // The parser and BCursor must agree on the status, and the cursor offers data only when
        // the record was accepted.
        EXPECT_EQ(CursorRecord::Parse(row.data.data(), &parsed), row.status);
        BCursor cursor(row.data.data());
        EXPECT_EQ(cursor.InitCheck(), row.status);
        EXPECT_EQ(cursor.Data() != nullptr, row.status == B_OK);
    }
    EXPECT_EQ(CursorRecord::Parse(nullptr, nullptr), B_BAD_VALUE);
}

TEST(ServerCursor, BitsHotSpotAndKindsAreRead) {
    const auto data = record(16, 1, 3, 5);
    CursorRecord parsed;
    ASSERT_EQ(CursorRecord::Parse(data.data(), &parsed), B_OK);
    EXPECT_EQ(parsed.kind, CursorRecord::kCustom);
    // The record stores the row before the column, so the bytes 3 and 5 become hotY 3 and hotX 5,
    // and BCursor reports them as the point (5, 3).
    EXPECT_EQ(parsed.hotY, 3);
    EXPECT_EQ(parsed.hotX, 5);
    EXPECT_TRUE(parsed.IsOpaque(0, 0));
    EXPECT_TRUE(parsed.IsBlack(0, 0));
    EXPECT_TRUE(parsed.IsOpaque(1, 0));
    // Pixel (1, 0) is set in the mask but not in the image, so it is shown without being black.
    EXPECT_FALSE(parsed.IsBlack(1, 0));
    EXPECT_FALSE(parsed.IsOpaque(2, 0));
    EXPECT_TRUE(parsed.IsOpaque(15, 15));
    EXPECT_FALSE(parsed.IsOpaque(14, 15));
    EXPECT_EQ(BCursor(data.data()).HotSpot(), BPoint(5, 3));

    // The built-in cursor constants go through the same Parse call and are told apart by kind
    // alone; the hand counts as the default.
    ASSERT_EQ(CursorRecord::Parse(B_HAND_CURSOR, &parsed), B_OK);
    EXPECT_EQ(parsed.kind, CursorRecord::kDefault);
    ASSERT_EQ(CursorRecord::Parse(B_I_BEAM_CURSOR, &parsed), B_OK);
    EXPECT_EQ(parsed.kind, CursorRecord::kIBeam);
    EXPECT_EQ(B_CURSOR_SYSTEM_DEFAULT->InitCheck(), B_OK);
    EXPECT_EQ(B_CURSOR_I_BEAM->InitCheck(), B_OK);
}

TEST(ServerCursor, ArchivesKeepTheRecord) {
    const auto data = record(16, 1, 2, 2);
    BCursor cursor(data.data());
    BMessage archive;
    ASSERT_EQ(cursor.Archive(&archive), B_OK);
    // Instantiate hands over a new object, which the unique_ptr then owns.
    std::unique_ptr<BArchivable> back(BCursor::Instantiate(&archive));
    auto* restored = dynamic_cast<BCursor*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(*restored, cursor);

    BMessage broken;
    broken.AddString("class", "BCursor");
    // Ten bytes are too few for a record, so the length has to be refused even though the header
    // in them is valid.
    broken.AddData("_data", B_RAW_TYPE, data.data(), 10);
    EXPECT_EQ(BCursor::Instantiate(&broken), nullptr);
}

TEST(ServerCursor, TheApplicationCursorReachesTheServer) {
    auto& core = BPrivate::DisplayServer::Default().Core();
    const auto data = record(16, 1, 4, 6);
    set_cursor(data.data());
    CursorRecord shown = core.CurrentCursor();
    EXPECT_EQ(shown.kind, CursorRecord::kCustom);
    EXPECT_EQ(shown.hotX, 6);
    EXPECT_EQ(std::memcmp(shown.mask, data.data() + 36, 32), 0);

    BCursor::SetCurrent(B_CURSOR_I_BEAM);
    EXPECT_EQ(core.CurrentCursor().kind, CursorRecord::kIBeam);
    // A broken record changes nothing.
    const auto bad = record(8, 1, 0, 0);
    // Size 8 is refused, so the I-beam set just before must still be the current cursor.
    set_cursor(bad.data());
    EXPECT_EQ(core.CurrentCursor().kind, CursorRecord::kIBeam);
    // Null is not treated as a broken record: it asks for the default cursor.
    set_cursor(nullptr);
    EXPECT_EQ(core.CurrentCursor().kind, CursorRecord::kDefault);
}

TEST(ServerCursor, TheApplicationsCursorCallsReachTheServer) {
    auto& core = BPrivate::DisplayServer::Default().Core();
    // The constructor sets be_app, so the calls below need this object to be alive.
    BApplication app("application/x-vnd.test-cursor");
    const auto data = record(16, 1, 2, 3);
    be_app->SetCursor(data.data());
    EXPECT_EQ(core.CurrentCursor().kind, CursorRecord::kCustom);
    EXPECT_EQ(core.CurrentCursor().hotY, 2);
    be_app->SetCursor(B_CURSOR_I_BEAM);
    EXPECT_EQ(core.CurrentCursor().kind, CursorRecord::kIBeam);
    // The cast picks the overload for raw records, since a bare nullptr could also match the one
    // taking a BCursor pointer.
    be_app->SetCursor(static_cast<const void*>(nullptr));
    EXPECT_EQ(core.CurrentCursor().kind, CursorRecord::kDefault);
}
