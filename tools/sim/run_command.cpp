// pell2-sim run: a level played headless by the game loop. The clock reads 0
// at the loop's start and in its first pass and one more in every later pass,
// so each pass runs one tick; drawn ticks draw into a memory frame, sounds go
// to a recording sound layer and queued net actions are printed.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/game_init.h"
#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/player_input.h"
#include "game/sound_channels.h"
#include "game/weapons.h"
#include "host/host.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/game_fakes.h"
#include "tools/sha256.h"
#include "tools/sim/sim.h"
#include "tools/sim/sim_fields.h"

namespace {

// Without --ticks a run ends after this many ticks (100 s of play), so that
// a level that never ends does not keep the program going.
constexpr long kDefaultTicks = 7000;

struct SoundRequest {
    long tick;
    int32_t sound;
    int32_t dx, dy; // pixels from the first local player
};

// Keys of an --input line, one bit each.
enum InputKey : uint32_t {
    kKeyLeft = 1, kKeyRight = 2, kKeyUp = 4, kKeyDown = 8,
    kKeyFire = 16, kKeyJump = 32, kKeyRun = 64, kKeyChange = 128,
};

// "from-to player keys": the player holds the keys from tick from to tick to.
struct InputLine {
    long from, to;
    int player;
    uint32_t keys;
};

struct RunOptions {
    SimLevelOptions level;
    std::string data;
    long ticks = kDefaultTicks;
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::string> watch;
    std::vector<SoundRequest> sounds;
    bool trace_sound = false;
    long stall_ticks = 0;
    long stall_pass = 0;
    bool hash = false;
    // Input macros: record the run, or play a recorded one (its level unless one is named).
    bool record = false;
    std::string play;
    long hash_at = -1;
    bool hash_gameplay = false;
    long trace_anim = -1; // the player whose animation changes are printed
    bool trace_net = false;
    bool trace_fire = false;
    std::vector<InputLine> inputs;
    // Drawing: the frame size, "" (views not drawn), "frame" or "record", and the tick to write.
    int32_t width = 640, height = 480;
    std::string draw;
    long shot_tick = -1;
    std::string shot_file;
};

bool ParseLong(const std::string& text, long low, long high, long* out) {
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < low || v > high) return false;
    *out = v;
    return true;
}

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// One "from-to player keys" line; a single tick may stand for from-to.
bool ParseInputLine(const std::string& text, InputLine* line, std::string* error) {
    std::vector<std::string> words;
    for (const std::string& w : SplitOn(text, ' '))
        for (const std::string& part : SplitOn(w, '+'))
            if (!part.empty()) words.push_back(part);
    const auto bad = [&](const std::string& why) {
        *error = "--input: " + why + " in '" + text + "' (lines are \"from-to player keys\")";
        return false;
    };
    if (words.size() < 2) return bad("too few words");
    const size_t dash = words[0].find('-');
    const std::string from = words[0].substr(0, dash);
    const std::string to = dash == std::string::npos ? from : words[0].substr(dash + 1);
    long player = 0;
    if (!ParseLong(from, 1, 10000000, &line->from) || !ParseLong(to, 1, 10000000, &line->to) || line->to < line->from)
        return bad("ticks from 1, from-to with from at most to");
    if (!ParseLong(words[1], 0, 31, &player)) return bad("a player 0 to 31");
    line->player = static_cast<int>(player);
    line->keys = 0;
    static const struct {
        const char* name;
        uint32_t key;
    } kKeys[] = {{"L", kKeyLeft},  {"R", kKeyRight}, {"U", kKeyUp},   {"D", kKeyDown},
                 {"fire", kKeyFire}, {"jump", kKeyJump}, {"run", kKeyRun}, {"change", kKeyChange}};
    for (size_t i = 2; i < words.size(); ++i) {
        uint32_t key = 0;
        for (const auto& k : kKeys)
            if (strcasecmp(words[i].c_str(), k.name) == 0) key = k.key;
        if (!key) return bad("an unknown key '" + words[i] + "'");
        line->keys |= key;
    }
    return true;
}

