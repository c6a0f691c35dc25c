// Springs that launch players and objects, the checkpoint that keeps a restart
// point, the two level-end signs, the heavy blocks players stand on and push,
// and the plain walking enemy.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/objects.h"
#include "objects/pickups.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Acts out one tick for the object in a given slot: each public function switches on the object's
// state, does that state's work, and draws the sprite or hands over to a helper that does. The
// start state settles the object on the map and passes it on to rest or walking. Memory between
// ticks lives in the object's aux fields, whose meaning differs by kind: aux1 holds option bits
// for a spring but a used mark for the checkpoint and the bonus sign. Springs and checkpoints find
// whom to act on in special, which must be filled before the launching or activated state runs.
constexpr int32_t kHalfPx = 0x8000;
constexpr int32_t kSinkLimit = 16 * kPx;
constexpr int32_t kLaunchedBySpring = 0x10000; // + the spring's slot in a player's launched_by
constexpr int kLizardWalkAnim = 4;             // LIZARD +4
constexpr int32_t kShakeTicks = 30;            // a frozen walker shakes below this

// Works for powers of two only, since n - 1 serves as a bit mask: with n = 8 it is true on ticks
// 0, 8, 16 and so on.
bool IsTickMultiple(int32_t n) { return (game_ticks & (n - 1)) == 0; }

// Positions are 16.16 fixed point and tiles are 32 px wide, so a shift by 16 + 5 bits gives the
// tile: x = 100 px falls in column 3. The origin is used, so moving the object does not change
// which event is read.
int32_t Param(const GameObject& o, int offset, int width) {
    return GetEventParam(o.origin_x >> 21, o.origin_y >> 21, offset, width);
}

// Zero counts as positive, so callers that must keep the old direction at zero speed test for that
// first.
int8_t SignOf(int32_t v) { return v < 0 ? -1 : 1; }

void ShowFirstFrame(GameObject& o) { o.frame = AnimFrameAt(o.anim, 0); }

// Moves v toward target by at most step, landing on it.
int32_t Approach(int32_t v, int32_t target, int32_t step) {
    // The difference is taken in 64 bits because two far-apart 32-bit positions could overflow it.
    const int64_t d = static_cast<int64_t>(target) - v;
    if (d > step) return WrapAdd(v, step);
    if (d < -step) return WrapSub(v, step);
    return target;
}

// --- Springs ----------------------------------------------------------------------------

void SetUpSpring(int slot) {
    GameObject& o = objects[slot];
    if (o.creator != CREATOR_EVENT_MAP) {
        // A spring that did not come from the event map has no parameters to read, so it gets no
        // cool-down.
        o.aux2 = o.aux3 = 0;
        DropObjectToFloor(slot);
    } else {
        // Two option bits for LaunchPlayer: bit 0 lets a vertical spring keep the player's
        // sideways speed, bit 1 lets a sideways spring keep the vertical speed.
        o.aux1 = Param(o, 1, 2);
        if (o.speed_y != 0) {
            if (Param(o, 0, 1)) {
                // Hanging from the ceiling: it launches downward.
                o.speed_y = WrapSub(0, o.speed_y);
                o.y = WrapSub(o.y, 4 * kPx);
                const int offset = o.type == object_type::SPRING_UP_16   ? 4
                                   : o.type == object_type::SPRING_UP_32 ? 2
                                                                         : 3;
                o.anim = static_cast<uint16_t>(anim_set_first[anim_set::SPRING] + offset);
            } else {
                DropObjectToFloor(slot);
            }
        } else if (o.speed_x != 0) {
            // Against a wall on its right it pushes to the left.
            if (IsSolidAt(WrapAdd(o.x, 32 * kPx), o.y) && !IsSolidAt(WrapSub(o.x, 32 * kPx), o.y)) {
                // The solid tests reach 32 px to both sides. With walls on both sides, or on
                // neither, the spring keeps the direction it came with.
                o.direction = -1;
                o.speed_x = WrapSub(0, o.speed_x);
            }
        }
        // Cool-downs only where players race or fight for the springs.
        if (game_mode >= kBattleMode && game_mode <= kTreasureHuntMode)
            o.aux2 = o.aux3 = Param(o, 3, 4) * kGameTicksPerSecond;
    }
    o.state = STATE_REST;
    // The rest position is noted after the floor drop or ceiling shift, because RestSpring
    // measures the sinking from it and returns to it.
    o.aux4 = o.x;
    o.aux5 = o.y;
    o.special = 0;
}

