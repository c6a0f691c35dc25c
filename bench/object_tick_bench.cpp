// One pass of the object updates (UpdateAllObjects) over 512, 1280 and a full
// array of live objects of a demo level's own mix, with 0 and 64 player shots
// in flight among them. The level grows with the count, so the objects stand
// as densely as in the demo level itself: its map is repeated side by side and
// stacked (the mix of the works, Demo5: containers, springs, poles, pickups,
// platforms and machines; or of the flyers, Demo4: bee swarms, bats, fish).
// Battle mode sets every object of the map going, with the 32 players of a
// full network game standing at starts all over it, so that the objects near
// any of them run their whole behaviours ("near_%": the share of objects
// within a screen of a player). Every timed tick starts from the same state,
// taken after the level has run for a second, put back and then pushed out
// of the processor's near caches by a write of 8 MB, as the frame drawn
// between two ticks pushes it. grid:0 runs the same tick with the
// neighbourhood queries scanning the whole array, as they did before the grid.
//
// BM_ObjectTickReference copies the same objects' records with memcpy, the
// bytes a pass has to read at the least.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_game.h"
#include "frontend/game_init.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/world.h"
#include "tools/sim/sim.h"
#include "tools/writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kShotType = object_type::BLASTER_SHOT;
constexpr int kWarmUpTicks = 70;
constexpr int kPlayers = 32;
constexpr size_t kEvictBytes = 8u << 20;

// The demo levels whose mixes are timed, as BuildDemoObjectLevels lists them.
struct Mix {
    const char* name;
    size_t index;
};
constexpr Mix kMixes[] = {{"works", 2}, {"woods", 1}, {"creatures", 0}};

// The level's map repeated across and down; layers of another size stay as they are.
LevelDescription Repeated(const LevelDescription& d, uint32_t across, uint32_t down) {
    LevelDescription r = d;
    const uint32_t w = d.layers[kMainLayer].width, h = d.layers[kMainLayer].height;
    auto repeat = [&](const auto& cells, auto* out) {
        out->assign(size_t(w) * across * h * down, {});
        for (uint32_t y = 0; y < h * down; ++y)
            for (uint32_t x = 0; x < w * across; ++x) (*out)[size_t(y) * w * across + x] = cells[size_t(y % h) * w + x % w];
    };
    for (LevelLayerDescription& layer : r.layers) {
        if (!layer.has_tiles || layer.width != w || layer.height != h) continue;
        const std::vector<uint16_t> tiles = layer.tiles;
        repeat(tiles, &layer.tiles);
        layer.width = w * across;
        layer.height = h * down;
    }
    if (!d.events.empty()) repeat(d.events, &r.events);
    return r;
}

int LiveObjects() {
    int live = 0;
    for (int s = 1; s < object_high_water; ++s) live += objects[s].proc != Behaviour::None;
    return live;
}

// Everything a tick changes, put back before every timed tick.
struct Snapshot {
    std::vector<GameObject> array;
    std::vector<uint16_t> ids;
    int32_t high_water = 1, free_hint = 1, ticks = 0;
    std::vector<Player> player_records;
    LevelState state{};
    std::vector<uint32_t> events;
    std::vector<uint16_t> main_layer;
    std::vector<uint8_t> triggers;

    void Take() {
        array.assign(objects, objects + object_capacity);
        ids.assign(object_net_ids, object_net_ids + object_capacity);
        high_water = object_high_water;
        free_hint = object_free_hint;
        ticks = game_ticks;
        player_records.assign(players, players + 32);
        state = level_state;
        events.clear();
        for (int32_t row = 0; row < event_map.height; ++row)
            events.insert(events.end(), event_map.rows[row], event_map.rows[row] + event_map.width);
        main_layer.clear();
        const uint32_t groups = level_info.layer_width[kMainLayer] / 4;
        for (uint32_t row = 0; row < level_info.layer_height[kMainLayer]; ++row)
            main_layer.insert(main_layer.end(), layer_rows[kMainLayer][row], layer_rows[kMainLayer][row] + groups);
        triggers.assign(trigger_states, trigger_states + sizeof trigger_states);
    }
    void Restore() const {
        memcpy(objects, array.data(), array.size() * sizeof(GameObject));
        memcpy(object_net_ids, ids.data(), ids.size() * sizeof(uint16_t));
        object_high_water = high_water;
        object_free_hint = free_hint;
        game_ticks = ticks;
        memcpy(players, player_records.data(), sizeof players);
        level_state = state;
        for (int32_t row = 0; row < event_map.height; ++row)
            memcpy(event_map.rows[row], events.data() + size_t(row) * event_map.width, event_map.width * sizeof(uint32_t));
        const uint32_t groups = level_info.layer_width[kMainLayer] / 4;
        for (uint32_t row = 0; row < level_info.layer_height[kMainLayer]; ++row)
            memcpy(layer_rows[kMainLayer][row], main_layer.data() + size_t(row) * groups, groups * sizeof(uint16_t));
        memcpy(trigger_states, triggers.data(), triggers.size());
        std::memset(sound_channels, 0, sizeof sound_channels);
        ClearSpriteList();
    }
};

