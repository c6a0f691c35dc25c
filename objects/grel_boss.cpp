// The grel boss walks toward the nearest player and throws its weapon at one
// ahead of it; the weapon swings out along a half sine to where that player
// stood, closes in on the boss's hand and vanishes while the boss waits to
// catch it.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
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

// Runs a boss and its thrown weapon as two objects that agree by timing, not by messages. The boss
// goes from walking to throwing, to waiting empty-handed, to catching, and back to walking. Once
// thrown, the weapon follows a path set by its own aux1, while the boss counts in his aux1 until
// it is time to catch. The weapon finds the boss through its creator slot and reads his position
// on the way in. Difficulty quickens the flight and the wait and delays the aiming.
constexpr int32_t kSightRange2 = 262144; // 512 px
constexpr int32_t kWalkSpeed = 0x18000;  // 1.5 px per tick
// Used both as the slack before the boss turns during a throw and as the distance of the catching
// hand in front of him.
constexpr int32_t kTurnDistance = Px(16);
constexpr int32_t kReleaseFrame = 15;
constexpr int32_t kSwingEnd = 128;       // back at the spawn point
constexpr int32_t kWeaponEnd = 137;      // freed past this

// Offsets into the GRELBOSS animation set, to be passed through GrelAnimOf.
enum GrelAnim { kThrow = 0, kCatch = 1, kWeapon = 3, kEmptyHanded = 4, kWalk = 5 };

uint16_t GrelAnimOf(int offset) { return AnimOf(anim_set::GRELBOSS, offset); }

// How far the swing moves on per tick. At difficulty 0 the 128 steps take 128 ticks, at difficulty
// 1 they take 64.
int32_t PhaseStep() { return level_state.difficulty + 1; }

// counter + 1; past limit (counter > limit) it starts over and the frame steps.
bool StepPast(GameObject& o, int32_t limit) {
    // A limit of 6 therefore steps the frame every seventh tick, not every sixth.
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter <= limit) return false;
    o.counter = 0;
    ++o.frame_index;
    return true;
}

// A player at exactly the same x is not ahead on either side.
bool Ahead(const GameObject& o, const Player& p) {
    return (o.direction == 1 && p.x > o.x) || (o.direction == -1 && p.x < o.x);
}

void Walk(int slot, GameObject& o) {
    // Taken before WalkerStep so that a turn made there is heard as well as one toward a player.
    // Two turns that cancel out within a tick make no sound.
    const int8_t before = o.direction;
    o.speed_y = 0;
    o.speed_x = o.direction * kWalkSpeed;
    WalkerStep(slot);
    // He turns to the nearest player on one tick in eight, so a turn made while walking can last a
    // few ticks before he comes back.
    if (o.counter % 8 == 0) {
        const int p = FindNearestPlayer(slot, kSightRange2);
        if (p >= 0) {
            if (players[p].x > o.x) o.direction = 1;
            if (players[p].x < o.x) o.direction = -1;
        }
    }
    if (o.direction != before) PlaySoundAt(o.x, o.y, swish_sounds[5], 31 + static_cast<int32_t>(RandomDraw() & 31), 0);
    if (game_ticks % 8 == 0) {
        if (o.frame_index == 5) {
            PlaySoundAt(o.x, o.y, sound_id::COMMON_FOEW1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
        } else if (o.frame_index == 4 || o.frame_index == 9) {
            PlaySoundAt(o.x, o.y, sound_id::COMMON_LAND1, 31 + static_cast<int32_t>(RandomDraw() & 31), 0);
        }
    }
    o.counter = WrapAdd(o.counter, 1);
    // Gives him a pause between throws: the counter restarts on each attack, and the first value
    // to pass both tests is 72. With nobody ahead he looks again every four ticks.
    if (o.counter > 70 && o.counter % 4 == 0) {
        const int p = FindNearestPlayer(slot, kSightRange2);
        if (p >= 0 && Ahead(o, players[p])) {
            // The throw keeps to this player even if another comes nearer.
            o.aux9 = p;
            o.state = STATE_ATTACK;
            o.frame_index = 0;
            o.counter = 0;
            o.anim = GrelAnimOf(kThrow);
        }
    }
}

void ReleaseWeapon(int slot, GameObject& o) {
    const int s = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    // With the object array full nothing is thrown and aux1 is not restarted, yet the animation
    // still leads on to the wait and the catch.
    if (!s) return;
    GameObject& w = objects[s];
    w.proc = Behaviour::GrelBossWeaponBehaviour;
    w.strength = 1;
    w.kind = CLASS_ENEMY_SHOT;
    w.anim = GrelAnimOf(kWeapon);
    w.light_type = LIGHT_GLOW;
    w.kill_anim = AnimOf(anim_set::AMMO, 4);
    // Begins in flight, so the weapon's start step is skipped; the fields it would set are filled
    // in here.
    w.state = STATE_STILL;
    w.direction = o.direction;
    w.shot_lifetime = 70;
    w.origin_x = w.x;
    w.origin_y = w.y;
    // The distance to the aimed spot in whole pixels. Multiplied by a sine that peaks at 65536 it
    // becomes fixed point again: for 200 px the weapon is 200 px out at the peak.
    w.speed_x = WrapSub(o.aux2, w.x) / 65536;
    w.speed_y = WrapSub(o.aux3, w.y) / 65536;
    w.aux1 = 0;
    w.creator = slot;
    w.sound_channel = 255;
    w.frame = FirstFrameOfAnim(w.anim);
    // The wait for the catch starts with the release.
    o.aux1 = 0;
    PlaySoundAt(o.x, o.y, sound_id::GRELBOSS_RELEASE, 128, 0);
}

void Throw(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    // Counts one a tick whatever the difficulty; the faster count begins with the wait.
    o.aux1 = WrapAdd(o.aux1, 1);
    if (o.counter == 5) {
        o.counter = 0;
        ++o.frame_index;
        const Player* p = PlayerNumbered(o.aux9);
        if (p) {
            if (p->x < WrapSub(o.x, kTurnDistance)) o.direction = -1;
            if (p->x > WrapAdd(o.x, kTurnDistance)) o.direction = 1;
            // Fixes the spot to aim at. Difficulty 0 does it at frame 4, 55 ticks before the
            // release at frame 15; difficulty 2 does it at frame 12, leaving the player 15 ticks
            // to get away.
            if (o.frame_index == (level_state.difficulty + 1) * 4) {
                o.aux2 = p->x;
                o.aux3 = p->y;
            }
        }
        // Sits inside the five-tick step, so frame 15 releases one weapon and not one per tick.
        if (o.frame_index == kReleaseFrame && o.anim == GrelAnimOf(kThrow)) ReleaseWeapon(slot, o);
        if (AtAnimEnd(o)) {
            o.frame_index = 0;
            if (o.anim == GrelAnimOf(kThrow)) {
                o.anim = GrelAnimOf(kEmptyHanded);
                o.state = STATE_STUCK;
            }
        }
    }
    DrawEnemy(slot);
}

void WaitForWeapon(int slot, GameObject& o) {
    // Goes at the weapon's pace. The catch begins once this passes 127, the same count at which
    // the weapon ends its swing.
    o.aux1 = WrapAdd(o.aux1, PhaseStep());
    if (o.aux1 > 127) {
        o.aux1 = 0;
        o.counter = 0;
        o.state = STATE_HELD;
        o.anim = GrelAnimOf(kCatch);
    }
    StepPast(o, 6);
    WrapFrame(o);
    DrawEnemy(slot);
}

void Catch(int slot, GameObject& o) {
    // Four ticks to a frame; the sound is tied to the step so it plays once as frame 3 comes up.
    if (StepPast(o, 3) && o.frame_index == 3) PlaySoundAt(o.x, o.y, sound_id::GRELBOSS_CATCH, 128, 0);
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_WALK;
        o.anim = GrelAnimOf(kWalk);
    }
    DrawEnemy(slot);
}

} // namespace

void GrelBossBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        BossStart(slot);
        return;
    case STATE_BOSS_WAIT:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        // Falls through so he is already walking, and drawn, on the tick he is put on the floor.
        [[fallthrough]];
    case STATE_WALK: Walk(slot, o); break;
    case STATE_ATTACK: Throw(slot, o); break;
    case STATE_STUCK: WaitForWeapon(slot, o); break;
    case STATE_HELD: Catch(slot, o); break;
    case STATE_DONE: BossDefeatSequence(slot, 0); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
    UpdateBossBar(slot);
}

void GrelBossWeaponBehaviour(int slot) {
    GameObject& o = objects[slot];
    // Done before the states are looked at, so the sound follows the weapon on each tick. The
    // returned channel is handed in again on the next call.
    const int32_t channel = PlayLoopingSoundAt(o.x, o.y, sound_id::GRELBOSS_SWING, 128, 0, o.sound_channel);
    o.sound_channel = static_cast<uint8_t>(channel);
    switch (o.state) {
    case STATE_START:
        o.strength = 1;
        o.kind = CLASS_ENEMY_SHOT;
        o.anim = GrelAnimOf(kWeapon);
        o.light_type = LIGHT_GLOW;
        o.state = STATE_STILL;
        o.kill_anim = AnimOf(anim_set::AMMO, 4);
        [[fallthrough]];
    case STATE_STILL:
    // Shares the flight step: reaching this state does not stop the weapon, which still completes
    // its path.
    case STATE_EXPLODE: {
        o.aux1 = WrapAdd(o.aux1, PhaseStep());
        if (o.aux1 < kSwingEnd) {
            // Four table steps per count make half a sine over 128 counts: 0 at the start, the
            // peak at 64 and 0 again at 128, which brings it back to its origin.
            const int32_t s = sine_table[WrapMul(o.aux1, 4) & 1023];
            o.x = WrapAdd(o.origin_x, WrapMul(o.speed_x, s));
            o.y = WrapAdd(o.origin_y, WrapMul(o.speed_y, s));
        } else {
            // The boss may be beaten by now: its record is followed as it lies.
            const GameObject* boss = ObjectFromSlot(o.creator);
            // Tested before the boss is read below, as ObjectFromSlot may give null.
            if (!boss || o.aux1 > kWeaponEnd) {
                RemoveObject(slot);
                return;
            }
            // Halves the gap to a point 16 px in front of the boss on each tick, so it closes in
            // even while he moves. At difficulty 0 this goes on for ten ticks, from count 128 to
            // 137.
            o.x = WrapAdd(o.x, WrapAdd(boss->x, boss->direction * kTurnDistance)) / 2;
            o.y = WrapAdd(o.y, boss->y) / 2;
        }
        StepPast(o, 2);
        WrapFrame(o);
        DrawEnemy(slot);
        break;
    }
    default: CommonStateTail(slot); break;
    }
}
