// The engine showcase: a level started as the play sequence starts one, then
// a camera gliding along it, back and forth, with its parallax layers. Level
// files carry no water and no light sources, so the showcase fills them in
// itself: one local player record for the view, a water level that rises and
// sinks again, and objects with light types that do nothing by themselves.
#include "frontend/showcase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/behaviours.h"
#include "game/game.h"
#include "game/sound_stand_ins.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kPixel = 65536;
constexpr int32_t kTilePixels = 32;
constexpr uint16_t kEscape = 27;
constexpr uint16_t kF12 = 123;
// More ticks due than this (after a dialog or a stall) are dropped, not caught up.
constexpr uint32_t kMostTicksPerFrame = 35;

// Water cycle in ticks: dry, then rising to its height and staying, then
// sinking below the level again.
constexpr int32_t kDryTicks = 15 * 70;
constexpr int32_t kWetTicks = 12 * 70;

struct Scene {
    int32_t width = 0;  // main layer, pixels
    int32_t height = 0;
    // Per tile column of the main layer: the top pixel row of its highest
    // solid tile (the level's height where the column is empty).
    std::vector<int32_t> ground;
    int32_t pass_ticks = 1; // one way along the level
    int32_t water_phase = 0;
    uint32_t ticks = 0;
};

uint32_t MainLayerTileValue(uint32_t column, uint32_t row) {
    uint16_t** rows = layer_rows[kMainLayer];
    if (!rows || !tile_groups || column >= layer_width[kMainLayer] || row >= layer_height[kMainLayer]) return 0;
    const uint64_t entry = uint64_t{4} * rows[row][column >> 2] + (column & 3);
    return entry < tile_groups_size / 2 ? tile_groups[entry] & (kTileValues - 1) : 0;
}

// Solid when the tile's mask has any pixel set.
bool TileHasSolidPixels(uint32_t value) {
    if ((value & (kMirroredTile - 1)) == 0) return false;
    const auto* mask = reinterpret_cast<const uint8_t*>(tile_masks[value]);
    if (!mask) return false;
    for (uint32_t i = 0; i < kTileMaskRows * 4; ++i)
        if (mask[i]) return true;
    return false;
}

void FindGround(Scene* scene) {
    const uint32_t columns = layer_width[kMainLayer], rows = layer_height[kMainLayer];
    scene->ground.assign(columns, scene->height);
    for (uint32_t c = 0; c < columns; ++c)
        for (uint32_t r = 0; r < rows; ++r)
            if (TileHasSolidPixels(MainLayerTileValue(c, r))) {
                scene->ground[c] = static_cast<int32_t>(r) * kTilePixels;
                break;
            }
}

int32_t GroundAt(const Scene& scene, int32_t x_pixels) {
    if (scene.ground.empty()) return scene.height;
    int32_t column = x_pixels / kTilePixels;
    if (column < 0) column = 0;
    if (column >= static_cast<int32_t>(scene.ground.size())) column = static_cast<int32_t>(scene.ground.size()) - 1;
    return scene.ground[column];
}

// The camera's top-left for the scene's tick: eased back and forth along the
// level, at a height that keeps the ground in the lower part of the view.
void WantedCamera(const Scene& scene, int32_t* x, int32_t* y) {
    const int32_t range_x = scene.width > viewport_width ? scene.width - viewport_width : 0;
    const double turn = static_cast<double>(scene.ticks % (2u * scene.pass_ticks)) / scene.pass_ticks;
    const double along = (1.0 - std::cos(turn * 3.14159265358979)) / 2.0;
    const int32_t px = static_cast<int32_t>(along * range_x);
    // The ground a little ahead of the view's centre, so slopes are met early.
    int32_t py = GroundAt(scene, px + viewport_width / 2 + 48) - viewport_height * 5 / 8;
    const int32_t range_y = scene.height > viewport_height ? scene.height - viewport_height : 0;
    if (py > range_y) py = range_y;
    if (py < 0) py = 0;
    *x = px * kPixel;
    *y = py * kPixel;
}

