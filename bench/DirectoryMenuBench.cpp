// A directory menu of a 10,000-entry folder filled to the end, the way the
// platform fills it while it opens, against a loop that reads the folder,
// lstats each entry, reads its mini icon attribute and sorts the names with
// strcasecmp; prints the ratio and the memory an item takes.

#include "BenchSupport.h"

#include <DirectoryMenu.h>

#include <Entry.h>
#include <Message.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

constexpr int kEntries = 10000;
std::string gFolder;

void BM_ReadStatIconSort(benchmark::State& state) {
    for (auto _ : state) {
        DIR* dir = opendir(gFolder.c_str());
        std::vector<std::string> names;
        char icon[256];
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                continue;
            const std::string path = gFolder + "/" + entry->d_name;
            struct stat st;
            lstat(path.c_str(), &st);
            benchmark::DoNotOptimize(
                lgetxattr(path.c_str(), "user.BEOS:M:STD_ICON", icon, sizeof(icon)));
            names.emplace_back(entry->d_name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        if (names.size() != size_t(kEntries))
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReadStatIconSort)->Unit(benchmark::kMillisecond);

int32 fill(KDirectoryMenu* menu) {
    menu->AddDynamicItem(B_INITIAL_ADD);
    while (menu->AddDynamicItem(B_PROCESSING)) {
    }
    return menu->CountItems();
}

void BM_DirectoryMenuFill(benchmark::State& state) {
    for (auto _ : state) {
        BEntry folder(gFolder.c_str());
        KDirectoryMenu menu("bench", &folder, new BMessage('open'), 0);
        if (fill(&menu) != kEntries)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DirectoryMenuFill)->Unit(benchmark::kMillisecond);

// Heap bytes held by a filled menu, per item.
double bytes_per_item() {
    BEntry folder(gFolder.c_str());
    const size_t before = mallinfo2().uordblks;
    auto* menu = new KDirectoryMenu("bench", &folder, new BMessage('open'), 0);
    const int32 items = fill(menu);
    const size_t after = mallinfo2().uordblks;
    delete menu;
    return items > 0 ? double(after - before) / items : 0;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    gFolder = make_entry_folder("corvane-dirmenubench", kEntries);
    run_and_print_ratio("BM_ReadStatIconSort", "BM_DirectoryMenuFill",
                        "directory menu / read, lstat, icon, sort", "<= 3x");
    printf("memory of a filled menu: %.0f bytes an item (target <= 4096)\n", bytes_per_item());
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    benchmark::Shutdown();
    return 0;
}
