// Scenarios of the level devices: generators, the gem ring, ambient sounds,
// the bubbler, lights, the coin warp, snow, the capture-the-flag flags,
// Rusk's idle prop and the companion bird with its cage.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player_movement.h"
#include "game/tile_events.h"
#include "game/weapons.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

using namespace object_type;
// The enemy of these scenarios (a homing target) is a GREL_TURTLE; the array
// is filled with CODE_MADE objects, an empty template given a do-nothing procedure.

constexpr SetSize kSets[] = {{anim_set::AMMO, 82},   {anim_set::PICKUPS, 93}, {anim_set::COMMON, 2},
                             {anim_set::GRELTURT, 1}, {anim_set::GEMRING, 1},  {anim_set::SNOW, 1},
                             {anim_set::FLAG, 8},     {anim_set::WARP10, 1},   {anim_set::RUSK2, 4},
                             {anim_set::BIRD, 19},    {anim_set::CHUCK, 19}};

bool Frames(int set, int a, AnimSource* anim) {
    if (set == anim_set::BIRD || set == anim_set::CHUCK) {
        // Eight flying frames so the wing beat comes round; the rest two frames each.
        const int count = a == 9 ? 8 : 2;
        for (int f = 0; f < count; ++f) anim->frames.push_back(SolidFrame(16, 16, -8, -8, static_cast<uint8_t>(80 + f)));
        return true;
    }
    if (set == anim_set::GRELTURT) {
        anim->frames.push_back(SolidFrame(16, 16, -8, -8, 40));
        return true;
    }
    if (set == anim_set::GEMRING || set == anim_set::WARP10) {
        for (int f = 0; f < 8; ++f) anim->frames.push_back(SolidFrame(8, 8, -4, -8, static_cast<uint8_t>(100 + f)));
        return true;
    }
    if (set == anim_set::FLAG || set == anim_set::RUSK2) {
        for (int f = 0; f < 3; ++f) anim->frames.push_back(SolidFrame(8, 8, -4, -8, static_cast<uint8_t>(110 + f)));
        return true;
    }
    return false;
}

constexpr SoundName kSounds[] = {
    {sound_id::AMMO_GUN3PLOP, "sAMMO_GUN3PLOP"},   {sound_id::COMMON_BIRDFLY, "sCOMMON_BIRDFLY"},
    {sound_id::COMMON_BIRDFLY2, "sCOMMON_BIRDFLY2"}, {sound_id::COMMON_BURNIN, "sCOMMON_BURNIN"},
    {sound_id::COMMON_EXPL_TNT, "sCOMMON_EXPL_TNT"}, {sound_id::COMMON_METALHIT, "sCOMMON_METALHIT"},
    {movement_sound::kCommonNocoin, "sCOMMON_NOCOIN"},     {sound_id::COMMON_PREEXPL1, "sCOMMON_PREEXPL1"},
    {sound_id::SCIENCE_PLOPKAOS, "sSCIENCE_PLOPKAOS"}, {sound_id::WIND_WIND2A, "sWIND_WIND2A"},
};

// An enemy or a pickup that only stands where it is put and answers the outside states.
void StandingEnemy(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    default:
        if (o.frame == 0) o.frame = FirstFrameOfAnim(o.anim);
        SubmitObjectSprite(slot);
        break;
    }
}

constexpr StandIn kStandIns[] = {{Behaviour::WalkingEnemyBehaviour, StandingEnemy},
                                 {Behaviour::PickupBehaviour, StandingEnemy}};

// The level-wide values the devices keep, when they change.
int32_t shown_warps = 0, shown_scores[2] = {0, 0};
void PrintPlayerDevices(int tick, FILE* out);
void PrintDeviceState(int tick, FILE* out) {
    PrintPlayerDevices(tick, out);
    if (level_state.coin_warps_used != shown_warps) {
        shown_warps = level_state.coin_warps_used;
        fprintf(out, "t=%d coin_warps_used=%d\n", tick, shown_warps);
    }
    for (int team = 0; team < 2; ++team)
        if (team_score[team] != shown_scores[team]) {
            shown_scores[team] = team_score[team];
            fprintf(out, "t=%d team_score[%d]=%d\n", tick, team, shown_scores[team]);
        }
}

