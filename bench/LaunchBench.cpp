// Starting the browser on a folder, as `corvane FOLDER` does, until the
// folder's rows are merged and the window has drawn them, against `ls -l`
// of the same folder in the same run. Each start is a child process that is
// only the program: it runs the program's own entry (corvane_main) on the
// headless screen, with a probe thread beside it that watches the window
// from outside. The probe prints when the listing landed, the longest time
// the window took to answer a message during the load (its longest stall;
// it pings the window all along), and the process's memory, split by kind.
//
// Prints: 100,000 entries against ls -l (target <= 1.5x), 100,000 against
// 10,000 entries (target <= 13x), the longest stall (target <= 100 ms), the
// memory at rest on an empty folder (target <= 48 MiB; measured again with
// the SDL display on an Xvfb of the bench's own when Xvfb is installed) and
// the memory per row at 100,000 entries (target <= 1.5 KiB).

#include "BenchSupport.h"

#include <CorvaneMain.h>

#include "BrowserProbe.h"

#include <OS.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// One executable plays both parts here: main looks for kChildSwitch first and becomes the child if
// it finds it, otherwise it is the parent that runs the benchmarks. The parent's Launch starts
// gSelf again with a pipe as its standard output, and the child's Probe thread writes one line of
// key=value fields into that pipe while corvane_main holds the main thread. Launch turns the line
// into a Findings, Start hands its time to the benchmark library and keeps it in gRuns. After the
// benchmarks main works out the ratios, stalls and memory figures from the reporter's medians and
// gRuns, so the folders and gSelf must be set before any benchmark runs.
extern char** environ;