// An existing file is read line by line ('#' starts a comment); anything else
// is taken as lines apart by ';'.
bool ParseInputOption(const std::string& value, std::vector<InputLine>* out, std::string* error) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (std::filesystem::is_regular_file(value, ec)) {
        std::ifstream file(value);
        if (!file) {
            *error = "--input: cannot read '" + value + "'";
            return false;
        }
        for (std::string line; std::getline(file, line);) lines.push_back(line.substr(0, line.find('#')));
    } else {
        lines = SplitOn(value, ';');
    }
    for (std::string& line : lines) {
        for (char& c : line)
            if (c == '\t' || c == '\r') c = ' ';
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        InputLine parsed{};
        if (!ParseInputLine(line, &parsed, error)) return false;
        out->push_back(parsed);
    }
    return true;
}

bool ParseRunOptions(const Args& args, RunOptions* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        bool taken = false;
        if (!ParseSimLevelOption(args, &i, &o->level, &taken, error)) return false;
        if (taken) continue;
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--trace-sound") {
            o->trace_sound = true;
        } else if (a == "--trace-net") {
            o->trace_net = true;
        } else if (a == "--trace-fire") {
            o->trace_fire = true;
        } else if (a == "--hash") {
            o->hash = true;
        } else if (a == "--record") {
            o->record = true;
        } else if (a == "--hash-gameplay") {
            o->hash_gameplay = true;
        } else if (a == "--play") {
            const std::string* v = value();
            if (!v) return false;
            o->play = *v;
        } else if (a == "--hash-at") {
            const std::string* v = value();
            if (!v) return false;
            if (!ParseLong(*v, 0, 10000000, &o->hash_at)) {
                *error = "--hash-at takes a tick, not '" + *v + "'";
                return false;
            }
        } else if (a == "--data") {
            const std::string* v = value();
            if (!v) return false;
            o->data = *v;
        } else if (a == "--ticks") {
            const std::string* v = value();
            if (!v) return false;
            if (!ParseLong(*v, 0, 10000000, &o->ticks)) {
                *error = "--ticks takes a count of ticks, not '" + *v + "'";
                return false;
            }
        } else if (a == "--set") {
            const std::string* v = value();
            if (!v) return false;
            for (const std::string& item : SplitOn(*v, ',')) {
                const size_t eq = item.find('=');
                if (eq == std::string::npos || eq == 0) {
                    *error = "--set takes name=value items, not '" + item + "'";
                    return false;
                }
                o->sets.push_back({item.substr(0, eq), item.substr(eq + 1)});
            }
        } else if (a == "--watch") {
            const std::string* v = value();
            if (!v) return false;
            for (const std::string& name : SplitOn(*v, ',')) o->watch.push_back(name);
        } else if (a == "--input") {
            const std::string* v = value();
            if (!v) return false;
            if (!ParseInputOption(*v, &o->inputs, error)) return false;
        } else if (a == "--play-sound") {
            const std::string* v = value();
            if (!v) return false;
            const std::vector<std::string> parts = SplitOn(*v, ':');
            SoundRequest r{};
            long id = 0, dx = 0, dy = 0;
            if (parts.size() != 4 || !ParseLong(parts[0], 1, 10000000, &r.tick) ||
                !ParseLong(parts[1], 0, static_cast<long>(kSoundIdCount) - 1, &id) ||
                !ParseLong(parts[2], -30000, 30000, &dx) || !ParseLong(parts[3], -30000, 30000, &dy)) {
                *error = "--play-sound takes tick:sound:dx:dy (tick from 1, sound 0.." +
                         std::to_string(kSoundIdCount - 1) + ", offsets in pixels), not '" + *v + "'";
                return false;
            }
            r.sound = static_cast<int32_t>(id);
            r.dx = static_cast<int32_t>(dx);
            r.dy = static_cast<int32_t>(dy);
            o->sounds.push_back(r);
        } else if (a == "--trace-anim") {
            const std::string* v = value();
            if (!v) return false;
            if (v->size() < 2 || (*v)[0] != 'p' || !ParseLong(v->substr(1), 0, 31, &o->trace_anim)) {
                *error = "--trace-anim takes a player p0..p31, not '" + *v + "'";
                return false;
            }
        } else if (a == "--stall") {
            const std::string* v = value();
            if (!v) return false;
            const std::vector<std::string> parts = SplitOn(*v, '@');
            if (parts.size() != 2 || !ParseLong(parts[0], 0, 100000, &o->stall_ticks) ||
                !ParseLong(parts[1], 2, 10000000, &o->stall_pass)) {
                *error = "--stall takes N@P: pass P (from 2) reads the clock N ticks after pass P - 1, not '" + *v + "'";
                return false;
            }
        } else if (a == "--size") {
            const std::string* v = value();
            if (!v) return false;
            const std::vector<std::string> parts = SplitOn(*v, 'x');
            long w = 0, h = 0;
            if (parts.size() != 2 || !ParseLong(parts[0], 64, 1280, &w) || !ParseLong(parts[1], 48, 1024, &h) ||
                (w & 1) || (h & 1)) {
                *error = "--size takes WxH, even numbers from 64x48 to 1280x1024, not '" + *v + "'";
                return false;
            }
            o->width = static_cast<int32_t>(w);
            o->height = static_cast<int32_t>(h);
        } else if (a == "--draw") {
            const std::string* v = value();
            if (!v) return false;
            if (*v != "frame" && *v != "record") {
                *error = "--draw takes frame or record, not '" + *v + "'";
                return false;
            }
            o->draw = *v;
        } else if (a == "--shot") {
            const std::string* v = value();
            if (!v) return false;
            if (!ParseLong(*v, 1, 10000000, &o->shot_tick)) {
                *error = "--shot takes a tick from 1 and a file name, not '" + *v + "'";
                return false;
            }
            const std::string* file = value();
            if (!file) return false;
            o->shot_file = *file;
            if (o->draw.empty()) o->draw = "frame";
        } else {
            *error = "unexpected argument '" + a + "'";
            return false;
        }
    }
    if (o->level.level.empty() && o->play.empty()) {
        *error = "no level named";
        return false;
    }
    if (o->record && !o->play.empty()) {
        *error = "--record and --play do not go together";
        return false;
    }
    return true;
}

