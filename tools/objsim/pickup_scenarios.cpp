// Scenarios of pickups, containers, springs, checkpoints, signs, pushable
// blocks and the plain walker, on their own procedures.
#include <iterator>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/objects.h"
#include "objects/pickups.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

constexpr SetSize kSets[] = {{anim_set::AMMO, 82},  {anim_set::PICKUPS, 95}, {anim_set::SPRING, 9},
                             {anim_set::BONUS, 2},  {anim_set::BIGBOX, 1},   {anim_set::BIGROCK, 1},
                             {anim_set::LIZARD, 5}, {anim_set::GRELTURT, 1}};

constexpr int kCrateAnim = 5, kBarrelAnim = 3, kCheckpointAnim = 14;
constexpr int kCheckpointFrames = 10;

bool Frames(int set, int a, AnimSource* anim) {
    if (set == anim_set::PICKUPS && (a == kCrateAnim || a == kBarrelAnim)) {
        // A box 28 px wide around its position.
        anim->frames.push_back(SolidFrame(28, 24, -14, -12, static_cast<uint8_t>(70 + a)));
        return true;
    }
    if (set == anim_set::PICKUPS && a == kCheckpointAnim) {
        for (int f = 0; f < kCheckpointFrames; ++f) {
            AnimFrameSource frame = SolidFrame(16, 32, -8, -32, static_cast<uint8_t>(90 + f));
            // The restart point lies 16 px above the pole's foot.
            frame.ref_b_x = -8;
            frame.ref_b_y = -16;
            anim->frames.push_back(frame);
        }
        return true;
    }
    if (set == anim_set::SPRING) {
        for (int f = 0; f < 2; ++f) anim->frames.push_back(SolidFrame(16, 8, -8, -8, static_cast<uint8_t>(100 + f)));
        return true;
    }
    if (set == anim_set::BIGBOX || set == anim_set::BIGROCK) {
        anim->frames.push_back(SolidFrame(32, 32, -16, -16, 110));
        return true;
    }
    if (set == anim_set::BONUS) {
        for (int f = 0; f < 3; ++f) anim->frames.push_back(SolidFrame(24, 24, -12, -24, static_cast<uint8_t>(120 + f)));
        return true;
    }
    return false;
}

constexpr SoundName kSounds[] = {
    {sound_id::COMMON_CANSPS, "sCOMMON_CANSPS"},
    {sound_id::COMMON_GEMSMSH1, "sCOMMON_GEMSMSH1"},
    {sound_id::COMMON_IMPACT6, "sCOMMON_IMPACT6"},
    {sound_id::COMMON_SPRING1, "sCOMMON_SPRING1"},
    {sound_id::COMMON_WOOD1, "sCOMMON_WOOD1"},
    {sound_id::LIZARD_LIZ1, "sLIZARD_LIZ1"},
    {sound_id::LIZARD_LIZ1 + 1, "sLIZARD_LIZ2"},
    {sound_id::LIZARD_LIZ1 + 2, "sLIZARD_LIZ4"},
    {sound_id::LIZARD_LIZ1 + 3, "sLIZARD_LIZ6"},
    {sound_id::PICKUPS_BOING_CHECK, "sPICKUPS_BOING_CHECK"},
    {sound_id::PICKUPS_STRETCH1A, "sPICKUPS_STRETCH1A"},
    {sound_id::RUSKSOUNDS_YAHOO2, "sRUSKSOUNDS_YAHOO2"},
    {sound_id::SPRING_BOING_DOWN, "sSPRING_BOING_DOWN"},
    {sound_id::SPRING_SPRING1, "sSPRING_SPRING1"},
};

// --- Helpers -------------------------------------------------------------------------------

// The first live object of the type, or 0.
int SlotOf(int type) {
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc != Behaviour::None && objects[s].type == type) return s;
    return 0;
}

// Level rows with extra solid tiles: (column, row) pairs.
std::string LevelWithTiles(const char* events, std::initializer_list<std::pair<uint32_t, uint32_t>> extra) {
    return ScenarioLevel(kWidth, kHeight, [extra](uint32_t c, uint32_t r) {
        bool solid = r == kFloorRow;
        for (const auto& [ec, er] : extra) solid = solid || (ec == c && er == r);
        return solid ? 1u : 0u;
    }, events);
}

