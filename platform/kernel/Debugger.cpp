// The platform's debugger call: a programming error ends the program loudly.

#include <OS.h>

#include <cstdio>
#include <cstdlib>

void debugger(const char* message) {
    thread_info info;
    const char* thread = get_thread_info(find_thread(nullptr), &info) == B_OK ? info.name : "?";
    std::fprintf(stderr, "debugger() called in thread \"%s\": %s\n", thread,
                 message != nullptr ? message : "(no message)");
    std::fflush(stderr);
    std::abort();
}
