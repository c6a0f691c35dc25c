// Scenarios of the late bosses: Gort, the robot, Morov, Devil Morov and the
// sonic ship. Every scenario's player has reached the boss area.
#include <iterator>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/late_bosses.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

constexpr SetSize kSets[] = {{anim_set::GORTBOSS, 5}, {anim_set::ROBOT, 18},      {anim_set::MOROV, 7},
                             {anim_set::SONCSHIP, 8}, {anim_set::DEVILMOROV, 21}, {anim_set::PELL, 1}};

// n frames of one shape, each its own colour so that the frames differ.
void Frames(AnimSource* anim, int n, uint16_t w, uint16_t h, int16_t hot_x, int16_t hot_y, uint8_t colour) {
    for (int f = 0; f < n; ++f) anim->frames.push_back(SolidFrame(w, h, hot_x, hot_y, static_cast<uint8_t>(colour + f)));
}

// A body standing on its position, its feet 1 px below.
void Bodies(AnimSource* anim, int n, uint16_t w, uint16_t h, uint8_t colour) {
    for (int f = 0; f < n; ++f) {
        AnimFrameSource body = SolidFrame(w, h, static_cast<int16_t>(-w / 2), static_cast<int16_t>(-h),
                                          static_cast<uint8_t>(colour + f));
        body.ref_a_y = static_cast<int16_t>(-h - 1);
        anim->frames.push_back(body);
    }
}

// Frame counts of the animations, by set.
constexpr int kGortFrames[5] = {16, 4, 4, 2, 4};
constexpr int kRobotFrames[18] = {1, 6, 6, 4, 4, 6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 8, 1, 4};
constexpr int kMorovFrames[7] = {1, 4, 1, 1, 1, 1, 6};
constexpr int kSonicFrames[8] = {1, 2, 2, 2, 2, 2, 8, 1};
constexpr int kDevilFrames[21] = {10, 4, 2, 3, 1, 4, 23, 2, 4, 1, 4, 4, 1, 4, 8, 1, 23, 1, 8, 4, 4};

bool LateBossFrames(int set, int a, AnimSource* anim) {
    switch (set) {
    case anim_set::GORTBOSS:
        if (a == 3) Frames(anim, 2, 8, 8, -4, -4, 200);
        else Bodies(anim, kGortFrames[a], 24, 40, static_cast<uint8_t>(40 + 20 * a));
        return true;
    case anim_set::ROBOT:
        if (a == 0) Frames(anim, 1, 6, 6, -3, -3, 20);
        else if (a >= 6 && a <= 14) Frames(anim, kRobotFrames[a], 6, 6, -3, -3, static_cast<uint8_t>(100 + 2 * a));
        else Bodies(anim, kRobotFrames[a], 40, 48, static_cast<uint8_t>(140 + 6 * (a % 10)));
        return true;
    case anim_set::MOROV: Bodies(anim, kMorovFrames[a], 20, 40, static_cast<uint8_t>(60 + 8 * a)); return true;
    case anim_set::SONCSHIP:
        if (a == 2 || a == 3) {
            // The hull's gun 24 px ahead and 8 px down from its middle.
            for (int f = 0; f < kSonicFrames[a]; ++f) {
                AnimFrameSource s = SolidFrame(64, 24, -32, -12, static_cast<uint8_t>(80 + 4 * a + f));
                s.ref_b_x = -56;
                s.ref_b_y = -20;
                anim->frames.push_back(s);
            }
        } else {
            Frames(anim, kSonicFrames[a], 8, 8, -4, -4, static_cast<uint8_t>(120 + 4 * a));
        }
        return true;
    case anim_set::DEVILMOROV:
        if (a == 4 || a == 17) Frames(anim, 1, 8, 8, -4, -4, 210);
        else Bodies(anim, kDevilFrames[a], 24, 48, static_cast<uint8_t>(10 + 3 * a));
        return true;
    case anim_set::PELL: Frames(anim, 1, 20, 30, -10, -30, 60); return true;
    default: return false;
    }
}

constexpr SoundName kSounds[] = {
    {sound_id::GORTBOSS_BILLAPPEAR, "sGORTBOSS_BILLAPPEAR"},
    {sound_id::GORTBOSS_FINGERSNAP, "sGORTBOSS_FINGERSNAP"},
    {sound_id::GORTBOSS_FIRE, "sGORTBOSS_FIRE"},
    {sound_id::GORTBOSS_FIRESTART, "sGORTBOSS_FIRESTART"},
    {sound_id::GORTBOSS_ZIP, "sGORTBOSS_ZIP"},
    {sound_id::COMMON_TELPORT2, "sCOMMON_TELPORT2"},
    {sound_id::DEVILMOROV_LAUGH, "sDEVILMOROV_LAUGH"},
    {sound_id::DEVILMOROV_PHASER2, "sDEVILMOROV_PHASER2"},
    {sound_id::ROBOT_HYDRO, "sROBOT_HYDRO"},
    {sound_id::ROBOT_HYDRO2, "sROBOT_HYDRO2"},
    {sound_id::ROBOT_HYDROFIL, "sROBOT_HYDROFIL"},
    {sound_id::ROBOT_IDLE1, "sROBOT_IDLE1"},
    {sound_id::ROBOT_IDLE2, "sROBOT_IDLE2"},
    {sound_id::ROBOT_OPEN, "sROBOT_OPEN"},
    {sound_id::ROBOT_POEP, "sROBOT_POEP"},
    {sound_id::ROBOT_SHOOT, "sROBOT_SHOOT"},
    {sound_id::ROBOT_STEP1, "sROBOT_STEP1"},
    {sound_id::ROBOT_STEP1 + 1, "sROBOT_STEP2"},
    {sound_id::ROBOT_STEP1 + 2, "sROBOT_STEP3"},
    {sound_id::SONCSHIP_MISSILE2, "sSONCSHIP_MISSILE2"},
    {sound_id::SONCSHIP_SCRAPE, "sSONCSHIP_SCRAPE"},
    {sound_id::SONCSHIP_SHIPLOOP, "sSONCSHIP_SHIPLOOP"},
    {sound_id::SONCSHIP_TARGETLOCK, "sSONCSHIP_TARGETLOCK"},
};