// Empties one main-layer tile. The scenarios keep the tile's group of four
// unique in the level, so no other tile changes with it.
void ClearTile(uint32_t column, uint32_t row) {
    uint16_t** rows = layer_rows[kMainLayer];
    if (!rows || !tile_groups) return;
    const uint64_t entry = uint64_t{4} * rows[row][column >> 2] + (column & 3);
    if (entry < tile_groups_size / 2) tile_groups[entry] = 0;
}

// Tick 1: the player stands at x and the events around him come in.
void ActivateAt(int tick, int32_t x) {
    if (tick == 1) {
        PlacePlayer(0, x, kFloorY);
        ActivateEventsAroundPlayer(0);
    }
}

// --- cratefall: a crate whose ledge goes ------------------------------------------------------

constexpr uint32_t kLedgeRow = 10; // 64 px above the floor
std::string CrateFallLevel() { return LevelWithTiles("event 8 9 46\n", {{7, kLedgeRow}, {8, kLedgeRow}}); }
void CrateFallPoke(int tick) {
    if (tick == 4) {
        ClearTile(7, kLedgeRow);
        ClearTile(8, kLedgeRow);
    }
}
void CrateFallAct(int tick) { ActivateAt(tick, Px(600)); }

// --- spring86: a level spring launching player 0 ----------------------------------------------

void SpringPoke(int tick) {
    const int s = SlotOf(86);
    if (!s) return;
    GameObject& o = objects[s];
    if (tick == 4 || tick == 12 || tick == 20) {
        if (tick == 20) o.freeze = 50;
        o.state = STATE_LAUNCH;
        o.special = CREATOR_PLAYER;
    }
}
void SpringAct(int tick) { ActivateAt(tick, Px(200)); }

// --- springcool: a spring with a 1 s cool-down in battle --------------------------------------

void SpringCoolPoke(int tick) {
    const int s = SlotOf(86);
    if (s && tick == 4) {
        objects[s].state = STATE_LAUNCH;
        objects[s].special = CREATOR_PLAYER;
    }
}

// --- wallspring: a ceiling spring and a sideways spring against a wall ----------------------

void WallSpringPoke(int tick) {
    if (tick != 4) return;
    for (const int type : {86, 92}) {
        const int s = SlotOf(type);
        if (!s) continue;
        objects[s].state = STATE_LAUNCH;
        objects[s].special = CREATOR_PLAYER;
    }
}

// --- pickuprow: coins, gems and ammunition in a row ---------------------------------------------

void PickupRowPoke(int tick) {
    if (tick == 6) players[0].powered[1] = 1;
}
void PickupRowPrepare() { level_state.coin_warps_used = 1; }

// --- ejected: a gem thrown out fast that ignores deactivation -------------------------------------

void EjectedAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(200), kFloorY);
    const int s = SpawnObject(Px(300), Px(300), object_type::TIMED_GEM, CREATOR_PLAYER);
    if (!s) return;
    GameObject& g = objects[s];
    g.proc = Behaviour::EjectedPickupBehaviour;
    g.kind = CLASS_PICKUP_NOT_YET;
    g.speed_x = 20 * kPx;
    g.speed_y = -kPx;
}
void EjectedPoke(int tick) {
    const int s = SlotOf(25);
    if (s && tick == 8) objects[s].state = STATE_DEACTIVATE;
    if (s && tick == 10) objects[s].state = STATE_KILL;
}

// --- timedgem: one gem floating out its time, one falling through a pit ---------------------------

void TimedGemAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(300), kFloorY);
    // Floating on the floor with its last 212 ticks left.
    if (const int s = SpawnObject(Px(300), Px(370), object_type::TIMED_GEM, 0)) objects[s].counter = 212;
    // Over the pit, given a small push: it never floats again.
    if (const int s = SpawnObject(Px(kPitColumn * 32 + 32), Px(300), object_type::TIMED_GEM, 0))
        objects[s].speed_y = kPx;
}

// --- barrel: a barrel of random gems broken open -----------------------------------------------

void BreakPoke(int tick) {
    if (tick != 4) return;
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc == Behaviour::CrateBehaviour || objects[s].proc == Behaviour::GemCrateBehaviour ||
            objects[s].proc == Behaviour::AmmoCrateBehaviour)
            objects[s].state = STATE_ACTIVATED;
}
void BreakAct(int tick) { ActivateAt(tick, Px(200)); }

// --- springcrate: a type 62 crate with two players on the machine ----------------------------------

void TwoPlayers() { game_player_count = 2; }

