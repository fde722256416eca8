// Whole reads and writes of the small files the kit keeps (MIME records,
// recent lists, overflow values) or reads (desktop entries).
//
// A read opens without blocking and takes only a regular file, so a FIFO or
// device left in a file's place is refused instead of waited on, and it never
// loads more than the caller's limit.
#pragma once

#include <SupportDefs.h>

#include <string>

struct stat;

namespace BPrivate {

// The contents of the regular file at path, when it holds at most limit
// bytes. B_ENTRY_NOT_FOUND when there is none; B_BAD_DATA for another kind of
// file, one larger than limit, or one that ends before its size. info (when
// given) gets the status of the very file read, so a check of its owner or
// mode cannot be about another file put in its place.
status_t read_small_file(const std::string& path, size_t limit, std::string* contents,
                         struct stat* info = nullptr);

// Writes all of data, through interruptions and short writes.
status_t write_fully(int fd, const void* data, size_t length);

} // namespace BPrivate