namespace {

constexpr int kLarge = 100000;
constexpr int kSmall = 10000;
constexpr const char* kChildSwitch = "--launch-child";

std::string gSelf;
std::string gHome;
std::string gLarge;
std::string gSmall;
std::string gEmpty;

// CLOCK_MONOTONIC counts from the same point in every process of the machine, so the child can
// subtract a start time that the parent took.
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// --- the child: the program and its probe -----------------------------------------------------

// Resident kilobytes of this process by kind, from /proc/self/smaps.
std::map<std::string, long> MemorySplit() {
    std::map<std::string, long> split;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::string kind;
    // smaps gives each mapping a header line followed by its field lines. Field names end in a
    // colon ("Rss:") and a header's address range does not, so kind is set at a header and holds
    // for the fields below it.
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.empty() || first.back() != ':') {
            // A mapping: "start-end perms offset device inode [path]".
            std::string perms, offset, device, inode, path;
            fields >> perms >> offset >> device >> inode;
            std::getline(fields, path);
            // For a mapping without a name find_first_not_of gives npos, which min cuts to the
            // length; the path ends up empty and counts as anon below.
            path.erase(0, std::min(path.size(), path.find_first_not_of(' ')));
            // The order matters: the named brackets must be tested before the general '[' case,
            // and the empty path before path[0] is looked at.
            if (path == "[heap]")
                kind = "heap";
            else if (path.empty() || path.rfind("[anon", 0) == 0)
                kind = "anon";
            else if (path == "[stack]")
                kind = "stack";
            else if (path.find(".ttf") != std::string::npos ||
                     path.find(".otf") != std::string::npos ||
                     path.find("fontconfig") != std::string::npos)
                kind = "fonts";
            else if (path.rfind("/SYSV", 0) == 0 || path.rfind("/dev/shm", 0) == 0)
                kind = "shared";
            else if (path[0] == '[')
                kind = "kernel";
            else
                kind = "files";
            continue;
        }
        long kb = 0;
        if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
            // Each mapping's Rss goes to the total and to one kind, so the kinds add up to rss.
            // The "anonymous" sum is a second cut through the same pages and overlaps the kinds.
            split["rss"] += kb;
            split[kind] += kb;
        } else if (std::sscanf(line.c_str(), "Anonymous: %ld kB", &kb) == 1) {
            split["anonymous"] += kb;
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    // uordblks covers blocks in use inside the arenas and hblkhd those malloc mapped on their own;
    // both are bytes, divided down to the kilobytes of the other entries.
    split["malloc_in_use"] = long(heap.uordblks + heap.hblkhd) / 1024;
    split["malloc_free"] = long(heap.fordblks) / 1024;
    // /proc/self/task has one entry per thread, so the count includes the probe thread itself.
    split["threads"] = long(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
    return split;
}

// Watches the window of folder: pings it until its rows landed, then waits
// for the drawing, then for the process to come to rest, and prints its
// findings on one line; then the process ends.
void Probe(std::string folder, int64_t started, int32 expected) {
    std::error_code ignored;
    const std::string path = std::filesystem::canonical(folder, ignored).string();
    BWindow* window = nullptr;
    while (window == nullptr) {
        window = bench_probe::WindowTitled(path);
        if (window == nullptr)
            snooze(1000);
    }
    bigtime_t longest = 0;
    int32 rows = -1;
    int64_t landed = 0;
    // Each round pings before it looks at the rows, so at least one round trip is measured even if
    // the listing has already landed. A count of -2 also ends the loop; it is printed as it is,
    // and Launch then rejects the run because it differs from the expected count.
    while (true) {
        const bigtime_t answered = bench_probe::RoundTrip(window);
        longest = std::max(longest, answered);
        rows = bench_probe::LandedRows(window);
        if (rows >= expected || rows == -2) {
            bench_probe::Settle(window);
            // Taken after Settle, so the drawing is part of the time, and before the one-second
            // rest, which is not.
            landed = MonotonicNs();
            break;
        }
        snooze(2000);
    }
    // At rest: what a window that shows its folder keeps.
    snooze(1000000);
    // The keys written here are the ones that Launch, main and PrintSplit look up; a renamed key
    // has to change there too.
    std::ostringstream out;
    out << "landed_ns=" << (landed - started) << " rows=" << rows << " stall_us=" << longest;
    for (const auto& [kind, kb] : MemorySplit())
        out << " " << kind << "=" << kb;
    std::printf("%s\n", out.str().c_str());
    // _exit does not flush stdio, and output to a pipe stays in the buffer, so without this flush
    // the parent would read nothing. _exit ends the process while corvane_main is still running on
    // the main thread, without running static destructors under it.
    std::fflush(stdout);
    _exit(0);
}

int ChildMain(int argc, char** argv) {
    // The arguments are the program, the switch, the folder, the start time and the expected rows,
    // in the order Launch builds them.
    if (argc < 5)
        return 2;
    const std::string folder = argv[2];
    const int64_t started = std::strtoll(argv[3], nullptr, 10);
    const int32 expected = std::atoi(argv[4]);
    // Detached because a std::thread that is destroyed while joinable terminates the process; the
    // main thread is needed for corvane_main.
    std::thread(Probe, folder, started, expected).detach();
    char program[] = "corvane";
    // argv convention: the closing null is in the array but not in the count of 2. The pointers
    // lead into program and folder, which live until corvane_main returns.
    std::vector<char*> arguments{program, const_cast<char*>(folder.c_str()), nullptr};
    return corvane_main(2, arguments.data());
}

// --- the parent ---------------------------------------------------------------------------------

struct Findings {
    // Stays false unless the probe's line arrived with the expected row count; seconds and values
    // mean something only when it is true.
    bool ok = false;
    double seconds = 0;
    std::map<std::string, long> values;
};

// Starts the program on folder in a child process (display "headless" or
// "sdl" on the given X display) and reads the probe's line.
Findings Launch(const std::string& folder, int32 expected, const char* display,
                const std::string& xDisplay = "") {
    Findings findings;
    int out[2];
    if (pipe(out) != 0)
        return findings;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The bench's own settings come first, and the loop below leaves out inherited variables of
    // the same names, so no name appears twice. The whole XDG_ prefix is dropped, and DISPLAY too,
    // so a child started without xDisplay sees no X display.
    std::vector<std::string> environment{"CORVANE_DISPLAY=" + std::string(display), "HOME=" + gHome,
                                         "XDG_CONFIG_HOME=" + gHome + "/.config",
                                         "XDG_DATA_HOME=" + gHome + "/.local/share",
                                         "XDG_CACHE_HOME=" + gHome + "/.cache"};
    if (!xDisplay.empty())
        environment.push_back("DISPLAY=" + xDisplay);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "CORVANE_DISPLAY" && name != "HOME" && name.rfind("XDG_", 0) != 0 &&
            name != "DISPLAY")
            environment.push_back(entry);
    }
    // These pointers lead into the strings of environment, which must not grow or change from here
    // until the spawn.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Taken before the spawn, so creating and loading the process counts as part of the start.
    const int64_t started = MonotonicNs();
    std::string startedText = std::to_string(started);
    std::string expectedText = std::to_string(expected);
    std::string folderText = folder;
    std::string switchText = kChildSwitch;
    char* argv[] = {gSelf.data(),       switchText.data(),   folderText.data(),
                    startedText.data(), expectedText.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, gSelf.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the read loop below would never see the end of
    // the pipe.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return findings;
    }
    std::string line;
    char buffer[4096];
    ssize_t got;
    // The line may come in pieces; reading goes on until the child's exit closes the pipe, and
    // only then is the child reaped.
    while ((got = read(out[0], buffer, sizeof(buffer))) > 0)
        line.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream fields(line);
    std::string field;
    // "landed_ns=1850000000" becomes values["landed_ns"] = 1850000000, which gives 1.85 seconds
    // below. Words without an equals sign are passed over.
    while (fields >> field) {
        const size_t equals = field.find('=');
        if (equals != std::string::npos)
            findings.values[field.substr(0, equals)] = std::atol(field.c_str() + equals + 1);
    }
    // Looking up "rows" with [] would yield 0 for a missing key and match an expected 0, so
    // landed_ns, printed on the same line, is required first.
    findings.ok = findings.values.count("landed_ns") > 0 && findings.values["rows"] == expected;
    findings.seconds = double(findings.values["landed_ns"]) / 1e9;
    return findings;
}