// While cooling down the spring sinks away from where it launches, at most
// 16 px; once cooled down a placed spring comes back to its rest position.
void RestSpring(int slot) {
    GameObject& o = objects[slot];
    // The cool-down runs while aux3 is below aux2. Set-up makes the two equal, so a new spring is
    // ready at once, and LaunchPlayer starts the wait by zeroing aux3. SpringBehaviour counts too,
    // so a resting spring gains two a tick until it is ready.
    o.aux3 = WrapAdd(o.aux3, 1);
    if (o.aux3 < o.aux2) {
        // y grows downward, so a spring that launches up has a negative speed and sinks by adding
        // to y. At half a pixel a tick the full 16 px take 32 ticks, and the limit keeps it there
        // for the rest of the wait.
        if (o.speed_y < 0) {
            const int32_t limit = WrapAdd(o.aux5, kSinkLimit);
            o.y = WrapAdd(o.y, kHalfPx) > limit ? limit : WrapAdd(o.y, kHalfPx);
        } else if (o.speed_y > 0) {
            const int32_t limit = WrapSub(o.aux5, kSinkLimit);
            o.y = WrapSub(o.y, kHalfPx) < limit ? limit : WrapSub(o.y, kHalfPx);
        } else if (o.speed_x > 0) {
            const int32_t limit = WrapSub(o.aux4, kSinkLimit);
            o.x = WrapSub(o.x, kHalfPx) < limit ? limit : WrapSub(o.x, kHalfPx);
        } else if (o.speed_x < 0) {
            const int32_t limit = WrapAdd(o.aux4, kSinkLimit);
            o.x = WrapAdd(o.x, kHalfPx) > limit ? limit : WrapAdd(o.x, kHalfPx);
        }
    } else if (o.creator >= CREATOR_EVENT_MAP) {
        o.x = Approach(o.x, o.aux4, kHalfPx);
        o.y = Approach(o.y, o.aux5, kHalfPx);
    }
    ShowFirstFrame(o);
    SubmitObjectSprite(slot);
}

// Objects get half the spring's speed on both axes, and a zero is copied too, so a vertical spring
// stops sideways motion. Unlike LaunchPlayer this leaves aux3 alone and starts no cool-down.
void LaunchObject(int slot, GameObject& target) {
    const GameObject& o = objects[slot];
    target.speed_y = o.speed_y / 2;
    target.speed_x = o.speed_x / 2;
    if (target.speed_x != 0) target.direction = SignOf(target.speed_x);
    PlaySoundAt(o.x, o.y, o.speed_y > 0 ? sound_id::SPRING_BOING_DOWN : sound_id::SPRING_SPRING1, 0, 0);
}

