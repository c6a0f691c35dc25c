// Gort: appears out of nowhere, snaps his fingers and throws a homing
// fireball at a player in front of him; a player behind him makes him vanish
// and come back near his home point facing that player. Frozen, he smoulders
// and thaws twice as fast.
#include <cstdlib>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/boss_pattern.h"
#include "objects/enemies.h"
#include "objects/late_bosses.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

using namespace late_bosses;

namespace {

// Drives a boss and his fireball as two separate objects, each with its own state machine. The
// boss waits, arrives, stands until a player is in range, then either throws and vanishes or
// vanishes at once, and each vanishing leads back to arriving. His aux1 holds the number of the
// chosen player and is copied to the fireball's aux3; aux7 and aux8 hold the home point he returns
// to. A change of state sets the animation along with it, since the steps end by testing the frame
// against the current animation.
constexpr int32_t Px(int32_t n) { return n * kPx; }

// Animations of GORTBOSS.
constexpr int kThrowAnim = 0, kArriveAnim = 1, kVanishAnim = 2, kFireballAnim = 3, kStandAnim = 4;
constexpr int kSparkAnim = 86;     // PICKUPS
constexpr int kFlameAnim = 13;     // AMMO
constexpr int kFireballBurst = 3;  // AMMO

// The states that have no name of their own.
constexpr uint8_t kArriving = 24;
constexpr uint8_t kVanishing = 25;

// The frame of the throw animation on which the fireball leaves his hand.
constexpr int32_t kThrowFrame = 14;
constexpr int32_t kFindRange2 = 131072; // about 362 px
// The fireball homes for 140 ticks and bursts on the 141st.
constexpr int32_t kFireballAge = 141;

uint16_t Anim(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }

// Turns any number outside the player array into null, so a target that was never set can be
// tested like a missing one.
Player* PlayerNumber(int32_t n) { return n >= 0 && n < kMaxPlayers ? &players[n] : nullptr; }

// Faces player n: left when the player is over a pixel to the left, right when
// over a pixel to the right, else unchanged (and unchanged for no player).
void FacePlayer(GameObject& o, int32_t n) {
    // The pixel of slack on either side keeps him from flipping back and forth when he stands
    // right at the player's x.
    const Player* p = PlayerNumber(n);
    if (!p) return;
    if (p->x < WrapSub(o.x, kPx)) o.direction = -1;
    else if (p->x > WrapAdd(o.x, kPx)) o.direction = 1;
}

void ThrowFireball(int slot) {
    GameObject& o = objects[slot];
    // With the object array full there is no fireball and no sound, but the throw animation plays
    // on to its end.
    const int made = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    if (!made) return;
    GameObject& f = objects[made];
    // A CODE_MADE object gets its behaviour, look and strength from the lines here, not from an
    // entry of its own kind.
    f.proc = Behaviour::GortBossFireballBehaviour;
    f.aux4 = 256;
    f.strength = 2;
    f.kind = 2;
    f.direction = o.direction;
    f.anim = Anim(anim_set::GORTBOSS, kFireballAnim);
    f.light_type = LIGHT_GLOW;
    f.frame_index = 0;
    f.kill_anim = Anim(anim_set::AMMO, kFireballBurst);
    f.frame = FirstFrameOfAnim(f.anim);
    // A heading in 1024 steps to a turn. The fireball's start step copies it to aux2, where it
    // serves as the previous heading for the first turn.
    f.aux1 = o.direction * 512 - 128;
    // The target's player number, fixed at the throw; the fireball does not look for a nearer
    // player later.
    f.aux3 = o.aux1;
    f.shot_lifetime = 35;
    PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_FIRE, 128, 0);
}

void Stand(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter == 16) PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_FINGERSNAP, 28, 22000);
    // From tick 32 on he searches on each tick. The counter is not reset until somebody is found,
    // so he strikes as soon as a player comes within range.
    if (o.counter >= 32) {
        const int p = FindNearestPlayer(slot, kFindRange2);
        if (p >= 0) {
            o.aux1 = p;
            const int32_t px = players[p].x;
            // A player at exactly his x counts as not in front, so he vanishes instead of
            // throwing.
            const bool in_front = (o.direction == 1 && px > o.x) || (o.direction == -1 && px < o.x);
            // Has to be cleared before the frame is worked out below: the animation may just have
            // changed, and counter 0 starts the new one at its first frame.
            o.counter = 0;
            if (in_front) {
                o.state = STATE_ATTACK;
                o.anim = Anim(anim_set::GORTBOSS, kThrowAnim);
                PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_FIRESTART, 128, 0);
            } else {
                o.state = kVanishing;
                o.anim = Anim(anim_set::GORTBOSS, kVanishAnim);
                PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_ZIP, 64, 4000);
            }
        }
    }
    const int32_t count = AnimFrameCount(o.anim);
    // The standing frame comes straight from the counter, five ticks a frame. An animation without
    // frames gives frame 0 instead of a division by zero.
    o.frame_index = static_cast<uint8_t>(count > 0 ? (o.counter / 5) % count : 0);
}

