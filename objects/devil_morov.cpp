// Devil Morov, the final boss, in two phases. On the ground he walks to and
// fro, jumps up ledges and shoots bolts at players in front of him at his
// height (never at crouching ones), or dodges a player who has just fired.
// When his first bar runs out he grows wings and swoops at the nearest
// player, breathing fire diagonally down. Beaten, he falls, lands, lies a
// while and vanishes; his own timer ends the level.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/boss_pattern.h"
#include "objects/enemies.h"
#include "objects/late_bosses.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

using namespace late_bosses;

namespace {

// Whole pixels to the 16.16 fixed-point units that positions and speeds use, so Px(32) is
// 0x200000.
constexpr int32_t Px(int32_t n) { return n * kPx; }

// Animations of DEVILMOROV.
enum : int {
    // Offsets from the start of the boss's set, not global animation numbers. Anim() has to add
    // the base before one goes into o.anim.
    kBreathAnim = 0, kLandedAnim = 1, kFallingAnim = 2, kHitGroundAnim = 3, kFireBallAnim = 4, kFlyAnim = 5,
    kTransformAnim = 6, kBeatenAnim = 7, kStandAnim = 8, kArriveAnim = 10, kVanishAnim = 11, kDodgeAnim = 13,
    kBoltAttackAnim = 14, kJumpAnim = 16, kBoltAnim = 17, kWalkAnim = 18, kStopAnim = 19, kStartAnim = 20,
};

// The states that have no name of their own.
constexpr uint8_t kTransforming = 2;
// These share o.state with the STATE_ names and the switch in DevilMorovBehaviour, so a new number
// must differ from every state handled there.
constexpr uint8_t kJumping = 6;
constexpr uint8_t kBolts = 7;
constexpr uint8_t kLaughing = 12;
constexpr uint8_t kArriving = 24;
constexpr uint8_t kLanding = 29;
constexpr uint8_t kBlocked = 31;
constexpr uint8_t kDodging = 35;

// Counts the repeats after the first bolt: aux4 runs from 0 to 10, so one attack can fire up to 11
// bolts.
constexpr int32_t kBoltsInARow = 10;

uint16_t Anim(int offset) { return static_cast<uint16_t>(anim_set_first[anim_set::DEVILMOROV] + offset); }
bool IsAnim(const GameObject& o, int offset) { return o.anim == Anim(offset); }

// Null for a number outside the player table. aux6 is a general working word, so callers check the
// result before using it.
Player* PlayerNumber(int32_t n) { return n >= 0 && n < kMaxPlayers ? &players[n] : nullptr; }

// WrapSub keeps the negation defined for the smallest int32, which comes back still negative.
int32_t Abs(int32_t v) { return v < 0 ? WrapSub(0, v) : v; }

// Both comparisons are strict, so a player at exactly his x is not in front, whichever way he
// faces.
bool InFront(const GameObject& o, const Player& p) {
    return (o.direction > 0 && p.x > o.x) || (o.direction < 0 && p.x < o.x);
}
bool AtHisHeight(const GameObject& o, const Player& p) { return Abs(WrapSub(p.y, o.y)) < Px(32); }

// An animation without frames gives index 0 rather than -1 wrapped to 255.
void LastFrame(GameObject& o) {
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
}

void ClampToLevel(GameObject& o) {
    if (o.x > level_state.level_max_x) o.x = level_state.level_max_x;
}

// Signed by his facing: adding it to x probes ahead of him, subtracting it probes behind.
int32_t FrontEdge(const GameObject& o) { return LeadingEdgeByDirection(o); }

// A shot of his: a bolt along the ground or a fire ball diagonally down.
void Fire(int slot, int anim, int32_t speed_x, int32_t speed_y, uint8_t lifetime) {
    GameObject& o = objects[slot];
    // Slot 0 means nothing was spawned, and the shot is then dropped without further effect.
    const int made = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    if (!made) return;
    GameObject& s = objects[made];
    // The spawned object is generic; the fields set from here on turn it into a shot that
    // ShotBehaviour runs.
    s.proc = Behaviour::ShotBehaviour;
    s.speed_x = speed_x;
    s.speed_y = speed_y;
    s.kind = 2;
    s.strength = 1;
    s.direction = o.direction;
    s.anim = Anim(anim);
    s.light_type = LIGHT_GLOW;
    s.shot_lifetime = lifetime;
    s.kill_anim = static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + 80);
    s.state = STATE_STILL;
}