// Player 0's level-wide counts and his coin message, when they change.
int32_t shown_mode_score = 0, shown_finish_tick = 0, shown_bird = 0;
MessageSlot shown_coins{};
void PrintPlayerDevices(int tick, FILE* out) {
    const Player& p = players[0];
    if (p.mode_score != shown_mode_score || p.finish_tick != shown_finish_tick) {
        shown_mode_score = p.mode_score;
        shown_finish_tick = p.finish_tick;
        fprintf(out, "t=%d p0 mode_score=%d finish_tick=%d\n", tick, p.mode_score, p.finish_tick);
    }
    if (p.has_companion_bird != shown_bird) {
        shown_bird = p.has_companion_bird;
        fprintf(out, "t=%d p0 has_companion_bird=%d\n", tick, shown_bird);
    }
    for (const MessageSlot& m : p.messages) {
        if (m.kind != 4) continue;
        if (m.param != shown_coins.param || memcmp(m.text, shown_coins.text, sizeof m.text) != 0 ||
            shown_coins.kind != 4)
            fprintf(out, "t=%d p0 coins message param=%d text=%s\n", tick, m.param, m.text);
        shown_coins = m;
        return;
    }
    shown_coins.kind = 0;
}

void ResetShown() {
    shown_mode_score = shown_finish_tick = shown_bird = 0;
    shown_coins = MessageSlot{};
    shown_warps = level_state.coin_warps_used;
    shown_scores[0] = team_score[0];
    shown_scores[1] = team_score[1];
}

std::string Flat(const std::string& events) { return FlatLevelText(events.c_str(), false); }

void AddSecondPlayer(int local) {
    players[1].active = 1;
    players[1].local = local;
    players[1].form = anim_set::PELL;
    game_player_count = 2;
    if (local) local_player_count = 2;
}

void ActivateAt(int tick, int32_t x) {
    if (tick != 1) return;
    PlacePlayer(0, x, kFloorY);
    ActivateEventsAroundPlayer(0);
}

// --- Snow --------------------------------------------------------------------------------------

std::string SnowLevel() { return Flat(EventLine(5, 5, SNOW_GENERATOR) + EventLine(6, 5, SNOW_GENERATOR)); }
void SnowPrepare() {
    ResetShown();
    snow_last_tick = -1;
    AddSecondPlayer(2);
    PlacePlayer(1, Px(300), kFloorY);
}
void SnowAct(int tick) { ActivateAt(tick, Px(200)); }

// --- Coin warp ---------------------------------------------------------------------------------

constexpr uint32_t kSignBit = 1u << 17, kLapBit = 1u << 16;
// The sign stands at column 8; targets of id 1 at columns 30 and 40.
std::string WarpFreeLevel() {
    return Flat(EventLine(8, 11, EventWord(COIN_WARP, 1 | kSignBit)) +
                EventLine(30, 11, EventWord(tile_event::WARP_TARGET, 1)));
}
std::string WarpCycleLevel() {
    return Flat(EventLine(8, 11, EventWord(COIN_WARP, 1 | 10 << 8 | kSignBit | kLapBit)) +
                EventLine(30, 11, EventWord(tile_event::WARP_TARGET, 1)) +
                EventLine(40, 11, EventWord(tile_event::WARP_TARGET, 1)));
}
std::string PlainWarpLevel() { return Flat(EventLine(8, 11, EventWord(COIN_WARP, 1 | 10 << 8))); }
void WarpPrepare() {
    players[0].pickup_counts[0] = 25;
    ResetShown();
}
void WarpAct(int tick) { ActivateAt(tick, Px(100)); }
// The player stands at the sign from tick 2; the driver's part of a warp
// (warp_phase going up) is done here, and let go again every third tick.
void WarpPoke(int tick) {
    if (tick >= 2 && objects[1].proc != Behaviour::None) PlacePlayer(0, objects[1].x, objects[1].y);
    if (players[0].warp_request != 0) players[0].warp_phase = 1;
    if (tick % 3 == 2) players[0].warp_phase = 0;
    // The coin counter shown after paying has gone from the screen by tick 7.
    if (tick == 7)
        for (MessageSlot& m : players[0].messages) m.kind = 0;
}

// --- Capture the flag -----------------------------------------------------------------------------

