// Byte-order conversion for the platform's binary formats.
//
// The conversions are inline functions under the platform's names: usable
// wherever the names were macros, and they check their argument types.
#pragma once

#include <SupportDefs.h>

#include <bit>

// Macros, not constants, so that `#if B_HOST_IS_LENDIAN` works as well.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define B_HOST_IS_LENDIAN 1
// Both macros exist on either kind of host, one as 1 and the other as 0, so test their value:
// `#ifdef B_HOST_IS_BENDIAN` holds on a little-endian host too.
#define B_HOST_IS_BENDIAN 0
#else
#define B_HOST_IS_LENDIAN 0
#define B_HOST_IS_BENDIAN 1
#endif

// Swaps unconditionally, whatever the host: 0x1234 becomes 0x3412. A signed argument arrives as
// its unsigned bits, so -2 (0xFFFE) gives 0xFEFF, and the caller casts back to get a signed value.
constexpr uint16 B_SWAP_INT16(uint16 value) {
    return __builtin_bswap16(value);
}
constexpr uint32 B_SWAP_INT32(uint32 value) {
    return __builtin_bswap32(value);
}
constexpr uint64 B_SWAP_INT64(uint64 value) {
    return __builtin_bswap64(value);
}
// Reorders the bit pattern, not the number: 1.0f is 0x3F800000 and comes back as the float with
// bits 0x0000803F. Such a result is only good for storing or swapping back, not for arithmetic.
inline float B_SWAP_FLOAT(float value) {
    return std::bit_cast<float>(B_SWAP_INT32(std::bit_cast<uint32>(value)));
}
inline double B_SWAP_DOUBLE(double value) {
    return std::bit_cast<double>(B_SWAP_INT64(std::bit_cast<uint64>(value)));
}

// Host <-> little endian.
constexpr uint16 B_HOST_TO_LENDIAN_INT16(uint16 v) {
    return B_HOST_IS_LENDIAN ? v : B_SWAP_INT16(v);
}
constexpr uint32 B_HOST_TO_LENDIAN_INT32(uint32 v) {
    return B_HOST_IS_LENDIAN ? v : B_SWAP_INT32(v);
}
constexpr uint64 B_HOST_TO_LENDIAN_INT64(uint64 v) {
    return B_HOST_IS_LENDIAN ? v : B_SWAP_INT64(v);
}
constexpr uint16 B_LENDIAN_TO_HOST_INT16(uint16 v) {
    // Swapping twice restores the value, so both directions are the same operation and the to-host
    // calls simply forward to the from-host ones.
    return B_HOST_TO_LENDIAN_INT16(v);
}
constexpr uint32 B_LENDIAN_TO_HOST_INT32(uint32 v) {
    return B_HOST_TO_LENDIAN_INT32(v);
}
constexpr uint64 B_LENDIAN_TO_HOST_INT64(uint64 v) {
    return B_HOST_TO_LENDIAN_INT64(v);
}
inline float B_HOST_TO_LENDIAN_FLOAT(float v) {
    return B_HOST_IS_LENDIAN ? v : B_SWAP_FLOAT(v);
}
inline double B_HOST_TO_LENDIAN_DOUBLE(double v) {
    return B_HOST_IS_LENDIAN ? v : B_SWAP_DOUBLE(v);
}
inline float B_LENDIAN_TO_HOST_FLOAT(float v) {
    return B_HOST_TO_LENDIAN_FLOAT(v);
}
inline double B_LENDIAN_TO_HOST_DOUBLE(double v) {
    return B_HOST_TO_LENDIAN_DOUBLE(v);
}

// Host <-> big endian.
constexpr uint16 B_HOST_TO_BENDIAN_INT16(uint16 v) {
    // On a little-endian host 0x1234 becomes 0x3412, which lies in memory as the bytes 12 34, the
    // big-endian order. A big-endian host returns the value unchanged.
    return B_HOST_IS_BENDIAN ? v : B_SWAP_INT16(v);
}
constexpr uint32 B_HOST_TO_BENDIAN_INT32(uint32 v) {
    return B_HOST_IS_BENDIAN ? v : B_SWAP_INT32(v);
}
constexpr uint64 B_HOST_TO_BENDIAN_INT64(uint64 v) {
    return B_HOST_IS_BENDIAN ? v : B_SWAP_INT64(v);
}
constexpr uint16 B_BENDIAN_TO_HOST_INT16(uint16 v) {
    return B_HOST_TO_BENDIAN_INT16(v);
}
constexpr uint32 B_BENDIAN_TO_HOST_INT32(uint32 v) {
    return B_HOST_TO_BENDIAN_INT32(v);
}
constexpr uint64 B_BENDIAN_TO_HOST_INT64(uint64 v) {
    return B_HOST_TO_BENDIAN_INT64(v);
}
inline float B_HOST_TO_BENDIAN_FLOAT(float v) {
    return B_HOST_IS_BENDIAN ? v : B_SWAP_FLOAT(v);
}
inline double B_HOST_TO_BENDIAN_DOUBLE(double v) {
    return B_HOST_IS_BENDIAN ? v : B_SWAP_DOUBLE(v);
}
inline float B_BENDIAN_TO_HOST_FLOAT(float v) {
    return B_HOST_TO_BENDIAN_FLOAT(v);
}
inline double B_BENDIAN_TO_HOST_DOUBLE(double v) {
    return B_HOST_TO_BENDIAN_DOUBLE(v);
}
