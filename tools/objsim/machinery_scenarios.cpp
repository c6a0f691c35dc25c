// Scenarios of the level machinery: pinball bumpers and paddles, rolling
// rocks and steam vents, destructible and trigger scenery, falling poles,
// chained platforms and spike balls, the bridge and the vine. The touch and
// damage rules that set these objects off from outside are stood in for by
// pokes that write what those rules write.
#include <initializer_list>
#include <iterator>
#include <string>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

using namespace object_type;

constexpr SetSize kSets[] = {{anim_set::PINBALL, 6},   {anim_set::ROCK, 1},        {anim_set::STEAM, 1},
                             {anim_set::DESTSCEN, 5},  {anim_set::SMALTREE, 1},    {anim_set::CARROTPOLE, 1},
                             {anim_set::FRUITPLAT, 2}, {anim_set::BOLLPLAT, 2},    {anim_set::SPIKEPLAT, 2},
                             {anim_set::GRASSPLAT, 2}, {anim_set::PINKPLAT, 2},    {anim_set::SONICPLAT, 2},
                             {anim_set::SPIKEBOLL, 2}, {anim_set::SPIKEBOLL3D, 2}, {anim_set::BRIDGE, 2},
                             {anim_set::VINE, 1},      {anim_set::SPRING, 9}};

void Frames(AnimSource* anim, int count, uint16_t w, uint16_t h, int16_t hot_x, int16_t hot_y, uint8_t colour) {
    for (int i = 0; i < count; ++i)
        anim->frames.push_back(SolidFrame(w, h, hot_x, hot_y, static_cast<uint8_t>(colour + i)));
}

bool ShapeFrames(int set, int a, AnimSource* anim) {
    switch (set) {
    case anim_set::PINBALL:
        // Bumpers of three frames; paddles 53 px long.
        if (a == 4 || a == 5)
            Frames(anim, 2, 53, 20, -8, -4, 80);
        else
            Frames(anim, 3, 24, 24, -12, -12, 70);
        return true;
    case anim_set::ROCK: Frames(anim, 1, 72, 72, -36, -36, 90); return true;
    case anim_set::STEAM: Frames(anim, 4, 16, 32, -8, -32, 100); return true;
    case anim_set::DESTSCEN: Frames(anim, 1, 32, 32, -16, -16, 110); return true;
    case anim_set::SMALTREE:
    case anim_set::CARROTPOLE: Frames(anim, 1, 8, 96, -4, -96, 120); return true;
    case anim_set::FRUITPLAT:
    case anim_set::GRASSPLAT:
    case anim_set::PINKPLAT:
    case anim_set::SONICPLAT:
    case anim_set::BOLLPLAT:
    case anim_set::SPIKEPLAT:
    case anim_set::SPIKEBOLL3D:
        // The ball, and a link of 19 px: 15 links reach through the viewer.
        if (a == 0)
            Frames(anim, 1, 16, 16, -8, -8, 130);
        else
            Frames(anim, 1, 20, 9, -10, -4, 140);
        return true;
    case anim_set::SPIKEBOLL:
        // The platform, and a link 9 px wide: 8 px per link.
        if (a == 0)
            Frames(anim, 1, 48, 12, -24, -6, 130);
        else
            Frames(anim, 1, 9, 9, -4, -4, 140);
        return true;
    case anim_set::BRIDGE: Frames(anim, 2, 16, 8, -8, -4, 150); return true;
    default: return false;
    }
}

constexpr SoundName kSounds[] = {
    {sound_id::COMMON_COLLAPS, "sCOMMON_COLLAPS"}, {sound_id::COMMON_DAMPED1, "sCOMMON_DAMPED1"},
    {sound_id::COMMON_LANDPOP, "sCOMMON_LANDPOP"}, {sound_id::PINBALL_BELL, "sPINBALL_BELL"},
    {sound_id::ROCK_ROCK1, "sROCK_ROCK1"},         {sound_id::SMALTREE_GROUND, "sSMALTREE_GROUND"},
    {sound_id::SMALTREE_FALL, "sSMALTREE_FALL"},   {sound_id::STEAM_STEAM, "sSTEAM_STEAM"}};

