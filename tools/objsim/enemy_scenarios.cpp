// Scenarios of the walking enemies: the turtle killed into a sliding shell
// that rams an enemy, the lab rat left in states it does not know, and the
// skeleton, hatter, dog and helmo at their moments.
#include <iterator>
#include <string>
#include <vector>

#include "game/contacts.h"
#include "game/event_map.h"
#include "game/object_array.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/game_units.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

constexpr SetSize kSets[] = {{anim_set::AMMO, 82},   {anim_set::TURTLE, 8}, {anim_set::DEMON, 4},
                             {anim_set::LABRAT, 3},  {anim_set::SKELETON, 3}, {anim_set::HATTER, 5},
                             {anim_set::DOG, 2},     {anim_set::HELMO, 2}};

// A 20 x 20 body standing on its position, its feet 1 px below.
AnimFrameSource Body(uint8_t colour) {
    AnimFrameSource body = SolidFrame(20, 20, -10, -20, colour);
    body.ref_a_y = -21;
    return body;
}

// Frame counts of the walkers' animations; the shell and the bones are small.
bool Frames(int set, int a, AnimSource* anim) {
    int frames = 0;
    switch (set) {
    case anim_set::TURTLE: {
        if (a == 4) {
            anim->frames.push_back(SolidFrame(16, 14, -8, 0, 70));
            return true;
        }
        static const int kCounts[] = {8, 4, 4, 4, 1, 1, 1, 8};
        frames = kCounts[a];
        break;
    }
    case anim_set::DEMON: frames = a == 0 ? 6 : 4; break;
    case anim_set::LABRAT: frames = a == 0 ? 6 : 4; break;
    case anim_set::SKELETON:
        if (a < 2) {
            anim->frames.push_back(SolidFrame(6, 6, -3, -6, static_cast<uint8_t>(80 + a)));
            return true;
        }
        frames = 8;
        break;
    case anim_set::HATTER: frames = a == 2 ? 20 : 8; break;
    case anim_set::DOG: frames = 6; break;
    case anim_set::HELMO: frames = 6; break;
    default: return false;
    }
    for (int f = 0; f < frames; ++f) anim->frames.push_back(Body(static_cast<uint8_t>(90 + f)));
    return true;
}

constexpr SoundName kSounds[] = {
    {sound_id::COMMON_SWISH1, "sCOMMON_SWISH1"},     {sound_id::COMMON_SWISH1 + 1, "sCOMMON_SWISH2"},
    {sound_id::COMMON_SWISH1 + 2, "sCOMMON_SWISH3"}, {sound_id::COMMON_SWISH1 + 3, "sCOMMON_SWISH4"},
    {sound_id::COMMON_SWISH1 + 4, "sCOMMON_SWISH5"}, {sound_id::COMMON_SWISH1 + 5, "sCOMMON_SWISH6"},
    {sound_id::COMMON_SWISH1 + 6, "sCOMMON_SWISH7"}, {sound_id::COMMON_SWISH1 + 7, "sCOMMON_SWISH8"},
    {sound_id::COMMON_IMPACT1, "sCOMMON_IMPACT1"},   {sound_id::COMMON_IMPACT1 + 1, "sCOMMON_IMPACT2"},
    {sound_id::COMMON_IMPACT1 + 2, "sCOMMON_IMPACT3"}, {sound_id::COMMON_IMPACT1 + 3, "sCOMMON_IMPACT4"},
    {sound_id::COMMON_IMPACT1 + 4, "sCOMMON_IMPACT5"}, {sound_id::COMMON_IMPACT1 + 5, "sCOMMON_IMPACT6"},
    {sound_id::COMMON_IMPACT1 + 6, "sCOMMON_IMPACT7"}, {sound_id::COMMON_IMPACT1 + 7, "sCOMMON_IMPACT8"},
    {sound_id::COMMON_PLOP1, "sCOMMON_PLOP1"},       {sound_id::COMMON_PLOP1 + 1, "sCOMMON_PLOP2"},
    {sound_id::COMMON_PLOP1 + 2, "sCOMMON_PLOP3"},   {sound_id::COMMON_PLOP1 + 3, "sCOMMON_PLOP4"},
    {sound_id::TURTLE_BITE3, "sTURTLE_BITE3"},       {sound_id::TURTLE_HIDE, "sTURTLE_HIDE"},
    {sound_id::TURTLE_NECK, "sTURTLE_NECK"},         {sound_id::TURTLE_TURN, "sTURTLE_TURN"},
    {sound_id::TURTLE_SPK1TURT, "sTURTLE_SPK1TURT"}, {sound_id::TURTLE_SPK1TURT + 1, "sTURTLE_SPK2TURT"},
    {sound_id::TURTLE_SPK1TURT + 2, "sTURTLE_SPK3TURT"}, {sound_id::TURTLE_SPK1TURT + 3, "sTURTLE_SPK4TURT"},
    {sound_id::LABRAT_BITE, "sLABRAT_BITE"},         {sound_id::LABRAT_MOUSE1, "sLABRAT_MOUSE1"},
    {sound_id::LABRAT_MOUSE1 + 1, "sLABRAT_MOUSE2"}, {sound_id::LABRAT_MOUSE1 + 2, "sLABRAT_MOUSE3"},
    {sound_id::SKELETON_BONE1, "sSKELETON_BONE1"},   {sound_id::SKELETON_BONE1 + 1, "sSKELETON_BONE2"},
    {sound_id::SKELETON_BONE1 + 2, "sSKELETON_BONE3"}, {sound_id::SKELETON_BONE1 + 3, "sSKELETON_BONE5"},   {sound_id::HATTER_CUP, "sHATTER_CUP"},
    {sound_id::HATTER_HAT, "sHATTER_HAT"},           {sound_id::HATTER_PTOEI, "sHATTER_PTOEI"},
    {sound_id::HATTER_SPLIN, "sHATTER_SPLIN"},       {sound_id::HATTER_SPLOUT, "sHATTER_SPLOUT"},
    {sound_id::DOG_SNIF1, "sDOG_SNIF1"},             {sound_id::DOG_WAF1, "sDOG_WAF1"},
    {sound_id::DOG_WAF2, "sDOG_WAF2"},               {sound_id::DOG_WAF3, "sDOG_WAF3"},
    {sound_id::COMMON_FOEW2, "sCOMMON_FOEW2"},       {sound_id::COMMON_HIBELL, "sCOMMON_HIBELL"},
};

