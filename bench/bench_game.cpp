#include "bench/bench_game.h"

#include <cstring>

#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "host/host.h"
#include "net/net_records.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "resources/resources.h"

namespace {

constexpr int kNumberedPools = 16;

// What a level load sets up; it lay in pool 0, so nothing of it may be used
// once the pool is freed.
void ForgetLevel() {
    level_info = LevelInfo{};
    tileset = TilesetInfo{};
    for (int i = 0; i < kLayerCount; ++i) {
        layer_rows[i] = nullptr;
        layer_map_start[i] = nullptr;
        layer_has_tiles[i] = 0;
        layer_width[i] = layer_groups_per_row[i] = layer_height[i] = 0;
        layer_x[i] = layer_y[i] = 0;
        layer_textured[i] = layer_wrap_x[i] = layer_wrap_y[i] = layer_anchor_bottom[i] = layer_light_dots[i] = 0;
    }
    tile_groups = nullptr;
    tile_groups_size = 0;
    animated_tile_count = 0;
    event_map = {};
    event_map_size = 0;
    memset(tile_images, 0, sizeof tile_images);
    memset(tile_transparency, 0, sizeof tile_transparency);
    memset(tile_masks, 0, sizeof tile_masks);
    level_state = LevelState{};
    level_state.water_level = level_state.water_target = NO_WATER;
    memset(trigger_states, 0, sizeof trigger_states);
}

} // namespace

void BenchGame::Reset() {
    // The real clock; the benchmarks that step a clock of their own put it back.
    // It is not started again: the network layer keeps times across its own
    // restarts, as the game never starts its clock twice.
    HostSetTimeSource(nullptr);
    sound_enabled = 0;
    quit_requested = 0;
    level_exit_code = 0;
    game_loop_observer = {};

    // The pool start-up makes, with nothing of the menus or the last level
    // left in its numbered pools; then what the play sequence does after a
    // level: the animation sets, the object array, the particles, the tile
    // copies and caches go.
    if (!memPoolExists()) CreateMemoryPool();
    for (int pool = 0; pool < kNumberedPools; ++pool) memPoolFree(pool);
    ResetGameResources();
    ForgetLevel();

    // One local player in a game of one, no network.
    memset(players, 0, sizeof players);
    memset(player_view_effects, 0, sizeof player_view_effects);
    game_mode = kSinglePlayerMode;
    game_player_count = local_player_count = 1;
    MultiplayerConnection = 0;
    is_server = is_client = 0;
    memset(net_clients, 0, sizeof net_clients);
    game_ticks = 0;
    more_ticks_left = 0;
    objects = nullptr;
    object_net_ids = nullptr;
    object_capacity = 0;
    object_high_water = object_free_hint = 1;
    object_grid_enabled = true;
    ForgetFrameReach();
    memset(sound_channels, 0, sizeof sound_channels);
    ClearSpriteList();
    ClearParticles();

    // Start-up's type table and 8-bit drawing, with no display.
    memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    InitShotTypes();
    InitObjectTypes();
    render_target = RenderTarget{};
    bits_per_pixel = 8;
    pixel_shift = 0;
    display_accelerated = 0;
    hardware_acceleration_setting = 0;
    view_inset = 0;
    SelectSpriteBlitters(8);
    InstallSpriteEffectHooks();
    BuildLightDitherTable();
    light_grid = light_grid_store;
    memset(light_grid_store, 64, sizeof light_grid_store);
    viewport_width = viewport_height = 0;
}