// The player's body, so that contacts see him, and the boss area reached.
void InBossArea() {
    players[0].frame = FirstFrameOfAnim(anim_set_first[anim_set::PELL]);
    players[0].boss = 1;
    // Nobody has fired lately.
    players[0].fire_ticks = 1000;
}

// Every player's boss bar, printed when it changes (the HUD's own field).
int32_t shown_bars[kMaxPlayers];
void PrintBossBars(int tick, FILE* out) {
    if (tick == 1)
        for (int32_t& b : shown_bars) b = 0;
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (players[p].boss_bar == shown_bars[p]) continue;
        shown_bars[p] = players[p].boss_bar;
        fprintf(out, "t=%d p%d boss_bar=%d\n", tick, p, shown_bars[p]);
    }
}

void PlayerAt(int32_t x) {
    PlacePlayer(0, x, kFloorY);
    ActivateEventsAroundPlayer(0);
}

// --- Morov ---------------------------------------------------------------------------------

// Morov at column 30 (967, on the floor row's top). The only robot of the
// level lies at column 63, beyond his reach and the player's window: it is
// there so that the level loads the robot's set.
void MorovAloneAct(int tick) {
    if (tick == 1) PlayerAt(Px(700));
}

// --- Robot ---------------------------------------------------------------------------------

// A robot placed at column 30 is set arriving on tick 2 (as its master would),
// lands and walks; a shot freezes it on tick 60 for 60 ticks.
void RobotFreezeAct(int tick) {
    if (tick == 1) PlayerAt(Px(600));
    if (tick == 2) objects[1].state = 24;
}
void RobotFreezePoke(int tick) {
    if (tick != 60) return;
    GameObject& o = objects[1];
    o.saved_state = o.state;
    o.state = STATE_FREEZE;
    o.freeze = 60;
}

// --- Gort ----------------------------------------------------------------------------------

// Gort at column 30; the player in front of him (to his left) throws... is
// thrown at, then jumps behind him on tick 200.
void GortAct(int tick) {
    if (tick == 1) PlayerAt(Px(800));
}
void GortPoke(int tick) {
    if (tick == 200) PlacePlayer(0, Px(1100), kFloorY);
}

// --- Sonic ship ----------------------------------------------------------------------------

// The ship at column 20, row 6 (655, 207); the player stands 200 px to its right.
void SonicAct(int tick) {
    if (tick == 1) PlayerAt(Px(855));
}

// --- Devil Morov ---------------------------------------------------------------------------

// Devil Morov at column 30; the player 150 px to his left at his height.
void DevilAct(int tick) {
    if (tick == 1) PlayerAt(Px(817));
}

const Scenario kScenarios[] = {
    {"morov-alone", "Morov arrives with no robot near, adds one, pans the cameras and hands the bar to the robot",
     300, "event 30 11 201\nevent 63 11 202\n", false, NoPoke, MorovAloneAct, nullptr, InBossArea},
    {"robot-freeze", "a robot set arriving lands and walks; frozen by a shot, it walks on when the ice is gone", 260,
     "event 30 11 202\n", false, RobotFreezePoke, RobotFreezeAct, nullptr, InBossArea},
    {"gort-throw", "Gort appears, snaps, throws a fireball at the player in front, vanishes and comes back", 300,
     "event 30 11 114\n", false, GortPoke, GortAct, nullptr, InBossArea},
    {"sonicship-volley", "the sonic ship chases the player, locks on and fires a volley of four missiles", 520,
     "event 20 6 235\n", false, NoPoke, SonicAct, nullptr, InBossArea},
    {"devil-arrive", "Devil Morov arrives, laughs and walks on the ground", 400, "event 30 11 200\n", false, NoPoke,
     DevilAct, nullptr, InBossArea},
};

} // namespace

const ScenarioFamily kLateBossFamily = {kScenarios, std::size(kScenarios), kSets,   std::size(kSets),
                                        LateBossFrames, kSounds,            std::size(kSounds),
                                        nullptr,        0,                  nullptr, PrintBossBars};

} // namespace objsim
