// BMimeType::GuessMimeType over a folder's worth of names (10,000, mixed
// extensions and cases) against the least a guess can cost: the last
// extension looked up in a hash map of shared-mime-info's simple globs.
// Prints the ratio.

#include <MimeType.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One fixed list of names is built before main starts, and both benchmarks walk all of it in each
// iteration, so their times can be divided directly. Stems repeat every 6 names and extensions
// every 10, while the number between them keeps the names distinct: 11 gives ".hidden11.JPG". The
// baseline fills its table before timing; the reporter then copies each benchmark's time into a
// global for main's ratio.
std::vector<std::string> make_names() {
    const char* kStems[] = {"IMG_", "report-", "notes", "archive.", "README", ".hidden"};
    const char* kExtensions[] = {".jpg", ".JPG", ".tar.gz", ".txt",        ".html",
                                 ".png", "",     ".cpp",    ".unknownext", ".pdf"};
    std::vector<std::string> names;
    for (int i = 0; i < 10000; i++)
        names.push_back(std::string(kStems[i % 6]) + std::to_string(i) + kExtensions[i % 10]);
    return names;
}

const std::vector<std::string> kNames = make_names();
// These hold the adjusted time in the unit the benchmark is registered with, here milliseconds.
// Only their quotient is used, so both registrations must keep the same unit.
double gGuessNs = 0;
double gMapNs = 0;

void BM_HashMapBaseline(benchmark::State& state) {
    std::unordered_map<std::string, std::string> table;
    std::ifstream globs("/usr/share/mime/globs2");
    std::string line;
    while (std::getline(globs, line)) {
        // A line "50:image/png:*.png" has star at 12, so the key is the text from 15, "png", and
        // the value the 9 characters from 3, "image/png".
        const size_t star = line.find(":*.");
        // Patterns with a further wildcard cannot be found by an exact lookup and are left out.
        // For an extension listed twice, emplace keeps the first line's type.
        if (star != std::string::npos && line.find_first_of("*?[", star + 3) == std::string::npos)
            table.emplace(line.substr(star + 3),
                          line.substr(line.find(':') + 1, star - line.find(':') - 1));
    }
    for (auto _ : state) {
        for (const std::string& name : kNames) {
            const size_t dot = name.rfind('.');
            // Only the part after the last dot counts: "notes2.tar.gz" looks up "gz", and
            // "README16" an empty string.
            std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
            // The cast to unsigned char matters because tolower is undefined for negative values
            // other than EOF.
            for (char& c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto found = table.find(ext);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames.size());
}
BENCHMARK(BM_HashMapBaseline)->Unit(benchmark::kMillisecond);

void BM_GuessMimeType(benchmark::State& state) {
    BMimeType type;
    // An untimed first guess keeps whatever the first call has to set up out of the loop.
    BMimeType::GuessMimeType("warm.up", &type);
    for (auto _ : state) {
        for (const std::string& name : kNames) {
            BMimeType::GuessMimeType(name.c_str(), &type);
            benchmark::DoNotOptimize(type);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames.size());
}
BENCHMARK(BM_GuessMimeType)->Unit(benchmark::kMillisecond);

// Collects the per-run times so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ns = run.GetAdjustedRealTime();
            // Benchmarks are told apart by a piece of their name, so renaming one without
            // "HashMap" or "Guess" would leave its time at 0.
            if (run.benchmark_name().find("HashMap") != std::string::npos)
                gMapNs = ns;
            else if (run.benchmark_name().find("Guess") != std::string::npos)
                gGuessNs = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gMapNs > 0)
        std::printf("GuessMimeType / hash-map baseline: %.2fx\n", gGuessNs / gMapNs);
    benchmark::Shutdown();
    return 0;
}
