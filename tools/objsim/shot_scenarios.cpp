// Player shots, their ricochets, bounces and flames, and the explosives: the
// missile, the seeker, the bomb, the TNT. The blasts and target changes the
// shots ask of other subsystems print as lines of their own.
#include <iterator>
#include <string>
#include <vector>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/objects.h"
#include "objects/shots.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

using namespace object_type;
constexpr int kBombAnim = 1; // AMMO

constexpr SetSize kSets[] = {{anim_set::AMMO, 82}, {anim_set::PICKUPS, 93}, {anim_set::COMMON, 3},
                             {anim_set::MONKEY, 2}};

bool Frames(int set, int a, AnimSource* anim) {
    if (set != anim_set::AMMO) return false;
    if (a == kBombAnim) {
        // The bomb stands on its position, 16 px wide.
        anim->frames.push_back(SolidFrame(16, 16, -8, -16, 70));
        anim->frames.push_back(SolidFrame(16, 16, -8, -16, 71));
        return true;
    }
    if (a == 17 || a == 45 || a == 23 || (a >= 35 && a <= 39)) {
        // Shots, missiles and seekers: small, centred, four frames.
        for (int f = 0; f < 4; ++f) anim->frames.push_back(SolidFrame(6, 4, -3, -2, static_cast<uint8_t>(80 + f)));
        return true;
    }
    return false;
}

constexpr SoundName kSounds[] = {
    {sound_id::AMMO_BOEM1, "sAMMO_BOEM1"},
    {sound_id::AMMO_BUL1, "sAMMO_BUL1"},
    {sound_id::AMMO_BUL1 + 1, "sAMMO_BULFL1"},
    {sound_id::AMMO_BUL1 + 2, "sAMMO_BULFL2"},
    {sound_id::AMMO_BUL1 + 3, "sAMMO_BULFL3"},
    {sound_id::COMMON_BELL_FIRE, "sCOMMON_BELL_FIRE"},
    {sound_id::COMMON_BELL_FIRE2, "sCOMMON_BELL_FIRE2"},
    {sound_id::COMMON_BLOKPLOP, "sCOMMON_BLOKPLOP"},
    {sound_id::COMMON_ELECTRIC2, "sCOMMON_ELECTRIC2"},
    {sound_id::COMMON_ELECTRICHIT, "sCOMMON_ELECTRICHIT"},
    {sound_id::COMMON_EXPL_TNT, "sCOMMON_EXPL_TNT"},
    {sound_id::COMMON_EXPSM1, "sCOMMON_EXPSM1"},
    {sound_id::MONKEY_SPLUT, "sMONKEY_SPLUT"},
    {sound_id::MONKEY_THROW, "sMONKEY_THROW"},
};

// --- Blasts and target changes, printed at the end of the tick ------------------------------------

std::vector<std::string> pending;
int last_tick = 0;
ShotServiceCalls real_calls;

std::string Hex(int32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%x", static_cast<uint32_t>(v));
    return buf;
}

void RecordBlast(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2) {
    pending.push_back("blast slot=" + std::to_string(slot) + " x=" + Hex(x) + " y=" + Hex(y) +
                      " attacker=" + Hex(attacker) + " r2=" + std::to_string(radius2));
    real_calls.blast_players(slot, x, y, attacker, radius2);
}
void RecordBlastAll(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2) {
    pending.push_back("blast objects slot=" + std::to_string(slot) + " x=" + Hex(x) + " y=" + Hex(y) +
                      " attacker=" + Hex(attacker) + " r2=" + std::to_string(radius2));
    real_calls.blast_players_and_objects(slot, x, y, attacker, radius2);
}
void RecordChangeTarget(int slot, int32_t target) {
    pending.push_back("change_target slot=" + std::to_string(slot) + " target=" + Hex(target));
    real_calls.queue_change_target(slot, target);
}

// Put in before tick 1 and taken out after the scenario's last tick.
void Record(int ticks) {
    pending.clear();
    last_tick = ticks;
    real_calls = shot_service_calls;
    shot_service_calls = {RecordBlast, RecordBlastAll, RecordChangeTarget};
}

void Print(int tick, FILE* out) {
    for (const std::string& line : pending) fprintf(out, "t=%d %s\n", tick, line.c_str());
    pending.clear();
    if (tick == last_tick) shot_service_calls = real_calls;
}

// --- Levels ------------------------------------------------------------------------------------------

// A level of width x height tiles, solid where the picture has '1', with the
// events listed.
std::string Level(uint32_t width, const std::vector<std::string>& picture, const char* events) {
    const auto tile = [&picture](uint32_t c, uint32_t r) {
        return c < picture[r].size() && picture[r][c] == '1' ? 1u : 0u;
    };
    return ScenarioLevel(width, static_cast<uint32_t>(picture.size()), tile, events);
}

std::vector<std::string> Rows(uint32_t height, std::vector<std::pair<uint32_t, std::string>> set) {
    std::vector<std::string> rows(height);
    for (auto& [r, line] : set) rows[r] = line;
    return rows;
}

int SpawnShot(int32_t x, int32_t y, int type, int32_t creator, int direction) {
    const int slot = SpawnObject(x, y, type, creator);
    if (!slot) return 0;
    GameObject& o = objects[slot];
    o.direction = static_cast<int8_t>(direction);
    o.speed_x = WrapMul(o.speed_x, direction);
    o.accel_x = WrapMul(o.accel_x, direction);
    return slot;
}