// The springs the poles land on only wait to be set off.
void WaitingSpring(int) {}
constexpr StandIn kStandIns[] = {{Behaviour::SpringBehaviour, WaitingSpring}};

// Tiles 2 to 7: solid, each its own colour; they are the animated tiles' steps.
void ExtraTiles(TilesetDescription* d) {
    for (int t = 2; t <= 7; ++t) {
        d->tiles.push_back(Bytes(kTileImageSize, static_cast<uint8_t>(20 + t)));
        d->masks.push_back(std::vector<uint32_t>(32, 0xFFFFFFFFu));
    }
}

// --- The family's own lines -----------------------------------------------------------------

// The player fields the machinery writes beyond the common ones, and with
// `positions` on, where the sprites of view 0 lie.
bool print_positions = false;
struct Extra {
    int32_t spin_ticks, no_gravity_ticks, input_lock, standing_on_object, pull_x, platform_dx, platform_dy,
        platform_speed_x, platform_speed_y;
};
Extra last_extra[kMaxPlayers];

Extra ExtraOf(const Player& p) {
    return {p.spin_ticks,  p.no_gravity_ticks, p.input_lock,       p.standing_on_object, p.pull_x,
            p.platform_dx, p.platform_dy,      p.platform_speed_x, p.platform_speed_y};
}

void PrintExtra(int tick, FILE* out) {
    if (tick == 1)
        for (Extra& e : last_extra) e = Extra{};
    for (int i = 0; i < kMaxPlayers; ++i) {
        const Extra now = ExtraOf(players[i]), was = last_extra[i];
        std::string line;
        auto field = [&](const char* name, int32_t a, int32_t b) {
            if (a != b) line += std::string(" ") + name + "=" + std::to_string(b);
        };
        field("spin_ticks", was.spin_ticks, now.spin_ticks);
        field("no_gravity_ticks", was.no_gravity_ticks, now.no_gravity_ticks);
        field("standing_on_object", was.standing_on_object, now.standing_on_object);
        field("pull_x", was.pull_x, now.pull_x);
        field("platform_dx", was.platform_dx, now.platform_dx);
        field("platform_dy", was.platform_dy, now.platform_dy);
        field("platform_speed_x", was.platform_speed_x, now.platform_speed_x);
        field("platform_speed_y", was.platform_speed_y, now.platform_speed_y);
        if (!line.empty()) fprintf(out, "t=%d p%d%s\n", tick, i, line.c_str());
        last_extra[i] = now;
    }
    if (!print_positions) return;
    for (int32_t i = 0; i < sprite_count; ++i) {
        const SpriteListEntry& e = sprite_list[i];
        if (e.view != 0) continue;
        fprintf(out, "t=%d at x=%d y=%d frame=%d layer=%d scale=%d command=%d\n", tick, e.x, e.y, e.frame, e.layer & 7,
                e.parameter, e.command & 31);
    }
}

// --- Levels ------------------------------------------------------------------------------------

// Animated tile 100 steps through tiles 2 to 5; animated tile 101 through 2..7, 2, 3.
constexpr const char* kAnimatedTiles =
    "first-animated 100\nanimated 0 0 0 0 0 2 3 4 5\nanimated 0 0 0 0 0 2 3 4 5 6 7 2 3\n";

struct Cell {
    uint32_t column, row, tile;
};

// The flat level with some tiles of the scenario's own and the animated tiles.
// Every scenario's level is built before anything else runs, so the state
// the family keeps between ticks (and the triggers) starts fresh here.
std::string LevelWith(std::initializer_list<Cell> cells, const char* events) {
    print_positions = false;
    for (uint8_t& t : trigger_states) t = 0;
    return ScenarioLevel(kWidth, kHeight, [cells](uint32_t c, uint32_t r) {
        uint32_t tile = r == kFloorRow ? 1 : 0;
        for (const Cell& cell : cells)
            if (cell.column == c && cell.row == r) tile = cell.tile;
        return tile;
    }, events, kAnimatedTiles);
}

// Objects come in on tick 1 around the player standing at column `column`.
void ActivateAround(int32_t column) {
    PlacePlayer(0, Px(column * 32 + 16), kFloorY);
    ActivateEventsAroundPlayer(0);
}
void ActivateAt10(int tick) {
    if (tick == 1) ActivateAround(10);
}
void ActivateAt14(int tick) {
    if (tick == 1) ActivateAround(14);
}
void ActivateAt20(int tick) {
    if (tick == 1) ActivateAround(20);
}