// Team 0's flag at column 10, team 1's at column 30 (slots 1 and 2).
std::string FlagLevel() {
    return Flat(EventLine(10, 11, EventWord(FLAG_BASE, 0)) + EventLine(30, 11, EventWord(FLAG_BASE, 3)));
}
void FlagPrepare() {
    game_mode = kCaptureTheFlagMode;
    level_state.score_limit = 3;
    ClearTeamScores();
    ResetShown();
    AddSecondPlayer(2);
    players[0].team = 0;
    players[1].team = 1;
    snprintf(players[0].name, sizeof players[0].name, "Ann");
    // A peer's name fills the record without an end.
    memset(players[1].name, 'B', sizeof players[1].name);
}
int32_t HomeX(int slot) { return objects[slot].origin_x; }
int32_t HomeY(int slot) { return WrapAdd(objects[slot].origin_y, 15 * kPx); }
// Player 1 guards his own flag the whole time; player 0 takes it on ticks
// 1 + 10k and brings it home on ticks 5 + 10k.
void FlagPoke(int tick) {
    if (tick < 2) return;
    PlacePlayer(1, HomeX(2), HomeY(2));
    if (tick % 10 == 2) PlacePlayer(0, HomeX(2), HomeY(2));
    if (tick % 10 == 5) PlacePlayer(0, HomeX(1), HomeY(1));
}
void FlagAct(int tick) { ActivateAt(tick, Px(600)); }

// Both flags carried: nobody can score.
void FlagBothPoke(int tick) {
    if (tick < 2) return;
    if (tick == 2) {
        PlacePlayer(0, HomeX(2), HomeY(2));
        PlacePlayer(1, HomeX(1), HomeY(1));
    }
    if (tick == 4) {
        PlacePlayer(0, HomeX(1), HomeY(1));
        PlacePlayer(1, HomeX(2), HomeY(2));
    }
    // The carrier of team 1's flag drops out of the game.
    if (tick == 8) players[0].active = 0;
}

// --- Gem ring ----------------------------------------------------------------------------------

std::string GemRingLevel() { return Flat(EventLine(10, 10, GEM_RING)); }
void GemRingPrepare() {
    ResetShown();
    AddSecondPlayer(0);
}
void GemRingPoke(int tick) {
    // Player 0 comes within 64 px on tick 3; player 1 stands on the ring from tick 5.
    if (tick == 3) PlacePlayer(0, WrapAdd(objects[1].x, Px(40)), objects[1].y);
    if (tick >= 5 && objects[1].proc != Behaviour::None) PlacePlayer(1, objects[1].x, objects[1].y);
}
void GemRingAct(int tick) { ActivateAt(tick, Px(200)); }

// --- Generators -------------------------------------------------------------------------------

// A generator of five-coin pieces every 70 ticks at column 10 (slot 1), one
// of the empty CODE_MADE type at column 12.
std::string GeneratorLevel() {
    return Flat(EventLine(10, 11, EventWord(OBJECT_GENERATOR, COIN_OF_FIVE | 1 << 8)) +
                EventLine(12, 11, EventWord(OBJECT_GENERATOR, CODE_MADE)));
}
void GeneratorPoke(int tick) {
    // The made piece is gone on tick 10.
    if (tick == 10)
        for (int s = 1; s < object_high_water; ++s)
            if (objects[s].type == COIN_OF_FIVE && objects[s].proc != Behaviour::None) RemoveObject(s);
    // On a client the server's orders arrive: the sparkle on tick 30, the object on tick 40.
    if (is_client && tick == 30) objects[1].aux6 |= 2;
    if (is_client && tick == 40) objects[1].aux6 |= 1;
}
void GeneratorAct(int tick) { ActivateAt(tick, Px(600)); }

std::string PickupGeneratorLevel() { return Flat(EventLine(10, 10, PICKUP_GENERATOR)); }
void PickupGeneratorPoke(int tick) {
    // Its pickup is collected early in the period.
    if (tick == 50)
        for (int s = 1; s < object_high_water; ++s)
            if (objects[s].type == AIRBOARD && objects[s].proc != Behaviour::None) RemoveObject(s);
}

// --- Ambient sound, bubbler, lights ----------------------------------------------------------

// Volume field 120 (40); the second adds the non-positional and wavering
// bits, which lie inside the volume field as the levels have it.
std::string AmbientLevel() {
    return Flat(EventLine(14, 10, EventWord(AMBIENT_SOUND, 2 | 120u << 8)) +
                EventLine(22, 10, EventWord(AMBIENT_SOUND, 1 | 120u << 8 | 1u << 16 | 1u << 17)));
}
void AmbientPoke(int tick) {
    if (tick == 6) PlacePlayer(0, Px(860), kFloorY);
}

