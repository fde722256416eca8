// The absolute path that a SetTo of BEntry, BNode, BFile or BDirectory names.
//
// Each overload checks its arguments as every one of those classes does:
// B_BAD_VALUE for a NULL argument or an empty path, the entry's or folder's
// own status when it is not set up. Only a path taken from a folder is
// cleaned here; a ref's path is left as the ref gives it, for the callers
// that open it as it is.
#pragma once

#include <SupportDefs.h>

#include <string>

class BDirectory;
class BEntry;
struct entry_ref;

namespace BPrivate {

status_t target_path(const entry_ref* ref, std::string* path);
status_t target_path(const BEntry* entry, std::string* path);
// A relative path is taken from the current folder; B_ENTRY_NOT_FOUND when
// that cannot be read.
status_t target_path(const char* path, std::string* absolute);
// A relative path is taken from dir.
status_t target_path(const BDirectory* dir, const char* path, std::string* absolute);

} // namespace BPrivate
