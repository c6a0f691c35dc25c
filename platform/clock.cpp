// Time and machine services: the millisecond clock, dialog time, the game's
// tick clock, the processor report, the random table and the smoothed camera's step.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/startup.h"

// --- Millisecond clock ---------------------------------------------------------------
uint8_t use_QPC = 0;
int32_t dialog_time_ms = 0;

static uint64_t qpc_frequency = 0;
static uint32_t qpc_counts_per_ms = 0;
static uint32_t start_millisecs = 0;

static uint32_t ReadMilliseconds() {
    if (use_QPC) return static_cast<uint32_t>(HostPerformanceCounter() / qpc_counts_per_ms);
    return HostGetTickCount();
}

void StartMillisecondClock() {
    qpc_frequency = HostPerformanceFrequency();
    // A counter faster than 32 bits of counts per second, or slower than one
    // count per millisecond, is not trusted; the tick count serves instead.
    const uint32_t low = static_cast<uint32_t>(qpc_frequency);
    const uint32_t high = static_cast<uint32_t>(qpc_frequency >> 32);
    if (low >= 1000 && high == 0) {
        qpc_counts_per_ms = low / 1000;
        use_QPC = 1;
    } else {
        qpc_counts_per_ms = 0;
        use_QPC = 0;
    }
    start_millisecs = ReadMilliseconds();
}

uint32_t f_ms_since_start() { return ReadMilliseconds() - start_millisecs; }

uint64_t f_monotonic_us() {
    const uint64_t frequency = HostPerformanceFrequency();
    const unsigned __int128 counts = HostPerformanceCounter();
    return frequency ? static_cast<uint64_t>(counts * 1000000u / frequency) : uint64_t{HostGetTickCount()} * 1000u;
}

int32_t TakeDialogTime() {
    const int32_t taken = dialog_time_ms;
    dialog_time_ms = 0;
    return taken;
}

void AddDialogTime(uint32_t started_ms) {
    const uint32_t spent = f_ms_since_start() - started_ms;
    dialog_time_ms = static_cast<int32_t>(static_cast<uint32_t>(dialog_time_ms) + spent);
}

void f_msleep(uint32_t ms) { HostSleep(ms); }

// --- Game clock --------------------------------------------------------------------------
uint8_t config = 0;
int32_t camera_smoothing[2] = {0, 0};
uint32_t timer_first_value = 0;
uint32_t timer_ticks_prev = 0;

// The rounding up keeps every reading the clock ever gave.
static_assert(TickMultiplierFor(70) == 0x11EB851Fu && TickMultiplierFor(60) == 0x0F5C28F6u);

// Multiply-high instead of dividing.
uint32_t TickMultiplier() {
    return TickMultiplierFor((config & kConfigSlowTicks) ? kSlowTicksPerSecond : kGameTicksPerSecond);
}

uint32_t f_get_timer_ticks() {
    const uint32_t t = HostGetTickCount();
    const uint32_t m = TickMultiplier();
    const uint32_t v = static_cast<uint32_t>((static_cast<uint64_t>(t) * m) >> 32);
    // 0 marks "not taken yet", so a first reading of 0 is replaced by the next one.
    if (timer_first_value == 0) {
        timer_first_value = v;
        return 0;
    }
    return v - timer_first_value;
}