// --- bomb-midair -------------------------------------------------------------------------------------

// Player 0 on a ledge at rows 0..6 of column 2..5; the floor 1000 px down.
std::string BombLevel() {
    return Level(32, Rows(40, {{6, "..1111"}, {39, std::string(32, '1')}}), "");
}
constexpr int32_t kLedgeTop = 6 * 32 * kPx - kPx;
void BombPrepare() { Record(130); }
void BombAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(120), kLedgeTop);
    const int slot = SpawnObject(Px(200), kLedgeTop, BOMB, 0);
    objects[slot].state = STATE_STILL;
    objects[slot].counter = 0;
}

// --- ricochet ----------------------------------------------------------------------------------------

// Two ricochet tiles in column 10: row 5 reached on the shot's third tick, row 8 on its sixth.
std::string RicochetLevel() {
    return Level(64, Rows(16, {{5, "..........1"}, {8, "..........1"}, {12, std::string(64, '1')}}),
                 "event 10 5 9\nevent 10 8 9\n");
}
void RicochetPrepare() { Record(24); }
void RicochetAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(200), Px(383));
    SpawnShot(Px(303), Px(176), BLASTER_SHOT, CREATOR_PLAYER, 1);
    SpawnShot(Px(283), Px(272), BLASTER_SHOT, CREATOR_PLAYER, 1);
}

// --- shot-edge ---------------------------------------------------------------------------------------

void EdgePrepare() { Record(6); }
void EdgeAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(60), kFloorY);
    SpawnShot(Px(10), Px(300), BLASTER_SHOT, CREATOR_PLAYER, -1);
}

// --- bouncers ----------------------------------------------------------------------------------------

// A box 3 tiles wide and 2 high: the bouncers hit a wall or a floor every few ticks.
std::string BoxLevel() {
    return Level(16, Rows(8, {{2, "1111111"}, {3, "1.....1"}, {4, "1.....1"}, {5, "1111111"}}), "");
}
void BouncerPrepare() { Record(110); }
void BouncerAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(300), Px(300));
    SpawnShot(Px(64), Px(112), BOUNCING_SHOT, CREATOR_PLAYER, 1);
    SpawnShot(Px(150), Px(136), POWERED_BOUNCING_SHOT, CREATOR_PLAYER, -1);
}

// --- seeker and missile ------------------------------------------------------------------------------

// In battle: the seeker of player 0 finds player 1 (in sight) and not player 2
// (nearer, but behind the wall of column 12); the missile beside it flies to the wall.
std::string SeekerLevel() {
    return Level(64, Rows(16, {{9, "............1"}, {10, "............1"}, {12, std::string(64, '1')}}), "");
}
void SeekerPrepare() {
    Record(60);
    game_mode = kBattleMode;
    game_player_count = 3;
    for (int n = 1; n < 3; ++n) {
        players[n].active = 1;
        players[n].energy = 5;
        players[n].form = anim_set::PELL;
    }
    players[0].energy = 5;
}
void SeekerAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(300), kFloorY);
    players[1].x = Px(300);
    players[1].y = Px(200);
    players[2].x = Px(430);
    players[2].y = Px(300);
    SpawnShot(Px(330), Px(300), SEEKER_SHOT, CREATOR_PLAYER, 1);
    const int missile = SpawnShot(Px(330), Px(320), MISSILE_SHOT, CREATOR_PLAYER, 1);
    objects[missile].speed_x = Px(3);
}

// --- TNT ---------------------------------------------------------------------------------------------

// A TNT placed by player 0 beside a crate (kind bit 0x20) 50 px away.
void TntPrepare() { Record(60); }
void TntAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(200), kFloorY);
    SpawnObject(Px(300), kFloorY, TNT, CREATOR_PLAYER);
    SpawnObject(Px(350), kFloorY, CRATE_OF_AMMO, 0);
}

const Scenario kScenarios[] = {
    {"bomb-midair", "a bomb that runs out of fuse while falling blasts on two ticks", 130, "", false, NoPoke, BombAct,
     BombLevel, BombPrepare},
    {"ricochet", "a shot meets a ricochet tile on its 3rd tick and explodes; one on its 6th turns back", 24, "", false,
     NoPoke, RicochetAct, RicochetLevel, RicochetPrepare},
    {"shot-edge", "a shot leaving the level is freed without a sound", 6, "", false, NoPoke, EdgeAct, nullptr,
     EdgePrepare},
    {"bouncers", "a plain and a powered bouncer in a small box until they burst", 110, "", false, NoPoke, BouncerAct,
     BoxLevel, BouncerPrepare},
    {"seeker", "battle: a seeker finds the player in sight, not the one behind a wall; a missile blasts", 60, "",
     false, NoPoke, SeekerAct, SeekerLevel, SeekerPrepare},
    {"tnt", "a TNT goes off beside a crate: 20-tick fuse, blast of 96 px, fading light", 60, "", false, NoPoke, TntAct,
     nullptr, TntPrepare},
};

} // namespace

const ScenarioFamily kShotFamily = {kScenarios, std::size(kScenarios), kSets,   std::size(kSets), Frames,
                                    kSounds,    std::size(kSounds),    nullptr, 0,                nullptr,
                                    Print};

} // namespace objsim
