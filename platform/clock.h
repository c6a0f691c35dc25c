// The millisecond and tick clocks, the processor report and the random table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/game_units.h"

extern uint8_t use_QPC;
extern int32_t dialog_time_ms;
// The debug switches' bits: PELL2_HACK_SCROLL smooths player 0's camera,
// PELL2_HACK_TICKS runs the game clock at kSlowTicksPerSecond.
extern uint8_t config;
constexpr uint8_t kConfigSmoothCamera = 1;
constexpr uint8_t kConfigSlowTicks = 2;
constexpr int32_t kSlowTicksPerSecond = 60;
extern int32_t camera_smoothing[2];
extern uint32_t timer_first_value;
// The game clock at the previous pass of the game loop or the start of the
// current menu frame; loops that wait for the next tick compare with it.
extern uint32_t timer_ticks_prev;
extern uint8_t cpuid_family;
extern uint8_t have_onboard_fpu;
extern uint8_t have_mmx;
extern void* (*p_memcpy)(void* dst, const void* src, size_t n);
extern uint8_t random_table[260];
extern uint32_t random_index;
extern const uint8_t seed_table[256];

void StartMillisecondClock();
uint32_t f_ms_since_start();
// Microseconds of the machine's monotonic clock: one time line for every
// process, so test runs can compare moments taken in different copies.
uint64_t f_monotonic_us();
int32_t TakeDialogTime();
void AddDialogTime(uint32_t started_ms);
void f_msleep(uint32_t ms);
uint32_t f_get_timer_ticks();
// The game clock reads (milliseconds * multiplier) >> 32: the multiplier is
// 2^32 * rate / 1000 rounded up, so a reading never falls behind the rate.
constexpr uint32_t TickMultiplierFor(int32_t ticks_per_second) {
    return static_cast<uint32_t>(((uint64_t{1} << 32) * static_cast<uint64_t>(ticks_per_second) + 999) / 1000);
}
// The multiplier of the rate config chooses.
uint32_t TickMultiplier();
// Milliseconds until f_get_timer_ticks reads tick (0 once it has, or before
// the clock's first reading).
uint32_t MsUntilTick(uint32_t tick);
// The idle wait of the loops that run once per tick: sleeps until the game
// clock reads tick, or less when a window event, a posted message or the
// socket layer's data comes first. Callers pump messages after it and read
// the clock again. Under a test's clock it returns at once.
void f_wait_for_tick(uint32_t tick);
// Whether the last f_wait_for_tick ended early only because the socket layer
// (or another thread) woke it: nothing of the window was waiting.
bool f_woken_for_network();
void f_get_cpu_feats();
void SeedRandom(uint32_t seed);
// One draw of the game's generator, for code that wants it as a call.
uint32_t RandomDraw();
// One axis of the smoothed camera; returns the position to keep.
int32_t SmoothCameraAxis(int32_t kept, int32_t wanted, int32_t* previous_step);
