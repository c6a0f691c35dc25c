// The renderer's effects as the game draws them: the player's colour remap
// and trail, the shield's lens, ring and ripple, the vine, the water and the
// centre message, each read from the game's records.
#include "game/effect_drawing.h"

#include <algorithm>
#include <cstring>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/tile_solidity.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// The fur colours of a player whose record names none, one ramp a byte.
constexpr uint32_t kDefaultFurColours = 0x28201810;

// Negating in unsigned arithmetic gives even the most negative value a defined magnitude,
// 0x80000000, where a signed negation would overflow.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// The lens, ring and ripple drawers take these values in this order: the centre in view pixels,
// the horizontal and vertical sizes, and R, which is 32 while the shield runs and shrinks after it
// ends.
struct Shape {
    int32_t cx, cy, xs, ys, R;
};
// Shared by the lens, ring and ripple; whole turns 16.16 into pixels in the way each needs. A call
// is not a pure query: it counts fx_word_a down and may store the shield's end position, so extra
// calls change what is drawn next. The caller must have checked both player numbers.
template <typename Whole>
Shape ShieldShape(int32_t view, int32_t player, Whole whole) {
    Player& p = players[player];
    PlayerViewEffects& fx = player_view_effects[player];
    const Player& viewer = players[view];
    Shape s{};
    // A running shield follows the player. At exactly 0 the position is stored, and below 0 that
    // stored place is used, so the fading shape stays behind while the player walks on.
    if (p.shield_ticks > 0) {
        s.cx = whole(WrapSub(p.x, viewer.camera_x));
        s.cy = static_cast<int32_t>(static_cast<uint32_t>(whole(WrapSub(p.y, viewer.camera_y))) + 8u * static_cast<uint32_t>(fx.effect_row_units));
        s.R = 32;
    } else {
        if (p.shield_ticks == 0) {
            fx.shield_end_x = p.x;
            fx.shield_end_y = p.y;
        }
        s.cx = whole(WrapSub(fx.shield_end_x, viewer.camera_x));
        s.cy = whole(WrapSub(fx.shield_end_y, viewer.camera_y));
        // Negative ticks shrink the shape by one pixel every four ticks: -40 gives 32 - 10 = 22,
        // and -128 or lower is held at 1.
        s.R = static_cast<int32_t>(32 + int64_t{p.shield_ticks} / 4);
        if (s.R <= 0) {
            s.R = 1;
            s.cy += 16;
        } else {
            // Lowers the centre as R shrinks, so there is no jump when the shield ends: R 32 adds
            // 0, R 22 adds 5, and the smallest shape above adds the full 16.
            s.cy += 16 - s.R / 2;
        }
    }
    int32_t e = 0;
    // A wobble that dies out: n falls by one per call and n / 4 scales the sine, so below 4
    // nothing is left of it.
    if (const int32_t n = p.fx_word_a; n != 0) {
        const int32_t f = p.fx_word_b;
        if (f <= 64) {
            p.fx_word_a = n - 1;
            // The squares are taken unsigned so that they wrap instead of overflowing, and the
            // mask keeps the index inside the table. With f 64 the phase starts at 0 for n 64 and
            // is 4096 - 3969 = 127 for n 63.
            const uint32_t phase = (static_cast<uint32_t>(f) * static_cast<uint32_t>(f) -
                                    static_cast<uint32_t>(n) * static_cast<uint32_t>(n)) & 1023;
            e = static_cast<int32_t>((int64_t{n / 4} * sine_table[phase]) / 16384);
        } else {
            // A second word above 64 asks for a fresh wobble: both words go to 64 and this call
            // still draws without any.
            p.fx_word_a = 64;
            p.fx_word_b = 64;
        }
    }
    // The wobble works in opposite directions, so the shape widens as it flattens: e = 20 gives
    // 250 by 320.
    int64_t xs = 270 - int64_t{e}, ys = 300 + int64_t{e};
    if (fx.effect_stretch_flag) {
        s.cy += 10;
        ys += ys / 2;
    }
    const uint32_t speed = p.speed_x < 0 ? 0u - static_cast<uint32_t>(p.speed_x) : static_cast<uint32_t>(p.speed_x);
    // Added after the stretch, so speed is not enlarged by it; each pixel per tick of horizontal
    // speed adds 4.
    ys += speed / 16384;
    // A shape outside these bounds has no size the effects can draw.
    s.xs = static_cast<int32_t>(std::clamp<int64_t>(xs, 0, 1 << 20));
    s.ys = static_cast<int32_t>(std::clamp<int64_t>(ys, 0, 1 << 20));
    return s;
}

// The two conversions differ only for negative positions with a fraction: half a pixel left of the
// view, -32768, becomes 0 here and -1 in Shift16.
int32_t Truncate16(int32_t v) { return v / 65536; }
int32_t Shift16(int32_t v) { return v >> 16; }

