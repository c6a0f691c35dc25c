// The uterus: a floating boss that drifts after the nearest player along a
// small ellipse and opens its shell in a 512-tick cycle. While a part of its
// ring lives it cannot be hurt, and a hit makes it drop a walker; with the
// ring gone it comes down to the players and can be hurt while it is open.
// When beaten it falls, lands with explosions and blinks.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/bosses.h"
#include "objects/creature_steps.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// Moves and draws the boss, the parts circling it and the walkers it drops, one behaviour function
// for each. Boss and parts are tied together through the boss's record: its aux1 is the angle that
// turns the ring, and each part adds one to its aux2 on every tick it runs. The boss reads that
// count and clears it at the end of its own tick, so a zero means the ring is gone and switches it
// to STATE_HELD, where it moves faster and follows players down. Walkers start out falling, land,
// and then walk on their own.
constexpr int32_t kDriftRange2 = 160000; // 400 px
constexpr int32_t kShellCycle = 512;
constexpr int32_t kSway = 20;
constexpr int32_t kOpenTilt = 10;
constexpr uint8_t kShellClosed = 11, kShellOpen = 0;

// Animations of set UTERUS.
enum UterusAnim {
    kClosing = 0, kWalkerFall = 1, kClosed = 2, kOpen = 3, kWalkerLand = 4, kOpening = 5, kPart = 6, kWalkerWalk = 7
};

uint16_t UterusAnimOf(int offset) { return AnimOf(anim_set::UTERUS, offset); }

// A full turn is 1024 steps, and the mask also brings negative angles into the table: -256 reads
// entry 768, the same place on the circle.
int32_t Sine(int32_t angle) { return sine_table[angle & 1023]; }

// One step of v toward target, at most step.
int32_t Toward(int32_t v, int32_t target, int32_t step) {
    const int32_t d = WrapSub(target, v);
    if (d > step) return WrapAdd(v, step);
    if (d < -step) return WrapSub(v, step);
    return target;
}

// Gravity, a quarter of it under water.
int32_t FallStep(const GameObject& o) {
    const int32_t g = level_state.gravity;
    return LevelHasWater() && o.y > level_state.water_level ? g / 4 : g;
}

void SpawnRing(int slot, GameObject& o) {
    // Difficulty 0 gives 4 parts spaced 256 steps apart, difficulty 3 gives 10. There the spacing
    // rounds down to 102, which leaves a slightly wider gap of 106 after the last part.
    const int32_t n = level_state.difficulty * 2 + 4;
    for (int32_t i = 0; i < n; ++i) {
        // A spawn that returns 0 made no object, so the ring simply has a gap there.
        const int s = SpawnObject(o.x, o.y, object_type::UTERUS_PART, slot);
        if (s) objects[s].aux1 = (1024 / n) * i;
    }
}

// The beaten boss falls; on the ground it makes explosions until counter 490.
// Returns false on the ticks it is hidden (blinking after landing).
bool FallBeaten(GameObject& o) {
    o.aux4 = 0;
    o.y = WrapAdd(o.y, o.speed_y);
    o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
    // Looks 20 px below where the next step would take the boss, so it stops before sinking into
    // the ground. While nothing solid is there it stays visible and makes no explosions.
    if (IsSolidAt(o.x, WrapAdd(WrapAdd(o.y, o.speed_y), Px(20))) != 1) return true;
    if (o.counter < 490) {
        // Four of the sixteen values bring an explosion, so about one tick in four has one.
        const uint32_t r = RandomDraw() & 15;
        int anim = -1, sound = 0;
        if (r == 0) {
            anim = 3;
            sound = sound_id::AMMO_BOEM1;
        } else if (r == 2 || r == 5) {
            anim = 4;
            sound = sound_id::COMMON_EXPSM1;
        } else if (r == 7) {
            anim = 5;
            sound = sound_id::COMMON_EXPL_TNT;
        }
        if (anim >= 0) {
            // Scatters the explosion by up to about 32 px on each axis: 16384 * 128 is 32 px in
            // fixed point.
            const int32_t dx = (static_cast<int32_t>(RandomDraw() & 0x7FFF) - 0x3FFF) * 128;
            const int32_t dy = (static_cast<int32_t>(RandomDraw() & 0x7FFF) - 0x3FFF) * 128;
            SpawnEffect(WrapAdd(o.x, dx), WrapAdd(o.y, dy), AnimOf(anim_set::AMMO, anim));
            if (RandomDraw() & 1)
                PlaySoundAt(o.x, o.y, sound, 64 + static_cast<int32_t>(RandomDraw() & 31), 0);
        }
    }
    o.speed_y = 0;
    return (game_ticks & 7) >= 4;
}

