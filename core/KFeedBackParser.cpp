/*
 * Takes K_FEEDBACK messages apart on the receiving side and calls one hook per action. The hooks
 * defined here do nothing, and static finders serve callers that want a single field without the
 * dispatch.
 */
#include <KFeedBackParser.h>

#include <EntryRef.h>
#include <KFeedBack.h>
#include <Message.h>

namespace {

const char* StringOrNull(const BMessage* message, const char* name) {
    const char* text = nullptr;
    // The text stays inside the message, so the pointer is valid only as long as the message is.
    if (message->FindString(name, 0, &text) != B_OK)
        return nullptr;
    return text;
}

// Sizes travel as int64; an int32 from an older sender is read as well.
int64 Size(const BMessage* message, const char* name) {
    int64 value = 0;
    // The wide form is tried first; a missing field, or one of another type, gives 0.
    if (message->FindInt64(name, 0, &value) == B_OK)
        return value;
    int32 narrow = 0;
    if (message->FindInt32(name, 0, &narrow) == B_OK)
        return narrow;
    return 0;
}

} // namespace

// With these empty bodies a report of a known kind is swallowed, yet ParseFeedBackMessage still
// returns true for it.
void KFeedBackParser::ReceiveInfo(const char*) {}
void KFeedBackParser::ReceiveLog(const char*) {}
void KFeedBackParser::ReceiveError(const char*) {}
void KFeedBackParser::AddJobs(int32) {}
void KFeedBackParser::PrepareJob(const char*, int64) {}
void KFeedBackParser::JobProgress(int64) {}
void KFeedBackParser::JobDone() {}
void KFeedBackParser::AttributesLost(const entry_ref*, const entry_ref*, const char*) {}

bool KFeedBackParser::ParseFeedBackMessage(BMessage* message) {
    // False means the message was not handled, either because it is no feedback or because its
    // action is unknown, so a caller can pass it on.
    if (message == nullptr || message->what != K_FEEDBACK)
        return false;
    switch (FindAction(message)) {
    case K_FEEDBACK_INFO:
        ReceiveInfo(StringOrNull(message, "info"));
        return true;
    case K_FEEDBACK_LOG:
        ReceiveLog(StringOrNull(message, "log"));
        return true;
    case K_FEEDBACK_ERROR:
        ReceiveError(StringOrNull(message, "info"));
        return true;
    case K_FEEDBACK_PROGRESS:
        JobProgress(Size(message, "offset"));
        return true;
    case K_FEEDBACK_PREPARE_JOB:
        PrepareJob(StringOrNull(message, "name_of_job"), Size(message, "size_of_job"));
        return true;
    case K_FEEDBACK_ADD_JOBS:
        AddJobs(message->GetInt32("job_count", 0));
        return true;
    case K_FEEDBACK_JOB_DONE:
        // A failure count in the message is not handed over; a receiver that needs it must read it
        // from the message itself.
        JobDone();
        return true;
    case K_FEEDBACK_ATTRIBUTES_LOST: {
        entry_ref source;
        entry_ref target;
        const bool hasSource = message->FindRef("source", &source) == B_OK;
        const bool hasTarget = message->FindRef("target", &target) == B_OK;
        // A ref that is missing arrives as null. The refs are locals here, so a hook has to copy
        // what it wants to keep.
        AttributesLost(hasSource ? &source : nullptr, hasTarget ? &target : nullptr,
                       StringOrNull(message, "info"));
        return true;
    }
    default:
        return false;
    }
}

int32 KFeedBackParser::FindAction(const BMessage* message) {
    // A message without an action gives 0, the same as a null one.
    return message != nullptr ? message->GetInt32("action", 0) : 0;
}

status_t KFeedBackParser::FindInfo(const BMessage* message, const char** text) {
    if (message == nullptr || text == nullptr)
        return B_BAD_VALUE;
    // The action is not checked, so this finds the text of any message with an "info" field.
    return message->FindString("info", text);
}

status_t KFeedBackParser::FindError(const BMessage* message, const char** text) {
    // Errors keep their text in "info" too, as KFeedBack::SendError writes it.
    return FindInfo(message, text);
}

status_t KFeedBackParser::FindLog(const BMessage* message, const char** line) {
    if (message == nullptr || line == nullptr)
        return B_BAD_VALUE;
    return message->FindString("log", line);
}
