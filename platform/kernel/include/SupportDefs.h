// Basic types of the platform layer.
//
// Device numbers and node numbers are signed: the system marks virtual volumes
// with negative device numbers and unlinked nodes with -1. Linux's own dev_t
// and ino_t are unsigned, so platform code never stores a device number in
// dev_t or a node number in ino_t: it uses int32 and int64 as below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef volatile int32 vint32;
typedef volatile int64 vint64;

typedef unsigned char uchar;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

// Device and node numbers as the platform sees them (see the note above).
typedef int32 device_t;
typedef int64 node_t;

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

constexpr status_t B_OK = 0;
