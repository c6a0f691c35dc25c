// The bird cage and the companion bird it frees: the bird follows its owner,
// shoots (BIRD) or dives at (CHUCK) enemies near him, perches when he stands
// idle and flies away when he loses it; a hurt bird sheds feathers.
#include <cstdlib>
#include <cstring>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_range.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// A touched cage spawns the bird, gives it the opener's id in aux1 and its own animation set, and
// then stays open. From then on CompanionBirdBehaviour looks up the owner on each tick and runs
// the step for the current state: follow, dive, perch, death or leave. Following is the hub, from
// which a dive or a perch starts and to which both return through BackToOwner. The owner's
// has_companion_bird flag ties the parts together: cleared, it sends the bird away and lets the
// open cage be removed. The field aux3 holds the prey's slot in a dive but the phase on a perch,
// so each state sets it on entry.
constexpr uint8_t kDeath = 14, kDive = 22, kLeave = 26, kPerch = 28;
constexpr int32_t kIdleBeforePerch = 280;
constexpr int32_t kFirstLook = 140;

// Animation offsets in the bird's set.
constexpr int kCageClosed = 3, kCageOpen = 4, kFeatherA = 6, kFlying = 9, kHurt = 10;
constexpr int kPerchOneOff = 11, kPerchA1 = 12, kPerchA2 = 13, kPerchA3 = 14;
constexpr int kPerchB1 = 15, kPerchB2 = 16, kPerchB3 = 17, kPerchRest = 18;

// The bird's set: BIRD or CHUCK as the cage chose; anything else reads as BIRD.
int BirdSet(const GameObject& o) { return o.anim_set == anim_set::CHUCK ? anim_set::CHUCK : anim_set::BIRD; }
// Offsets count from the first animation of the set, so one offset serves both BIRD and CHUCK.
uint16_t BirdAnim(const GameObject& o, int offset) {
    return static_cast<uint16_t>(anim_set_first[BirdSet(o)] + static_cast<uint32_t>(offset));
}
void SetAnim(GameObject& o, int offset) { o.anim = BirdAnim(o, offset); }

bool UnderWater(int32_t y) { return y > level_state.water_level; }
// The bird keeps 12 px above the water surface.
void KeepAboveWater(GameObject& o) {
    // The test for NO_WATER is needed because the limit is computed from the water level even in a
    // level without water.
    const int32_t limit = WrapSub(level_state.water_level, 12 * kPx);
    if (level_state.water_level != NO_WATER && o.y > limit) o.y = limit;
}

void WingBeat(const GameObject& o) {
    const int32_t sound = (RandomDraw() & 1) ? sound_id::COMMON_BIRDFLY : sound_id::COMMON_BIRDFLY2;
    PlaySoundAt(o.x, o.y, sound, 40, 0);
}

// Every 8 game ticks the frame advances; the wing beats once per cycle.
void FlapAndDraw(int slot) {
    GameObject& o = objects[slot];
    SetAnim(o, kFlying);
    AnimateObject(o, 8);
    // Both tests are needed: frame 6 stays up for 8 ticks, and without the tick test the sound
    // would start on each of them.
    if ((game_ticks & 7) == 0 && o.frame_index == 6) WingBeat(o);
    SubmitObjectSprite(slot);
}

void BackToOwner(GameObject& o) {
    o.state = STATE_STILL;
    SetAnim(o, kFlying);
}

// --- Prey ----------------------------------------------------------------------------------

// A CHUCK bird dives at prey 2 to 150 px below, 31 to 51 degrees off the vertical.
bool TryDive(GameObject& bird, int target, int32_t dx, int32_t dy) {
    // The lower bound also keeps the divisor below at 2 or more, so the division cannot be by
    // zero.
    if (dy < 0x20001 || dy > 0x95FFFF) return false;
    // This is the sideways distance per pixel of depth in 16.16, the tangent of the angle from the
    // vertical. Prey 64 px below and 64 px aside gives 65536, or 45 degrees, and passes; straight
    // below gives 0 and fails.
    const int64_t slope = std::llabs(static_cast<int64_t>(dx)) / (dy >> 16);
    if (slope < 40001 || slope > 79999) return false;
    // The aim is fixed here and reaches the prey's present place in 32 ticks: 64 px away on an
    // axis means 2 px per tick. Prey that moves meanwhile is not tracked.
    bird.speed_y = dy / 32;
    bird.speed_x = dx / 32;
    bird.direction = bird.speed_x < 0 ? -1 : 1;
    bird.counter = 0;
    bird.state = kDive;
    bird.aux3 = target;
    return true;
}

