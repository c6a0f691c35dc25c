// The scenario runner: a small flat level held in the game's tables, a local
// player, objects placed by events or spawned, and every tick's changes.
#include "tools/objsim/objsim.h"
#include "tools/objsim/flat_floor_layer.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/anim_sets.h"
#include "game/behaviours.h"
#include "game/game.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "render/render_target.h"
#include "resources/resources.h"
#include "tools/sim/sim.h"
#include "tools/writer.h"

namespace {

constexpr int32_t kPx = 0x10000;
constexpr uint32_t kWidth = 64, kHeight = 16, kFloorRow = 12;
constexpr int kEnemyType = 100;
constexpr int32_t kFloorY = (kFloorRow * 32 - 1) * kPx;

// A test enemy that answers the outside states in the common way and stands still.
void ScenarioEnemy(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    default: SubmitObjectSprite(slot); break;
    }
}

// The level, its frames and the object array, in the game's tables while the
// scenario runs; everything put back after.
class World {
public:
    explicit World(const SimLevelOptions& options) {
        saved_frames_ = frames_in_use;
        saved_anims_ = anims_in_use;
        saved_first_ = anim_set_first[anim_set::TURTLE];
        events_.assign(kWidth * kHeight, 0);
        for (uint32_t y = 0; y < kHeight; ++y) event_rows_.push_back(events_.data() + y * kWidth);
        event_map = {event_rows_.data(), static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        level_state.difficulty = options.difficulty;
        game_mode = options.mode;
        MultiplayerConnection = options.net == SimNet::None ? 0 : 1;

        // Frames of known sizes: a 20 x 20 body and two kill frames, in the
        // TURTLE set's place so that animations print as TURTLE+n.
        frames_in_use = 4;
        for (int f = 1; f < 4; ++f) frame_table[f] = AnimFrame{20, 20, 0, -21, -10, -20, 0, 0, nullptr, nullptr};
        lists_ = {1, 2, 3};
        anims_in_use = 3;
        anim_records[1] = AnimRecord{1, 0, &lists_[0]};
        anim_records[2] = AnimRecord{2, 0, &lists_[1]};
        anim_set_first[anim_set::TURTLE] = 1;

        InitShotTypes();
        InitObjectTypes();
        for (int t = 0; t < 256; ++t) ObjectTypeTable[t].type = static_cast<uint8_t>(t);
        GameObject& enemy = ObjectTypeTable[kEnemyType];
        enemy.proc = Behaviour::WalkingEnemyBehaviour;
        enemy.anim = 1;
        enemy.frame = 1;
        enemy.kill_anim = 2;
        enemy.kind = 0x30;
        enemy.state = STATE_START;
        saved_proc_ = SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, ScenarioEnemy);

        const int32_t capacity = game_mode == 0 ? OBJECT_SLOTS_SINGLE_PLAYER : OBJECT_SLOTS_OTHER_MODES;
        array_.assign(capacity, GameObject{});
        ids_.assign(capacity, 0);
        objects = array_.data();
        object_net_ids = ids_.data();
        object_capacity = capacity;
        object_free_hint = object_high_water = 1;

        memset(players, 0, sizeof players);
        players[0].local = 1;
        players[0].active = 1;
        render_target.wSrc = 640;
        render_target.hSrc = 480;
    }
    ~World() {
        SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, saved_proc_);
        event_map = {};
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        game_mode = 0;
        MultiplayerConnection = 0;
        game_ticks = 0;
        level_state = saved_state_;
        frames_in_use = saved_frames_;
        anims_in_use = saved_anims_;
        anim_set_first[anim_set::TURTLE] = saved_first_;
        for (int f = 1; f < 4; ++f) frame_table[f] = AnimFrame{};
        anim_records[1] = anim_records[2] = AnimRecord{};
        memset(players, 0, sizeof players);
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The local player stands at (x, y) with the camera centred on him.
    static void PlacePlayer(int32_t x, int32_t y) {
        players[0].x = x;
        players[0].y = y;
        *PlayerCameraX(0) = WrapSub(x, 320 * kPx);
        *PlayerCameraY(0) = WrapSub(y, 240 * kPx);
    }

private:
    // Taken before the floor layer sets the level bounds.
    LevelState saved_state_ = level_state;
    FlatFloorLayer floor_{kWidth, kHeight, kFloorRow};
    std::vector<uint32_t> events_;
    std::vector<uint32_t*> event_rows_;
    std::vector<GameObject> array_;
    std::vector<uint16_t> ids_;
    std::vector<uint16_t> lists_;
    uint32_t saved_frames_, saved_anims_, saved_first_;
    BehaviourProc saved_proc_ = nullptr;
};

std::string AnimName(uint32_t anim) {
    int best = -1;
    for (int s = 0; s < static_cast<int>(kAnimSetCount); ++s)
        if (anim_set_first[s] && anim_set_first[s] <= anim && (best < 0 || anim_set_first[s] > anim_set_first[best]))
            best = s;
    if (best < 0) return std::to_string(anim);
    return std::string(anim_set_names[best]) + "+" + std::to_string(anim - anim_set_first[best]);
}

std::string ProcName(Behaviour b) {
    const BehaviourEntry* e = FindBehaviour(static_cast<uint32_t>(b));
    return e ? e->name : std::to_string(static_cast<uint32_t>(b));
}

