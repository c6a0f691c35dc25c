// One object pass over a full array of ground walkers on a flat level: the
// walking step's four solidity probes per object and tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/behaviours.h"
#include "game/game.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kPx = 0x10000;
constexpr int32_t kTile = 0x200000;
constexpr uint32_t kWidth = 256, kHeight = 16, kFloorRow = 12;

void WalkerStandIn(int slot) { WalkerStep(slot); }

struct WalkerLevel {
    std::vector<uint16_t> groups = std::vector<uint16_t>(4, 0);
    std::vector<uint16_t> map;
    std::vector<uint16_t*> rows;
    uint32_t masks[2][32];
    std::vector<GameObject> array = std::vector<GameObject>(OBJECT_SLOTS_OTHER_MODES);
    std::vector<uint16_t> ids = std::vector<uint16_t>(OBJECT_SLOTS_OTHER_MODES, 0);
    std::vector<uint16_t> frames;
    LevelState saved_state = level_state;
    uint32_t saved_frames_in_use = frames_in_use, saved_anims_in_use = anims_in_use;

    WalkerLevel() {
        for (uint32_t y = 0; y < 32; ++y) masks[0][y] = 0, masks[1][y] = 0xFFFFFFFFu;
        tile_masks[0] = masks[0];
        tile_masks[1] = masks[1];
        const uint16_t full[4] = {1, 1, 1, 1};
        groups.insert(groups.end(), full, full + 4);
        const uint32_t per_row = kWidth / 4;
        map.assign(per_row * kHeight, 0);
        for (uint32_t g = 0; g < per_row; ++g) map[kFloorRow * per_row + g] = 1;
        for (uint32_t y = 0; y < kHeight; ++y) rows.push_back(map.data() + y * per_row);
        layer_rows[kMainLayer] = rows.data();
        tile_groups = groups.data();
        tile_groups_size = static_cast<uint32_t>(groups.size() * 2);
        level_info.layer_width[kMainLayer].set(kWidth);
        level_info.layer_height[kMainLayer].set(kHeight);
        level_state.level_max_tile_x = kWidth - 1;
        level_state.level_max_tile_y = kHeight - 1;
        level_state.level_max_px_x = kWidth * 32 - 1;
        level_state.level_max_px_y = kHeight * 32 - 1;
        level_state.level_max_x = static_cast<int32_t>(kWidth * kTile - kPx);
        level_state.level_max_y = static_cast<int32_t>(kHeight * kTile - kPx);
        level_state.water_level = NO_WATER;
        level_state.gravity = 0x4000;
        InitShotTypes();
        InitObjectTypes();
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = OBJECT_SLOTS_OTHER_MODES;
        game_mode = 2;

        // One 20 x 20 frame whose feet lie 1 px below the position.
        frames_in_use = 2;
        frame_table[1] = AnimFrame{20, 20, 0, -21, -10, -20, 0, 0, nullptr, nullptr};
        frames.push_back(1);
        anims_in_use = 2;
        anim_records[1] = AnimRecord{1, 0, frames.data()};
        SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, WalkerStandIn);
        for (int s = 1; s < OBJECT_SLOTS_OTHER_MODES; ++s) {
            GameObject& o = array[s];
            o.proc = Behaviour::WalkingEnemyBehaviour;
            o.x = o.origin_x = (16 + (s * 37) % 8000) * kPx;
            o.y = o.origin_y = (kFloorRow * 32 - 1) * kPx;
            o.speed_x = (s & 1) ? kPx : -kPx;
            o.anim = 1;
            o.frame = 1;
            o.kind = CLASS_ENEMY;
            o.state = STATE_WALK;
        }
        object_high_water = OBJECT_SLOTS_OTHER_MODES;
        object_free_hint = OBJECT_SLOTS_OTHER_MODES;
    }
    ~WalkerLevel() {
        SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, nullptr);
        layer_rows[kMainLayer] = nullptr;
        tile_groups = nullptr;
        tile_groups_size = 0;
        tile_masks[0] = tile_masks[1] = nullptr;
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        game_mode = 0;
        level_state = saved_state;
        frames_in_use = saved_frames_in_use;
        anims_in_use = saved_anims_in_use;
        anim_records[1] = AnimRecord{};
        frame_table[1] = AnimFrame{};
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    }
};

void BM_UpdateAllObjectsWalkers(benchmark::State& state) {
    WalkerLevel level;
    for (auto _ : state) {
        UpdateAllObjects();
        ++game_ticks;
    }
    game_ticks = 0;
    state.SetItemsProcessed(state.iterations() * (OBJECT_SLOTS_OTHER_MODES - 1));
}
BENCHMARK(BM_UpdateAllObjectsWalkers)->Unit(benchmark::kMicrosecond);

} // namespace