uint32_t MsUntilTick(uint32_t tick) {
    // Before the first reading the clock has no start to count from.
    if (timer_first_value == 0) return 0;
    const uint32_t t = HostGetTickCount();
    const uint32_t m = TickMultiplier();
    const uint64_t product = static_cast<uint64_t>(t) * m;
    const uint32_t reading = static_cast<uint32_t>(product >> 32) - timer_first_value;
    const int32_t ahead = static_cast<int32_t>(tick - reading);
    if (ahead <= 0) return 0;
    // The reading turns to tick at the first millisecond whose product reaches
    // tick's whole part: (ahead << 32) less the fraction already counted.
    const uint64_t short_by = (static_cast<uint64_t>(ahead) << 32) - static_cast<uint32_t>(product);
    const uint64_t ms = (short_by + m - 1) / m;
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

namespace {
bool woken_for_network = false;
}

void f_wait_for_tick(uint32_t tick) {
    const uint32_t ms = MsUntilTick(tick);
    woken_for_network = ms && HostWaitForEvents(ms) && HostWaitEndedByWake();
}

bool f_woken_for_network() { return woken_for_network; }

// --- Processor report ----------------------------------------------------------------------
uint8_t cpuid_family = 0;
uint8_t have_onboard_fpu = 0;
uint8_t have_mmx = 0;

static uint8_t cpuid_model = 0;
static uint8_t cpuid_stepping = 0;
static uint8_t cpuid_available = 0;
static char cpuid_vendor[13] = "";
static uint32_t cpuid_features = 0;
static uint8_t cpuid_fpu_present = 0;

static void* PlainCopy(void* dst, const void* src, size_t n) { return std::memcpy(dst, src, n); }
void* (*p_memcpy)(void* dst, const void* src, size_t n) = PlainCopy;

void f_get_cpu_feats() {
    if (!cpu_check_enabled) return;

    // The report is fixed, not probed: a 486 with an FPU and no MMX, so the
    // plain copy and the non-MMX drawing and mixing paths are always the ones taken.
    cpuid_family = 4;
    cpuid_model = 0;
    cpuid_stepping = 0;
    cpuid_available = 1;
    cpuid_vendor[0] = '\0';
    cpuid_features = 0x00000001;
    cpuid_fpu_present = 1;

    have_onboard_fpu = cpuid_features & 1;
    have_mmx = (cpuid_features >> 23) & 1;

    char description[64];
    std::snprintf(description, sizeof description, "486%s processor ", cpuid_fpu_present ? "DX" : "SX");
    f_log_msg("CPU: %sfound", description);
    f_log_msg("CPU: Processor Vendor ID '%s', Family %u, Model %u, Stepping %u", cpuid_vendor,
              static_cast<unsigned>(cpuid_family), static_cast<unsigned>(cpuid_model),
              static_cast<unsigned>(cpuid_stepping));
    f_log_msg("CPU: Processor Features %08X (%sFPU, %sMMX)", static_cast<unsigned>(cpuid_features),
              have_onboard_fpu ? "" : "No ", have_mmx ? "" : "No ");

    // A faster copy is only chosen for family 5 and above.
    p_memcpy = PlainCopy;
}

// --- Random table --------------------------------------------------------------------------
// Saved games, input macros and network peers all depend on these exact bytes.
const uint8_t seed_table[256] = {
    0xC6, 0x7E, 0x81, 0x6B, 0x4B, 0xFB, 0xE2, 0xFB, 0x54, 0xF6, 0xBD, 0xDF, 0x7C, 0x1C, 0xE1, 0x87,
    0x01, 0xBF, 0x31, 0xDE, 0x56, 0x72, 0x0F, 0x47, 0x67, 0x66, 0x87, 0x59, 0xAA, 0x88, 0x3C, 0x59,
    0xEA, 0x56, 0x13, 0x7B, 0xD2, 0x85, 0xA1, 0xD8, 0x3C, 0x54, 0x55, 0x2F, 0x37, 0xAE, 0x65, 0x5B,
    0xDA, 0x02, 0x79, 0x98, 0xCC, 0xE3, 0x1A, 0x76, 0x8E, 0x5F, 0xD9, 0x99, 0x8F, 0x1F, 0x3F, 0x36,
    0xEE, 0x43, 0x78, 0x4D, 0x0D, 0xFA, 0xBE, 0xA6, 0xDA, 0xE4, 0x86, 0x8E, 0xDC, 0x29, 0x6D, 0x4E,
    0xFF, 0x56, 0xE1, 0x70, 0x20, 0xFB, 0x8F, 0xB1, 0x58, 0x05, 0x90, 0xC5, 0x09, 0xDC, 0x53, 0xCD,
    0xAA, 0x3B, 0x48, 0x99, 0x52, 0xD3, 0x52, 0x9D, 0x06, 0x9F, 0xEA, 0xB5, 0xC2, 0x06, 0x13, 0x98,
    0x49, 0xB2, 0x01, 0x1E, 0xAC, 0x32, 0x88, 0x31, 0x9C, 0x52, 0x46, 0x95, 0x71, 0x36, 0x8F, 0x57,
    0xF6, 0x39, 0x1D, 0x16, 0xFA, 0x88, 0x74, 0xF5, 0x98, 0x7C, 0x17, 0x5C, 0x41, 0xBB, 0x6D, 0x71,
    0x8E, 0x0F, 0x70, 0x59, 0xC7, 0x01, 0x1B, 0x2F, 0x33, 0x3D, 0x91, 0xC0, 0x1D, 0xA5, 0x0D, 0x0D,
    0xAB, 0x33, 0x8D, 0x7E, 0x5E, 0x8F, 0x3E, 0xE6, 0x68, 0x74, 0xA6, 0x3A, 0xB1, 0xC3, 0x93, 0x11,
    0xA8, 0x64, 0xC7, 0xDB, 0xCA, 0xE0, 0x60, 0xE1, 0xF3, 0xBF, 0x09, 0x00, 0x67, 0xA2, 0xE3, 0x25,
    0xA0, 0x21, 0x31, 0x87, 0xD5, 0x62, 0xC5, 0xA8, 0x4F, 0x7E, 0x2E, 0x09, 0x6B, 0x94, 0x9F, 0xB0,
    0x6D, 0xA9, 0x9E, 0x5A, 0x0B, 0x46, 0x70, 0x80, 0xB6, 0xCF, 0x47, 0x0C, 0xA6, 0xA5, 0x2A, 0xD8,
    0xAC, 0xFB, 0xA0, 0xEB, 0xB7, 0x79, 0x24, 0x72, 0x23, 0x92, 0x48, 0x80, 0xC5, 0xA6, 0xA7, 0x85,
    0xB7, 0xD7, 0x8C, 0x90, 0xE4, 0xAB, 0x63, 0x44, 0x52, 0x66, 0xE3, 0x9C, 0x33, 0x25, 0xF9, 0x5E,
};

// Four spill bytes past 256 let a word read at offsets 253..255 stay inside.
uint8_t random_table[260] = {};
uint32_t random_index = 0;

void SeedRandom(uint32_t seed) {
    for (uint32_t k = 0; k < 260; ++k) random_table[k] = seed_table[(seed + k) & 255];
    random_index = seed & 255;
}

static uint32_t LoadWord(uint32_t offset) {
    const uint8_t* p = random_table + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

static void StoreWord(uint32_t offset, uint32_t value) {
    uint8_t* p = random_table + offset;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t RandomDraw() {
    const uint32_t i = random_index;
    const uint32_t v = LoadWord((i - 44) & 255);
    const uint32_t next = (i + 4) & 255;
    StoreWord(next, v ^ LoadWord(next));
    random_index = next;
    return v;
}

// --- Smoothed camera -------------------------------------------------------------------------
// All sums wrap at 32 bits, as 16.16 positions do on a 32-bit machine.
int32_t SmoothCameraAxis(int32_t kept, int32_t wanted, int32_t* previous_step) {
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(wanted) - static_cast<uint32_t>(kept));
    const uint32_t sum = static_cast<uint32_t>(d) + 7u * static_cast<uint32_t>(*previous_step);
    int32_t s = static_cast<int32_t>(sum) >> 3;

    // A change of direction is followed at once; d == 0 counts as forward,
    // so a camera gliding backwards stops while one gliding forwards coasts.
    if ((d >= 0) != (s >= 0)) {
        *previous_step = 0;
        return wanted;
    }
    const uint32_t abs_s = s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
    const uint32_t abs_d = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
    if (static_cast<int32_t>(abs_s) < (static_cast<int32_t>(abs_d) >> 1)) s = d >> 1;
    *previous_step = s;
    return static_cast<int32_t>(static_cast<uint32_t>(kept) + static_cast<uint32_t>(s));
}
