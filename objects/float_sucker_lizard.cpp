// Two enemies that start in the air and end on the ground: the floating
// sucker, which a shot deflates into a walking sucker, and the flying lizard
// under its copter, which a hit knocks off into a fall and a walk.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/flyer_steps.h"
#include "objects/flyers.h"

using namespace flyers;

namespace {

// --- Floating sucker ---------------------------------------------------------------------------

constexpr int kSuckerDeflate = 1, kSuckerFall = 3, kSuckerFloat = 4, kSuckerPuff = 5, kSuckerWalk = 6;
// Top sideways speed of the deflating sucker, 6 px per tick. It is reached in steps of 1024, or
// 1/64 px, so a start from rest takes 384 ticks.
constexpr int32_t kMaxDeflateSpeed = 6 * kPx;

uint16_t SuckerAnim(int offset) { return static_cast<uint16_t>(Anim(anim_set::SUCKER, offset)); }

// Places the sucker from its spawn point and the counter alone, so no error builds up. The table
// has 1024 entries and the phase moves 8 per tick, giving one round of 16 px radius every 128
// ticks; y runs a quarter round (256 entries) ahead of x.
void SuckerCircle(int slot, GameObject& o) {
    const int32_t t = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    o.anim = SuckerAnim(kSuckerFloat);
    const uint32_t h = static_cast<uint32_t>(t) * 8u & 0x3FF;
    o.x = WrapAdd(o.origin_x, WrapMul(16, sine_table[(h + 8) & 0x3FF]));
    o.y = WrapAdd(o.origin_y, WrapMul(16, sine_table[(h + 264) & 0x3FF]));
    // Of each 128 ticks, 62 to 126 face right and the other 63 face left.
    o.direction = ((t - 62) & 0x7F) < 65 ? 1 : -1;
    o.frame_index = CycledIndex(static_cast<uint32_t>(o.counter) / 6, o.anim);
    DrawEnemy(slot);
}

// Shot off sideways by the hit, leaving puffs, until a wall or the animation's end.
void SuckerDeflate(int slot, GameObject& o) {
    // The animation doubles as the first-tick flag: it differs only on entry, so the sound plays
    // once per deflation.
    if (o.anim != SuckerAnim(kSuckerDeflate)) {
        PlaySoundAt(o.x, o.y, sound_id::SUCKER_FART, 128, 0);
        o.anim = SuckerAnim(kSuckerDeflate);
    }
    if (StepFrameCounted(o, 6) && AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_STILL;
        o.anim = SuckerAnim(kSuckerFall);
    }
    if ((game_ticks & 3) == 0) SpawnEffect(o.x, o.y, SuckerAnim(kSuckerPuff));
    // A steady sink of 1/32 px per tick. It is also the speed SuckerFall starts to accelerate
    // from.
    o.speed_y = 2048;
    o.y = WrapAdd(o.y, 2048);
    // The sign of speed_x picks the side, and zero counts as rightward. The limit is compared
    // before adding, so the speed lands exactly on 6 px and never passes it.
    if (o.speed_x >= 0) {
        o.speed_x = o.speed_x >= kMaxDeflateSpeed - 1024 ? kMaxDeflateSpeed : o.speed_x + 1024;
        o.direction = 1;
        if (IsSolidAt(WrapAdd(o.x, 24 * kPx), o.y)) {
            // Backs off by one step and clears the speed, so the shared move below adds nothing
            // this tick. The sucker then falls facing away from the wall.
            o.x = WrapSub(o.x, o.speed_x);
            o.speed_x = 0;
            o.direction = -1;
            o.state = STATE_STILL;
        }
    } else {
        o.speed_x = o.speed_x <= -kMaxDeflateSpeed + 1024 ? -kMaxDeflateSpeed : o.speed_x - 1024;
        o.direction = -1;
        if (IsSolidAt(WrapSub(o.x, 24 * kPx), o.y)) {
            o.x = WrapSub(o.x, o.speed_x);
            o.speed_x = 0;
            o.direction = 1;
            o.state = STATE_STILL;
        }
    }
    o.x = WrapAdd(o.x, o.speed_x);
    DrawEnemy(slot);
}

// Falls puffing until it lands, then walks on as an ordinary sucker.
void SuckerFall(int slot, GameObject& o) {
    if (StepFrameCounted(o, 6)) {
        WrapFrame(o);
        SpawnEffect(o.x, o.y, SuckerAnim(kSuckerPuff));
    }
    // 0x7F000 is one step of 4096 short of 8 px, so the fall speed tops out at exactly 8 px per
    // tick.
    o.speed_y = o.speed_y >= 0x7F000 ? 8 * kPx : o.speed_y + 4096;
    o.y = WrapAdd(o.y, o.speed_y);
    const int32_t before = o.x;
    o.speed_x = Scale(o.speed_x, 15, 16);
    o.x = WrapAdd(o.x, o.speed_x);
    // Probes 23 px below and three steps on from the old x, which is two steps beyond where the
    // sucker now stands.
    if (IsSolidAt(WrapAdd(before, WrapMul(3, o.speed_x)), WrapAdd(o.y, 23 * kPx))) {
        PlaySoundAt(o.x, o.y, sound_id::COMMON_SPLUT, 128, 0);
        o.hit_mode = 0;
        // Hands the object over for good: from its next turn SuckerBehaviour runs it, beginning at
        // STATE_START. The speed, energy and animation set around this line are what that routine
        // starts with.
        o.proc = Behaviour::SuckerBehaviour;
        o.speed_x = WrapMul(o.direction, kPx);
        o.energy = 1;
        o.state = STATE_START;
        o.anim = SuckerAnim(kSuckerWalk);
        o.speed_y = 0;
        o.kind = 0x10;
    }
    DrawEnemy(slot);
}

// --- Flying lizard -------------------------------------------------------------------------------

constexpr int kLizardThrow = 0, kLizardBomb = 1, kLizardFly = 2, kLizardCopter = 3, kLizardWalk = 4;
constexpr int kBombFrame = 12;
constexpr int32_t kWaitRange2 = 0x9000; // 192 px from player 0
// Ticks with a player in range, counted in aux2, before a throw.
constexpr int32_t kBombEvery = 70;
constexpr int32_t kDefaultCopterTicks = 280;
constexpr int32_t kLizardSounds[4] = {sound_id::LIZARD_LIZ1, sound_id::LIZARD_LIZ1 + 1, sound_id::LIZARD_LIZ1 + 2,
                                      sound_id::LIZARD_LIZ1 + 3};

uint16_t LizardAnim(int offset) { return static_cast<uint16_t>(Anim(anim_set::LIZARD, offset)); }

// The copter the lizard hangs from is a sprite of its own, 4 px below it.
void DrawLizardCopter(const GameObject& o) {
    // The frame comes from game_ticks, not from the object, so the blades turn on through waiting,
    // flight and throw without disturbing frame_index.
    const uint32_t anim = LizardAnim(kLizardCopter);
    const int32_t frame = AnimFrameAt(anim, CycledIndex(static_cast<uint32_t>(game_ticks) / 3, anim));
    SubmitSprite(o.x, WrapAdd(o.y, 4 * kPx), 3, o.direction, 0, 0, frame);
}

void LizardStart(GameObject& o) {
    if (o.creator == CREATOR_EVENT_MAP) {
        // Shifting by 21 drops the 16 fraction bits and divides by 32 px, giving the tile the
        // lizard stands in. Zero seconds there means the default of 280 ticks.
        const int32_t seconds = GetEventParam(o.x >> 21, o.y >> 21, 0, 8);
        o.aux5 = seconds ? seconds * kGameTicksPerSecond : kDefaultCopterTicks;
        o.aux6 = GetEventParam(o.x >> 21, o.y >> 21, 8, 1);
    } else {
        o.aux5 = kDefaultCopterTicks;
        o.aux6 = 1;
    }
    o.state = STATE_REST;
}

void LizardWait(int slot, GameObject& o) {
    // The squares are summed in 64 bits: two differences of 32768 px would already overflow 32.
    // The test is strict, so at exactly 192 px the lizard keeps waiting.
    const int64_t dx = WholePx(players[0].x, o.x), dy = WholePx(players[0].y, o.y);
    if (dx * dx + dy * dy < kWaitRange2) o.state = 2;
    DrawLizardCopter(o);
    o.anim = LizardAnim(kLizardFly);
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) / 10, o.anim);
    DrawEnemy(slot);
}