// A second player in the game on this machine.
void SecondLocalPlayer() {
    players[1].active = 1;
    players[1].local = 2;
    players[1].form = anim_set::PELL;
    game_player_count = local_player_count = 2;
}

GameObject& Slot(int slot) { return objects[slot]; }

// --- Pinball -----------------------------------------------------------------------------------

// What the touch rule writes for a bumper: the player and the activation.
void TouchBumper(int slot, int32_t dx, int32_t dy) {
    GameObject& o = Slot(slot);
    players[0].x = WrapAdd(o.x, Px(dx));
    players[0].y = WrapAdd(o.y, Px(dy));
    o.aux1 = 0;
    o.state = STATE_ACTIVATED;
}

std::string BumperLevel() {
    return LevelWith({}, (EventLine(6, 9, EventWord(BUMPER, 0)) + EventLine(14, 9, EventWord(DROPPING_BUMPER, 0))).c_str());
}
// Slot 1 is the type 139 bumper, slot 2 the type 140 one.
void BumperPoke(int tick) {
    if (tick == 5) TouchBumper(1, 40, -20);
    if (tick == 30) Slot(1).freeze = 100;
    if (tick == 35) TouchBumper(1, 40, -20);
    if (tick >= 60 && tick % 20 == 0) TouchBumper(2, -16, -8);
}

// The left-hand paddle at column 10, row 11: x 335, y 367; its box reaches
// from x 327 to 385 and from y 347 to 389.
std::string PaddleLevel() { return LevelWith({}, EventLine(10, 11, EventWord(LEFT_PADDLE, 0)).c_str()); }
void Stand(int32_t x, int32_t y, int32_t jump_release) {
    players[0].x = Px(x);
    players[0].y = Px(y);
    players[0].speed_x = players[0].speed_y = 0;
    players[0].jump_release_ticks = jump_release;
}
// The player is not moved here: after a flip he is taken up out of the box.
void PaddlePoke(int tick) {
    if (tick == 2) Stand(330, 350, 10); // by the pivot
    if (tick == 5) players[0].jump_release_ticks = 0;
    if (tick == 6) Stand(330, 300, 10);
    if (tick == 30) Stand(375, 358, 10); // out on the free end
    if (tick == 35) players[0].jump_release_ticks = 0;
    if (tick == 36) Stand(375, 300, 10);
    if (tick == 60) Stand(350, 355, 10);
    if (tick == 62) players[0].x = Px(400); // off the box
}

// --- Rolling rock and steam ----------------------------------------------------------------

// Rock parameter: the id, and the start speeds in half pixels per tick.
constexpr uint32_t RockParam(uint32_t id, int32_t speed_x, int32_t speed_y) {
    return id | (static_cast<uint32_t>(speed_x) & 15) << 8 | (static_cast<uint32_t>(speed_y) & 15) << 12;
}

// A wall two tiles high at column 11, rows 10 and 11.
std::string RockWallLevel(int32_t column, int32_t speed) {
    return LevelWith({{11, 10, 1}, {11, 11, 1}},
                     EventLine(column, 9, EventWord(ROLLING_ROCK, RockParam(1, speed, 0))).c_str());
}
std::string RockShakeLevel() {
    return LevelWith({}, EventLine(20, 9, EventWord(ROLLING_ROCK, RockParam(1, 2, 0))).c_str());
}
std::string RockWall3Level() { return RockWallLevel(15, -6); }
std::string RockStopLevel() { return RockWallLevel(12, -1); }

void TriggerRock(int slot) {
    if (Slot(slot).state == STATE_REST || Slot(slot).state == STATE_ACTIVATED) Slot(slot).state = STATE_ACTIVATED;
}
// Triggered on tick 2 and again on tick 10; the shake of tick 2 is cleared
// before tick 10 so a second one would show.
void RockShakePoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(20 * 32 + 116), kFloorY);
    if (tick == 2 || tick == 10) TriggerRock(1);
    if (tick == 5) players[0].camera_shake = 0;
}
void RockAct(int tick) {
    if (tick == 1) ActivateEventsAroundPlayer(0);
}
void RockWallPoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(25 * 32), kFloorY);
    if (tick == 2) TriggerRock(1);
}

