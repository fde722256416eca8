// A BOutlineListView of 100,000 items (1,000 folders of 99 rows each):
// FullListIndexOf, ItemUnderAt and CountItemsUnder at random places against
// reading a random element of a std::vector of the same items (target: each
// within 10x), and drawing one screen of the list scrolled to its middle
// against one screen of a list of 100 items (target: within 1.2x). Prints
// the four ratios.

#include "BenchSupport.h"
#include "DrawTiming.h"

#include <OutlineListView.h>
#include <StringItem.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The lookup benchmarks share one large outline, built on first use, and choose their random
// places before the clock starts, so the loops time little beyond the lookup itself. The two
// drawing benchmarks build a list of their own at different sizes and leave the timing to
// TimeListDraws. Main then reads the times by benchmark name, with the vector read and the
// 100-item screen as the denominators.
constexpr int kFolders = 1000;
constexpr int kPerFolder = 99; // 1000 x (1 + 99) = 100,000 items
// The power of two lets a mask stand in for a modulo: step 4097 & 4095 reads place 1 again.
constexpr int kLookups = 4096; // random places, a power of two

// The items vector owns every item; folders and the list hold plain pointers to them. The items
// live on the heap, so those pointers would survive a move of the vector's storage.
struct Outline {
    std::vector<std::unique_ptr<BStringItem>> items;
    std::vector<BListItem*> folders;
    BOutlineListView list{BRect(0, 0, 399, 599), "list"};

    Outline() {
        items.reserve(kFolders * (kPerFolder + 1));
        for (int f = 0; f < kFolders; ++f) {
            items.push_back(std::make_unique<BStringItem>(("folder " + std::to_string(f)).c_str()));
            BListItem* folder = items.back().get();
            folders.push_back(folder);
            // A folder must be in the list before rows can be added under it.
            list.AddItem(folder);
            for (int i = 0; i < kPerFolder; ++i) {
                items.push_back(
                    std::make_unique<BStringItem>(("file " + std::to_string(i)).c_str()));
                list.AddUnder(items.back().get(), folder);
            }
        }
    }
    // The destructor's body runs before the members are destroyed, so the list lets go of its
    // pointers while the items still exist.
    ~Outline() { list.MakeEmpty(); }
};

// The static is built by whichever benchmark calls first, ahead of its timed loop, and lives until
// the program exits.
Outline& Shared() {
    static Outline outline;
    return outline;
}

// Returns kLookups values from 0 to limit - 1; limit must be positive. The fixed seed gives the
// same places in each run, so results can be compared.
std::vector<int32> RandomIndexes(int32 limit) {
    std::mt19937 random(42);
    std::vector<int32> out(kLookups);
    for (int32& index : out)
        index = static_cast<int32>(random() % static_cast<uint32>(limit));
    return out;
}

void BM_VectorIndex(benchmark::State& state) {
    Outline& outline = Shared();
    std::vector<BListItem*> plain(outline.items.size());
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = outline.items[i].get();
    const std::vector<int32> at = RandomIndexes(static_cast<int32>(plain.size()));
    // Unsigned, so it may wrap: 4096 divides 2^32 and the masked sequence carries on without a
    // jump.
    uint32 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain[at[i++ & (kLookups - 1)]]);
}

void BM_FullListIndexOf(benchmark::State& state) {
    Outline& outline = Shared();
    const std::vector<int32> at = RandomIndexes(static_cast<int32>(outline.items.size()));
    // The items are looked up beforehand so that the loop times FullListIndexOf alone.
    std::vector<BListItem*> probes;
    for (int32 index : at)
        probes.push_back(outline.list.FullListItemAt(index));
    uint32 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(outline.list.FullListIndexOf(probes[i++ & (kLookups - 1)]));
}

void BM_ItemUnderAt(benchmark::State& state) {
    Outline& outline = Shared();
    const std::vector<int32> folder = RandomIndexes(kFolders);
    // Both calls start from the same seed, so folder and row come from the same random number:
    // 12345 gives folder 345 and row 69. Rows stay within 0 to 98, which each folder has.
    const std::vector<int32> row = RandomIndexes(kPerFolder);
    uint32 i = 0;
    for (auto _ : state) {
        const uint32 k = i++ & (kLookups - 1);
        // The low bit of k switches the flag on every other call, so both settings weigh equally
        // in the time.
        benchmark::DoNotOptimize(
            outline.list.ItemUnderAt(outline.folders[folder[k]], (k & 1) != 0, row[k]));
    }
}

void BM_CountItemsUnder(benchmark::State& state) {
    Outline& outline = Shared();
    const std::vector<int32> folder = RandomIndexes(kFolders);
    uint32 i = 0;
    for (auto _ : state) {
        const uint32 k = i++ & (kLookups - 1);
        benchmark::DoNotOptimize(
            outline.list.CountItemsUnder(outline.folders[folder[k]], (k & 1) != 0));
    }
}

// One screen of a list of `count` items, scrolled to its middle.
void DrawScreen(benchmark::State& state, int count) {
    auto* list = new DrawnOnRequest<BOutlineListView>(BRect(0, 0, 399, 599), "list",
                                                      B_MULTIPLE_SELECTION_LIST);
    std::vector<std::unique_ptr<BStringItem>> items;
    items.reserve(count);
    BListItem* folder = NULL;
    for (int i = 0; i < count; ++i) {
        // Item 0 is always a folder, so folder is set before the first AddUnder. A count of 100
        // makes one folder with 99 rows, and item 100 would start the next.
        const bool isFolder = i % (kPerFolder + 1) == 0;
        items.push_back(std::make_unique<BStringItem>(
            // The same texts in both lists, so only the list's size differs.
            ((isFolder ? "folder " : "file ") + std::to_string(i % 100)).c_str()));
        if (isFolder) {
            folder = items.back().get();
            list->AddItem(folder);
        } else
            list->AddUnder(items.back().get(), folder);
    }
    // The list of 100 is drawn from its top.
    TimeListDraws(state, BRect(0, 0, 399, 599), list, count > 100 ? count / 2 : 0);
}

void BM_DrawScreenOf100(benchmark::State& state) {
    DrawScreen(state, 100);
}

void BM_DrawScreenOf100000(benchmark::State& state) {
    DrawScreen(state, kFolders * (kPerFolder + 1));
}

} // namespace

BENCHMARK(BM_VectorIndex);
BENCHMARK(BM_FullListIndexOf);
BENCHMARK(BM_ItemUnderAt);
BENCHMARK(BM_CountItemsUnder);
BENCHMARK(BM_DrawScreenOf100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScreenOf100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The final 0 keeps a value already set in the environment. This runs before any list is
    // created.
    setenv("CORVANE_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double vector = reporter.times["BM_VectorIndex"];
    const double screen = reporter.times["BM_DrawScreenOf100"];
    // Without a time for the vector read there is nothing to divide by, so its three ratios are
    // skipped.
    if (vector > 0) {
        // Adding 3 to the name skips "BM_" in the printed text, while the full name remains the
        // key for the time.
        for (const char* name : {"BM_FullListIndexOf", "BM_ItemUnderAt", "BM_CountItemsUnder"})
            printf("%s of 100,000 items ratio: %.2fx vector index (target <= 10x)\n", name + 3,
                   reporter.times[name] / vector);
    }
    if (screen > 0)
        printf("one screen of 100,000 items ratio: %.2fx one of 100 items (target <= 1.2x)\n",
               reporter.times["BM_DrawScreenOf100000"] / screen);
    return 0;
}