// Successful runs by "small" or "large", in the order they ran; failed ones are not kept.
std::map<std::string, std::vector<Findings>> gRuns;

void Start(benchmark::State& state, const std::string& folder, int32 expected, const char* key) {
    for (auto _ : state) {
        Findings findings = Launch(folder, expected, "headless");
        if (!findings.ok) {
            state.SkipWithError("the program did not show the folder");
            break;
        }
        // The probe's own time is reported, since the duration of Launch also holds the rest
        // period and the child's exit.
        state.SetIterationTime(findings.seconds);
        state.counters["stall_ms"] = double(findings.values["stall_us"]) / 1000.0;
        gRuns[key].push_back(std::move(findings));
    }
}

void BM_Start100k(benchmark::State& state) {
    Start(state, gLarge, kLarge, "large");
}

void BM_Start10k(benchmark::State& state) {
    Start(state, gSmall, kSmall, "small");
}

void BM_LsL(benchmark::State& state) {
    for (auto _ : state) {
        // Timed around the whole call with the clock the starts use, so both sides of the ratio
        // include starting a process.
        const int64_t started = MonotonicNs();
        if (!run_ls_l(gLarge)) {
            state.SkipWithError("ls could not be started");
            break;
        }
        state.SetIterationTime(double(MonotonicNs() - started) / 1e9);
    }
}

// An Xvfb of the bench's own on a display it picks; the display name, or
// empty when Xvfb cannot be started.
std::string StartXvfb(pid_t* pid) {
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // With -displayfd Xvfb chooses a free display and writes its number and a newline to this
    // descriptor once it accepts connections, so reading the number also waits until the server is
    // ready.
    std::string fd = std::to_string(fds[1]);
    char xvfb[] = "Xvfb";
    char displayfd[] = "-displayfd";
    char screen[] = "-screen";
    char zero[] = "0";
    char geometry[] = "1280x1024x24";
    char* argv[] = {xvfb, displayfd, fd.data(), screen, zero, geometry, nullptr};
    const int spawned = posix_spawnp(pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end closed, an Xvfb that dies early ends the read loop instead of leaving it
    // waiting.
    close(fds[1]);
    std::string number;
    if (spawned == 0) {
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
    }
    close(fds[0]);
    // No number means no usable server: one that was spawned is stopped and reaped here, and the
    // caller gets -1 and an empty name.
    if (number.empty()) {
        if (spawned == 0) {
            kill(*pid, SIGTERM);
            waitpid(*pid, nullptr, 0);
        }
        *pid = -1;
        return "";
    }
    return ":" + number;
}

double MiB(long kb) {
    return double(kb) / 1024.0;
}

void PrintSplit(const char* what, const Findings& rest) {
    // A kind without any mapping never got an entry, so a missing key reads as 0.
    auto value = [&](const char* key) {
        auto found = rest.values.find(key);
        return found == rest.values.end() ? 0L : found->second;
    };
    // The parts need not add up to the anonymous figure: they are the resident sizes of whole
    // mappings, while written pages of privately mapped files are anonymous too but count under
    // libraries.
    std::printf("%s: %.1f MiB resident (target <= 48 MiB): anonymous %.1f (heap %.1f, other "
                "anonymous mappings and thread stacks %.1f, main stack %.1f; malloc in use %.1f, "
                "free %.1f), libraries %.1f, fonts %.1f, shared surfaces %.1f; %ld threads\n",
                what, MiB(value("rss")), MiB(value("anonymous")), MiB(value("heap")),
                MiB(value("anon")), MiB(value("stack")), MiB(value("malloc_in_use")),
                MiB(value("malloc_free")), MiB(value("files")), MiB(value("fonts")),
                MiB(value("shared")), value("threads"));
}

// Takes a copy because it sorts. With an even count the upper middle value is used: 10, 20, 30, 40
// gives index 2, so 30.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// One iteration is one start of the program, and the five repetitions supply the values for the
// median.
BENCHMARK(BM_Start10k)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_Start100k)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_LsL)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

