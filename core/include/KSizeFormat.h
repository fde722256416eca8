// Sizes as text: "1024 bytes", "3 K", "1.001 MB", "2 GB".
//
// Each step up needs more than 1024 of the unit below; the K value drops the
// remainder of its division by 1024 before it is printed with "%.4g".
#pragma once

#include <SupportDefs.h>

#include <cstddef>

// The long form: "3 K (3072 bytes) for 1 file". Writes at most bufferSize
// bytes with the NUL; answers the length written.
int32 strfsize(char* buffer, size_t bufferSize, off_t size, int32 files);
// The short form: "3 K".
int32 strfsizeshort(char* buffer, size_t bufferSize, off_t size);
