// Scenarios of a player touching the objects with their own handling: a
// crate stomped open and a spring pressed from below. The crate and the
// spring stand still here, so the lines show the touch alone.
#include <iterator>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/objects.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

using namespace object_type;

constexpr SetSize kSets[] = {{anim_set::PELL, 1}, {anim_set::SPRING, 9}};

bool Frames(int set, int, AnimSource* anim) {
    if (set == anim_set::PELL) {
        // The hero's body: 24 x 32 standing on its position.
        anim->frames.push_back(SolidFrame(24, 32, -12, -32, 70));
        return true;
    }
    if (set == anim_set::SPRING) {
        anim->frames.push_back(SolidFrame(16, 16, -8, -16, 80));
        return true;
    }
    return false;
}

constexpr SoundName kSounds[] = {{sound_id::COMMON_GLASS2, "sCOMMON_GLASS2"},
                                 {sound_id::COMMON_SPLAT1, "sCOMMON_SPLAT1"},
                                 {sound_id::COMMON_SPLAT1 + 1, "sCOMMON_SPLAT2"},
                                 {sound_id::COMMON_SPLAT1 + 2, "sCOMMON_SPLAT3"},
                                 {sound_id::COMMON_SPLAT1 + 3, "sCOMMON_SPLAT4"}};

// The touched objects only stand and go when told to.
void StandStill(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_KILL || o.state == STATE_DEACTIVATE) RemoveObject(slot);
}

constexpr StandIn kStandIns[] = {{Behaviour::CrateBehaviour, StandStill}, {Behaviour::SpringBehaviour, StandStill}};

void HeroAt(int32_t x, int32_t y) {
    PlacePlayer(0, x, y);
    players[0].frame = FirstFrameOfAnim(anim_set_first[anim_set::PELL]);
    players[0].stomp_phase = 50;
}

int SpawnShown(int type, int32_t x, int32_t y) {
    const int slot = SpawnObject(x, y, type, CREATOR_EVENT_MAP);
    if (slot) objects[slot].frame = FirstFrameOfAnim(objects[slot].anim);
    return slot;
}

// Falling onto the crate at 10 px per tick on tick 2.
void CratePoke(int tick) {
    if (tick == 1) HeroAt(Px(200), Px(100));
    if (tick == 2) {
        HeroAt(Px(200), kFloorY - Px(4));
        players[0].speed_y = Px(10);
        players[0].stomp_phase = 45;
    }
}
void CrateAct(int tick) {
    if (tick == 1) SpawnShown(CRATE_OF_AMMO, Px(200), kFloorY);
}

// The spring hangs 5 px above the player on tick 2 and 4 px on tick 3.
void SpringPoke(int tick) {
    if (tick == 1) HeroAt(Px(300), Px(100));
    if (tick == 2) HeroAt(Px(300), kFloorY + Px(5));
    if (tick == 3) HeroAt(Px(300), kFloorY + Px(4));
}
void SpringAct(int tick) {
    if (tick == 1) SpawnShown(SPRING_UP_16, Px(300), kFloorY);
}

const Scenario kScenarios[] = {
    {"cratestomp", "a player falling at 10 px per tick onto a crate breaks it open and bounces off twice", 3, "", false,
     CratePoke, CrateAct},
    // The far event has the level load the spring's set.
    {"springbelow", "an upright spring ignores a player 5 px below it and takes one 4 px below", 4, "event 60 2 85\n",
     false, SpringPoke, SpringAct},
};

} // namespace

const ScenarioFamily kWeaponFamily = {kScenarios, std::size(kScenarios), kSets, std::size(kSets), Frames,
                                      kSounds,    std::size(kSounds),    kStandIns, std::size(kStandIns)};

} // namespace objsim
