// AnsweringFolder: a folder of the tests' scripted virtual volume that
// answers every drop with fixed actions (an FTP folder answers 2: copies
// only), for tests of what a drop or a paste does there.
#pragma once

#include <vector>

#include "CopyFixture.h"

class AnsweringFolder : public copy_test::ScriptedEntry {
public:
    // A folder of the scripted volume with node `id`, named "remote".
    AnsweringFolder(int64 id, std::vector<int32> answers);

    status_t CanAcceptEntry(KPureEntry* source, BMessage* reply) override;

    // The scripted volume's device (mounting it on first use).
    static int32 Device();

private:
    std::vector<int32> fAnswers;
};