void LaunchPlayer(int slot, Player& p) {
    GameObject& o = objects[slot];
    o.aux3 = 0;
    p.idle_ticks = 0;
    const bool vertical = o.speed_y != 0;
    if (vertical) {
        p.speed_y = o.speed_y;
        // An upward launch sets the phase to 50 whatever it was. A downward one lowers just the
        // phases above 50: 60 becomes 39, while 20 stays 20.
        if (o.speed_y < 0) p.stomp_phase = 50;
        else if (p.stomp_phase > 50) p.stomp_phase = 39;
    } else if (!(o.aux1 & 2)) {
        p.speed_y = 0;
        p.stomp_phase = 50;
    }
    // A sideways spring always sets the horizontal speed. A vertical one clears it, unless bit 0
    // of aux1 lets the player keep it.
    if (o.speed_x != 0 || !(o.aux1 & 1)) {
        p.speed_x = o.speed_x;
        if (o.speed_x != 0) {
            p.dash = -90;
            p.accel_x = o.speed_x / 32;
            p.input_lock = 1;
            p.direction = SignOf(o.speed_x);
        }
    }
    p.double_jumped = 0;
    // Sideways springs leave before the launched_by mark, so they sound on each launch and do not
    // disturb the mark of an earlier vertical spring.
    if (!vertical) {
        PlaySoundAt(o.x, o.y, sound_id::SPRING_SPRING1, 0, 0);
        return;
    }
    // One sound for a player bounced again and again on the same spring.
    const int32_t mark = kLaunchedBySpring + slot;
    if (p.launched_by != mark) {
        // The player's speed_x is read after the launch has changed it, so an upward spring that
        // lets the player keep sideways speed sounds different from one that sends him straight
        // up.
        const int32_t sound = o.speed_y > 0  ? sound_id::SPRING_BOING_DOWN
                              : p.speed_x != 0 ? sound_id::SPRING_SPRING1
                                               : sound_id::COMMON_SPRING1;
        PlaySoundAt(o.x, o.y, sound, 0, 0);
        if (p.form == kFormRusk) PlaySoundAt(p.x, p.y, sound_id::RUSKSOUNDS_YAHOO2, 0, 0);
    }
    p.launched_by = mark;
    p.launched_at = game_ticks;
}

