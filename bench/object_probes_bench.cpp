// The gameplay core's per-tick probes: the tile collision runs the players
// and objects make every tick, the mask overlap behind every contact, and the
// event activation of a level start.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/player_movement.h"
#include "game/tile_solidity.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kTile = 0x200000;

// A 256 x 128 main layer in the game's tables: hills of solid tiles and
// ledges of half-solid ones, so runs cross empty, full and partial tiles.
struct ProbeLevel {
    static constexpr uint32_t kWidth = 256, kHeight = 128;
    std::vector<uint16_t> groups = std::vector<uint16_t>(4, 0);
    std::vector<uint16_t> map;
    std::vector<uint16_t*> rows;
    std::vector<uint32_t> events;
    std::vector<uint32_t*> event_rows;
    uint32_t masks[3][32];
    std::vector<GameObject> array;
    std::vector<uint16_t> ids;
    LevelState saved_state = level_state;

    ProbeLevel() {
        for (uint32_t y = 0; y < 32; ++y) {
            masks[0][y] = 0;
            masks[1][y] = 0xFFFFFFFFu;
            masks[2][y] = y >= 16 ? 0xFFFFFFFFu : 0x0000FFFFu;
        }
        for (uint16_t t = 0; t < 3; ++t) tile_masks[t] = masks[t];
        // Groups: empty, four full tiles, two full and two half.
        const uint16_t full[4] = {1, 1, 1, 1}, mixed[4] = {1, 2, 0, 2};
        groups.insert(groups.end(), full, full + 4);
        groups.insert(groups.end(), mixed, mixed + 4);
        const uint32_t per_row = kWidth / 4;
        map.assign(per_row * kHeight, 0);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t g = 0; g < per_row; ++g) {
                const uint32_t ground = 64 + (g * 7) % 23;
                map[y * per_row + g] = y > ground ? 1 : (y == ground - 9 && g % 3 == 0) ? 2 : 0;
            }
        for (uint32_t y = 0; y < kHeight; ++y) rows.push_back(map.data() + y * per_row);
        layer_rows[kMainLayer] = rows.data();
        tile_groups = groups.data();
        tile_groups_size = static_cast<uint32_t>(groups.size() * 2);
        level_info.layer_width[kMainLayer].set(kWidth);
        level_info.layer_height[kMainLayer].set(kHeight);

        // Every fifth tile places a bat; starts and tile events in between.
        events.assign(kWidth * kHeight, 0);
        for (uint32_t i = 0; i < events.size(); ++i) events[i] = i % 5 == 0 ? 108 : i % 7 == 0 ? 12 : 0;
        for (uint32_t y = 0; y < kHeight; ++y) event_rows.push_back(events.data() + y * kWidth);
        event_map = {event_rows.data(), static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        level_state.level_max_tile_x = kWidth - 1;
        level_state.level_max_tile_y = kHeight - 1;
        level_state.level_max_px_x = kWidth * 32 - 1;
        level_state.level_max_px_y = kHeight * 32 - 1;
        level_state.level_max_x = static_cast<int32_t>(kWidth * kTile - 0x10000);
        level_state.level_max_y = static_cast<int32_t>(kHeight * kTile - 0x10000);
        InitShotTypes();
        InitObjectTypes();
        array.assign(kWidth * kHeight + 1, GameObject{});
        ids.assign(array.size(), 0);
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = static_cast<int32_t>(array.size());
    }
    ~ProbeLevel() {
        layer_rows[kMainLayer] = nullptr;
        tile_groups = nullptr;
        tile_groups_size = 0;
        for (uint16_t t = 0; t < 3; ++t) tile_masks[t] = nullptr;
        event_map = {};
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        level_state = saved_state;
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    }

    // An empty array and every event able to spawn again.
    void Reset() {
        std::fill(array.begin(), array.begin() + object_high_water, GameObject{});
        object_free_hint = object_high_water = 1;
        for (uint32_t& w : events) w &= ~EVENT_SPAWNED;
    }
};

// The player's probes of a tick: runs at the feet, the head and both sides,
// and the floor distance below, at positions all over the level.
void BM_HorizontalRunSolid(benchmark::State& state) {
    BenchGame game;
    ProbeLevel level;
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 37) % (ProbeLevel::kWidth * 32);
        for (int32_t y = 1900; y < 2600; y += 100) benchmark::DoNotOptimize(HorizontalRunSolid(x, 24, y));
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_HorizontalRunSolid);

