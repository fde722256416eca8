// The check a move across file systems makes before it removes a source:
// the copy must be the same tree as the source (kinds, sizes, bytes, link
// texts and, unless the user agreed to lose them, attributes).
#pragma once

#include <string>

namespace move_check {

// True when the entry at copy matches the one at source (links are compared,
// never followed); otherwise why holds the first difference.
bool SameTree(const std::string& source, const std::string& copy, bool attributes,
              std::string* why);

} // namespace move_check