// Keeps station above and near its player; the target word stays 0 (player 0)
// until its first attack.
void LizardFly(int slot, GameObject& o) {
    const Player& p = PlayerNumber(o.aux1) ? *PlayerNumber(o.aux1) : players[0];
    // Within 100 px to either side the speed fades by 1/32 per tick; beyond that it gains 1/32 px
    // per tick toward the player.
    const int64_t dxp = WholePx(o.x, p.x);
    if (dxp > 100 || dxp < -100) {
        o.accel_x = dxp > 100 ? -2048 : 2048;
        o.speed_x = WrapAdd(o.speed_x, o.accel_x);
    } else {
        o.accel_x = 0;
        o.speed_x = Scale(o.speed_x, 31, 32);
    }
    // y grows downward, so the resting band runs from level with the player to 80 px above. One
    // pixel below already pushes the lizard up.
    const int64_t dyp = WholePx(o.y, p.y);
    if (dyp >= 1 || dyp < -80) {
        o.accel_y = dyp >= 1 ? -2048 : 2048;
        o.speed_y = WrapAdd(o.speed_y, o.accel_y);
    } else {
        o.accel_y = 0;
        o.speed_y = Scale(o.speed_y, 31, 32);
    }
    // The limit on each axis is 2 px per tick at difficulty 0, 4 at 1 and 6 at 2.
    const int32_t lim = WrapMul(WrapAdd(WrapMul(2, level_state.difficulty), 2), kPx);
    o.speed_x = Clamp(o.speed_x, -lim, lim);
    o.speed_y = Clamp(o.speed_y, -lim, lim);
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);

    // Both sprites are submitted before the search for a target, since that part returns early
    // when nobody is near.
    DrawLizardCopter(o);
    const uint32_t body = LizardAnim(kLizardFly);
    SubmitSprite(o.x, o.y, 3, o.direction, 0, 0,
                 AnimFrameAt(body, CycledIndex(static_cast<uint32_t>(game_ticks) / 10, body)));

    // 0x4000 is 128 px squared.
    const int n = FindNearestPlayer(slot, 0x4000);
    if (n < 0) return;
    if (players[n].x > o.x) o.direction = 1;
    else if (players[n].x < o.x) o.direction = -1;
    // aux2 advances only while somebody is in range and keeps its value when they leave. Counting
    // from 0, the throw starts on the 71st such tick.
    const int32_t seen = o.aux2;
    o.aux2 = WrapAdd(o.aux2, 1);
    if (seen >= kBombEvery) {
        o.counter = 0;
        o.state = STATE_ATTACK;
        o.frame_index = 0;
        // From here on LizardFly follows this player instead of player 0.
        o.aux1 = n;
        o.anim = LizardAnim(kLizardThrow);
    }
}

