// The object pass's grid of objects by place: the queries that read it (the
// spring trigger, the container check, the shot contacts, the swarm's
// flocking) find exactly what scans of the whole array find, tick after tick,
// while objects walk, jump across the level and to the ends of the 32-bit
// range, move each other, spawn, place and remove objects.
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "platform/wrap32.h"
#include "tests/game/game_level_fixture.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"

namespace {

using namespace game_test;

// 64 x 16 tiles: a floor on rows 12 to 15 with a few walls.
std::string GridLevel() {
    std::string text = "layer 3 64 16\n";
    for (int row = 0; row < 16; ++row) {
        text += "row";
        for (int col = 0; col < 64; ++col) {
            const bool solid = row >= 12 || (row >= 9 && col % 16 == 7);
            text += solid ? " 1" : " .";
        }
        text += "\n";
    }
    return text;
}

constexpr int kWanderer = 40, kSpring = 41, kCrate = 42, kBee = 43, kShot = 44, kPickup = 45;
constexpr int kTypes[] = {kWanderer, kSpring, kCrate, kBee, kShot, kPickup};

// What one run of the scenario did: every query's answer, in order.
std::vector<int64_t>* answers = nullptr;
std::mt19937* rng = nullptr;

int32_t Draw(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(*rng); }

int RandomLiveSlot() {
    const int s = Draw(1, object_high_water - 1);
    return objects[s].proc != Behaviour::None ? s : 0;
}

// A query right where an object has just gone: the spring trigger finds a
// ready spring there only when the grid knows of the move.
void LogSpringUnder(int slot, int target) {
    answers->push_back(TriggerSpringAt(slot, objects[target].x, objects[target].y));
}

// The common moves of every stand-in: steps, jumps, moves of another object,
// spawns, removals. False when the object removed itself.
bool Wander(int slot) {
    GameObject& o = objects[slot];
    const int32_t r = Draw(0, 99);
    if (r < 50) {
        o.x = WrapAdd(o.x, Draw(-3, 3) * kPx);
        o.y = WrapAdd(o.y, Draw(-3, 3) * kPx);
    } else if (r < 55) {
        o.x = Draw(-300, 64 * 32 + 300) * kPx + Draw(0, kPx - 1);
        o.y = Draw(-200, 16 * 32 + 200) * kPx + Draw(0, kPx - 1);
    } else if (r < 57) {
        // The ends of the range, where differences wrap.
        const int32_t edge = Draw(0, 1) ? INT32_MAX - Draw(0, 40 * kPx) : INT32_MIN + Draw(0, 40 * kPx);
        if (Draw(0, 1)) o.x = edge;
        else o.y = edge;
    } else if (r < 63) {
        if (const int other = RandomLiveSlot()) {
            objects[other].x = WrapAdd(objects[other].x, Draw(-200, 200) * kPx);
            objects[other].y = WrapAdd(objects[other].y, Draw(-100, 100) * kPx);
            ObjectMoved(other);
            LogSpringUnder(slot, other);
        }
    } else if (r < 67) {
        // Spawned, then placed elsewhere without a word.
        if (const int made = SpawnObject(o.x, o.y, kTypes[Draw(0, 5)], slot)) {
            objects[made].x = WrapAdd(objects[made].x, Draw(-150, 150) * kPx);
            objects[made].y = WrapAdd(objects[made].y, Draw(-60, 60) * kPx);
            LogSpringUnder(slot, made);
        }
    } else if (r < 69) {
        if (const int other = RandomLiveSlot())
            if (other != slot) RemoveObject(other);
    } else if (r < 70) {
        RemoveObject(slot);
        return false;
    }
    return true;
}

void LogSpring(int slot) {
    const GameObject& o = objects[slot];
    answers->push_back(TriggerSpringAt(slot, WrapAdd(o.x, Draw(-12, 12) * kPx), WrapAdd(o.y, Draw(-20, 8) * kPx)));
}

void WandererStep(int slot) {
    if (Wander(slot)) LogSpring(slot);
}

void SpringStep(int slot) {
    GameObject& o = objects[slot];
    if (!Wander(slot)) return;
    // Cooling down now and then, sliding now and then.
    o.aux2 = Draw(0, 3);
    o.aux3 = Draw(0, 3);
    o.speed_x = Draw(0, 9) == 0 ? kPx : 0;
    // Where it now stands, after its own move: a ready spring finds itself.
    LogSpringUnder(slot, slot);
}

void CrateStep(int slot) {
    if (!Wander(slot)) return;
    GameObject& o = objects[slot];
    int32_t nx = WrapAdd(o.x, Draw(-2, 2) * kPx), ny = WrapAdd(o.y, Draw(-1, 1) * kPx);
    // Now and then right onto another object, which may be a container.
    if (const int other = Draw(0, 3) == 0 ? RandomLiveSlot() : 0) {
        nx = WrapAdd(objects[other].x, Draw(-8, 8) * kPx);
        ny = WrapAdd(objects[other].y, Draw(-4, 4) * kPx);
    }
    ResolveContainerMove(slot, &nx, &ny);
    answers->push_back(nx);
    answers->push_back(ny);
    o.x = nx;
    o.y = ny;
    answers->push_back(PushObjectSideways(slot, Draw(-1, 1)));
    LogSpring(slot);
}

void ShotStep(int slot) {
    GameObject& o = objects[slot];
    if (!Wander(slot)) return;
    o.x = WrapAdd(o.x, o.speed_x);
    // A spent shot flies again, so every tick tests many.
    if (o.state == STATE_EXPLODE && Draw(0, 1)) o.state = STATE_FLY;
    if (Draw(0, 19) == 0) o.direction = static_cast<int8_t>(-o.direction);
    answers->push_back(o.state);
}

class ObjectGridTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        LoadTestLevel(GridLevel());
        SetBoundsFromMap();
        game_mode = kBattleMode;
        AllocateObjectArray();
        // Frames of several sizes and hot spots, one far off its position, one without a mask.
        const int32_t frames[] = {AddFrame(SolidFrame(8, 8, -4, -4)), AddFrame(SolidFrame(24, 20, -12, -10)),
                                  AddFrame(SolidFrame(120, 40, -60, -40)), AddFrame(SolidFrame(16, 16, 30, 5))};
        AnimFrameSource maskless = SolidFrame(10, 10);
        maskless.mask.clear();
        frames_[0] = frames[0];
        frames_[1] = frames[1];
        frames_[2] = frames[2];
        frames_[3] = frames[3];
        frames_[4] = AddFrame(maskless);

