// pell2-sim run: a level played headless by the game loop. The clock reads 0
// at the loop's start and in its first pass and one more in every later pass,
// so each pass runs one tick; drawn ticks draw into a memory frame, sounds go
// to a recording sound layer and queued net actions are printed.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/host.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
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
};

const char kRunUsage[] =
    "usage: pell2-sim run <level.w7l> [--data <dir>] [--ticks N] [--players n] [--mode m] [--net server|client] "
    "[--set name=v,...] [--watch fields] [--play-sound t:id:dx:dy] [--trace-sound] [--stall N@P] [--hash]\n";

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
        } else if (a == "--hash") {
            o->hash = true;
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
        } else if (a == "--stall") {
            const std::string* v = value();
            if (!v) return false;
            const std::vector<std::string> parts = SplitOn(*v, '@');
            if (parts.size() != 2 || !ParseLong(parts[0], 0, 100000, &o->stall_ticks) ||
                !ParseLong(parts[1], 2, 10000000, &o->stall_pass)) {
                *error = "--stall takes N@P: pass P (from 2) reads the clock N ticks after pass P - 1, not '" + *v + "'";
                return false;
            }
        } else {
            *error = "unexpected argument '" + a + "'";
            return false;
        }
    }
    if (o->level.level.empty()) {
        *error = "no level named";
        return false;
    }
    return true;
}

// The folder the build writes the demo data set to: the program's own.
std::string ProgramFolder() {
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
    std::vector<SimField> watched;
};
RunState* run = nullptr;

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

void TickDone() {
    if (!run->watched.empty()) {
        std::string line = "t=" + std::to_string(game_ticks);
        for (const SimField& f : run->watched) line += " " + f.name + "=" + SimFieldText(f);
        fprintf(run->out, "%s\n", line.c_str());
    }
    if (game_ticks >= run->options->ticks) quit_requested = 1;
}

std::string StateHash() {
    Sha256 h;
    h.Add(players, sizeof players);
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
    RunScope() : saved_hooks_(anim_sample_hooks) {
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
    std::filesystem::path saved_folder_;
    bool own_pool_ = false;
};

} // namespace

int SimRunCommand(const Args& args, FILE* out, FILE* err) {
    RunOptions o;
    std::string error;
    if (!ParseRunOptions(args, &o, &error)) {
        fprintf(err, "pell2-sim run: %s\n%s", error.c_str(), kRunUsage);
        return 2;
    }

    // Everything is read from the data folder, which becomes the working folder
    // as the game's own folder does; the level keeps the path it was given.
    std::error_code ec;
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
        fprintf(err, "pell2-sim run: %s\n%s", error.c_str(), kRunUsage);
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

            RunState state;
            state.options = &o;
            state.out = out;
            state.watched = watched;
            for (size_t i = 0; i < sets.size() && error.empty(); ++i) SetSimField(sets[i], o.sets[i].second, &error);
            if (!error.empty()) {
                fprintf(err, "pell2-sim run: %s\n", error.c_str());
                code = 2;
            } else {
                // The samples stay in the library: sounds are recorded, not played.
                anim_sample_hooks = {nullptr, nullptr};
                FakeGameClock clock;
                EmptyKeyQueues();
                RecordingSoundLayer sounds(o.trace_sound ? out : nullptr);
                RecordingRenderer renderer;
                CapturingNetQueue net(o.level.net == SimNet::None ? nullptr : out);
                state.clock = &clock;
                run = &state;
                game_loop_observer = {PassStart, BeforeSounds, TickDone};

                f_game_loop();

                fprintf(out, "ticks %d frames %d\n", game_ticks, renderer.frames);
                if (o.hash) fprintf(out, "hash %s\n", StateHash().c_str());
            }
        }
    }
    return code;
}
