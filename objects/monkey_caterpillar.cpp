// The monkeys, which throw bananas at where a player stands (one walks about,
// one stands still), and the caterpillar, which sits smoking, blows smoke
// rings and hiccups for a while when it is hit.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/creature_steps.h"
#include "objects/creatures.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// --- Monkey ----------------------------------------------------------------------------------

constexpr uint8_t kWindingUp = STATE_HELD; // 29
constexpr int32_t kMonkeyRange2 = 0x10000; // 256 px
constexpr int32_t kWalkTicksBeforeRest = 281;
constexpr int32_t kRestTicks = 71;
constexpr int32_t kThrowFrame = 7; // the banana leaves as the throw steps off this frame
// Idle sub-states (aux1).
constexpr int32_t kSettle = 0, kLooking = 1;

bool Standing(const GameObject& o) { return o.aux4 == 1; }

void FacePlayer(GameObject& o, const Player& p) {
    // With the player exactly level in x neither branch runs and the old direction stays.
    if (p.x < o.x) o.direction = -1;
    else if (p.x > o.x) o.direction = 1;
}

void StartWindUp(GameObject& o, const Player& p) {
    o.state = kWindingUp;
    // The target is fixed now, before the wind-up plays, so a player who keeps moving can leave
    // the spot the banana is aimed at.
    o.aux6 = p.x;
    o.frame_index = 0;
    o.anim = AnimOf(anim_set::MONKEY, 4);
    o.counter = 0;
}

void MonkeyWalk(int slot) {
    GameObject& o = objects[slot];
    o.counter = WrapAdd(o.counter, 1);
    o.y = WrapAdd(o.y, o.speed_y);
    // A loping stride: fast in the middle of the walk cycle, slow at its ends.
    const int32_t f = o.frame_index;
    // k mirrors the frame number around the middle of the cycle: frames 0 to 7 give 7 down to 0,
    // and frames 8 to 15 give 1 up to 8. The table is thus read down and back up without a jump.
    const int32_t k = (f < 8 ? 7 - (f & 15) : (f & 15) - 7) & 15;
    const int32_t h = WrapMul(o.direction, (sine_table[k * 32] + kPx) / 2);
    o.x = WrapAdd(o.x, h);
    // The step has already been added to x; speed_x records it for the patrol check, the turn and
    // the facing below.
    o.speed_x = Clamp(h, Px(6));
    if (PatrolBlocked(slot)) {
        // This is the point on the side away from the leading edge. If it is solid too, 16 pixels
        // above the feet, the monkey has no room to turn and becomes stuck instead of flipping
        // back and forth.
        const int32_t trailing = WrapSub(o.x, LeadingEdge(o));
        if (IsSolidAt(trailing, WrapSub(WrapAdd(o.y, FootOffset(o)), Px(16))) == 1) {
            o.state = STATE_STUCK;
        } else {
            o.speed_x = WrapSub(0, o.speed_x);
            // Adding the reversed speed takes back the step just made, so it doesn't stay inside
            // the obstacle. The direction is then derived from the new sign, and the next stride
            // goes the other way.
            o.x = WrapAdd(o.x, o.speed_x);
        }
    }
    o.direction = SignDirection(o.speed_x);
    // The counter times both the frames, one every 8 ticks, and the length of the whole walk, so
    // it must not be reset here.
    if ((o.counter & 7) == 0) {
        ++o.frame_index;
        WrapFrame(o);
    }
    DrawEnemy(slot);
    // Any player near, in front or behind, makes it stop and throw.
    const int p = FindNearestPlayer(slot, kMonkeyRange2);
    if (p >= 0) {
        FacePlayer(o, players[p]);
        StartWindUp(o, players[p]);
    } else if (o.counter >= kWalkTicksBeforeRest) {
        // aux1 is left as it was, so idling resumes in its last sub-state. A monkey that set off
        // from kLooking looks again at once, without settling or resting first.
        o.state = STATE_IDLE;
        o.frame_index = 0;
        o.anim = AnimOf(anim_set::MONKEY, 4);
        o.counter = 0;
    }
}