// Rock 1 rolls right at 2 px per tick into resting rock 2.
std::string RockMeetLevel() {
    return LevelWith({}, (EventLine(5, 9, EventWord(ROLLING_ROCK, RockParam(1, 4, 0))) +
                          EventLine(10, 9, EventWord(ROLLING_ROCK, RockParam(2, 0, 0))))
                             .c_str());
}
void RockMeetPoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(8 * 32), kFloorY - Px(400));
    if (tick == 2) TriggerRock(1);
}

// Player 0 stands on top of a resting rock; player 1 walks into its left side.
std::string RockRideLevel() {
    return LevelWith({}, EventLine(20, 10, EventWord(ROLLING_ROCK, RockParam(1, 0, 0))).c_str());
}
// Players are not moved here: player 0 sinks half a pixel a tick as gravity would pull him.
void RockRidePoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(20 * 32 + 215), kFloorY);
    if (tick > 3) players[0].y = WrapAdd(players[0].y, kPx / 2);
    if (tick == 3) {
        const GameObject& rock = Slot(1);
        players[0].x = rock.x;
        players[0].y = WrapSub(rock.y, Px(58));
        players[1].x = WrapSub(rock.x, Px(38));
        players[1].y = rock.y;
        players[1].speed_x = kPx;
    }
}

// Four vents side by side.
std::string SteamLevel() {
    std::string events;
    for (uint32_t c = 20; c < 24; ++c) events += EventLine(c, 11, EventWord(STEAM_JET, 0));
    return LevelWith({}, events.c_str());
}

// --- Scenery -------------------------------------------------------------------------------

// Destructible scenery on animated tile 100 (steps 2, 3, 4, 5) at column 20, row 11.
std::string SceneryLevel() {
    return LevelWith({{20, 11, 100}}, EventLine(20, 11, EventWord(SHOT_SCENERY, 1u << 10)).c_str());
}
// What the damage rule writes: one point less, hit; destroyed at the end.
void HitScenery(int slot) {
    GameObject& o = Slot(slot);
    if (o.proc == Behaviour::None) return;
    --o.energy;
    o.state = o.energy < 0 ? STATE_KILL : STATE_HIT;
}
void SceneryHitsPoke(int tick) {
    if (tick == 5 || tick == 10 || tick == 15) HitScenery(1);
}
// Broken on tick 5; both players stay far from it.
void SceneryBreakPoke(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(20 * 32 + 300), kFloorY);
        players[1].x = Px(20 * 32 - 300);
        players[1].y = kFloorY;
    }
    if (tick == 5) Slot(1).state = STATE_KILL;
}
void SceneryBreakAct(int tick) {
    if (tick == 1) ActivateEventsAroundPlayer(0);
}

// Collapsing scenery: after 2 quarter seconds of standing, 10 steps a second.
std::string CollapseLevel() {
    return LevelWith({{20, 11, 101}}, EventLine(20, 11, EventWord(COLLAPSING_SCENERY, 2u | 10u << 10)).c_str());
}
void CollapsePoke(int tick) {
    if (tick == 3) Slot(1).counter = 1; // a player stood on it
}

// Trigger scenery on tile 7,4: a plain tile, and animated tile 101 at 20,8 on trigger 3.
std::string TriggerNoAnimLevel() { return LevelWith({{7, 4, 1}}, EventLine(7, 4, EventWord(TRIGGER_SCENERY, 0)).c_str()); }
std::string TriggerLevel() { return LevelWith({{20, 8, 101}}, EventLine(20, 8, EventWord(TRIGGER_SCENERY, 3)).c_str()); }
void TriggerNoAnimPoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(10 * 32), kFloorY);
    if (tick == 5) trigger_states[0] = 1;
    if (tick == 30) trigger_states[0] = 0;
    if (tick == 40) trigger_states[0] = 1;
}
void TriggerPoke(int tick) {
    if (tick == 1) PlacePlayer(0, Px(20 * 32), kFloorY);
    if (tick == 5) trigger_states[3] = 1;  // counts 1, 2, ... from tick 5
    if (tick == 15) trigger_states[3] = 0; // at count 10: step 3 shown
    if (tick == 20) trigger_states[3] = 1; // goes on from count 10
}
void TriggerAct(int tick) {
    if (tick == 1) ActivateEventsAroundPlayer(0);
}

