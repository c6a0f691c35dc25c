// Four creatures that ignore the tiles and steer by arithmetic on their own
// position: the bat, the dragonfly, the spark and the harmless moth.
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/creatures.h"
#include "objects/flyer_steps.h"
#include "objects/flyers.h"

using namespace flyers;

namespace {

// --- Bat -----------------------------------------------------------------------------------

constexpr int kBatFly = 0, kBatHang = 1, kBatTakeOff = 3;
// BatFly compares this with a sum of two squared pixel distances, so it needs no root: 256 * 256 =
// 65536, and a player exactly that far along one axis still counts.
constexpr int32_t kBatRoostRange2 = 65536; // 256 px from the roost

uint16_t BatAnim(int offset) { return static_cast<uint16_t>(Anim(anim_set::BAT, offset)); }

void StepWrapping(GameObject& o) {
    ++o.frame_index;
    WrapFrame(o);
}

// Searches for a player on one tick in eight: the call that finds the counter at 7 clears it,
// steps the frame and looks around. The clear also hands BatTakeOff a counter of 0.
void BatHang(int slot, GameObject& o) {
    const int32_t old = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    if ((old & 7) == 7) {
        o.counter = 0;
        StepWrapping(o);
        const int n = FindNearestPlayer(slot, 0x4000);
        if (n >= 0) {
            o.aux1 = n;
            o.state = 27;
            o.frame_index = 0;
            o.anim = BatAnim(kBatTakeOff);
        }
    }
    DrawEnemy(slot);
}

// The bat stays in place until the animation has run out. The frame goes back to 0 together with
// the change of animation, so flight starts on its first frame.
void BatTakeOff(int slot, GameObject& o) {
    LoopSoundInAux11(o, sound_id::BAT_BATFLY1, 43, 0);
    if (StepFrameCounted(o, 3) && AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_STILL;
        o.anim = BatAnim(kBatFly);
    }
    DrawEnemy(slot);
}

// Sets no state, so a bat once roused does not hang again. With its player out of range it
// flutters about the roost, and since aux1 is kept it goes after him when he returns.
void BatFly(int slot, GameObject& o) {
    LoopSoundInAux11(o, sound_id::BAT_BATFLY1, 43, 0);
    // Its player while he stays near the roost, else the roost.
    int32_t tx = o.origin_x, ty = o.origin_y;
    if (const Player* p = PlayerNumber(o.aux1)) {
        // Distance is measured from the roost, not from the bat, so the bat cannot be lured away
        // step by step. The squares are summed in 64 bits to keep them from overflowing.
        const int64_t dx = WholePx(p->x, o.origin_x), dy = WholePx(p->y, o.origin_y);
        if (dx * dx + dy * dy <= kBatRoostRange2) {
            tx = p->x;
            ty = p->y;
        }
    }
    // The step is drawn anew each tick, from 0 to 32767 * 3 = 98301 units, whatever the distance
    // left. It can overshoot the target, and the next tick then steps back.
    if (tx > o.x)
        o.x = WrapAdd(o.x, static_cast<int32_t>((RandomDraw() & 0x7FFF) * 3));
    else if (tx < o.x)
        o.x = WrapSub(o.x, static_cast<int32_t>((RandomDraw() & 0x7FFF) * 3));
    o.y = WrapAdd(o.y, o.speed_y);
    if (StepFrameCounted(o, 7)) {
        // The margin of one pixel keeps the bat from flipping its facing while x jitters around
        // the target.
        if (tx < WrapSub(o.x, kPx)) o.direction = -1;
        else if (tx > WrapAdd(o.x, kPx)) o.direction = 1;
        // Drawn only when StepFrameCounted reports a step; between those ticks line-straight
        // vertical runs go on at the old speed.
        if (ty < o.y) o.speed_y = -static_cast<int32_t>((RandomDraw() & 0x7FFF) * 4);
        else if (ty > o.y) o.speed_y = static_cast<int32_t>((RandomDraw() & 0x7FFF) * 4);
        WrapFrame(o);
    }
    DrawEnemy(slot);
}

// --- Dragonfly -------------------------------------------------------------------------------

constexpr int32_t kDartTicks = 64;
// DragonflyShadow tests the count as it was before the decrement, so this gives exactly 560 calls,
// the last of which only switches state and bobs.
constexpr int32_t kShadowTicks = 560;
// DragonflyChase tests after the decrement and for below zero, so a count of 140 gives 141 calls.
constexpr int32_t kChaseTicks = 140;

// The frame comes from the shared clock, not from the object, so dragonflies in the same state
// beat their wings together. A divisor of 2 runs three times as fast as 6.
uint8_t ByTicks(uint32_t divisor, const GameObject& o) {
    return CycledIndex(static_cast<uint32_t>(game_ticks) / divisor, o.anim);
}

void FacePlayer(GameObject& o, const Player& p) {
    if (p.x > o.x) o.direction = 1;
    else if (p.x < o.x) o.direction = -1;
}

// The sine is added to y as a speed, not as an offset. The index moves 16 entries a tick, so 64
// ticks cover all 1024 entries, one full turn.
void DragonflyHover(int slot, GameObject& o) {
    o.frame_index = ByTicks(6, o);
    o.y = CapAboveWater(WrapAdd(o.y, sine_table[(game_ticks & 0x3F) * 16] / 2));
    DrawEnemy(slot);
    const int n = FindNearestPlayer(slot, 0x4000);
    if (n < 0) return;
    const Player& p = players[n];
    // Must come before aux3 is worked out: the direction decides which side of the player counts
    // as beyond.
    FacePlayer(o, p);
    o.state = STATE_STILL;
    o.aux2 = kDartTicks;
    o.aux1 = n;
    // A straight dart to about 64 px above and 96 px beyond the player.
    const int32_t wobble = WrapMul(4, sine_table[WrapSub(WrapMul(game_ticks, 32), WrapMul(o.counter, 32)) & 0x3FF]);
    o.aux4 = WrapSub(WrapSub(WrapAdd(p.y, wobble), o.y), 64 * kPx) / kDartTicks;
    // With the player 160 px to the right the goal is 160 + 96 = 256 px away, which makes 4 px a
    // tick over 64 ticks.
    o.aux3 = WrapSub(WrapAdd(p.x, WrapMul(o.direction, 96 * kPx)), o.x) / kDartTicks;
    o.counter = 0;
}

void DragonflyDart(int slot, GameObject& o) {
    o.direction = o.aux3 < 0 ? -1 : 1;
    o.x = WrapAdd(o.x, o.aux3);
    o.y = CapAboveWater(WrapAdd(o.y, o.aux4));
    const int32_t left = o.aux2;
    o.aux2 = WrapSub(o.aux2, 1);
    if (left <= 1) {
        o.state = STATE_FLOAT;
        o.counter = kShadowTicks;
        // From here aux3 and aux4 stop being the dart's speeds: aux3 becomes the choice of side
        // and aux4 the ticks until the next draw. The move above has to use them first.
        o.aux3 = static_cast<int32_t>(RandomDraw() & 1);
        o.aux4 = 16 + static_cast<int32_t>(RandomDraw() & 0x3F);
    }
    o.frame_index = ByTicks(2, o);
    DrawEnemy(slot);
}

// Keeps a place 96 px to one side of the player and 64 px above him until the counter runs out,
// then goes over to the chase.
void DragonflyShadow(int slot, GameObject& o, const Player& p) {
    o.aux4 = WrapSub(o.aux4, 1);
    if (o.aux4 < 0) {
        o.aux4 = 16 + static_cast<int32_t>(RandomDraw() & 0x3F);
        o.aux3 = static_cast<int32_t>(RandomDraw() & 1);
    }
    const int32_t left = o.counter;
    o.counter = WrapSub(o.counter, 1);
    if (left <= 1) {
        o.state = STATE_ATTACK;
        o.counter = kChaseTicks;
    } else {
        const int32_t d = level_state.difficulty;
        const int32_t lim = WrapMul(WrapAdd(d, 2), kPx);
        // On hard difficulty it now and then takes its place behind the player's back.
        const int32_t side = d == 2 && o.aux3 == 1 ? p.direction : o.direction;
        // Subtracting the side puts the place behind that direction. A dragonfly left of the
        // player faces right (1), so it aims at p.x - 96 px and stays on its own side.
        const int32_t wx = WrapSub(WrapSub(p.x, WrapMul(side, 96 * kPx)), o.x);
        const int32_t wobble =
            WrapMul(4, sine_table[WrapMul(WrapSub(game_ticks, o.counter), 32) & 0x3FF]);
        const int32_t wy = WrapSub(WrapSub(WrapAdd(p.y, wobble), 64 * kPx), o.y);
        o.x = WrapAdd(o.x, Clamp(wx, -lim, lim));
        o.y = WrapAdd(o.y, Clamp(wy, -lim, lim));
        FacePlayer(o, p);
    }
    o.frame_index = ByTicks(2, o);
    // The cap is applied after both the steering and this bob, so neither can leave the drawn
    // position below the limit.
    o.y = CapAboveWater(WrapAdd(o.y, sine_table[(game_ticks & 0xFF) * 4]));
    DrawEnemy(slot);
}

// Steers by speed instead of position, so it swings past a player who dodges. Difficulty raises
// both the top speed, d + 2 px a tick, and the step by which the speed may change.
void DragonflyChase(int slot, GameObject& o, const Player& p) {
    const int32_t d = level_state.difficulty;
    const int32_t lim = WrapMul(WrapAdd(d, 2), kPx);
    const int32_t step = WrapMul(WrapAdd(d, 1), 1024);
    o.speed_x = Approach(o.speed_x, Clamp(WrapSub(p.x, o.x), -lim, lim), step);
    o.speed_y = Approach(o.speed_y, Clamp(WrapSub(p.y, o.y), -lim, lim), step);
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = CapAboveWater(WrapAdd(o.y, o.speed_y));
    if (o.speed_x < 0) o.direction = -1;
    else if (o.speed_x > 0) o.direction = 1;
    o.frame_index = ByTicks(2, o);
    DrawEnemy(slot);
    o.counter = WrapSub(o.counter, 1);
    if (o.counter < 0) {
        o.counter = 0;
        o.state = STATE_RETURN;
    }
}

void DragonflyReturn(int slot, GameObject& o) {
    const int32_t lim = WrapMul(WrapAdd(level_state.difficulty, 4), kPx);
    // Averages the wanted speed with the old one, which bends the chase smoothly into the flight
    // home. From rest at difficulty 0 and far away, the speed goes 2, 3, 3.5 px, nearing 4.
    o.speed_x = WrapAdd(Clamp(WrapSub(o.origin_x, o.x), -lim, lim), o.speed_x) / 2;
    o.speed_y = WrapAdd(Clamp(WrapSub(o.origin_y, o.y), -lim, lim), o.speed_y) / 2;
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = CapAboveWater(WrapAdd(o.y, o.speed_y));
    if (o.speed_x < -8000) o.direction = -1;
    else if (o.speed_x > 8000) o.direction = 1;
    o.frame_index = ByTicks(6, o);
    DrawEnemy(slot);
    constexpr uint32_t kLow20 = 0xFFFFF;
    // Home is reached when both coordinates agree with the origin in all but their lowest 12 bits;
    // an exact match is not needed.
    if (((static_cast<uint32_t>(o.x) >> 12) & kLow20) == ((static_cast<uint32_t>(o.origin_x) >> 12) & kLow20) &&
        ((static_cast<uint32_t>(o.y) >> 12) & kLow20) == ((static_cast<uint32_t>(o.origin_y) >> 12) & kLow20)) {
        o.counter = 0;
        o.state = STATE_IDLE;
    }
}

// Thaws as the enemies do, but its shiver never dips below the water cap either.
void DragonflyFrozen(int slot, GameObject& o) {
    if (o.freeze > 0) --o.freeze;
    if (o.freeze == 0) o.state = o.saved_state;
    if (o.freeze >= 30) {
        DrawEnemy(slot);
        return;
    }
    // Below 30 the shiver moves y by -32764 to 32768 units and puts 0 or 1 into freeze for the
    // draw alone. Both are put back afterwards, or the position would drift and the countdown
    // would be lost.
    const int32_t y = o.y;
    const uint8_t freeze = o.freeze;
    const uint32_t r = RandomDraw();
    o.y = CapAboveWater(WrapAdd(y, static_cast<int32_t>(r & 0x3FFF) * 4 - 32764));
    o.freeze = static_cast<uint8_t>(RandomDraw() & 1);
    DrawEnemy(slot);
    o.y = y;
    o.freeze = freeze;
}

// --- Spark -----------------------------------------------------------------------------------

void Coast(GameObject& o) {
    o.speed_x = Scale(o.speed_x, 31, 32);
    o.speed_y = Scale(o.speed_y, 31, 32);
}

// Creeps up on a player only while he faces away. With nobody in reach the speed dies down but x
// and y are left alone.
void SparkFloat(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    const int n = FindNearestPlayer(slot, 0x10000);
    if (n < 0) {
        Coast(o);
    } else {
        const Player& p = players[n];
        const int32_t dx = WrapSub(p.x, o.x), dy = WrapSub(p.y, o.y);
        // A player to the left (dx < 0) who faces right is looking at the spark, and likewise
        // mirrored. With dx at 0 only the closeness test can stop it.
        const bool looked_at = (dx < 0 && p.direction >= 1) || (dx > 0 && p.direction < 0);
        const bool close = dx >= -16 * kPx && dx <= 16 * kPx && dy >= -16 * kPx && dy <= 16 * kPx;
        if (looked_at || close) {
            Coast(o);
        } else {
            const int32_t lim = WrapMul(WrapAdd(level_state.difficulty, 2), kPx);
            o.speed_x = Approach(o.speed_x, Clamp(dx, -lim, lim), 4096);
            o.speed_y = Approach(o.speed_y, Clamp(dy, -lim, lim), 4096);
        }
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        // The sign is the reverse of the one FacePlayer sets.
        if (dx > 0) o.direction = -1;
        else if (dx < 0) o.direction = 1;
    }
    o.frame_index = CycledIndex(static_cast<uint32_t>(o.counter) / 6, o.anim);
    DrawEnemy(slot);
}

// --- Moth ------------------------------------------------------------------------------------

constexpr int32_t kMothMoveTicks = 64;

// The 64-tick straight move back onto its resting place.
void MothLand(GameObject& o) {
    o.counter = 0;
    o.state = STATE_RETURN;
    o.aux2 = kMothMoveTicks;
    o.aux3 = WrapSub(o.origin_x, o.x) / kMothMoveTicks;
    // Aims at aux1, the height MothStart stored after the drop to the floor, since origin_y may
    // lie above it.
    o.aux4 = WrapSub(o.aux1, o.y) / kMothMoveTicks;
}

void MothStart(int slot, GameObject& o) {
    // Has to run before aux1 takes o.y, which is the height every landing returns to.
    DropObjectToFloor(slot);
    // One colouring per moth, from its event.
    static constexpr int kColouring[4] = {3, 1, 0, 2};
    const int32_t v = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 3) & 3;
    o.anim = static_cast<uint16_t>(Anim(anim_set::MOTH, kColouring[v]));
    o.state = STATE_IDLE;
    o.aux1 = o.y;
    o.counter = static_cast<int32_t>(RandomDraw() & 0x3FF);
}