int main(int argc, char** argv) {
    // Must come before anything else: the child's arguments are not meant for the benchmark
    // library, and a child must not make scratch folders of its own.
    if (argc > 1 && std::strcmp(argv[1], kChildSwitch) == 0)
        return ChildMain(argc, argv);
    // The resolved path lets Launch start this program whatever name or relative path it was
    // called by.
    gSelf = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    gHome = scratch_pattern("corvane-launchbench-home");
    // mkdtemp writes the final name into gHome itself, and every child gets that folder as its
    // home.
    if (mkdtemp(gHome.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    gLarge = make_entry_folder("corvane-launchbench-large", kLarge);
    gSmall = make_entry_folder("corvane-launchbench-small", kSmall);
    gEmpty = make_entry_folder("corvane-launchbench-empty", 0);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ls = reporter.MedianOf("BM_LsL");
    const double small = reporter.MedianOf("BM_Start10k");
    const double large = reporter.MedianOf("BM_Start100k");
    std::printf("\nfrom launch to the rows drawn, medians of five: 10,000 entries %.0f ms, "
                "100,000 entries %.0f ms; ls -l of 100,000 entries %.0f ms\n",
                small, large, ls);
    if (ls > 0)
        std::printf("starting on 100,000 entries ratio: %.2fx ls -l (target <= 1.5x)\n",
                    large / ls);
    if (small > 0)
        std::printf("100,000 against 10,000 entries ratio: %.2fx (target <= 13x)\n", large / small);
    // Runs in gRuns came with a complete probe line, so at() finds stall_us. A benchmark that was
    // filtered out just adds an empty list.
    std::vector<double> stalls;
    for (const char* key : {"small", "large"}) {
        for (const Findings& run : gRuns[key])
            stalls.push_back(double(run.values.at("stall_us")) / 1000.0);
    }
    if (!stalls.empty())
        std::printf("longest stall of the window during a load: %.1f ms (median of the runs "
                    "%.1f ms; target <= 100 ms)\n",
                    *std::max_element(stalls.begin(), stalls.end()), Median(stalls));

    const Findings rest = Launch(gEmpty, 0, "headless");
    if (rest.ok)
        PrintSplit("at rest on an empty folder, headless", rest);
    pid_t xvfb = -1;
    const std::string display = StartXvfb(&xvfb);
    if (!display.empty()) {
        const Findings sdl = Launch(gEmpty, 0, "sdl", display);
        if (sdl.ok)
            PrintSplit("at rest on an empty folder, SDL on Xvfb", sdl);
        // The pid is valid only when a display name came back, which is why stopping the server
        // stays inside this branch.
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    } else {
        std::printf("at rest on an empty folder, SDL on Xvfb: not measured (no Xvfb)\n");
    }
    if (rest.ok && !gRuns["large"].empty()) {
        const Findings& loaded = gRuns["large"].front();
        // Both runs are headless, so the difference comes from the loaded folder. Growth of 102400
        // kB over 100,000 rows prints as 1049 bytes per row.
        const long grown = loaded.values.at("anonymous") - rest.values.at("anonymous");
        std::printf("memory per row at 100,000 entries: %.0f bytes of anonymous memory "
                    "(target <= 1536); resident %.1f MiB loaded against %.1f MiB at rest\n",
                    double(grown) * 1024.0 / kLarge, MiB(loaded.values.at("rss")),
                    MiB(rest.values.at("rss")));
    }

    std::error_code ignored;
    // The error code keeps remove_all from throwing, so a folder that cannot be removed does not
    // stop the others from being cleared.
    for (const std::string& folder : {gLarge, gSmall, gEmpty, gHome})
        std::filesystem::remove_all(folder, ignored);
    return 0;
}