        struct Template {
            int type;
            Behaviour proc;
            uint8_t kind;
        };
        const Template templates[] = {
            {kWanderer, Behaviour::WalkingEnemyBehaviour, CLASS_ENEMY},
            {kSpring, Behaviour::SpringBehaviour, CLASS_OWN_HANDLING},
            {kCrate, Behaviour::CrateBehaviour, CLASS_OWN_HANDLING},
            {kBee, Behaviour::BeeSwarmBehaviour, CLASS_ENEMY},
            {kShot, Behaviour::ShotBehaviour, CLASS_PLAYER_SHOT},
            {kPickup, Behaviour::f_nullsub_2, CLASS_PICKUP},
        };
        for (const Template& t : templates) {
            GameObject& o = ObjectTypeTable[t.type];
            o = GameObject{};
            o.proc = t.proc;
            o.kind = t.kind | KIND_ALWAYS_ACTIVE;
            o.type = static_cast<uint8_t>(t.type);
            o.energy = 3;
            o.direction = 1;
            o.sound_channel = 255;
        }
        ObjectTypeTable[kBee].state = STATE_HELD;
        ObjectTypeTable[kBee].creator = 1;
        ObjectTypeTable[kShot].state = STATE_FLY;
        ObjectTypeTable[kShot].strength = 1;
        ObjectTypeTable[kShot].speed_x = 3 * kPx;
        saved_[0] = SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, WandererStep);
        saved_[1] = SetBehaviourProc(Behaviour::SpringBehaviour, SpringStep);
        saved_[2] = SetBehaviourProc(Behaviour::CrateBehaviour, CrateStep);
        saved_[3] = SetBehaviourProc(Behaviour::ShotBehaviour, ShotStep);
    }
    void TearDown() override {
        SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, saved_[0]);
        SetBehaviourProc(Behaviour::SpringBehaviour, saved_[1]);
        SetBehaviourProc(Behaviour::CrateBehaviour, saved_[2]);
        SetBehaviourProc(Behaviour::ShotBehaviour, saved_[3]);
        object_grid_enabled = true;
        object_grid_check = nullptr;
        answers = nullptr;
        rng = nullptr;
        GameLevelFixture::TearDown();
    }

    struct Run {
        std::vector<int64_t> answers;
        std::vector<GameObject> array;
        int32_t high_water;
    };

    // The same scenario from the same seed: objects of every kind over the
    // level, then ticks of the object pass.
    Run Play(bool grid, uint32_t seed, int count, int ticks) {
        Run run;
        std::mt19937 random(seed);
        rng = &random;
        answers = &run.answers;
        object_grid_enabled = grid;
        AllocateObjectArray();
        // Everything else the pass reads starts alike too.
        SeedRandom(seed);
        game_ticks = 0;
        ClearParticles();
        ClearSpriteList();
        for (int i = 0; i < count; ++i) {
            const int type = kTypes[Draw(0, 5)];
            const int slot = SpawnObject(Draw(0, 64 * 32) * kPx, Draw(0, 12 * 32) * kPx, type, CREATOR_EVENT_MAP);
            if (!slot) continue;
            GameObject& o = objects[slot];
            o.frame = frames_[Draw(0, 4)];
            o.direction = static_cast<int8_t>(Draw(0, 1) ? 1 : -1);
            if (type == kShot) {
                o.aux7 = Draw(0, 3) == 0 ? 4 : 0; // a quarter are short-range hits
                o.freeze = Draw(0, 3) == 0 ? 200 : 0;
                o.creator = CREATOR_PLAYER + Draw(0, 3);
            }
            if (type == kBee) o.creator = slot + 1;
        }
        for (int t = 0; t < ticks; ++t) {
            ++game_ticks;
            UpdateAllObjects();
        }
        run.array.assign(objects, objects + object_capacity);
        run.high_water = object_high_water;
        answers = nullptr;
        rng = nullptr;
        return run;
    }

    int32_t frames_[5] = {};
    BehaviourProc saved_[4] = {};
};