// Close, level and in front: bolts on half the looks, else perhaps a dodge
// when the player has just fired; far above or below: a jump.
void ChooseAttack(int slot, GameObject& o) {
    // The limit is a squared distance, 256 px here, and the call also leaves nearest_player_dist2
    // for the tests below. With nobody in range aux6 falls back to player 0, so it still names a
    // valid entry.
    const int p = FindNearestPlayer(slot, 65536);
    o.aux6 = p < 0 ? 0 : p;
    if (p < 0) return;
    const Player& pl = players[p];
    if (!InFront(o, pl)) return;
    if (AtHisHeight(o, pl)) {
        if (pl.crouch_ticks != 0) return;
        bool dodge_test = true;
        // Distances are squared: 40000 is 200 px and 16384 is 128 px. At 100 px he shoots on half
        // the draws and otherwise does nothing; at 150 px a failed draw still allows a dodge;
        // beyond 200 px only the dodge is considered.
        if (nearest_player_dist2 < 40000) {
            if ((RandomDraw() & 7) < 4) {
                o.state = kBolts;
                o.aux4 = 0;
                dodge_test = false;
            } else {
                dodge_test = nearest_player_dist2 > 16384;
            }
        }
        if (dodge_test && pl.fire_ticks <= 19) o.state = kDodging;
        return;
    }
    // y grows downward, so he jumps only while he is less than 32 px above his starting height.
    // This keeps him from climbing on and on.
    if (o.y > WrapSub(o.origin_y, Px(32))) {
        o.state = kJumping;
        o.speed_x = Px(3) * o.direction;
        o.anim = Anim(kJumpAnim);
        PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_JUMPUP, 32, 0);
    }
}

void WalkStep(int slot, GameObject& o) {
    o.anim = Anim(kWalkAnim);
    SetObjectFrame(o);
    o.speed_x = Px(4) * o.direction;
    o.x = WrapAdd(o.x, o.speed_x);
    const int32_t front = FrontEdge(o);
    // Two probes at his leading edge: one at foot level for ground, one 16 px higher for a wall.
    const int32_t foot_y = WrapAdd(o.y, FootOffset(o));
    const int32_t ground = IsSolidAt(WrapAdd(o.x, front), foot_y);
    const int32_t wall = IsSolidAt(WrapAdd(o.x, front), WrapSub(foot_y, Px(16)));
    // Copied here because more solidity probes follow before the walk step ends.
    const uint32_t event = last_touched_event;
    if (o.direction > 0 && o.x > level_state.level_max_x) {
        o.x = WrapSub(o.x, Px(4));
        o.direction = -1;
    }
    if (ground == 0 || wall == 1 || event == tile_event::TURN_AROUND) {
        // The way ahead is barred and there is a wall behind as well, so turning would not help.
        // The blocked state picks a direction on the next tick.
        if (IsSolidAt(WrapSub(o.x, front), WrapSub(foot_y, Px(16))) == 1) {
            o.state = kBlocked;
            return;
        }
        if (wall == 1) {
            // Takes back this tick's step so that he does not stay inside the wall, then turns.
            o.x = WrapSub(o.x, o.speed_x);
            o.direction = static_cast<int8_t>(-o.direction);
        } else {
            // A ledge: he drops off it.
            o.speed_y = 0x400;
            // He keeps his walking speed_x through the fall. aux3 starts at 0 so that Fall ignores
            // the floor for the first ticks, while he is still clearing the edge.
            o.state = STATE_FALL;
            o.aux3 = 0;
            o.counter = 0;
            o.frame_index = 14;
            o.anim = Anim(kJumpAnim);
            return;
        }
    }
    // He looks for an attack on every 16th walking tick only; the other ticks just animate.
    o.aux3 = WrapAdd(o.aux3, 1);
    if (o.aux3 < 16) {
        if (StepEvery(o, 6)) WrapFrame(o);
        return;
    }
    o.aux3 = 0;
    // ChooseAttack reports its choice only through o.state. A change restarts frame and counter,
    // so the new action begins at its first frame.
    const uint8_t state = o.state;
    ChooseAttack(slot, o);
    if (o.state != state) {
        o.frame_index = 0;
        o.counter = 0;
    } else if (StepEvery(o, 6)) {
        WrapFrame(o);
    }
}