void Sway(GameObject& o) {
    // The tilt turns round one step past the limit, so it swings between -21 and 21.
    if (o.direction < 1) {
        o.aux3 = WrapSub(o.aux3, 1);
        if (o.aux3 < -kSway) o.direction = 1;
    } else {
        o.aux3 = WrapAdd(o.aux3, 1);
        if (o.aux3 > kSway) o.direction = -1;
    }
}

void Drift(int slot, GameObject& o) {
    o.aux5 = FindNearestPlayer(slot, kDriftRange2);
    const bool open = o.state == STATE_HELD;
    if (o.aux5 >= 0) {
        const Player& p = players[o.aux5];
        // aux4 sets the pace of both chase and swing: 2 gives a quarter pixel a tick and a full
        // turn in 512 ticks, 8 gives one pixel and 128 ticks.
        const int32_t step = WrapMul(o.aux4, 0x2000);
        // The chase moves the origin, which is the centre of the ellipse; x and y are worked out
        // afresh from it below. With the ring alive the centre aims 100 px above the player,
        // otherwise at the player's own height.
        o.origin_x = Toward(o.origin_x, p.x, step);
        o.origin_y = Toward(o.origin_y, open ? p.y : WrapSub(p.y, Px(100)), step);
    }
    o.aux1 = WrapAdd(o.aux1, o.aux4);
    o.x = WrapAdd(o.origin_x, 64 * Sine(o.aux1));
    // A quarter turn ahead of x, with half its reach, which makes the path an ellipse twice as
    // wide as it is high.
    o.y = WrapAdd(o.origin_y, 32 * Sine(WrapAdd(o.aux1, 256)));
    if (open && o.aux5 >= 0) {
        const Player& p = players[o.aux5];
        if (o.x < p.x && o.aux3 < kOpenTilt) o.aux3 = WrapAdd(o.aux3, 1);
        if (o.x > p.x && o.aux3 > -kOpenTilt) o.aux3 = WrapSub(o.aux3, 1);
    }
}

// The shell opens in phase 2, stays open in phases 3 to 6 and closes in phase
// 7; the boss can be hurt from the middle of the opening to the middle of the
// closing.
void ShellCycle(GameObject& o) {
    o.aux8 = (o.aux8 + 1) & (kShellCycle - 1);
    // A phase lasts 64 ticks and holds 8 frames of 8 ticks. At aux8 = 200 this gives phase 3,
    // frame 1. hit_mode is kShellOpen from 160 to 487.
    const int32_t phase = o.aux8 / 64, f = (o.aux8 / 8) % 8;
    o.frame_index = static_cast<uint8_t>(f);
    if (phase <= 1) {
        o.anim = UterusAnimOf(kClosed);
        o.hit_mode = kShellClosed;
    } else if (phase == 2) {
        if (o.aux8 == 128) PlaySoundAt(o.x, o.y, sound_id::UTERUS_CRABOPEN2, 0, 0);
        o.anim = UterusAnimOf(kOpening);
        o.hit_mode = f < 4 ? kShellClosed : kShellOpen;
    } else if (phase <= 6) {
        o.anim = UterusAnimOf(kOpen);
        o.hit_mode = kShellOpen;
    } else {
        if (o.aux8 == 448) PlaySoundAt(o.x, o.y, sound_id::UTERUS_CRABCLOSE, 0, 0);
        o.anim = UterusAnimOf(kClosing);
        o.hit_mode = f <= 4 ? kShellOpen : kShellClosed;
    }
}

void DropWalker(int slot, GameObject& o) {
    const int s = SpawnObject(o.x, WrapAdd(o.y, Px(32)), object_type::UTERUS_WALKER, slot);
    // Starting in the falling state skips STATE_START, which would put the walker straight onto
    // the floor.
    if (s) objects[s].state = STATE_FALL;
    PlayRandomSoundOf(o, plop_sounds);
}

void DrawTurned(int slot, GameObject& o) {
    SetObjectFrame(o);
    // Here a full turn is 256 steps and the upright boss sits at -64, which the mask makes 192.
    // The tilt counts half, so aux3 = 20 gives 202.
    SubmitObjectStateSprite(slot, o.x, o.y, 3, (o.aux3 / 2 - 64) & 255, 64, o.frame, 0);
}

} // namespace

