// A level started for pell2-sim as the play sequence starts one: the type
// table built as at start-up, the level and its tileset loaded, the objects
// set up, the players placed and the events around them activated.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/network_game.h"
#include "game/object_types.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/sim/sim.h"

namespace {

// Fills SimLevelOptions from command words, then starts a level from them inside the game's own
// globals, which the print functions read afterwards. Start reads the animation library before it
// touches anything; from then on started_ is set, and the destructor unloads the level and puts
// the saved settings back, even after a failed load. The log stream and the saved settings are
// shared by the whole file, so only one SimLevel may be alive at a time. The position of a name in
// the list below is its game mode number.
constexpr const char* kModeNames[kGameModeCount] = {"single", "coop", "battle", "race", "treasure", "ctf"};

FILE* log_out = nullptr;

void PrintLogLine(const char* line) {
    if (log_out) fprintf(log_out, "log: %s\n", line);
}

// Base 0 takes decimal, 0x hex and octal with a leading zero, so "010" is 8. The end check refuses
// "3x"; an empty word needs its own test, because its end pointer stands on the terminator just as
// after a good number. *out is written only on success.
bool ParseNumber(const std::string& word, long low, long high, long* out) {
    char* end = nullptr;
    long v = strtol(word.c_str(), &end, 0);
    if (word.empty() || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

// The animation library: the one named, else the one the build writes beside
// the programs (or the installed game's), else one in the working folder.
std::string LibraryPath(const SimLevelOptions& o) {
    if (!o.anims.empty()) return o.anims;
    if (HostInstalledLayout()) return HostDataFolder() + "/" + kAnimLibraryName;
    char program[4096];
    if (HostGetModuleFileName(program, sizeof program) > 0) {
        std::error_code ec;
        std::filesystem::path beside = std::filesystem::path(program).parent_path() / kAnimLibraryName;
        // With the error code passed in, a path that cannot be examined counts as no file instead
        // of throwing, and the plain name is returned below.
        if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
    return kAnimLibraryName;
}

// The globals a level start sets, put back when the command ends.
struct SavedGame {
    int32_t game_mode, connection, difficulty, game_players, local_players;
};
SavedGame saved_game;

} // namespace

// False means a bad or missing value, with *error set. True with *taken false means the word is
// not a level option and the caller may try it. *i is left on the last word used: "--players 4"
// with *i at 2 leaves it at 3, on the value.
bool ParseSimLevelOption(const Args& args, size_t* i, SimLevelOptions* o, bool* taken, std::string* error) {
    const std::string& a = args[*i];
    *taken = true;
    auto value = [&](const char* what) -> const std::string* {
        if (*i + 1 >= args.size()) {
            *error = a + " needs " + what;
            return nullptr;
        }
        return &args[++*i];
    };
    long n = 0;
    if (a == "--mode") {
        const std::string* v = value("a game mode");
        if (!v) return false;
        // Names are tried before numbers, so "coop" and "1" both give mode 1.
        for (int m = 0; m < kGameModeCount; ++m)
            if (*v == kModeNames[m]) {
                o->mode = m;
                return true;
            }
        if (!ParseNumber(*v, 0, kGameModeCount - 1, &n)) {
            *error = "unknown game mode '" + *v + "'";
            return false;
        }
        o->mode = static_cast<int>(n);
    } else if (a == "--net") {
        const std::string* v = value("server or client");
        if (!v) return false;
        if (*v == "server") o->net = SimNet::Server;
        else if (*v == "client") o->net = SimNet::Client;
        else {
            *error = "--net takes server or client, not '" + *v + "'";
            return false;
        }
    } else if (a == "--players") {
        const std::string* v = value("a count");
        if (!v) return false;
        if (!ParseNumber(*v, 1, 32, &n)) {
            *error = "--players takes 1 to 32, not '" + *v + "'";
            return false;
        }
        o->players = static_cast<int>(n);
    } else if (a == "--difficulty") {
        const std::string* v = value("0, 1 or 2");
        if (!v) return false;
        if (!ParseNumber(*v, 0, 2, &n)) {
            *error = "--difficulty takes 0, 1 or 2, not '" + *v + "'";
            return false;
        }
        o->difficulty = static_cast<int>(n);
    } else if (a == "--anims") {
        const std::string* v = value("a file");
        if (!v) return false;
        o->anims = *v;
    } else if (o->level.empty() && !a.empty() && a[0] != '-') {
        // Taken once: when a level is already set, a further bare word falls to the last branch
        // and goes back to the caller.
        o->level = a;
    } else {
        *taken = false;
    }
    return true;
}

// The library name and the sound switch are saved here, before Start can change them.
SimLevel::SimLevel(FILE* out, FILE* err) : err_(err), saved_library_name_(anim_library_name),
                                           saved_sound_enabled_(sound_enabled) {
    log_out = out;
}

SimLevel::~SimLevel() {
    // These two lines run even if Start never got going. The sink is removed before the stream it
    // prints to is forgotten.
    SetSpyLineSink(nullptr);
    log_out = nullptr;
    if (!started_) return;
    CloseAnimationLibrary();
    ResetGameResources();
    event_map = {};
    memset(players, 0, sizeof players);
    anim_library_name = saved_library_name_;
    sound_enabled = saved_sound_enabled_;
    game_mode = saved_game.game_mode;
    MultiplayerConnection = saved_game.connection;
    level_state.difficulty = saved_game.difficulty;
    game_player_count = saved_game.game_players;
    local_player_count = saved_game.local_players;
    // Only a pool that Start created is destroyed, and only after the resources have been reset; a
    // pool that existed before is left to its owner.
    if (own_pool_) DestroyMemoryPool();
}

bool SimLevel::Start(const SimLevelOptions& o) {
    library_path_ = LibraryPath(o);
    Bytes library;
    std::string error;
    // Nothing global has changed yet, so a failure here leaves started_ false and the destructor
    // has nothing to put back.
    if (!ReadFileBytes(library_path_, &library, &error)) {
        fprintf(err_, "pell2-sim: cannot read the animation library: %s\n", error.c_str());
        return false;
    }

    // From here on the destructor puts everything back.
    started_ = true;
    // Must come before the first assignment to any of these. The values go by position and share
    // one type, so a changed order in SavedGame would compile and restore the wrong ones.
    saved_game = {game_mode, MultiplayerConnection, level_state.difficulty, game_player_count, local_player_count};
    own_pool_ = !memPoolExists();
    if (own_pool_) CreateMemoryPool();
    SetSpyLineSink(PrintLogLine);
    anim_library_name = library_path_.c_str();
    AcceptAnimationLibrary(library.data(), library.size());
    // Pictures only: the samples stay in the library.
    sound_enabled = 0;
    CloseAnimationLibrary();
    ResetGameResources();

    // The game as the menus leave it, and the type table as start-up builds it.
    game_mode = o.mode;
    // Server and client both give 1 here.
    MultiplayerConnection = o.net == SimNet::None ? 0 : 1;
    level_state.difficulty = o.difficulty;
    game_player_count = local_player_count = o.players;
    memset(players, 0, sizeof players);
    for (int i = 0; i < o.players; ++i) {
        Player& p = players[i];
        p.active = 1;
        // Counted from 1, so that 0 can mean "not local" in the placement loop below.
        p.local = i + 1;
        p.form = anim_set::PELL;
        // Alternates the teams: players 0 and 2 get team 0, players 1 and 3 team 1.
        p.team = i & 1;
    }
    // Cleared first, so an entry that neither initialiser fills stays all zero instead of keeping
    // older values.
    memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    InitShotTypes();
    InitObjectTypes();

    char name[kLevelNameBufferSize] = {};
    snprintf(name, sizeof name, "%s", o.level.c_str());
    int code = LoadLevel(name);
    if (code != 0) {
        fprintf(err_, "pell2-sim: %s: cannot load the level (%s)\n", o.level.c_str(), LevelLoadErrorText(code));
        return false;
    }
    // The tileset lies beside the level.
    const std::string folder = o.level.substr(0, o.level.find_last_of("/\\") + 1);
    char tileset[kLevelNameBufferSize] = {};
    // The folder keeps its last slash: "maps/one" gives "maps/". Without a slash npos + 1 wraps to
    // 0 and the folder is empty. At most 32 characters of the tileset name are read, so it needs
    // no terminator within that length.
    snprintf(tileset, sizeof tileset, "%s%.32s", folder.c_str(), level_info.tileset);
    code = LoadTileset(tileset);
    if (code != 0) {
        fprintf(err_, "pell2-sim: %s: cannot load the tileset (%s)\n", tileset, LevelLoadErrorText(code));
        return false;
    }

    // A fixed seed, set before the objects and the random starts, so that their draws do not
    // depend on what ran earlier.
    SeedRandom(0);
    SetupLevelObjects();
    // One player on one machine starts on the hero's own start; otherwise every
    // local player takes a random one.
    if (o.players < 2 && !NetworkGameRunning()) {
        // Events are activated around the player's position, so the placement has to come first,
        // here and in the loop below.
        PlaceAtCharacterStart(0);
        ActivateEventsAroundPlayer(0);
    } else {
        for (int i = 0; i < kMaxPlayers; ++i) {
            if (!players[i].local) continue;
            PlaceAtRandomStart(i);
            ActivateEventsAroundPlayer(i);
        }
    }
    return true;
}

void PrintSimPlayers(FILE* out) {
    for (int i = 0; i < kMaxPlayers; ++i) {
        const Player& p = players[i];
        if (!p.active) continue;
        // Positions are printed as raw 32-bit patterns, so -1 shows as 0xFFFFFFFF.
        fprintf(out, "player %d x=0x%08X y=0x%08X\n", i, static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y));
    }
}

void PrintSimEvents(FILE* out) {
    // Without a loaded map there are no rows to walk and nothing is printed. Zero words are
    // skipped, and each line gives the column before the row.
    if (!event_map.rows) return;
    for (int row = 0; row < event_map.height; ++row)
        for (int column = 0; column < event_map.width; ++column)
            if (const uint32_t word = event_map.rows[row][column])
                fprintf(out, "event %d %d 0x%08X\n", column, row, word);
}
