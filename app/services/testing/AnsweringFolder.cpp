/*
 * Adds each configured answer to the reply as a further value of "actions" and returns B_OK
 * whatever the source; without answers the reply gains no field.
 */
#include "AnsweringFolder.h"

#include <Message.h>

AnsweringFolder::AnsweringFolder(int64 id, std::vector<int32> answers)
    : ScriptedEntry(Device(), id, "remote", true), fAnswers(std::move(answers)) {}

status_t AnsweringFolder::CanAcceptEntry(KPureEntry*, BMessage* reply) {
    for (int32 answer : fAnswers)
        reply->AddInt32("actions", answer);
    return B_OK;
}

int32 AnsweringFolder::Device() {
    return copy_test::ScriptedVolume::Get()->Device();
}
