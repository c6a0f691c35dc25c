// The common object steps: kill animations, deactivation, shattering, the
// coin's landing and the plain walker, on stand-ins for the walker and the
// pickup so that they show the shared steps alone.
#include <iterator>

#include "game/event_map.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

using namespace object_type;
// The walking enemy of these scenarios is a GREL_TURTLE (GRELTURT +0, killed into AMMO +81).
constexpr int kKillAnimFrames = 2; // AMMO +81, the walking enemy's kill animation

constexpr SetSize kSets[] = {{anim_set::AMMO, 82}, {anim_set::PICKUPS, 93}, {anim_set::COMMON, 2},
                             {anim_set::GRELTURT, 1}};

bool Frames(int set, int a, AnimSource* anim) {
    if (set == anim_set::GRELTURT) {
        // The walker's body: 20 x 20 standing on its position, its feet 1 px below.
        AnimFrameSource body = SolidFrame(20, 20, -10, -20, 40);
        body.ref_a_y = -21;
        anim->frames.push_back(body);
        return true;
    }
    if (set == anim_set::AMMO && a == 81) {
        for (int f = 0; f < kKillAnimFrames; ++f) anim->frames.push_back(SolidFrame(12, 12, -6, -12, 50 + f));
        return true;
    }
    if (set == anim_set::PICKUPS) {
        // Pickups sit 2 px above their position's floor pixel.
        anim->frames.push_back(SolidFrame(8, 8, -4, -8, static_cast<uint8_t>(60 + a)));
        return true;
    }
    return false;
}

constexpr SoundName kSounds[] = {{sound_id::COMMON_BASE1, "sCOMMON_BASE1"},
                                 {sound_id::COMMON_COIN, "sCOMMON_COIN"},
                                 {sound_id::COMMON_ICECRUSH, "sCOMMON_ICECRUSH"}};

// --- Stand-ins for the behaviours of types the scenarios use -----------------------------------

// A walking enemy that answers the outside states in the common way, walks
// in STATE_WALK and otherwise stands still.
void ScenarioEnemy(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    case STATE_WALK: WalkerStep(slot); break;
    default: SubmitObjectSprite(slot); break;
    }
}

// A pickup that only falls and bounces.
void ScenarioPickup(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); break;
    default: PickupFallStep(slot); break;
    }
}

constexpr StandIn kStandIns[] = {{Behaviour::WalkingEnemyBehaviour, ScenarioEnemy},
                                 {Behaviour::PickupBehaviour, ScenarioPickup}};

// --- Scenarios -------------------------------------------------------------------------------

// The enemy of the event at column 9 comes in on tick 1.
void EnemyAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(200), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
}
void KillAnimPoke(int tick) {
    if (tick == 11 && objects[1].proc != Behaviour::None) objects[1].state = STATE_KILL;
}
void KillEffectPoke(int tick) {
    if (tick == 2) objects[1].kind = 0x38;
    KillAnimPoke(tick);
}

// The event's enemy and one thrown by the player; the player walks away and back.
void DeactivatePoke(int tick) {
    if (tick == 5) PlacePlayer(0, Px(1900), kFloorY);
    if (tick == 10) PlacePlayer(0, Px(300), kFloorY);
}
void DeactivateAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(300), kFloorY);
        ActivateEventsAroundPlayer(0);
        SpawnObject(Px(310), kFloorY, GREL_TURTLE, CREATOR_PLAYER);
    }
    ActivateEventsAsPlayerMoves(0);
}

// Frozen by a shot on tick 3, shattered on tick 6.
void FreezeEnemy(GameObject& o, int32_t ticks) {
    o.saved_state = o.state;
    o.state = STATE_FREEZE;
    o.freeze = static_cast<uint8_t>(ticks);
}
void ShatterPoke(int tick) {
    if (tick == 3 && objects[1].proc != Behaviour::None) FreezeEnemy(objects[1], 100);
}
void ShatterAct(int tick) {
    EnemyAct(tick);
    if (tick == 6) ShatterFrozenObject(1, 2);
}

void ShatterPlayerPoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(200), kFloorY);
    if (tick == 2) players[0].freeze = 50;
}
void ShatterPlayerAct(int tick) {
    if (tick == 4) ShatterFrozenObject(CREATOR_PLAYER, 0);
}

// A coin dropped from 150 px lands faster than 4 px a tick; the one dropped
// from 20 px lands softly.
void CoinAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(200), kFloorY);
        SpawnObject(Px(240), WrapSub(kFloorY, Px(150)), COIN, 0);
        SpawnObject(Px(280), WrapSub(kFloorY, Px(20)), COIN, 0);
    }
}

// The enemy of the event at column 14 starts walking on tick 2: in the air
// every tick is a ledge, so it turns each tick until it lands; then it turns
// at the wall and at the pit.
void WalkerPoke(int tick) {
    if (tick == 2 && objects[1].proc != Behaviour::None) objects[1].state = STATE_WALK;
}

const Scenario kScenarios[] = {
    {"killanim", "an enemy with a two-frame kill animation killed on tick 11", 26, "event 9 11 100\n", false, KillAnimPoke,
     EnemyAct},
    {"killeffect", "the same object of class 8: gone at once", 14, "event 9 11 100\n", false, KillEffectPoke, EnemyAct},
    {"deactivate", "a placed and a thrown enemy left behind; the placed one comes back", 14, "event 10 11 100\n",
     false, DeactivatePoke, DeactivateAct},
    {"shatter", "a frozen enemy shattered into 6 to 13 ice shards that bounce and vanish", 150, "event 9 11 100\n",
     false, ShatterPoke, ShatterAct},
    {"shatterplayer", "a frozen player shattered: the big shower of size 0", 8, "", false, ShatterPlayerPoke,
     ShatterPlayerAct},
    {"coin", "two coins dropped: the fast one rings as it lands, the slow one does not", 60, "", false, NoPoke, CoinAct},
    {"walker", "a walking enemy falls onto the floor, turns at a wall and then at a pit", 220, "event 14 11 100\n", true,
     WalkerPoke, EnemyAct},
};

} // namespace

const ScenarioFamily kCoreFamily = {kScenarios, std::size(kScenarios), kSets,   std::size(kSets), Frames,
                                    kSounds,    std::size(kSounds),    kStandIns, std::size(kStandIns)};

} // namespace objsim