// The fields printed when they change, in record order.
std::string Fields(const GameObject& a, const GameObject& b) {
    std::string s;
    char buf[64];
    auto num = [&](const char* name, long long va, long long vb, const char* fmt = "%lld") {
        if (va == vb) return;
        snprintf(buf, sizeof buf, fmt, vb);
        s += std::string(" ") + name + "=" + buf;
    };
    if (a.proc != b.proc) s += " proc=" + ProcName(b.proc);
    num("x", a.x, b.x, "0x%llx");
    num("y", a.y, b.y, "0x%llx");
    num("speed_x", a.speed_x, b.speed_x);
    num("speed_y", a.speed_y, b.speed_y);
    num("counter", a.counter, b.counter);
    num("frame", a.frame, b.frame);
    num("creator", a.creator, b.creator, "0x%llx");
    if (a.anim != b.anim) s += " anim=" + AnimName(b.anim);
    num("freeze", a.freeze, b.freeze);
    num("light_type", a.light_type, b.light_type);
    num("frame_index", a.frame_index, b.frame_index);
    num("light_intensity", a.light_intensity, b.light_intensity);
    num("kind", a.kind, b.kind, "0x%02llx");
    num("state", a.state, b.state);
    num("direction", a.direction, b.direction);
    return s;
}

struct Scenario {
    const char* name;
    const char* summary;
    int ticks;
    // Called before each tick's pass.
    void (*before_tick)(int tick);
};

void KillAnimTick(int tick) {
    if (tick == 1) {
        World::PlacePlayer(200 * kPx, kFloorY);
        SpawnObject(300 * kPx, kFloorY, kEnemyType, 0);
    }
    if (tick == 11 && objects[1].proc != Behaviour::None) objects[1].state = STATE_KILL;
}
void KillAnimEffectTick(int tick) {
    KillAnimTick(tick);
    if (tick == 1) objects[1].kind = 0x38;
}

// The enemy is placed by an event; the player walks away and back.
void DeactivateTick(int tick) {
    if (tick == 1) {
        SetEventWord(10, kFloorRow - 1, kEnemyType);
        World::PlacePlayer(300 * kPx, kFloorY);
        ActivateEventsAroundPlayer(0);
        SpawnObject(310 * kPx, kFloorY, kEnemyType, CREATOR_PLAYER);
    }
    if (tick == 5) World::PlacePlayer(1900 * kPx, kFloorY);
    if (tick == 10) World::PlacePlayer(300 * kPx, kFloorY);
    ActivateEventsAsPlayerMoves(0);
}

const Scenario kScenarios[] = {
    {"killanim", "an enemy with a two-frame kill animation killed on tick 11", 26, KillAnimTick},
    {"killeffect", "the same object of class 8: gone at once", 14, KillAnimEffectTick},
    {"deactivate", "a placed and a thrown enemy left behind; the placed one comes back", 14, DeactivateTick},
};

FILE* log_out = nullptr;
int log_tick = 0;

void Run(const Scenario& sc, FILE* out) {
    std::vector<GameObject> before(object_capacity);
    std::vector<uint32_t> events_before(kWidth * kHeight, 0);
    for (int t = 1; t <= sc.ticks; ++t) {
        game_ticks = t;
        log_tick = t;
        more_ticks_left = 0;
        memcpy(before.data(), objects, sizeof(GameObject) * object_capacity);
        for (uint32_t r = 0; r < kHeight; ++r)
            for (uint32_t c = 0; c < kWidth; ++c) events_before[r * kWidth + c] = event_map.rows[r][c];
        ClearSpriteList();
        sc.before_tick(t);
        UpdateAllObjects();
        for (int s = 1; s < object_capacity; ++s) {
            const GameObject &a = before[s], &b = objects[s];
            const bool was = a.proc != Behaviour::None, is = b.proc != Behaviour::None;
            if (!was && is)
                fprintf(out, "t=%d spawn slot=%d type=%d%s\n", t, s, b.type,
                        Fields(ObjectTypeTable[b.type], b).c_str());
            else if (was && !is)
                fprintf(out, "t=%d free slot=%d\n", t, s);
            else if (is) {
                const std::string f = Fields(a, b);
                if (!f.empty()) fprintf(out, "t=%d slot=%d%s\n", t, s, f.c_str());
            }
        }
        for (uint32_t r = 0; r < kHeight; ++r)
            for (uint32_t c = 0; c < kWidth; ++c)
                if (events_before[r * kWidth + c] != event_map.rows[r][c])
                    fprintf(out, "t=%d event %u,%u=0x%x\n", t, c, r, event_map.rows[r][c]);
    }
}

void Usage(FILE* err) {
    fprintf(err, "usage: objsim <scenario> [--mode m] [--net server|client] [--difficulty d]\nscenarios:\n");
    for (const Scenario& s : kScenarios) fprintf(err, "  %-12s %s\n", s.name, s.summary);
}

} // namespace

int RunObjSim(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 2) {
        Usage(err);
        return 2;
    }
    const Scenario* scenario = nullptr;
    for (const Scenario& s : kScenarios)
        if (strcmp(argv[1], s.name) == 0) scenario = &s;
    if (!scenario) {
        fprintf(err, "objsim: unknown scenario '%s'\n", argv[1]);
        Usage(err);
        return 2;
    }
    Args args(argv + 2, argv + argc);
    SimLevelOptions options;
    options.level = "-"; // a scenario builds its own level
    for (size_t i = 0; i < args.size(); ++i) {
        bool taken = false;
        std::string error;
        if (!ParseSimLevelOption(args, &i, &options, &taken, &error)) {
            fprintf(err, "objsim: %s\n", error.c_str());
            return 2;
        }
        if (!taken) {
            fprintf(err, "objsim: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    const bool own_pool = !memPoolExists();
    if (own_pool) CreateMemoryPool();
    log_out = out;
    SetSpyLineSink([](const char* line) {
        if (log_out) fprintf(log_out, "t=%d log %s\n", log_tick, line);
    });
    {
        World world(options);
        Run(*scenario, out);
    }
    SetSpyLineSink(nullptr);
    log_out = nullptr;
    if (own_pool) DestroyMemoryPool();
    return 0;
}
