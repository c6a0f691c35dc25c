// Scenarios of the flying enemies and the copter.
#include <iterator>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/creatures.h"
#include "objects/flyers.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

constexpr SetSize kSets[] = {{anim_set::BAT, 4},    {anim_set::DRAGFLY, 1}, {anim_set::SPARK, 1},
                             {anim_set::MOTH, 4},   {anim_set::SUCKER, 7},  {anim_set::LIZARD, 5},
                             {anim_set::BUMBEE, 1}, {anim_set::BEEBOY, 1},  {anim_set::BUTTERFLY, 1},
                             {anim_set::PELL, 1}};

// n frames of one shape, each its own colour so that the frames differ.
void Frames(AnimSource* anim, int n, uint16_t w, uint16_t h, int16_t hot_x, int16_t hot_y, uint8_t colour) {
    for (int f = 0; f < n; ++f) anim->frames.push_back(SolidFrame(w, h, hot_x, hot_y, static_cast<uint8_t>(colour + f)));
}

// A walker's body: standing on its position, its feet 1 px below.
void WalkerFrames(AnimSource* anim, int n, uint8_t colour) {
    for (int f = 0; f < n; ++f) {
        AnimFrameSource body = SolidFrame(20, 20, -10, -20, static_cast<uint8_t>(colour + f));
        body.ref_a_y = -21;
        anim->frames.push_back(body);
    }
}

bool FlyerFrames(int set, int a, AnimSource* anim) {
    switch (set) {
    case anim_set::BAT:
        // +0 flying, +1 hanging, +3 taking off.
        Frames(anim, a == 3 ? 3 : 2, 16, 10, -8, -5, static_cast<uint8_t>(80 + 4 * a));
        return true;
    case anim_set::DRAGFLY:
    case anim_set::SPARK:
    case anim_set::BUMBEE:
    case anim_set::BEEBOY:
    case anim_set::BUTTERFLY: Frames(anim, 2, 12, 8, -6, -4, static_cast<uint8_t>(100 + set)); return true;
    case anim_set::MOTH: Frames(anim, 2, 10, 6, -5, -6, static_cast<uint8_t>(140 + 4 * a)); return true;
    case anim_set::SUCKER:
        if (a == 6) WalkerFrames(anim, 2, 160);
        else Frames(anim, a == 1 ? 3 : 2, 20, 20, -10, -10, static_cast<uint8_t>(170 + 3 * a));
        return true;
    case anim_set::LIZARD:
        if (a == 4) {
            WalkerFrames(anim, 16, 200);
        } else if (a == 0) {
            // The throw leaves its bomb from frame 12's gun spot, 6 px ahead and 4 px up.
            for (int f = 0; f < 14; ++f) {
                AnimFrameSource s = SolidFrame(20, 20, -10, -10, static_cast<uint8_t>(220 + f));
                s.ref_b_x = -16;
                s.ref_b_y = -6;
                anim->frames.push_back(s);
            }
        } else {
            Frames(anim, 2, a == 3 ? 24 : 20, a == 3 ? 6 : 20, a == 3 ? -12 : -10, a == 3 ? -6 : -10,
                   static_cast<uint8_t>(190 + 3 * a));
        }
        return true;
    case anim_set::PELL: Frames(anim, 1, 20, 30, -10, -30, 60); return true;
    default: return false;
    }
}

constexpr SoundName kSounds[] = {{sound_id::BAT_BATFLY1, "sBAT_BATFLY1"},
                                 {sound_id::BUMBEE_BEELOOP, "sBUMBEE_BEELOOP"},
                                 {sound_id::COMMON_FOEW1, "sCOMMON_FOEW1"},
                                 {sound_id::COMMON_SPLUT, "sCOMMON_SPLUT"},
                                 {sound_id::DRAGFLY_BEELOOP, "sDRAGFLY_BEELOOP"},
                                 {sound_id::LIZARD_LIZ1, "sLIZARD_LIZ1"},
                                 {sound_id::LIZARD_LIZ1 + 1, "sLIZARD_LIZ2"},
                                 {sound_id::LIZARD_LIZ1 + 2, "sLIZARD_LIZ4"},
                                 {sound_id::LIZARD_LIZ1 + 3, "sLIZARD_LIZ6"},
                                 {sound_id::PICKUPS_HELI2, "sPICKUPS_HELI2"},
                                 {sound_id::SUCKER_FART, "sSUCKER_FART"}};

// The player's body, so that contacts see him.
void PlayerBody() { players[0].frame = FirstFrameOfAnim(anim_set_first[anim_set::PELL]); }

// --- Bat ------------------------------------------------------------------------------------

// The bat hangs at column 20, row 9 (655, 303); the player stands 100 px away
// (60 across, 80 down) and walks 300 px past the roost on tick 60.
void BatPoke(int tick) {
    if (tick == 60) PlacePlayer(0, Px(955), kFloorY);
}
void BatAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(715), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
}

// --- Copter ---------------------------------------------------------------------------------

// A copter of 5 seconds at column 12, row 10 (399, 335). The player jumps
// into it on tick 3 with jump up, presses jump on tick 40 and lets go; on
// tick 60 he touches it again.
// One frame drawn per tick, so that the blinking shows; the count is put back
// to 0 on the last tick for whatever runs next.
constexpr int kCopterTicks = 300;
void CountFrames(int tick) { frames_drawn = tick < kCopterTicks ? tick : 0; }

