// BMallocIO and BMemoryIO: growth, holes, seeking, bounds and read-only use.

#include <DataIO.h>

#include <Errors.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Drives the two in-memory streams through writes, reads and seeks, comparing both the returned
// counts and the bytes left in the buffer. BMallocIO grows to fit what is written, while BMemoryIO
// stays inside a block the caller owns. Positions carry over from one call to the next, so the
// order of calls within a test matters.
TEST(MallocIOTest, GrowsAcrossBlocks) {
    BMallocIO io;
    // A small block makes the 500 short writes cross many block boundaries.
    io.SetBlockSize(16);
    std::string expected;
    for (int i = 0; i < 500; i++) {
        const std::string chunk = "chunk" + std::to_string(i) + ";";
        ASSERT_EQ(io.Write(chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        expected += chunk;
    }
    ASSERT_EQ(io.BufferLength(), expected.size());
    EXPECT_EQ(std::memcmp(io.Buffer(), expected.data(), expected.size()), 0);
    EXPECT_EQ(io.Position(), static_cast<off_t>(expected.size()));
    off_t size = 0;
    ASSERT_EQ(io.GetSize(&size), B_OK);
    EXPECT_EQ(size, static_cast<off_t>(expected.size()));

    ASSERT_EQ(io.Seek(0, SEEK_SET), 0);
    std::vector<char> back(expected.size() + 10);
    EXPECT_EQ(io.Read(back.data(), back.size()), static_cast<ssize_t>(expected.size()));
    // The previous read stopped at the end, so this one answers 0 and not an error.
    EXPECT_EQ(io.Read(back.data(), back.size()), 0);
}

TEST(MallocIOTest, HolesSeeksAndSizes) {
    BMallocIO io;
    // Writing at 4 in an empty stream leaves bytes 0 to 3 as a hole, which must read as zeros.
    ASSERT_EQ(io.WriteAt(4, "xy", 2), 2);
    ASSERT_EQ(io.BufferLength(), 6u);
    const char expected[6] = {0, 0, 0, 0, 'x', 'y'};
    EXPECT_EQ(std::memcmp(io.Buffer(), expected, 6), 0);

    struct SeekRow {
        off_t position;
        uint32 mode;
        off_t expected;
    };
    // The rows run in order on one stream of 6 bytes: 2, then 2 + 1 = 3, then 6 - 1 = 5. From
    // there -10 would land before the start and is refused, but 100, past the end, is allowed.
    const SeekRow rows[] = {
        {2, SEEK_SET, 2},     {1, SEEK_CUR, 3},     {-1, SEEK_END, 5}, {-10, SEEK_CUR, B_BAD_VALUE},
        {0, 99, B_BAD_VALUE}, {100, SEEK_SET, 100},
    };
    for (const SeekRow& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(io.Seek(row.position, row.mode), row.expected);
    }
    char byte;
    // The position is still 100, past the end, so there is nothing to read.
    EXPECT_EQ(io.Read(&byte, 1), 0);
    EXPECT_EQ(io.ReadAt(-1, &byte, 1), B_BAD_VALUE);
    EXPECT_EQ(io.WriteAt(0, nullptr, 1), B_BAD_VALUE);

    ASSERT_EQ(io.SetSize(2), B_OK);
    EXPECT_EQ(io.BufferLength(), 2u);
    ASSERT_EQ(io.SetSize(8), B_OK);
    EXPECT_EQ(static_cast<const char*>(io.Buffer())[7], 0);
    EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
    ASSERT_EQ(io.SetSize(0), B_OK);
    EXPECT_EQ(io.BufferLength(), 0u);
}

TEST(MemoryIOTest, StaysWithinTheBuffer) {
    char buffer[8] = {};
    BMemoryIO io(buffer, sizeof buffer);
    EXPECT_EQ(io.Write("abcdef", 6), 6);
    // Only 2 of the 8 bytes are left, so the write is cut to "gh"; the next one finds no room at
    // all.
    EXPECT_EQ(io.Write("ghij", 4), 2);
    EXPECT_EQ(io.Write("k", 1), B_DEVICE_FULL);
    EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 8), 0);
    char back[4] = {};
    EXPECT_EQ(io.ReadAt(6, back, 4), 2);
    EXPECT_EQ(io.SetSize(9), B_BAD_VALUE);
    EXPECT_EQ(io.SetSize(4), B_OK);
    EXPECT_EQ(io.ReadAt(0, back, 4), 4);
    // SetSize(4) moved the end, so offset 4 is now the end although the buffer has 8 bytes.
    EXPECT_EQ(io.ReadAt(4, back, 4), 0);

    const char text[] = "read only";
    // The const pointer selects the read-only form, and the size of 9 leaves out the terminating
    // zero.
    BMemoryIO readOnly(static_cast<const void*>(text), sizeof text - 1);
    EXPECT_EQ(readOnly.Write("x", 1), B_NOT_ALLOWED);
    EXPECT_EQ(readOnly.SetSize(1), B_NOT_ALLOWED);
    char all[16] = {};
    size_t done = 0;
    EXPECT_EQ(readOnly.ReadExactly(all, 9, &done), B_OK);
    EXPECT_STREQ(all, "read only");
    // The stream is at its end, so the first step moves 0 bytes: that is B_IO_ERROR with a count
    // of 0.
    EXPECT_EQ(readOnly.ReadExactly(all, 1, &done), B_IO_ERROR);
    EXPECT_EQ(done, 0u);
}
