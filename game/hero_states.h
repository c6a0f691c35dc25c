// What the forms' state routines share: the three ways of showing an
// animation of the player's form, the frame tests, and the sound ids they play.
#pragma once
#include <cstdint>

#include "game/player.h"
#include "game/records.h"
#include "game/sound_channels.h"
#include "platform/game_units.h"
#include "platform/wrap32.h"

namespace hero_states {

// A delay no frame advance reaches: the frame stays.
constexpr int32_t kHoldDelay = 256;
// fire_ticks well past any fire interval, so no shot counts as recent.
constexpr int32_t kNoRecentShot = 1000;

// The animation of the set at the offset; sets outside the table have none.
uint16_t SetAnim(int32_t set, int32_t offset);
// The animation of the player's form at the offset.
inline uint16_t FormAnim(const Player& p, int32_t offset) { return SetAnim(p.form, offset); }
inline bool Shows(const Player& p, int32_t offset) { return p.anim == FormAnim(p, offset); }
// The one-shot at the offset has run to its end (it is shown and no longer locked).
inline bool Ended(const Player& p, int32_t offset) { return Shows(p, offset) && !p.anim_locked; }
// Frames of the animation; 0 when it is not loaded.
int32_t FrameCount(uint32_t anim);
inline int32_t LastFrame(uint32_t anim) {
    const int32_t n = FrameCount(anim);
    return n > 0 ? n - 1 : 0;
}

// Set: the animation and its delay, only while no one-shot runs.
void Set(Player& p, uint16_t anim, int32_t delay);
inline void Set(Player& p, int32_t offset, int32_t delay) { Set(p, FormAnim(p, offset), delay); }
// Start as a one-shot: only while no one-shot runs.
void Start(Player& p, uint16_t anim, int32_t delay);
inline void Start(Player& p, int32_t offset, int32_t delay) { Start(p, FormAnim(p, offset), delay); }
// Start at once: cuts a running one-shot short.
inline void StartAtOnce(Player& p, int32_t offset, int32_t delay) {
    p.anim_locked = 0;
    Start(p, offset, delay);
}
// Hold on a frame: shown still, unlocked.
void Hold(Player& p, uint16_t anim, int32_t frame);
inline void Hold(Player& p, int32_t offset, int32_t frame) { Hold(p, FormAnim(p, offset), frame); }
// Holds the one-shot at the offset on its last frame.
inline void HoldOnLastFrame(Player& p, int32_t offset) { Hold(p, offset, LastFrame(FormAnim(p, offset))); }

// The tick the frame advance has just moved onto the frame (held
// animations never begin a frame).
inline bool FrameBegins(const Player& p, int32_t frame) {
    return p.frame_index == frame && p.anim_ticks == 0 && p.anim_delay < kHoldDelay;
}
// The same for a one-shot that still runs: a one-shot stopped on its last
// frame starts that frame a second time, and its sound plays only once.
inline bool RunningFrameBegins(const Player& p, int32_t frame) { return p.anim_locked && FrameBegins(p, frame); }

// Counters come back from save games with any value: they wrap as the game's do.
inline void CountUp(int32_t& counter) { counter = WrapAdd(counter, 1); }
inline int32_t Abs(int32_t v) { return v >= 0 ? v : v == INT32_MIN ? INT32_MAX : -v; }
// Whole pixels of a speed's size (truncated).
inline int32_t WholePx(int32_t v) { return Abs(v) >> 16; }
inline void PlayAtPlayer(const Player& p, int32_t sound, int32_t volume = 0, int32_t rate = 0) {
    PlaySoundAt(p.x, p.y, sound, volume, rate);
}
// The ticks since a game_ticks stamp, as the unsigned stamps count.
inline uint32_t TicksSince(uint32_t stamp) { return static_cast<uint32_t>(game_ticks) - stamp; }

// The ordinary-movement step of UpdatePlayerState: ground, air, hanging and idling.
void UpdateHeroMovement(int player);

// Sound ids (index into the program's sound names).
namespace sound {
constexpr int32_t kAmmoBlub1 = 0;
constexpr int32_t kAmmoBulfl3 = 12;
constexpr int32_t kCommonBase1 = 66;
constexpr int32_t kCommonBenzin1 = 69;
constexpr int32_t kCommonBirdfly = 70;
constexpr int32_t kCommonBubblgn1 = 74;
constexpr int32_t kCommonCup = 81;
constexpr int32_t kCommonDown = 83;
constexpr int32_t kCommonDownfl2 = 84;
constexpr int32_t kCommonEat1 = 89;
constexpr int32_t kCommonEat3 = 91;
constexpr int32_t kCommonHead = 109;
constexpr int32_t kCommonImpact9 = 123;
constexpr int32_t kCommonPlopkork = 146;
constexpr int32_t kCommonPreexpl1 = 147;
constexpr int32_t kCommonRevup = 149;
constexpr int32_t kCommonSteam = 164;
constexpr int32_t kCommonStep = 165;
constexpr int32_t kCommonStretch = 166;
constexpr int32_t kCommonSwish1 = 167;
constexpr int32_t kCommonSwish5 = 171;
constexpr int32_t kCommonSwish6 = 172;
constexpr int32_t kCommonTelport1 = 175;
constexpr int32_t kCommonTelport2 = 176;
constexpr int32_t kFrogFrog = 214;
constexpr int32_t kPellSoundsBalance = 266;
constexpr int32_t kPellSoundsHey2 = 268;
constexpr int32_t kPellSoundsIdle = 271;
constexpr int32_t kPellSoundsPfoe = 277;
constexpr int32_t kRuskSoundsBirdsit = 406;
constexpr int32_t kRuskSoundsBurp = 407;
constexpr int32_t kRuskSoundsChirp = 408;
constexpr int32_t kRuskSoundsEatbird = 409;
constexpr int32_t kRuskSoundsHappy = 412;
constexpr int32_t kRuskSoundsHohoho1 = 414;
constexpr int32_t kRuskSoundsOhoh = 418;
constexpr int32_t kRuskSoundsWoohoo = 420;
} // namespace sound

} // namespace hero_states