void MonkeyWindUp(int slot) {
    GameObject& o = objects[slot];
    if (StepFrameCounted(o, 4) && AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_ATTACK;
        o.anim = AnimOf(anim_set::MONKEY, 5);
    }
    DrawEnemy(slot);
}

// The banana is aimed to reach the target x in 32 ticks, plus 1/8 px per tick forward.
void ThrowBanana(int slot) {
    const GameObject& o = objects[slot];
    const int made = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    // Slot 0 means nothing was spawned, and this throw then passes without a banana.
    if (!made) return;
    GameObject& b = objects[made];
    b.proc = Behaviour::BananaBehaviour;
    b.state = STATE_STILL;
    // A target 128 pixels to the left gives -4 pixels per tick, and the forward extra makes it
    // -4.125.
    b.speed_x = WrapAdd(WrapSub(o.aux6, b.x) / 32, WrapMul(o.direction, 8192));
    b.strength = 1;
    b.direction = o.direction;
    b.kind = CLASS_ENEMY_SHOT;
    b.anim = AnimOf(anim_set::MONKEY, 0);
    b.light_type = LIGHT_GLOW;
    // This is slightly more than the 32 ticks the aim assumes.
    b.shot_lifetime = 35;
    b.kill_anim = AnimOf(anim_set::MONKEY, 1);
}

void MonkeyThrow(int slot) {
    GameObject& o = objects[slot];
    if (StepFrameCounted(o, 4)) {
        // The test sits inside the frame step, so it holds on just the one tick when frame 8
        // begins. Outside it, a banana would leave on each tick that frame is shown.
        if (o.frame_index == kThrowFrame + 1) {
            ThrowBanana(slot);
        } else if (AtAnimEnd(o)) {
            o.frame_index = 0;
            o.state = STATE_IDLE;
            o.anim = AnimOf(anim_set::MONKEY, 2);
            // A walker looks round again right after throwing, and either winds up once more or
            // walks off. A standing monkey keeps aux1 at 2 and waits out its delay, which starts
            // from the counter cleared below.
            if (!Standing(o)) o.aux1 = kLooking;
            o.counter = 0;
        }
    }
    DrawEnemy(slot);
}

void MonkeyIdle(int slot) {
    GameObject& o = objects[slot];
    switch (o.aux1) {
    case kSettle:
        o.anim = AnimOf(anim_set::MONKEY, 4);
        if (StepFrameCounted(o, 4) && AtAnimEnd(o)) {
            o.frame_index = 0;
            o.aux1 = 2;
            o.anim = AnimOf(anim_set::MONKEY, 2);
        }
        break;
    case kLooking:
        // The animation is set before stepping, so that the end test measures this animation even
        // on the first tick here.
        o.anim = AnimOf(anim_set::MONKEY, 3);
        if (StepFrameCounted(o, 4) && AtAnimEnd(o)) {
            // Players are sought only when the look is finished, so one who passes by during it
            // and leaves goes unnoticed.
            const int p = FindNearestPlayer(slot, kMonkeyRange2);
            if (p < 0) {
                o.frame_index = 0;
                o.state = STATE_WALK;
                o.anim = AnimOf(anim_set::MONKEY, 6);
            } else {
                StartWindUp(o, players[p]);
            }
        }
        break;
    default: {
        // aux5 times the frames here, so counter can time the rest.
        const int32_t before = o.aux5;
        o.aux5 = WrapAdd(o.aux5, 1);
        // The old value runs from 0 to 5, so each frame lasts six ticks.
        if (before >= 5) {
            o.aux5 = 0;
            ++o.frame_index;
        }
        WrapFrame(o);
        o.counter = WrapAdd(o.counter, 1);
        // A walker rests 71 ticks and then looks round. A standing monkey waits longer than 210 -
        // 70 * difficulty ticks: 210 at difficulty 0, 140 at 1 and 70 at 2.
        if (!Standing(o)) {
            if (o.counter == kRestTicks) {
                o.counter = 0;
                o.aux1 = kLooking;
            }
        } else if (static_cast<int64_t>(o.counter) > 210 - 70 * static_cast<int64_t>(level_state.difficulty)) {
            // The standing monkey throws without winding up; while nobody is
            // near it looks again every tick.
            const int p = FindNearestPlayer(slot, kMonkeyRange2);
            if (p >= 0) {
                o.aux6 = players[p].x;
                FacePlayer(o, players[p]);
                o.state = STATE_ATTACK;
                o.counter = 0;
                o.aux2 = nearest_player_dist2;
                o.frame_index = 0;
                o.anim = AnimOf(anim_set::MONKEY, 5);
            }
        }
        break;
    }
    }
    DrawEnemy(slot);
}

