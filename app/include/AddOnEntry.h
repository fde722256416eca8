// The browser as an add-on of another program built on the platform layer: a
// host loads libcorvane (load_add_on) and calls process_refs, which opens
// browser windows inside the host's process and returns once they are all
// gone. In this mode no VFS plug-in is registered or prepared, mounts are
// not watched, and the windows belong to no application of ours.
#pragma once

#include <Entry.h>

class BMessage;

// Opens one window per entry_ref of `refs`' "refs" (the last one's first; a
// file shows its folder, an unreadable reference is skipped), or one window
// on `dir` when `refs` has no such field, and blocks until every window it
// opened has closed and its thread has ended. `reserved` is not used. Returns
// at once, opening nothing, while an earlier call still runs, and inside the
// browser's own application, whose windows are its own business.
extern "C" void process_refs(entry_ref dir, BMessage* refs, void* reserved);
