#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/camera.h"
#include "game/game_state.h"
#include "host/host.h"
#include "platform/platform.h"

namespace {

uint32_t fake_ms = 0;
uint32_t FakeTime() { return fake_ms; }

// Injects the tick count and puts every clock global back afterwards. The
// dialog time still owed from earlier tests (any dialog or fatal message adds
// to it) is set aside while the fake clock runs.
struct FakeClock {
    const int32_t saved_dialog_time = dialog_time_ms;
    explicit FakeClock(uint32_t start) {
        fake_ms = start;
        HostSetTimeSource(FakeTime);
        timer_first_value = 0;
        config = 0;
        dialog_time_ms = 0;
    }
    ~FakeClock() {
        HostSetTimeSource(nullptr);
        StartMillisecondClock();
        timer_first_value = 0;
        config = 0;
        dialog_time_ms = saved_dialog_time;
    }
};

uint32_t TableWord(uint32_t offset) {
    return random_table[offset] | (random_table[offset + 1] << 8) | (random_table[offset + 2] << 16) |
           (static_cast<uint32_t>(random_table[offset + 3]) << 24);
}

// Puts the random table back as the test found it.
class ClockRandom : public testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_table, random_table, sizeof saved_table);
        saved_index = random_index;
    }
    void TearDown() override {
        std::memcpy(random_table, saved_table, sizeof saved_table);
        random_index = saved_index;
    }
    uint8_t saved_table[260];
    uint32_t saved_index;
};

}  // namespace

TEST_F(ClockRandom, SeedZeroFillsFromTheSeedTable) {
    SeedRandom(0);
    const uint8_t start[4] = {0xC6, 0x7E, 0x81, 0x6B};
    EXPECT_EQ(0, std::memcmp(random_table, start, 4));
    // The spill bytes repeat the first four.
    EXPECT_EQ(0, std::memcmp(random_table + 256, start, 4));
    EXPECT_EQ(random_index, 0u);

    // First draw: reads bytes 212..215 (0B 46 70 80), folds them into bytes 4..7 (4B FB E2 FB).
    EXPECT_EQ(RandomDraw(), 0x8070460Bu);
    EXPECT_EQ(TableWord(4), 0x8070460Bu ^ 0xFBE2FB4Bu);
    EXPECT_EQ(random_index, 4u);
    // Second: bytes 216..219 (B6 CF 47 0C) into bytes 8..11 (54 F6 BD DF).
    EXPECT_EQ(RandomDraw(), 0x0C47CFB6u);
    EXPECT_EQ(TableWord(8), 0x0C47CFB6u ^ 0xDFBDF654u);
    EXPECT_EQ(random_index, 8u);
}

TEST_F(ClockRandom, SeedUsesOnlyItsLowByte) {
    SeedRandom(0x1234);
    EXPECT_EQ(random_index, 0x34u);
    EXPECT_EQ(random_table[0], seed_table[0x34]);
    EXPECT_EQ(random_table[259], seed_table[(0x34 + 259) & 255]);

    for (uint32_t n : {0u, 1u, 3u, 77u, 255u}) {
        SCOPED_TRACE(n);
        SeedRandom(n);
        std::vector<uint8_t> table(random_table, random_table + 260);
        std::vector<uint32_t> draws;
        for (int k = 0; k < 300; ++k) draws.push_back(RandomDraw());

        SeedRandom(n + 256);
        EXPECT_EQ(std::vector<uint8_t>(random_table, random_table + 260), table);
        for (int k = 0; k < 300; ++k) ASSERT_EQ(RandomDraw(), draws[k]) << "draw " << k;
    }
}