void MothRest(int slot, GameObject& o) {
    o.frame_index = 0;
    o.counter = WrapAdd(o.counter, 1);
    DrawEnemy(slot);
    if (FindNearestPlayer(slot, 4096) < 0) return;
    o.state = STATE_STILL;
    o.aux2 = kMothMoveTicks;
    const uint32_t e = static_cast<uint32_t>(o.counter) & 0x3FF;
    // Aims at where MothFlutter's curve will be 64 counts later. For e = 0 these are entries 256
    // and 384; after 64 moves the counter is 64, and the flutter's 64 * 4 and 64 * 2 + 256 give
    // the same entries.
    o.aux3 = WrapSub(WrapAdd(o.origin_x, WrapMul(32, sine_table[(e * 4 + 256) & 0x3FF])), o.x) / kMothMoveTicks;
    o.aux4 = WrapSub(WrapAdd(o.origin_y, WrapMul(24, sine_table[(e * 2 + 384) & 0x3FF])), o.y) / kMothMoveTicks;
}

// Serves both straight flights; the state tells them apart at the end, going out into the flutter
// or home to rest.
void MothMove(int slot, GameObject& o) {
    o.direction = o.aux3 < 0 ? -1 : 1;
    o.x = WrapAdd(o.x, o.aux3);
    o.y = WrapAdd(o.y, o.aux4);
    const int32_t left = o.aux2;
    o.aux2 = WrapSub(o.aux2, 1);
    if (left <= 1) o.state = o.state == STATE_STILL ? STATE_FLOAT : STATE_IDLE;
    o.counter = WrapAdd(o.counter, 1);
    o.frame_index = CycledIndex(static_cast<uint32_t>(o.counter) / 6, o.anim);
    DrawEnemy(slot);
}

