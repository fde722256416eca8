// KFeedBackParser: the receiving side of K_FEEDBACK reports, as seven hooks.
//
// A window mixes it in and calls ParseFeedBackMessage first in its
// MessageReceived; a missing field reaches the hook as NULL or 0.
#pragma once

#include <SupportDefs.h>

class BMessage;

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
