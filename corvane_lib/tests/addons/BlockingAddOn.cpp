// An add-on for the tests that never returns: it marks its start in
// $HOME/add-on-running and then waits for ever, as an add-on busy with a long
// job does.
#include <Entry.h>
#include <Message.h>
#include <OS.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void process_refs(entry_ref, BMessage*, void*) {
    if (const char* home = std::getenv("HOME"); home != nullptr) {
        if (FILE* file = std::fopen((std::string(home) + "/add-on-running").c_str(), "w"))
            std::fclose(file);
    }
    for (;;)
        snooze(1000000);
}