void LaunchSpring(int slot) {
    GameObject& o = objects[slot];
    // A spring frozen during its launch saves the rest state, not the launching one, as the state
    // to resume.
    if (o.freeze != 0) {
        o.state = STATE_FREEZE;
        o.saved_state = STATE_REST;
        SubmitObjectSprite(slot);
        return;
    }
    if (level_state.level_end_mode != 0) {
        o.state = STATE_REST;
        SubmitObjectSprite(slot);
        return;
    }
    // The target is launched on the first tick and special is cleared, so the remaining ticks of
    // the animation do not launch it again. Values below CREATOR_PLAYER are object slots, the
    // others player ids; one that resolves to nothing is dropped quietly.
    if (o.special != 0) {
        if (o.special < CREATOR_PLAYER) {
            if (GameObject* target = ObjectFromSlot(o.special)) LaunchObject(slot, *target);
        } else if (Player* p = PlayerFromId(o.special)) {
            LaunchPlayer(slot, *p);
        }
        o.special = 0;
        o.frame_index = 0;
    }
    if (IsTickMultiple(4)) ++o.frame_index;
    // Going back to frame 0 before SetObjectFrame keeps the index inside the animation.
    if (o.frame_index >= AnimFrameCount(o.anim)) {
        o.state = STATE_REST;
        o.frame_index = 0;
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

// --- Checkpoint ------------------------------------------------------------------------------

// The restart point at the checkpoint's hot spot, with what the player carries now.
void StoreRestartPoint(const GameObject& o, Player& p) {
    // The offset depends on the frame shown, so o.frame must be up to date before the call. A hot
    // spot at 10 with a reference point at 4 puts the restart 6 px to the right of the object.
    const AnimFrame& f = FrameRecord(o.frame);
    p.restart_x = WrapAdd(o.x, WrapMul(f.hot_x - f.ref_b_x, kPx));
    p.restart_y = WrapAdd(o.y, WrapMul(f.hot_y - f.ref_b_y, kPx));
    for (int i = 0; i < 5; ++i) p.pickup_counts_saved[i] = p.pickup_counts[i];
    for (int i = 0; i < 10; ++i) {
        p.ammo_saved[i] = p.ammo[i];
        p.powered_saved[i] = p.powered[i];
    }
}

void ActivateCheckpoint(int slot) {
    GameObject& o = objects[slot];
    // The sound cues sit inside the tick test because a frame lasts eight ticks; outside it, a cue
    // would sound on all eight.
    if (IsTickMultiple(8)) {
        ++o.frame_index;
        static constexpr struct {
            uint8_t index;
            int32_t sound;
        } kCues[] = {{4, sound_id::PICKUPS_STRETCH1A}, {6, sound_id::PICKUPS_BOING_CHECK}, {9, sound_id::COMMON_IMPACT6}};
        for (const auto& cue : kCues)
            if (o.frame_index == cue.index) PlaySoundAt(o.x, o.y, cue.sound, 0, 0);
    }
    const int32_t count = AnimFrameCount(o.anim);
    if (o.frame_index >= count) {
        o.state = STATE_DONE;
        // The index stays on the last frame, which STATE_DONE goes on drawing; an animation
        // without frames gives 0 instead of -1.
        o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
        o.aux1 = 1;
        // Needed before StoreRestartPoint, which takes its offset from the frame set here.
        SetObjectFrame(o);
        if (Player* activator = PlayerFromId(o.special)) {
            if (game_mode == kSinglePlayerMode) {
                StoreRestartPoint(o, *activator);
            } else {
                // Outside single player, one activation stores the point for all active local
                // players, each with their own supplies. If special names no player, nothing is
                // stored in any mode.
                for (Player& p : players)
                    if (p.local && p.active) StoreRestartPoint(o, p);
            }
        }
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

// --- Pushable block ----------------------------------------------------------------------------

void PushBlock(int slot, bool frozen) {
    GameObject& o = objects[slot];
    // Blocks neither carry nor move players sideways in a network game.
    if (NetworkGameRunning()) return;
    const int push = CarryPlayersOnObject(slot);
    if (push != 0) {
        o.speed_x = PushObjectSideways(slot, push);
        // The last push is remembered in aux6, so a frozen block keeps sliding that way after the
        // player lets go, until it thaws.
        if (frozen) o.aux6 = push;
    } else if (frozen && o.aux6 != 0) {
        o.speed_x = PushObjectSideways(slot, o.aux6);
    } else {
        o.speed_x = 0;
    }
}

// --- Walker ------------------------------------------------------------------------------

// A thawing walker shakes half a pixel up or down, its ice flickering.
void DrawShakingWalker(int slot) {
    GameObject& o = objects[slot];
    const uint32_t r = RandomDraw();
    const int32_t y = o.y;
    const uint8_t freeze = o.freeze;
    // The offset runs from -32764 to 32768, about half a pixel either way. Position and freeze
    // count are changed for this one draw and then put back, so neither the walker's place nor its
    // thaw is affected.
    o.y = WrapAdd(o.y, static_cast<int32_t>(r & 0x3FFF) * 4 - 32764);
    o.freeze = (r & 1) ? 1 : 0;
    SubmitObjectSprite(slot);
    o.y = y;
    o.freeze = freeze;
}

} // namespace

void SpringBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.aux3 < o.aux2) o.aux3 = WrapAdd(o.aux3, 1);
    switch (o.state) {
    case STATE_START: SetUpSpring(slot); break;
    case STATE_REST: RestSpring(slot); break;
    case STATE_LAUNCH: LaunchSpring(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

void CheckpointBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        o.aux1 = 0;
        break;
    case STATE_REST:
        ShowFirstFrame(o);
        SubmitObjectSprite(slot);
        break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE:
        // It stays where it is, used or not.
        o.state = o.aux1 == 1 ? STATE_DONE : STATE_REST;
        break;
    case STATE_FREEZE:
        // Being frozen sets the checkpoint off instead of stopping it. The activation step is run
        // in the same tick so that the sprite is still drawn.
        o.freeze = 0;
        o.state = STATE_ACTIVATED;
        ActivateCheckpoint(slot);
        break;
    case STATE_ACTIVATED: ActivateCheckpoint(slot); break;
    case STATE_DONE: SubmitObjectSprite(slot); break;
    default: break;
    }
}

void Event81Behaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.frame_index = 0;
        ShowFirstFrame(o);
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        o.aux1 = Param(o, 0, 1);
        break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE:
        // The freeze count is wiped but the state stays, so the object goes on being drawn through
        // this case.
        o.freeze = 0;
        SubmitObjectSprite(slot);
        break;
    case STATE_REST:
    case STATE_KILL:
    case STATE_ACTIVATED:
    case STATE_DONE: SubmitObjectSprite(slot); break;
    default: break;
    }
}

void BonusSignBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        o.aux1 = 0;
        return;
    case STATE_REST:
        // At rest the sign shows the set's second animation, held on its first frame; once
        // activated it loops the first one.
        o.frame = AnimFrameAt(anim_set_first[anim_set::BONUS] + 1, 0);
        SubmitObjectSprite(slot);
        return;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: o.state = o.aux1 == 1 ? STATE_ACTIVATED : STATE_REST; return;
    // The cases that break, unlike those that return, run on into the shared animation code below,
    // so the sign is drawn in the tick it is set off.
    case STATE_FREEZE:
        o.freeze = 0;
        o.state = STATE_ACTIVATED;
        break;
    case STATE_DONE: o.state = STATE_ACTIVATED; break;
    case STATE_ACTIVATED: break;
    default: return;
    }
    o.aux1 = 1;
    o.anim = static_cast<uint16_t>(anim_set_first[anim_set::BONUS]);
    // Counts its own ticks instead of using game_ticks, so a frame lasts eight ticks from the
    // activation on.
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > 7) {
        o.counter = 0;
        ++o.frame_index;
        if (o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

void PushableBlockBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        break;
    case STATE_REST:
    case STATE_ACTIVATED:
        PushBlock(slot, false);
        SubmitObjectSprite(slot);
        break;
    case STATE_FALL: ContainerFallStep(slot); break;
    case STATE_KILL:
        // Riders are let go first, while the slot still holds the block they stand on.
        ReleaseRidersAndStop(slot);
        KillObject(slot);
        break;
    case STATE_DEACTIVATE:
        ReleaseRidersAndStop(slot);
        DeactivateObject(slot);
        break;
    case STATE_FREEZE:
        // A block stays frozen four times as long.
        if (IsTickMultiple(4) && o.freeze) --o.freeze;
        PushBlock(slot, true);
        if (o.freeze == 0) {
            // Forgets the remembered push, or the next freeze would start the block sliding with
            // nobody at it.
            o.aux6 = 0;
            o.state = o.saved_state;
        }
        SubmitObjectSprite(slot);
        break;
    default: break;
    }
}

void WalkingEnemyBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        break;
    case STATE_WALK:
    case 2:
        // Frame 0 lasts several ticks, so the tick test keeps the step sound from repeating on
        // each of them. The random draw is made only when a sound is due.
        if (o.anim == anim_set_first[anim_set::LIZARD] + kLizardWalkAnim && IsTickMultiple(8) && o.frame_index == 0) {
            static constexpr int32_t kSteps[4] = {sound_id::LIZARD_LIZ1, sound_id::LIZARD_LIZ1 + 1,
                                                  sound_id::LIZARD_LIZ1 + 2, sound_id::LIZARD_LIZ1 + 3};
            PlaySoundAt(o.x, o.y, kSteps[RandomDraw() & 3], 0, 0);
        }
        WalkerStep(slot);
        break;
    case STATE_REST: {
        // Distances are in whole pixels from the first player alone. The walker wakes just inside
        // 16 px: 15 across and 5 down gives 250 and wakes it, 16 across gives 256 and does not.
        // State 2 then walks like STATE_WALK.
        const int64_t dx = WrapSub(players[0].x, o.x) >> 16, dy = WrapSub(players[0].y, o.y) >> 16;
        if (dx * dx + dy * dy <= 255) o.state = 2;
        AnimateObject(o, 8);
        SubmitObjectSprite(slot);
        break;
    }
    case STATE_STUCK:
        AnimateObject(o, 8);
        SubmitObjectSprite(slot);
        break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE:
        if (o.freeze) --o.freeze;
        if (o.freeze == 0) o.state = o.saved_state;
        // The count has already dropped this tick, so the shaking covers its last values, 29 down
        // to 0.
        if (o.freeze >= kShakeTicks) SubmitObjectSprite(slot);
        else DrawShakingWalker(slot);
        break;
    default: break;
    }
}
