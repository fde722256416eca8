// Launcher: starts a program from an argument vector, never through a shell.
//
// The program starts with posix_spawn (PATH search for a bare name), stdin
// from /dev/null, default signal handling and an empty signal mask, in a
// session of its own; ChildReaper reaps it when it ends (and tells the
// caller's handler how it ended, when one is given). Tests replace the
// spawning with a hook that records the vectors.
#pragma once

#include <OS.h>

#include "ChildReaper.h"

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

class Launcher {
public:
    using SpawnHook = std::function<status_t(const std::vector<std::string>& argv)>;

    // B_BAD_VALUE for an empty vector; B_LAUNCH_FAILED_APP_NOT_FOUND when
    // the program is missing, B_LAUNCH_FAILED_EXECUTABLE when it cannot run.
    // ended hears of the program's end (never with the test hook).
    static status_t Spawn(const std::vector<std::string>& argv, team_id* team = nullptr,
                          ChildReaper::ExitHandler ended = {});

    // For tests: every Spawn goes to hook instead (team gets 0). An empty
    // hook restores real spawning.
    static void SetSpawnHookForTesting(SpawnHook hook);
};

} // namespace BPrivate
