// KFunJob: a job that runs one plain function and answers its result.
#pragma once

#include <Errors.h>
#include <KJob.h>

class KFunJob : public KJob {
public:
    explicit KFunJob(int32 (*function)());
    int32 Start() override;

private:
    int32 (*fFunction)();
};