void Walk(int slot, GameObject& o) {
    // aux2 is the stage of the walk: 0 plays the start-up, 1 walks, anything else stands in the
    // stopping animation. States that return to walking set it to 0 to get the start-up again.
    if (o.aux2 == 0) {
        o.anim = Anim(kStartAnim);
        StepEvery(o, 4);
        if (AtAnimEnd(o)) {
            LastFrame(o);
            o.aux2 = 1;
        }
    } else if (o.aux2 == 1) {
        WalkStep(slot, o);
    } else {
        o.aux2 = 2;
        o.speed_x = o.speed_y = 0;
        o.anim = Anim(kStopAnim);
        StepEvery(o, 4);
        if (AtAnimEnd(o)) o.frame_index = 0;
    }
}

void Jump(GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    // Two ticks per frame, capped before the cast because frame_index is a byte; HoldLastFrame
    // then limits it to the animation's length.
    o.frame_index = static_cast<uint8_t>(o.counter / 2 > 255 ? 255 : o.counter / 2);
    HoldLastFrame(o);
    // For the first 13 ticks he only slides forward, 39 px at 3 px a tick, before leaving the
    // ground.
    if (o.counter < 14) {
        o.x = WrapAdd(o.x, o.speed_x);
    } else {
        // This launches him just once: the speed stays negative until gravity brings it to zero or
        // more, and that same tick hands over to Fall.
        if (o.speed_y >= 0) o.speed_y = Px(-5);
        o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
        if (o.speed_y >= 0) {
            o.state = STATE_FALL;
            o.counter = 0;
            // Already past Fall's nine-tick delay, so after a jump he can land at once.
            o.aux3 = 16;
            o.anim = Anim(kJumpAnim);
        }
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
    }
    ClampToLevel(o);
}

void Fall(int slot, GameObject& o) {
    StepEvery(o, 3);
    if (o.frame_index > 22) o.frame_index = 22;
    HoldLastFrame(o);
    o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
    if (o.speed_y > Px(6)) o.speed_y = Px(6);
    o.x = WrapAdd(o.x, o.speed_x);
    ClampToLevel(o);
    o.y = WrapAdd(o.y, o.speed_y);
    o.aux3 = WrapAdd(o.aux3, 1);
    SetObjectFrame(o);
    // The delay matters for a drop off a ledge, where aux3 starts at 0 and the floor he just left
    // could otherwise catch him.
    if (o.aux3 >= 9 && IsSolidAt(o.x, WrapAdd(o.y, FootOffset(o))) == 1) {
        // 6 px is the fastest fall per tick, so this lifts him at least back to his height before
        // the last step, and the floor placement does not start from inside the ground.
        o.y = WrapSub(o.y, Px(6));
        PlaceObjectOnFloor(slot);
        o.state = kLanding;
        o.frame_index = 22;
        HoldLastFrame(o);
        o.counter = 0;
        o.speed_x = o.speed_y = 0;
        o.aux3 = 0;
        PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_FROG4, 0, 0);
    }
}

void Land(GameObject& o) {
    StepEvery(o, 3);
    if (!AtAnimEnd(o)) return;
    o.aux2 = 0;
    o.state = STATE_WALK;
    LastFrame(o);
    // He turns back toward home or the player.
    const Player* p = PlayerNumber(o.aux6);
    // He turns when he is over 128 px past home or over 32 px past his target. With home at 1000
    // px and the target at 900, walking left, he turns once x is below 872.
    if (o.direction < 0) {
        if (o.x < WrapSub(o.origin_x, Px(128)) || (p && o.x < WrapSub(p->x, Px(32)))) o.direction = 1;
    } else {
        if (o.x > WrapAdd(o.origin_x, Px(128)) || (p && o.x > WrapAdd(p->x, Px(32)))) o.direction = -1;
    }
}