std::vector<std::string>& problems() {
    static std::vector<std::string> list;
    return list;
}

void RecordProblem(const char* problem, int slot, int updated) {
    problems().push_back(std::string(problem) + ": slot " + std::to_string(slot) + " while " +
                         std::to_string(updated) + " was updated");
}

TEST_F(ObjectGridTest, QueriesFindWhatScansFindTickAfterTick) {
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Run scanned = Play(false, seed, 400, 80);
        problems().clear();
        object_grid_check = RecordProblem;
        const Run filed = Play(true, seed, 400, 80);
        object_grid_check = nullptr;
        EXPECT_TRUE(problems().empty()) << problems().front();
        ASSERT_GT(scanned.answers.size(), 10000u);
        size_t first = 0;
        while (first < scanned.answers.size() && first < filed.answers.size() &&
               scanned.answers[first] == filed.answers[first])
            ++first;
        EXPECT_EQ(first, scanned.answers.size()) << "answer " << first << " differs";
        EXPECT_EQ(scanned.answers.size(), filed.answers.size());
        EXPECT_EQ(scanned.high_water, filed.high_water);
        ASSERT_EQ(scanned.array.size(), filed.array.size());
        EXPECT_EQ(memcmp(scanned.array.data(), filed.array.data(), scanned.array.size() * sizeof(GameObject)), 0);
    }
}

// The check that proves the filing: a move of another object that nobody told
// the grid about is reported.
int moved_victim = 0;
void MovesAnotherSilently(int slot) {
    if (moved_victim && slot != moved_victim) objects[moved_victim].x = WrapAdd(objects[moved_victim].x, 100 * kPx);
}

