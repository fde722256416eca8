// BNode::ReadAttr of a small (16-byte) attribute against a plain fgetxattr
// of a 16-byte xattr on the same file; prints the ratio.

#include <Errors.h>
#include <Node.h>
#include <TypeConstants.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string gFile;
const char kValue[16] = "0123456789abcde";

void make_file() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") +
                          "/corvane-attrbench-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        perror("mkstemp");
        exit(1);
    }
    close(fd);
    gFile = pattern;
    if (setxattr(gFile.c_str(), "user.plain", kValue, sizeof(kValue), 0) != 0) {
        perror("setxattr");
        exit(1);
    }
    BNode node(gFile.c_str());
    if (node.WriteAttr("small", B_RAW_TYPE, 0, kValue, sizeof(kValue)) != sizeof(kValue)) {
        fprintf(stderr, "WriteAttr failed\n");
        exit(1);
    }
}

void BM_Getxattr(benchmark::State& state) {
    const int fd = open(gFile.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[16];
    for (auto _ : state) {
        const ssize_t got = fgetxattr(fd, "user.plain", buffer, sizeof(buffer));
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer);
    }
    close(fd);
}
BENCHMARK(BM_Getxattr);

void BM_ReadAttr(benchmark::State& state) {
    BNode node(gFile.c_str());
    char buffer[16];
    for (auto _ : state) {
        const ssize_t got = node.ReadAttr("small", B_RAW_TYPE, 0, buffer, sizeof(buffer));
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ReadAttr);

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

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    make_file();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double baseline = reporter.times["BM_Getxattr"];
    const double ours = reporter.times["BM_ReadAttr"];
    if (baseline > 0)
        printf("ReadAttr / getxattr ratio: %.2fx (target <= 1.5x)\n", ours / baseline);
    unlink(gFile.c_str());
    benchmark::Shutdown();
    return 0;
}
