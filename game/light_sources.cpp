// The light sources of a view, read from the game's records: the view
// player's ambient level, the objects' lights, the players' trails, glows and
// sparkle rings, the darkness and the pause dimming, painted into the
// renderer's light cells.
#include "game/light_sources.h"

#include <algorithm>
#include <cstdint>

#include "game/game_state.h"
#include "game/object_array.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "render/view_effects.h"

namespace {

// A trail this long already laps the 64-tick position ring many times over.
constexpr int32_t kMaxTrailLights = 4096;

// Pixel offset of a world position from the camera, the view's 16-pixel
// border included.
int32_t ViewPixel(int32_t world, int32_t camera) { return WrapSub(WrapAdd(world, 16 * kPx), camera) / kPx; }

// The view player's ambient level for this frame, written back to the player.
int32_t StepAmbientLevel(Player& p) {
    int32_t e;
    if (!ambient_lighting_option || hardware_acceleration_setting || LevelHasWater()) {
        e = kLightCellUnchanged;
    } else {
        e = p.light_level;
        if (p.light_on) {
            if (e < p.light_target) ++e;
            else if (e > p.light_target) --e;
        } else {
            e = e < kLightCellUnchanged ? e + 2 : kLightCellUnchanged;
        }
    }
    // A level outside the cells' range (a damaged save) would build a map
    // that leads out of it.
    e = std::clamp(e, 0, 127);
    p.light_level = e;
    return e;
}

void LightObjects(int32_t view_player, int32_t e) {
    if (!objects) return;
    const Player& viewer = players[view_player];
    const int32_t top = std::min(object_high_water, object_capacity);
    int32_t beams = 0;
    for (int32_t slot = 1; slot < top; ++slot) {
        const GameObject& o = objects[slot];
        if (o.proc == Behaviour::None || (o.light_type == LIGHT_NONE && !o.freeze)) continue;
        const int32_t dx = ViewPixel(o.x, viewer.camera_x);
        const int32_t dy = ViewPixel(o.y, viewer.camera_y);
        const int32_t I = static_cast<int8_t>(o.light_intensity);
        if (o.freeze) {
            BlendLightDisc((dx + 4) / 8, (dy + 4) / 8, 4, 80);
            continue;
        }
        switch (o.light_type) {
        case LIGHT_SMALL_GLOW: AddPointLight(view_player, o.x, o.y, 8); break;
        case LIGHT_GLOW: AddPointLight(view_player, o.x, o.y, 16); break;
        case LIGHT_LAMP: LiftLightDisc(dx / 8, dy / 8, I / 2, I + 16); break;
        case LIGHT_FIRE: FlickerLightDisc(dx / 8, dy / 8, 12, 32, e); break;
        case LIGHT_BLAST: BlendLightDisc(dx / 8, dy / 8, I / 2, 2 * I + 60); break;
        case LIGHT_BEAM: ++beams; break;
        case LIGHT_SPARKLE:
            if (I) AddSparkleRing(view_player, o.x, o.y, 64);
            break;
        case LIGHT_FLASH: AddLightDisc(dx / 8, dy / 8, I / 2, 40 - I); break;
        case LIGHT_BRIGHT_FLASH: AddLightDisc(dx / 8, dy / 8, I / 2, 140 - I); break;
        default: break;
        }
    }
    // The close-range hit lights its row of cells from itself to the view's edge.
    for (int32_t slot = 1; slot < top && beams > 0; ++slot) {
        const GameObject& o = objects[slot];
        if (o.proc != Behaviour::ShortRangeHitBehaviour) continue;
        --beams;
        LightBeamRow((ViewPixel(o.y, viewer.camera_y) + 4) / 8, (ViewPixel(o.x, viewer.camera_x) + 4) / 8,
                     o.direction >= 0, static_cast<int8_t>(o.light_intensity));
    }
}

uint64_t SpeedMagnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

void LightPlayerTrail(int32_t view_player, int32_t player) {
    const Player& p = players[player];
    const int32_t f = PlayerTrailLength(p);
    if (f == 0) return;
    const int32_t s = static_cast<int32_t>((SpeedMagnitude(p.speed_x) + SpeedMagnitude(p.speed_y)) >> 16);
    if (s < 1) return;
    const int32_t count = std::min((f - 1) / 2 + 1, kMaxTrailLights);
    uint32_t index = static_cast<uint32_t>(game_ticks) - static_cast<uint32_t>(f) - 2;
    for (int32_t i = 0; i < count; ++i, index += 2) {
        const uint32_t entry = position_history[player][index & 63];
        AddPointLight(view_player, static_cast<int32_t>(entry << 16), static_cast<int32_t>(entry & 0xFFFF0000u),
                      std::min(s, 4 * i));
    }
}

// Around each player the cells are at least unchanged, and at least the ambient level.
void LightPlayerGlow(int32_t view_player, int32_t player, int32_t e) {
    const Player& viewer = players[view_player];
    const Player& p = players[player];
    const int32_t oy = WrapSub(viewer.camera_y, p.y) / kPx - 16;
    const int32_t ox = WrapSub(viewer.camera_x, p.x) / kPx - 16;
    LightGlowAround(ox, oy, e);
}

} // namespace

