// Cost of the pool's best-fit walk as the block list grows, and of the
// numbered pools' bump allocation that levels rely on.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_game.h"
#include "platform/platform.h"

static void BM_MemAllocFreeWithBlocks(benchmark::State& state) {
    BenchGame game;
    std::vector<void*> live;
    for (int i = 0; i < state.range(0); ++i) live.push_back(memAlloc(1, 64 + (i % 7) * 8));
    // Free every other block so the walk meets many free holes.
    for (size_t i = 0; i < live.size(); i += 2) memFree(live[i]);
    for (auto _ : state) {
        void* p = memAlloc(1, 200);
        benchmark::DoNotOptimize(p);
        memFree(p);
    }
    for (size_t i = 1; i < live.size(); i += 2) memFree(live[i]);
}
BENCHMARK(BM_MemAllocFreeWithBlocks)->Arg(16)->Arg(256)->Arg(4096);

static void BM_NumberedPoolAlloc(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(memPoolAlloc(0, 48));
        memPoolFree(0);
    }
}
BENCHMARK(BM_NumberedPoolAlloc);
