// The scenario runner: a small level and animation library written by the
// content writers and loaded as the game loads them, a local player, objects
// placed by events or spawned, and every tick's changes as plain lines.
#include "tools/objsim/objsim.h"

#include <algorithm>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/behaviours.h"
#include "game/camera.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "net/net_actions.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/game_fakes.h"
#include "tools/objsim/scenarios.h"
#include "tools/sim/sim.h"
#include "tools/writer.h"

namespace objsim {

// --- Helpers for the families -----------------------------------------------------------------

AnimFrameSource SolidFrame(uint16_t w, uint16_t h, int16_t hot_x, int16_t hot_y, uint8_t colour) {
    const Bytes pixels(size_t(w) * h, colour);
    AnimFrameSource f;
    f.width = w;
    f.height = h;
    f.hot_x = hot_x;
    f.hot_y = hot_y;
    f.image = EncodeSpriteImage(pixels.data(), w, h, 0, false);
    f.mask = BuildFrameMask(pixels.data(), w, h, 0);
    return f;
}

// Writes the level description as text, which Build later parses. The callback is asked column
// first, then row, one row after another; a 0 is written as a dot, so a row of 0, 1, 0 becomes
// "row . 1 .". The before_layer and events strings go in unchanged, so each line in before_layer
// needs its own newline or the layer line would run into it.
std::string ScenarioLevel(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& tile,
                          const std::string& events, const std::string& before_layer) {
    std::string text = "title objsim\ntileset Scenario.w7t\n" + before_layer + "layer 3 " + std::to_string(width) +
                       " " + std::to_string(height) + "\n";
    for (uint32_t r = 0; r < height; ++r) {
        text += "row";
        for (uint32_t c = 0; c < width; ++c) {
            const uint32_t t = tile(c, r);
            text += ' ';
            text += t ? std::to_string(t) : ".";
        }
        text += "\n";
    }
    return text + events;
}

// The default level: one solid row at kFloorRow. With wall_and_pit the floor loses two tiles from
// kPitColumn on, and one solid tile stands directly above the floor row at kWallColumn. The events
// text must not be null, because it is turned into a std::string.
std::string FlatLevelText(const char* events, bool wall_and_pit) {
    return ScenarioLevel(kWidth, kHeight, [wall_and_pit](uint32_t c, uint32_t r) {
        bool solid = r == kFloorRow;
        if (wall_and_pit && r == kFloorRow && (c == kPitColumn || c == kPitColumn + 1)) solid = false;
        if (wall_and_pit && r == kFloorRow - 1 && c == kWallColumn) solid = true;
        return solid ? 1u : 0u;
    }, events);
}

// Makes one line of the events text, newline included, so calls can simply be joined: column 5,
// row 9, word 33 gives "event 5 9 33".
std::string EventLine(uint32_t column, uint32_t row, uint32_t word) {
    return "event " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(word) + "\n";
}

// Moves the camera along with the player. It is set 320 pixels across and 240 down less than the
// player, half of the 640 by 480 view that Build sets up. WrapSub makes the subtraction wrap near
// the ends of the 32-bit range. Speeds and other player fields stay as they were.
void PlacePlayer(int player, int32_t x, int32_t y) {
    players[player].x = x;
    players[player].y = y;
    *PlayerCameraX(player) = WrapSub(x, 320 * kPx);
    *PlayerCameraY(player) = WrapSub(y, 240 * kPx);
}

// Run calls a scenario's poke and act without testing for null, so a scenario with nothing to do
// at that point needs a function such as this one.
void NoPoke(int) {}

namespace {


// --- The families and the data the scenarios run on ------------------------------------------

const ScenarioFamily* const kFamilies[] = {&kCoreFamily,   &kWeaponFamily,   &kPickupFamily,
                                           &kShotFamily,   &kEnemyFamily,    &kFlyerFamily,
                                           &kCreatureFamily, &kMachineryFamily, &kDeviceFamily,
                                           &kBossFamily,
                                           &kLateBossFamily};

// Both pointers are set or both are null. They point into the families' own tables, so nothing
// here is owned.
struct Chosen {
    const ScenarioFamily* family = nullptr;
    const Scenario* scenario = nullptr;
};

// Compares whole names, case included. The families are searched in the order of kFamilies and the
// first match wins, so a name used again in a later family could not be reached.
Chosen FindScenario(const char* name) {
    for (const ScenarioFamily* f : kFamilies)
        for (size_t i = 0; i < f->scenario_count; ++i)
            if (strcmp(name, f->scenarios[i].name) == 0) return {f, &f->scenarios[i]};
    return {};
}

// The sets a run's library holds: the core family's (the level set-up loads
// them whatever runs) and the running family's, each as large as either asks.
std::vector<SetSize> LibrarySets(const ScenarioFamily& family) {
    // Starts from a copy, so the core family's own table is not changed by the merging below.
    std::vector<SetSize> sets(kCoreFamily.sets, kCoreFamily.sets + kCoreFamily.set_count);
    for (size_t i = 0; i < family.set_count; ++i) {
        const SetSize& s = family.sets[i];
        bool found = false;
        for (SetSize& have : sets)
            if (have.set == s.set) {
                // The larger count wins: if the core asks for 4 animations of a set and the family
                // for 7, the library gets 7; if the family asks for 2, it still gets 4. A set the
                // core does not list is added at the end.
                have.animations = std::max(have.animations, s.animations);
                found = true;
            }
        if (!found) sets.push_back(s);
    }
    return sets;
}

// Builds each animation from the first source that shapes it: the running family, then the core
// family, then a plain block. A set's animations are appended in number order, so each set should
// appear once in the list for animation n to land at place n.
AnimLibrarySource ScenarioLibrary(const ScenarioFamily& family, const std::vector<SetSize>& sets) {
    AnimLibrarySource source;
    for (const SetSize& s : sets) {
        for (int a = 0; a < s.animations; ++a) {
            AnimSource anim;
            // The running family is asked first, so it can override a core shape. The core is
            // asked second, unless it is itself the running family and has already answered. Both
            // get the same anim, so a callback that returns false should leave it untouched.
            const bool shaped = (family.frames && family.frames(s.set, a, &anim)) ||
                                (&family != &kCoreFamily && kCoreFamily.frames(s.set, a, &anim));
            // An animation that no family shapes still gets one 4 by 4 frame, so the library has
            // no gap in its numbering and no animation without frames from this path.
            if (!shaped) anim.frames.push_back(SolidFrame(4, 4, -2, -4, 30));
            source.sets[s.set].animations.push_back(anim);
        }
    }
    return source;
}

// Tile 0 is blank with an empty mask and tile 1 is filled with a full mask, which is what the 0
// and 1 from FlatLevelText refer to. Each mask is 32 words of 32 bits. Images and masks are pushed
// in the same order, and a family that appends its own tiles starts at number 2.
TilesetDescription ScenarioTileset(const ScenarioFamily& family) {
    TilesetDescription d;
    d.title = "objsim tiles";
    for (int i = 0; i < 256; ++i) d.palette[i][0] = d.palette[i][1] = d.palette[i][2] = static_cast<uint8_t>(i);
    d.tiles.push_back(Bytes(kTileImageSize, 0));
    d.tiles.push_back(Bytes(kTileImageSize, 11));
    d.masks.push_back(std::vector<uint32_t>(32, 0));
    d.masks.push_back(std::vector<uint32_t>(32, 0xFFFFFFFFu));
    if (family.tiles) family.tiles(&d);
    return d;
}

// --- Printing --------------------------------------------------------------------------------

// The sets of the library by their first animation, so that animations print as SET+n.
// The running scenario's family and the sets of its library.
const ScenarioFamily* running_family = nullptr;
// Must be filled before the World is made, because Build takes the library's contents from it.
// AnimName uses the same list, so the printed ranges match what was written to the library.
std::vector<SetSize> running_sets;

std::string AnimName(uint32_t anim) {
    for (const SetSize& s : running_sets) {
        // A set whose first animation is 0 is passed over, otherwise it would claim the low
        // numbers. For a set that starts at 120 with 5 animations, 123 prints as the set's name
        // and "+3", while 125 lies past its end and is tried against the next set.
        const uint32_t first = anim_set_first[s.set];
        if (first && anim >= first && anim < first + static_cast<uint32_t>(s.animations))
            return std::string(anim_set_names[s.set]) + "+" + std::to_string(anim - first);
    }
    return std::to_string(anim);
}

// A code with no row in the behaviour table prints as its number, so the output still shows the
// change.
std::string ProcName(Behaviour b) {
    const BehaviourEntry* e = FindBehaviour(static_cast<uint32_t>(b));
    return e ? e->name : std::to_string(static_cast<uint32_t>(b));
}

// The sound names the running family and the core family know; others print as numbers.
std::string SoundName(int32_t id) {
    // The running family comes first, so its name for a sound wins over the core's. The test of f
    // in the inner loop covers a running_family that is null.
    for (const ScenarioFamily* f : {running_family, &kCoreFamily})
        for (size_t i = 0; f && i < f->sound_count; ++i)
            if (f->sounds[i].id == id) return f->sounds[i].name;
    return std::to_string(id);
}

// Collects " name=value" pieces. Each begins with a space, so the result can follow straight after
// a heading such as "slot=5", and an empty result tells Run that nothing changed and no line is
// due.
class Line {
public:
    // Adds nothing when the values are equal and otherwise prints the second, the new one. The
    // value is widened to long long before printing, so a format passed in must take exactly one
    // long long.
    template <class T>
    void Num(const char* name, T a, T b, const char* fmt = "%lld") {
        if (a == b) return;
        char buf[64];
        snprintf(buf, sizeof buf, fmt, static_cast<long long>(b));
        text_ += std::string(" ") + name + "=" + buf;
    }
    // Makes no comparison, so callers test for a change themselves before they call it.
    void Text(const char* name, const std::string& value) { text_ += std::string(" ") + name + "=" + value; }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Positions in hex, the unsigned 32-bit word.
constexpr const char* kHex = "0x%llx";

// The object fields printed when they change, in record order.
std::string ObjectFields(const GameObject& a, const GameObject& b) {
    Line l;
    if (a.proc != b.proc) l.Text("proc", ProcName(b.proc));
    // The cast to unsigned keeps the hex at 32 bits: -1 prints as 0xffffffff, where widening the
    // signed value would give sixteen digits.
    l.Num("x", static_cast<uint32_t>(a.x), static_cast<uint32_t>(b.x), kHex);
    l.Num("y", static_cast<uint32_t>(a.y), static_cast<uint32_t>(b.y), kHex);
    l.Num("speed_x", a.speed_x, b.speed_x);
    l.Num("speed_y", a.speed_y, b.speed_y);
    l.Num("accel_x", a.accel_x, b.accel_x);
    l.Num("accel_y", a.accel_y, b.accel_y);
    l.Num("counter", a.counter, b.counter);
    l.Num("frame", a.frame, b.frame);
    l.Num("creator", static_cast<uint32_t>(a.creator), static_cast<uint32_t>(b.creator), kHex);
    if (a.anim != b.anim) l.Text("anim", AnimName(b.anim));
    l.Num("anim_set", a.anim_set, b.anim_set);
    if (a.kill_anim != b.kill_anim) l.Text("kill_anim", AnimName(b.kill_anim));
    l.Num("freeze", a.freeze, b.freeze);
    l.Num("light_type", a.light_type, b.light_type);
    l.Num("frame_index", a.frame_index, b.frame_index);
    l.Num("hit_mode", a.hit_mode, b.hit_mode);
    l.Num("energy", a.energy, b.energy);
    l.Num("light_intensity", a.light_intensity, b.light_intensity);
    l.Num("kind", a.kind, b.kind, "0x%02llx");
    l.Num("state", a.state, b.state);
    l.Num("points", a.points, b.points);
    l.Num("type", a.type, b.type);
    l.Num("direction", a.direction, b.direction);
    l.Num("hit_flash", a.hit_flash, b.hit_flash);
    l.Num("saved_state", a.saved_state, b.saved_state);
    l.Num("strength", a.strength, b.strength);
    l.Num("special", a.special, b.special);
    // The eleven aux fields are walked as an array from aux1 on, so they must stay next to each
    // other in GameObject, in the order of the names in kAux.
    const int32_t* aux_a = &a.aux1;
    const int32_t* aux_b = &b.aux1;
    static const char* const kAux[] = {"aux1", "aux2", "aux3", "aux4",  "aux5", "aux6",
                                       "aux7", "aux8", "aux9", "aux10", "aux11"};
    for (int i = 0; i < 11; ++i) l.Num(kAux[i], aux_a[i], aux_b[i]);
    l.Num("sound_channel", a.sound_channel, b.sound_channel);
    l.Num("shot_lifetime", a.shot_lifetime, b.shot_lifetime);
    return l.str();
}

// The player fields objects touch, printed when they change.
std::string PlayerFields(const Player& a, const Player& b) {
    Line l;
    l.Num("restart_x", static_cast<uint32_t>(a.restart_x), static_cast<uint32_t>(b.restart_x), kHex);
    l.Num("restart_y", static_cast<uint32_t>(a.restart_y), static_cast<uint32_t>(b.restart_y), kHex);
    l.Num("x", static_cast<uint32_t>(a.x), static_cast<uint32_t>(b.x), kHex);
    l.Num("y", static_cast<uint32_t>(a.y), static_cast<uint32_t>(b.y), kHex);
    l.Num("speed_x", a.speed_x, b.speed_x);
    l.Num("speed_y", a.speed_y, b.speed_y);
    l.Num("accel_x", a.accel_x, b.accel_x);
    l.Num("accel_y", a.accel_y, b.accel_y);
    l.Num("freeze", a.freeze, b.freeze);
    l.Num("energy", a.energy, b.energy);
    l.Num("direction", a.direction, b.direction);
    l.Num("dash", a.dash, b.dash);
    l.Num("carrier", a.carrier, b.carrier);
    l.Num("held_by", a.held_by, b.held_by);
    l.Num("double_jumped", a.double_jumped, b.double_jumped);
    l.Num("stomp_phase", a.stomp_phase, b.stomp_phase);
    l.Num("launched_by", a.launched_by, b.launched_by);
    l.Num("launched_at", a.launched_at, b.launched_at);
    l.Num("warp_request", a.warp_request, b.warp_request);
    l.Num("warp_target_x", a.warp_target_x, b.warp_target_x);
    l.Num("warp_target_y", a.warp_target_y, b.warp_target_y);
    l.Num("warp_choice", a.warp_choice, b.warp_choice);
    l.Num("idle_ticks", a.idle_ticks, b.idle_ticks);
    l.Num("fire_ticks", a.fire_ticks, b.fire_ticks);
    l.Num("weapon", a.weapon, b.weapon);
    l.Num("input_lock", a.input_lock, b.input_lock);
    l.Num("rider", a.rider, b.rider);
    l.Num("lives", a.lives, b.lives);
    l.Num("hurt", a.hurt, b.hurt);
    l.Num("invulnerable", a.invulnerable, b.invulnerable);
    l.Num("score", a.score, b.score);
    l.Num("food", a.food, b.food);
    l.Num("gems_life_level", a.gems_life_level, b.gems_life_level);
    l.Num("shield", a.shield, b.shield);
    l.Num("shield_ticks", a.shield_ticks, b.shield_ticks);
    l.Num("form", a.form, b.form);
    l.Num("character", a.character, b.character);
    l.Num("morph_ticks", a.morph_ticks, b.morph_ticks);
    l.Num("platform", a.platform, b.platform);
    l.Num("platform_kind", a.platform_kind, b.platform_kind);
    l.Num("touched_object", a.touched_object, b.touched_object);
    l.Num("sugar_rush", a.sugar_rush, b.sugar_rush);
    l.Num("camera_shake", a.camera_shake, b.camera_shake);
    l.Num("camera_pan", a.camera_pan, b.camera_pan);
    l.Num("finished_ticks", a.finished_ticks, b.finished_ticks);
    l.Num("boss", a.boss, b.boss);
    l.Num("carried_flag", a.carried_flag, b.carried_flag);
    // The name is built in a temporary string that lives until the call to Num has ended, which is
    // long enough because Num copies the text.
    for (int i = 0; i < 5; ++i) l.Num(("pickup_counts[" + std::to_string(i) + "]").c_str(), a.pickup_counts[i], b.pickup_counts[i]);
    for (int i = 0; i < 10; ++i) l.Num(("ammo[" + std::to_string(i) + "]").c_str(), a.ammo[i], b.ammo[i]);
    for (int i = 0; i < 10; ++i) l.Num(("powered[" + std::to_string(i) + "]").c_str(), a.powered[i], b.powered[i]);
    return l.str();
}

// --- The run ---------------------------------------------------------------------------------

struct RunState {
    FILE* out = nullptr;
    int tick = 0;
    bool sprites = false;
    // Gathered in each tick whether or not they are wanted; the sprites flag only decides if Run
    // prints them.
    std::vector<std::string> sprite_lines;
    // Objects spawned this tick, as their maker left them at the end of its step.
    std::vector<std::pair<int, GameObject>> spawned;
    // The procedure of each slot as BeforeStep last saw it, indexed by slot. AfterStep compares
    // against it to find slots that were empty.
    std::vector<Behaviour> procs;
    // The procedure each wrapped behaviour row ran before the wrapper went in.
    std::vector<BehaviourProc> wrapped;
    std::vector<BehaviourProc> saved_stand_ins;
};
// Null outside a run. The log and queue callbacks test it; the tracing functions do not, so they
// may only be called while it is set.
RunState* run = nullptr;

void PrintLogLine(const char* line) {
    if (run) fprintf(run->out, "t=%d log %s\n", run->tick, line);
}

// Stands in for the sender of network actions: the bytes are printed in hex and go nowhere else.
void PrintQueued(bool, int32_t, const uint8_t* action, uint32_t size) {
    if (run) fprintf(run->out, "t=%d queued %s\n", run->tick, HexBytes(action, size).c_str());
}

// The result is a row of the behaviour table, which is also the index into run->wrapped, or -1 for
// a code that has no row.
int RowOf(Behaviour code) {
    for (size_t i = 0; i < BehaviourCount(); ++i)
        if (BehaviourAt(i).code == code) return static_cast<int>(i);
    return -1;
}

// Notes the live slots before a step that may spawn...
void BeforeStep() {
    run->procs.resize(object_capacity);
    for (int s = 0; s < object_capacity; ++s) run->procs[s] = objects[s].proc;
}
// ...and keeps each object the step spawned as the step leaves it.
void AfterStep() {
    // Slot 0 is left out here and in Run's comparison. A slot counts as spawned when it was empty
    // before the step and is in use after it. The object is copied because a later behaviour in
    // the same tick may change or free it.
    for (int s = 1; s < object_capacity; ++s)
        if (run->procs[s] == Behaviour::None && objects[s].proc != Behaviour::None)
            run->spawned.push_back({s, objects[s]});
}

// Runs a behaviour, noting what it spawns and the sprite-list entries it
// added, one per view.
void TracedBehaviour(int slot) {
    // The row is looked up before the step, since the behaviour may change the object's procedure
    // or free the slot while it runs.
    const int row = RowOf(objects[slot].proc);
    if (row < 0 || !run->wrapped[row]) return;
    // Entries from this index on were added by this behaviour. If the count goes from 12 to 14,
    // entries 12 and 13 give the two sprite lines.
    const int32_t before = sprite_count;
    BeforeStep();
    run->wrapped[row](slot);
    AfterStep();
    for (int32_t i = before; i < sprite_count; ++i)
        run->sprite_lines.push_back("t=" + std::to_string(run->tick) + " sprite slot=" + std::to_string(slot) +
                                    " frame=" + std::to_string(sprite_list[i].frame));
}

// Every built behaviour (and the scenarios' stand-ins) goes through TracedBehaviour.
void WrapBehaviours() {
    const size_t n = BehaviourCount();
    run->wrapped.assign(n, nullptr);
    run->saved_stand_ins.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        const BehaviourEntry& e = BehaviourAt(i);
        const BehaviourProc stand_in = SetBehaviourProc(e.code, TracedBehaviour);
        run->saved_stand_ins[i] = stand_in;
        run->wrapped[i] = stand_in ? stand_in : e.proc;
    }
}
void UnwrapBehaviours() {
    for (size_t i = 0; i < run->saved_stand_ins.size(); ++i)
        SetBehaviourProc(BehaviourAt(i).code, run->saved_stand_ins[i]);
}

// The level, its library and the game state a scenario runs in, written to a
// scratch folder and loaded as the game loads them; everything put back after.
class World {
public:
    // The globals are saved before Build changes them. A failed Build only leaves ok_ false and
    // the constructor still finishes, so the destructor runs and restores them in that case too.
    World(const SimLevelOptions& options, const ScenarioFamily& family, const Scenario& scenario, FILE* err)
        : err_(err), family_(family) {
        saved_library_name_ = anim_library_name;
        saved_sound_enabled_ = sound_enabled;
        saved_state_ = level_state;
        saved_target_ = render_target;
        saved_sink_ = net_action_sink;
        saved_mode_ = game_mode;
        saved_connection_ = MultiplayerConnection;
        saved_game_players_ = game_player_count;
        saved_local_players_ = local_player_count;
        saved_server_ = is_server;
        saved_client_ = is_client;
        saved_low_detail_ = low_detail_option;
        saved_frames_drawn_ = frames_drawn;
        saved_viewport_width_ = viewport_width;
        saved_viewport_height_ = viewport_height;
        ok_ = Build(options, scenario);
    }
    ~World() {
        if (stand_ins_in_)
            for (size_t i = 0; i < family_.stand_in_count; ++i)
                SetBehaviourProc(family_.stand_ins[i].code, saved_stand_ins_[i]);
        CloseAnimationLibrary();
        ResetGameResources();
        event_map = {};
        for (int i = 0; i < 8; ++i) layer_rows[i] = nullptr;
        tile_groups = nullptr;
        tile_groups_size = 0;
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        memset(players, 0, sizeof players);
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        memset(sound_channels, 0, sizeof sound_channels);
        ClearParticles();
        game_ticks = 0;
        // This name points into library_path_, which dies with the World, so the old pointer must
        // come back here.
        anim_library_name = saved_library_name_;
        sound_enabled = saved_sound_enabled_;
        level_state = saved_state_;
        render_target = saved_target_;
        net_action_sink = saved_sink_;
        game_mode = saved_mode_;
        MultiplayerConnection = saved_connection_;
        game_player_count = saved_game_players_;
        local_player_count = saved_local_players_;
        is_server = saved_server_;
        is_client = saved_client_;
        low_detail_option = saved_low_detail_;
        frames_drawn = saved_frames_drawn_;
        viewport_width = saved_viewport_width_;
        viewport_height = saved_viewport_height_;
        // The error code form is used so that a file system error while deleting is ignored and
        // not thrown out of a destructor. The folder is empty when none was made, and then nothing
        // is deleted.
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    // A copy would restore the globals and delete the folder a second time.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool ok() const { return ok_; }

private:
    // Returns false in each case, so a step can report and stop in one expression, as Write and
    // Build do.
    bool Fail(const std::string& what) {
        fprintf(err_, "objsim: %s\n", what.c_str());
        return false;
    }
    bool Write(const char* name, const Bytes& bytes) {
        std::string error;
        return WriteFileBytes((folder_ / name).string(), bytes, &error) || Fail(error);
    }

    bool Build(const SimLevelOptions& o, const Scenario& scenario) {
        std::error_code ec;
        // mkdtemp replaces the six X characters in place, so it needs this writable string, and
        // the finished name is read back from it.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "objsim-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return Fail("cannot make a scratch folder");
        folder_ = pattern;

        std::string error;
        Bytes tiles, level, library;
        LevelDescription description;
        // A scenario with its own level function supplies the whole text, and its events and
        // wall_and_pit fields are then not used.
        const std::string level_text =
            scenario.level ? scenario.level() : FlatLevelText(scenario.events, scenario.wall_and_pit);
        // The steps are joined so that the first to fail ends the chain, which leaves its message
        // in error for Fail.
        if (!BuildTilesetFile(ScenarioTileset(family_), &tiles, &error) ||
            !ParseLevelDescription(level_text, &description, &error) || !BuildLevelFile(description, &level, &error) ||
            !BuildAnimationLibrary(ScenarioLibrary(family_, running_sets), &library, &error))
            return Fail(error);
        if (!Write("Scenario.w7t", tiles) || !Write("Scenario.w7l", level) || !Write(kAnimLibraryName, library))
            return false;

        // The library is read set by set as the level set-up asks for them; no samples.
        library_path_ = (folder_ / kAnimLibraryName).string();
        anim_library_name = library_path_.c_str();
        // Off during loading so that no samples are read; it is turned on again near the end of
        // Build.
        sound_enabled = 0;
        AcceptAnimationLibrary(library.data(), library.size());
        CloseAnimationLibrary();
        ResetGameResources();

        // The game as the menus leave it, and the type table as start-up builds it.
        game_mode = o.mode;
        // A server or a client run both count as connected; only SimNet::None gives 0.
        MultiplayerConnection = o.net == SimNet::None ? 0 : 1;
        is_server = o.net == SimNet::Server;
        is_client = o.net == SimNet::Client;
        level_state.difficulty = o.difficulty;
        game_player_count = local_player_count = 1;
        low_detail_option = 0;
        frames_drawn = 0; // blinking objects show on the same ticks in every run
        memset(players, 0, sizeof players);
        // Player 0 is the one active, local player, matching the counts of 1 set above. The array
        // is cleared first so nothing carries over from an earlier run.
        players[0].active = 1;
        players[0].local = 1;
        players[0].form = anim_set::PELL;
        // Cleared before the two init calls fill it, so entries they do not set are zero. Spawn
        // lines are compared against this table.
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        InitShotTypes();
        InitObjectTypes();

        char name[kLevelNameBufferSize] = {};
        snprintf(name, sizeof name, "%s", (folder_ / "Scenario.w7l").string().c_str());
        if (const int code = LoadLevel(name)) return Fail(std::string("cannot load the level: ") + LevelLoadErrorText(code));
        snprintf(name, sizeof name, "%s", (folder_ / "Scenario.w7t").string().c_str());
        if (const int code = LoadTileset(name))
            return Fail(std::string("cannot load the tileset: ") + LevelLoadErrorText(code));
        SetupLevelObjects();
        // Done after the object set-up so that its result is replaced. A scenario that wants water
        // can set it in prepare, which runs later.
        level_state.water_level = level_state.water_target = NO_WATER;

        saved_stand_ins_.resize(family_.stand_in_count);
        for (size_t i = 0; i < family_.stand_in_count; ++i)
            saved_stand_ins_[i] = SetBehaviourProc(family_.stand_ins[i].code, family_.stand_ins[i].proc);
        stand_ins_in_ = true;
        // Sounds take channels (the run reads and clears them every tick); nothing is played.
        sound_enabled = 1;
        memset(sound_channels, 0, sizeof sound_channels);
        ClearParticles();
        // One view of the whole frame, whatever layout an earlier run left.
        render_target.wSrc = viewport_width = 640;
        render_target.hSrc = viewport_height = 480;
        // Runs last, so it sees the loaded level and nothing in Build overwrites what it changes.
        // It may be null, unlike poke and act.
        if (scenario.prepare) scenario.prepare();
        return true;
    }

    FILE* err_;
    const ScenarioFamily& family_;
    bool ok_ = false;
    bool stand_ins_in_ = false;
    std::filesystem::path folder_;
    std::string library_path_;
    std::vector<BehaviourProc> saved_stand_ins_;
    const char* saved_library_name_;
    uint8_t saved_sound_enabled_, saved_low_detail_;
    LevelState saved_state_;
    RenderTarget saved_target_;
    NetActionSink saved_sink_;
    int32_t saved_frames_drawn_, saved_viewport_width_, saved_viewport_height_;
    int32_t saved_mode_, saved_connection_, saved_game_players_, saved_local_players_, saved_server_, saved_client_;
};

// A copy of the main layer, row by row, so that column c of row r is at r * kWidth + c. Only the
// kWidth by kHeight area is watched; changes beyond it in a larger level are not printed.
std::vector<uint32_t> Tiles() {
    std::vector<uint32_t> t(kWidth * kHeight);
    for (uint32_t r = 0; r < kHeight; ++r)
        for (uint32_t c = 0; c < kWidth; ++c) t[r * kWidth + c] = MainLayerTileAt(c, r);
    return t;
}
// Uses the same layout as Tiles. Cells outside the level's event map stay 0, so a smaller level is
// not read past its edges.
std::vector<uint32_t> Events() {
    std::vector<uint32_t> e(kWidth * kHeight, 0);
    for (uint32_t r = 0; r < kHeight && r < static_cast<uint32_t>(event_map.height); ++r)
        for (uint32_t c = 0; c < kWidth && c < static_cast<uint32_t>(event_map.width); ++c)
            e[r * kWidth + c] = event_map.rows[r][c];
    return e;
}

// Plays the ticks. Each one takes a snapshot of the game, runs the scenario's act and one object
// pass, then prints the differences in a fixed order: objects, players, tiles, events, sounds,
// particles, sprites and the family's own lines.
void Run(const Scenario& sc, FILE* out) {
    std::vector<GameObject> before(object_capacity);
    std::vector<Particle> particles_before(kParticleCount);
    Player players_before[kMaxPlayers];
    // Ticks count from 1, because 0 marks what was logged during set-up.
    for (int t = 1; t <= sc.ticks; ++t) {
        run->tick = t;
        game_ticks = t;
        // Comes before the snapshot, so what poke changes is not itself printed, only what follows
        // from it. Changes made by act come after the snapshot and do show.
        sc.poke(t);

        memcpy(before.data(), objects, sizeof(GameObject) * object_capacity);
        memcpy(players_before, players, sizeof players);
        memcpy(particles_before.data(), particles, sizeof particles);
        const std::vector<uint32_t> tiles_before = Tiles(), events_before = Events();
        // A looping sound keeps its channel while its owner refreshes it every tick.
        for (SoundChannel& c : sound_channels)
            if (c.channel_state == kChannelLooping) c.channel_state = kChannelLoopStale;
        run->sprite_lines.clear();

        // One drawn tick of the object pass, seeded as the game loop seeds it.
        SeedRandom(static_cast<uint32_t>(t));
        more_ticks_left = 0;
        // Empties the list for this tick, so that it holds only the entries of one pass.
        ClearSpriteList();
        run->spawned.clear();
        // This pair of calls around act records objects the scenario itself spawns, in the same
        // way as TracedBehaviour does for the behaviours.
        BeforeStep();
        sc.act(t);
        AfterStep();
        UpdateAllObjects();

        for (int s = 1; s < object_capacity; ++s) {
            const GameObject &a = before[s], &b = objects[s];
            const bool was = a.proc != Behaviour::None, is = b.proc != Behaviour::None;
            const GameObject* made = nullptr;
            for (const auto& [slot, record] : run->spawned)
                if (slot == s) made = &record; // the last spawn into the slot
            // Example: slot 7 is freed by one behaviour and filled by another. The output is "free
            // slot=7", then "spawn slot=7" with its fields, and a further "free slot=7" if the new
            // object is gone by the end of the tick.
            if (made) {
                // A slot freed and taken again in one tick shows both.
                if (was) fprintf(out, "t=%d free slot=%d\n", t, s);
                fprintf(out, "t=%d spawn slot=%d type=%d%s\n", t, s, made->type,
                        ObjectFields(ObjectTypeTable[made->type], *made).c_str());
                if (!is) fprintf(out, "t=%d free slot=%d\n", t, s);
            }
            // A new object is compared with the copy taken at its spawn, so the line below shows
            // only what changed after that and repeats nothing from the spawn line.
            const GameObject& from = made ? *made : a;
            if (!made && !was && is) {
                // Spawned outside a behaviour (the pre-update's contacts): as the tick leaves it.
                fprintf(out, "t=%d spawn slot=%d type=%d%s\n", t, s, b.type,
                        ObjectFields(ObjectTypeTable[b.type], b).c_str());
            } else if (!made && was && !is) {
                fprintf(out, "t=%d free slot=%d\n", t, s);
            } else if (is && (made || was)) {
                const std::string f = ObjectFields(from, b);
                if (!f.empty()) fprintf(out, "t=%d slot=%d%s\n", t, s, f.c_str());
            }
        }
        for (int p = 0; p < kMaxPlayers; ++p) {
            const std::string f = PlayerFields(players_before[p], players[p]);
            if (!f.empty()) fprintf(out, "t=%d p%d%s\n", t, p, f.c_str());
        }
        const std::vector<uint32_t> tiles_after = Tiles(), events_after = Events();
        // Turns the index back into a place: the remainder is the column and the quotient the row.
        // With a width of 64, index 130 would print as 2,2.
        for (uint32_t i = 0; i < tiles_after.size(); ++i)
            if (tiles_before[i] != tiles_after[i])
                fprintf(out, "t=%d tile %u,%u=%u\n", t, i % kWidth, i / kWidth, tiles_after[i]);
        for (uint32_t i = 0; i < events_after.size(); ++i)
            if (events_before[i] != events_after[i])
                fprintf(out, "t=%d event %u,%u=0x%x\n", t, i % kWidth, i / kWidth, events_after[i]);
        // Each sound started this tick, in channel order, which is call order
        // since one-shot sounds give their channel back at once; nothing plays.
        for (SoundChannel& c : sound_channels) {
            // A loop is printed once, when it starts. On later ticks it is marked stale before the
            // pass; if its owner refreshes it, it is looping again here, and if not, the channel
            // is cleared without a line.
            switch (c.channel_state) {
            case kChannelFree:
            case kChannelLooping: break;
            case kChannelStartLoop:
                fprintf(out, "t=%d sound %s vol=%d\n", t, SoundName(c.sound).c_str(), c.volume);
                c.channel_state = kChannelLooping;
                break;
            case kChannelLoopStale: c = SoundChannel{}; break;
            default:
                // The remaining states are treated as one-shot sounds. The channel is emptied
                // after printing so that the same sound is not reported again next tick.
                fprintf(out, "t=%d sound %s vol=%d\n", t, SoundName(c.sound).c_str(), c.volume);
                c = SoundChannel{};
                break;
            }
        }
        // Only a place that was free before the tick and is taken after it gives a line, so a
        // particle that moves or fades prints nothing more.
        for (int i = 0; i < kParticleCount; ++i)
            if (particles_before[i].type == kParticleFree && particles[i].type != kParticleFree)
                fprintf(out, "t=%d particle kind=%d x=0x%x y=0x%x\n", t, particles[i].type,
                        static_cast<uint32_t>(particles[i].x), static_cast<uint32_t>(particles[i].y));
        if (run->sprites)
            for (const std::string& line : run->sprite_lines) fprintf(out, "%s\n", line.c_str());
        if (running_family->print) running_family->print(t, out);
    }
    memset(sound_channels, 0, sizeof sound_channels);
}

// The list comes from the families' tables, so a scenario added to one of them appears here by
// itself.
void Usage(FILE* err) {
    fprintf(err,
            "usage: objsim <scenario> [--mode m] [--net server|client] [--difficulty d] [--sprites]\nscenarios:\n");
    for (const ScenarioFamily* f : kFamilies)
        for (size_t i = 0; i < f->scenario_count; ++i)
            fprintf(err, "  %-14s %s\n", f->scenarios[i].name, f->scenarios[i].summary);
}

} // namespace
} // namespace objsim

// Returns 0 after a run, 1 when the level could not be built or loaded, and 2 for a bad command
// line. The arguments are checked before a global is touched, so an error there needs no cleaning
// up.
int RunObjSim(int argc, const char* const* argv, FILE* out, FILE* err) {
    using namespace objsim;
    if (argc < 2) {
        Usage(err);
        return 2;
    }
    const Chosen chosen = FindScenario(argv[1]);
    const Scenario* scenario = chosen.scenario;
    if (!scenario) {
        fprintf(err, "objsim: unknown scenario '%s'\n", argv[1]);
        Usage(err);
        return 2;
    }
    // Options start after the program name and the scenario name.
    Args args(argv + 2, argv + argc);
    SimLevelOptions options;
    options.level = "-"; // a scenario builds its own level
    bool sprites = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sprites") {
            sprites = true;
            continue;
        }
        bool taken = false;
        std::string error;
        // --players and --anims belong to pell2-sim's levels: a scenario has its own.
        if (args[i] == "--players" || args[i] == "--anims") {
            fprintf(err, "objsim: %s is not an objsim option\n", args[i].c_str());
            return 2;
        }
        // Gets the address of i so that an option with a value can step past that value. A false
        // result is a bad option; a true one with taken still false means the argument was not
        // recognised, which is refused below.
        if (!ParseSimLevelOption(args, &i, &options, &taken, &error)) {
            fprintf(err, "objsim: %s\n", error.c_str());
            return 2;
        }
        if (!taken) {
            fprintf(err, "objsim: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }

    // A pool that already exists, as when a test calls this in-process, is used and left alone.
    // Only a pool made here is destroyed at the end.
    const bool own_pool = !memPoolExists();
    if (own_pool) CreateMemoryPool();
    RunState state;
    state.out = out;
    state.sprites = sprites;
    run = &state;
    int code = 0;
    // What the level set-up logs comes out as tick 0.
    SetSpyLineSink(PrintLogLine);
    {
        // Both globals are set before the World because Build reads running_sets. The World sits
        // in its own block so that its destructor runs while the memory pool still exists.
        running_family = chosen.family;
        running_sets = LibrarySets(*chosen.family);
        World world(options, *chosen.family, *scenario, err);
        if (!world.ok()) {
            code = 1;
        } else {
            net_action_sink = PrintQueued;
            WrapBehaviours();
            Run(*scenario, out);
            UnwrapBehaviours();
        }
        // Removed inside the block, before the World is destroyed, so lines logged while it is
        // taken down do not reach the output.
        SetSpyLineSink(nullptr);
    }
    // The state is a local variable, so the pointer must not outlive this call.
    run = nullptr;
    running_family = nullptr;
    running_sets.clear();
    if (own_pool) DestroyMemoryPool();
    return code;
}