// --- Falling poles ---------------------------------------------------------------------------

// Pole parameter: sink depth and sideways offset in px.
constexpr uint32_t PoleParam(uint32_t sink, int32_t offset) { return sink | (static_cast<uint32_t>(offset) & 63) << 5; }

// A small tree at column 20, row 11, its base 1 px above the floor (x 671, y 383).
std::string PoleLevel() { return LevelWith({}, EventLine(20, 11, EventWord(SMALL_TREE, PoleParam(16, 0))).c_str()); }
// What the damage rule writes for a shot from the left.
void Fell(int slot, int32_t push) {
    Slot(slot).state = STATE_HIT;
    Slot(slot).aux2 = push;
}
void PolePoke(int tick) {
    if (tick == 3) Fell(1, -8);
    // A player on the lying pole, 20 px along it and about its line.
    if (tick == 150) {
        players[0].x = WrapAdd(Slot(1).x, Px(20));
        players[0].y = WrapSub(Slot(1).y, Px(10));
        players[0].speed_y = 0;
    }
}
// A carrot pole whose tip comes down onto a spring at column 23 (x 751).
std::string PoleSpringLevel() {
    return LevelWith(
        {}, (EventLine(20, 11, EventWord(CARROT_POLE, PoleParam(16, -16))) + EventLine(23, 11, EventWord(SPRING_UP_16, 0)))
                .c_str());
}
void PoleSpringPoke(int tick) {
    if (tick == 3) Fell(1, -8);
}

// --- Chains ---------------------------------------------------------------------------------

// Chain parameter: start quarter, signed speed, links, swing.
constexpr uint32_t ChainParam(uint32_t quarter, int32_t speed, uint32_t links, bool swing = false) {
    return quarter | (static_cast<uint32_t>(speed) & 63) << 2 | links << 8 | (swing ? 1u << 12 : 0);
}

// Two equal platforms 60 tiles apart.
std::string PlatformsLevel() {
    const uint32_t word = EventWord(FRUIT_PLATFORM, ChainParam(1, 5, 4));
    return LevelWith({}, (EventLine(1, 4, word) + EventLine(61, 4, word)).c_str());
}
void PlatformsAct(int tick) {
    if (tick == 1) ActivateAround(1);
    ActivateEventsAsPlayerMoves(0);
}
void PlatformsPoke(int tick) {
    if (tick == 500) PlacePlayer(0, Px(61 * 32 + 16), kFloorY);
}

// A fast platform (the chain bends) and a pendulum pushed on tick 20.
std::string ChainLevel() {
    return LevelWith({}, (EventLine(15, 2, EventWord(BALL_PLATFORM, ChainParam(0, 31, 6))) +
                          EventLine(25, 2, EventWord(GRASS_PLATFORM, ChainParam(0, 0, 4))))
                             .c_str());
}
void ChainPrepare() { print_positions = true; }
// The view looks at the top rows, where the chains hang.
void ChainAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(20 * 32 + 16), Px(200));
    ActivateEventsAroundPlayer(0);
}
void ChainPoke(int tick) {
    if (tick == 20) Slot(2).aux4 = 2000; // what a shot's push adds
}

// A platform destroyed on tick 10.
std::string DebrisLevel() {
    return LevelWith({}, EventLine(20, 4, EventWord(SPIKE_PLATFORM, ChainParam(1, 4, 3))).c_str());
}
void DebrisPoke(int tick) {
    if (tick == 10) Slot(1).state = STATE_KILL;
}

