// Firing: where a shot leaves the player, the shots of each weapon and how
// they are set up from the player who fires them.
#include "game/weapons.h"

#include <algorithm>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// FireFromGunSpot works out the weapon and the gun's position from the player's frame, then hands
// them to FireWeapon. That queues the network action, spawns the shots, plays the sound and
// reports each shot to the shot_fired hook. Spread and spray shots get their speeds in their own
// helpers; the other weapons take a type from kWeaponTypes and are finished by InitShotFromPlayer.
// A Shots record travels through the spawning helpers and gathers the slots for the report and the
// return value.
constexpr int32_t kFiringUp = 8;
constexpr int kSpreadWeapon = 4, kFlamer = 5, kTnt = 6, kSpray = 7, kNothing = 9, kBubbleShield = 10;

// Object types per weapon index: normal, powered; 0 for the weapons that
// make their shots themselves or fire nothing.
constexpr uint8_t kWeaponTypes[kWeaponCount][2] = {
    {object_type::BLASTER_SHOT, object_type::POWERED_BLASTER_SHOT},
    {object_type::BOUNCING_SHOT, object_type::POWERED_BOUNCING_SHOT},
    {object_type::FREEZE_SHOT, object_type::POWERED_FREEZE_SHOT},
    {object_type::SEEKER_SHOT, object_type::POWERED_SEEKER_SHOT},
    {0, 0},
    {object_type::FLAME_SHOT, object_type::POWERED_FLAME_SHOT},
    {object_type::TNT, object_type::TNT},
    {0, 0},
    {object_type::RING_SHOT, object_type::POWERED_RING_SHOT},
    {0, 0},
    {object_type::FIRE_SHIELD_SHOT, object_type::FIRE_SHIELD_SHOT},
    {object_type::BUBBLE_SHIELD_SHOT, object_type::BUBBLE_SHIELD_SHOT},
    {object_type::LIGHTNING_SHIELD_SHOT, object_type::LIGHTNING_SHIELD_SHOT},
    {object_type::LASER_SHIELD_HIT, object_type::LASER_SHIELD_HIT},
};

// The shots one firing made, in the order they were spawned.
struct Shots {
    int slots[3] = {};
    int count = 0;
    void Add(int slot) {
        // Slot 0 means that nothing was spawned and is not recorded. Three places are enough for
        // the largest firing, the powered spread.
        if (slot && count < 3) slots[count++] = slot;
    }
};

// Returns 0 when no object could be made, which callers must check before touching objects[slot].
// The network id is written only when it is not 0, cut to 16 bits.
int Spawn(Shots* shots, int32_t x, int32_t y, int type, int player, int32_t net_id) {
    const int slot = SpawnObject(x, y, type, CREATOR_PLAYER + player);
    if (slot && net_id) object_net_ids[slot] = static_cast<uint16_t>(net_id);
    shots->Add(slot);
    return slot;
}

uint16_t AmmoAnim(int offset) { return static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + offset); }

void SpreadShots(Shots* shots, int32_t x, int32_t y, int player, int32_t net_id, int32_t powered) {
    const Player& p = players[player];
    const int type = powered ? object_type::POWERED_MISSILE_SHOT : object_type::MISSILE_SHOT;
    const GameObject& t = ObjectTypeTable[type];
    const int32_t d = WrapMul(t.speed_x, p.direction);
    for (int32_t k = -1; k <= 1; ++k) {
        // k is the shot's place in the fan: -1 and 1 are the outer shots, and 0 is the middle one
        // that only a powered firing has.
        if (k == 0 && !powered) continue;
        const int slot = Spawn(shots, x, y, type, player, net_id);
        if (!slot) continue;
        GameObject& o = objects[slot];
        const bool outer = k != 0;
        if (p.fire_pose == kFiringUp) {
            // The type's speeds are for a shot flying sideways, so upward they move to the y axis
            // with the sign turned; k then spreads the outer shots by one pixel of speed to either
            // side.
            o.speed_y = WrapSub(0, t.speed_x);
            o.accel_y = WrapSub(0, t.accel_x);
            o.accel_x = 0;
            o.speed_x = k * kPx;
            if (k == 0) o.direction = 0;
            o.anim = AmmoAnim(outer && !powered ? 53 : 51);
        } else {
            o.direction = p.direction;
            // The player's whole speed is added here, unlike in InitShotFromPlayer, which puts a
            // limited share into aux8.
            o.speed_x = WrapAdd(p.speed_x, d);
            o.accel_x = WrapMul(t.accel_x, p.direction);
            o.anim = AmmoAnim(outer && !powered ? 45 : 50);
            o.speed_y = k * kPx;
            if (p.swimming && p.speed_y < -2 * kPx) o.speed_y = WrapAdd(WrapSub(0, d), (k - 2) * kPx);
            else if (p.swimming && p.speed_y > 2 * kPx) o.speed_y = WrapAdd(d, (k + 2) * kPx);
        }
    }
}

