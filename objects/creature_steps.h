// Small steps the creatures' files share (private to objects/).
#pragma once
#include <cstdint>

#include "game/game.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"

namespace creature {

constexpr int32_t kPx = 0x10000;
constexpr int32_t Px(int32_t n) { return n * kPx; }
constexpr int32_t kFrogForm = 46;

// Animation `offset` of a set: SET +offset.
inline uint16_t AnimOf(int set, int offset) {
    return static_cast<uint16_t>(anim_set_first[set] + static_cast<uint32_t>(offset));
}

// The record of player n (0..31), as a working word may name one; nullptr for
// anything else, which callers take as no player.
inline Player* PlayerNumbered(int32_t n) { return n >= 0 && n < 32 ? &players[n] : nullptr; }

inline int32_t Clamp(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }

// Sets frame from frame_index and queues the object's sprite.
inline void Draw(int slot) {
    SetObjectFrame(objects[slot]);
    SubmitObjectSprite(slot);
}

// Steps the frame; true when it reached the end (frame_index is then the frame count).
inline bool StepFrame(GameObject& o) { return ++o.frame_index >= AnimFrameCount(o.anim); }
// Steps the frame, back to 0 at the end.
inline void StepFrameWrapping(GameObject& o) {
    if (StepFrame(o)) o.frame_index = 0;
}
// An index left past the end of a new animation starts it again.
inline void WrapFrame(GameObject& o) {
    if (o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
}

inline int8_t SignDirection(int32_t v) { return v < 0 ? -1 : 1; }

} // namespace creature