// Keeps the lowest `count` live objects, the mix of the whole copies first.
void TrimTo(int count) {
    int live = LiveObjects();
    for (int s = object_high_water - 1; s >= 1 && live > count; --s)
        if (objects[s].proc != Behaviour::None) {
            RemoveObject(s);
            --live;
        }
}

// Shots at targets spread over the level: each 48 px from its target, flying at it.
bool FireShots(int shots) {
    if ((ObjectTypeTable[kShotType].kind & KIND_CLASS_MASK) != CLASS_PLAYER_SHOT) return false;
    std::vector<int> targets;
    for (int s = 1; s < object_high_water; ++s) {
        const uint8_t cls = objects[s].kind & KIND_CLASS_MASK;
        if (objects[s].proc != Behaviour::None && (cls == CLASS_ENEMY || cls == CLASS_OWN_HANDLING)) targets.push_back(s);
    }
    if (targets.empty()) return shots == 0;
    for (int i = 0; i < shots; ++i) {
        const GameObject& t = objects[targets[size_t(i) * targets.size() / shots]];
        const int8_t direction = i % 2 ? 1 : -1;
        const int made = SpawnObject(WrapSub(t.x, direction * 48 * kPx), t.y, kShotType, CREATOR_PLAYER + i % 2);
        if (!made) return false;
        GameObject& shot = objects[made];
        shot.direction = direction;
        shot.speed_x = WrapMul(shot.speed_x, direction);
        shot.accel_x = WrapMul(shot.accel_x, direction);
    }
    return true;
}

// The other players of a full network battle, at starts all over the level
// (the same ones every run), standing still as the server sees its clients'
// players between their updates.
void SpreadPlayers() {
    SeedRandom(1);
    for (int i = 2; i < kPlayers; ++i) {
        Player& p = players[i];
        p = Player{};
        p.active = 1;
        p.form = p.character = kFormPell;
        p.energy = 5;
        p.team = i & 1;
        PlaceAtRandomStart(i);
    }
    game_player_count = kPlayers;
}

// The share of live objects within one screen of a player.
double NearPercent() {
    int near = 0, live = 0;
    for (int s = 1; s < object_high_water; ++s) {
        const GameObject& o = objects[s];
        if (o.proc == Behaviour::None) continue;
        ++live;
        for (const Player& p : players)
            if (p.active && std::abs(WrapSub(o.x, p.x) >> 16) <= 640 && std::abs(WrapSub(o.y, p.y) >> 16) <= 480) {
                ++near;
                break;
            }
    }
    return live ? 100.0 * near / live : 0;
}

// Starts the level repeated across and down in battle mode and lets it run for
// a second; the live objects it then holds, or -1 when it does not start.
int StartRepeated(const LevelDescription& level, uint32_t across, uint32_t down, FILE* quiet,
                  std::unique_ptr<SimLevel>* started, std::string* error) {
    started->reset();
    Bytes file;
    if (!BuildLevelFile(Repeated(level, across, down), &file, error) || !WriteFileBytes("Repeated.w7l", file, error))
        return -1;
    SimLevelOptions options;
    options.level = (fs::current_path() / "Repeated.w7l").string();
    options.anims = (fs::current_path() / kAnimLibraryName).string();
    options.mode = kBattleMode;
    options.players = 2;
    *started = std::make_unique<SimLevel>(quiet, quiet);
    if (!(*started)->Start(options)) {
        *error = "the level does not start";
        return -1;
    }
    sound_enabled = 0;
    SpreadPlayers();
    for (int t = 0; t < kWarmUpTicks; ++t) {
        ++game_ticks;
        SeedRandom(static_cast<uint32_t>(game_ticks));
        UpdateAllObjects();
    }
    return LiveObjects();
}

