// A volume tree with 100,000 children in one folder: building it from the
// volume's source, listing it from the tree, reading it again and letting it
// go must grow linearly. Runs the same work at 10,000 children as the
// baseline and prints the ratio (linear growth is 10x; at most 15x).

#include "BenchSupport.h"

#include <KContents.h>
#include <KVFS_Node.h>
#include <KVFS_Volume.h>
#include <KVirtualEntry.h>

#include <EntryRef.h>
#include <Errors.h>

#include <string>
#include <vector>

namespace {

class BenchNode;

// Every tenth child is a folder, so the folder table grows as well.
std::vector<std::string> make_names(int32 count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (int32 index = 0; index < count; index++)
        names.push_back((index % 10 == 0 ? "folder-" : "file-") + std::to_string(index) +
                        (index % 3 == 0 ? ".jpg" : ".txt"));
    return names;
}

class BenchVolume : public KVFS_Volume<BenchNode> {
public:
    explicit BenchVolume(const std::vector<std::string>* names)
        : KVFS_Volume<BenchNode>("bench", 100), fNames(names) {}
    status_t GetRoot(entry_ref*) override { return B_ERROR; }
    status_t ExploreRoot(KContents*) override { return B_ERROR; }
    status_t Explore(KContents* consumer, KPureEntry* folder) override;
    BenchNode* MakeTop();

private:
    const std::vector<std::string>* fNames;
};

class BenchNode : public KVFS_Node<BenchVolume> {
public:
    BenchNode(BenchVolume* volume, const char* path)
        : KVFS_Node<BenchVolume>(volume, path, nullptr, K_DIRECTORY_ENTRY) {}
    BenchNode(KVFS_Node<BenchVolume>* father, const char* name, abstract_type type)
        : KVFS_Node<BenchVolume>(father, name, type) {}
    KVFS_Node<BenchVolume>* CreateAbstractEntry(const char* name) override {
        return new BenchNode(this, name, K_ABSTRACT_ENTRY);
    }
};

// Reads the folder the way the archive volumes do: find the child of each
// name, make and reserve the ones that are new.
status_t BenchVolume::Explore(KContents* consumer, KPureEntry* folder) {
    auto* node = dynamic_cast<BenchNode*>(folder);
    for (size_t index = 0; index < fNames->size(); index++) {
        const char* name = (*fNames)[index].c_str();
        const abstract_type type = index % 10 == 0 ? K_DIRECTORY_ENTRY : K_FILE_ENTRY;
        KVFS_Node<BenchVolume>* child = node->KeepOrAddChild<BenchNode>(name, type);
        if (child == nullptr)
            continue;
        entry_ref ref;
        child->GetRef(&ref);
        consumer->SendItem(&ref, child);
    }
    return B_OK;
}

BenchNode* BenchVolume::MakeTop() {
    InitVolume();
    auto* top = new BenchNode(this, "/");
    top->ReserveNode();
    return top;
}

class Counter : public KContents {
public:
    void SendItem(entry_ref*, KPureEntry* entry) override {
        count++;
        benchmark::DoNotOptimize(entry);
    }
    bool Continue() override { return true; }
    int64 count = 0;
};

void BM_VolumeTree(benchmark::State& state) {
    const std::vector<std::string> names = make_names(static_cast<int32>(state.range(0)));
    int64 listed = 0;
    for (auto _ : state) {
        BenchVolume volume(&names);
        BenchNode* top = volume.MakeTop();
        Counter built, cached, reread;
        top->Explore(&built);  // builds the tree from the source
        top->Explore(&cached); // from the tree
        top->NeedUpdate();
        top->Explore(&reread); // reads the source again: every child is found
        listed += built.count + cached.count + reread.count;
    } // the volume lets the whole tree go
    if (listed != static_cast<int64>(state.iterations()) * 3 * state.range(0))
        state.SkipWithError("a listing lost children");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VolumeTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    run_and_print_ratio("BM_VolumeTree/10000", "BM_VolumeTree/100000",
                        "100k children / 10k children", "<= 15x");
    benchmark::Shutdown();
    return 0;
}
