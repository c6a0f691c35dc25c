// Time sources: the boot-relative millisecond tick and a high-resolution counter.
#include <time.h>

#include <atomic>

#include "host/host.h"

static HostTimeSource injected = nullptr;

void HostSetTimeSource(HostTimeSource source) { injected = source; }

// The stepped clock of scripted runs. It starts well above zero, as a machine
// that has been up for a while would, and moves only when the game waits.
static std::atomic<uint32_t> stepped_now{100000};
static std::atomic<uint32_t> stepped_step{1};

static uint32_t SteppedNow() { return stepped_now.load(); }

void HostUseSteppedClock(uint32_t step_ms) {
    stepped_step = step_ms;
    HostSetTimeSource(SteppedNow);
}

bool HostClockIsStepped() { return injected == SteppedNow; }

bool HostClockIsInjected() { return injected != nullptr; }

void HostAdvanceSteppedClock(uint32_t ms) {
    if (HostClockIsStepped()) stepped_now += ms;
}

void HostStepSteppedClock() { HostAdvanceSteppedClock(stepped_step.load()); }

uint32_t HostGetTickCount() {
    if (injected) return injected();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint64_t HostPerformanceCounter() {
    if (injected) return static_cast<uint64_t>(injected()) * 1000u;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t HostPerformanceFrequency() { return 1000000u; }

void HostSleep(uint32_t ms) {
    // A stepped run moves its clock instead of sleeping; threads other than
    // the game's sleep for real, so they neither spin nor move the game's time.
    if (HostClockIsStepped() && HostIsMainThread()) {
        stepped_now += ms;
        return;
    }
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}
