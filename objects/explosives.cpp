// The things that blow up: missiles and seeking shots, the dropped bomb, the
// TNT a player places and the monkey's banana.
#include "game/anim_frames.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/objects.h"
#include "objects/shots.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int kSeekerAnim = 35, kPoweredSeekerAnim = 40; // AMMO
constexpr int kBombRestAnim = 1;                          // AMMO
constexpr int kBananaSplatAnim = 1;                       // MONKEY
constexpr int32_t kMissileBlast = 2500, kBombBlast = 10000, kTntBlast = 9216;
constexpr int32_t kSearchRange = 65536; // squared: 256 px
constexpr int32_t kTntFuse = 20;

int32_t Clamp(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }
bool UnderWater(int32_t y) { return y > level_state.water_level; }
int32_t Gravity(int32_t y) { return UnderWater(y) ? level_state.gravity / 4 : level_state.gravity; }
uint16_t Anim(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
int32_t Px(int32_t n) { return n * kPx; }
int32_t Size(int32_t v) { return v < 0 ? WrapSub(0, v) : v; }
// Whole pixels of a 16.16 difference, truncated.
int64_t Pixels(int32_t from, int32_t to) { return WrapSub(to, from) / kPx; }

void AdvanceFrame(GameObject& o) {
    if (++o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
}

// --- Seeking ------------------------------------------------------------------------------------

// Clear from the shot to the target at 64 points along the line, pass tiles
// seen through.
bool InSight(const GameObject& o, int32_t tx, int32_t ty) {
    // Each step is a 64th of the way, so a target 256 px off is probed every 4 px. The walk begins
    // at the shot itself and stops one step short of the target; any nonzero answer blocks the
    // view.
    const int32_t step_x = WrapSub(tx, o.x) / 64, step_y = WrapSub(ty, o.y) / 64;
    int32_t x = o.x, y = o.y;
    for (int i = 0; i < 64; ++i) {
        if (IsSolidAtSkippingPassTiles(x, y) != 0) return false;
        x = WrapAdd(x, step_x);
        y = WrapAdd(y, step_y);
    }
    return true;
}

// Nearer than the best so far, the horizontal distance alone too.
bool Nearer(const GameObject& o, int32_t tx, int32_t ty, int64_t* best) {
    const int64_t dx = Pixels(tx, o.x), dy = Pixels(ty, o.y);
    const int64_t d = dx * dx + dy * dy;
    // The sight test comes last because it may cost 64 probes. best is lowered for a visible
    // target alone, so a near one behind a wall does not shut out a farther one in view. Equal
    // distances keep the first found.
    if (dx * dx >= *best || d >= *best || !InSight(o, tx, ty)) return false;
    *best = d;
    return true;
}

void ChoosePlayerTarget(int slot) {
    GameObject& o = objects[slot];
    // The search runs while aux1 is 0, so a chosen player is kept by this function even when he
    // moves out of range.
    if (o.aux1 == 0) {
        const int32_t shooter = WrapSub(o.creator, CREATOR_PLAYER);
        const Player* own = PlayerFromId(o.creator);
        int64_t best = kSearchRange;
        int found = -1;
        for (int n = 0; n < kMaxPlayers; ++n) {
            const Player& p = players[n];
            if (n == shooter || p.blink != 0 || p.energy <= 0) continue;
            if (game_mode == kCaptureTheFlagMode && own && p.team == own->team) continue;
            if (Nearer(o, p.x, p.y, &best)) found = n;
        }
        if (found >= 0) {
            // The sight flag aux3 starts at 0 although Nearer has just seen the player;
            // SteerAtTarget waits for the check below, which comes on counters divisible by 8, so
            // homing can begin up to 7 ticks later.
            o.aux1 = CREATOR_PLAYER + found;
            o.aux2 = 0;
            o.aux3 = 0;
            if (NetworkGameRunning()) shot_service_calls.queue_change_target(slot, o.aux1);
        }
    }
    if ((o.counter & 7) == 0) {
        if (const Player* p = PlayerFromId(o.aux1)) o.aux3 = InSight(o, p->x, p->y) ? 1 : 0;
    }
}

void ChooseObjectTarget(int slot) {
    GameObject& o = objects[slot];
    if (o.aux1 >= CREATOR_PLAYER) return;
    // A beaten target that still lies in its slot is kept; anything else is searched again.
    if (const GameObject* t = ObjectFromSlot(o.aux1))
        if (t->energy <= 0 && static_cast<int32_t>(t->proc) == o.aux2) return;
    o.aux1 = o.aux3 = 0;
    int64_t best = kSearchRange;
    // Starts at 1 because an aux1 of 0 means no target. aux2 stores the target's proc so that a
    // slot since taken over by another kind of object is not mistaken for the beaten target.
    for (int s = 1; s < object_high_water && s < object_capacity; ++s) {
        const GameObject& t = objects[s];
        if (t.proc == Behaviour::None || !(t.kind & KIND_HOMING_TARGET)) continue;
        if (!Nearer(o, t.x, t.y, &best)) continue;
        o.aux1 = s;
        o.aux2 = static_cast<int32_t>(t.proc);
        o.aux3 = 1;
    }
}

bool TargetPosition(const GameObject& o, int32_t* x, int32_t* y) {
    if (const Player* p = PlayerFromId(o.aux1)) {
        *x = p->x;
        *y = p->y;
        return true;
    }
    if (o.aux1 < CREATOR_PLAYER) {
        if (const GameObject* t = ObjectFromSlot(o.aux1)) {
            *x = t->x;
            *y = t->y;
            return true;
        }
    }
    return false;
}

// Eases the speed toward about 24/7 px per tick straight at the target.
void SteerAtTarget(GameObject& o) {
    int32_t tx, ty;
    if (o.aux1 == 0 || o.aux3 != 1 || !TargetPosition(o, &tx, &ty)) return;
    int64_t dx = WrapSub(tx, o.x), dy = WrapSub(ty, o.y);
    // Distances are in units of 4 px for the table. For a target 160 px to the right t is 40, d
    // 1600, the root 40 and k 768 / 40 = 19, so dx becomes 160 * 19 / 128 = 23.75 px, and a
    // resting shot gets an eighth of it, 2.97 px per tick.
    const int64_t t = dx / 0x40000, u = dy / 0x40000;
    const int64_t d = t * t + u * u;
    int64_t k = 0;
    if (d >= 2048) {
        k = 12;
    } else {
        const int64_t s = sqrt_table[d];
        // A root below 2, a target closer than about 8 px, leaves k at 0 and the plain difference
        // in use; this also keeps 0 out of the division.
        if (s >= 2) k = 768 / s;
    }
    if (k) {
        dx = dx * k / 128;
        dy = dy * k / 128;
    }
    o.speed_x = static_cast<int32_t>((o.speed_x + dx) / 8);
    o.speed_y = static_cast<int32_t>((o.speed_y + dy) / 8);
    if (o.speed_x > 0) o.direction = 1;
    else if (o.speed_x < 0) o.direction = -1;
}

int SeekerAnimOffset(const GameObject& o) {
    // Picks among five pictures by heading: 0 down, 1 down and across, 2 level, 3 up, 4 up and
    // across. An axis slower than half a pixel per tick counts as still, and x is tested first, so
    // a nearly resting shot gets 0 or 3.
    if (Size(o.speed_x) < 0x8000) return o.speed_y >= 0 ? 0 : 3;
    if (Size(o.speed_y) < 0x8000) return 2;
    return o.speed_y >= 0 ? 1 : 4;
}

// --- TNT ------------------------------------------------------------------------------------------

// A destructible object close enough to set the charge off.
bool TntVictim(const GameObject& o, const GameObject& t) {
    if (t.proc == Behaviour::None || !(t.kind & KIND_DESTRUCTIBLE)) return false;
    const int64_t dx = Pixels(o.x, t.x), dy = Pixels(o.y, t.y);
    return dx >= -63 && dx <= 63 && dy >= -63 && dy <= 63;
}

bool TntFindsVictim(const GameObject& o) {
    // Players can set off the charge in the game modes numbered from battle to capture the flag.
    // The placer is passed over, as are inactive and blinking players; the reach is 31 px for
    // players against 63 px for objects.
    if (game_mode >= kBattleMode && game_mode <= kCaptureTheFlagMode) {
        for (int n = 0; n < kMaxPlayers; ++n) {
            const Player& p = players[n];
            if (CREATOR_PLAYER + n == o.creator || !p.active || p.blink != 0) continue;
            const int64_t dx = Pixels(o.x, p.x), dy = Pixels(o.y, p.y);
            if (dx >= -31 && dx <= 31 && dy >= -31 && dy <= 31) return true;
        }
    }
    // Only objects less than 64 px away either way can count.
    const int64_t reach = 64 * kPx - 1;
    // The box reaches a fraction short of 64 px, which truncates to the 63 px that TntVictim
    // allows, so widening one limit means widening the other too.
    return ForEachObjectNear(BoxAround(o.x, o.y, reach, reach), [&](int s) { return TntVictim(o, objects[s]); }) != 0;
}

} // namespace

// --- MissileShotBehaviour -----------------------------------------------------------------------

void MissileShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        // Out of the launcher: it starts moving next tick.
        ShotStartRule(o);
        o.state = STATE_FLY;
        return;
    case STATE_FLY:
    case STATE_FREEZE: ShotFlightStep(slot); return;
    case STATE_EXPLODE:
        // A kind of 4 marks an explosion already under way. The first call of
        // PlayKillAnimWithFlash sets it, so the blast, flash and sound happen once while the
        // animation goes on over the following ticks.
        if (o.kind != 4) {
            o.counter = 0;
            o.frame_index = 0;
            shot_service_calls.blast_players(slot, o.x, o.y, o.creator, kMissileBlast);
            if (o.type == object_type::POWERED_MISSILE_SHOT && ambient_lighting_option && !low_detail_option)
                SpawnLightFlash(o.x, o.y);
            PlaySoundAt(o.x, o.y, sound_id::AMMO_BOEM1, 128, 0);
        }
        PlayKillAnimWithFlash(slot);
        return;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: return;
    }
}

