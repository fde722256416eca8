// Shared pieces of the benchmarks: where their scratch files go, the `ls -l`
// baseline, and a run that prints our call's time against its baseline's as
// a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs `ls -l folder` to /dev/null (no shell) and waits for it; false when it
// could not be started.
inline bool run_ls_l(const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = folder;
    char ls[] = "ls";
    char flag[] = "-l";
    char* argv[] = {ls, flag, path.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "ls", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return true;
}

// A mkstemp/mkdtemp pattern under $TMPDIR (else /tmp) for `stem`.
inline std::string scratch_pattern(const char* stem) {
    const char* base = getenv("TMPDIR");
    return std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/" + stem + "-XXXXXX";
}

// Makes a new folder under $TMPDIR for `stem` holding `count` empty files
// "entry-NNNNNN.txt" and answers its path; a failure ends the program.
inline std::string make_entry_folder(const char* stem, int count) {
    std::string folder = scratch_pattern(stem);
    if (mkdtemp(folder.data()) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    char name[32];
    for (int i = 0; i < count; ++i) {
        snprintf(name, sizeof(name), "entry-%06d.txt", i);
        const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            perror("openat");
            exit(1);
        }
        close(fd);
    }
    close(dir);
    return folder;
}

// The baseline of the listing benchmarks: the entries of folder by a plain
// readdir loop, without "." and "..".
inline int64_t count_entries(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return -1;
    int64_t count = 0;
    while (const struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ++count;
    }
    closedir(dir);
    return count;
}

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

// Keeps the median real time of every benchmark run with repetitions, by
// benchmark name.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    // The median of the benchmark of that name, whatever its arguments; 0
    // when it did not run.
    double MedianOf(const std::string& name) const {
        for (const auto& [key, value] : medians) {
            if (key.rfind(name + "/", 0) == 0)
                return value;
        }
        return 0.0;
    }
    std::map<std::string, double> medians;
};

// Runs the benchmarks asked for and prints "<what> ratio: N.NNx (target <target>)"
// of ours against baseline (benchmark names).
inline void run_and_print_ratio(const char* baseline, const char* ours, const char* what,
                                const char* target) {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times[baseline];
    if (base > 0)
        printf("%s ratio: %.2fx (target %s)\n", what, reporter.times[ours] / base, target);
}