// A BIRD bird shoots a pair at prey in front of it, 16 px above to 64 px below.
void TryShoot(int slot, int32_t dx, int32_t dy) {
    GameObject& bird = objects[slot];
    if (dy < -0xFFFFF || dy > 0x3FFFFF) return;
    // The bird does not turn to shoot. Prey behind it or exactly level with its x is passed over,
    // and the sideways distance has no limit.
    if (!((bird.direction > 0 && dx > 0) || (bird.direction < 0 && dx < 0))) return;
    const int32_t owner = bird.aux1;
    // The shots count for the owner.
    if (const int a = SpawnAtGunSpot(slot, object_type::BLASTER_SHOT)) objects[a].creator = owner;
    if (const int b = SpawnAtGunSpot(slot, object_type::BLASTER_SHOT)) {
        objects[b].creator = owner;
        // The second shot gets a vertical speed of 1.5 px per tick, so the pair spreads.
        objects[b].speed_y = 0x18000;
    }
    // BirdFollowStep looks for prey at multiples of 8 above 140, so the next look comes at 144, 39
    // ticks from now. The pause applies even if no slot was free for a shot.
    objects[slot].counter = 105;
}

void LookForPrey(int slot) {
    GameObject& bird = objects[slot];
    const bool chuck = BirdSet(bird) == anim_set::CHUCK;
    // The scan starts at 1 because slot 0 stands for no object, as in the results of SpawnObject.
    for (int s = 1; s < object_high_water && s < object_capacity; ++s) {
        const GameObject& prey = objects[s];
        if (prey.proc == Behaviour::None || !(prey.kind & KIND_HOMING_TARGET)) continue;
        const int32_t dx = WrapSub(prey.x, bird.x), dy = WrapSub(prey.y, bird.y);
        if (chuck) {
            // A CHUCK bird takes the first prey in slot order that fits and stops there, since it
            // can dive at one target only. A BIRD bird goes on through the list and fires a pair
            // for each prey that fits.
            if (TryDive(bird, s, dx, dy)) return;
        } else {
            TryShoot(slot, dx, dy);
        }
    }
}

// --- Perches -------------------------------------------------------------------------------

bool SameMaskAsEmpty(uint32_t tile) {
    // The mask keeps only the tile number, dropping the higher bits, so the index stays inside the
    // table.
    const uint32_t* a = tile_masks[tile & (kTileValues - 1)];
    const uint32_t* b = tile_masks[0];
    // Equal pointers settle it without reading the masks, and also cover the case where both are
    // null. A single null counts as different.
    if (a == b) return true;
    if (!a || !b) return false;
    // A mask is 32 rows of 32 bits, one bit for each pixel of the tile.
    return memcmp(a, b, 32 * sizeof(uint32_t)) == 0;
}