// --- Caterpillar -----------------------------------------------------------------------------

constexpr uint8_t kCaterpillarBound = 24;
constexpr int32_t kHiccupTicks = 350;
constexpr int32_t kUnhurt = 127;

// Shows frame `index` of the animation; true (and the last frame held) once
// the index has run past the end.
bool ShowFrame(GameObject& o, int32_t index) {
    const int32_t count = AnimFrameCount(o.anim);
    if (index >= count) {
        // An animation without frames gives 0 here; count - 1 would turn into 255 in the unsigned
        // byte.
        o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
        return true;
    }
    o.frame_index = static_cast<uint8_t>(index < 0 ? 0 : index);
    return false;
}

// special walks through phases 0 to 5 and back to 0. The counter times the current phase and is
// cleared on each change, while aux1 holds the rest length, the ticks to hold a frame or the rings
// left, depending on the phase.
void CaterpillarSmoking(int slot) {
    GameObject& o = objects[slot];
    o.counter = WrapAdd(o.counter, 1);
    switch (o.special) {
    case 0: // resting
        o.frame_index = 0;
        o.anim = AnimOf(anim_set::CATERPIL, 3);
        if (o.counter > o.aux1) {
            o.counter = 0;
            o.special = 1;
        }
        break;
    case 1:
        o.anim = AnimOf(anim_set::CATERPIL, 4);
        if (ShowFrame(o, o.counter / 8)) {
            o.special = 2;
            o.aux1 = 1 + static_cast<int32_t>(RandomDraw() & 3);
            o.counter = 0;
        }
        break;
    case 2: {
        o.anim = AnimOf(anim_set::CATERPIL, 5);
        if (ShowFrame(o, o.counter / 8)) {
            const int32_t before = o.aux1;
            // The counter isn't cleared at the animation's end, so this branch runs on each
            // following tick. aux1 therefore counts ticks with the last frame held, 1 to 4 of
            // them, not repeats of the animation.
            o.aux1 = WrapSub(o.aux1, 1);
            if (before <= 1) {
                o.counter = 0;
                o.special = 3;
            }
        }
        break;
    }
    case 3: // lifting the hookah
        o.anim = AnimOf(anim_set::CATERPIL, 0);
        if (ShowFrame(o, o.counter / 8)) {
            o.counter = 0;
            o.special = 4;
            // This allows 4 to 11 smoke rings before the hookah goes down.
            o.aux1 = 4 + static_cast<int32_t>(RandomDraw() & 7);
        }
        break;
    case 4: // one smoke ring each pass of the smoking animation
        o.anim = AnimOf(anim_set::CATERPIL, 1);
        // The ring waits until the last frame has been held for another 12 ticks. With 4 frames,
        // ShowFrame turns true at counter 48 and the ring comes at 59.
        if (ShowFrame(o, o.counter / 12) && o.counter % 12 == 11) {
            o.counter = 0;
            o.aux1 = WrapSub(o.aux1, 1);
            SpawnAtGunSpot(slot, object_type::SMOKE_RING);
            if (o.aux1 < 1) {
                o.counter = 0;
                o.special = 5;
            }
        }
        break;
    case 5: { // the hookah put down: CATERPIL +0 backwards
        o.anim = AnimOf(anim_set::CATERPIL, 0);
        const int32_t count = AnimFrameCount(o.anim);
        if (o.counter / 8 >= count) {
            o.frame_index = 0;
            o.special = 0;
            o.counter = 0;
            o.aux1 = static_cast<int32_t>(RandomDraw() & 31);
        } else {
            // With 4 frames, counters 1 to 7 show frame 3, 8 to 15 show frame 2, and 32 ends the
            // phase. The index stays in range, so the result can be ignored.
            ShowFrame(o, count - o.counter / 8 - 1);
        }
        break;
    }
    default: break;
    }
    DrawEnemy(slot);
}