// The level started with the mix repeated until it holds `wanted` live
// objects, `shots` of them shots; false with the reason in *error.
bool StartLevel(const Mix& mix, int wanted, int shots, FILE* quiet, std::unique_ptr<SimLevel>* started,
                std::string* error) {
    demo_world::DemoTiles tiles;
    TilesetDescription tileset;
    std::string clashes;
    if (!demo_world::BuildDemoTileset(&tileset, &tiles, error)) return false;
    const std::vector<LevelDescription> levels = demo_world::BuildDemoObjectLevels(tiles, &clashes);
    const LevelDescription& level = levels.at(mix.index);
    const uint32_t w = level.layers[kMainLayer].width, h = level.layers[kMainLayer].height;
    const int one = StartRepeated(level, 1, 1, quiet, started, error);
    if (one <= 0) return false;
    // The game's memory pool holds the repeated level's tiles and events: the
    // copies the room left beside one copy takes, with some to spare for the
    // animation sets more objects may load (a level too large for the pool
    // stops the program).
    size_t cell_bytes = level.events.empty() ? 0 : sizeof(uint32_t);
    for (const LevelLayerDescription& layer : level.layers)
        if (layer.has_tiles && layer.width == w && layer.height == h) cell_bytes += sizeof(uint16_t);
    constexpr uint32_t kPoolSpare = 3u << 19;
    const uint32_t room = memLargestFree();
    const uint64_t most_copies =
        1 + (room > kPoolSpare ? (room - kPoolSpare) / (uint64_t{w} * h * cell_bytes) : 0);
    // Enough copies for the count and a fifth more, at most 1024 tiles either
    // way (as many as fit when a fifth more does not); a full array holds what
    // it can.
    const int target = wanted - shots;
    const uint32_t copies = static_cast<uint32_t>((target * 6 / 5 + one - 1) / one);
    const uint32_t across = std::max<uint32_t>(1, std::min(kMaxLayerTiles / w, copies));
    const uint32_t most_down = std::max<uint32_t>(1, kMaxLayerTiles / h);
    const uint32_t fit_down = static_cast<uint32_t>(std::max<uint64_t>(1, most_copies / across));
    for (uint32_t down = std::min({(copies + across - 1) / across, most_down, fit_down});; ++down) {
        if (down > most_down) {
            *error = "the level cannot hold the objects";
            return false;
        }
        const int live = StartRepeated(level, across, down, quiet, started, error);
        if (live < 0) return false;
        // The most the pool holds runs with the objects it brought.
        if (live >= target || object_high_water >= object_capacity || down >= fit_down) break;
    }
    TrimTo(wanted - shots);
    if (!FireShots(shots)) {
        *error = "the shots do not fit";
        return false;
    }
    // One tick takes the shots out of their start.
    ++game_ticks;
    SeedRandom(static_cast<uint32_t>(game_ticks));
    UpdateAllObjects();
    return true;
}

void BM_ObjectTick(benchmark::State& state) {
    BenchGame game;
    const Mix& mix = kMixes[state.range(0)];
    const int wanted = static_cast<int>(state.range(1));
    const int shots = static_cast<int>(state.range(2));
    const bool grid = state.range(3) != 0;
    std::string error;
    if (!BenchDemoFolder::Enter(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    sound_enabled = 0;
    CloseDataLibrary();
    LoadLanguageFile(0);
    InitGame();
    FILE* quiet = fopen("/dev/null", "w");
    std::unique_ptr<SimLevel> level;
    if (!quiet || !StartLevel(mix, wanted, shots, quiet, &level, &error)) {
        state.SkipWithError(error.c_str());
        level.reset();
        if (quiet) fclose(quiet);
        return;
    }
    const int live = LiveObjects();
    int flying = 0;
    for (int s = 1; s < object_high_water; ++s)
        flying += objects[s].proc != Behaviour::None && (objects[s].kind & KIND_CLASS_MASK) == CLASS_PLAYER_SHOT;
    const double near = NearPercent();
    Snapshot start;
    start.Take();
    std::vector<uint8_t> evict(kEvictBytes);
    object_grid_enabled = grid;
    for (auto _ : state) {
        state.PauseTiming();
        start.Restore();
        memset(evict.data(), static_cast<int>(state.iterations()), evict.size());
        benchmark::DoNotOptimize(evict.data());
        state.ResumeTiming();
        ++game_ticks;
        SeedRandom(static_cast<uint32_t>(game_ticks));
        UpdateAllObjects();
        benchmark::ClobberMemory();
    }
    object_grid_enabled = true;
    state.SetLabel(mix.name);
    state.counters["objects"] = live;
    state.counters["shots"] = flying;
    state.counters["near_%"] = near;
    // The time of one tick shared out among its objects.
    state.counters["per_object"] =
        benchmark::Counter(live, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * live);
    level.reset();
    fclose(quiet);
}

constexpr int kFullArray = OBJECT_SLOTS_OTHER_MODES - 1;

void ObjectTickArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mix", "objects", "shots", "grid"});
    // The creatures' map holds some 35 objects in 320 x 48 tiles: repeated to
    // the largest map it holds about 2200, short of a full array.
    for (int64_t mix : {0, 1, 2})
        for (int64_t grid : {1, 0})
            for (int64_t shots : {0, 64})
                for (int64_t count : {512, 1280, kFullArray})
                    if (mix != 2 || count != kFullArray) b->Args({mix, count, shots, grid});
}
BENCHMARK(BM_ObjectTick)->Apply(ObjectTickArgs)->Unit(benchmark::kMicrosecond);

// The records of the same number of objects copied: the least a pass reads.
void BM_ObjectTickReference(benchmark::State& state) {
    BenchGame game;
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(GameObject);
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ObjectTickReference)->ArgName("objects")->Arg(512)->Arg(1280)->Arg(kFullArray);

} // namespace