// The folder the build writes the demo data set to: the program's own, or
// the installed game's data folder.
std::string ProgramFolder() {
    if (HostInstalledLayout()) return HostDataFolder();
    char program[4096];
    if (HostGetModuleFileName(program, sizeof program) == 0) return ".";
    return std::filesystem::path(program).parent_path().string();
}

// --- The run's state, for the loop's observers ----------------------------------------------

struct RunState {
    const RunOptions* options = nullptr;
    FILE* out = nullptr;
    FakeGameClock* clock = nullptr;
    long pass = 0;
    // The folder pell2-sim was started in: macros are written there.
    std::filesystem::path start_folder;
    std::vector<SimField> watched;
    // What --trace-anim printed last: animation, frame index, locked.
    int32_t anim_shown[3] = {-1, -1, -1};
    void (*process_player_input)(int player) = nullptr;
    // The keys the --input lines hold down, and the tick they were last set for.
    uint8_t keys_held[kKeyCodes] = {};
    long keys_tick = -1;
};
RunState* run = nullptr;

std::string StateHash(bool gameplay);
// The action of the binding set each --input key holds down.
constexpr struct {
    uint32_t key;
    int action;
} kKeyActions[] = {{kKeyLeft, kActionLeft}, {kKeyRight, kActionRight}, {kKeyUp, kActionUp},
                   {kKeyDown, kActionDown}, {kKeyFire, kActionFire}, {kKeyJump, kActionJump},
                   {kKeyRun, kActionRun},   {kKeyChange, kActionWeapon}};

// The keyboard set (1 or 2) the player's device word gives it, 0 for none.
int KeyboardSetOf(int player) {
    const int32_t index = players[player].local - 1;
    if (index < 0 || index >= kInputRecords) return 0;
    const int32_t device = input_records[index].device;
    return device == 0 || device == 1 ? device + 1 : 0;
}

// Why the --input lines cannot be played in this run, or "".
std::string InputLinesRefused(const std::vector<InputLine>& lines) {
    for (const InputLine& line : lines) {
        const Player& p = players[line.player];
        const std::string who = "--input: player " + std::to_string(line.player);
        if (p.local < 1 || p.local > kInputRecords) return who + " is not a local player of this run";
        if (!KeyboardSetOf(line.player))
            return who + " is bound to joystick " + std::to_string(input_records[p.local - 1].device - 1) +
                   "; keys can be held only for the players on the keyboard sets (players 0 and 1)";
    }
    return "";
}

// The keyboard's code for a key: the first key the binding set gives the action, 0 for none.
int32_t KeyFor(int set, int action) {
    for (int i = 0; i < 2; ++i) {
        const int32_t code = control_bindings.codes[set - 1][2 * action + i];
        if (code > 0 && code < static_cast<int32_t>(kKeyCodes)) return code;
    }
    return 0;
}