void CaterpillarHiccup(int slot) {
    GameObject& o = objects[slot];
    // Energy is refilled on each tick of the hiccups, so damage doesn't add up over repeated hits.
    o.energy = kUnhurt;
    const uint16_t hiccup = AnimOf(anim_set::CATERPIL, 2);
    // A different animation means the hiccups are just starting. Testing this instead of the state
    // lets both STATE_HIT and STATE_FREEZE enter here, and keeps later ticks from restarting the
    // count.
    if (o.anim != hiccup) {
        o.frame_index = 0;
        o.counter = 0;
        o.anim = hiccup;
    }
    const int32_t before = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    if ((before & 7) == 6) {
        ++o.frame_index;
        // Both numbers are drawn before the call because C++ doesn't fix the order in which
        // arguments are evaluated. Drawing them inside it could swap which draw sets the volume
        // and which the rate.
        const uint32_t rate = RandomDraw();
        const uint32_t volume = RandomDraw();
        PlaySoundAt(o.x, o.y, sound_id::COMMON_HIBELL, 20 + static_cast<int32_t>(volume & 31),
                    15000 + static_cast<int32_t>(rate & 0x1FFF));
    }
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        // It hiccups for at least 350 ticks, whole animations at a time.
        if (o.counter >= kHiccupTicks) {
            o.state = STATE_REST;
            o.anim = AnimOf(anim_set::CATERPIL, 3);
            o.special = 0;
            o.counter = 0;
            // The first rest after hiccups lasts 70 to 197 ticks, much longer than the 0 to 31
            // between ordinary smokes.
            o.aux1 = 70 + static_cast<int32_t>(RandomDraw() & 0x7F);
        }
    }
    DrawEnemy(slot);
}

} // namespace

void MonkeyBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state >= kEnemyStateBound) return;
    switch (o.state) {
    case STATE_START:
        if (Standing(o)) {
            o.state = STATE_IDLE;
            // Starting at 2 skips settling and looking. The looking sub-state can end in
            // STATE_WALK, which would set a standing monkey walking.
            o.aux1 = 2;
        } else {
            o.state = STATE_WALK;
        }
        PlaceObjectOnFloor(slot);
        break;
    case STATE_WALK: MonkeyWalk(slot); break;
    case kWindingUp: MonkeyWindUp(slot); break;
    case STATE_ATTACK: MonkeyThrow(slot); break;
    case STATE_IDLE: MonkeyIdle(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step, true); break;
    }
}

void CaterpillarBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state >= kCaterpillarBound) return;
    switch (o.state) {
    case STATE_START:
        o.state = STATE_REST;
        o.counter = 0;
        o.direction = -1;
        o.aux1 = static_cast<int32_t>(RandomDraw() & 31);
        break;
    case STATE_REST: CaterpillarSmoking(slot); break;
    case STATE_FREEZE:
        // Freezing only gives it the hiccups.
        o.freeze = 0;
        // The state stays STATE_FREEZE meanwhile; the hiccup code itself puts it back to
        // STATE_REST when it is done.
        CaterpillarHiccup(slot);
        break;
    case STATE_HIT: CaterpillarHiccup(slot); break;
    default: CommonStateTail(slot); break;
    }
}
