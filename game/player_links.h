// What the player code reads of a player record before it follows a link:
// records come back from save games and peers, so slots and weapon numbers
// are checked first.
#pragma once
#include <cstdint>

#include "game/behaviours.h"
#include "game/object_array.h"
#include "platform/game_units.h"

// The buttons of the second input byte.
constexpr uint8_t kInputFire = 0x02;
constexpr uint8_t kInputChange = 0x04;
constexpr uint8_t kInputJump = 0x08;
constexpr uint8_t kInputRun = 0x10;

// The live object in the slot (standing_on_object, held_by, carrier - 1), or
// null for 0, a slot outside the array or a free slot.
inline GameObject* LivePlayerLinkObject(int32_t slot) {
    if (!objects || slot <= 0 || slot >= object_capacity) return nullptr;
    GameObject& o = objects[slot];
    return o.proc != Behaviour::None ? &o : nullptr;
}

// The selected weapon, 0 for a number outside 0..9.
inline int32_t PlayerWeapon(const Player& p) { return p.weapon >= 0 && p.weapon <= 9 ? p.weapon : 0; }

// The platform the player rides: a live object slot or a player link
// 0x8000 + n with n below 32; anything else counts as 0.
inline int32_t PlayerPlatform(const Player& p) {
    if (p.platform >= CREATOR_PLAYER && p.platform < CREATOR_PLAYER + kMaxPlayers) return p.platform;
    return LivePlayerLinkObject(p.platform) ? p.platform : 0;
}
