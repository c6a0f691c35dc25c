// One tick of shot contacts: 64 player shots against a full 2560-slot array of
// enemies and pickups and four players in battle, each shot testing the
// players and the objects near it by their frames' masks, as the object pass
// runs them: inside the pass, each shot's test during its own update, the
// objects found through the grid the pass files them in (grid:1). grid:0
// runs the same tests scanning the whole array, as before the grid. Only the
// shots' tests are timed, beside a memcpy of the array's records; the pass's
// filing of the 2560 objects, which every tick pays whatever the shots, is
// "filing_us".
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_reference.h"
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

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
        // The grid knows how far frames reach by their count, which may be this one's.
        ForgetFrameReach();
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = OBJECT_SLOTS_OTHER_MODES;
        game_mode = kBattleMode;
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
        game_mode = kSinglePlayerMode;
        memset(players, 0, sizeof players);
        level_state = saved_state;
        frames_in_use = saved_frames_in_use;
        frame_table[1] = AnimFrame{};
        ForgetFrameReach();
    }
};

void BM_CheckShotContacts64Shots(benchmark::State& state) {
    BenchGame game;
    ShotLevel level;
    const bool grid = state.range(0) != 0;
    object_grid_enabled = grid;
    std::vector<uint8_t> copy(OBJECT_SLOTS_OTHER_MODES * sizeof(GameObject));
    double shots_seconds = 0, reference_seconds = 0, filing_seconds = 0;
    for (auto _ : state) {
        // Every tick the shots fly again, so each tick does the same work.
        for (int s = 1; s <= kShots; ++s) objects[s].state = STATE_FLY;
        for (int n = 0; n < 4; ++n) players[n].hurt = players[n].blink = 0, players[n].energy = 5;
        const double t0 = BenchThreadSeconds();
        memcpy(copy.data(), objects, copy.size());
        benchmark::ClobberMemory();
        const double t1 = BenchThreadSeconds();
        ObjectGridBeginPass();
        const double t2 = BenchThreadSeconds();
        for (int s = 1; s <= kShots; ++s) {
            ObjectGridBeginUpdate(s);
            CheckShotContacts(s);
            ObjectGridEndUpdate(s);
        }
        benchmark::ClobberMemory();
        const double t3 = BenchThreadSeconds();
        ObjectGridEndPass();
        state.SetIterationTime(t3 - t2);
        reference_seconds += t1 - t0;
        filing_seconds += t2 - t1;
        shots_seconds += t3 - t2;
    }
    object_grid_enabled = true;
    const auto n = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kShots);
    if (n <= 0 || reference_seconds <= 0) return;
    state.counters["ref_us"] = 1e6 * reference_seconds / n;
    state.counters["x_ref"] = shots_seconds / reference_seconds;
    state.counters["filing_us"] = 1e6 * filing_seconds / n;
}
BENCHMARK(BM_CheckShotContacts64Shots)->ArgName("grid")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
