// RecordingStarters: drop starters for tests that record what a drop
// started instead of opening windows.
//
// Installed for the object's life; the previous starters come back when it
// goes. The starters run on the dropping thread, so the record is locked.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "KDropStarters.h"

class RecordingStarters {
public:
    struct Started {
        std::string starter = {};            // "move", "copy", "launch"; "" for nothing
        std::vector<std::string> names = {}; // the names of the refs handed on
        std::string target = {};             // the folder's or the application's name
        std::vector<entry_ref> refs = {};
        int32 count = 0; // how many starts there were
    };

    RecordingStarters();
    ~RecordingStarters();
    RecordingStarters(const RecordingStarters&) = delete;
    RecordingStarters& operator=(const RecordingStarters&) = delete;

    // The last start.
    Started Last() const;

private:
    status_t Record(const char* starter, const BMessage& refs, const char* target);

    mutable std::mutex fLock;
    Started fLast;
    KDropStarters::Starter fMove;
    KDropStarters::Starter fCopy;
    KDropStarters::Launcher fLaunch;
};