TEST_F(ClockRandom, IndexKeepsSeedModFour) {
    for (uint32_t seed : {0u, 1u, 2u, 3u, 254u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        for (int k = 0; k < 200; ++k) {
            RandomDraw();
            ASSERT_EQ(random_index & 3, seed & 3);
            ASSERT_LT(random_index, 256u);
        }
    }
}

TEST_F(ClockRandom, WordOffsetsWrapAtTheTableEnd) {
    // Index 252: reads offset 208 (6D A9 9E 5A), writes offset 0 (C6 7E 81 6B), index wraps to 0.
    SeedRandom(0);
    random_index = 252;
    EXPECT_EQ(RandomDraw(), 0x5A9EA96Du);
    EXPECT_EQ(TableWord(0), 0x5A9EA96Du ^ 0x6B817EC6u);
    EXPECT_EQ(random_index, 0u);

    // Index 41 reads offset 253, which runs into the spill bytes: F9 5E | C6 7E.
    SeedRandom(1);
    for (int k = 0; k < 10; ++k) RandomDraw();
    ASSERT_EQ(random_index, 41u);
    EXPECT_EQ(RandomDraw(), 0x7EC65EF9u);
}

TEST(ClockTicks, RateFollowsConfigBitOne) {
    struct Case {
        uint8_t config;
        uint32_t start;
        uint32_t elapsed;
        uint32_t ticks;
    } cases[] = {
        {0, 5000, 1000, 70},
        {2, 5000, 1000, 60},
        {0, 5000, 14, 0},   // 14 ms is less than one 70th of a second
        {0, 5000, 15, 1},
        {3, 5000, 2000, 120},  // the smoothing bit does not matter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "config " << int(c.config) << " elapsed " << c.elapsed);
        FakeClock clock(c.start);
        config = c.config;
        EXPECT_EQ(f_get_timer_ticks(), 0u);
        EXPECT_NE(timer_first_value, 0u);
        fake_ms += c.elapsed;
        EXPECT_EQ(f_get_timer_ticks(), c.ticks);
    }
}

// The idle wait's length: after MsUntilTick(t) milliseconds the clock reads
// t, a millisecond earlier it did not, at both rates and from every phase of a tick.
TEST(ClockTicks, MsUntilTickEndsExactlyWhenTheTickComes) {
    for (uint8_t rate_config : {0, 2}) {
        FakeClock clock(987654);
        config = rate_config;
        f_get_timer_ticks();
        for (uint32_t step = 0; step < 200; ++step) {
            SCOPED_TRACE(testing::Message() << "config " << int(rate_config) << " ms " << fake_ms);
            const uint32_t now = f_get_timer_ticks();
            EXPECT_EQ(MsUntilTick(now), 0u);
            EXPECT_EQ(MsUntilTick(now - 5), 0u);
            for (uint32_t ahead : {1u, 3u}) {
                const uint32_t ms = MsUntilTick(now + ahead);
                ASSERT_GT(ms, 0u);
                const uint32_t kept = fake_ms;
                fake_ms = kept + ms - 1;
                EXPECT_LT(static_cast<int32_t>(f_get_timer_ticks() - (now + ahead)), 0);
                fake_ms = kept + ms;
                EXPECT_EQ(f_get_timer_ticks(), now + ahead);
                fake_ms = kept;
            }
            fake_ms += 1;
        }
    }
}

TEST(ClockTicks, FirstReadingOfZeroIsNotKept) {
    FakeClock clock(5);  // 5 ms * 70 / 1000 rounds down to 0
    EXPECT_EQ(f_get_timer_ticks(), 0u);
    EXPECT_EQ(timer_first_value, 0u);
    fake_ms = 1005;
    EXPECT_EQ(f_get_timer_ticks(), 0u);  // this call takes the first value
    EXPECT_EQ(timer_first_value, 70u);
    fake_ms = 2005;
    EXPECT_EQ(f_get_timer_ticks(), 70u);
}

TEST(ClockMilliseconds, FollowsInjectedTimeAndDialogTime) {
    FakeClock clock(123456);
    StartMillisecondClock();
    EXPECT_EQ(use_QPC, 1);
    EXPECT_EQ(f_ms_since_start(), 0u);
    fake_ms += 250;
    EXPECT_EQ(f_ms_since_start(), 250u);

    const uint32_t started = f_ms_since_start();
    fake_ms += 300;
    AddDialogTime(started);
    fake_ms += 20;
    AddDialogTime(f_ms_since_start() - 20);
    EXPECT_EQ(TakeDialogTime(), 320);
    EXPECT_EQ(TakeDialogTime(), 0);
}

TEST(ClockCamera, SmoothAxisCases) {
    constexpr int32_t kMin = INT32_MIN;
    struct Case {
        const char* what;
        int32_t kept, wanted, previous;
        int32_t position, step;
    } cases[] = {
        {"from rest moves half", 1000, 1080, 0, 1040, 40},
        {"then (80 + 7*40) >> 3", 1040, 1120, 40, 1085, 45},
        {"then (80 + 7*45) >> 3", 1085, 1165, 45, 1134, 49},
        {"backwards from rest moves half", 1000, 920, 0, 960, -40},
        {"reversal to negative is followed in full", 1000, 920, 45, 920, 0},
        {"reversal to positive is followed in full", 1000, 1080, -45, 1080, 0},
        {"no step after positive glides on", 1000, 1000, 8, 1007, 7},
        {"no step after negative stops", 1000, 1000, -8, 1000, 0},
        {"one unit forward rounds down to nothing", 1000, 1001, 0, 1000, 0},
        {"one unit back rounds down to a full unit", 1000, 999, 0, 999, -1},
        {"the difference wraps at 32 bits", 0x7FFF0000, kMin + 0x10000, 0, kMin, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t previous = c.previous;
        EXPECT_EQ(SmoothCameraAxis(c.kept, c.wanted, &previous), c.position);
        EXPECT_EQ(previous, c.step);
    }
}

TEST(ClockCamera, WrapperSmoothsOnlyPlayerZeroOncePerFrame) {
    // The game's own camera step leaves the position alone here (a scene's
    // pan holds the view in a level larger than any camera), so with
    // smoothing a positive step glides on and a negative one stops.
    const LevelState saved_state = level_state;
    level_state.level_end_mode = 0;
    level_state.level_max_x = level_state.level_max_y = 0x7FFF0000;
    struct Case {
        uint8_t config;
        int player;
        int32_t more_ticks;
        bool smoothed;
    } cases[] = {
        {1, 0, 0, true},
        {1, 0, 1, false},  // later ticks of the batch follow
        {0, 0, 0, false},
        {1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "config " << int(c.config) << " player " << c.player
                                        << " more " << c.more_ticks);
        config = c.config;
        more_ticks_left = c.more_ticks;
        *PlayerCameraX(c.player) = 0x10000;
        *PlayerCameraY(c.player) = 0x20000;
        camera_smoothing[0] = 8;
        camera_smoothing[1] = -8;
        players[c.player].camera_pan = 100;

        ext_ingame_upd_camera_w(c.player);

        EXPECT_EQ(*PlayerCameraX(c.player), c.smoothed ? 0x10007 : 0x10000);
        EXPECT_EQ(*PlayerCameraY(c.player), 0x20000);
        EXPECT_EQ(camera_smoothing[0], c.smoothed ? 7 : 8);
        EXPECT_EQ(camera_smoothing[1], c.smoothed ? 0 : -8);

        *PlayerCameraX(c.player) = 0;
        *PlayerCameraY(c.player) = 0;
        players[c.player].camera_pan = 0;
    }
    level_state = saved_state;
    config = 0;
    more_ticks_left = 0;
    camera_smoothing[0] = camera_smoothing[1] = 0;
}

namespace {
std::vector<std::string> cpu_lines;
void CaptureCpuLine(const char* line) {
    if (std::strncmp(line, "CPU:", 4) == 0) cpu_lines.push_back(line);
}
}  // namespace

TEST(ClockCpuReport, LogsTheFixedReportUnlessSwitchedOff) {
    const uint8_t saved = cpu_check_enabled;
    const uint8_t saved_family = cpuid_family, saved_fpu = have_onboard_fpu, saved_mmx = have_mmx;
    SetSpyLineSink(CaptureCpuLine);

    cpu_lines.clear();
    cpu_check_enabled = 0;
    f_get_cpu_feats();
    EXPECT_TRUE(cpu_lines.empty());

    cpu_check_enabled = 1;
    f_get_cpu_feats();
    const std::vector<std::string> expected = {
        "CPU: 486DX processor found",
        "CPU: Processor Vendor ID '', Family 4, Model 0, Stepping 0",
        "CPU: Processor Features 00000001 (FPU, No MMX)",
    };
    EXPECT_EQ(cpu_lines, expected);
    EXPECT_EQ(cpuid_family, 4);
    EXPECT_EQ(have_onboard_fpu, 1);
    EXPECT_EQ(have_mmx, 0);

    uint8_t from[5] = {1, 2, 3, 4, 5}, to[5] = {};
    p_memcpy(to, from, 5);
    EXPECT_EQ(0, std::memcmp(to, from, 5));

    SetSpyLineSink(nullptr);
    cpu_lines.clear();
    cpu_check_enabled = saved;
    cpuid_family = saved_family;
    have_onboard_fpu = saved_fpu;
    have_mmx = saved_mmx;
}
