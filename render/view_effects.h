// The renderer's per-player effects, kept beside the player records.
#pragma once
#include <cstdint>

#include "platform/game_units.h"

// light_kind of a player circled by a ring of sparkles of light_strength.
constexpr int32_t kPlayerSparkleRing = 4;

// What the renderer keeps per player beside the record. It is not saved, so
// save games and peers keep the 1444-byte layout.
struct PlayerViewEffects {
    int32_t palette_fx_counter;  // the single-player palette effect runs while non-zero
    int32_t palette_fx_end;
    int32_t darkness_radius;
    int32_t light_kind;          // kPlayerSparkleRing or none
    int32_t light_strength;
    int32_t shield_end_x;        // where a collapsing shield effect stays, 16.16
    int32_t shield_end_y;
    int32_t effect_stretch_flag;
    int32_t effect_row_units;
    int32_t wobble_time;
    int32_t wobble_end;          // the screen wobble runs while above 0
};

extern PlayerViewEffects player_view_effects[kMaxPlayers];