// The bomb leaves from the gun spot of the throw's frame 12, mirrored when facing left.
void ThrowBomb(const GameObject& o) {
    // Needs o.anim to be the throw still, as it is when LizardBomb calls. With hot_x -10 and
    // ref_b_x -25 the bomb starts 15 px to the right, or 15 px to the left when mirrored.
    const AnimFrame& f = FrameRecord(AnimFrameAt(o.anim, kBombFrame));
    const int32_t dx = WrapMul(o.direction < 0 ? f.ref_b_x - f.hot_x : f.hot_x - f.ref_b_x, kPx);
    const int32_t dy = WrapMul(f.hot_y - f.ref_b_y, kPx);
    const int s = SpawnObject(WrapAdd(o.x, dx), WrapAdd(o.y, dy), object_type::BOMB, 0);
    // Slot 0 means no bomb was made; the throw plays on without one.
    if (!s) return;
    GameObject& b = objects[s];
    b.anim = LizardAnim(kLizardBomb);
    b.speed_y = -2 * kPx;
    b.state = STATE_STILL;
    b.speed_x = WrapMul(o.direction, kPx);
}

// The lizard hangs still during the throw, but its speeds are left alone, so LizardFly resumes
// with the old momentum. Clearing aux2 starts the next wait.
void LizardBomb(int slot, GameObject& o) {
    if (StepFrameCounted(o, 4)) {
        if (AtAnimEnd(o)) {
            o.frame_index = 0;
            o.aux2 = 0;
            o.anim = LizardAnim(kLizardFly);
            o.counter = 0;
            o.state = STATE_STILL;
        } else if (o.frame_index == kBombFrame) {
            ThrowBomb(o);
        }
    }
    DrawLizardCopter(o);
    DrawEnemy(slot);
}