void Throw(int slot, GameObject& o) {
    // The result of StepEvery is tested along with the frame so that a frame held for several
    // ticks throws one fireball, not one per tick.
    if (StepEvery(o, 3) && o.frame_index == kThrowFrame) ThrowFireball(slot);
    if (AtAnimEnd(o)) {
        // A throw is always followed by vanishing, so he does not throw twice from the same spot.
        o.state = kVanishing;
        o.counter = 0;
        o.frame_index = 0;
        o.anim = Anim(anim_set::GORTBOSS, kVanishAnim);
        const uint32_t r = RandomDraw();
        // The frequency varies from 6300 to 7800 in steps of 100.
        PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_ZIP, 64, (63 + static_cast<int32_t>(r & 15)) * 100);
    }
}

void Vanish(GameObject& o) {
    StepEvery(o, 3);
    if (!AtAnimEnd(o)) return;
    // Back anywhere from 150 px left to 160 px right of home, at home's height.
    const uint32_t r = RandomDraw();
    o.y = o.aux8;
    // The offset moves in steps of 10 px: a draw of 0 gives -150, 15 gives 0 and 31 gives 160. It
    // is taken from home and not from his present x, so repeated jumps do not carry him away.
    o.x = WrapAdd(o.aux7, Px((static_cast<int32_t>(r & 31) - 15) * 10));
    o.state = kArriving;
    o.frame_index = 0;
    o.anim = Anim(anim_set::GORTBOSS, kArriveAnim);
    const Player* p = PlayerNumber(o.aux1);
    // He turns here, before the arrival plays, because the player he is after was behind him or
    // may have moved during the throw. Without a valid player he keeps his direction.
    if (p) o.direction = p->x < o.x ? -1 : 1;
    const uint32_t r2 = RandomDraw();
    PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_BILLAPPEAR, 64, static_cast<int32_t>(r2 & 15) * 100 + 10325);
}

// Frozen, he smoulders: a flame drops from him on about half the ticks, and
// he thaws two ticks a tick.
void Smoulder(int slot, GameObject& o) {
    if (RandomDraw() & 1) {
        const uint32_t r = RandomDraw();
        // The flame starts between 31 px left and 32 px right of him and 40 px below his position.
        const int made = SpawnObject(WrapAdd(o.x, Px(static_cast<int32_t>(r & 63) - 31)), WrapAdd(o.y, Px(40)),
                                     object_type::CODE_MADE, 0);
        if (made) {
            GameObject& f = objects[made];
            f.proc = Behaviour::BurningFlameBehaviour;
            f.hit_mode = 1;
            f.light_type = LIGHT_SMALL_GLOW;
            f.anim = Anim(anim_set::AMMO, kFlameAnim);
            f.kind = 8;
            f.type = object_type::POWERED_FLAME_SHOT;
            f.counter = 0;
            f.frame_index = 0;
        }
    }
    // Handled before the subtraction because freeze is unsigned and 1 - 2 would wrap to 255. A
    // freeze of 5 goes to 3, then 1, and on the third tick he resumes the state saved when he
    // froze.
    if (o.freeze < 2) {
        o.freeze = 0;
        o.state = o.saved_state;
        DrawEnemy(slot);
        return;
    }
    o.freeze = static_cast<uint8_t>(o.freeze - 2);
    if ((game_ticks & 7) < 3) {
        // The frozen look flickers.
        const uint8_t freeze = o.freeze;
        // Zero is set for the drawing alone and put back right after. Left at zero, it would end
        // the thaw on the next tick. This happens on three ticks out of eight.
        o.freeze = 0;
        DrawEnemy(slot);
        o.freeze = freeze;
        return;
    }
    DrawEnemy(slot);
}

} // namespace

void GortBossBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        BossStart(slot);
        return;
    case STATE_BOSS_WAIT:
        o.counter = WrapAdd(o.counter, 1);
        // He stays undrawn through this wait, as no DrawEnemy is called in this state.
        if (o.counter > 70) {
            o.anim = Anim(anim_set::GORTBOSS, kStandAnim);
            PlaceObjectOnFloor(slot);
            o.direction = -1;
            // Home is recorded after he has been put on the floor, so that each later return,
            // which sets y straight from aux8, lands at floor height.
            o.aux7 = o.x;
            o.aux8 = o.y;
            o.state = kArriving;
            o.frame_index = 0;
            o.anim = Anim(anim_set::GORTBOSS, kArriveAnim);
            o.counter = 0;
            PlaySoundAt(o.x, o.y, sound_id::GORTBOSS_BILLAPPEAR, 128, 0);
        }
        break;
    case kArriving:
        StepEvery(o, 3);
        if (AtAnimEnd(o)) {
            o.frame_index = 0;
            o.state = STATE_IDLE;
            o.anim = Anim(anim_set::GORTBOSS, kStandAnim);
            // Faces the player once more, who may have crossed over while the animation played.
            FacePlayer(o, o.aux1);
        }
        DrawEnemy(slot);
        break;
    case STATE_IDLE:
        Stand(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_ATTACK:
        Throw(slot, o);
        DrawEnemy(slot);
        break;
    case kVanishing:
        Vanish(o);
        DrawEnemy(slot);
        break;
    // Takes the place of the common frozen step, so the thawing has to be done entirely in
    // Smoulder.
    case STATE_FREEZE: Smoulder(slot, o); break;
    case STATE_DONE: BossDefeatSequence(slot, 0); break;
    default: CommonStateTail(slot); break;
    }
    // The steps above may have given up the slot, and then the bar must not be updated for
    // whatever it holds now.
    if (objects[slot].proc == Behaviour::GortBossBehaviour) UpdateBossBar(slot);
}

void GortBossFireballBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.aux4 = 0;
        // Sets the previous heading equal to the first one, so without a target the fireball
        // starts with no turn to slow it.
        o.aux2 = o.aux1;
        o.state = STATE_STILL;
        o.aux5 = 16;
        return;
    case STATE_STILL: break;
    case STATE_EXPLODE:
        o.freeze = 0;
        o.kind = 4;
        o.anim = o.kill_anim;
        if ((game_ticks & 7) == 0) ++o.frame_index;
        // Without a burst animation it is removed at once; otherwise the frame moves on one tick
        // in eight until the end.
        if (o.kill_anim == 0 || AtAnimEnd(o)) {
            RemoveObject(slot);
            return;
        }
        DrawEnemy(slot);
        return;
    default:
        // Killed, deactivated or frozen: it simply goes.
        RemoveObject(slot);
        return;
    }

    // Steer at the target, slowing in sharp turns.
    int32_t h = o.aux1 & 1023;
    // Without a valid target the last heading is kept and the fireball flies straight on.
    if (const Player* p = PlayerNumber(o.aux3)) h = HeadingOf(WrapSub(p->x, o.x), WrapSub(p->y, o.y));
    o.aux1 = h;
    // The turn is taken the short way round either side of heading 0.
    int32_t d = h - (o.aux2 & 1023);
    if (d < -512) d += 1024;
    if (d > 512) d -= 1024;
    // Speed in eighths of a pixel per tick, averaged with the last one so it changes gradually.
    // Flying straight aims at 32, a full reversal at 16. From 16, a straight flight gives 24, 28,
    // 30 and then 31, where the rounding holds it.
    o.aux5 = (o.aux5 + (1024 - std::abs(d)) / 32) / 2;
    if (o.aux5 < 8) o.aux5 = 8;
    o.aux2 = h;
    // A quarter turn added to the heading makes the sine a cosine. Heading 0 therefore points
    // right, and 256 points down.
    o.speed_x = static_cast<int32_t>(int64_t{sine_table[(h + 256) & 1023]} * o.aux5 / 8);
    o.x = WrapAdd(o.x, o.speed_x);
    o.speed_y = static_cast<int32_t>(int64_t{sine_table[h]} * o.aux5 / 8);
    o.y = WrapAdd(o.y, o.speed_y);

    o.aux4 = WrapAdd(o.aux4, 1);
    if (o.aux4 < kFireballAge) {
        if (StepEvery(o, 4)) {
            WrapFrame(o);
            if (RandomDraw() & 1) {
                const int s = SpawnObject(o.x, o.y, object_type::FLYING_DEBRIS, 0);
                if (s) {
                    objects[s].anim = Anim(anim_set::PICKUPS, kSparkAnim);
                    objects[s].light_intensity = 1;
                    objects[s].light_type = LIGHT_GLOW;
                }
            }
        }
        // Past the right end of the level it bursts early. The frame and counter restart so the
        // burst begins at its first frame; this tick still draws the fireball.
        if (o.x >= level_state.level_max_x) {
            o.frame_index = 0;
            o.counter = 0;
            o.light_type = LIGHT_NONE;
            o.state = STATE_EXPLODE;
        }
        SetObjectFrame(o);
        // Drawn directly because the sprite is turned to the heading. The angle runs the other way
        // round in 256 steps, so heading 256 becomes 192, and the mask brings heading 0 back to 0.
        SubmitObjectStateSprite(slot, o.x, o.y, 3, ((1024 - h) & 1023) / 4, 64, o.frame, 0);
        return;
    }
    // Its time is up: it bursts into sparks.
    const int32_t sparks = 4 + static_cast<int32_t>(RandomDraw() & 3);
    for (int32_t i = 0; i < sparks; ++i) {
        const int s = SpawnObject(o.x, o.y, object_type::FLYING_DEBRIS, 0);
        if (!s) break;
        objects[s].anim = Anim(anim_set::PICKUPS, kSparkAnim);
        objects[s].light_intensity = 1;
        objects[s].light_type = LIGHT_GLOW;
    }
    o.state = STATE_EXPLODE;
}