void Bolts(int slot, GameObject& o) {
    o.anim = Anim(kBoltAttackAnim);
    if (StepEvery(o, 4)) {
        if (o.frame_index == 5) {
            // The bolt's speed grows with difficulty: at difficulty 2 it flies 6 px a tick.
            Fire(slot, kBoltAnim, Px(level_state.difficulty + 4) * o.direction, 0, 70);
            PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_PHASER2, 0, 0);
        } else if (o.frame_index == 6 && o.aux4 < kBoltsInARow) {
            // Another bolt while the target stays in the band in front of him.
            const int p = FindNearestPlayer(slot, 91136);
            if (p >= 0) {
                o.aux6 = p;
                const Player& pl = players[p];
                // The range here is about 245 px against 200 px for starting, so a target who
                // backs off a little does not end the volley.
                if (InFront(o, pl) && AtHisHeight(o, pl) && nearest_player_dist2 < 60000 && pl.crouch_ticks == 0) {
                    // Back to frame 4, so that the next step reaches frame 5 and fires again.
                    o.frame_index = 4;
                    o.aux4 = WrapAdd(o.aux4, 1);
                }
            }
        }
    }
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.anim = Anim(kStartAnim);
        o.aux2 = 0;
        o.state = STATE_WALK;
    }
}

// Only plays the animation, without moving him, then returns to the walk's start-up.
void Dodge(GameObject& o) {
    o.anim = Anim(kDodgeAnim);
    StepEvery(o, 3);
    if (AtAnimEnd(o)) {
        o.anim = Anim(kStartAnim);
        o.frame_index = 0;
        o.aux2 = 0;
        o.state = STATE_WALK;
    }
}

void Transform(GameObject& o) {
    o.anim = Anim(kTransformAnim);
    // Sounds are tested only on the tick the frame changes; otherwise each would restart for as
    // long as its frame is shown.
    if (StepEvery(o, 6)) {
        static constexpr struct {
            uint8_t frame;
            int32_t sound;
        } kSounds[] = {{1, sound_id::DEVILMOROV_STRETCH1},
                       {8, sound_id::DEVILMOROV_STRECH2},
                       {13, sound_id::DEVILMOROV_STRETCH3},
                       {20, sound_id::DEVILMOROV_STRECHTAIL},
                       {22, sound_id::DEVILMOROV_WINGSOUT}};
        for (const auto& s : kSounds)
            if (o.frame_index == s.frame) PlaySoundAt(o.x, o.y, s.sound, 200, 0);
    }
    if (AtAnimEnd(o)) {
        o.anim = Anim(kFlyAnim);
        o.frame_index = 0;
        // Swoop takes a counter of 0 as its cue to choose a target, so each state that leads into
        // it must clear the counter.
        o.counter = 0;
        o.state = STATE_STILL;
    }
}

// vx toward the point, over the ticks left: a fast dash when far, else three times the share.
int32_t SwoopSpeed(int32_t to_go, int32_t ticks_left, int32_t limit, int32_t dash) {
    // ticks_left must not be 0; Swoop passes 128 down to 2.
    const int32_t v = to_go / ticks_left;
    if (v > limit) return dash;
    if (v < -limit) return -dash;
    // Three times, because Swoop's smoothing settles at a third of what it is fed. With 256 px to
    // go in 128 ticks the share is 2 px, this returns 6, and the speed settles near 2. A dash of 9
    // likewise settles at the limit of 3.
    return v * 3;
}

