// The engine showcase: a level started as the play sequence starts one, then
// a camera gliding along it from left to right with its parallax layers, and
// on to the level it names as the next one. Level files carry no water and no
// light sources, so the showcase fills them in itself: one local player record
// for the view, a water level that rises and falls, and objects with light
// types whose behaviour does nothing, which throw particles.
#include "frontend/showcase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "game/behaviours.h"
#include "game/game.h"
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
// Light and unchanged ambient level.
constexpr int32_t kFullLight = 64;

// Animation sets the showcase draws from.
constexpr int kFontSet = 45;
constexpr int kPickupsSet = 67;
constexpr int kSnowSet = 81;
// Animations of the pickups set: a gem, a coin and a sparkle.
constexpr uint32_t kGemAnim = 22, kCoinAnim = 37, kSparkleAnim = 86;

// Water in ticks: it rests at each end of its way before it turns.
constexpr int32_t kWaterRestTicks = 5 * 70;
// Each level text is shown for 420 ticks, one every kTextTicks.
constexpr uint32_t kTextTicks = 12 * 70;

enum class Emits : uint8_t { kNothing, kFire, kSparks, kScores };

// The lights along the ground, in turn.
struct LightKind {
    uint8_t type;
    uint8_t intensity;
    uint32_t anim; // of the pickups set; 0 draws nothing
    uint8_t gem_colour;
    Emits emits;
};
constexpr LightKind kLights[] = {
    {2, 0, kGemAnim, 1, Emits::kNothing},        {4, 0, 0, 0, Emits::kFire},
    {9, 4, 0, 0, Emits::kScores},                {3, 40, kGemAnim, 2, Emits::kNothing},
    {7, 1, kSparkleAnim, 0, Emits::kSparks},     {5, 10, kGemAnim, 3, Emits::kNothing},
    {4, 0, 0, 0, Emits::kFire},                  {8, 8, kGemAnim, 4, Emits::kSparks},
    {1, 0, kCoinAnim, 0, Emits::kNothing},
};
constexpr int32_t kLightKinds = sizeof kLights / sizeof kLights[0];

struct Scene {
    int32_t width = 0;  // main layer, pixels
    int32_t height = 0;
    // Per tile column of the main layer: the top pixel row of its highest
    // solid tile (the level's height where the column is empty).
    std::vector<int32_t> ground;
    int32_t pass_ticks = 1; // from the level's left end to its right end
    uint32_t ticks = 0;
    // The water's lowest and highest surface (16.16) and its rest counter.
    int32_t water_low = 0, water_high = 0;
    int32_t water_rest = 0;
    bool snow = false;
};

