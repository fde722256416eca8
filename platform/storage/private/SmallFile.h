// Whole reads and writes of the small files the kit keeps (MIME records,
// recent lists, overflow values) or reads (desktop entries).
//
// A read opens without blocking and takes only a regular file, so a FIFO or
// device left in a file's place is refused instead of waited on, and it never
// loads more than the caller's limit.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// The contents of the regular file at path, when it holds at most limit
// bytes. B_ENTRY_NOT_FOUND when there is none; B_BAD_DATA for another kind of
// file, one larger than limit, or one that ends before its size.
status_t read_small_file(const std::string& path, size_t limit, std::string* contents);

// Writes all of data, through interruptions and short writes.
status_t write_fully(int fd, const void* data, size_t length);

} // namespace BPrivate