TEST_F(ObjectGridTest, CheckReportsAMoveNotTold) {
    SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, MovesAnotherSilently);
    const int mover = SpawnObject(100 * kPx, 100 * kPx, kWanderer, 0);
    moved_victim = SpawnObject(300 * kPx, 100 * kPx, kPickup, 0);
    problems().clear();
    object_grid_check = RecordProblem;
    UpdateAllObjects();
    object_grid_check = nullptr;
    moved_victim = 0;
    ASSERT_EQ(problems().size(), 1u);
    EXPECT_EQ(problems()[0], "moved while another object was updated: slot 2 while " + std::to_string(mover) +
                                 " was updated");
}

// --- The demo levels ------------------------------------------------------------------------

// A demo level played headless by two scripted players (or one): the run with
// the grid ends in the very state of the run that scans the whole array, and no
// object moves without the grid knowing.
struct DemoRun {
    const char* level;
    const char* mode;
    int players;
};

class ObjectGridDemoTest : public ::testing::TestWithParam<DemoRun> {
protected:
    void TearDown() override {
        object_grid_enabled = true;
        object_grid_check = nullptr;
    }
};

// They run right then left, jump and fire in bursts.
std::string DemoInput(int players, int ticks) {
    std::string lines;
    for (int p = 0; p < players; ++p)
        for (int t = 1; t < ticks; t += 50) {
            const char* way = (t / 400 + p) % 2 ? "L" : "R";
            lines += std::to_string(t) + "-" + std::to_string(t + 49) + " " + std::to_string(p) + " " + way +
                     (t % 100 == 1 ? "+jump" : "") + ";";
            lines += std::to_string(t + 20) + "-" + std::to_string(t + 23) + " " + std::to_string(p) + " fire;";
        }
    return lines;
}

std::string EndHash(const std::string& out) {
    const size_t at = ("\n" + out).find("\nhash ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

TEST_P(ObjectGridDemoTest, RunEndsInTheStateOfTheScanningRun) {
    constexpr int kTicks = 1500;
    const DemoRun& c = GetParam();
    const std::vector<std::string> args = {"run",       DemoData() + "/" + c.level,
                                           "--data",    DemoData(),
                                           "--ticks",   std::to_string(kTicks),
                                           "--mode",    c.mode,
                                           "--players", std::to_string(c.players),
                                           "--input",   DemoInput(c.players, kTicks),
                                           "--hash"};
    object_grid_enabled = false;
    const ToolRun scanned = RunSim(args);
    object_grid_enabled = true;
    problems().clear();
    object_grid_check = RecordProblem;
    const ToolRun filed = RunSim(args);
    object_grid_check = nullptr;
    ASSERT_EQ(scanned.code, 0) << scanned.err;
    ASSERT_EQ(filed.code, 0) << filed.err;
    ASSERT_FALSE(EndHash(scanned.out).empty()) << scanned.out;
    EXPECT_EQ(EndHash(filed.out), EndHash(scanned.out));
    EXPECT_TRUE(problems().empty()) << problems().front();
}

// The levels with objects: creatures, flyers with a bee swarm, the works with
// its crates, springs and poles, and the keep with the ship that drags its chain.
const DemoRun kDemoRuns[] = {
    {"Demo3.w7l", "battle", 2}, {"Demo4.w7l", "single", 1}, {"Demo4.w7l", "battle", 2},
    {"Demo5.w7l", "single", 1}, {"Demo5.w7l", "battle", 2}, {"Demo7.w7l", "battle", 2},
};

std::string DemoRunName(const ::testing::TestParamInfo<DemoRun>& info) {
    std::string name;
    for (const char* c = info.param.level; *c && *c != '.'; ++c) name += *c;
    return name + "_" + info.param.mode;
}

INSTANTIATE_TEST_SUITE_P(DemoLevels, ObjectGridDemoTest, ::testing::ValuesIn(kDemoRuns), DemoRunName);

} // namespace