// A clear tile on the sprite layer with a solid tile below it.
bool IsPerch(int column, int row) {
    const uint32_t here = MainLayerTileAt(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
    const uint32_t below = MainLayerTileAt(static_cast<uint32_t>(column), static_cast<uint32_t>(row + 1));
    return SameMaskAsEmpty(here) && below != 0 && !SameMaskAsEmpty(below);
}

// The lowest row with a perch around the bird, the first one in that row;
// none closer than 3 tiles (row and column together) to the owner.
bool FindPerch(const GameObject& bird, const Player& owner, int* column, int* row) {
    const int bx = bird.x >> 21, by = bird.y >> 21;
    const int px = owner.x >> 21, py = owner.y >> 21;
    bool found = false;
    for (int r = by - 3; r <= by + 4; ++r) {
        // The last row is left out because IsPerch also reads the row below; the last column has
        // no such need and is allowed.
        if (r < 0 || r >= level_state.level_max_tile_y) continue;
        for (int c = bx - 4; c <= bx + 1; ++c) {
            if (c < 0 || c > level_state.level_max_tile_x) continue;
            // With the owner in the same row, a tile 2 columns away is refused and one 3 columns
            // away is accepted.
            if (std::abs(c - px) + std::abs(r - py) < 3) continue;
            if (!IsPerch(c, r)) continue;
            *column = c;
            *row = r;
            found = true;
            // This leaves only the column loop. Lower rows are still searched and overwrite the
            // result, which is how the lowest row wins.
            break;
        }
    }
    return found;
}

// Moves on from a finished perch animation to the next one.
void NextPerchAnimation(GameObject& o) {
    // Phase 3 is rest and the hub of the perch. Phase 2 is a single animation, while 4, 5, 6 and
    // 7, 8, 9 are two sequences of start, loop and end. Phase 1, the flight to the perch, falls to
    // the default and simply repeats its wing cycle.
    switch (o.aux3) {
    case 3: {
        // The ground is tested first, so no random number is drawn without something solid 20 px
        // below. On solid ground the chance is 1 in 8 each time the rest animation ends.
        if (IsSolidAt(o.x, WrapAdd(o.y, 20 * kPx)) != 0 && (RandomDraw() & 7) == 4) {
            o.aux3 = 2;
            SetAnim(o, kPerchOneOff);
            break;
        }
        // One time in 4 a sequence starts, with even odds between the two; otherwise the rest
        // animation plays again.
        if ((RandomDraw() & 3) == 0) {
            if ((RandomDraw() & 1) == 0) {
                o.aux3 = 7;
                SetAnim(o, kPerchB1);
            } else {
                o.aux3 = 4;
                SetAnim(o, kPerchA1);
            }
        }
        break;
    }
    case 2:
    case 6:
    case 9:
        o.aux3 = 3;
        SetAnim(o, kPerchRest);
        break;
    case 4:
        o.aux3 = 5;
        SetAnim(o, kPerchA2);
        break;
    case 5:
        // The loop ends with a chance of 1 in 4 after each pass, so it plays 4 times on average.
        // Phase 8 works the same way.
        if ((RandomDraw() & 3) == 0) {
            o.aux3 = 6;
            SetAnim(o, kPerchA3);
        }
        break;
    case 7:
        o.aux3 = 8;
        SetAnim(o, kPerchB2);
        break;
    case 8:
        if ((RandomDraw() & 3) == 0) {
            o.aux3 = 9;
            SetAnim(o, kPerchB3);
        }
        break;
    default: break;
    }
}

} // namespace

// --- The cage ------------------------------------------------------------------------------

void BirdCageBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        // Without the parameter the set is left alone, and BirdSet reads anything but CHUCK as
        // BIRD.
        if (GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 1)) o.anim_set = anim_set::CHUCK;
        SetAnim(o, kCageClosed);
        o.kill_anim = BirdAnim(o, kCageOpen);
        o.frame = FirstFrameOfAnim(o.anim);
        PlaceObjectOnFloor(slot);
        objects[slot].state = STATE_REST;
        return;
    case STATE_REST:
        // The counter doubles as a mode: 0 while the animation plays, above 0 while the cage waits
        // on the first frame.
        if (o.counter == 0) {
            // Plays once, one frame per 8 ticks, then waits a while.
            if ((game_ticks & 7) == 0) ++o.frame_index;
            const int32_t count = AnimFrameCount(o.anim);
            if (o.frame_index >= count) {
                o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
                o.counter = 1;
            }
            SetObjectFrame(o);
        } else {
            ++o.counter;
            // The random part is drawn anew on each tick, so the wait can end from 141 on and is
            // over at 204 at the latest, because the draw is never above 63.
            if (o.counter > 140 + static_cast<int32_t>(RandomDraw() & 63)) {
                o.counter = 0;
                o.frame_index = 0;
            }
            o.frame = FirstFrameOfAnim(o.anim);
        }
        SubmitObjectSprite(slot);
        return;
    case STATE_ACTIVATED: {
        const int bird = SpawnObject(o.x, o.y, object_type::COMPANION_BIRD, 0);
        if (!bird) {
            // No room: the cage stays closed for the next touch, so the opener
            // has no bird yet and the cage takes shots again.
            if (Player* opener = PlayerFromId(o.aux1)) opener->has_companion_bird = 0;
            o.hit_mode = ObjectTypeTable[o.type].hit_mode;
            o.aux1 = ObjectTypeTable[o.type].aux1;
            o.state = STATE_REST;
            return;
        }
        // The owner must be set before BirdFollowStep, which returns at once without one. The set
        // must be there too, as it decides the animation and the kind of attack.
        objects[bird].aux1 = o.aux1;
        objects[bird].anim_set = o.anim_set;
        BirdFollowStep(bird);
        o.hit_mode = 1;
        o.light_type = LIGHT_NONE;
        o.state = STATE_DONE;
        return;
    }
    case STATE_DONE:
        SetAnim(o, kCageOpen);
        o.frame_index = 0;
        SetObjectFrame(o);
        SubmitObjectSprite(slot);
        return;
    case STATE_DEACTIVATE: {
        // The state now says only that the cage is to be deactivated, so the animation has to tell
        // whether it was opened.
        if (o.anim == BirdAnim(o, kCageClosed)) {
            DeactivateObject(slot);
            return;
        }
        // An open cage stays while its bird lives, so the event makes no second cage.
        const Player* opener = PlayerFromId(o.aux1);
        if (!opener || !opener->has_companion_bird) RemoveObject(slot);
        else o.state = STATE_DONE;
        return;
    }
    case STATE_KILL: KillObject(slot); return;
    case STATE_FREEZE: FrozenStep(slot); return;
    default: return;
    }
}

