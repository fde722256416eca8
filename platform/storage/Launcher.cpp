/*
 * Starts a program with posix_spawn, detached from the caller's standard input, signal settings
 * and, where the platform can, session. Once the child runs, its pid and the exit handler go to
 * ChildReaper. A hook set for testing takes the place of all this.
 */
#include "Launcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace BPrivate {

namespace {

std::mutex sHookLock;
Launcher::SpawnHook sHook; // guarded by sHookLock

// Owns both spawn objects. They count as one: ready is set only when both exist, and the
// destructor touches neither otherwise.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ready = false;

    SpawnSetup() {
        if (posix_spawn_file_actions_init(&actions) != 0)
            return;
        if (posix_spawnattr_init(&attributes) != 0) {
            // The destructor will skip this object, as ready is still false, so it is undone here.
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = true;
    }
    ~SpawnSetup() {
        if (ready) {
            posix_spawnattr_destroy(&attributes);
            posix_spawn_file_actions_destroy(&actions);
        }
    }
};

} // namespace

status_t Launcher::Spawn(const std::vector<std::string>& argv, team_id* team,
                         ChildReaper::ExitHandler ended) {
    if (argv.empty() || argv[0].empty())
        return B_BAD_VALUE;
    SpawnHook hook;
    {
        std::lock_guard<std::mutex> lock(sHookLock);
        // The hook is copied so that it runs without the lock and may itself call
        // SetSpawnHookForTesting.
        hook = sHook;
    }
    if (hook) {
        // No process exists in this case: the team is 0 and the ended handler is not called.
        if (team != nullptr)
            *team = 0;
        return hook(argv);
    }

    SpawnSetup setup;
    if (!setup.ready)
        return B_NO_MEMORY;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The child starts with default signal handling and nothing blocked:
    // the application may block or catch signals for its own threads.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes, flags);

    // The pointers borrow the strings of argv, which outlive the call; the list ends with a null
    // pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    // "prog" is looked up in PATH, "./prog" is taken as a path.
    const bool searchPath = argv[0].find('/') == std::string::npos;
    const int error =
        searchPath
            ? posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ)
            : posix_spawn(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
    if (error != 0) {
        if (error == ENOENT || error == ENOTDIR)
            return B_LAUNCH_FAILED_APP_NOT_FOUND;
        if (error == EACCES || error == ENOEXEC || error == EPERM)
            return B_LAUNCH_FAILED_EXECUTABLE;
        return B_LAUNCH_FAILED;
    }
    ChildReaper::Default().Adopt(pid, std::move(ended));
    if (team != nullptr)
        *team = static_cast<team_id>(pid);
    return B_OK;
}

void Launcher::SetSpawnHookForTesting(SpawnHook hook) {
    std::lock_guard<std::mutex> lock(sHookLock);
    sHook = std::move(hook);
}

} // namespace BPrivate
