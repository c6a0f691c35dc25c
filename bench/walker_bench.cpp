// One object pass over a full array of ground walkers on a flat level: the
// walking step's four solidity probes per object and tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/objsim/flat_floor_layer.h"

namespace {

constexpr uint32_t kWidth = 256, kHeight = 16, kFloorRow = 12;

// Installed as the handler of WalkingEnemyBehaviour, so that a walker's turn in the pass is one
// WalkerStep and nothing else.
void WalkerStandIn(int slot) { WalkerStep(slot); }

// Points the game's object globals at its own vectors and undoes that at the end of its scope, so
// only one may be alive at a time. Unlike a level filled from the type table, the slots start
// zeroed and get just the fields set below.
struct WalkerLevel {
    std::vector<GameObject> array = std::vector<GameObject>(OBJECT_SLOTS_OTHER_MODES);
    std::vector<uint16_t> ids = std::vector<uint16_t>(OBJECT_SLOTS_OTHER_MODES, 0);
    std::vector<uint16_t> frames;
    // Taken before the floor member is built, because members are initialised in the order of
    // declaration.
    LevelState saved_state = level_state;
    uint32_t saved_frames_in_use = frames_in_use, saved_anims_in_use = anims_in_use;

    FlatFloorLayer floor{kWidth, kHeight, kFloorRow};

    WalkerLevel() {
        InitShotTypes();
        InitObjectTypes();
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = OBJECT_SLOTS_OTHER_MODES;
        game_mode = kBattleMode;

        // One 20 x 20 frame whose feet lie 1 px below the position.
        frames_in_use = 2;
        frame_table[1] = AnimFrame{20, 20, 0, -21, -10, -20, 0, 0, nullptr, nullptr};
        // The list must be complete before its address goes into anim_records below, since a later
        // push_back could move the storage and leave the record pointing at freed memory.
        frames.push_back(1);
        anims_in_use = 2;
        anim_records[1] = AnimRecord{1, 0, frames.data()};
        SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, WalkerStandIn);
        for (int s = 1; s < OBJECT_SLOTS_OTHER_MODES; ++s) {
            GameObject& o = array[s];
            // The slot names its behaviour by this value, and the call above ties that value to
            // WalkerStandIn.
            o.proc = Behaviour::WalkingEnemyBehaviour;
            // Starts are spread over 16 to 8015 px of the 8192 px level. Slot 2 stands at 16 + 74
            // = 90 px, and as 37 and 8000 share no factor, no start is used twice.
            o.x = o.origin_x = (16 + (s * 37) % 8000) * kPx;
            o.y = o.origin_y = (kFloorRow * 32 - 1) * kPx;
            // Odd slots walk towards higher x and even slots towards lower x, at 1 px a tick.
            o.speed_x = (s & 1) ? kPx : -kPx;
            o.anim = 1;
            o.frame = 1;
            o.kind = CLASS_ENEMY;
            o.state = STATE_WALK;
        }
        object_high_water = OBJECT_SLOTS_OTHER_MODES;
        object_free_hint = OBJECT_SLOTS_OTHER_MODES;
    }
    // The handler is taken out and the pointers are cleared first; the vectors they pointed at are
    // freed only after this body ends.
    ~WalkerLevel() {
        SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, nullptr);
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        game_mode = kSinglePlayerMode;
        level_state = saved_state;
        frames_in_use = saved_frames_in_use;
        anims_in_use = saved_anims_in_use;
        anim_records[1] = AnimRecord{};
        frame_table[1] = AnimFrame{};
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    }
};

void BM_UpdateAllObjectsWalkers(benchmark::State& state) {
    BenchGame game;
    WalkerLevel level;
    for (auto _ : state) {
        UpdateAllObjects();
        ++game_ticks;
    }
    game_ticks = 0;
    // Slots 1 and up hold walkers, so a pass counts one object less than the capacity.
    state.SetItemsProcessed(state.iterations() * (OBJECT_SLOTS_OTHER_MODES - 1));
}
BENCHMARK(BM_UpdateAllObjectsWalkers)->Unit(benchmark::kMicrosecond);

} // namespace
