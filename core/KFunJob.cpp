/*
 * Wraps a plain function as a job; a null function yields B_BAD_VALUE.
 */
#include <KFunJob.h>

KFunJob::KFunJob(int32 (*function)()) : fFunction(function) {}

int32 KFunJob::Start() {
    return fFunction != nullptr ? fFunction() : B_BAD_VALUE;
}
