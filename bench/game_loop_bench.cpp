// One game tick with a full object array of a stub behaviour and four local
// players, and the sound channels' update with every channel busy.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_game.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "platform/platform.h"

namespace {

constexpr int kStubType = object_type::RING_AMMO; // any type the event map spawns: its template is replaced
constexpr Behaviour kStub = Behaviour::WalkingEnemyBehaviour;

// A walker: a step along its speed and a turn at the ends of its way.
void StubWalker(int slot) {
    GameObject& o = objects[slot];
    o.x += o.speed_x;
    if (++o.counter >= 64) {
        o.counter = 0;
        o.speed_x = -o.speed_x;
    }
}

SoundLayerCalls SilentSoundLayer() {
    return {[](int32_t, int32_t, int32_t, int32_t, uint32_t) { return 1; },
            [](int32_t, int32_t, int32_t, int32_t) {},
            [](int32_t) {},
            [](int32_t) { return true; },
            [](int32_t) {},
            [] {},
            [] {},
            [] {},
            [](int32_t) {},
            [] { return true; },
            [] {},
            [] { return true; },
            [](uint32_t) {},
            [](const char*) { return true; },
            [] {},
            [] {}};
}

void PlaceFourListeners() {
    std::memset(players, 0, sizeof players);
    for (int p = 0; p < 4; ++p) {
        players[p].local = p + 1;
        players[p].active = 1;
        // Alive: a dead player would look for a start to come back at, and there is no level.
        players[p].energy = 5;
        players[p].x = (400 + 600 * p) * kPx;
        players[p].y = (300 + 100 * (p & 1)) * kPx;
    }
}

void BM_UpdatePass(benchmark::State& state) {
    BenchGame game;
    const SoundLayerCalls saved_sounds = sound_layer_calls;
    sound_layer_calls = SilentSoundLayer();
    game_mode = kBattleMode;
    AllocateObjectArray();
    level_state.level_max_x = 4096 * kPx;
    level_state.level_max_y = 1024 * kPx;
    level_state.water_level = level_state.water_target = 600 * kPx;
    PlaceFourListeners();
    std::memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    ObjectTypeTable[kStubType].proc = kStub;
    ObjectTypeTable[kStubType].speed_x = kPx;
    SetBehaviourProc(kStub, StubWalker);
    int live = 0;
    while (SpawnObject(((live * 37) % 4000) * kPx, ((live * 13) % 1000) * kPx, kStubType, CREATOR_EVENT_MAP)) ++live;
    more_ticks_left = static_cast<int32_t>(state.range(0));

    for (auto _ : state) {
        ++game_ticks;
        f_ingame_update_objs();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = live;
    state.SetItemsProcessed(state.iterations() * live);

    SetBehaviourProc(kStub, nullptr);
    std::memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    std::memset(players, 0, sizeof players);
    std::memset(sound_channels, 0, sizeof sound_channels);
    objects = nullptr;
    object_net_ids = nullptr;
    object_capacity = 0;
    game_mode = kSinglePlayerMode;
    game_ticks = 0;
    more_ticks_left = 0;
    level_state.water_level = level_state.water_target = NO_WATER;
    sound_layer_calls = saved_sounds;
}
// 0: the drawn tick of a batch, 1: a tick that is not drawn.
BENCHMARK(BM_UpdatePass)->Arg(0)->Arg(1);

void BM_UpdateSoundChannels(benchmark::State& state) {
    BenchGame game;
    const SoundLayerCalls saved_sounds = sound_layer_calls;
    sound_layer_calls = SilentSoundLayer();
    PlaceFourListeners();
    for (int i = 0; i < kSoundChannelCount; ++i) {
        SoundChannel& c = sound_channels[i];
        c = SoundChannel{};
        c.x = (200 + 90 * i) * kPx;
        c.y = (250 + 7 * i) * kPx;
        c.sound = i;
        c.volume = 63;
        c.voice = i + 1;
        c.channel_state = kChannelPlaying;
    }
    for (auto _ : state) {
        UpdateSoundChannels();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSoundChannelCount);

    std::memset(sound_channels, 0, sizeof sound_channels);
    std::memset(players, 0, sizeof players);
    sound_layer_calls = saved_sounds;
}
BENCHMARK(BM_UpdateSoundChannels);

} // namespace