// A key message as the keyboard hook receives it from the message pump.
void SendKey(int32_t code, bool down) {
    f_kbd_hook(0, static_cast<uint32_t>(code) & 0xFF,
               ((code & 0x100) ? kKeyFlagExtended : 0) | (down ? 0 : kKeyFlagPrevious | kKeyFlagUp));
}

// Holds down the keys the --input lines give every player on this tick and
// lets go of the others, as a player at the keyboard would.
void HoldInputKeys(long tick) {
    uint8_t wanted[kKeyCodes] = {};
    for (const InputLine& line : run->options->inputs) {
        if (tick < line.from || tick > line.to) continue;
        const int set = KeyboardSetOf(line.player);
        if (!set) continue;
        for (const auto& k : kKeyActions)
            if (line.keys & k.key)
                if (const int32_t code = KeyFor(set, k.action)) wanted[code] = 1;
    }
    for (uint32_t code = 0; code < kKeyCodes; ++code) {
        if (wanted[code] == run->keys_held[code]) continue;
        run->keys_held[code] = wanted[code];
        SendKey(static_cast<int32_t>(code), wanted[code]);
    }
}

// The input reader of the run: the --input lines press and release keys once
// a tick, then the game's own reader reads them as it reads the keyboard.
void ProcessRunInput(int player) {
    if (game_ticks != run->keys_tick) {
        run->keys_tick = game_ticks;
        HoldInputKeys(game_ticks);
    }
    if (run->process_player_input) run->process_player_input(player);
}

// The players as the play sequence prepares them for a new game and then the
// level (single player and cooperative) or the round (the other modes); the
// start positions the level gave them stay.
void ResetRunPlayers() {
    for (int i = 0; i < kMaxPlayers; ++i) {
        Player& p = players[i];
        if (!p.local) continue;
        if (p.character == 0) p.character = p.form;
        const int32_t x = p.x, y = p.y, restart_x = p.restart_x, restart_y = p.restart_y;
        ResetPlayer(i);
        if (game_mode < kBattleMode) PreparePlayerForLevel(i);
        else PreparePlayerForRound(i);
        p.x = x;
        p.y = y;
        p.restart_x = restart_x;
        p.restart_y = restart_y;
    }
}
// --draw record: every text call of the drawing, as a line.
void PrintTextCall(const char*, int32_t x, int32_t y, const char* text, int32_t font) {
    const int32_t first = static_cast<int32_t>(anim_set_first[anim_set::FONT]);
    fprintf(run->out, "text \"%s\" x=%d y=%d font=FONT+%d\n", text ? text : "", x, y, font - first);
}

// --shot: the frame of the tick asked for, written when it is presented.
struct ShotState {
    const RunOptions* options = nullptr;
    RecordingRenderer* renderer = nullptr;
    void (*flip)() = nullptr;
    bool written = false;
};
ShotState shot;

void FlipAndShoot() {
    if (!shot.written && game_ticks == shot.options->shot_tick) {
        shot.written = true;
        WritePcxScreenshot(shot.options->shot_file.c_str(), shot.renderer->pixels.data(), shot.options->width,
                           shot.options->height, shot.options->width, game_palette);
    }
    shot.flip();
}

void NoView(int) {}
void NoFrameStep() {}

// --trace-net: every queued net action as "queued <hex bytes>", handed on to
// the capturing queue's own sink.
NetActionSink traced_sink = nullptr;
void TraceQueuedAction(bool to_server, int32_t skipped_client, const uint8_t* action, uint32_t size) {
    std::string line = "queued";
    char hex[4];
    for (uint32_t i = 0; i < size; ++i) {
        snprintf(hex, sizeof hex, " %02X", action[i]);
        line += hex;
    }
    fprintf(run->out, "%s\n", line.c_str());
    if (traced_sink) traced_sink(to_server, skipped_client, action, size);
}

void PassStart() {
    ++run->pass;
    if (run->pass < 2) return;
    run->clock->Advance(run->pass == run->options->stall_pass ? static_cast<uint32_t>(run->options->stall_ticks) : 1);
}

void BeforeSounds() {
    for (const SoundRequest& r : run->options->sounds) {
        if (r.tick != game_ticks) continue;
        for (const Player& p : players) {
            if (!p.local || !p.active) continue;
            PlaySoundAt(WrapAdd(p.x, r.dx * 0x10000), WrapAdd(p.y, r.dy * 0x10000), r.sound, 0, 0);
            break;
        }
    }
}

