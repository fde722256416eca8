// Atomics, clocks, snooze, click speed and the errno mapping.

#include <Errors.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

// One atomic call with its expected results. `apply` runs the call on a cell that holds `start`
// and passes on what the call returned, to be compared with `answered`; `after` is what the cell
// must hold then. The cell is 64 bits wide so that calls of both widths fit one table.
struct AtomicCase {
    const char* name;
    int64 (*apply)(int64* value);
    int64 start;
    int64 answered;
    int64 after;
};

class AtomicTest : public ::testing::TestWithParam<AtomicCase> {};

// Checks the return value and the cell separately, since a call could change the cell correctly
// and still answer the new value instead of the old one.
TEST_P(AtomicTest, AnswersThePreviousValue) {
    const AtomicCase& row = GetParam();
    int64 value = row.start;
    EXPECT_EQ(row.apply(&value), row.answered);
    EXPECT_EQ(value, row.after);
}

// The 32-bit calls run on a 32-bit copy of the row's cell.
int64 on32(int64* cell, int32 (*operation)(int32*)) {
    // The start values of the 32-bit rows fit an int32, so the narrowing loses nothing. Writing
    // back extends the sign: "addNegative" turns 1 into -2, and the 64-bit cell reads -2 as well.
    int32 value = static_cast<int32>(*cell);
    const int32 answered = operation(&value);
    *cell = value;
    return answered;
}

// The 64-bit rows use bits above the lower 32, such as 1LL << 40, so an operation that truncated
// its value would fail them. The lambda at the end names each test after its row, so the names
// have to be unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Operations, AtomicTest,
    ::testing::Values(
        AtomicCase{
            "add",
            [](int64* c) { return on32(c, [](int32* value) { return atomic_add(value, 5); }); }, 10,
            10, 15},
        AtomicCase{
            "addNegative",
            [](int64* c) { return on32(c, [](int32* value) { return atomic_add(value, -3); }); }, 1,
            1, -2},
        AtomicCase{
            "and",
            [](int64* c) { return on32(c, [](int32* value) { return atomic_and(value, 0x0F); }); },
            0x3C, 0x3C, 0x0C},
        AtomicCase{
            "or",
            [](int64* c) { return on32(c, [](int32* value) { return atomic_or(value, 0x03); }); },
            0x10, 0x10, 0x13},
        AtomicCase{
            "set",
            [](int64* c) { return on32(c, [](int32* value) { return atomic_set(value, 99); }); }, 7,
            7, 99},
        AtomicCase{"testAndSetMatch",
                   [](int64* c) {
                       // The new value comes before the expected one: the cell holds the expected
                       // 7, so it becomes 5.
                       return on32(c,
                                   [](int32* value) { return atomic_test_and_set(value, 5, 7); });
                   },
                   7, 7, 5},
        AtomicCase{"testAndSetMiss",
                   [](int64* c) {
                       // The cell holds 7 and not the expected 8, so it stays 7; the answer is the
                       // value found there in either case.
                       return on32(c,
                                   [](int32* value) { return atomic_test_and_set(value, 5, 8); });
                   },
                   7, 7, 7},
        AtomicCase{"get",
                   [](int64* c) { return on32(c, [](int32* value) { return atomic_get(value); }); },
                   42, 42, 42},
        AtomicCase{"add64", [](int64* v) { return atomic_add64(v, 1LL << 40); }, 1, 1,
                   (1LL << 40) + 1},
        AtomicCase{"and64", [](int64* v) { return atomic_and64(v, 0xFF00000000LL); },
                   0xFFFF000000LL, 0xFFFF000000LL, 0xFF00000000LL},
        AtomicCase{"or64", [](int64* v) { return atomic_or64(v, 1LL << 50); }, 1, 1,
                   (1LL << 50) | 1},
        AtomicCase{"set64", [](int64* v) { return atomic_set64(v, -1); }, 3, 3, -1},
        AtomicCase{"testAndSet64Match",
                   [](int64* v) { return atomic_test_and_set64(v, 1LL << 33, 4); }, 4, 4,
                   1LL << 33},
        AtomicCase{"testAndSet64Miss", [](int64* v) { return atomic_test_and_set64(v, 9, 5); }, 4,
                   4, 4},
        AtomicCase{"get64", [](int64* v) { return atomic_get64(v); }, 1LL << 45, 1LL << 45,
                   1LL << 45}),
    [](const ::testing::TestParamInfo<AtomicCase>& info) { return std::string(info.param.name); });

// Times are in microseconds, so the first snooze lasts 20 ms. Only a lower bound is checked,
// because the scheduler may wake the thread later than asked.
TEST(TimeTest, ClocksAndSnooze) {
    const bigtime_t before = system_time();
    EXPECT_EQ(snooze(20000), B_OK);
    EXPECT_GE(system_time() - before, 20000);
    EXPECT_EQ(snooze(0), B_OK);
    EXPECT_EQ(snooze_until(system_time() + 5000, B_SYSTEM_TIMEBASE), B_OK);
    // The deadline is valid here; the unknown timebase is what gets refused.
    EXPECT_EQ(snooze_until(system_time(), 12345), B_BAD_VALUE);
    const bigtime_t realNow = real_time_clock_usecs();
    // One clock counts whole seconds and the other microseconds, and they are read one after the
    // other. The tolerance of two seconds covers the cut-off fraction and a second that turns
    // between the reads.
    EXPECT_NEAR(static_cast<double>(real_time_clock()), static_cast<double>(realNow / 1000000),
                2.0);
}