// The scene being shown.
Scene shown_scene;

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
            if (TileHasSolidPixels(MainLayerTileAt(c, r) & (kTileValues - 1))) {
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

// The camera's top-left for the scene's tick: eased along the level, at a
// height that keeps the ground (or the water over it) in the view's lower part.
void WantedCamera(const Scene& scene, int32_t* x, int32_t* y) {
    const int32_t range_x = scene.width > viewport_width ? scene.width - viewport_width : 0;
    const double t = scene.ticks >= static_cast<uint32_t>(scene.pass_ticks)
                         ? 1.0
                         : static_cast<double>(scene.ticks) / scene.pass_ticks;
    const double along = (1.0 - std::cos(t * 3.14159265358979)) / 2.0;
    const int32_t px = static_cast<int32_t>(along * range_x);
    // The ground a little ahead of the view's centre, so slopes are met early.
    int32_t ground = GroundAt(scene, px + viewport_width / 2 + 48);
    if (LevelHasWater() && level_state.water_level / kPixel < ground) ground = level_state.water_level / kPixel;
    int32_t py = ground - viewport_height * 5 / 8;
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

// The level, its tileset, texts and music, as a level starts in play. The
// tune goes on playing when the next level names the same one.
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
    LoadLevelTexts(level);
    char music[kMusicNameSize];
    snprintf(music, sizeof music, "%.32s", level_info.music);
    if (sound_enabled && (!music_started || strcasecmp(music, current_music_name) != 0)) {
        StopAllSounds();
        if (music[0] && LoadMusic(music)) {
            RestartMusic();
            SetMusicRepeat(1);
        }
    }
    EnsureAnimationSet(kFontSet, 0);
    EnsureAnimationSet(kPickupsSet, 0);
    EnsureAnimationSet(kSnowSet, 0);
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

// Water fills the level's deepest hollow and rises towards the ground around
// it. A level with water is never darkened, so a dark level stays dry and
// shows its lights in the dark instead, under falling snow.
void SetUpWater(Scene* scene) {
    level_state.water_level = level_state.water_target = NO_WATER;
    const bool dark = level_info.min_light < kFullLight || level_info.start_light < kFullLight;
    scene->snow = dark;
    if (dark || scene->ground.empty()) return;
    std::vector<int32_t> sorted = scene->ground;
    std::sort(sorted.begin(), sorted.end());
    const int32_t deepest = sorted.back(), usual = sorted[sorted.size() / 2];
    if (deepest >= scene->height || deepest - usual < 4 * kTilePixels) return;
    scene->water_low = (deepest - 2 * kTilePixels) * kPixel;
    scene->water_high = std::max(deepest - 16 * kTilePixels, usual + 2 * kTilePixels) * kPixel;
    level_state.water_level = scene->water_low;
    level_state.water_target = scene->water_high;
}

// Player record 0 as the one local view.
void SetUpViewPlayer(const Scene& scene) {
    memset(players, 0, sizeof players);
    memset(player_view_effects, 0, sizeof player_view_effects);
    memset(position_history, 0, sizeof position_history);
    Player& p = players[0];
    p.local = 1;
    p.active = 1;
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

uint32_t PickupsAnim(uint32_t number) {
    const uint32_t first = anim_set_first[kPickupsSet];
    return first ? first + number : 0;
}

// The object's animation frame for the tick, a step every six ticks.
void AnimateObject(GameObject& o, uint32_t ticks) {
    if (o.anim == 0 || o.anim >= kAnimRecordSlots) return;
    const AnimRecord& a = anim_records[o.anim];
    if (a.frame_count == 0 || !a.frames) return;
    o.frame = a.frames[(ticks / 6 + o.aux2) % a.frame_count];
}

// Lights along the ground, one every few tiles, cycling through the kinds.
void PlaceLights(const Scene& scene) {
    AllocateObjectArray();
    constexpr int32_t kSpacing = 7 * kTilePixels;
    int n = 0;
    for (int32_t x = 4 * kTilePixels; x < scene.width - 2 * kTilePixels; x += kSpacing, ++n) {
        const int32_t y = GroundAt(scene, x) - 40;
        if (y < 8) continue;
        const int slot = SpawnObject(x * kPixel, y * kPixel, 0, 0x4000);
        if (slot == 0) break;
        GameObject& o = objects[slot];
        const LightKind& kind = kLights[n % kLightKinds];
        o.proc = Behaviour::f_nullsub_2;
        o.light_type = kind.type;
        o.light_intensity = kind.intensity;
        o.anim = static_cast<uint16_t>(kind.anim ? PickupsAnim(kind.anim) : 0);
        o.anim_set = kPickupsSet;
        o.aux1 = kind.gem_colour;
        o.aux2 = n; // the animation's phase
        o.aux3 = static_cast<int32_t>(kind.emits);
        o.direction = 1;
        AnimateObject(o, 0);
    }
}

// A fire dot leaping from a flame; it falls back and smokes as it cools.
void SpawnFireDot(int32_t x, int32_t y) {
    const int32_t before = particle_search_start;
    AddParticle(x, y, kParticleDot);
    // A spawn takes the first free record at or above the search start and
    // leaves the start just past it.
    if (particle_search_start == 0 || particle_search_start <= before) return;
    Particle& p = particles[particle_search_start - 1];
    p.dx = 0;
    p.dy = -static_cast<int32_t>(RandomDraw() & 0xFFFF) - 0x8000;
    p.size = static_cast<uint8_t>(RandomDraw() & 3);
    p.data[0] = 40;
}

bool NearView(int32_t x, int32_t y) {
    const Player& p = players[0];
    const int32_t dx = (x - p.camera_x) / kPixel, dy = (y - p.camera_y) / kPixel;
    return dx > -64 && dx < viewport_width + 64 && dy > -64 && dy < viewport_height + 64;
}

void EmitParticles(Scene* scene) {
    for (int32_t slot = 1; slot < object_high_water; ++slot) {
        GameObject& o = objects[slot];
        if (o.proc == Behaviour::None || !NearView(o.x, o.y)) continue;
        const uint32_t r = RandomDraw();
        switch (static_cast<Emits>(o.aux3)) {
        case Emits::kFire:
            if ((r & 3) == 0) SpawnFireDot(o.x + static_cast<int32_t>((r >> 8) & 7) * kPixel - 4 * kPixel, o.y);
            if ((r & 0x70) == 0) AddParticle(o.x, o.y - 6 * kPixel, kParticleTranslucentDot);
            break;
        case Emits::kSparks:
            if ((r & 15) == 0) SpawnSparkParticle(o.x, o.y, (r & 0x100) ? 1 : -1);
            break;
        case Emits::kScores:
            if ((scene->ticks + static_cast<uint32_t>(slot) * 37) % 210 == 0) SpawnScoreParticle(o.x, o.y, 100);
            break;
        case Emits::kNothing:
            break;
        }
    }
    if (scene->snow && (scene->ticks & 3) == 0) {
        const Player& p = players[0];
        const int32_t x = p.camera_x + static_cast<int32_t>(RandomDraw() % static_cast<uint32_t>(viewport_width + 64)) *
                                           kPixel;
        SpawnSnowflakeParticle(x, p.camera_y);
    }
}

// The gameplay core moves the water a pixel a tick towards its target; here
// the target turns at each end after a rest.
void StepWater(Scene* scene) {
    if (!LevelHasWater()) return;
    int32_t& level = level_state.water_level;
    const int32_t target = level_state.water_target;
    if (level < target) {
        level = level + kPixel > target ? target : level + kPixel;
    } else if (level > target) {
        level = level - kPixel < target ? target : level - kPixel;
    } else if (++scene->water_rest >= kWaterRestTicks) {
        scene->water_rest = 0;
        level_state.water_target = target == scene->water_high ? scene->water_low : scene->water_high;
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

    for (int32_t slot = 1; slot < object_high_water; ++slot) {
        GameObject& o = objects[slot];
        if (o.proc == Behaviour::None) continue;
        RunBehaviour(o.proc, slot);
        AnimateObject(o, scene->ticks);
        // A gentle bob above the ground.
        o.y = o.origin_y + sine_table[(scene->ticks * 8 + static_cast<uint32_t>(o.aux2) * 97) & 1023] * 6;
        if (o.anim) SubmitObjectSprite(slot);
    }
    EmitParticles(scene);
    StepAnimatedTiles();
    UpdateParticles();
    StepWater(scene);
}

// One view drawn as the game draws a player's view.
void DrawShowcaseView(int view, const Scene& scene) {
    const Player& p = players[view];
    const RenderTarget saved = render_target;
    render_target.pixels += p.viewport[1] * render_target.pitch + p.viewport[0] * (bits_per_pixel / 8);
    render_target.wSrc = viewport_width;
    render_target.hSrc = viewport_height;
    const ViewRect rect{0, 0, viewport_width, viewport_height};
    ComputeLayerPositions(view, p.camera_x, p.camera_y, rect);
    DrawTileLayers(view, rect);
    if (LevelHasWater()) DrawWater(view);
    DrawViewLighting(view);
    // The level's texts in turn, as they greet a player.
    const uint32_t text = scene.ticks / kTextTicks % kLevelTextCount, into = scene.ticks % kTextTicks;
    if (level_texts[text][0] && into < 420) DrawHudLevelText(static_cast<int32_t>(into) - 420, static_cast<int32_t>(text));
    render_target.pixels = saved.pixels;
    render_target.wSrc = saved.wSrc;
    render_target.hSrc = saved.hSrc;
}

void DrawShowcaseFrame(const Scene& scene) {
    if (!f_lock_surfaces()) return;
    DrawShowcaseView(0, scene);
    if (screenshot_request) f_do_screenshot();
    f_unlock_surfaces();
    f_do_blit_flip();
}

void SetUpScene(Scene* scene) {
    *scene = Scene{};
    scene->width = static_cast<int32_t>(layer_width[kMainLayer]) * kTilePixels;
    scene->height = static_cast<int32_t>(layer_height[kMainLayer]) * kTilePixels;
    FindGround(scene);
    SetLevelBounds(*scene);
    SetUpWater(scene);
    SetUpViewPlayer(*scene);
    // About two pixels a tick in the middle of the way.
    const int32_t range = scene->width > viewport_width ? scene->width - viewport_width : 0;
    scene->pass_ticks = range > 140 ? range * 3 / 4 : 105;
    PlaceLights(*scene);
    ClearScreenAndFlip();
    BuildPaletteTables();
    game_ticks = 0;
    more_ticks_left = 0;
}

} // namespace

void StartShowcaseScene(const char* level) {
    char name[kLevelNameBufferSize];
    snprintf(name, sizeof name, "%s", level);
    StartShowcaseLevel(name);
    SetUpScene(&shown_scene);
}

void DrawShowcaseSceneView(int view) { DrawShowcaseView(view, shown_scene); }

void RunShowcase(const char* level, int32_t frame_limit) {
    char name[kLevelNameBufferSize];
    snprintf(name, sizeof name, "%s", level);
    StartShowcaseScene(name);
    Scene& scene = shown_scene;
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
        DrawShowcaseFrame(scene);
        ++frames;
        if (frame_limit > 0 && frames >= static_cast<uint32_t>(frame_limit)) done = true;

        // At the level's right end, on to the level it names next (or again).
        if (!done && scene.ticks >= static_cast<uint32_t>(scene.pass_ticks) + 140) {
            char next[kLevelNameBufferSize];
            snprintf(next, sizeof next, "%.32s", level_info.next_level);
            char file[kLevelNameBufferSize + 4];
            snprintf(file, sizeof file, "%s%s", next, strchr(next, '.') ? "" : ".w7l");
            if (next[0] && fileExists(file)) snprintf(name, sizeof name, "%s", next);
            StartShowcaseScene(name);
            last_tick = f_get_timer_ticks();
        }
    }
    f_log_msg("Showcase ended after %u frames", frames);
    if (sound_enabled) StopAllSounds();
    ResetGameResources();
}