// An animation number as the set it falls in and its offset there ("PELL+76").
std::string AnimName(uint32_t anim) {
    int best = -1;
    for (uint32_t s = 0; s < kAnimSetCount; ++s)
        if (anim_set_first[s] != 0 && anim_set_first[s] <= anim && (best < 0 || anim_set_first[s] > anim_set_first[best]))
            best = static_cast<int>(s);
    if (best < 0) return std::to_string(anim);
    return std::string(anim_set_names[best]) + "+" + std::to_string(anim - anim_set_first[best]);
}

// A 16.16 value as a signed hexadecimal number ("0x70000", "-0x3000", "0").
std::string SignedHex(int32_t v) {
    if (v == 0) return "0";
    char text[16];
    const int64_t magnitude = v < 0 ? -int64_t{v} : int64_t{v};
    snprintf(text, sizeof text, "%s0x%llX", v < 0 ? "-" : "", static_cast<unsigned long long>(magnitude));
    return text;
}

// --trace-fire: each shot as the firing leaves it.
void TraceShot(int slot) {
    const GameObject& o = objects[slot];
    fprintf(run->out, "fire type=%d dir=%d speed_x=%s speed_y=%s accel_x=%s accel_y=%s anim=%s lifetime=%d\n", o.type,
            o.direction, SignedHex(o.speed_x).c_str(), SignedHex(o.speed_y).c_str(), SignedHex(o.accel_x).c_str(),
            SignedHex(o.accel_y).c_str(), AnimName(o.anim).c_str(), o.shot_lifetime);
}

void TraceAnim() {
    const Player& p = players[run->options->trace_anim];
    const int32_t now[3] = {p.anim, p.frame_index, p.anim_locked};
    if (std::equal(now, now + 3, run->anim_shown)) return;
    std::copy(now, now + 3, run->anim_shown);
    fprintf(run->out, "t=%d p%ld anim=%s frame=%d locked=%d\n", game_ticks, run->options->trace_anim,
            AnimName(p.anim).c_str(), p.frame_index, p.anim_locked);
}

void TickDone() {
    if (run->options->trace_anim >= 0) TraceAnim();
    if (!run->watched.empty()) {
        std::string line = "t=" + std::to_string(game_ticks);
        for (const SimField& f : run->watched) line += " " + f.name + "=" + SimFieldText(f);
        fprintf(run->out, "%s\n", line.c_str());
    }
    if (game_ticks == run->options->hash_at)
        fprintf(run->out, "hash t=%d %s\n", game_ticks, StateHash(run->options->hash_gameplay).c_str());
    if (game_ticks >= run->options->ticks) quit_requested = 1;
}

// gameplay: without what only the HUD advances (its clock, messages and shown
// score), which a played-back macro does not advance.
std::string StateHash(bool gameplay) {
    Sha256 h;
    if (gameplay) {
        static Player copy[kMaxPlayers];
        memcpy(copy, players, sizeof copy);
        for (Player& p : copy) {
            p.hud_clock = 0;
            memset(p.messages, 0, sizeof p.messages);
            p.score_shown = 0;
        }
        h.Add(copy, sizeof copy);
    } else {
        h.Add(players, sizeof players);
    }
    // A behaviour is held as its fixed code, so the records hash as they are.
    if (objects) h.Add(objects, sizeof(GameObject) * static_cast<size_t>(object_capacity));
    h.Add(&level_state, sizeof level_state);
    if (event_map.rows)
        for (int32_t row = 0; row < event_map.height; ++row)
            h.Add(event_map.rows[row], sizeof(uint32_t) * static_cast<size_t>(event_map.width));
    h.Add(random_table, sizeof random_table);
    const uint32_t index = random_index;
    h.Add(&index, sizeof index);
    return h.HexDigest();
}

