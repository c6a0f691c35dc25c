// One object pass over the full 2560-slot array of a local game above single
// player, every object but slot 0's a turtle walking on a flat level: the
// patrol probes, the player look-ups and the chatter draws per tick.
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
#include "objects/enemies.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/flat_floor_layer.h"

namespace {

// Sizes are in tiles of 32 px: the level is 256 * 32 = 8192 px wide, and the floor begins at 12 *
// 32 = 384 px.
constexpr uint32_t kWidth = 256, kHeight = 16, kFloorRow = 12;
constexpr int kTurtleType = object_type::TURTLE;
constexpr int kTurtleAnims = 8, kWalk = 7;

// Lends its own vectors to the game's globals for as long as it lives, so two of these must not be
// alive at once.
struct TurtleLevel {
    std::vector<GameObject> array = std::vector<GameObject>(OBJECT_SLOTS_OTHER_MODES);
    std::vector<uint16_t> ids = std::vector<uint16_t>(OBJECT_SLOTS_OTHER_MODES, 0);
    std::vector<uint16_t> frames = std::vector<uint16_t>(8, 1);
    // Members are initialised in the order of declaration, so these copies are taken before the
    // floor below is built and before the constructor body changes the globals.
    LevelState saved_state = level_state;
    uint32_t saved_frames_in_use = frames_in_use, saved_anims_in_use = anims_in_use;
    uint32_t saved_turtle_first = anim_set_first[anim_set::TURTLE];

    FlatFloorLayer floor{kWidth, kHeight, kFloorRow};

    TurtleLevel() {
        // Every TURTLE animation: eight frames of one 20 x 20 body, feet 1 px below.
        frames_in_use = 2;
        frame_table[1] = AnimFrame{20, 20, 0, -21, -10, -20, 0, 0, nullptr, nullptr};
        // The records share one list of eight 1s, so whichever animation and frame a turtle is in,
        // it resolves to frame_table[1].
        for (int a = 1; a <= kTurtleAnims; ++a) anim_records[a] = AnimRecord{8, 0, frames.data()};
        anims_in_use = kTurtleAnims + 1;
        anim_set_first[anim_set::TURTLE] = 1;
        InitShotTypes();
        InitObjectTypes();
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = OBJECT_SLOTS_OTHER_MODES;
        game_mode = kBattleMode;
        // One player in the middle of the level, fired long ago.
        players[0].active = 1;
        players[0].x = 4000 * kPx;
        players[0].y = (kFloorRow * 32 - 1) * kPx;
        players[0].fire_ticks = 1000;
        for (int s = 1; s < OBJECT_SLOTS_OTHER_MODES; ++s) {
            GameObject& o = array[s];
            // This overwrites the whole slot with the type's template, so InitObjectTypes must
            // have run before it and the turtle's own values must follow it.
            o = ObjectTypeTable[kTurtleType];
            o.type = kTurtleType;
            // 37 shares no factor with 8000, so no two slots start at the same x. Slot 1 stands at
            // 16 + 37 = 53 px, and slot 217 wraps round: 8029 % 8000 + 16 = 45 px. The largest
            // possible start, 8015 px, is still inside the level.
            o.x = o.origin_x = (16 + (s * 37) % 8000) * kPx;
            o.y = o.origin_y = (kFloorRow * 32 - 1) * kPx;
            o.direction = (s & 1) ? 1 : -1;
            o.speed_x = o.direction * kPx;
            o.anim = static_cast<uint16_t>(1 + kWalk);
            o.frame = 1;
            // Staggered from 0 to 279, so that the turtles do not all reach the same count in the
            // same tick.
            o.counter = s % 280;
            o.state = STATE_WALK;
        }
        object_high_water = OBJECT_SLOTS_OTHER_MODES;
        object_free_hint = OBJECT_SLOTS_OTHER_MODES;
    }
    // The body runs before the members are destroyed, so the globals let go of the vectors while
    // these still exist. The player, the table entries and the game mode go to fixed values, not
    // to what they held before.
    ~TurtleLevel() {
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        game_mode = kSinglePlayerMode;
        memset(&players[0], 0, sizeof players[0]);
        level_state = saved_state;
        frames_in_use = saved_frames_in_use;
        anims_in_use = saved_anims_in_use;
        anim_set_first[anim_set::TURTLE] = saved_turtle_first;
        for (int a = 1; a <= kTurtleAnims; ++a) anim_records[a] = AnimRecord{};
        frame_table[1] = AnimFrame{};
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    }
};

void BM_UpdateAllObjectsTurtles(benchmark::State& state) {
    BenchGame game;
    TurtleLevel level;
    // The level is built once, so each pass goes on from where the last one left the turtles.
    for (auto _ : state) {
        UpdateAllObjects();
        ++game_ticks;
    }
    game_ticks = 0;
    // Slot 0 holds no turtle, hence one less than the capacity.
    state.SetItemsProcessed(state.iterations() * (OBJECT_SLOTS_OTHER_MODES - 1));
}
BENCHMARK(BM_UpdateAllObjectsTurtles)->Unit(benchmark::kMicrosecond);

} // namespace
