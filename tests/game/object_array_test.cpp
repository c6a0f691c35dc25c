#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "platform/platform.h"

namespace {

// Turns whole pixels into fixed point; tests add or subtract small values afterwards to land a
// fraction off an edge.
constexpr int32_t Px(int32_t n) { return n * kPx; }

// Two object types run by stand-in behaviours that log what they see.
constexpr int kPlainType = 40;
constexpr int kSpawnerType = 41;
// Real behaviour names are borrowed, since a template refers to its behaviour by name; SetUp
// points them at the functions below and TearDown unhooks them.
constexpr Behaviour kPlain = Behaviour::WalkingEnemyBehaviour;
constexpr Behaviour kSpawner = Behaviour::ObjectGeneratorBehaviour;

struct BehaviourRun {
    int slot;
    int state;
    int deactivating;
    bool operator==(const BehaviourRun&) const = default;
};
// Shared by all tests, so SetUp and FreshArray empty it.
std::vector<BehaviourRun> runs;

void LogRun(int slot) { runs.push_back({slot, objects[slot].state, deactivating_all}); }

void PlainBehaviour(int slot) { LogRun(slot); }

// Spawns one plain object at its own place the first time it runs.
void SpawnerBehaviour(int slot) {
    LogRun(slot);
    GameObject& o = objects[slot];
    // aux1 keeps the new slot number and stops a second spawn. If the array were full, SpawnObject
    // would return 0 and the next run would try again.
    if (o.aux1 == 0) o.aux1 = SpawnObject(o.x, o.y, kPlainType, slot);
}

// A global because the replacement steps are lambdas without captures and have nowhere else to
// count.
struct StepLog {
    int shot = 0, contact = 0, belt = 0;
} step_log;

class ObjectArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPool();
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        std::memset(players, 0, sizeof players);
        std::memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        std::memset(trigger_states, 0, sizeof trigger_states);
        // Also resets the rest of level_state, so any other level value has to be set after it.
        SetLevelSize(64, 64);
        // One local player in the middle of the level keeps the objects near it in range.
        players[0].active = 2;
        players[0].local = 1;
        players[0].x = Px(1000);
        players[0].y = Px(600);

        ObjectTypeTable[kPlainType].proc = kPlain;
        ObjectTypeTable[kSpawnerType].proc = kSpawner;
        SetBehaviourProc(kPlain, PlainBehaviour);
        SetBehaviourProc(kSpawner, SpawnerBehaviour);
        runs.clear();
        // Comes after the pool and the game mode are in place; the sequences below count on the
        // 512 slots of a single-player game.
        AllocateObjectArray();
    }

    void TearDown() override {
        SetBehaviourProc(kPlain, nullptr);
        SetBehaviourProc(kSpawner, nullptr);
        // One test replaces these steps, so the real ones are put back for whatever runs next.
        object_pre_update_steps = {CheckShotContacts, CheckObjectPlayerContact, ApplyConveyorBelts};
        // The pointers are dropped before the pool that holds their memory is destroyed.
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        // A test may have pointed the map at arrays on its own stack, which no longer exist here.
        event_map = {};
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        DestroyMemoryPool();
    }

    static void SetLevelSize(int32_t width, int32_t height) {
        level_state = {};
        level_state.water_level = level_state.water_target = NO_WATER;
        level_state.level_max_tile_x = width - 1;
        level_state.level_max_tile_y = height - 1;
        // The last whole pixel inside the level in fixed point: 64 tiles give 2047 px. Sizes must
        // stay below 1024 tiles, where the multiplication would overflow 32 bits.
        level_state.level_max_x = width * 0x200000 - 0x10000;
        level_state.level_max_y = height * 0x200000 - 0x10000;
    }

    // A new level's array in a fresh pool.
    static void FreshArray() {
        // Templates, players and registered behaviours are plain globals and survive this, so only
        // the array itself starts anew.
        DestroyMemoryPool();
        CreateMemoryPool();
        AllocateObjectArray();
        runs.clear();
    }

    // Spawns on the local player's spot, so the range rule leaves the object active.
    static int Spawn(int type = kPlainType) { return SpawnObject(Px(1000), Px(600), type, 0x8000); }
};