// Puts back what a run changes beside the level: the loop's observers and
// flags, the language, the data library, the working folder and the pool.
class RunScope {
public:
    RunScope() : saved_hooks_(anim_sample_hooks), saved_bindings_(control_bindings) {
        memcpy(saved_records_, input_records, sizeof input_records);
        std::error_code ec;
        saved_folder_ = std::filesystem::current_path(ec);
        own_pool_ = !memPoolExists();
        if (own_pool_) CreateMemoryPool();
    }
    ~RunScope() {
        // What --set changed goes back too, last change first.
        for (auto it = saved_fields_.rbegin(); it != saved_fields_.rend(); ++it)
            std::memcpy(it->first.address, it->second.data(), it->second.size());
        run = nullptr;
        game_loop_observer = {};
        game_loop_calls.save_macro = SaveMacro;
        recording_macro = attract_mode = 0;
        control_bindings = saved_bindings_;
        memcpy(input_records, saved_records_, sizeof input_records);
        quit_requested = 0;
        level_exit_code = 0;
        is_server = is_client = 0;
        std::memset(sound_channels, 0, sizeof sound_channels);
        anim_sample_hooks = saved_hooks_;
        UnloadLanguageFile();
        CloseDataLibrary();
        std::error_code ec;
        std::filesystem::current_path(saved_folder_, ec);
        if (own_pool_) DestroyMemoryPool();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    void Remember(const SimField& f) {
        const uint8_t* p = static_cast<const uint8_t*>(f.address);
        saved_fields_.push_back({f, std::vector<uint8_t>(p, p + (f.text ? f.count : f.size))});
    }

private:
    std::vector<std::pair<SimField, std::vector<uint8_t>>> saved_fields_;
    AnimSampleHooks saved_hooks_;
    ControlBindings saved_bindings_;
    InputRecord saved_records_[kInputRecords];
    std::filesystem::path saved_folder_;
    bool own_pool_ = false;
};

// The game loop's end saves the macro into the folder pell2-sim was started in.
void SaveMacroInStartFolder() {
    std::error_code ec;
    const std::filesystem::path data = std::filesystem::current_path(ec);
    std::filesystem::current_path(run->start_folder, ec);
    SaveMacroIn("");
    std::filesystem::current_path(data, ec);
}

// What a macro sets up, read before the level starts.
struct MacroGame {
    std::string level;
    char level_name[sizeof level_state.current_level_file] = {};
    int mode = 0, players = 1, difficulty = 1;
    int32_t characters[kMaxPlayers] = {};
};

// The level named in the macro, beside it: the exact name, else the first in
// any letter case.
std::string FindBeside(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / name, ec)) return (folder / name).string();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string found = entry.path().filename().string();
        if (found.size() == name.size() && strcasecmp(found.c_str(), name.c_str()) == 0) return entry.path().string();
    }
    return (folder / name).string();
}

// Loads the macro as the main menu does before its playback; the game's own
// globals are put back, the sim's level start sets them from *game.
bool ReadMacro(const std::string& file, MacroGame* game, FILE* err) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    const std::string name = path.filename().string();
    if (name.size() >= sizeof macro_file_name) {
        fprintf(err, "pell2-sim run: the macro name '%s' is too long\n", name.c_str());
        return false;
    }
    const std::filesystem::path here = std::filesystem::current_path(ec);
    const LevelState saved_state = level_state;
    const int32_t saved_mode = game_mode, saved_game_players = game_player_count, saved_local = local_player_count;
    std::filesystem::current_path(path.parent_path(), ec);
    snprintf(macro_file_name, sizeof macro_file_name, "%s", name.c_str());
    const bool loaded = !ec && LoadMacroFrom("");
    std::filesystem::current_path(here, ec);
    if (loaded) {
        game->level = FindBeside(path.parent_path(), level_state.current_level_file);
        memcpy(game->level_name, level_state.current_level_file, sizeof game->level_name);
        game->mode = game_mode;
        game->players = game_player_count;
        game->difficulty = level_state.difficulty;
        for (int k = 0; k < game_player_count; ++k) game->characters[k] = players[k].character;
    }
    level_state = saved_state;
    game_mode = saved_mode;
    game_player_count = saved_game_players;
    local_player_count = saved_local;
    if (!loaded) fprintf(err, "pell2-sim run: cannot load the macro '%s'\n", file.c_str());
    return loaded;
}

} // namespace

