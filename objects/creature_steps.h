// Small steps the creatures' files share (private to objects/); the enemy
// conventions they follow are objects/enemies.h.
#pragma once
#include <cstdint>

#include "game/game_state.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace creature {

constexpr int32_t Px(int32_t n) { return n * kPx; }

// Animation `offset` of a set: SET +offset.
inline uint16_t AnimOf(int set, int offset) {
    return static_cast<uint16_t>(anim_set_first[set] + static_cast<uint32_t>(offset));
}

// The record of player n (0..31), as a working word may name one; nullptr for
// anything else, which callers take as no player.
inline Player* PlayerNumbered(int32_t n) { return n >= 0 && n < kMaxPlayers ? &players[n] : nullptr; }

inline int32_t Clamp(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }

// Steps the frame; true when it reached the end.
inline bool StepFrame(GameObject& o) {
    ++o.frame_index;
    return AtAnimEnd(o);
}
// Steps the frame, back to 0 at the end.
inline void StepFrameWrapping(GameObject& o) {
    ++o.frame_index;
    WrapFrame(o);
}

inline int8_t SignDirection(int32_t v) { return v < 0 ? -1 : 1; }

} // namespace creature