void MothFlutter(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1 + static_cast<int32_t>(RandomDraw() & 3));
    const uint32_t c = static_cast<uint32_t>(o.counter);
    const int32_t swing_x = WrapMul(32, sine_table[(c & 0xFF) * 4]);
    // Worked out from the origin each tick, so the jitter never adds up. The constant is 8191 *
    // 32, which centres a draw of 0 to 16383 * 32 around zero.
    o.x = WrapSub(WrapAdd(WrapAdd(o.origin_x, swing_x), static_cast<int32_t>((RandomDraw() & 0x3FFF) * 32)), 0x3FFE0);
    // Bit 7 marks the second half of the 256-count swing. The sound plays only when the facing
    // really changes, once per half.
    if (c & 0x80) {
        if (o.direction < 0)
            PlaySoundAt(o.x, o.y, sound_id::COMMON_FOEW1, 10, 30300 + static_cast<int32_t>(RandomDraw() & 0x7FF));
        o.direction = 1;
    } else {
        if (o.direction > 0)
            PlaySoundAt(o.x, o.y, sound_id::COMMON_FOEW1, 10, 30000 + static_cast<int32_t>(RandomDraw() & 0x7FF));
        o.direction = -1;
    }
    const int32_t jitter_y = static_cast<int32_t>((RandomDraw() & 0x3FFF) * 24);
    const int32_t swing_y = WrapMul(24, sine_table[(c * 2 + 256) & 0x3FF]);
    o.y = WrapSub(WrapAdd(WrapAdd(o.origin_y, jitter_y), swing_y), 196584);
    o.frame_index = CycledIndex(c / 6, o.anim);
    DrawEnemy(slot);
    // The reach is wider than the 4096 that rouses a resting moth, so one at the edge does not
    // keep landing and taking off.
    if (FindNearestPlayer(slot, 0x4000) < 0) MothLand(o);
}