// --- frozenblock: a frozen block pushed, sliding on, thawing slowly ------------------------------

void FrozenBlockPoke(int tick) {
    const int s = SlotOf(232);
    if (!s) return;
    GameObject& o = objects[s];
    Player& p = players[0];
    if (tick == 4) {
        o.saved_state = o.state;
        o.state = STATE_FREEZE;
        o.freeze = 20;
        // Just left of the block, walking into it at mid height.
        p.x = WrapSub(o.x, Px(16 + 16) + 0x1000);
        p.y = WrapSub(o.y, Px(20));
    }
    if (tick >= 4 && tick <= 8) p.speed_x = 0x8000;
    if (tick == 9) p.x = WrapSub(p.x, Px(100));
}

// --- checkpoint: a checkpoint set off by player 0 -------------------------------------------------

void CheckpointPoke(int tick) {
    const int s = SlotOf(83);
    if (tick == 4 && s) {
        objects[s].state = STATE_FREEZE;
        objects[s].freeze = 10;
        objects[s].special = CREATOR_PLAYER;
        players[0].ammo[2] = 7;
        players[0].pickup_counts[1] = 3;
    }
}
void CheckpointPrepare() {
    // A second local player in the game: only cooperative play gives him the point too.
    players[1].active = 1;
    players[1].local = 2;
}

// --- lizard: a frozen lizard shaking as it thaws, then walking -------------------------------------

void LizardPoke(int tick) {
    const int s = SlotOf(104);
    if (s && tick == 3) {
        objects[s].saved_state = objects[s].state;
        objects[s].state = STATE_FREEZE;
        objects[s].freeze = 32;
    }
}

const Scenario kScenarios[] = {
    {"cratefall", "a crate on a ledge that goes: it lands on the floor 64 px below (breaks on a server)", 40,
     nullptr, false, CrateFallPoke, CrateFallAct, CrateFallLevel},
    {"spring86", "a level spring launching player 0 twice (one sound), then frozen", 30, "event 10 11 86\n", false,
     SpringPoke, SpringAct},
    {"springcool", "a spring with a 1 s cool-down (battle: sinks 16 px and comes back)", 150,
     "event 10 11 0x8056\n", false, SpringCoolPoke, SpringAct},
    {"wallspring", "a ceiling spring launching downward and a sideways spring facing away from a wall", 8,
     "event 8 8 0x1056\nevent 10 11 92\n", true, WallSpringPoke, SpringAct},
    {"pickuprow", "coins after a paid coin warp, gems alternating their facing, never-mirrored types, ammunition", 8,
     "event 4 11 44\nevent 5 11 45\nevent 6 11 63\nevent 7 11 63\nevent 8 11 37\nevent 9 11 80\nevent 10 11 34\n",
     false, PickupRowPoke, SpringAct, nullptr, PickupRowPrepare},
    {"ejected", "a gem thrown out at 20 px a tick: 15 at most, deaf to deactivation, collectable on tick 17", 20, "",
     false, EjectedPoke, EjectedAct},
    {"timedgem", "a floating timed gem blinks out; one falling through a pit never does", 220, "", true, NoPoke,
     TimedGemAct},
    {"barrel", "a barrel with no gem counts breaks into 4 to 7 random gems", 5, "event 8 11 49\n", false, BreakPoke,
     BreakAct},
    {"gemcrate", "a gem crate broken open: 5 to 12 timed gems (the action on a server)", 5, "event 8 11 67\n", false,
     BreakPoke, BreakAct},
    {"springcrate", "a type 62 crate with two players on the machine is a spring", 3, "event 8 11 62\n", false,
     NoPoke, BreakAct, nullptr, TwoPlayers},
    {"frozenblock", "a frozen block pushed for five ticks slides on until it thaws four times slower", 100,
     "event 8 11 232\n", false, FrozenBlockPoke, BreakAct},
    {"checkpoint", "a frozen checkpoint activates at once and stores the restart point", 90, "event 8 11 83\n", false,
     CheckpointPoke, BreakAct, nullptr, CheckpointPrepare},
    {"lizard", "a lizard frozen for 32 ticks shakes in its last ones, then walks with its step sounds", 60,
     "event 8 11 104\n", false, LizardPoke, BreakAct},
};

} // namespace

const ScenarioFamily kPickupFamily = {kScenarios, std::size(kScenarios), kSets, std::size(kSets), Frames,
                                      kSounds,    std::size(kSounds)};

} // namespace objsim