void UterusBehaviour(int slot) {
    GameObject& o = objects[slot];
    bool shown = true;
    switch (o.state) {
    case STATE_START:
        BossStart(slot);
        return;
    case STATE_BOSS_WAIT:
        o.state = STATE_STILL;
        o.direction = -1;
        SpawnRing(slot, o);
        o.aux4 = 2;
        // Must be read before Drift runs, later in this same tick: Drift moves the origin, which
        // from then on no longer names the boss's event tile.
        o.aux6 = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 4);
        o.aux5 = -1;
        break;
    case STATE_DONE:
        // The scream and the level text need counter to be 0 on entering this state; from the next
        // tick on the defeat wait runs instead.
        if (o.counter == 0) {
            PlaySoundAt(o.x, o.y, sound_id::UTERUS_SCREAM1, 0, 0);
            PostBossLevelText(o.aux6);
            o.counter = 1;
        } else {
            BossDefeatWait(slot);
        }
        shown = FallBeaten(o);
        break;
    case STATE_FREEZE:
        if (o.freeze) --o.freeze;
        if (o.freeze == 0) o.state = o.saved_state;
        break;
    default:
        // No part reported itself last tick: the boss is open to harm.
        if (o.aux2 == 0) o.state = STATE_HELD;
        break;
    }
    // Taken after the switch, so a boss that has just thawed acts at once, while the change back
    // to STATE_STILL below waits for the next tick.
    const uint8_t state = o.state;
    if (state == STATE_HELD) {
        o.aux4 = 8;
        o.counter = WrapAdd(o.counter, 1);
    } else if (state == STATE_ATTACK) {
        o.counter = WrapAdd(o.counter, 1);
        // Testing for the exact count gives one walker per attack; the attack then lasts until the
        // count passes 140.
        if (o.counter == 70) DropWalker(slot, o);
        if (o.counter > 140) {
            o.counter = 0;
            o.state = STATE_STILL;
        }
    }
    for (Player& p : players) {
        if (!p.active) continue;
        if (state == STATE_DONE) {
            // Clears just the bars in use. While the boss lives, one player in range is enough to
            // show the bar to all active players, going by the search of the tick before.
            if (p.boss_bar > 0) p.boss_bar = -1;
        } else if (o.aux5 >= 0) {
            p.boss_bar = slot;
        }
    }
    if (state != STATE_DONE && state != STATE_FREEZE) {
        // With the ring gone, Drift leans the boss toward the player through the same aux3, so the
        // free swing must not run as well.
        if (state != STATE_HELD) Sway(o);
        Drift(slot, o);
        ShellCycle(o);
    }
    if (shown) DrawTurned(slot, o);
    // Cleared last, so that the parts' reports made until the boss's next tick are counted from
    // zero.
    o.aux2 = 0;
}

void UterusOrbitBehaviour(int slot) {
    GameObject& o = objects[slot];
    // The boss is followed as its record lies; a word naming no slot ends the part.
    GameObject* boss = ObjectFromSlot(o.creator);
    if (!boss) {
        RemoveObject(slot);
        return;
    }
    GameObject& b = *boss;
    switch (o.state) {
    case STATE_START:
        o.state = STATE_STILL;
        o.anim = UterusAnimOf(kPart);
        break;
    case STATE_STILL:
        // Both axes have the same reach, so the parts run on a circle round the boss. Adding the
        // boss's angle turns the whole ring while aux1 keeps the parts spaced.
        o.x = WrapAdd(b.x, 64 * Sine(WrapAdd(o.aux1, b.aux1)));
        o.y = WrapAdd(b.y, 64 * Sine(WrapAdd(WrapAdd(o.aux1, 256), b.aux1)));
        // Dividing by 4 turns 1024 steps into the 256 the sprite uses. The boss's angle counts
        // twice, so a part spins faster than it orbits: 256 and 128 give 128.
        o.aux2 = WrapAdd(o.aux1, WrapMul(b.aux1, 2)) / 4;
        break;
    case STATE_HIT:
        if (IsSolidAt(o.x, o.y) == 0) {
            o.speed_y = WrapAdd(o.speed_y, FallStep(o));
            o.y = WrapAdd(o.y, o.speed_y);
        } else {
            // Steps back out of the solid spot and reverses at half speed, so a fall of 4 px a
            // tick becomes a rise of 2.
            o.y = WrapSub(o.y, o.speed_y);
            o.speed_y = -(o.speed_y / 2);
        }
        o.aux2 = 0;
        o.counter = WrapSub(o.counter, 1);
        if (o.counter < 1) {
            // When the count runs out, the part aims at the orbit point a quarter turn ahead of
            // its angle and splits the way there into 64 equal steps.
            const int32_t phase = WrapAdd(o.aux1, b.aux1);
            // (phase - 512) & 1023 is the place of a value that may be negative.
            o.aux3 = WrapSub(WrapAdd(b.x, 64 * Sine(WrapAdd(phase, 256))), o.x) / 64;
            o.aux4 = WrapSub(WrapAdd(b.y, 64 * Sine(WrapSub(phase, 512))), o.y) / 64;
            o.counter = 0;
            o.state = STATE_HELD;
        }
        break;
    case STATE_HELD:
        o.counter = WrapAdd(o.counter, 1);
        o.x = WrapAdd(o.x, o.aux3);
        o.y = WrapAdd(o.y, o.aux4);
        // Back in STATE_STILL the position is computed from the angle again, so whatever the
        // rounded steps missed does not last.
        if (o.counter > 64) o.state = STATE_STILL;
        break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: RemoveObject(slot); break;
    case STATE_FREEZE:
        if (o.freeze) --o.freeze;
        if (o.freeze == 0) o.state = o.saved_state;
        break;
    default: break;
    }
    // Reported in all states, so a part that is frozen, knocked off or flying back still protects
    // the boss.
    b.aux2 = WrapAdd(b.aux2, 1);
    SubmitObjectStateSprite(slot, o.x, o.y, 3, o.aux2, 64, FirstFrameOfAnim(o.anim), 0);
}

void UterusWalkerBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.anim = UterusAnimOf(kWalkerWalk);
        o.state = STATE_WALK;
        break;
    case STATE_WALK:
        o.speed_y = 0;
        // Set anew from the direction on each tick, so speed left over from elsewhere does not
        // carry into the walk.
        o.speed_x = o.direction * Px(1);
        WalkerStep(slot);
        if (game_ticks % 8 == 0) {
            if (o.frame_index % 4 == 1) {
                PlaySoundAt(o.x, o.y, sound_id::UTERUS_SCISSORS1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
            } else if (o.frame_index % 4 == 3) {
                const int32_t step = (RandomDraw() & 1) ? sound_id::UTERUS_STEP1 : sound_id::UTERUS_STEP2;
                PlaySoundAt(o.x, o.y, step, 30, 0);
            }
        }
        break;
    case STATE_FALL: {
        o.anim = UterusAnimOf(kWalkerFall);
        o.speed_y = WrapAdd(o.speed_y, FallStep(o));
        // Caps the fall at 5 px a tick, under water too, where gravity merely takes longer to get
        // there.
        if (o.speed_y > Px(5)) o.speed_y = Px(5);
        o.y = WrapAdd(o.y, o.speed_y);
        o.speed_x = o.speed_x * 31 / 32;
        o.x = WrapAdd(o.x, o.speed_x);
        SetObjectFrame(o);
        // Any nonzero answer counts as ground, not just 1 as for the falling boss.
        if (IsSolidAt(o.x, WrapAdd(o.y, FootOffset(o))) != 0) {
            o.speed_x = o.speed_y = o.accel_x = o.accel_y = 0;
            o.counter = 0;
            o.frame_index = 0;
            o.anim = UterusAnimOf(kWalkerLand);
            o.state = STATE_HELD;
            static constexpr int32_t kLandings[4] = {sound_id::COMMON_IMPACT1, sound_id::COMMON_IMPACT1 + 2,
                                                     sound_id::COMMON_IMPACT6, sound_id::COMMON_LAND};
            PlaySoundAt(o.x, o.y, kLandings[RandomDraw() & 3], 0, 0);
        }
        const int32_t count = AnimFrameCount(o.anim);
        // The frame follows the game clock, so falling walkers animate in step. An animation
        // without frames gives 0 and avoids a division by zero.
        o.frame_index = static_cast<uint8_t>(count > 0 ? (static_cast<uint32_t>(game_ticks) / 8) % count : 0);
        DrawEnemy(slot);
        break;
    }
    case STATE_HELD:
        o.counter = WrapAdd(o.counter, 1);
        // The landing animation moves on every seventh tick, and when it ends the walker sets off.
        if (o.counter == 7) {
            o.counter = 0;
            ++o.frame_index;
        }
        if (AtAnimEnd(o)) {
            o.frame_index = 0;
            o.state = STATE_WALK;
            o.anim = UterusAnimOf(kWalkerWalk);
        }
        DrawEnemy(slot);
        break;
    case STATE_STUCK: {
        const int32_t count = AnimFrameCount(o.anim);
        o.frame_index =
            static_cast<uint8_t>(count > 0 ? ((static_cast<uint32_t>(game_ticks) & 2047) / 8) % count : 0);
        DrawEnemy(slot);
        break;
    }
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}