void Swoop(int slot, GameObject& o) {
    if (o.counter == 0) {
        o.frame_index = 0;
        o.anim = Anim(kFlyAnim);
        const int p = FindNearestPlayer(slot, 65536);
        o.aux6 = p < 0 ? 0 : p;
        // He aims 64 px short of the player on the side he comes from, and 0 to 60 px above in
        // steps of 4, which leaves room for the diagonal fire.
        if (o.x < players[o.aux6].x) {
            o.direction = 1;
            o.aux5 = Px(-64);
        } else {
            o.aux5 = Px(64);
            o.direction = -1;
        }
        o.aux4 = -static_cast<int32_t>(RandomDraw() & 15) * Px(4);
    }
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter % 5 == 0) {
        ++o.frame_index;
        WrapFrame(o);
        if (o.frame_index == 1) PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_FLAP, 200, 0);
    }
    // 127 ticks of flight, with the aim taken afresh from the player's current position each tick;
    // on tick 128 he breathes fire.
    if (o.counter < 128) {
        const Player* p = PlayerNumber(o.aux6);
        if (!p) p = &players[0];
        const int32_t d = 129 - o.counter;
        const int32_t vx = SwoopSpeed(WrapSub(WrapAdd(p->x, o.aux5), o.x), d, Px(3), Px(9));
        const int32_t vy = SwoopSpeed(WrapSub(WrapAdd(p->y, o.aux4), o.y), d, Px(2), Px(6));
        // Blends the wanted speed with the current one, so he curves into a new course instead of
        // snapping to it.
        o.speed_x = WrapAdd(vx, o.speed_x) / 4;
        o.speed_y = WrapAdd(vy, o.speed_y) / 4;
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        // Within 32 px of the player he keeps his facing, which stops him flipping to and fro
        // overhead.
        if (o.x < WrapSub(p->x, Px(32))) o.direction = 1;
        else if (o.x > WrapAdd(p->x, Px(32))) o.direction = -1;
        return;
    }
    o.state = STATE_ATTACK;
    o.anim = Anim(kBreathAnim);
    o.frame_index = 0;
    o.counter = 0;
}

void Breathe(int slot, GameObject& o) {
    if (StepEvery(o, 6)) {
        if (o.frame_index == 6) PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_DRAGONFIRE, 200, 0);
        if (o.frame_index == 9) {
            const int32_t v = Px(level_state.difficulty + 2);
            // Equal speeds on both axes make a 45 degree path, at 4 px a tick each way on
            // difficulty 2. The roar three frames earlier gives warning.
            Fire(slot, kFireBallAnim, v * o.direction, v, 35);
        }
    }
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.anim = Anim(kFlyAnim);
        o.counter = 0;
        o.state = STATE_STILL;
    }
}

// Beaten: the fall, the landing, the lying and the vanishing, with the
// defeat's texts and level end timed by aux3 (counter drives the animation).
void Defeat(GameObject& o) {
    // The fly animation marks the first tick of the defeat, and replacing it keeps this setup from
    // running again. aux6 changes meaning here, from the target player to the text number from the
    // level's event.
    if (IsAnim(o, kFlyAnim)) {
        o.aux2 = 0;
        o.frame_index = 0;
        o.anim = Anim(kBeatenAnim);
        o.speed_x = o.speed_y = 0;
        o.aux3 = 0;
        o.aux6 = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 4);
    }
    if (o.aux3 == 0) PostBossLevelText(o.aux6);
    // A fire press from tick 71 on shortens the wait.
    if (o.aux3 >= 71 && o.aux3 <= 454 && AnyPlayerFiredLately()) o.aux3 = 455;
    // A press moves the clock to 455, which leaves 36 ticks before the level ends.
    if (o.aux3 >= 491) StartLevelEnd(1);
    o.aux3 = WrapAdd(o.aux3, 1);
    // aux2 is the stage: 0 reeling, 1 falling, 2 lying, 3 the last pass of lying, 4 vanishing.
    // Only the move from 1 to 2 comes from touching ground; the others wait for an animation to
    // end.
    if (o.aux2 == 1) {
        o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
        if (o.speed_y > Px(7)) o.speed_y = Px(7);
        o.y = WrapAdd(o.y, o.speed_y);
        const AnimFrame& f = FrameRecord(o.frame);
        if (IsSolidAt(o.x, WrapAdd(o.y, Px(f.hot_y + f.height))) == 1) {
            o.aux2 = 2;
            o.counter = 0;
            o.speed_x = o.speed_y = 0;
            o.anim = Anim(kHitGroundAnim);
            o.frame_index = 0;
            PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_FROG4, 0, 0);
        }
    }
    StepEvery(o, 7);
    if (!AtAnimEnd(o)) return;
    o.frame_index = 0;
    switch (o.aux2) {
    case 0:
        PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_WHISTLEDESCENDING2, 0, 0);
        o.aux2 = 1;
        o.anim = Anim(kFallingAnim);
        break;
    case 2:
        o.anim = Anim(kLandedAnim);
        // The lying animation repeats until the clock passes 420. A fire press jumps beyond that
        // too, so it also brings the vanishing forward.
        if (o.aux3 > 420) o.aux2 = 3;
        break;
    case 3:
        o.aux2 = 4;
        o.anim = Anim(kVanishAnim);
        break;
    case 4:
        // Animation 0 marks him as gone, and the behaviour then stops drawing him while the clock
        // runs on.
        o.anim = 0;
        o.frame = 0;
        break;
    default: break;
    }
}