// Knocked off its copter: drops, swinging by its speed in open air, until it lands.
void LizardFall(int slot, GameObject& o) {
    o.y = WrapAdd(o.y, o.speed_y);
    o.x = WrapAdd(o.x, o.speed_x);
    o.counter = WrapAdd(o.counter, 1);
    const AnimFrame& f = FrameRecord(o.frame);
    // Foot and middle are measured from the current frame's hot spot, and the middle is mirrored
    // by the direction of travel.
    const int32_t foot = WrapMul(f.height + f.hot_y, kPx);
    int32_t middle = WrapMul(f.hot_x + f.width / 2, kPx);
    if (o.speed_x < 0) middle = WrapSub(0, middle);
    if (IsSolidAt(WrapAdd(o.x, middle), WrapAdd(o.y, foot))) {
        o.accel_y = 0;
        o.state = STATE_WALK;
        o.speed_y = 0;
        o.accel_x = 0;
        o.speed_x = WrapMul(o.direction, kPx);
        o.anim = LizardAnim(kLizardWalk);
        o.energy = 1;
    } else {
        const int32_t g = level_state.gravity;
        // Below the water surface only a quarter of gravity applies.
        o.speed_y = WrapAdd(o.speed_y, o.y > level_state.water_level ? g / 4 : g);
    }
    const int32_t edge = o.speed_x >= 0 ? WrapMul(f.hot_x + f.width, kPx) : WrapMul(-f.hot_x - f.width, kPx);
    const int32_t ahead_x = WrapAdd(o.x, edge), ahead_y = WrapAdd(o.y, foot);
    // Turns back when there is no ground under the leading edge or a wall 16 px above it. In open
    // air the first test holds every tick, so the step of v made above is undone by -v and the
    // lizard drops nearly straight down.
    if (IsSolidAt(ahead_x, ahead_y) == 0 || IsSolidAt(ahead_x, WrapSub(ahead_y, 16 * kPx)) == 1 ||
        last_touched_event == tile_event::TURN_AROUND) {
        o.speed_x = WrapSub(0, o.speed_x);
        o.x = WrapAdd(o.x, o.speed_x);
    }
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) >> 3, o.anim);
    DrawEnemy(slot);
}

void LizardWalk(int slot, GameObject& o) {
    const int32_t f = o.frame_index;
    // k falls from 7 to 0 over frames 0 to 7, then climbs from 1 to 8 over frames 8 to 15. The
    // speed follows it, from half a pixel per tick at frame 7 to a full pixel at frame 15.
    const int32_t k = (f < 8 ? 7 - (f & 15) : (f & 15) - 7) & 15;
    o.speed_x = WrapMul(o.direction, WrapAdd(sine_table[k * 32], kPx) / 2);
    if ((game_ticks & 7) == 0 && o.frame_index == 0)
        PlaySoundAt(o.x, o.y, kLizardSounds[RandomDraw() & 3], 0, 0);
    WalkerStep(slot);
}

void LizardFrozen(int slot, GameObject& o) {
    // The state before freezing tells whether the lizard still had its copter. If so, the copter
    // is drawn stopped on its first frame; after a fall there is none to draw.
    const uint8_t was = o.saved_state;
    if (was == STATE_REST || was == 2 || was == STATE_STILL || was == STATE_ATTACK)
        SubmitSprite(o.x, WrapAdd(o.y, 4 * kPx), 3, o.direction, 16, 0, FirstFrameOfAnim(LizardAnim(kLizardCopter)));
    FrozenEnemyStep(slot, FrozenVariant::Thaw);
}

} // namespace

// The path is start, circle, deflate, fall. No routine here enters STATE_HIT; it has to be set
// from outside, and until then the sucker circles.
void FloatSuckerBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = STATE_FLOAT; break;
    case STATE_FLOAT: SuckerCircle(slot, o); break;
    case STATE_HIT: SuckerDeflate(slot, o); break;
    case STATE_STILL: SuckerFall(slot, o); break;
    default: CommonStateTail(slot, FrozenTail::Shatter); break;
    }
}

// Runs from start to wait, through state 2 into flight, then back and forth between flight and
// throw. STATE_FALL leads to the walk, and no step here leads from there back into the air.
void FloatLizardBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: LizardStart(o); break;
    case STATE_REST: LizardWait(slot, o); break;
    // Lasts a single tick: it sets the flying animation and flies at once, so waking costs no idle
    // frame.
    case 2:
        o.state = STATE_STILL;
        o.anim = LizardAnim(kLizardFly);
        LizardFly(slot, o);
        break;
    case STATE_STILL: LizardFly(slot, o); break;
    case STATE_ATTACK: LizardBomb(slot, o); break;
    case STATE_FALL: LizardFall(slot, o); break;
    case STATE_WALK: LizardWalk(slot, o); break;
    case STATE_FREEZE: LizardFrozen(slot, o); break;
    case STATE_STUCK:
        o.frame_index = CycledIndex((static_cast<uint32_t>(game_ticks) >> 3) & 0xFF, o.anim);
        DrawEnemy(slot);
        break;
    default: CommonStateTail(slot); break;
    }
}