// A hanging platform: player 0 lands on it, player 1 jumps up through it.
std::string RidersLevel() { return LevelWith({}, EventLine(20, 2, EventWord(PINK_PLATFORM, ChainParam(0, 0, 3))).c_str()); }
void RidersPoke(int tick) {
    if (tick == 3) {
        const GameObject& o = Slot(1);
        players[0].x = WrapAdd(o.x, Px(5));
        players[0].y = WrapSub(o.y, Px(24));
        players[0].speed_y = kPx;
        players[1].x = WrapSub(o.x, Px(5));
        players[1].y = WrapSub(o.y, Px(24));
        players[1].speed_y = -2 * kPx;
    }
    if (tick == 6) players[0].y = WrapSub(Slot(1).y, Px(10));
    if (tick == 8) players[0].y = WrapAdd(Slot(1).y, Px(4)); // below it: off
}

// A 3D spike ball turning in depth, frozen on tick 20.
std::string Spike3DLevel() {
    return LevelWith({}, EventLine(20, 2, EventWord(SPIKE_BALL_3D, ChainParam(0, 8, 2))).c_str());
}
// A chain of 285 px: nearer than the viewer at its nearest.
std::string Spike3DLongLevel() {
    return LevelWith({}, EventLine(20, 2, EventWord(SPIKE_BALL_3D, ChainParam(0, 8, 15) | 1u << 13)).c_str());
}
void Spike3DPoke(int tick) {
    if (tick == 20) {
        Slot(1).saved_state = Slot(1).state;
        Slot(1).state = STATE_FREEZE;
        Slot(1).freeze = 100;
    }
}

// --- Bridge and vine -----------------------------------------------------------------------

// Bridge parameter: length in tiles, plank animation, stiffness.
constexpr uint32_t BridgeParam(uint32_t length, uint32_t plank, uint32_t stiffness) {
    return length | plank << 4 | stiffness << 7;
}
// The bridge's anchor after its set-up: x 319, y 329 (column 10, row 10).
constexpr int32_t kBridgeX = 319, kBridgeY = 329;
void OnBridge(int player, int32_t offset, int32_t above, int32_t speed_y) {
    players[player].x = Px(kBridgeX + offset);
    players[player].y = Px(kBridgeY - above);
    players[player].speed_y = speed_y;
}
std::string Bridge6Level() { return LevelWith({}, EventLine(10, 10, EventWord(BRIDGE, BridgeParam(6, 0, 3))).c_str()); }
void Bridge6Poke(int tick) {
    if (tick == 2) OnBridge(0, 96, 20, 0);
}
std::string BridgeZeroLevel() { return LevelWith({}, EventLine(10, 10, EventWord(BRIDGE, BridgeParam(0, 0, 0))).c_str()); }
void BridgeZeroPoke(int tick) {
    if (tick == 2) OnBridge(0, 0, 10, 0);
}
// A 4-tile bridge of stiffness 4 with a plank animation the set lacks.
std::string BridgeTwoLevel() { return LevelWith({}, EventLine(10, 10, EventWord(BRIDGE, BridgeParam(4, 5, 4))).c_str()); }
void BridgeTwoPrepare() {
    SecondLocalPlayer();
    print_positions = true;
}
void BridgeTwoPoke(int tick) {
    if (tick == 2) OnBridge(0, 64, 0, 0);
    if (tick == 3) OnBridge(1, 32, 0, 0), OnBridge(0, 96, 0, 0);
    if (tick == 5) OnBridge(1, 64, 0, 0), OnBridge(0, 64, 0, 0);
    if (tick == 7) OnBridge(0, 64, 0, -2 * kPx); // jumps up through it
}

std::string VineLevel() { return LevelWith({}, EventLine(20, 3, EventWord(VINE, 0)).c_str()); }

