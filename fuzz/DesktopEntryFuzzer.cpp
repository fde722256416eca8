// Desktop entries come from any application folder: parsing, Exec splitting
// and field-code expansion must never crash or run past their input.
#include "DesktopEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BPrivate::DesktopEntry entry;
    if (entry.Parse(reinterpret_cast<const char*>(data), size) != B_OK)
        return 0;
    entry.path = "/tmp/fuzz.desktop";
    std::vector<std::string> args;
    BPrivate::DesktopEntry::SplitExec(entry.exec, &args);
    std::vector<std::vector<std::string>> commands;
    entry.BuildCommands({"/tmp/a file", "/tmp/b"}, &commands);
    entry.BuildCommands({}, &commands);
    BPrivate::DesktopEntry::SignatureForId(entry.name);
    return 0;
}
