// Times a step beside a reference of the same bytes (a memset or memcpy), the
// two interleaved in every iteration so that both see the same load of a
// shared machine. Times are the thread's own CPU time, so a benchmark that
// waits for a core is not charged for the wait. Reports per iteration:
// the step's time (the benchmark's time, manual), "ref_us" the reference's,
// "x_ref" the step's over the reference's and "tick_%" the step's share of a
// 70 Hz tick (14.3 ms).
#pragma once
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>

inline double BenchThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// As above, with an untimed step before each iteration: the world moving on
// between two frames.
template <class Between, class Step, class Reference>
void TimeAgainstReferenceAfter(benchmark::State& state, Between between, Step step, Reference reference) {
    constexpr double kTickSeconds = 1.0 / 70.0;
    double step_seconds = 0, reference_seconds = 0;
    for (auto _ : state) {
        between();
        const double t0 = BenchThreadSeconds();
        reference();
        benchmark::ClobberMemory();
        const double t1 = BenchThreadSeconds();
        step();
        benchmark::ClobberMemory();
        const double t2 = BenchThreadSeconds();
        state.SetIterationTime(t2 - t1);
        reference_seconds += t1 - t0;
        step_seconds += t2 - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    if (n <= 0 || reference_seconds <= 0) return;
    state.counters["ref_us"] = 1e6 * reference_seconds / n;
    state.counters["x_ref"] = step_seconds / reference_seconds;
    state.counters["tick_%"] = 100.0 * step_seconds / n / kTickSeconds;
}

template <class Step, class Reference>
void TimeAgainstReference(benchmark::State& state, Step step, Reference reference) {
    TimeAgainstReferenceAfter(state, [] {}, step, reference);
}