// --- Damage lines ----------------------------------------------------------------------------

// The damage the enemies deal, printed at the end of the tick; the recorder
// is in place from a scenario's preparation to its last tick.
std::vector<std::string> damage_lines;
int last_tick = 0;

void RecordDamage(int slot, int32_t attacker, int32_t code) {
    char line[96];
    snprintf(line, sizeof line, "damage target=%d by=0x%x code=%d", slot, static_cast<uint32_t>(attacker), code);
    damage_lines.push_back(line);
    DamageObject(slot, attacker, code);
}

void WatchDamage(int ticks) {
    damage_lines.clear();
    last_tick = ticks;
    enemy_calls.damage_object = RecordDamage;
}

void PrintDamage(int tick, FILE* out) {
    for (const std::string& line : damage_lines) fprintf(out, "t=%d %s\n", tick, line.c_str());
    damage_lines.clear();
    if (tick >= last_tick) enemy_calls.damage_object = DamageObject;
}

// --- Scenarios -------------------------------------------------------------------------------

void ActivateAround(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(200), kFloorY);
        ActivateEventsAroundPlayer(0);
    }
}

// The turtle of column 9 walks right; a damage call kills it on tick 4 and the
// shell slides into the waiting demon of column 10.
constexpr int kTurtleKillTicks = 40;
void TurtleKillPrepare() { WatchDamage(kTurtleKillTicks); }
void TurtleKillAct(int tick) {
    ActivateAround(tick);
    if (tick == 4) enemy_calls.damage_object(1, CREATOR_PLAYER, -1);
}

// The rat of column 9 is put into a state it does not know on tick 3.
void RatBadState(int tick, uint8_t state) {
    if (tick == 3 && objects[1].proc != Behaviour::None) objects[1].state = state;
}
void RatState9(int tick) { RatBadState(tick, 9); }
void RatState40(int tick) { RatBadState(tick, 40); }

// The skeleton of column 9 is killed by a damage call on tick 3.
constexpr int kSkeletonTicks = 6;
void SkeletonPrepare() { WatchDamage(kSkeletonTicks); }
void SkeletonAct(int tick) {
    ActivateAround(tick);
    if (tick == 3) {
        objects[1].energy = 1;
        enemy_calls.damage_object(1, CREATOR_PLAYER, -1);
    }
}

// The hatter of column 9, 70 ticks into its walk, finds the player and
// spits; aux2 is set to 2 as it starts so that it fires twice.
void HatterPoke(int tick) {
    if (tick == 2 && objects[1].proc != Behaviour::None) objects[1].counter = 70;
}
void HatterAct(int tick) {
    ActivateAround(tick);
    if (tick == 3 && objects[1].state == 7) objects[1].aux2 = 2;
}

// The dog of column 9 is set running on tick 3 as a touch would; it runs
// into the wall of column 11 and walks back.
void DogPoke(int tick) {
    if (tick == 3 && objects[1].proc != Behaviour::None) {
        objects[1].state = STATE_ACTIVATED;
        objects[1].aux2 = 255;
        objects[1].counter = game_ticks & 7;
    }
}

const Scenario kScenarios[] = {
    {"turtle-kill", "a walking turtle killed into a shell that slides into a demon, rams it and bounces",
     kTurtleKillTicks, "event 9 11 117\nevent 10 11 120\n", false, NoPoke, TurtleKillAct, nullptr, TurtleKillPrepare},
    {"labrat-badstate", "a lab rat put into state 9 logs it every tick and neither moves nor draws", 8,
     "event 9 11 102\n", false, RatState9, ActivateAround},
    {"labrat-badstate40", "the same with state 40, above the rat's bound", 8, "event 9 11 102\n", false, RatState40,
     ActivateAround},
    {"skeleton-bones", "a killed skeleton falls apart into 32 to 47 bones, the first the skull", kSkeletonTicks,
     "event 9 11 115\n", false, NoPoke, SkeletonAct, nullptr, SkeletonPrepare},
    {"hatter-spit", "a hatter turns to the player and spits three times, firing twice", 250, "event 9 11 113\n", false,
     HatterPoke, HatterAct},
    {"dog-run", "a dog set running barks, turns at the wall and walks on at 1 px a tick", 40, "event 9 11 116\n", true,
     DogPoke, ActivateAround},
};

} // namespace

const ScenarioFamily kEnemyFamily = {kScenarios, std::size(kScenarios), kSets,   std::size(kSets), Frames,
                                     kSounds,    std::size(kSounds),    nullptr, 0,               nullptr,
                                     PrintDamage};

} // namespace objsim