// On thawing the moth does not resume its saved state but flies straight back to its resting
// place.
void MothFrozen(int slot, GameObject& o) {
    if (o.freeze) --o.freeze;
    if (o.freeze == 0) MothLand(o);
    if (o.freeze >= 30)
        DrawEnemy(slot);
    else
        DrawShivering(slot);
}

} // namespace

void BatBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.direction = 1;
        o.state = 12;
        o.anim = BatAnim(kBatHang);
        break;
    case 12: BatHang(slot, o); break;
    case 27: BatTakeOff(slot, o); break;
    case STATE_STILL: BatFly(slot, o); break;
    case STATE_FREEZE:
        o.aux4 = 0;
        FrozenEnemyStep(slot, FrozenVariant::Shatter);
        break;
    default: CommonStateTail(slot); break;
    }
}

void DragonflyBehaviour(int slot) {
    GameObject& o = objects[slot];
    // Leaves before the sound and the draw, so these states do nothing at all here.
    if (o.state >= 31) return;
    if (o.state != STATE_FREEZE) LoopSoundInAux11(o, sound_id::DRAGFLY_BEELOOP, 43, 22050);
    const Player* p = PlayerNumber(o.aux1);
    switch (o.state) {
    case STATE_START:
        o.state = STATE_IDLE;
        o.counter = static_cast<int32_t>(RandomDraw() & 0xFF);
        break;
    case STATE_IDLE: DragonflyHover(slot, o); break;
    case STATE_STILL: DragonflyDart(slot, o); break;
    case STATE_FLOAT:
        if (p) DragonflyShadow(slot, o, *p);
        else o.state = STATE_RETURN; // a target word naming no player: home
        break;
    case STATE_ATTACK:
        if (p) DragonflyChase(slot, o, *p);
        else o.state = STATE_RETURN;
        break;
    case STATE_RETURN: DragonflyReturn(slot, o); break;
    case STATE_FREEZE: DragonflyFrozen(slot, o); break;
    default: CommonStateTail(slot); break;
    }
}

void SparkBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = STATE_FLOAT; break;
    case STATE_FLOAT: SparkFloat(slot, o); break;
    default: CommonStateTail(slot, FrozenTail::Shatter); break;
    }
}

void MothBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: MothStart(slot, o); break;
    case STATE_IDLE: MothRest(slot, o); break;
    case STATE_STILL:
    case STATE_RETURN: MothMove(slot, o); break;
    case STATE_FLOAT: MothFlutter(slot, o); break;
    case STATE_FREEZE: MothFrozen(slot, o); break;
    default: CommonStateTail(slot); break;
    }
}