// Expects the interval to be 500000 at the start and sets it back at the end, since the setting
// outlives the test. A new check that changes it belongs before that last call.
TEST(TimeTest, ClickSpeed) {
    bigtime_t interval = 0;
    ASSERT_EQ(get_click_speed(&interval), B_OK);
    EXPECT_EQ(interval, 500000);
    EXPECT_EQ(set_click_speed(250000), B_OK);
    ASSERT_EQ(get_click_speed(&interval), B_OK);
    EXPECT_EQ(interval, 250000);
    EXPECT_EQ(set_click_speed(0), B_BAD_VALUE);
    EXPECT_EQ(get_click_speed(nullptr), B_BAD_VALUE);
    EXPECT_EQ(set_click_speed(500000), B_OK);
}

// The way back is a column of its own because several errno values share one status: EPERM becomes
// B_PERMISSION_DENIED, which answers EACCES.
struct ErrnoCase {
    int error;
    status_t status;
    int back; // what errno_from_status answers for `status`
};

class ErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

// Each row is checked in both directions, and its status must have a text too.
TEST_P(ErrnoTest, MapsBothWays) {
    const ErrnoCase& row = GetParam();
    EXPECT_EQ(status_from_errno(row.error), row.status);
    EXPECT_EQ(errno_from_status(row.status), row.back);
    EXPECT_STRNE(strerror_status(row.status), "");
}

// Three rows do not return to the errno they began with: EPERM comes back as EACCES, ENODATA as
// ENOENT and ENFILE as EMFILE. The last three rows have no status name of their own and travel as
// B_FROM_POSIX_ERROR, which keeps the number so that it comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoTest,
    ::testing::Values(
        ErrnoCase{0, B_OK, 0}, ErrnoCase{ENOMEM, B_NO_MEMORY, ENOMEM},
        ErrnoCase{EIO, B_IO_ERROR, EIO}, ErrnoCase{EACCES, B_PERMISSION_DENIED, EACCES},
        ErrnoCase{EPERM, B_PERMISSION_DENIED, EACCES}, ErrnoCase{EINVAL, B_BAD_VALUE, EINVAL},
        ErrnoCase{ETIMEDOUT, B_TIMED_OUT, ETIMEDOUT}, ErrnoCase{EINTR, B_INTERRUPTED, EINTR},
        ErrnoCase{EAGAIN, B_WOULD_BLOCK, EAGAIN}, ErrnoCase{ECANCELED, B_CANCELED, ECANCELED},
        ErrnoCase{EBUSY, B_BUSY, EBUSY}, ErrnoCase{ENOENT, B_ENTRY_NOT_FOUND, ENOENT},
        ErrnoCase{ENODATA, B_ENTRY_NOT_FOUND, ENOENT}, ErrnoCase{EEXIST, B_FILE_EXISTS, EEXIST},
        ErrnoCase{ENAMETOOLONG, B_NAME_TOO_LONG, ENAMETOOLONG},
        ErrnoCase{ENOTDIR, B_NOT_A_DIRECTORY, ENOTDIR},
        ErrnoCase{ENOTEMPTY, B_DIRECTORY_NOT_EMPTY, ENOTEMPTY},
        ErrnoCase{ENOSPC, B_DEVICE_FULL, ENOSPC}, ErrnoCase{EROFS, B_READ_ONLY_DEVICE, EROFS},
        ErrnoCase{EISDIR, B_IS_A_DIRECTORY, EISDIR}, ErrnoCase{EMFILE, B_NO_MORE_FDS, EMFILE},
        ErrnoCase{ENFILE, B_NO_MORE_FDS, EMFILE}, ErrnoCase{EXDEV, B_CROSS_DEVICE_LINK, EXDEV},
        ErrnoCase{ELOOP, B_LINK_LIMIT, ELOOP}, ErrnoCase{EPIPE, B_BUSTED_PIPE, EPIPE},
        ErrnoCase{ENOTSUP, B_NOT_SUPPORTED, ENOTSUP},
        // E2BIG stays distinct: storage tells "value too large" by it.
        ErrnoCase{E2BIG, B_FROM_POSIX_ERROR(E2BIG), E2BIG},
        ErrnoCase{ERANGE, B_FROM_POSIX_ERROR(ERANGE), ERANGE},
        ErrnoCase{ENOTCONN, B_FROM_POSIX_ERROR(ENOTCONN), ENOTCONN}));

TEST(ErrorsTest, UnknownCodesAndTexts) {
    // A status without an errno counterpart falls back to EIO, while B_FILE_NOT_FOUND shares
    // ENOENT with B_ENTRY_NOT_FOUND.
    EXPECT_EQ(errno_from_status(B_ERROR), EIO);
    EXPECT_EQ(errno_from_status(B_BAD_SEM_ID), EIO);
    EXPECT_EQ(errno_from_status(B_FILE_NOT_FOUND), ENOENT);
    EXPECT_EQ(status_from_errno(-4), B_ERROR);
    EXPECT_STREQ(strerror_status(B_OK), "No error");
    // strerrordesc_np is the glibc call that gives the untranslated description, so the comparison
    // does not depend on the locale.
    EXPECT_STREQ(strerror_status(B_FROM_POSIX_ERROR(E2BIG)), strerrordesc_np(E2BIG));
    EXPECT_STREQ(strerror_status(12345), "Unknown error");
    EXPECT_STRNE(strerror_status(B_ENTRY_NOT_FOUND), strerror_status(B_PERMISSION_DENIED));
}

TEST(DebuggerDeathTest, AbortsWithTheMessage) {
    // In this style GoogleTest starts the test program anew for the dying child instead of only
    // forking, so threads running in this process cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is matched as a pattern against what the child wrote to stderr before it died.
    EXPECT_DEATH(debugger("the list must not be NULL"), "the list must not be NULL");
}
