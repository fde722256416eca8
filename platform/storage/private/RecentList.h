// RecentList: a short list of recently used paths, kept in a settings file.
//
// The file is a flattened BMessage of parallel "path" and "app" strings,
// newest first, rewritten atomically (temporary file and rename). A path that
// is added again moves to the front; the list never grows past its limit.
// Paths are stored rather than refs, since refs do not outlive the run.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <utility>
#include <vector>

namespace BPrivate {

class RecentList {
public:
    struct Item {
        std::string path;
        std::string app; // signature of the application, may be empty
    };

    RecentList(const char* leafName, size_t limit);

    // A failed save is said on standard error (once until a save succeeds).
    status_t Add(const std::string& path, const char* appSignature);
    // Newest first; an unreadable or damaged file gives an empty list.
    std::vector<Item> Items() const;

private:
    status_t FilePath(std::string* path, bool create) const;
    status_t AddLocked(const std::string& path, const char* appSignature);

    std::string fLeafName;
    size_t fLimit;
    bool fFailureTold = false; // under the lists' lock
};

} // namespace BPrivate