// --- SeekerShotBehaviour ---------------------------------------------------------------------------

void SeekerShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.aux1 = 0;
        // aux8 and aux9 carry a one-time addition to the speed and are cleared once used. Unlike a
        // missile, the seeker goes on to aim and move on this same tick.
        o.speed_x = WrapAdd(o.speed_x, o.aux8);
        o.speed_y = WrapAdd(o.speed_y, o.aux9);
        o.aux8 = o.aux9 = 0;
        o.state = STATE_FLY;
        break;
    case STATE_FREEZE: o.state = STATE_FLY; break;
    case STATE_FLY: break;
    case STATE_EXPLODE:
        if (o.kind != 4) {
            o.counter = 0;
            o.frame_index = 0;
            shot_service_calls.blast_players(slot, o.x, o.y, o.creator, kMissileBlast);
        }
        PlayKillAnimWithFlash(slot);
        return;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: return;
    }

    if (game_mode == kBattleMode || game_mode == kTreasureHuntMode || game_mode == kCaptureTheFlagMode)
        ChoosePlayerTarget(slot);
    else ChooseObjectTarget(slot);
    SteerAtTarget(o);
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);

    // Ending at a wall or of age shows the explosion without a blast: the
    // first call of the animation already marks the shot as exploding.
    if (IsSolidAtSkippingPassTiles(o.x, o.y) != 0 || (o.counter = WrapAdd(o.counter, 1)) > o.shot_lifetime) {
        o.state = STATE_EXPLODE;
        PlayKillAnimWithFlash(slot);
        return;
    }
    if ((o.counter & 7) == 0)
        o.anim = Anim(anim_set::AMMO, (o.aux7 == SHOT_POWERED ? kPoweredSeekerAnim : kSeekerAnim) + SeekerAnimOffset(o));
    // Each picture lasts 4 ticks and the animation runs through once: with 8 frames the index is
    // past the end from a counter of 32 on, and the shot stays on frame 0.
    const int32_t index = o.counter / 4;
    o.frame_index = static_cast<uint8_t>(index >= AnimFrameCount(o.anim) ? 0 : index);
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

