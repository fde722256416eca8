// A column list of 100,000 rows with 6 columns: (a) sorting the rows on a
// column against std::sort of a vector of the same keys (target: within
// 2x), with rows that offer sort keys and, for the record, with rows that
// only compare; (b) drawing one screen of the list scrolled to its middle against
// the same screen of a 100-row list (target: within 1.2x). Prints both
// ratios.

#include "BenchSupport.h"
#include "DrawTiming.h"

#include <View.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Column.h"
#include "ColumnListItem.h"
#include "ColumnListView.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 6;
constexpr std::array<uint32, kColumns> kIDs = {'COL0', 'COL1', 'COL2', 'COL3', 'COL4', 'COL5'};

// A row with a text per column, compared by the column's text as an entry
// row compares by its column's value.
class BenchRow : public KColumnListItem {
public:
    explicit BenchRow(std::array<std::string, kColumns> texts) : fTexts(std::move(texts)) {}
    void DrawCell(uint32, KColumn* column, BView* owner, BRect cell, bool complete) override {
        if (complete)
            owner->FillRect(cell, B_SOLID_LOW);
        cell.InsetBy(2, 2);
        column->DrawAdjustedString(owner, cell, Text(column).c_str());
    }
    int32 Compare(KColumn* column, const BListItem* other) const override {
        const auto* row = dynamic_cast<const BenchRow*>(other);
        if (row == nullptr || column == nullptr)
            return 0;
        return Text(column).compare(row->Text(column));
    }
    bool GetSortKey(KColumn* column, std::string_view* key) const override {
        if (!keyed)
            return false;
        *key = Text(column);
        return true;
    }
    // Off: the rows offer no keys and the list sorts through Compare.
    static inline bool keyed = true;
    const std::string& First() const { return fTexts[0]; }
    const std::string& Text(const KColumn* column) const {
        const uint32 index = column->ID() - kIDs[0];
        return fTexts[index < kColumns ? index : 0];
    }

private:
    std::array<std::string, kColumns> fTexts;
};

std::array<std::string, kColumns> TextsFor(int i) {
    char name[40];
    snprintf(name, sizeof(name), "entry-%06d.txt", i);
    return {name,         std::to_string((i * 7919) % 100000) + " KB",
            "text/plain", "2026-12-22 16:" + std::to_string(i % 60),
            "rw-r--r--",  "user"};
}

void AddColumns(KColumnListView* list) {
    const float widths[kColumns] = {140, 70, 80, 110, 70, 60};
    for (int c = 0; c < kColumns; ++c)
        list->AddColumn(new KColumn(("column " + std::to_string(c)).c_str(), kIDs[c], widths[c],
                                    K_COLUMN_SELECTABLE, K_COLUMN_SORT_ON_SELECT,
                                    c == 1 ? B_ALIGN_RIGHT : B_ALIGN_LEFT, true));
}

// The rows in a shuffled order, made once.
struct Rows {
    std::vector<std::unique_ptr<BenchRow>> rows;
    std::vector<BListItem*> shuffled;
    std::vector<std::string> keys; // column 0, in the shuffled order

    Rows() {
        for (int i = 0; i < kRows; ++i)
            rows.push_back(std::make_unique<BenchRow>(TextsFor(i)));
        for (auto& row : rows)
            shuffled.push_back(row.get());
        std::mt19937 random(42);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (BListItem* item : shuffled)
            keys.push_back(static_cast<BenchRow*>(item)->First());
    }
};

Rows& Shared() {
    static Rows rows;
    return rows;
}

void BM_StdSortKeys(benchmark::State& state) {
    const Rows& rows = Shared();
    std::vector<std::string> keys;
    for (auto _ : state) {
        state.PauseTiming();
        keys = rows.keys;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}

void SortColumn(benchmark::State& state, bool keyed) {
    BenchRow::keyed = keyed;
    Rows& rows = Shared();
    KColumnListView list(BRect(0, 0, 599, 599), "list");
    AddColumns(&list);
    KColumn* column = list.ColumnAt(0);
    list.Select(column);
    for (auto _ : state) {
        state.PauseTiming();
        list.MakeEmpty();
        list.AddList(rows.shuffled);
        state.ResumeTiming();
        list.SortColumn(column);
    }
    list.MakeEmpty();
    BenchRow::keyed = true;
}

void BM_SortColumn(benchmark::State& state) {
    SortColumn(state, true);
}

void BM_SortColumnByCompare(benchmark::State& state) {
    SortColumn(state, false);
}

// One screen of a list of `count` rows, scrolled to its middle.
void DrawScreen(benchmark::State& state, int count) {
    Rows& rows = Shared();
    auto* list = new DrawnOnRequest<KColumnListView>(BRect(0, 0, 599, 599), "list",
                                                     B_MULTIPLE_SELECTION_LIST);
    AddColumns(list);
    std::vector<BListItem*> shown(rows.shuffled.begin(), rows.shuffled.begin() + count);
    list->AddList(shown);
    // Every other row selected in both lists, so the same cells are drawn.
    for (int i = 0; i < count; i += 2)
        list->Select(i, true);
    // The list of 100 is drawn from its top.
    TimeListDraws(state, BRect(0, 0, 599, 599), list, count > 100 ? count / 2 : 0);
}

void BM_DrawScreenOf100(benchmark::State& state) {
    DrawScreen(state, 100);
}

void BM_DrawScreenOf100000(benchmark::State& state) {
    DrawScreen(state, kRows);
}

} // namespace

BENCHMARK(BM_StdSortKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortColumnByCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScreenOf100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScreenOf100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("CORVANE_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double sort = reporter.times["BM_StdSortKeys"];
    const double screen = reporter.times["BM_DrawScreenOf100"];
    if (sort > 0)
        printf("sorting 100,000 rows on a column ratio: %.2fx std::sort of the keys (target <= "
               "2x)\n",
               reporter.times["BM_SortColumn"] / sort);
    if (sort > 0)
        printf("sorting through Compare (rows without keys) ratio: %.2fx std::sort of the keys\n",
               reporter.times["BM_SortColumnByCompare"] / sort);
    if (screen > 0)
        printf("one screen of 100,000 rows ratio: %.2fx one of 100 rows (target <= 1.2x)\n",
               reporter.times["BM_DrawScreenOf100000"] / screen);
    return 0;
}
