// One tick of shot contacts: 64 player shots against a full 2560-slot array of
// enemies and pickups and four players in battle, every shot testing every
// player and object by their frames' masks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "game/contacts.h"
#include "game/game.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

constexpr int32_t kPx = 0x10000;
constexpr int kShots = 64;

struct ShotLevel {
    std::vector<GameObject> array = std::vector<GameObject>(OBJECT_SLOTS_OTHER_MODES);
    std::vector<uint16_t> ids = std::vector<uint16_t>(OBJECT_SLOTS_OTHER_MODES, 0);
    Bytes mask;
    LevelState saved_state = level_state;
    uint32_t saved_frames_in_use = frames_in_use;

    ShotLevel() {
        // One solid 16 x 16 frame centred on the position.
        const std::vector<uint8_t> pixels(16 * 16, 1);
        mask = BuildFrameMask(pixels.data(), 16, 16, 0);
        frames_in_use = 2;
        frame_table[1] = AnimFrame{16, 16, 0, 0, -8, -8, 0, 0, nullptr, mask.data()};
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = OBJECT_SLOTS_OTHER_MODES;
        game_mode = 2;
        memset(players, 0, sizeof players);
        for (int n = 0; n < 4; ++n) {
            Player& p = players[n];
            p.active = 1;
            p.local = n + 1;
            p.energy = 5;
            p.stomp_phase = 50;
            p.frame = 1;
            p.x = (200 + n * 700) * kPx;
            p.y = 300 * kPx;
        }
        for (int s = 1; s < OBJECT_SLOTS_OTHER_MODES; ++s) {
            GameObject& o = array[s];
            o.proc = Behaviour::f_nullsub_2;
            o.frame = 1;
            o.x = (40 + (s * 37) % 8000) * kPx;
            o.y = (100 + (s * 11) % 400) * kPx;
            if (s <= kShots) {
                o.kind = CLASS_PLAYER_SHOT;
                o.creator = CREATOR_PLAYER + (s & 3);
                o.state = STATE_FLY;
                o.strength = 1;
                o.speed_x = kPx * 4;
                o.direction = 1;
                o.aux4 = 1;
            } else {
                o.kind = (s & 7) == 0 ? CLASS_PICKUP : CLASS_ENEMY;
                o.energy = 100;
                o.state = STATE_WALK;
            }
        }
        object_high_water = object_free_hint = OBJECT_SLOTS_OTHER_MODES;
    }
    ~ShotLevel() {
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        game_mode = 0;
        memset(players, 0, sizeof players);
        level_state = saved_state;
        frames_in_use = saved_frames_in_use;
        frame_table[1] = AnimFrame{};
    }
};

void BM_CheckShotContacts64Shots(benchmark::State& state) {
    BenchGame game;
    ShotLevel level;
    for (auto _ : state) {
        for (int s = 1; s <= kShots; ++s) {
            // Every tick the shots fly again, so each tick does the same work.
            objects[s].state = STATE_FLY;
            CheckShotContacts(s);
        }
        for (int n = 0; n < 4; ++n) players[n].hurt = players[n].blink = 0, players[n].energy = 5;
    }
    state.SetItemsProcessed(state.iterations() * kShots);
}
BENCHMARK(BM_CheckShotContacts64Shots)->Unit(benchmark::kMicrosecond);

} // namespace