void BM_FreeVerticalRun(benchmark::State& state) {
    BenchGame game;
    ProbeLevel level;
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 37) % (ProbeLevel::kWidth * 32);
        benchmark::DoNotOptimize(FreeVerticalRun(x, 1800, static_cast<int32_t>(state.range(0))));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeVerticalRun)->Arg(32)->Arg(512);

// Two 32 x 32 frames overlapping by half: solid masks stop at the 8th common
// pixel; masks of alternate columns that never meet scan the whole overlap.
void BM_SpritesOverlap(benchmark::State& state) {
    BenchGame game;
    const bool disjoint = state.range(0) != 0;
    std::vector<uint8_t> mask_a(128), mask_b(128);
    for (uint32_t bit = 0; bit < 32 * 32; ++bit) {
        const uint32_t column = bit % 32;
        const bool a = !disjoint || column % 2 == 0, b = !disjoint || column % 2 == 1;
        if (a) mask_a[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        if (b) mask_b[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    const uint32_t saved_in_use = frames_in_use;
    frames_in_use = 3;
    frame_table[1] = AnimFrame{32, 32, 0, 0, -16, -32, 0, 0, nullptr, mask_a.data()};
    frame_table[2] = AnimFrame{32, 32, 0, 0, -16, -32, 0, 0, nullptr, mask_b.data()};
    GameObject a{}, b{};
    a.frame = 1;
    b.frame = 2;
    a.x = 100 << 16;
    b.x = 116 << 16;
    a.y = b.y = 200 << 16;
    for (auto _ : state) benchmark::DoNotOptimize(SpritesOverlap(a, b));
    frame_table[1] = frame_table[2] = AnimFrame{};
    frames_in_use = saved_in_use;
}
BENCHMARK(BM_SpritesOverlap)->ArgName("disjoint")->Arg(0)->Arg(1);

// A level start: the 41 x 41 window of one player, or the whole 256 x 128
// map of a network game.
void BM_ActivateEventsAroundPlayer(benchmark::State& state) {
    BenchGame game;
    ProbeLevel level;
    MultiplayerConnection = static_cast<int32_t>(state.range(0));
    players[0].x = 128 * kTile;
    players[0].y = 64 * kTile;
    for (auto _ : state) {
        state.PauseTiming();
        level.Reset();
        state.ResumeTiming();
        ActivateEventsAroundPlayer(0);
    }
    MultiplayerConnection = 0;
    players[0] = Player{};
}
BENCHMARK(BM_ActivateEventsAroundPlayer)->ArgName("network")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Four players running over the hills and ledges, one MovePlayer each per
// iteration; turned around at the level's ends and dropped from the sky again
// when they fall through.
void BM_MovePlayer(benchmark::State& state) {
    BenchGame game;
    ProbeLevel level;
    level.Reset();
    const int32_t saved_count = game_player_count;
    game_player_count = 4;
    for (int n = 0; n < 4; ++n) {
        Player& p = players[n];
        p = Player{};
        p.active = 1;
        p.form = p.character = 54;
        p.stomp_phase = 50;
        p.energy = 5;
        p.run = 1;
        p.direction = 1;
        p.x = (40 + 50 * n) * kTile;
        p.y = 40 * kTile;
        p.free_left = p.free_right = 1;
        p.in_air = 1;
    }
    for (auto _ : state) {
        for (int n = 0; n < 4; ++n) {
            Player& p = players[n];
            if (p.x < 8 * kTile) p.direction = 1;
            if (p.x > 248 * kTile) p.direction = -1;
            if (p.y > 120 * kTile) p.y = 40 * kTile;
            p.speed_x = p.direction * (6 << 16);
            if (p.in_air == 0 && (game_ticks & 31) == 0) p.accel_y = -(8 << 16);
            else p.accel_y = 0;
            MovePlayer(n);
        }
        ++game_ticks;
    }
    state.SetItemsProcessed(state.iterations() * 4);
    for (int n = 0; n < 4; ++n) players[n] = Player{};
    game_player_count = saved_count;
    game_ticks = 0;
}
BENCHMARK(BM_MovePlayer);

} // namespace