void ReportLevelLoadFailure(int code, const char* name) {
    switch (code) {
    case kReadFileNotFound:
        f_log_msg_and_fatal_r("Could not find level file or tileset for level \"%s\".", name);
        break;
    case kReadVersionTooNew:
        f_log_msg_and_fatal_r("The level file \"%s\" cannot be loaded because of a version conflict.", name);
        break;
    case -7:
        f_log_msg_and_fatal_p("There is not enough memory to load the level file \"%s\".", name);
        break;
    case kReadBadSignature:
    case kReadSizeMismatch:
    case kReadDataError:
    case kReadZlibError:
    case kReadFailed:
        f_log_msg_and_fatal_r("Could not load level file \"%s\" because the level file or tileset has been damaged.",
                              name);
        break;
    default:
        break;
    }
}

// The level, its tileset, music and texts, as a level starts in play.
void StartShowcaseLevel(const char* name) {
    level_exit_code = 0;
    ResetGameResources();
    char level[kLevelNameBufferSize];
    snprintf(level, sizeof level, "%s", name);
    int code = LoadLevel(level);
    if (code != 0) ReportLevelLoadFailure(code, name);
    f_log_msg("Loading level '%.32s' (%s)", level_info.title, level);
    char tileset[kLevelNameBufferSize];
    snprintf(tileset, sizeof tileset, "%.32s", level_info.tileset);
    code = LoadTileset(tileset);
    if (code != 0) ReportLevelLoadFailure(code, name);
    if (sound_enabled) {
        StopAllSounds();
        char music[kMusicNameSize];
        snprintf(music, sizeof music, "%.32s", level_info.music);
        if (music[0]) LoadMusic(music);
    }
    LoadLevelTexts(level);
}

// The level globals the gameplay core's level set-up would give.
void SetLevelBounds(const Scene& scene) {
    const int32_t columns = static_cast<int32_t>(layer_width[kMainLayer]);
    const int32_t rows = static_cast<int32_t>(layer_height[kMainLayer]);
    level_state.gravity = 0x2000;
    level_state.level_max_tile_x = columns - 1;
    level_state.level_max_tile_y = rows - 1;
    level_state.level_max_px_x = scene.width - 1;
    level_state.level_max_px_y = scene.height - 1;
    level_state.level_max_x = static_cast<int32_t>(static_cast<uint32_t>(columns) * 0x200000u - 0x10000u);
    level_state.level_max_y = static_cast<int32_t>(static_cast<uint32_t>(rows) * 0x200000u - 0x10000u);
}

// Player record 0 as the one local view.
void SetUpViewPlayer(const Scene& scene) {
    memset(players, 0, sizeof players);
    memset(player_view_effects, 0, sizeof player_view_effects);
    memset(position_history, 0, sizeof position_history);
    Player& p = players[0];
    p.local = 1;
    p.active = 1;
    p.energy = 5;
    p.light_level = level_state.level_light_start;
    p.light_start = level_state.level_light_start;
    p.light_target = level_state.level_light_target;
    p.light_on = 1;
    local_player_count = 1;
    game_player_count = 1;
    game_mode = 0;
    LayoutViewports();
    WantedCamera(scene, &p.camera_x, &p.camera_y);
}

// Lights along the ground, one every few tiles, cycling through the light types.
void PlaceLights(const Scene& scene) {
    AllocateObjectArray();
    struct Light {
        uint8_t type;
        uint8_t intensity;
    };
    static const Light kLights[] = {{2, 0}, {3, 40}, {9, 24}, {4, 0}, {5, 30}, {7, 1}, {8, 8}, {1, 0}};
    constexpr int32_t kSpacing = 7 * kTilePixels;
    int n = 0;
    for (int32_t x = 4 * kTilePixels; x < scene.width - 2 * kTilePixels; x += kSpacing, ++n) {
        const int32_t y = GroundAt(scene, x) - 40;
        if (y < 8) continue;
        const int slot = SpawnObject(x * kPixel, y * kPixel, 0, 0x4000);
        if (slot == 0) break;
        GameObject& o = objects[slot];
        o.proc = Behaviour::f_nullsub_2;
        const Light& light = kLights[n % (sizeof kLights / sizeof kLights[0])];
        o.light_type = light.type;
        o.light_intensity = light.intensity;
    }
}