const Scenario kScenarios[] = {
    {"bumper",
     "bumper 139 bumps, then frozen at half strength; bumper 140 bumps every 20 ticks and drops one time in four", 400,
     "", false, BumperPoke, ActivateAt10, BumperLevel},
    {"paddle", "a player flipped by the pivot, then thrown from the free end, then leaving the box", 70, "", false,
     PaddlePoke, ActivateAt14, PaddleLevel},
    {"rock-shake", "a rock triggered twice shakes the camera once, trembles 40 ticks and rolls", 80, "", false,
     RockShakePoke, RockAct, RockShakeLevel},
    {"rock-wall", "a rock rolling left at 3 px per tick bounces off a wall at 1.5", 110, "", false, RockWallPoke,
     RockAct, RockWall3Level},
    {"rock-stop", "a rock rolling left at 0.5 px per tick into a wall stops", 50, "", false, RockWallPoke, RockAct,
     RockStopLevel},
    {"rock-meet", "a rolling rock meets a resting one: they part and the resting one rolls", 110, "", false,
     RockMeetPoke, RockAct, RockMeetLevel},
    {"rock-ride", "player 0 rides a rock's top; player 1 pushes it and it rolls away from him", 60, "", false,
     RockRidePoke, RockAct, RockRideLevel, SecondLocalPlayer},
    {"steam", "four steam vents side by side puff in a staggered wave", 260, "", false, NoPoke, ActivateAt20,
     SteamLevel},
    {"scenery-hits", "destructible scenery on a 4-step tile: each hit shows the next step, the third breaks it", 20, "",
     false, SceneryHitsPoke, ActivateAt20, SceneryLevel},
    {"scenery-regrow", "broken scenery with two players on one machine grows back after 2100 ticks", 2115, "", false,
     SceneryBreakPoke, SceneryBreakAct, SceneryLevel, SecondLocalPlayer},
    {"scenery-single", "broken scenery in single player stays broken", 2115, "", false, SceneryBreakPoke,
     SceneryBreakAct, SceneryLevel},
    {"scenery-collapse", "collapsing scenery stood on collapses step by step and slides apart", 120, "", false,
     CollapsePoke, ActivateAt20, CollapseLevel},
    {"trigger-noanim", "trigger scenery on tile 7,4 without animation: the warning, then step 0 whatever the trigger",
     50, "", false, TriggerNoAnimPoke, TriggerAct, TriggerNoAnimLevel},
    {"trigger", "trigger scenery steps on, back to step 0 when off, and goes on from its count", 60, "", false,
     TriggerPoke, TriggerAct, TriggerLevel},
    {"pole", "a small tree shot over lands hard with a puff, bounces still and carries a player", 160, "", false,
     PolePoke, ActivateAt20, PoleLevel},
    {"pole-spring", "a pole whose tip comes down on a spring is flung back with twice the push", 120, "", false,
     PoleSpringPoke, ActivateAt20, PoleSpringLevel, nullptr},
    {"platforms", "two equal platforms 60 tiles apart; the player reaches the second on tick 500", 510, "", false,
     PlatformsPoke, PlatformsAct, PlatformsLevel},
    {"chain", "a fast platform's chain bends behind it; a pendulum hangs still until pushed", 200, "", false, ChainPoke,
     ChainAct, ChainLevel, ChainPrepare},
    {"platform-debris", "a destroyed platform drops its links and itself as debris", 30, "", false, DebrisPoke,
     ActivateAt20, DebrisLevel},
    {"platform-riders", "a falling player lands on a platform, a rising one passes through", 10, "", false, RidersPoke,
     ActivateAt20, RidersLevel, SecondLocalPlayer},
    {"spike3d", "a 3D spike ball touches only near the screen plane; frozen, it thaws at once", 140, "", false,
     Spike3DPoke, ActivateAt20, Spike3DLevel},
    {"spike3d-long", "a 3D spike ball on a chain longer than the depth of view, shaded", 140, "", false, NoPoke,
     ActivateAt20, Spike3DLongLevel},
    {"bridge6", "a player 20 px above a 6-tile bridge of stiffness 3 at offset 96", 5, "", false, Bridge6Poke,
     ActivateAt10, Bridge6Level},
    {"bridge-zero", "a bridge of length 0 carries nobody", 100, "", false, BridgeZeroPoke, ActivateAt10,
     BridgeZeroLevel},
    {"bridge-two", "two players on a bridge: a straight stretch between them, the same offset, then one jumps", 8, "",
     false, BridgeTwoPoke, ActivateAt10, BridgeTwoLevel, BridgeTwoPrepare},
    {"vine", "a vine swings about 98 px either way and rises 16 px at the ends", 260, "", false, NoPoke, ActivateAt20,
     VineLevel},
};

} // namespace

const ScenarioFamily kMachineryFamily = {
    kScenarios, std::size(kScenarios), kSets,      std::size(kSets), ShapeFrames, kSounds, std::size(kSounds),
    kStandIns,  std::size(kStandIns),  ExtraTiles, PrintExtra};

} // namespace objsim
