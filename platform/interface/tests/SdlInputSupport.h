// What the SDL tests share: they ask for the SDL backend before main() runs
// (the test set-up only picks headless when nothing was chosen yet), drive
// the real pointer and keys of their X display with xdotool, and wait for
// what they expect with a deadline that fails the test instead of hanging it.
#pragma once

#include <OS.h>

#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sdl_input {

inline const bool kWantsSdl = [] {
    setenv("CORVANE_DISPLAY", "sdl", 1);
    return true;
}();

constexpr bigtime_t kWait = 10000000;

inline bool WaitUntil(const std::function<bool()>& done) {
    const bigtime_t deadline = system_time() + kWait;
    while (!done()) {
        if (system_time() > deadline)
            return false;
        snooze(5000);
    }
    return true;
}

// Runs xdotool with these arguments; false when it could not run or failed.
inline bool Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // What it prints (its version) is of no interest.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "xdotool", &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace sdl_input