TEST_F(ObjectArrayTest, SpawnAndRemoveSequences) {
    enum Op { SPAWN, REMOVE, CLEAR_PROC, UPDATE };
    // One operation and the two counters expected right after it. The hint is where the next
    // search begins, and the high-water mark is one past the highest slot in use.
    struct Step {
        Op op;
        int arg;     // SPAWN: how many; REMOVE, CLEAR_PROC: the slot
        int slot;    // SPAWN: the slot the last spawn returned
        int hint;    // afterwards
        int high;    // afterwards
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the second case 39 spawns leave both counters at 40. Removing slot 5 pulls the hint down
    // to 5, the next spawn takes 5 and moves it to 6, and the one after finds 6 to 39 busy and
    // takes 40. Removing a slot above the hint leaves the hint where it is.
    const Case cases[] = {
        {"fresh spawns fill from slot 1", {{SPAWN, 3, 3, 4, 4}}},
        {"a slot freed below the hint is taken next",
         {{SPAWN, 39, 39, 40, 40}, {REMOVE, 5, 0, 5, 40}, {SPAWN, 1, 5, 6, 40}, {SPAWN, 1, 40, 41, 41}}},
        {"the search passes busy slots after the hint",
         {{SPAWN, 5, 5, 6, 6}, {REMOVE, 2, 0, 2, 6}, {REMOVE, 4, 0, 2, 6}, {SPAWN, 1, 2, 3, 6},
          {SPAWN, 1, 4, 5, 6}, {SPAWN, 1, 6, 7, 7}}},
        {"removing the top slot lowers the high-water mark only at the next pass",
         {{SPAWN, 4, 4, 5, 5}, {REMOVE, 4, 0, 4, 5}, {REMOVE, 3, 0, 3, 5}, {UPDATE, 0, 0, 3, 3}}},
        {"a full array gives 0 and changes nothing", {{SPAWN, 511, 511, 512, 512}, {SPAWN, 1, 0, 512, 512}}},
        {"the search starts over at slot 1 when nothing above the hint is free",
         {{SPAWN, 511, 511, 512, 512}, {CLEAR_PROC, 2, 0, 512, 512}, {SPAWN, 1, 2, 3, 512}}},
        {"removing slot 0 or a slot past the array does nothing",
         {{SPAWN, 2, 2, 3, 3}, {REMOVE, 0, 0, 3, 3}, {REMOVE, 512, 0, 3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshArray();
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(++n);
            switch (s.op) {
            case SPAWN: {
                int slot = -1;
                // Only the last slot is compared, so a long run of spawns fits in one step.
                for (int i = 0; i < s.arg; ++i) slot = Spawn();
                EXPECT_EQ(slot, s.slot);
                break;
            }
            case REMOVE: RemoveObject(s.arg); break;
            // Frees the slot without RemoveObject, so the hint stays at 512 and the next search
            // has to wrap round to find it.
            case CLEAR_PROC: objects[s.arg].proc = Behaviour::None; break;
            case UPDATE: UpdateAllObjects(); break;
            }
            EXPECT_EQ(object_free_hint, s.hint);
            EXPECT_EQ(object_high_water, s.high);
        }
    }
}

TEST_F(ObjectArrayTest, SpawnCopiesTheTemplateWholeAndPlacesIt) {
    // Odd values are put in fields that spawning has no use for, even an unused one, so a copy
    // that skips fields is caught.
    GameObject& t = ObjectTypeTable[77];
    t.proc = Behaviour::PickupBehaviour;
    t.x = t.origin_x = 123;
    t.creator = 9;
    t.kind = CLASS_PICKUP;
    t.energy = -5;
    t.points = 500;
    t.aux11 = 0x11223344;
    t.sound_channel = 255;
    t.unused_126[1] = 7;

    int slot = SpawnObject(Px(-3), Px(40) + 5, 77, 0x4000 + 12);
    ASSERT_EQ(slot, 1);
    GameObject want = t;
    // Position, origin and creator are the fields that come from the call; everything else must
    // equal the template. The negative x shows that places outside the level are accepted.
    want.x = want.origin_x = Px(-3);
    want.y = want.origin_y = Px(40) + 5;
    want.creator = 0x4000 + 12;
    EXPECT_EQ(std::memcmp(&objects[slot], &want, sizeof want), 0);
    // The type table has entries 0 to 255, so 256 and -1 are the nearest bad types on each side;
    // both give slot 0, meaning no object.
    EXPECT_EQ(SpawnObject(0, 0, 256, 0), 0);
    EXPECT_EQ(SpawnObject(0, 0, -1, 0), 0);
}

TEST_F(ObjectArrayTest, ObjectsSpawnedDuringThePassRunByTheirSlot) {
    // Into a higher slot: runs in the same tick, past the high-water mark the pass began with.
    ASSERT_EQ(Spawn(kSpawnerType), 1);
    // The pass starts with a high-water mark of 2 and slot 1 fills slot 2 while running, so the
    // loop has to notice the raised mark to reach it.
    UpdateAllObjects();
    EXPECT_EQ(runs, (std::vector<BehaviourRun>{{1, STATE_START, 0}, {2, STATE_START, 0}}));
    EXPECT_EQ(object_high_water, 3);

    // Into a lower slot: first runs in the next tick.
    FreshArray();
    ASSERT_EQ(Spawn(), 1);
    ASSERT_EQ(Spawn(kSpawnerType), 2);
    // Pulls the hint down to 1, so the spawner in slot 2 fills a slot the pass has already gone
    // by.
    RemoveObject(1);
    UpdateAllObjects();
    EXPECT_EQ(runs, (std::vector<BehaviourRun>{{2, STATE_START, 0}}));
    EXPECT_EQ(objects[2].aux1, 1);
    runs.clear();
    // The spawner's aux1 is now 1, so it does not spawn again and the log holds just the two
    // objects.
    UpdateAllObjects();
    EXPECT_EQ(runs, (std::vector<BehaviourRun>{{1, STATE_START, 0}, {2, STATE_START, 0}}));
}

TEST_F(ObjectArrayTest, PreUpdateStepsByClassAndState) {
    object_pre_update_steps = {
        [](int) { ++step_log.shot; },
        [](int) { ++step_log.contact; },
        [](int) { ++step_log.belt; },
    };
    struct Case {
        uint8_t kind;
        uint8_t state;
        uint8_t hit_flash, hit_flash_after;
        int shot, contact, belt;
    };
    // Player shots run the shot step while flying and nothing otherwise; the other classes run
    // contact and belt in any listed state. Cases with an extra KIND flag check that the class is
    // masked out before it is compared. hit_flash drops by one and stops at 0, where an 8-bit
    // value would otherwise wrap to 255.
    const Case cases[] = {
        {CLASS_PLAYER_SHOT, STATE_FLY, 3, 2, 1, 0, 0},
        {CLASS_PLAYER_SHOT | KIND_HOMING_TARGET, STATE_START, 0, 0, 0, 0, 0},
        {CLASS_PLAYER_SHOT, STATE_EXPLODE, 1, 0, 0, 0, 0},
        {CLASS_ENEMY, STATE_START, 0, 0, 0, 1, 1},
        {CLASS_ENEMY_SHOT, STATE_FLY, 0, 0, 0, 1, 1},
        {CLASS_PICKUP | KIND_DESTRUCTIBLE, STATE_EXPLODE, 200, 199, 0, 1, 1},
    };
    int slot = Spawn();
    for (const Case& c : cases) {
        // The casts make the 8-bit values print as numbers and not as characters.
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " state " << int(c.state));
        step_log = {};
        objects[slot].kind = c.kind;
        objects[slot].state = c.state;
        objects[slot].hit_flash = c.hit_flash;
        ObjectPreUpdate(slot);
        EXPECT_EQ(objects[slot].hit_flash, c.hit_flash_after);
        EXPECT_EQ(step_log.shot, c.shot);
        EXPECT_EQ(step_log.contact, c.contact);
        EXPECT_EQ(step_log.belt, c.belt);
    }
}

// The local player stands at (1000 px, 600 px) in a level of 2048 x 2048 px, so
// the margin runs from -320 to 2367 px across and from -200 to 2247 px down.
TEST_F(ObjectArrayTest, RangeRuleAtItsEdges) {
    struct Case {
        const char* what;
        int32_t connection, mode;
        int32_t x, y;
        uint8_t kind;
        int32_t player_local;
        bool deactivated;
    };
    // Single-player and cooperative games on one machine use the distance to a local player, with
    // 960 px across and 800 px down still in range. Network games and modes 2 and 5 use the level
    // margin instead, whose left and top edges count as inside and whose right and bottom edges do
    // not. KIND_ALWAYS_ACTIVE overrides both rules.
    const Case cases[] = {
        {"960 px right of the player", 0, 0, Px(1960), Px(600), 0, 1, false},
        {"961 px right of the player", 0, 0, Px(1961), Px(600), 0, 1, true},
        {"960 px left", 0, 0, Px(40), Px(600), 0, 1, false},
        {"960 px and a fraction left", 0, 0, Px(40) - 1, Px(600), 0, 1, true},
        {"800 px below", 0, 0, Px(1000), Px(1400), 0, 1, false},
        {"801 px below", 0, 0, Px(1000), Px(1401), 0, 1, true},
        {"800 px above, on the margin's top edge", 0, 0, Px(1000), Px(-200), 0, 1, false},
        {"far away but kept active", 0, 0, Px(-5000), Px(9000), KIND_ALWAYS_ACTIVE, 1, false},
        {"cooperative on one machine keeps the near rule", 0, 1, Px(1961), Px(600), 0, 1, true},
        {"a player of another machine keeps nothing alive", 0, 0, Px(1000), Px(600), 0, 0, true},
        {"network game: far from the player, inside the level", 1, 0, Px(-320), Px(-200), 0, 1, false},
        {"network game: just left of the margin", 1, 0, Px(-320) - 1, Px(600), 0, 1, true},
        {"network game: just inside the right margin", 1, 1, Px(2367) - 1, Px(2247) - 1, 0, 1, false},
        {"network game: on the right margin", 1, 1, Px(2367), Px(600), 0, 1, true},
        {"network game: on the bottom margin", 1, 0, Px(100), Px(2247), 0, 1, true},
        {"battle on one machine: far from the player", 0, 2, Px(2366), Px(2246), 0, 1, false},
        {"capture the flag: above the margin", 0, 5, Px(100), Px(-200) - 1, 0, 1, true},
        {"capture the flag: outside but kept active", 0, 5, Px(100), Px(-9000), KIND_ALWAYS_ACTIVE, 1, false},
    };
    int slot = Spawn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MultiplayerConnection = c.connection;
        game_mode = c.mode;
        players[0].local = c.player_local;
        GameObject& o = objects[slot];
        o.x = c.x;
        o.y = c.y;
        o.kind = c.kind;
        // The same slot serves each case, so the state is set again in case the previous one
        // deactivated it.
        o.state = STATE_STILL;
        ObjectPreUpdate(slot);
        EXPECT_EQ(int(o.state), c.deactivated ? STATE_DEACTIVATE : STATE_STILL);
    }
}

TEST_F(ObjectArrayTest, DeactivatedStateReachesTheBehaviourInTheSameTick) {
    // One pixel beyond the 960 px range, so the check before the behaviour replaces STATE_WALK and
    // the behaviour already sees the new state.
    int slot = SpawnObject(Px(1961), Px(600), kPlainType, 0x4000);
    objects[slot].state = STATE_WALK;
    UpdateAllObjects();
    EXPECT_EQ(runs, (std::vector<BehaviourRun>{{slot, STATE_DEACTIVATE, 0}}));
}

TEST_F(ObjectArrayTest, DeactivateAllObjectsEmptiesTheArrayAndFreesTheEvents) {
    uint32_t words[4][8] = {};
    uint32_t* rows[4] = {words[0], words[1], words[2], words[3]};
    // The rows point at a local array, which is enough because TearDown drops the map.
    event_map = {rows, 8, 4};
    const uint32_t placed = kPlainType | EVENT_LIGHT_FLAG | (0xABu << EVENT_PARAM_SHIFT);
    words[1][2] = placed | EVENT_SPAWNED;
    // No object stands on this tile, so its spawned flag must be cleared by going through the map
    // and not through the objects.
    words[3][7] = 50 | 0x100 | EVENT_SPAWNED;
    trigger_states[0] = 1;
    trigger_states[31] = 9;

    int spawner = Spawn(kSpawnerType); // makes one more object while it is deactivated
    // Stands 15 px into tile (2, 1), the tile of the first marked event. It goes in after the
    // spawner, so it takes slot 2 and the object made during the sweep gets slot 3.
    int from_event = SpawnObject(2 * 0x200000 + 0xF0000, 1 * 0x200000 + 0xF0000, kPlainType, 0x4000);
    ASSERT_EQ(spawner, 1);
    ASSERT_EQ(from_event, 2);

    DeactivateAllObjects();

    // The object made during the sweep lands above the others and is swept too.
    EXPECT_EQ(runs, (std::vector<BehaviourRun>{{1, STATE_DEACTIVATE, 1}, {2, STATE_DEACTIVATE, 1}, {3, STATE_DEACTIVATE, 1}}));
    for (int s = 1; s < object_capacity; ++s) EXPECT_EQ(objects[s].proc, Behaviour::None) << s;
    // The spawned flag goes, while the type, light flag and parameter stay, so the event can
    // produce its object again.
    EXPECT_EQ(words[1][2], placed);
    EXPECT_EQ(words[3][7], 50u | 0x100);
    for (uint8_t t : trigger_states) EXPECT_EQ(t, 0);
    // The flag was 1 in each logged run and must be back to 0 afterwards, or later behaviours
    // would think the sweep is still going on.
    EXPECT_EQ(deactivating_all, 0);
    EXPECT_EQ(object_free_hint, 1);
    EXPECT_EQ(object_high_water, 4); // lowered by the next pass, not here
}

} // namespace
