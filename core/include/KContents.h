// KContents: the consumer that a folder listing feeds, one child at a time.
//
// Every listing (a pane's background job, the recursive copy) implements it;
// an entry's Explore calls Continue before each child and SendItem for it.
// Continue is the only way a consumer stops a listing early, so the entry
// asks it before every child rather than once per batch.
#pragma once

struct entry_ref;
class KPureEntry;

class KContents {
public:
    // Receives one child: its reference, and its entry when the volume has
    // one (borrowed for the call; NULL for local folders, whose consumer
    // makes its own entries from the reference).
    virtual void SendItem(entry_ref* ref, KPureEntry* entry) = 0;
    // False tells the listing to stop before the next child.
    virtual bool Continue() = 0;

protected:
    ~KContents() = default;
};