void AddPointLight(int32_t view_player, int32_t x, int32_t y, int32_t v) {
    const Player& viewer = players[view_player];
    AddPointLightAt(WrapSub(x, viewer.camera_x), WrapSub(y, viewer.camera_y), v);
}

void AddSparkleRing(int32_t view_player, int32_t x, int32_t y, int32_t s) {
    const Player& viewer = players[view_player];
    AddSparkleRingAt(WrapSub(x, viewer.camera_x), WrapSub(y, viewer.camera_y), s);
}

void DrawViewLighting(int32_t n) {
    const bool menu = n < 0;
    int32_t lights = 0;
    if (menu) {
        lights = static_cast<int32_t>(std::min<uint32_t>(0u - static_cast<uint32_t>(n), static_cast<uint32_t>(kParticleCount)));
        menu_light_count = lights;
        n = 0;
    } else {
        menu_light_count = 0;
        if (low_detail_option && (!ambient_lighting_option || hardware_acceleration_setting)) return;
        if (n >= kMaxPlayers) return;
    }
    const Player& view = players[n];
    if (!BeginViewLighting(menu, view.viewport[0], view.viewport[1], level_state.split_vertical != 0)) return;

    int32_t e = 0;
    if (menu) {
        LightMenuParticles(lights);
    } else {
        Player& viewer = players[n];
        e = StepAmbientLevel(viewer);
        DecayLightCells(e);
        LightObjects(n, e);
        bool any_active = false;
        for (int32_t p = 0; p < kMaxPlayers; ++p) {
            if (!players[p].active) continue;
            any_active = true;
            LightPlayerTrail(n, p);
            LightPlayerGlow(n, p, e);
        }
        if (any_active && player_view_effects[n].darkness_radius >= 1) DarkenLightCells(player_view_effects[n].darkness_radius);
    }

    // The main menu shares the in-game menu's open flag, but a menu screen is
    // never that menu: it is lit by its own light records, not dimmed.
    const bool in_game_menu = pause_menu_open && !menu;
    if ((game_paused || in_game_menu || confirm_prompt) && !net_game_running) {
        FillLightCells(menu ? 32 : e - 16);
    } else {
        SmoothLightCells();
    }

    if (!menu)
        for (int32_t p = 0; p < kMaxPlayers; ++p) {
            const PlayerViewEffects& fx = player_view_effects[p];
            if (players[p].active && fx.light_kind == kPlayerSparkleRing && fx.light_strength >= 1)
                AddSparkleRing(n, players[p].x, players[p].y, fx.light_strength);
        }
    DrawLightingOverlay();
}

