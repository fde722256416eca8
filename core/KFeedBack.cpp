/*
 * Packs the progress, errors and results of a job into K_FEEDBACK messages and sends them to the
 * messenger's target. Every report carries an "action" number that selects its kind, plus fields
 * whose names KFeedBackParser reads back, so both must change together.
 */
#include <KFeedBack.h>

#include <KAttributeLoss.h>
#include <Message.h>

KFeedBack::KFeedBack() = default;

KFeedBack::KFeedBack(const BHandler* handler) : BMessenger(handler) {}

KFeedBack::KFeedBack(const BMessenger& messenger) : BMessenger(messenger) {}

status_t KFeedBack::Send(BMessage* message) const {
    // No reply handler and no reply wait: a report never waits for the
    // window's handling.
    return SendMessage(message, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
}

namespace {

BMessage Report(int32 action) {
    BMessage message(K_FEEDBACK);
    message.AddInt32("action", action);
    return message;
}

} // namespace

status_t KFeedBack::SendInfo(const char* text) const {
    BMessage message = Report(K_FEEDBACK_INFO);
    // A null text is sent as an empty string, so the field is present and the parser passes on ""
    // where a missing field would give null.
    message.AddString("info", text != nullptr ? text : "");
    return Send(&message);
}

status_t KFeedBack::SendLog(const char* line) const {
    BMessage message = Report(K_FEEDBACK_LOG);
    message.AddString("log", line != nullptr ? line : "");
    return Send(&message);
}

status_t KFeedBack::SendError(const char* text) const {
    BMessage message = Report(K_FEEDBACK_ERROR);
    // Shares the "info" field with SendInfo; only the action tells the two apart.
    message.AddString("info", text != nullptr ? text : "");
    return Send(&message);
}

status_t KFeedBack::JobProgress(int64 bytes) const {
    BMessage message = Report(K_FEEDBACK_PROGRESS);
    // KCopyControl::MoveData passes the bytes of a single step here, not a position in the file,
    // so its receiver has to add them up.
    message.AddInt64("offset", bytes);
    return Send(&message);
}

status_t KFeedBack::PrepareJob(const char* name, int64 size) const {
    BMessage message = Report(K_FEEDBACK_PREPARE_JOB);
    message.AddString("name_of_job", name != nullptr ? name : "");
    message.AddInt64("size_of_job", size);
    return Send(&message);
}

status_t KFeedBack::AddJobs(int32 count) const {
    BMessage message = Report(K_FEEDBACK_ADD_JOBS);
    message.AddInt32("job_count", count);
    return Send(&message);
}

status_t KFeedBack::JobDone() const {
    // Carries no failure count; KCopyControl::Done builds its own message with the same action to
    // add one.
    BMessage message = Report(K_FEEDBACK_JOB_DONE);
    return Send(&message);
}

status_t KFeedBack::AttributesLost(const KAttributeLoss& loss) const {
    BMessage message = Report(K_FEEDBACK_ATTRIBUTES_LOST);
    message.AddRef("source", &loss.Source());
    message.AddRef("target", &loss.Target());
    message.AddString("info", loss.Reason().c_str());
    return Send(&message);
}