// --- BombBehaviour --------------------------------------------------------------------------------

namespace {

void AnimateBomb(int slot) {
    GameObject& o = objects[slot];
    const int32_t count = AnimFrameCount(o.anim);
    // The frame comes from the game clock, not from the counter, which times the fuse; bombs with
    // the same animation stay in step.
    o.frame_index = static_cast<uint8_t>(count ? (game_ticks / 4) % count : 0);
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

} // namespace

void BombBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.state = STATE_REST;
        o.counter = 0;
        return;
    case STATE_REST:
        AnimateBomb(slot);
        o.counter = WrapAdd(o.counter, 1);
        // The counter carries over from the fall, so time in the air shortens the rest.
        if (o.counter > o.shot_lifetime) o.state = STATE_EXPLODE;
        return;
    case STATE_STILL: {
        // Dropped: it falls and slides until it lands.
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        const AnimFrame& f = FrameRecord(o.frame);
        const int32_t sign = o.speed_x < 0 ? -1 : 1;
        const int32_t bottom = WrapAdd(o.y, Px(f.hot_y + f.height));
        // The foot is probed half a width ahead on the side it moves to, the wall a full width
        // ahead and 16 px higher. A wall sends it back at half speed; a resting bomb is no longer
        // moved, so speed_x may keep its value.
        if (IsSolidAt(WrapAdd(o.x, WrapMul(sign, Px(f.hot_x + f.width / 2))), bottom) != 0) {
            o.accel_y = 0;
            o.speed_y = 0;
            o.state = STATE_REST;
            o.anim = Anim(anim_set::AMMO, kBombRestAnim);
        } else {
            o.speed_y = WrapAdd(o.speed_y, Gravity(o.y));
        }
        if (IsSolidAt(WrapAdd(o.x, WrapMul(sign, Px(f.hot_x + f.width))), WrapSub(bottom, Px(16))) != 0)
            o.speed_x = WrapSub(0, o.speed_x / 2);
        AnimateBomb(slot);
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter > o.shot_lifetime) {
            // Going off in the air blasts now, and once more as the explosion starts.
            o.state = STATE_EXPLODE;
            o.frame_index = 0;
            PlaySoundAt(o.x, o.y, sound_id::AMMO_BOEM1, 128, 0);
            shot_service_calls.blast_players(slot, o.x, o.y, o.creator, kBombBlast);
        }
        return;
    }
    case STATE_EXPLODE:
        if (o.kind != 4) {
            o.counter = 0;
            o.frame_index = 0;
            shot_service_calls.blast_players(slot, o.x, o.y, o.creator, kBombBlast);
            PlaySoundAt(o.x, o.y, sound_id::COMMON_EXPL_TNT, 128, 0);
        }
        o.freeze = 0;
        PlayKillAnimWithFlash(slot);
        return;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case STATE_FREEZE: FrozenStep(slot); return;
    default: return;
    }
}

