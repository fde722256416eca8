// BNode::ReadAttr of a small (16-byte) attribute against a plain fgetxattr
// of a 16-byte xattr on the same file; prints the ratio.

#include "BenchSupport.h"

#include <Errors.h>
#include <Node.h>
#include <TypeConstants.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Set by make_file before the benchmarks run, since both open this path.
std::string gFile;
// Fifteen characters and the terminating zero fill the 16 bytes exactly.
const char kValue[16] = "0123456789abcde";

void make_file() {
    std::string pattern = scratch_pattern("corvane-attrbench");
    // mkstemp writes the final name into pattern; the descriptor is not needed after that.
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
    // A short write counts as a failure too, so both attributes hold the same 16 bytes.
    if (node.WriteAttr("small", B_RAW_TYPE, 0, kValue, sizeof(kValue)) != sizeof(kValue)) {
        fprintf(stderr, "WriteAttr failed\n");
        exit(1);
    }
}

void BM_Getxattr(benchmark::State& state) {
    // Opened outside the timed loop, so only the read is measured, as in BM_ReadAttr.
    const int fd = open(gFile.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[16];
    for (auto _ : state) {
        const ssize_t got = fgetxattr(fd, "user.plain", buffer, sizeof(buffer));
        // Keeps the compiler from dropping results that nothing else uses.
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

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    make_file();
    // The names must match the registered functions, baseline first. Times of 200 and 300 print
    // 1.50x; a baseline that did not run prints no ratio.
    run_and_print_ratio("BM_Getxattr", "BM_ReadAttr", "ReadAttr / getxattr", "<= 1.5x");
    unlink(gFile.c_str());
    benchmark::Shutdown();
    return 0;
}
