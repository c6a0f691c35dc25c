// Putting a checked level and tileset into play: the readers' own tables,
// then the game's level state and the renderer's layers and colour tables.
#include "game/level_install.h"

#include <cstring>

#include "game/game_state.h"
#include "game/object_array.h"
#include "render/render.h"
#include "resources/resources.h"

void InstallLevel(const LevelRecord& record) {
    level_state.water_level = NO_WATER;
    level_state.water_target = NO_WATER;
    memset(trigger_states, 0, sizeof trigger_states);
    level_state.level_end_mode = 0;
    level_state.level_end_counter = 0;
    level_state.coin_warps_used = 0;

    // The settings record first: the renderer's layers and the readers' tables
    // are set up from it.
    memcpy(&level_info, &record.info, sizeof level_info);
    level_state.level_light_target = level_info.min_light;
    level_state.level_light_level = level_info.start_light;
    level_state.level_light_start = level_info.start_light;
    level_state.split_vertical = level_info.split_vertical;
    level_state.level_light_on = 1;
    memcpy(level_fade_colour, level_info.fade_colour, sizeof level_fade_colour);
    SetupLayersFromLevel();
    InstallLevelTables(record);

    event_map = {record.event_rows, static_cast<int32_t>(record.event_width),
                 static_cast<int32_t>(record.event_height)};
    level_state.level_crc = record.header.crc;
}

void InstallTileset(const TilesetRecord& record) {
    InstallTilesetTables(record);
    memcpy(game_palette, tileset.palette, sizeof game_palette);
    memcpy(tileset_palette, tileset.palette, sizeof tileset_palette);
    DiscardTile16Copies();
    BuildTilesetColourTables();
    BuildBackgroundTexture();
    level_state.tileset_crc = record.crc;
}

void ForgetLevelObjects() {
    event_map = {};
    objects = nullptr;
    object_net_ids = nullptr;
}
