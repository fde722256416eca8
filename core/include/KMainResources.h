// The program's resources handle, from which icons and pictures load by name.
//
// main_resources is constant-initialised and finds the running program's
// resources on first use, so it is safe to reach from any static initialiser.
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>

#include <mutex>

class BResources;

class KMainResources {
public:
    constexpr KMainResources() = default;
    KMainResources(const KMainResources&) = delete;
    KMainResources& operator=(const KMainResources&) = delete;

    // Points the handle elsewhere (borrowed when set this way); NULL clears it.
    KMainResources& operator=(BResources* resources);

    BResources* Get();
    BResources* operator->() { return Get(); }
    operator BResources*() { return Get(); }

private:
    std::mutex fLock;
    BResources* fResources = nullptr; // borrowed, or kept for the run
    bool fResolved = false;
};

extern KMainResources main_resources;
// The file whose resources main_resources reads, once k_init_resources found one.
extern entry_ref main_resources_file_ref;

// Binds main_resources to the program of that signature: -1 when it is already
// set. Else the running application's resources when its signature matches,
// or the first loaded image whose file carries that signature; -1 with an
// empty set when none does.
status_t k_init_resources(const char* signature);