void CopterPoke(int tick) {
    CountFrames(tick);
    Player& p = players[0];
    if (tick == 1) {
        PlacePlayer(0, Px(200), kFloorY);
        p.jump_release_ticks = 10;
    }
    if (tick == 3) PlacePlayer(0, Px(399), Px(350));
    if (tick == 40) p.jump_release_ticks = 0;
    if (tick == 41) p.jump_release_ticks = 1;
    if (tick == 60 && objects[1].proc != Behaviour::None) PlacePlayer(0, objects[1].x, WrapAdd(objects[1].y, Px(15)));
}
void CopterAct(int tick) {
    if (tick == 1) ActivateEventsAroundPlayer(0);
}

// An untouched copter of the level: it lives 280 ticks and blinks from tick 211.
void CopterAlonePoke(int tick) { CountFrames(tick); }
// The player stands on the floor at x 200 and wakes the events around him.
void PlayerAt200Act(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(200), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
}

// --- Dragonfly, spark, moth -----------------------------------------------------------------------

// The dragonfly hovers at column 20, row 8 (655, 271); the player walks up on tick 5.
void DragonflyPoke(int tick) {
    if (tick == 5) PlacePlayer(0, Px(600), kFloorY);
}

// The spark at column 12, row 10 (399, 335); the player stands 150 px to its
// right facing it, turns away on tick 40 and back on tick 80.
void SparkPoke(int tick) {
    if (tick == 1) players[0].direction = -1;
    if (tick == 40) players[0].direction = 1;
    if (tick == 80) players[0].direction = -1;
}
void SparkAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(549), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
}

// Moths of the four colourings rest on the floor; the player comes near the
// first on tick 10 and leaves on tick 200.
void MothPoke(int tick) {
    if (tick == 10) PlacePlayer(0, Px(330), kFloorY);
    if (tick == 200) PlacePlayer(0, Px(1500), kFloorY);
}

// --- Floating sucker and lizard -------------------------------------------------------------------

// The floating sucker circles at column 8, row 10 (271, 335) and is shot on tick 20.
void SuckerAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(100), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
    if (tick == 20) DamageObject(1, CREATOR_PLAYER, -1);
    // Shots while it deflates and falls do nothing more.
    if (tick == 24 || tick == 40) DamageObject(1, CREATOR_PLAYER, -1);
}

// A lizard with a 2-second copter it keeps at column 16, row 6 (527, 207),
// above the pit; the player comes within 192 px on tick 5, stands over the
// pit, and the lizard is shot on tick 220, after its first bomb.
void LizardPoke(int tick) {
    if (tick == 5) PlacePlayer(0, Px(480), kFloorY);
}
void LizardAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(100), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
    if (tick == 220 && objects[1].proc != Behaviour::None) {
        PlacePlayer(0, Px(1200), kFloorY);
        DamageObject(1, CREATOR_PLAYER, -1);
    }
}

// --- Bees ----------------------------------------------------------------------------------------

// A bumble bee at column 20, row 8 (655, 271); the player comes within 256 px on tick 5.
void BeePoke(int tick) {
    if (tick == 5) PlacePlayer(0, Px(480), kFloorY);
}

// A swarm at column 20, row 6; its leader is shot dead on tick 30.
void SwarmAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(100), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
    if (tick == 30) DamageObject(1, CREATOR_PLAYER, -1);
}

const Scenario kScenarios[] = {
    {"bat-wake", "a bat wakes for a player 100 px away, follows him and turns home when he leaves its roost", 120,
     "event 20 9 108\n", false, BatPoke, BatAct, nullptr, PlayerBody},
    {"copter-grab", "a copter grabbed with jump held, let go by a fresh jump press, then killed; no second grab",
     kCopterTicks, "event 12 10 20706\n", false, CopterPoke, CopterAct, nullptr, PlayerBody},
    {"copter-alone", "an untouched copter blinks from its 211th tick and goes after 280", kCopterTicks,
     "event 12 10 226\n", false, CopterAlonePoke, PlayerAt200Act, nullptr, PlayerBody},
    {"dragonfly", "a dragonfly darts at the player, shadows him for 560 ticks, chases him for 140 and flies home",
     900, "event 20 8 123\n", false, DragonflyPoke, PlayerAt200Act, nullptr, PlayerBody},
    {"spark", "a spark coasts to a stop while the player faces it and comes on when he turns away", 120,
     "event 12 10 107\n", false, SparkPoke, SparkAct, nullptr, PlayerBody},
    {"moths", "four moths of four colourings; the first takes off, flutters and lands again", 300,
     "event 10 11 128\nevent 14 11 4224\nevent 18 11 8320\nevent 22 11 12416\n", false, MothPoke, PlayerAt200Act,
     nullptr, PlayerBody},
    {"floatsucker", "a floating sucker shot: it deflates, falls and walks on as a sucker", 140, "event 8 10 152\n",
     false, NoPoke, SuckerAct, nullptr, PlayerBody},
    {"flylizard", "a flying lizard follows the player, bombs him and is knocked off over the pit, leaving its copter",
     300, "event 16 6 1056951\n", true, LizardPoke, LizardAct, nullptr, PlayerBody},
    {"bumblebee", "a bumble bee chases the player for 140 ticks and flies home over 64", 260, "event 20 8 105\n",
     false, BeePoke, PlayerAt200Act, nullptr, PlayerBody},
    {"beeswarm", "a swarm of five bees; its leader is shot and the lowest follower leads", 60, "event 20 6 237\n",
     false, NoPoke, SwarmAct, nullptr, PlayerBody},
};

} // namespace

const ScenarioFamily kFlyerFamily = {kScenarios, std::size(kScenarios), kSets,   std::size(kSets), FlyerFrames,
                                     kSounds,    std::size(kSounds)};

} // namespace objsim