// --- The bird ------------------------------------------------------------------------------

void CompanionBirdBehaviour(int slot) {
    GameObject& o = objects[slot];
    const Player* owner = PlayerFromId(o.aux1);
    if (!owner) {
        RemoveObject(slot);
        return;
    }
    // Tested ahead of the switch on each tick, so a bird that loses its owner's flag leaves
    // whatever it was doing, a dive or a perch included.
    if (owner->has_companion_bird == 0) o.state = kLeave;
    switch (o.state) {
    case STATE_START:
        o.state = STATE_STILL;
        SetAnim(o, kFlying);
        return;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE:
        // Never left behind while it has its owner.
        if (owner->has_companion_bird == 0) {
            RemoveObject(slot);
            return;
        }
        // The request is refused: the bird goes back to following and takes its step on this same
        // tick.
        o.state = STATE_STILL;
        BirdFollowStep(slot);
        return;
    case STATE_STILL: BirdFollowStep(slot); return;
    case kDeath: BirdDeathStep(slot); return;
    case kDive: BirdDiveStep(slot); return;
    // Freezing does not hold the bird; it only costs it this tick, in which it neither moves nor
    // is drawn.
    case STATE_FREEZE:
        o.freeze = 0;
        o.state = STATE_STILL;
        SetAnim(o, kFlying);
        return;
    case kLeave: BirdLeaveStep(slot); return;
    case kPerch: BirdPerchStep(slot); return;
    default: return;
    }
}

void BirdFollowStep(int slot) {
    GameObject& o = objects[slot];
    const Player* owner = PlayerFromId(o.aux1);
    if (!owner) return;
    // Behind the player, higher with room above his head, lower while he crouches, bobbing.
    const int32_t xt = WrapSub(owner->x, WrapMul(owner->direction, 32 * kPx));
    int32_t yt = WrapSub(owner->y, WrapMul(55 * kPx, owner->free_above));
    if (owner->crouch_ticks != 0) yt = WrapAdd(yt, 40 * kPx);
    // The index runs through all 1024 entries of the sine table in 64 ticks, in steps of 16, so
    // one bob takes 64 ticks.
    yt = WrapSub(yt, WrapMul(4, sine_table[(game_ticks & 63) * 16]));
    // A 32nd of the gap is closed per tick, so the bird eases in: 64 px behind it moves 2 px, and
    // 32 px behind only 1 px. A moving owner therefore leaves it trailing.
    o.speed_x = WrapSub(xt, o.x) / 32;
    o.speed_y = WrapSub(yt, o.y) / 32;

    // Any tick on which the owner is not idle starts the count again, so the 280 ticks must come
    // in one run.
    o.aux5 = owner->idle_ticks >= 1 ? WrapAdd(o.aux5, 1) : 0;
    if (o.aux5 >= kIdleBeforePerch) {
        o.state = kPerch;
        o.aux3 = 0;
    } else {
        o.x = WrapAdd(o.x, o.speed_x);
        o.direction = owner->direction;
        o.y = WrapAdd(o.y, o.speed_y);
        KeepAboveWater(o);
    }

    o.counter = WrapAdd(o.counter, 1);
    // Until a shot or a dive resets the counter, the search repeats every 8 ticks. It comes after
    // the perch decision, so a dive found on the same tick replaces the perch.
    if (o.counter > kFirstLook && (o.counter & 7) == 0 && object_high_water > 2) LookForPrey(slot);
    FlapAndDraw(slot);
}