// The water surface at 300 px: the bubbler on row 10 is under it, the one on row 3 above.
std::string BubblerLevel() {
    return Flat(EventLine(14, 10, EventWord(BUBBLER, 15)) + EventLine(17, 3, EventWord(BUBBLER, 15)));
}
void BubblerPrepare() {
    ResetShown();
    level_state.water_level = level_state.water_target = Px(300);
}

// A static light, pulsing lights of speed 16 (parameter 0) in phase 0 and 4,
// a fire sound switched on and one switched off.
std::string LightsLevel() {
    return Flat(EventLine(14, 10, STATIC_LIGHT) + EventLine(15, 10, PULSING_LIGHT) +
                EventLine(16, 10, EventWord(PULSING_LIGHT, 4 << 8)) + EventLine(17, 10, EventWord(FIRE_SOUND, 1)) +
                EventLine(18, 10, FIRE_SOUND));
}

// --- Idle prop ---------------------------------------------------------------------------------

void IdlePropAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(200), kFloorY);
    const int slot = SpawnObject(Px(200), kFloorY, FLYING_DEBRIS, CREATOR_PLAYER);
    if (slot) objects[slot].proc = Behaviour::RuskIdlePropBehaviour;
}
void HalfViewPrepare() {
    ResetShown();
    render_target.hSrc = 240;
}

// --- Companion bird -----------------------------------------------------------------------------

// The cage at column 12 (slot 1); a CHUCK cage when the parameter's bit 0 is set.
// An enemy's event far off at column 60 has the level load its set.
std::string CageLevel() { return Flat(EventLine(12, 11, BIRD_CAGE) + EventLine(60, 11, GREL_TURTLE)); }
std::string ChuckCageLevel() { return Flat(EventLine(12, 11, EventWord(BIRD_CAGE, 1)) + EventLine(60, 11, GREL_TURTLE)); }
// The damage rules open the cage for player 0.
void OpenCage(int cage) {
    objects[cage].state = STATE_ACTIVATED;
    objects[cage].aux1 = CREATOR_PLAYER;
    players[0].has_companion_bird = 1;
}
void BirdAct(int tick) {
    ActivateAt(tick, Px(400));
    if (tick == 2) OpenCage(1);
}
void BirdPrepare() {
    ResetShown();
    players[0].direction = 1;
}
// The owner stands idle from tick 10; he moves on tick 360.
void BirdPerchPoke(int tick) {
    players[0].idle_ticks = tick >= 10 && tick < 360 ? tick : 0;
}
// The owner stands idle at the level's left edge from tick 10: every tile
// the bird looks at there is too close to him or no perch.
void BirdNoPerchPoke(int tick) {
    if (tick >= 3) PlacePlayer(0, Px(40), kFloorY);
    players[0].idle_ticks = tick >= 10 ? tick : 0;
}
// An enemy 72 px in front of the bird from tick 2.
void BirdShootAct(int tick) {
    BirdAct(tick);
    if (tick == 2) SpawnObject(Px(440), kFloorY, GREL_TURTLE, 0);
}
// The cage is deactivated on tick 20 while the bird lives; the owner loses
// the bird on tick 30; the cage is deactivated again on tick 31.
void BirdLeavePoke(int tick) {
    if (tick == 30) players[0].has_companion_bird = 0;
    if ((tick == 20 || tick == 31) && objects[1].proc != Behaviour::None) objects[1].state = STATE_DEACTIVATE;
}
// An enemy 2.5 tiles below and 60 px to the side: the CHUCK bird dives at it.
void BirdDiveAct(int tick) {
    BirdAct(tick);
    if (tick == 2) SpawnObject(Px(420), WrapAdd(kFloorY, Px(80)), GREL_TURTLE, 0);
}
// The array is full when the cage opens on tick 2; a slot comes free on tick 5.
void BirdFullPrepare() {
    BirdPrepare();
    while (const int s = SpawnObject(Px(600), Px(100), CODE_MADE, 0)) {
        objects[s].proc = Behaviour::f_nullsub_2;
        objects[s].kind = CLASS_EFFECT;
    }
}
void BirdFullPoke(int tick) {
    if (tick == 5) RemoveObject(object_capacity - 1);
}
void BirdFullAct(int tick) {
    if (tick == 1) PlacePlayer(0, Px(400), kFloorY);
    if (tick == 1 || tick == 6) {
        // The cage is made by hand: the event map cannot place it in a full array.
        if (tick == 1) {
            RemoveObject(object_capacity - 2);
            const int cage = SpawnObject(Px(12 * 32 + 16), kFloorY, BIRD_CAGE, CREATOR_EVENT_MAP);
            objects[cage].origin_x = Px(12 * 32 + 16);
            objects[cage].origin_y = Px(11 * 32);
        }
    }
    if (tick == 2 || tick == 6) OpenCage(object_capacity - 2);
}