// --- TntBehaviour ---------------------------------------------------------------------------------

void TntBehaviour(int slot) {
    GameObject& o = objects[slot];
    // Nothing but its own fuse ends it.
    if (o.state != STATE_EXPLODE) o.state = STATE_REST;

    if (o.state == STATE_REST) {
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter > o.shot_lifetime) {
            o.counter = 0;
            o.state = STATE_EXPLODE;
        } else if ((o.counter & 3) == 0) {
            // Victims are looked for on every fourth tick, together with the frame step. Either
            // way of going off clears the counter, which the explosion below uses as its own
            // clock.
            AdvanceFrame(o);
            if (TntFindsVictim(o)) {
                o.counter = 0;
                o.state = STATE_EXPLODE;
            }
        }
        SetObjectFrame(o);
        SubmitObjectSprite(slot);
        return;
    }

    const int32_t old = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    if ((old & 3) == 2) AdvanceFrame(o);
    if (o.counter < kTntFuse) {
        // The bell is picked at random once, on the first tick, and kept in aux1, since the
        // looping call below needs the same sound on each tick.
        if (o.counter == 1) o.aux1 = (RandomDraw() & 1) ? sound_id::COMMON_BELL_FIRE : sound_id::COMMON_BELL_FIRE2;
        o.sound_channel = static_cast<uint8_t>(PlayLoopingSoundAt(o.x, o.y, o.aux1, 0, 0, o.sound_channel));
        // The size argument falls while the bell rings: at counter 1 it is (49 * 49 + 256) / 4 =
        // 664, at 19 it is (31 * 31 + 256) / 4 = 304. The blast follows on the 20th tick.
        const int32_t swell = WrapSub(o.counter, 50);
        SubmitScaledSprite(o.x, o.y, 2, (WrapMul(swell, swell) + 256) / 4, FirstFrameOfAnim(o.anim));
        return;
    }
    if (o.kind != 4) {
        PlaySoundAt(o.x, o.y, sound_id::COMMON_EXPL_TNT, 128, 0);
        SpawnEffect(o.x, o.y, o.kill_anim);
        o.hit_mode = 16; // its own blast and later ones pass it by
        shot_service_calls.blast_players_and_objects(slot, o.x, o.y, o.creator, kTntBlast);
        // Keeps the blast to a single tick: with kind at 4 the following ticks go straight to the
        // fading light.
        o.kind = 4;
        o.light_type = LIGHT_BLAST;
        o.light_intensity = 17;
        return;
    }
    // The light of the blast fades; then it is gone.
    --o.light_intensity;
    // From 17 the light reaches 1 on the 16th tick of fading, and the charge is removed. The
    // signed reading also ends it if the byte has gone below 0.
    if (static_cast<int8_t>(o.light_intensity) <= 1) {
        o.light_type = LIGHT_NONE;
        o.light_intensity = 0;
        RemoveObject(slot);
    }
}