void BirdDiveStep(int slot) {
    GameObject& o = objects[slot];
    o.y = WrapAdd(o.y, o.speed_y);
    o.x = WrapAdd(o.x, o.speed_x);
    o.counter = WrapAdd(o.counter, 1);
    KeepAboveWater(o);

    const GameObject* target = ObjectFromSlot(o.aux3);
    const bool target_alive = target && target->proc != Behaviour::None;
    // For the first 30 ticks the dive goes on even if the prey has gone; after that it lasts only
    // while the prey lives.
    bool ended = !(o.counter <= 30 || target_alive);
    if (!ended && target_alive && SpritesOverlap(*target, o) >= 8) {
        // The owner's id goes with the damage, as it does with the shots of a BIRD bird.
        DamageObject(o.aux3, o.aux1, -4);
        ended = true;
    }
    GameObject& b = objects[slot];
    if (ended) {
        // A count of 0 makes BirdFollowStep wait until 144 before it looks for prey again, after a
        // hit or a miss.
        b.counter = 0;
        BackToOwner(b);
    }
    if ((b.counter & 7) == 0) ++b.frame_index;
    if (b.frame_index >= AnimFrameCount(b.anim)) b.frame_index = 0;
    SetObjectFrame(b);
    SubmitObjectSprite(slot);
}

void BirdPerchStep(int slot) {
    GameObject& o = objects[slot];
    const Player* owner = PlayerFromId(o.aux1);
    if (!owner) return;
    // The first movement of the owner ends the perch in any phase, even on the flight there.
    if (owner->idle_ticks == 0) {
        o.aux5 = 0;
        BackToOwner(o);
        SetObjectFrame(o);
        SubmitObjectSprite(slot);
        return;
    }

    if (o.aux3 == 0) {
        int column = 0, row = 0;
        if (!FindPerch(o, *owner, &column, &row)) {
            // Tries again after another spell of idleness.
            o.aux5 = 0;
            o.counter = 0;
            BackToOwner(o);
            SetObjectFrame(o);
            SubmitObjectSprite(slot);
            return;
        }
        // The bird is put on the perch for a moment so that DropObjectToFloor can find where it
        // will stand. It is then set back, and the flight is worked out from the two places.
        const int32_t from_x = o.x, from_y = o.y;
        // This is near the middle of the tile and just under its top: column 10, row 5 gives x 335
        // and y 162 px.
        o.x = o.origin_x = (column * 32 + 15) * kPx;
        o.y = o.origin_y = (row * 32 + 2) * kPx;
        o.creator = 0;
        SetAnim(o, kPerchRest);
        o.frame_index = 0;
        SetObjectFrame(o);
        DropObjectToFloor(slot);
        GameObject& b = objects[slot];
        const int32_t perch_x = b.x, perch_y = b.y;
        b.x = from_x;
        b.y = from_y;
        // The flight takes 32 ticks, so the speed is a 32nd of the way and the landing test in
        // phase 1 must use the same number.
        b.speed_x = WrapSub(perch_x, from_x) / 32;
        b.speed_y = WrapSub(perch_y, from_y) / 32;
        b.direction = b.speed_x < 0 ? -1 : 1;
        b.counter = 0;
        b.frame_index = 0;
        SetAnim(b, kFlying);
        b.aux3 = 1;
    } else if (o.aux3 == 1) {
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        // Here the frames follow the bird's own counter, not game_ticks. The test picks the last
        // of the 8 ticks of frame 6, so the wing sounds once per cycle.
        if (o.frame_index == 6 && (o.counter & 7) == 7) WingBeat(o);
        // The counter goes from 0 to 1 on the tick that sets the course, so phase 1 moves at
        // counts 1 to 32, which makes exactly 32 moves.
        if (o.counter >= 32) {
            o.direction = owner->direction;
            o.aux3 = 3;
            o.frame_index = 0;
            SetAnim(o, kPerchRest);
        }
    }

    GameObject& b = objects[slot];
    b.counter = WrapAdd(b.counter, 1);
    if ((b.counter & 7) == 0) ++b.frame_index;
    if (b.frame_index >= AnimFrameCount(b.anim)) {
        b.frame_index = 0;
        // A finished cycle is the only point where the phase can move on from rest or a sequence,
        // so an animation is not cut short by the next one.
        NextPerchAnimation(b);
    }
    SetObjectFrame(b);
    SubmitObjectSprite(slot);
}

