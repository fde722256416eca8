// An add-on for the tests: writes what process_refs got (the folder, each
// ref's path, the reserved pointer) to the file $CORVANE_PROBE_RECORD, else
// $HOME/add-on-record, whole or not at all (written aside, then renamed).
#include <Entry.h>
#include <Message.h>
#include <Path.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void process_refs(entry_ref folder, BMessage* refs, void* reserved) {
    const char* chosen = std::getenv("CORVANE_PROBE_RECORD");
    const char* home = std::getenv("HOME");
    if (chosen == nullptr && home == nullptr)
        return;
    const std::string record = chosen != nullptr ? chosen : std::string(home) + "/add-on-record";
    std::string text = std::string("folder ") + BPath(&folder).Path() + "\n";
    entry_ref ref;
    for (int32 i = 0; refs != nullptr && refs->FindRef("refs", i, &ref) == B_OK; i++)
        text += std::string("ref ") + BPath(&ref).Path() + "\n";
    char pointer[32];
    std::snprintf(pointer, sizeof(pointer), "%p", reserved);
    text += std::string("reserved ") + pointer + "\n";
    const std::string aside = record + ".part";
    if (FILE* file = std::fopen(aside.c_str(), "w"); file != nullptr) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
        std::rename(aside.c_str(), record.c_str());
    }
}