// The spray's aim swings toward where the player points, 64 units a firing;
// from far away it jumps there at once.
void AimSpray(Player& p) {
    // A reference, so the new angle stays in the player for the next firing. Aims are 0 for left,
    // 256 for up and 512 for right. Turning right from 256 takes four firings: 320, 384, 448, 512.
    // From 100, which is below 128, it goes to 512 at once.
    int32_t& angle = p.spray_angle;
    int32_t target;
    if (p.fire_pose == kFiringUp) {
        target = 256;
    } else if (p.direction >= 0) {
        target = 512;
        if (angle < 128) {
            angle = 512;
            return;
        }
    } else {
        target = 0;
        if (angle > 384) {
            angle = 0;
            return;
        }
    }
    // min and max stop the swing at the target: 480 + 64 would pass 512 and is held there.
    if (angle < target) angle = std::min(angle + 64, target);
    else if (angle > target) angle = std::max(angle - 64, target);
}

void SprayShots(Shots* shots, int32_t x, int32_t y, int player, int32_t net_id) {
    Player& p = players[player];
    AimSpray(p);
    for (int i = 0; i < 2; ++i) {
        const int slot = Spawn(shots, x, y, object_type::CODE_MADE, player, net_id);
        // Both draws are made for every shot, spawned or not, so the table stays in step.
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw();
        if (!slot) continue;
        GameObject& o = objects[slot];
        // These shots do not pass through InitShotFromPlayer, so behaviour, class, strength and
        // speed are all set here.
        o.proc = Behaviour::SprayShotBehaviour;
        o.kind = CLASS_PLAYER_SHOT;
        o.strength = 1;
        // The draw adds 0 to 31 and the table lookups take 15 off again, so a shot strays from the
        // aim by -15 to 16 units.
        const int32_t a = WrapAdd(p.spray_angle, static_cast<int32_t>(r1 & 31));
        // k runs from 193 to 320, which after the division by 64 scales the table value by about 3
        // to 5.
        const int32_t k = 193 + static_cast<int32_t>(r2 & 127);
        // 241 is 256 - 15, a quarter turn of the 1024-step circle ahead of the y lookup, which
        // makes this the cosine. At aim 512 the cosine is negative, and subtracting it sends the
        // shot right.
        o.speed_x = WrapSub(p.speed_x, sine_table[WrapAdd(a, 241) & 1023] * k / 64);
        o.speed_y = -(sine_table[WrapSub(a, 15) & 1023] * k / 64);
    }
}

// Under water the bubble shield's shot is a bubble.
void MakeBubble(GameObject& o) {
    o.proc = Behaviour::BubbleBehaviour;
    o.anim = static_cast<uint16_t>(anim_set_first[anim_set::COMMON] + 1);
    o.frame_index = static_cast<uint8_t>(RandomDraw() % 3);
    o.kind = 8;
    o.hit_mode = 1;
    o.light_type = LIGHT_NONE;
}

} // namespace


void FireFromGunSpot(int player, int32_t net_id) {
    if (player < 0 || player >= kMaxPlayers) return;
    const Player& p = players[player];
    int32_t weapon = p.weapon;
    // Indices outside 0 to 9 count as not powered, which keeps the read inside the first ten
    // entries.
    int32_t powered = weapon >= 0 && weapon < 10 ? p.powered[weapon] : 0;
    // A shield replaces only weapon 0, and only for shots fired on this machine; a shot with a
    // network id keeps the weapon it came with. Shield 3 gives index 12, the lightning shield's
    // entry.
    if (weapon == 0 && p.shield_ticks > 0 && net_id == 0) {
        weapon = WrapAdd(p.shield, kShieldWeaponBase);
        powered = 0;
    }
    const AnimFrame& f = FrameRecord(p.frame);
    int32_t x, y;
    if (p.fire_pose == kFiringUp) {
        // The distance between the frame's two reference points is mirrored for a player facing
        // left: hot_x -10 and ref_b_x -14 give 4 to the right, or -4 when facing left.
        const int32_t dx = p.direction < 0 ? f.ref_b_x - f.hot_x : f.hot_x - f.ref_b_x;
        x = WrapAdd(p.x, WrapMul(dx, kPx));
        y = WrapSub(p.y, 8 * kPx);
    } else {
        x = p.x;
        y = WrapAdd(p.y, WrapMul(f.hot_y - f.ref_b_y, kPx));
    }
    // On the airboard the gun bobs with the board.
    if (p.carrier < 0) y = WrapAdd(y, WrapSub(WrapMul(sine_table[WrapMul(game_ticks, 12) & 1023], 8), 8 * kPx));
    // Clearing the low 16 bits puts the shot on a whole pixel, rounding down for negative
    // positions too.
    FireWeapon(x & ~0xFFFF, y & ~0xFFFF, player, net_id, weapon, powered);
}