int SimRunCommand(const Args& args, FILE* out, FILE* err) {
    RunOptions o;
    std::string error;
    if (!ParseRunOptions(args, &o, &error)) {
        fprintf(err, "pell2-sim run: %s\n", error.c_str());
        PrintSimCommandUsage("run", err);
        return 2;
    }

    // Everything is read from the data folder, which becomes the working folder
    // as the game's own folder does; the level keeps the path it was given.
    std::error_code ec;
    MacroGame macro;
    if (!o.play.empty()) {
        if (!ReadMacro(o.play, &macro, err)) return 1;
        if (o.level.level.empty()) o.level.level = macro.level;
        o.level.mode = macro.mode;
        o.level.players = macro.players;
        o.level.difficulty = macro.difficulty;
    }
    const std::filesystem::path start_folder = std::filesystem::current_path(ec);
    const std::filesystem::path data = o.data.empty() ? ProgramFolder() : o.data;
    const std::filesystem::path level = std::filesystem::absolute(o.level.level, ec);
    if (!std::filesystem::is_directory(data, ec)) {
        fprintf(err, "pell2-sim run: the data folder '%s' does not exist\n", data.string().c_str());
        return 1;
    }
    if (!std::filesystem::is_regular_file(level, ec)) {
        fprintf(err, "pell2-sim run: cannot find the level '%s'\n", o.level.level.c_str());
        return 1;
    }
    o.level.level = level.string();
    if (!o.shot_file.empty()) o.shot_file = std::filesystem::absolute(o.shot_file, ec).string();
    if (o.level.anims.empty()) o.level.anims = (std::filesystem::absolute(data, ec) / kAnimLibraryName).string();

    // Names are checked before anything is loaded; values once the level stands.
    std::vector<SimField> watched, sets;
    for (const std::string& name : o.watch) {
        SimField f;
        if (!FindSimField(name, &f, &error)) break;
        watched.push_back(f);
    }
    for (size_t i = 0; i < o.sets.size() && error.empty(); ++i) {
        SimField f;
        if (FindSimField(o.sets[i].first, &f, &error)) sets.push_back(f);
    }
    if (!error.empty()) {
        fprintf(err, "pell2-sim run: %s\n", error.c_str());
        PrintSimCommandUsage("run", err);
        return 2;
    }

    RunScope scope;
    for (const SimField& f : sets) scope.Remember(f);
    std::filesystem::current_path(data, ec);
    char language[64];
    snprintf(language, sizeof language, "%s.W7S", language_names[0]);
    for (const char* needed : {kDataLibraryName, static_cast<const char*>(language)}) {
        if (!fileExists(needed)) {
            fprintf(err, "pell2-sim run: the data folder '%s' has no %s\n", data.string().c_str(), needed);
            return 1;
        }
    }

    int code = 0;
    CloseDataLibrary();
    LoadLanguageFile(0);
    InitGame();
    {
        SimLevel sim_level(out, err);
        if (!sim_level.Start(o.level)) {
            code = 1;
        } else {
            LoadLevelTexts(level.filename().string().c_str());
            is_server = o.level.net == SimNet::Server;
            is_client = o.level.net == SimNet::Client;
            // The simulator has no sockets: the network game's frame work does nothing.
            game_loop_calls.server_do = [] {};
            game_loop_calls.client_do = [] {};

            RunState state;
            state.start_folder = start_folder;
            state.options = &o;
            // Players 0 and 1 on the keyboard sets, 2 and 3 on joysticks 1 and 2.
            control_bindings = default_control_bindings;
            for (int i = 0; i < kInputRecords; ++i) input_records[i] = {i, 0, 0};
            if (!o.play.empty()) {
                for (int k = 0; k < macro.players; ++k) players[k].character = macro.characters[k];
                memcpy(level_state.current_level_file, macro.level_name, sizeof macro.level_name);
                attract_mode = 1;
            }
            if (o.record) {
                // The level start names the macro after the level, in upper case.
                const std::string name = level.filename().string();
                char upper[sizeof level_state.current_level_file] = {};
                for (size_t i = 0; i < name.size() && i + 1 < sizeof upper; ++i)
                    upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
                memcpy(level_state.current_level_file, upper, sizeof upper);
                if (name.size() >= sizeof upper || !NameMacroAfterLevel(upper)) {
                    error = "the level name '" + name + "' is too long for a macro";
                } else {
                    recording_macro = 1;
                    game_loop_calls.save_macro = SaveMacroInStartFolder;
                }
            }
            state.out = out;
            state.watched = watched;
            ResetRunPlayers();
            for (size_t i = 0; i < sets.size() && error.empty(); ++i) SetSimField(sets[i], o.sets[i].second, &error);
            if (error.empty()) error = InputLinesRefused(o.inputs);
            if (!error.empty()) {
                fprintf(err, "pell2-sim run: %s\n", error.c_str());
                code = 2;
            } else {
                // The samples stay in the library: sounds are recorded, not played.
                anim_sample_hooks = {nullptr, nullptr};
                FakeGameClock clock;
                EmptyKeyQueues();
                RecordingSoundLayer sounds(o.trace_sound ? out : nullptr);
                RecordingRenderer renderer(o.width, o.height, 8);
                CapturingNetQueue net(o.level.net == SimNet::None || o.trace_net ? nullptr : out);
                state.clock = &clock;
                run = &state;
                // The game's input reader comes back also when a fatal error unwinds the run.
                struct InputReaderScope {
                    void (*saved)(int) = game_loop_calls.process_player_input;
                    ~InputReaderScope() { game_loop_calls.process_player_input = saved; }
                } input_reader;
                // The keyboard hook takes the key messages the --input lines send; the
                // keys come up again when the run ends.
                struct KeyboardScope {
                    bool on = false;
                    ~KeyboardScope() {
                        if (!on) return;
                        ClearHeldKeys();
                        EmptyKeyQueues();
                        f_remove_kbd_hook();
                    }
                } keyboard;
                if (!o.inputs.empty()) {
                    keyboard.on = f_setup_kbd_hook();
                    state.process_player_input = input_reader.saved;
                    game_loop_calls.process_player_input = ProcessRunInput;
                }
                game_loop_observer = {PassStart, BeforeSounds, TickDone, nullptr};
                // The drawing hooks, the text observer, the net tracer and the view
                // layout are put back also when a fatal error unwinds the run: left
                // on, the views of the next run in the process would not be drawn.
                struct DrawHooksScope {
                    const GameLoopCalls calls = game_loop_calls;
                    const SpriteCommandHooks sprite_hooks = sprite_command_hooks;
                    const TextCallObserver observer = text_call_observer;
                    const NetActionSink sink = net_action_sink;
                    // --draw lays the views out for its frame size.
                    const int32_t width = viewport_width, height = viewport_height, inset = view_inset;
                    ~DrawHooksScope() {
                        viewport_width = width;
                        viewport_height = height;
                        view_inset = inset;
                        game_loop_calls.ingame_draw = calls.ingame_draw;
                        game_loop_calls.draw_split_dividers = calls.draw_split_dividers;
                        game_loop_calls.draw_confirm_prompt = calls.draw_confirm_prompt;
                        game_loop_calls.blit_flip = calls.blit_flip;
                        sprite_command_hooks = sprite_hooks;
                        text_call_observer = observer;
                        net_action_sink = sink;
                        traced_sink = nullptr;
                    }
                } draw_hooks;
                if (o.trace_net) {
                    traced_sink = net_action_sink;
                    net_action_sink = TraceQueuedAction;
                }
                // The tracer comes off again also when a fatal error unwinds the run.
                struct FireTraceScope {
                    void (*saved)(int) = weapon_calls.shot_fired;
                    ~FireTraceScope() { weapon_calls.shot_fired = saved; }
                } fire_trace;
                if (o.trace_fire) weapon_calls.shot_fired = TraceShot;
                // The menus leave the clock's last reading behind; the loop's first frame counts from it.
                timer_ticks_prev = f_get_timer_ticks() - 1;
                // As a level of the game starts: a save or load asked for before it is not this level's.
                pending_save_load = 0;
                save_menu_request = 0;

                if (o.draw.empty()) {
                    // Without --draw the views are not drawn: runs stay cheap.
                    game_loop_calls.ingame_draw = NoView;
                    game_loop_calls.draw_split_dividers = NoFrameStep;
                    game_loop_calls.draw_confirm_prompt = NoFrameStep;
                } else {
                    LayoutViewports();
                    InstallSpriteEffectHooks();
                    if (o.draw == "record") text_call_observer = PrintTextCall;
                    if (!o.shot_file.empty()) {
                        shot = ShotState{&o, &renderer, game_loop_calls.blit_flip, false};
                        game_loop_calls.blit_flip = FlipAndShoot;
                    }
                }

                f_game_loop();

                if (!o.shot_file.empty() && !shot.written)
                    fprintf(err, "pell2-sim run: tick %ld was not drawn; no picture written\n", o.shot_tick);

                fprintf(out, "ticks %d frames %d\n", game_ticks, renderer.frames);
                if (o.hash) fprintf(out, "hash %s\n", StateHash(o.hash_gameplay).c_str());
                fprintf(out, "level_exit_code %d\n", level_exit_code);
            }
        }
    }
    return code;
}
