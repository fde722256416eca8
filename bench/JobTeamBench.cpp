// A batch of 64 short jobs on the job team (assigned, run, released, their
// workers counted off) against 64 plain spawn_thread/wait_for_thread threads doing
// the same work; prints the ratio.

#include "BenchSupport.h"

#include <KJob.h>
#include <KWTeam.h>
#include <OS.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <sched.h>
#include <vector>

namespace {

constexpr int kBatch = 64;

std::atomic<int> gSink{0};

int32 plain_body(void* data) {
    gSink.fetch_add(1);
    release_sem(static_cast<sem_id>(reinterpret_cast<intptr_t>(data)));
    return 0;
}

class SignalJob : public KJob {
public:
    explicit SignalJob(sem_id done) : fDone(done) {}
    int32 Start() override {
        gSink.fetch_add(1);
        release_sem(fDone);
        return 0;
    }

private:
    sem_id fDone;
};

void BM_PlainThreads(benchmark::State& state) {
    const sem_id done = create_sem(0, "plain done");
    std::vector<thread_id> threads(kBatch);
    for (auto _ : state) {
        for (thread_id& thread : threads) {
            thread = spawn_thread(plain_body, "plain", B_NORMAL_PRIORITY,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(done)));
            resume_thread(thread);
        }
        acquire_sem_etc(done, kBatch, 0, 0);
        for (thread_id thread : threads) {
            status_t exitValue;
            wait_for_thread(thread, &exitValue);
        }
    }
    delete_sem(done);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PlainThreads);

void BM_JobTeam(benchmark::State& state) {
    const sem_id done = create_sem(0, "jobs done");
    KWTeam team;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++)
            team.AssignJob(new SignalJob(done));
        acquire_sem_etc(done, kBatch, 0, 0);
        // Waits for the workers' ends as the plain run does; the team joins
        // them at the next assignment.
        while (team.CountRunningJobs() > 0)
            sched_yield();
    }
    delete_sem(done);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_JobTeam);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    run_and_print_ratio("BM_PlainThreads", "BM_JobTeam", "job team / plain threads", "<= 1.5x");
    benchmark::Shutdown();
    return 0;
}