bool ValidPlayers(int32_t view, int32_t player) {
    return view >= 0 && view < kMaxPlayers && player >= 0 && player < kMaxPlayers;
}

} // namespace

void BuildPlayerColourRemap(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // A working copy: outside capture the flag the player's record keeps its zeros even when the
    // default colours are used.
    uint8_t c[4];
    memcpy(c, p.fur_colours, 4);
    if ((c[0] | c[1] | c[2] | c[3]) == 0) {
        // The lowest byte is the first ramp, giving 16, 24, 32 and 40, which maps entries 16 to 47
        // onto themselves.
        for (int i = 0; i < 4; ++i) c[i] = static_cast<uint8_t>(kDefaultFurColours >> (8 * i));
    }
    if (game_mode == kCaptureTheFlagMode) {
        uint8_t team_colour = (p.team & 1) ? 24 : 32;
        // Which of the first two ramps shows the team depends on the character; the third always
        // does, and the fourth keeps the player's own colour.
        if (p.character == anim_set::RUSK) c[0] = team_colour;
        else c[1] = team_colour;
        c[2] = team_colour;
        memcpy(p.fur_colours, c, 4);
    }

    uint8_t* remap = player_remap[player];
    for (int i = 0; i < 16; ++i) remap[i] = static_cast<uint8_t>(i);
    // Each ramp is eight consecutive colours starting at its fur byte. Entries 96 to 254 are not
    // written by this function and keep what they held.
    for (int ramp = 0; ramp < 4; ++ramp)
        for (int i = 0; i < 8; ++i) remap[16 + 8 * ramp + i] = static_cast<uint8_t>(c[ramp] + i);
    for (int i = 48; i < 96; ++i) remap[i] = static_cast<uint8_t>(i);
    remap[255] = 255;
}

void StepPaletteEffect() {
    if (game_mode == kSinglePlayerMode) StepPaletteColours();
}

// Walks the last 21 ticks of positions from oldest to newest, with circles that grow towards the
// player. Each circle is drawn at the previous point before stepping on, so the newest point
// itself gets none.
void DrawPlayerTrail(int32_t view, int32_t player) {
    if (view < 0 || view >= kMaxPlayers || player < 0 || player >= kMaxPlayers) return;
    const int32_t T = game_ticks;
    const bool wide = bits_per_pixel == 16;
    const uint8_t* tint_row = nullptr;
    if (wide) {
        BuildTrailGlowTables();
    } else {
        // Once every 64 ticks the pulse reaches one row past the table; it keeps the last row.
        const int32_t row = 12 + (sine_table[(16 * T + 256) & 1023] >> 14);
        tint_row = cyan_tint_table[std::clamp(row, 0, 15)];
    }
    const int32_t a = AcceleratedRoadInUse() ? 1 : 0;
    const int32_t l = low_detail_option ? 1 : 0;
    // The accelerated road and the low detail option each lengthen the step, so with both on only
    // every third stored position is used; e grows by the same step to keep the taper.
    const int32_t s = 1 + a + l;
    const Player& mover = players[player];
    const Player& viewer = players[view];
    // Counts 2-pixel units of speed on both axes: 6 across and 2 down gives 3 + 1 = 4, less one
    // for each of the two savings.
    const int32_t n_speed = static_cast<int32_t>((Magnitude(mover.speed_x) >> 17) + (Magnitude(mover.speed_y) >> 17)) - a - l;
    const int32_t w = sine_table[(16 * T) & 1023] / 8192;

    int32_t e = 11;
    bool have_previous = false;
    int32_t qx = 0, qy = 0;
    for (int32_t k = 21; k > 0; k -= s, e += s) {
        // The history is a ring of 64 entries, with x in the low half and y in the high half, both
        // in whole pixels; the shifts and masks turn them into 16.16.
        const uint32_t entry = position_history[player][(T - k) & 63];
        const int32_t px = WrapSub(static_cast<int32_t>(entry << 16), viewer.camera_x);
        const int32_t py = WrapSub(static_cast<int32_t>(entry & 0xFFFF0000u), viewer.camera_y);
        if (have_previous) {
            const int32_t r = e + w;
            int32_t dx = WrapSub(px, qx), dy = WrapSub(py, qy);
            int32_t count = 1;
            if (n_speed > 1) {
                // A fast player leaves gaps between stored points, so up to 6 circles fill each
                // one: 12 pixels in 4 parts puts them 3 apart. The next gap is measured from where
                // q ended, so the division's remainder does not build up.
                count = std::min(n_speed, 6);
                dx /= count;
                dy /= count;
            }
            for (int32_t j = 0; j < count; ++j) {
                if (wide)
                    DrawTrailCircle16(qx >> 16, qy >> 16, r);
                else
                    DrawTrailCircle8(qx >> 16, qy >> 16, r, tint_row);
                qx = WrapAdd(qx, dx);
                qy = WrapAdd(qy, dy);
            }
        } else {
            qx = px;
            qy = py;
        }
        // A point exactly on the view's left edge reads as "no point yet".
        have_previous = qx != 0;
    }
}