void Frozen(int slot, GameObject& o) {
    if (o.freeze > 0) --o.freeze;
    if (o.freeze == 0) {
        // The state is restored before the shatter, so he resumes what he was doing when frozen.
        o.state = o.saved_state;
        ShatterFrozenObject(slot, 2);
    }
    DrawEnemy(slot);
}

} // namespace

void DevilMorovBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: BossStart(slot); return;
    case STATE_BOSS_WAIT:
        // He is not drawn while waiting; he first shows in the arriving state.
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter > 70) {
            o.direction = -1;
            o.state = kArriving;
            o.frame_index = 0;
            o.anim = Anim(kArriveAnim);
            o.counter = 0;
            PlaySoundAt(o.x, o.y, sound_id::COMMON_BUBBLGN1, 10, 0);
            PlaySoundAt(o.x, o.y, sound_id::COMMON_TELPORT2, 128, 22050);
            o.aux8 = 0;
        }
        break;
    case kArriving:
        StepEvery(o, 7);
        if (AtAnimEnd(o)) {
            o.anim = Anim(kStandAnim);
            PlaceObjectOnFloor(slot);
            o.frame_index = 0;
            o.state = kLaughing;
            PlaySoundAt(o.x, o.y, sound_id::DEVILMOROV_LAUGH, 0, 0);
        }
        DrawEnemy(slot);
        break;
    case kLaughing: {
        o.counter = WrapAdd(o.counter, 1);
        const int32_t count = AnimFrameCount(o.anim);
        // Six ticks a frame, looping; the count is checked first to avoid a modulo by zero.
        o.frame_index = static_cast<uint8_t>(count > 0 ? (o.counter / 6) % count : 0);
        if (o.counter > 140) {
            o.state = STATE_WALK;
            o.aux2 = 0;
            o.anim = Anim(kStartAnim);
            o.frame_index = 0;
            o.counter = 0;
        }
        DrawEnemy(slot);
        break;
    }
    case kBlocked:
        // Set before WalkStep, which may overwrite it with a fall, an attack or blocked again. He
        // faces home and, with aux2 at 1, walks on without the start-up.
        o.state = STATE_WALK;
        o.direction = o.x < o.origin_x ? 1 : -1;
        o.aux2 = 1;
        o.counter = WrapAdd(o.counter, 1);
        WalkStep(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_WALK:
        Walk(slot, o);
        DrawEnemy(slot);
        break;
    case kJumping:
        Jump(o);
        DrawEnemy(slot);
        break;
    case STATE_FALL:
        Fall(slot, o);
        DrawEnemy(slot);
        break;
    case kLanding:
        Land(o);
        DrawEnemy(slot);
        break;
    case kBolts:
        Bolts(slot, o);
        DrawEnemy(slot);
        break;
    case kDodging:
        Dodge(o);
        DrawEnemy(slot);
        break;
    case kTransforming:
        Transform(o);
        DrawEnemy(slot);
        break;
    case STATE_STILL:
        Swoop(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_ATTACK:
        Breathe(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_DONE:
        Defeat(o);
        if (o.anim != 0) DrawEnemy(slot);
        break;
    case STATE_FREEZE: Frozen(slot, o); break;
    default: CommonStateTail(slot); break;
    }
    // Looked up again because the state handlers may have turned the slot into something else, and
    // the bar should follow only the boss.
    if (objects[slot].proc == Behaviour::DevilMorovBehaviour) UpdateBossBar(slot);
}
