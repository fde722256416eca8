// KFeedBackParser: the receiving side of K_FEEDBACK reports, as hooks.
//
// A window mixes it in and calls ParseFeedBackMessage first in its
// MessageReceived; a missing field reaches the hook as NULL or 0.
#pragma once

#include <SupportDefs.h>

class BMessage;
struct entry_ref;

class KFeedBackParser {
public:
    virtual ~KFeedBackParser() = default;

    virtual void ReceiveInfo(const char* text);
    virtual void ReceiveLog(const char* line);
    virtual void ReceiveError(const char* text);
    virtual void AddJobs(int32 count);
    virtual void PrepareJob(const char* name, int64 size);
    virtual void JobProgress(int64 bytes);
    virtual void JobDone();
    // A file was copied without some of its source's attributes; reason says
    // which and why.
    virtual void AttributesLost(const entry_ref* source, const entry_ref* target,
                                const char* reason);

    // True when the message was a K_FEEDBACK of one known action and its hook
    // ran; false (no hook) otherwise.
    bool ParseFeedBackMessage(BMessage* message);

    // The "action" (0 when absent).
    static int32 FindAction(const BMessage* message);
    // The string "info" (also the error text) or "log"; lookup statuses.
    static status_t FindInfo(const BMessage* message, const char** text);
    static status_t FindError(const BMessage* message, const char** text);
    static status_t FindLog(const BMessage* message, const char** line);
};