// --- BananaBehaviour ------------------------------------------------------------------------------

void BananaBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        int32_t direction = 1, inherited = 0;
        // The throw adds to the thrower's own motion: a maker facing left at -1 px per tick and a
        // banana speed of 3 px give -4. A creator that is not an object leaves direction at 1 and
        // adds nothing.
        if (const GameObject* maker = o.creator < CREATOR_PLAYER ? ObjectFromSlot(o.creator) : nullptr) {
            direction = maker->direction;
            inherited = maker->speed_x;
        }
        o.direction = static_cast<int8_t>(direction);
        o.accel_x = WrapMul(o.accel_x, direction);
        o.speed_x = WrapAdd(inherited, WrapMul(o.speed_x, direction));
        o.state = STATE_STILL;
        o.shot_lifetime = 35;
        break;
    }
    case STATE_EXPLODE:
        o.freeze = 0;
        KillAnimBehaviour(slot);
        return;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: break;
    }

    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    o.sound_channel =
        static_cast<uint8_t>(PlayLoopingSoundAt(o.x, o.y, sound_id::MONKEY_THROW, 0, 0, o.sound_channel));
    o.counter = WrapAdd(o.counter, 1);
    // From a counter of 0 the 36th tick ends it. The rest of the step still runs, so the banana is
    // drawn once more before KillAnimBehaviour takes over.
    if (o.counter > o.shot_lifetime) {
        o.state = STATE_EXPLODE;
        o.frame_index = 0;
        o.counter = 0;
        o.kill_anim = Anim(anim_set::MONKEY, kBananaSplatAnim);
        o.light_type = LIGHT_NONE;
    }
    // Limits the speed for the next tick to 6 px on each axis, after this tick's move; gravity is
    // added before the vertical limit so that it cannot push past it.
    o.speed_x = Clamp(o.speed_x, Px(6));
    o.speed_y = Clamp(WrapAdd(o.speed_y, Gravity(o.y)), Px(6));

    const int32_t wall = IsSolidAt(o.x, o.y);
    if (wall == 1) {
        o.state = STATE_EXPLODE;
        o.anim = o.kill_anim;
        o.frame_index = 0;
        PlaySoundAt(o.x, o.y, sound_id::MONKEY_SPLUT, 0, 0);
    } else if (wall == -2) {
        // Gone at the level's edge, though still drawn this once.
        RemoveObject(slot);
    }
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count ? (o.counter / 4) % count : 0);
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}