const Scenario kScenarios[] = {
    {"snow2", "two snow events and two local players: one generator goes, a flake per view per tick", 4, "", false,
     NoPoke, SnowAct, SnowLevel, SnowPrepare},
    {"warp-free", "a free coin warp with one target: the player warps and keeps his coins", 4, "", false, WarpPoke,
     WarpAct, WarpFreeLevel, WarpPrepare},
    {"warp-cycle", "a 10-coin warp with two targets and a lap bit: 25 coins pay twice, then the refusal", 14, "",
     false, WarpPoke, WarpAct, WarpCycleLevel, WarpPrepare},
    {"warp-plain", "a warp tile without the sign bit makes no object", 2, "", false, NoPoke, WarpAct, PlainWarpLevel,
     WarpPrepare},
    {"ctf-capture", "capture the flag to 3: three captures end the round; the guard never takes his own flag", 28,
     "", false, FlagPoke, FlagAct, FlagLevel, FlagPrepare},
    {"ctf-both", "both flags carried: nobody scores; a carrier leaving the game sends the flag home", 10, "", false,
     FlagBothPoke, FlagAct, FlagLevel, FlagPrepare},
    {"gemring", "the gem ring bursts for the first player within 64 px and flies apart", 100, "", false, GemRingPoke,
     GemRingAct, GemRingLevel, GemRingPrepare},
    {"generator", "a gem generator every 70 ticks and one of an empty type, which never sparkles", 300, "", false, GeneratorPoke,
     GeneratorAct, GeneratorLevel, ResetShown},
    {"pickupgen", "a pickup generator whose pickup is collected early waits out its 2100 ticks", 2104, "", false,
     PickupGeneratorPoke, GeneratorAct, PickupGeneratorLevel, ResetShown},
    {"ambient", "a positional ambient sound and a wavering one heard everywhere", 8, "", false, AmbientPoke,
     GeneratorAct, AmbientLevel, ResetShown},
    {"bubbler", "a bubbler under the water bubbles every tick, one above it never", 6, "", false, NoPoke, GeneratorAct,
     BubblerLevel, BubblerPrepare},
    {"lights", "a static light, two pulsing lights out of step and two fire sounds, one silent", 70, "", false, NoPoke,
     GeneratorAct, LightsLevel, ResetShown},
    {"idleprop", "Rusk's idle prop crosses a full view, is shot down and crashes", 240, "", false, NoPoke, IdlePropAct, nullptr, ResetShown},
    {"idleprop-half", "the same in a half-height view", 240, "", false, NoPoke, IdlePropAct, nullptr, HalfViewPrepare},
    {"bird-perch", "a bird owned by an idle player perches and comes back at the first input", 380, "", false,
     BirdPerchPoke, BirdAct, CageLevel, BirdPrepare},
    {"bird-noperch", "an idle owner with no perch in reach keeps his bird, which tries again", 600, "", false,
     BirdNoPerchPoke, BirdAct, CageLevel, BirdPrepare},
    {"bird-shoot", "a BIRD bird shoots pairs at an enemy in front, first after 140 ticks", 200, "", false, NoPoke,
     BirdShootAct, CageLevel, BirdPrepare},
    {"bird-leave", "the owner loses the bird: it flies off, then its open cage goes", 620, "", false, BirdLeavePoke,
     BirdAct, CageLevel, BirdPrepare},
    {"bird-dive", "a CHUCK bird dives at an enemy below and pecks it", 200, "", false, NoPoke, BirdDiveAct,
     ChuckCageLevel, BirdPrepare},
    {"bird-full", "a cage opened with a full object array stays closed for the next touch", 8, "", false,
     BirdFullPoke, BirdFullAct, nullptr, BirdFullPrepare},
};

} // namespace

const ScenarioFamily kDeviceFamily = {kScenarios, std::size(kScenarios), kSets,     std::size(kSets),
                                      Frames,     kSounds,              std::size(kSounds), kStandIns,
                                      std::size(kStandIns), nullptr,     PrintDeviceState};

} // namespace objsim