// One game tick of the scene.
void StepScene(Scene* scene) {
    ++scene->ticks;
    ++game_ticks;
    SeedRandom(static_cast<uint32_t>(game_ticks));
    if (!more_ticks_left) ClearSpriteList();

    Player& p = players[0];
    int32_t x, y;
    WantedCamera(*scene, &x, &y);
    p.speed_x = x - p.camera_x;
    // The height follows the ground gently.
    p.camera_y += (y - p.camera_y) / 24;
    p.speed_y = 0;
    p.camera_x = x;
    p.x = p.camera_x + viewport_width / 2 * kPixel;
    p.y = p.camera_y + viewport_height / 2 * kPixel;
    position_history[0][game_ticks & 63] =
        static_cast<uint32_t>(p.y / kPixel) << 16 | (static_cast<uint32_t>(p.x / kPixel) & 0xFFFF);

    StepAnimatedTiles();

    // The water comes and goes: it rises from below the level, stays a while,
    // and sinks out of it again.
    const int32_t bottom = (scene->height + 16) * kPixel;
    const int32_t high = (scene->height - scene->height / 3) * kPixel;
    if (++scene->water_phase == kDryTicks) {
        level_state.water_level = bottom;
        level_state.water_target = high;
    } else if (scene->water_phase == kDryTicks + kWetTicks) {
        level_state.water_target = bottom;
    }
    if (LevelHasWater()) {
        int32_t& level = level_state.water_level;
        const int32_t target = level_state.water_target;
        if (level < target) level = level + kPixel > target ? target : level + kPixel;
        else if (level > target) level = level - kPixel < target ? target : level - kPixel;
        if (scene->water_phase > kDryTicks + kWetTicks && level == bottom) {
            level_state.water_level = level_state.water_target = NO_WATER;
            scene->water_phase = 0;
        }
    }
}

// One view drawn as the game draws a player's view.
void DrawShowcaseView(int view) {
    const Player& p = players[view];
    const RenderTarget saved = render_target;
    render_target.pixels += p.viewport[1] * render_target.pitch + p.viewport[0] * (bits_per_pixel / 8);
    render_target.wSrc = viewport_width;
    render_target.hSrc = viewport_height;
    const ViewRect rect{0, 0, viewport_width, viewport_height};
    ComputeLayerPositions(view, p.camera_x, p.camera_y, rect);
    DrawTileLayers(view, rect);
    render_target.pixels = saved.pixels;
    render_target.wSrc = saved.wSrc;
    render_target.hSrc = saved.hSrc;
}

void DrawShowcaseFrame() {
    if (!f_lock_surfaces()) return;
    DrawShowcaseView(0);
    if (screenshot_request) f_do_screenshot();
    f_unlock_surfaces();
    f_do_blit_flip();
}

} // namespace

void RunShowcase(const char* level, int32_t frame_limit) {
    StartShowcaseLevel(level);
    Scene scene;
    scene.width = static_cast<int32_t>(layer_width[kMainLayer]) * kTilePixels;
    scene.height = static_cast<int32_t>(layer_height[kMainLayer]) * kTilePixels;
    FindGround(&scene);
    SetLevelBounds(scene);
    SetUpViewPlayer(scene);
    // About two pixels a tick in the middle of a pass.
    const int32_t range = scene.width > viewport_width ? scene.width - viewport_width : 0;
    scene.pass_ticks = range > 140 ? range * 3 / 4 : 105;
    PlaceLights(scene);

    RestartMusic();
    SetMusicRepeat(1);
    ClearScreenAndFlip();
    BuildPaletteTables();
    game_ticks = 0;
    more_ticks_left = 0;
    f_log_msg("Showcase of level '%.32s' started", level_info.title);

    uint32_t frames = 0;
    uint32_t last_tick = f_get_timer_ticks();
    bool done = frame_limit == 0;
    while (!done && !quit_requested) {
        f_msg_cb_handler1();
        while (uint16_t key = GetKeyEvent()) {
            if (key == kEscape) done = true;
            if (key == kF12) screenshot_request = 1;
        }
        const uint32_t now = f_get_timer_ticks();
        uint32_t due = now - last_tick;
        if (due == 0) {
            f_msleep(2);
            continue;
        }
        last_tick = now;
        if (due > kMostTicksPerFrame) due = 1;
        for (uint32_t i = 0; i < due; ++i) {
            more_ticks_left = i + 1 < due;
            StepScene(&scene);
        }
        DrawShowcaseFrame();
        ++frames;
        if (frame_limit > 0 && frames >= static_cast<uint32_t>(frame_limit)) done = true;
    }
    f_log_msg("Showcase ended after %u frames", frames);
    if (sound_enabled) StopAllSounds();
    ResetGameResources();
}
