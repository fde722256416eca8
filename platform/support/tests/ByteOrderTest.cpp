// Byte-order helpers: swaps and host/little/big conversions.

#include <ByteOrder.h>

#include <gtest/gtest.h>

#include <cstring>

// Checks the swap macros against fixed bit patterns, then stores one value in both byte orders and
// looks at its first byte in memory, which gives the same answer on any host. Floating-point swaps
// are checked by swapping twice.
TEST(ByteOrderTest, SwapsAndConversions) {
    EXPECT_EQ(B_SWAP_INT16(0x1234), 0x3412);
    EXPECT_EQ(B_SWAP_INT32(0x12345678u), 0x78563412u);
    EXPECT_EQ(B_SWAP_INT64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(B_SWAP_FLOAT(B_SWAP_FLOAT(1.5f)), 1.5f);
    EXPECT_EQ(B_SWAP_DOUBLE(B_SWAP_DOUBLE(-2.25)), -2.25);

    const uint32 value = 0x11223344u;
    const uint32 little = B_HOST_TO_LENDIAN_INT32(value);
    const uint32 big = B_HOST_TO_BENDIAN_INT32(value);
    unsigned char bytes[4];
    std::memcpy(bytes, &little, 4);
    // In little-endian storage the lowest byte of 0x11223344, 0x44, comes first.
    EXPECT_EQ(bytes[0], 0x44);
    std::memcpy(bytes, &big, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(B_LENDIAN_TO_HOST_INT32(little), value);
    EXPECT_EQ(B_BENDIAN_TO_HOST_INT32(big), value);
    EXPECT_EQ(B_BENDIAN_TO_HOST_INT64(B_HOST_TO_BENDIAN_INT64(42)), 42u);
    EXPECT_EQ(B_LENDIAN_TO_HOST_DOUBLE(B_HOST_TO_LENDIAN_DOUBLE(3.5)), 3.5);
#if B_HOST_IS_LENDIAN
    EXPECT_EQ(little, value);
#else
    EXPECT_EQ(big, value);
#endif
    EXPECT_NE(B_HOST_IS_LENDIAN, B_HOST_IS_BENDIAN);
}
