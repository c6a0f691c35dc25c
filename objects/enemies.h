// The enemies: the steps every enemy behaviour shares (drawing, the three
// ways of stepping a frame, the leading edge and foot of a frame, the frozen
// and stuck states, the patrol and player tests, the swish, impact and plop
// tables) and the enemy behaviours themselves.
//
// An enemy behaviour dispatches on `state`: a state at or above its bound
// (kEnemyStateBound unless the behaviour says otherwise) or one it does not
// list does nothing that tick, not even a draw. STATE_KILL is KillObject and
// STATE_DEACTIVATE DeactivateObject unless the behaviour says otherwise.
//
// The enemy types that network games other than cooperative leave out are
// the level set-up's `net_excluded_types` (game/game.h); the turtle shell,
// caterpillar, moth, lights, fire sound and bridge are not among them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/local_views.h"
#include "game/records.h"
#include "game/sound_channels.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "resources/sound_ids.h"

// --- Dispatch --------------------------------------------------------------------------------

// States at or above this do nothing (the lab rat's bound is one higher).
constexpr uint8_t kEnemyStateBound = 32;

// --- Drawing and frames ----------------------------------------------------------------------

// Draws the object: frame = entry frame_index of its animation, then SubmitObjectSprite.
void DrawEnemy(int slot);

// The three ways a frame steps (to step is frame_index += 1). Each returns true
// on the ticks it stepped; wrapping and the end are the caller's (below).
//
// Modular: steps when counter & m equals k, tested on counter before it goes
// up; counter += 1 every call (this is the increase the behaviours name beside
// it). m 3, k 2 steps every 4th tick.
bool StepFrameModular(GameObject& o, int32_t m, int32_t k);
// Counted with limit n: counter += 1; when its old value was at least n it is
// set to 0 and the frame steps, so a frame lasts n + 1 ticks.
bool StepFrameCounted(GameObject& o, int32_t n);
// By game ticks: steps when game_ticks & m is 0; counter is not touched.
bool StepFrameByTicks(GameObject& o, int32_t m);
// "At the end": frame_index has reached the animation's frame count (an
// animation that is not loaded has no frames, so it is always at its end).
bool AtAnimEnd(const GameObject& o);
// "Wraps": frame_index back to 0 once it reaches the frame count.
void WrapFrame(GameObject& o);
// Holds frame_index on the animation's last frame once it goes past it.
void HoldLastFrame(GameObject& o);

// --- Edges of the current frame (16.16 offsets from the position) ----------------------------

// hot spot x + width facing right; -(hot spot x) - width facing left. The side
// comes from the sign of speed_x (speed_x >= 0 is right).
int32_t LeadingEdge(const GameObject& o);
// The same, the side taken from direction (direction >= 0 is right).
int32_t LeadingEdgeByDirection(const GameObject& o);
// hot spot y - reference point A y: how far the feet lie below the position.
int32_t FootOffset(const GameObject& o);

// --- Shared states ----------------------------------------------------------------------------

enum class FrozenVariant {
    Shatter, // "S": ice shards fly off when the freeze runs out
    Thaw,    // "T": the object thaws without shards
};
// STATE_FREEZE (23): freeze counts down; from 30 down the object shivers;
// when it runs out the object shatters (Shatter) or thaws (Thaw) back into
// saved_state. The frozen object does not move.
void FrozenEnemyStep(int slot, FrozenVariant variant);
// The shivering draw of a frozen object: up to half a pixel up or down and the
// frozen look flickering (two random draws); y and freeze are put back after.
void DrawShivering(int slot);
// STATE_STUCK (31): walled in on both sides for good; the frame steps every
// 8th game tick, wrapping, and the object is drawn.
void StuckEnemyStep(int slot);

// --- Tests ------------------------------------------------------------------------------------

// True at a ledge (no floor at the foot ahead), a wall (solid 16 px above
// it) or the turn-around event 14. Outside the level the probes read -2,
// which counts as floor and as no wall here (unlike WalkerStep).
bool PatrolBlocked(int slot);
// The nearest player within range2 (squared whole pixels) that lies on the
// side the object faces (equal x is on neither side); -1 for none. Leaves
// the squared distance in nearest_player_dist2 as FindNearestPlayer does.
int PlayerInFront(int slot, int32_t range2);
// Squared distance in whole pixels (each axis truncated toward zero) between
// the object and player n; large enough to fail any range for a player number
// outside 0..31.
int64_t PlayerDistance2(const GameObject& o, int player);

// --- Calls into other subsystems --------------------------------------------------------------

// Each entry points at the procedure of its name; tools that print what the
// enemies do point entries at recorders.
struct EnemyCalls {
    void (*damage_object)(int slot, int32_t attacker, int32_t code);
};
extern EnemyCalls enemy_calls;

// --- Sounds -----------------------------------------------------------------------------------

// The swish, impact and plop tables, in id order.
extern const int32_t swish_sounds[8];
extern const int32_t impact_sounds[8];
extern const int32_t plop_sounds[4];
// The sucker's own plops.
extern const int32_t sucker_plop_sounds[4];

// Plays entry r & (N - 1) of a table of N sounds at the object (r a fresh draw).
template <size_t N>
void PlayRandomSoundOf(const GameObject& o, const int32_t (&table)[N], int32_t volume = 0, int32_t frequency = 0) {
    static_assert(N != 0 && (N & (N - 1)) == 0, "the tables are picked by a mask");
    const uint32_t r = RandomDraw();
    PlaySoundAt(o.x, o.y, table[r & (N - 1)], volume, frequency);
}

// --- The enemy behaviours ---------------------------------------------------------------------

// The turtle (type 117) and the shell (type 41) it becomes when killed.
void TurtleBehaviour(int slot);
void TurtleShellBehaviour(int slot);

// The pouncing walkers: the helmo (type 118) leaps on hard difficulty, the lab
// rat (102) on every one, the FATCHK (125) swipes and the demon (120) runs and
// skids. Their walk surges with the frame.
void HelmoBehaviour(int slot);
void labrat(int slot);
void FatChkBehaviour(int slot);
void DemonBehaviour(int slot);

// The dog (116), skeleton (115), hatter (113) and sucker (109).
void DogBehaviour(int slot);
void SkeletonBehaviour(int slot);
void HatterBehaviour(int slot);
void SuckerBehaviour(int slot);