void BirdLeaveStep(int slot) {
    GameObject& o = objects[slot];
    // It flies 2 px ahead and 1 px up per tick, in the direction it last faced, until it is
    // outside the level margin.
    o.x = WrapAdd(o.x, WrapMul(o.direction, 2 * kPx));
    o.y = WrapSub(o.y, kPx);
    if (!IsInsideLevelMargin(o.x, o.y)) {
        RemoveObject(slot);
        return;
    }
    FlapAndDraw(slot);
}

void BirdDeathStep(int slot) {
    GameObject& o = objects[slot];
    // The animation marks the first tick: once it is the hurt one, this block is skipped and no
    // more feathers are shed.
    if (o.anim != BirdAnim(o, kHurt)) {
        o.counter = 0;
        SetAnim(o, kHurt);
        for (int i = 0; i < 8; ++i) {
            const int feather = SpawnObject(o.x, o.y, object_type::SHARD, 0);
            // With no slot free, further tries would be pointless; the bird's own animation goes
            // on with fewer feathers.
            if (!feather) break;
            const uint32_t r = RandomDraw() & 3;
            GameObject& f = objects[feather];
            f.proc = Behaviour::FeatherBehaviour;
            // Of the four values, 0 and 1 pick the first two feathers, while 2 and 3 share the
            // third, which is thus twice as likely as either.
            f.anim = BirdAnim(o, kFeatherA + (r == 0 ? 0 : r == 1 ? 1 : 2));
        }
    }
    GameObject& b = objects[slot];
    b.counter = WrapAdd(b.counter, 1);
    if (b.counter >= 4) {
        b.counter = 0;
        ++b.frame_index;
    }
    if (b.frame_index >= AnimFrameCount(b.anim)) {
        // The hurt animation ends in leaving, not in following, so the bird does not come back to
        // its owner.
        b.state = kLeave;
        b.frame_index = 0;
        SetAnim(b, kFlying);
    }
    SetObjectFrame(b);
    SubmitObjectSprite(slot);
}

void FeatherBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    case STATE_START: {
        // Separate variables fix the order of the draws; C++ leaves the order open for calls
        // within one sum.
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw(), r3 = RandomDraw(), r4 = RandomDraw();
        // The start is scattered by up to a quarter pixel sideways and raised by a quarter to
        // three quarters of a pixel.
        o.x = WrapAdd(o.x, static_cast<int32_t>(r1 & 0x7FFF) - 0x3FFF);
        o.y = WrapSub(o.y, static_cast<int32_t>(r2 & 0x7FFF) + 0x4000);
        // Times 16, the range becomes about 4 px per tick either way, and the same holds for the
        // vertical speed. Under water both are cut to a quarter.
        o.speed_x = (static_cast<int32_t>(r3 & 0x7FFF) - 0x3FFF) * 16;
        o.speed_y = (static_cast<int32_t>(r4 & 0x7FFF) - 0x4000) * 16;
        if (UnderWater(o.y)) {
            o.speed_y >>= 2;
            o.speed_x /= 4;
        }
        if (o.speed_x < 0) o.direction = -1;
        const int32_t count = AnimFrameCount(o.anim);
        const uint32_t r5 = RandomDraw();
        // A random first frame keeps the feathers from turning in step; the test avoids a
        // remainder by zero for an animation without frames.
        o.frame_index = static_cast<uint8_t>(count ? static_cast<int32_t>(r5 & 0x3FFF) % count : 0);
        o.state = STATE_ACTIVATED;
        return;
    }
    default: break;
    }
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    // The depth is tested anew on each tick, so a feather that falls into the water gains speed
    // more slowly from then on, but keeps the speed it has.
    o.speed_y = WrapAdd(o.speed_y, UnderWater(o.y) ? level_state.gravity / 4 : level_state.gravity);
    if (!IsInsideLevelMargin(o.x, o.y)) {
        RemoveObject(slot);
        return;
    }
    AnimateObject(o, 4);
    SubmitObjectSprite(slot);
}
