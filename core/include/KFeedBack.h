// KFeedBack: the sending side of progress reports from a worker thread.
//
// A messenger aimed at a window (or a handler that relays); every send is
// asynchronous (no reply handler, no reply wait) and answers the send status,
// which callers may ignore. Sizes and offsets are 64-bit.
#pragma once

#include <Messenger.h>

#include <SupportDefs.h>

class BHandler;
class KAttributeLoss;

// The message of every report; its int32 "action" is one of the values below.
enum : uint32 { K_FEEDBACK = 'kFbk' };

enum : int32 {
    K_FEEDBACK_INFO = 1,         // string "info"
    K_FEEDBACK_LOG = 2,          // string "log"
    K_FEEDBACK_ERROR = 4,        // string "info"
    K_FEEDBACK_PROGRESS = 8,     // int64 "offset": bytes since the last report
    K_FEEDBACK_PREPARE_JOB = 16, // string "name_of_job", int64 "size_of_job"
    K_FEEDBACK_ADD_JOBS = 32,    // int32 "job_count"
    K_FEEDBACK_JOB_DONE = 64,    // no field
    K_FEEDBACK_CONNECTION = 128, // int32 "value": FTP connection state, 0 connected
    // The current job's file was copied without some of its source's
    // attributes: ref "source", ref "target", string "info" (why). Sent before
    // the job's job-done.
    K_FEEDBACK_ATTRIBUTES_LOST = 256,
};

class KFeedBack : public BMessenger {
public:
    // Aimed nowhere: every send fails.
    KFeedBack();
    // Aimed at the handler in its looper (borrowed, not kept).
    explicit KFeedBack(const BHandler* handler);
    KFeedBack(const BMessenger& messenger);

    status_t SendInfo(const char* text) const;
    status_t SendLog(const char* line) const;
    status_t SendError(const char* text) const;
    status_t JobProgress(int64 bytes) const;
    status_t PrepareJob(const char* name, int64 size) const;
    status_t AddJobs(int32 count) const;
    status_t JobDone() const;
    status_t AttributesLost(const KAttributeLoss& loss) const;

private:
    status_t Send(BMessage* message) const;
};
