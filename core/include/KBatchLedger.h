// KBatchLedger: who owns the rows of a batch posted without waiting.
//
// A listing job posts its last batch of rows by pointer and does not wait. If
// the view goes before its looper reads the message, the looper drops it
// unread and nobody would free the rows. So the job records the batch here
// before posting it, and whoever takes the record first owns the rows: the
// view when it reads the batch (Take), the job when the post fails (Take),
// or the view when it is destroyed with batches still on their way
// (DropFor, which hands back every row posted to it and not yet read).
#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

#include <vector>

class BMessage;

class KBatchLedger {
public:
    // Records the rows ("items") of batch for target and marks the batch
    // with its record's int64 "ledger" id.
    static void Record(const BMessenger& target, BMessage* batch);
    // True when the batch's rows now belong to the caller: a batch with no
    // record (sent while its sender waits) or one whose record was still
    // open. False once DropFor or another Take has taken them.
    static bool Take(const BMessage* batch);
    // The rows of every open record for target, closed; the caller frees
    // them. Called by a view as it goes, as its unread batches die unread.
    static std::vector<void*> DropFor(const BMessenger& target);
};
