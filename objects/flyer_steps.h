// Small steps the flying creatures share: arithmetic on 16.16 positions and
// speeds, frames picked from a clock, the looping sound kept in aux11.
#pragma once
#include <cstdint>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/sound_channels.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace flyers {

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// speed stepped toward wanted by step; a step may pass wanted by less than a step.
inline int32_t Approach(int32_t speed, int32_t wanted, int32_t step) {
    if (speed < wanted) return WrapAdd(speed, step);
    if (speed > wanted) return WrapSub(speed, step);
    return wanted;
}

// v x num / den, truncated toward zero, without 32-bit overflow in between.
inline int32_t Scale(int32_t v, int32_t num, int32_t den) {
    return static_cast<int32_t>(static_cast<int64_t>(v) * num / den);
}

// Whole pixels of a 16.16 difference, truncated as the distance tests take them.
inline int64_t WholePx(int32_t a, int32_t b) { return WrapSub(a, b) / kPx; }

// value modulo the frame count of the animation (0 for an empty one).
inline uint8_t CycledIndex(uint32_t value, uint32_t anim) {
    const int32_t count = AnimFrameCount(anim);
    return static_cast<uint8_t>(count > 0 ? value % static_cast<uint32_t>(count) : 0);
}

// At most 12 px above the water surface.
inline int32_t CapAboveWater(int32_t y) {
    const int32_t cap = WrapSub(level_state.water_level, 12 * kPx);
    return y < cap ? y : cap;
}

// The looping sound whose channel the object keeps in the low byte of aux11.
inline void LoopSoundInAux11(GameObject& o, int32_t sound, int32_t volume, int32_t frequency) {
    const int32_t channel = PlayLoopingSoundAt(o.x, o.y, sound, volume, frequency, o.aux11 & 0xFF);
    o.aux11 = static_cast<int32_t>((static_cast<uint32_t>(o.aux11) & ~0xFFu) | (static_cast<uint32_t>(channel) & 0xFFu));
}

// The player of a number kept in an object word: null for anything outside 0..31.
inline Player* PlayerNumber(int32_t n) { return n >= 0 && n < kMaxPlayers ? &players[n] : nullptr; }

inline uint32_t Anim(int set, int offset) { return anim_set_first[set] + static_cast<uint32_t>(offset); }

} // namespace flyers