int FireWeapon(int32_t x, int32_t y, int player, int32_t net_id, int32_t weapon, int32_t powered) {
    // Peers send these values too.
    if (player < 0 || player >= kMaxPlayers || weapon < 0 || weapon >= kWeaponCount) return 0;
    const Player& p = players[player];
    // Queued before anything is spawned, so the action goes out even when no object slot is free.
    if (NetworkGameRunning() && weapon_calls.queue_add_bullet_action)
        weapon_calls.queue_add_bullet_action(player, weapon, x, y);

    Shots shots;
    if (weapon == kSpreadWeapon) {
        SpreadShots(&shots, x, y, player, net_id, powered);
    } else if (weapon == kSpray) {
        SprayShots(&shots, x, y, player, net_id);
    } else if (weapon != kNothing) {
        const int type = kWeaponTypes[weapon][powered ? 1 : 0];
        int32_t sx = x, sy = y;
        // The TNT is dropped where the player stands.
        if (weapon == kTnt) {
            sx = p.x;
            sy = p.y;
        }
        // Together with the 8 pixels from FireFromGunSpot, an upward flame starts 16 pixels above
        // the player's position.
        if (weapon == kFlamer && p.fire_pose == kFiringUp) sy = WrapSub(sy, 8 * kPx);
        const int count = weapon == 2 && powered ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const int slot = Spawn(&shots, sx, sy, type, player, net_id);
            if (!slot) continue;
            GameObject& o = objects[slot];
            // The powered freezing pair weaves in opposite phases.
            if (weapon == 2 && powered) o.aux1 = i * 512;
            // A shorter fire interval makes a faster flame: 35 gives 64 * 0x800 = 0x20000, two
            // pixels. It must be set before InitShotFromPlayer, which turns this speed to the
            // player's facing or upward.
            if (weapon == kFlamer) o.speed_x = WrapMul(99 - p.fire_interval, 0x800);
            if (weapon == kTnt && powered) o.aux1 = -0x4000;
            if (weapon == kBubbleShield && sy > level_state.water_level) MakeBubble(o);
            InitShotFromPlayer(player, slot, weapon, net_id);
        }
    }
    // The sound plays at the gun's position whether or not a shot was spawned.
    if (sound_enabled) PlayWeaponSound(player, x, y, weapon, powered);
    // Runs after the setup is complete, so the hook sees final speeds and animations.
    if (weapon_calls.shot_fired)
        for (int i = 0; i < shots.count; ++i) weapon_calls.shot_fired(shots.slots[i]);
    return shots.count ? shots.slots[shots.count - 1] : 0;
}

// Makes the shots only: no network action, no sound and no shot_fired call.
void FireSpreadShot(int32_t x, int32_t y, int player, int32_t net_id, int32_t powered) {
    if (player < 0 || player >= kMaxPlayers) return;
    Shots shots;
    SpreadShots(&shots, x, y, player, net_id, powered);
}

void InitShotFromPlayer(int player, int slot, int32_t, int32_t net_id) {
    if (player < 0 || player >= kMaxPlayers || !objects || slot < 1 || slot >= object_capacity) return;
    const Player& p = players[player];
    GameObject& o = objects[slot];
    const GameObject& t = ObjectTypeTable[o.type];
    if (p.swimming) {
        // A swimmer moving up or down faster than two pixels shoots diagonally: a type speed of 6
        // pixels gives -8 upward or 8 downward. Firing upward replaces this value below.
        if (p.speed_y < -2 * kPx) o.speed_y = WrapSub(WrapSub(0, t.speed_x), 2 * kPx);
        else if (p.speed_y > 2 * kPx) o.speed_y = WrapAdd(t.speed_x, 2 * kPx);
    }
    // special holds the animation for upward flight; a type without one flies sideways even in the
    // upward pose.
    if (p.fire_pose == kFiringUp && t.special != 0) {
        o.direction = 0;
        // The sideways values must be copied before they are cleared two lines down.
        o.speed_y = WrapSub(0, o.speed_x);
        o.accel_y = WrapSub(0, o.accel_x);
        o.speed_x = o.accel_x = 0;
        // The product is computed as an int, so 200 becomes 400 / 3 = 133 without overflowing the
        // byte.
        o.shot_lifetime = static_cast<uint8_t>(o.shot_lifetime * 2 / 3);
        o.anim = static_cast<uint16_t>(o.special);
    } else {
        o.direction = p.direction;
        // Spawned speeds are for facing right; direction -1 turns them left.
        o.speed_x = WrapMul(o.speed_x, p.direction);
        o.accel_x = WrapMul(o.accel_x, p.direction);
        o.aux9 = 0;
        // The inherited speed is kept apart from the shot's own and limited to 8 pixels either
        // way.
        o.aux8 = std::clamp(p.speed_x, -8 * kPx, 8 * kPx);
    }
    if (net_id) object_net_ids[slot] = static_cast<uint16_t>(net_id);
}