void DrawPlayerLens(int32_t view, int32_t player) {
    if (!ValidPlayers(view, player)) return;
    const Shape s = ShieldShape(view, player, Truncate16);
    DrawLensEffect(s.cx, s.cy, s.xs, s.ys, s.R, 32);
}

void DrawPlayerRing(int32_t view, int32_t player, int32_t layer) {
    if (!ValidPlayers(view, player)) return;
    const Shape s = ShieldShape(view, player, Shift16);
    DrawRingEffect(s.cx, s.cy, s.xs, s.ys, s.R, layer == kMainLayer ? 32 : -32);
}

void DrawPlayerRipple(int32_t view, int32_t player, int32_t layer) {
    if (!ValidPlayers(view, player)) return;
    const Shape s = ShieldShape(view, player, Truncate16);
    DrawRippleEffect(s.cx, s.cy, s.xs, s.ys, s.R, layer == kMainLayer ? 32 : -32);
}

void DrawBentColumn(int32_t x, int32_t y, int32_t slot) {
    if (!objects || slot < 1 || slot >= object_capacity) return;
    const GameObject& vine = objects[slot];
    DrawVine(x, y, vine.aux3, vine.aux2);
}

// Reads the object's position and frame as they are now, so it has to be called before the record
// is freed or given another frame.
void ExplodeFrameToPixels(int32_t slot, int32_t mode) {
    if (mode < 0 || mode > 2) return;
    if (!objects || slot < 1 || slot >= object_capacity) return;
    const GameObject& o = objects[slot];
    ExplodeFrameAt(o.x, o.y, o.frame, o.direction, mode);
}

// Gravity and water level are read anew at each update, so a change during the level acts on
// particles already in flight.
void UpdateParticles() { MoveParticles({level_state.gravity, level_state.water_level, IsSolidAt}); }

void DrawParticles(int32_t view) {
    // A drawn frame lets the next update free what it did not show, whatever the view.
    particles_drawn = 1;
    if (view < 0 || view >= kMaxPlayers) return;
    DrawParticlesAt(players[view].camera_x, players[view].camera_y);
}

void DrawWater(int32_t view_player) {
    if (view_player < 0 || view_player >= kMaxPlayers) return;
    const Player& viewer = players[view_player];
    DrawWaterBelow(level_state.water_level, viewer.camera_x, viewer.camera_y, viewer.light_level);
}

void DrawHudCentreMessage(int32_t t) {
    if (t <= 0 || t > 280) return;
    int32_t x = kTextCentred, divisor = 16384;
    // The text slides in from the left until tick 70, rests until 210 and then leaves to the
    // right. The squared distance makes it slow down on arrival: t = 10 is 180 pixels off, t = 60
    // only 5.
    if (t <= 70) {
        x = kTextCentred - (70 - t) * (70 - t) / 20;
        // Both formulas meet the resting value of 16384, at t = 70 and t = 210, so the wave does
        // not jump between phases.
        divisor = 220 * t + 984;
    } else if (t > 210) {
        x = kTextCentred + (t - 210) * (t - 210) / 20;
        divisor = 62584 - 220 * t;
    }
    // The message field need not hold a terminator.
    char text[sizeof(level_state.centre_message) + 1];
    memcpy(text, level_state.centre_message, sizeof(level_state.centre_message));
    text[sizeof(level_state.centre_message)] = 0;
    const int32_t large = static_cast<int32_t>(anim_set_first[anim_set::FONT]), small = large + 1;
    // A leading blank chooses a plain line near the bottom in the small font; the blank itself is
    // not drawn.
    if (text[0] == ' ') {
        DrawText(x, render_target.hSrc - 20, text + 1, small);
        return;
    }
    DrawWaveText(x, render_target.hSrc / 2, (280 - t) * 16, divisor, text,
                 render_target.wSrc < 320 ? small : large);
}

void InstallSpriteEffectHooks() {
    sprite_command_hooks.draw_rotated_sprite = DrawRotatedSprite;
    sprite_command_hooks.draw_bent_column = DrawBentColumn;
    sprite_command_hooks.draw_player_trail = DrawPlayerTrail;
    sprite_command_hooks.draw_player_lens = DrawPlayerLens;
    sprite_command_hooks.draw_player_ring = DrawPlayerRing;
    sprite_command_hooks.draw_player_ripple = DrawPlayerRipple;
    sprite_command_hooks.draw_particles = DrawParticles;
}
