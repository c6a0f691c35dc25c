// The playable demo: a new game set up as the new-game flow will leave it,
// then each level started, set up and played in the order of the play
// sequence, the exit leading to the level it names, and a new game on the
// first level when a game ends.
#include "frontend/demo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/game.h"
#include "game/player.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

DemoCalls DefaultDemoCalls() {
    return {
        ResetGameResources,
        LoadLevel,
        LoadTileset,
        ResetSoundsForLevel,
        LoadLevelTexts,
        LayoutViewports,
        SetupLevelObjects,
        PlaceAtCharacterStart,
        PlaceAtRandomStart,
        ActivateEventsAroundPlayer,
        PreparePlayerForLevel,
        PreparePlayerForRound,
        RestartMusic,
        ClearScreenAndFlip,
        BuildPaletteTables,
        f_game_loop,
        StopAllSounds,
        ResetPlayer,
    };
}
DemoCalls demo_calls = DefaultDemoCalls();

namespace {

constexpr int32_t kMaxLocalPlayers = 4;
constexpr size_t kLevelFileBytes = sizeof level_state.current_level_file;

// The multiplayer modes' standard levels and score limits (0 keeps the limit).
struct ModeLevel {
    const char* word; // PELL2_DEMO_MODE
    int32_t mode;
    const char* level;
    int32_t score_limit;
};
constexpr ModeLevel kModeLevels[] = {
    {"battle", 2, "BATTLE1.W7L", 5},
    {"race", 3, "RACE1.W7L", 0},
    {"treasure", 4, "TREASUR1.W7L", 100},
    {"capture", 5, "CAPTURE1.W7L", 10},
};

// The hero of each player: Pell and Rusk in turn.
int32_t CharacterOf(int player) { return (player & 1) ? kFormRusk : kFormPell; }

// A whole number from lowest to highest, or the fallback (logged) for
// anything else; a missing variable is the fallback without a word.
int32_t NumberVariable(const char* name, int32_t lowest, int32_t highest, int32_t fallback) {
    const char* text = getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (*end || value < lowest || value > highest) {
        f_log_msg("%s=\"%.40s\" is not a number from %d to %d; %d is used", name, text, lowest, highest, fallback);
        return fallback;
    }
    return static_cast<int32_t>(value);
}

// The level name as the command line's parser takes it: upper case, with
// ".W7L" unless the name holds it. False when it does not fit the level state.
bool LevelFileName(const char* name, char* out) {
    char upper[kLevelFileBytes] = {};
    const size_t length = strlen(name);
    if (length >= sizeof upper) return false;
    for (size_t i = 0; i < length; ++i) upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
    if (!strstr(upper, ".W7L")) {
        if (length + 4 >= sizeof upper) return false;
        memcpy(upper + length, ".W7L", 4);
    }
    memcpy(out, upper, sizeof upper);
    return true;
}

// The level file a name loads: its extension, if any, replaced by ".w7l".
bool LevelFileExists(const char* name) {
    char file[kLevelFileBytes + 8];
    snprintf(file, sizeof file, "%.*s", static_cast<int>(kLevelFileBytes), name);
    if (!file[0]) return false;
    char* dot = strrchr(file, '.');
    char* slash = strpbrk(file, "/\\");
    if (dot && (!slash || dot > slash)) *dot = 0;
    strcat(file, ".w7l");
    return fileExists(file);
}

void ReportLevelLoadFailure(int code, const char* name) {
    switch (code) {
    case kReadFileNotFound:
        f_log_msg_and_fatal_r("Could not find level file or tileset for level \"%s\".", name);
        break;
    case kReadVersionTooNew:
        f_log_msg_and_fatal_r("The level file \"%s\" cannot be loaded because of a version conflict.", name);
        break;
    case -7:
        f_log_msg_and_fatal_p("There is not enough memory to load the level file \"%s\".", name);
        break;
    case kReadBadSignature:
    case kReadSizeMismatch:
    case kReadDataError:
    case kReadZlibError:
    case kReadFailed:
        f_log_msg_and_fatal_r("Could not load level file \"%s\" because the level file or tileset has been damaged.",
                              name);
        break;
    default:
        break;
    }
}

// What the demo's limits count, and what they replaced in the loop's tables.
struct Limits {
    int32_t frames = -1;
    int32_t ticks = -1;
    int32_t frames_shown = 0;
    void (*blit_flip)() = nullptr;
    void (*tick_done)() = nullptr;
};
Limits limits;

void CountedBlitFlip() {
    limits.blit_flip();
    if (limits.frames > 0 && ++limits.frames_shown >= limits.frames) quit_requested = 1;
}

void CheckTickLimit() {
    if (limits.tick_done) limits.tick_done();
    if (limits.ticks >= 0 && game_ticks >= limits.ticks) quit_requested = 1;
}

} // namespace

ShowcaseOptions TakeShowcaseOptions() {
    ShowcaseOptions options;
    if (!command_line) return options;
    // Each count ends at a blank or the end of the line; a malformed one stays.
    struct Count {
        const char* option;
        int32_t* value;
    } counts[] = {{"-frames=", &options.frame_limit}, {"-ticks=", &options.tick_limit}};
    for (const Count& count : counts) {
        const size_t option_length = strlen(count.option);
        for (char* p = command_line; *p; ++p) {
            if (strncasecmp(p, count.option, option_length) != 0) continue;
            char* digits = p + option_length;
            char* end = digits;
            while (isdigit(static_cast<unsigned char>(*end))) ++end;
            if (end == digits || end - digits > 9 || (*end && *end != ' ' && *end != '\t')) continue;
            *count.value = static_cast<int32_t>(strtol(digits, nullptr, 10));
            if (*end) ++end;
            memmove(p, end, strlen(end) + 1);
            break;
        }
    }
    // The first word that is no switch names a level, as on the game's own command line.
    for (const char* p = command_line; *p;) {
        while (*p == ' ' || *p == '\t') ++p;
        const bool quoted = *p == '"';
        if (quoted) ++p;
        const char* word = p;
        while (*p && (quoted ? *p != '"' : *p != ' ' && *p != '\t')) ++p;
        const size_t length = static_cast<size_t>(p - word);
        if (quoted && *p) ++p;
        if (length > 0 && word[0] != '-' && word[0] != '/' && length < sizeof options.level) {
            memcpy(options.level, word, length);
            options.level[length] = 0;
            break;
        }
    }
    return options;
}

DemoGame ReadDemoGame(const char* first_level) {
    DemoGame game;
    game.players = NumberVariable("PELL2_DEMO_PLAYERS", 1, kMaxLocalPlayers, 1);
    game.difficulty = NumberVariable("PELL2_DEMO_DIFFICULTY", 0, 2, 1);
    game.mode = game.players > 1 ? 1 : 0;
    const char* level = first_level && *first_level ? first_level : nullptr;
    if (const char* word = getenv("PELL2_DEMO_MODE"); word && *word) {
        const ModeLevel* found = nullptr;
        for (const ModeLevel& m : kModeLevels)
            if (strcasecmp(word, m.word) == 0) found = &m;
        if (found) {
            game.mode = found->mode;
            // A level named on the command line is played in the mode instead.
            if (!level) level = found->level;
        } else {
            f_log_msg("PELL2_DEMO_MODE=\"%.40s\" is not battle, race, treasure or capture; ignored", word);
        }
    }
    if (!level) level = kShowcaseLevel;
    if (!LevelFileName(level, game.first_level)) {
        f_log_msg("The level name \"%.60s\" is too long; %s is played", level, kShowcaseLevel);
        LevelFileName(kShowcaseLevel, game.first_level);
    }
    return game;
}

void NewDemoGame(const DemoGame& game) {
    game_mode = game.mode;
    game_player_count = local_player_count = game.players;
    level_state.difficulty = game.difficulty;
    for (const ModeLevel& m : kModeLevels)
        if (m.mode == game.mode && m.score_limit) level_state.score_limit = m.score_limit;
    memcpy(level_state.current_level_file, game.first_level, kLevelFileBytes);
    memset(players, 0, sizeof players);
    for (int i = 0; i < game.players; ++i) {
        players[i].character = CharacterOf(i);
        demo_calls.reset_player(i);
    }
}

void StartDemoLevel() {
    level_exit_code = 0;
    demo_calls.reset_game_resources();
    char name[kLevelFileBytes + 1] = {};
    memcpy(name, level_state.current_level_file, kLevelFileBytes);
    int code = demo_calls.load_level(name);
    if (code != 0) ReportLevelLoadFailure(code, name);
    f_log_msg("Loading level '%.32s' (%s)", level_info.title, name);
    char tileset[kLevelNameBufferSize];
    snprintf(tileset, sizeof tileset, "%.32s", level_info.tileset);
    code = demo_calls.load_tileset(tileset);
    if (code != 0) ReportLevelLoadFailure(code, name);
    demo_calls.reset_sounds_for_level();
    demo_calls.load_level_texts(name);
}

void SetUpDemoLevel() {
    demo_calls.layout_viewports();
    if (recording_macro) {
        for (char& c : level_state.current_level_file) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        char name[kLevelFileBytes + 1] = {};
        memcpy(name, level_state.current_level_file, kLevelFileBytes);
        NameMacroAfterLevel(name);
    }
    demo_calls.setup_level_objects();
    // One player starts at his hero's own start; several take random starts.
    const bool modes_with_levels = game_mode == 0 || game_mode == 1;
    if (local_player_count < 2) {
        f_msg_cb_handler1();
        demo_calls.place_at_character_start(0);
        demo_calls.activate_events_around_player(0);
        if (modes_with_levels) demo_calls.prepare_player_for_level(0);
        else demo_calls.prepare_player_for_round(0);
    } else {
        for (int i = 0; i < 32; ++i) {
            if (!players[i].local) continue;
            f_msg_cb_handler1();
            demo_calls.place_at_random_start(i);
            demo_calls.activate_events_around_player(i);
            if (modes_with_levels) demo_calls.prepare_player_for_level(i);
            else demo_calls.prepare_player_for_round(i);
        }
    }
}

void PlayDemoLevel() {
    SetUpDemoLevel();
    demo_calls.restart_music();
    demo_calls.clear_screen_and_flip();
    demo_calls.build_palette_tables();
    demo_calls.game_loop();
    demo_calls.clear_screen_and_flip();
    if (sound_enabled) demo_calls.stop_all_sounds();
    demo_calls.reset_game_resources();
}

void RunDemo(const DemoGame& game, int32_t frame_limit, int32_t tick_limit) {
    limits = Limits{};
    limits.frames = frame_limit;
    limits.ticks = tick_limit;
    limits.blit_flip = game_loop_calls.blit_flip;
    limits.tick_done = game_loop_observer.tick_done;
    game_loop_calls.blit_flip = CountedBlitFlip;
    game_loop_observer.tick_done = CheckTickLimit;
    InstallDemoStandIns();
    f_log_msg("Demo: %d player(s), game mode %d, difficulty %d, first level %s", game.players, game.mode,
              game.difficulty, game.first_level);

    while (!quit_requested) {
        NewDemoGame(game);
        StartDemoLevel();
        for (;;) {
            PlayDemoLevel();
            // Code 4 is the quit the stand-in pause menu leaves.
            if (quit_requested || level_exit_code == 4) break;
            if (level_exit_code != 6 || !LevelFileExists(level_state.current_level_file)) break;
            StartDemoLevel();
        }
        if (quit_requested || level_exit_code == 4) break;
        f_log_msg("Game ended (code %d): a new game begins", level_exit_code);
    }

    RemoveDemoStandIns();
    game_loop_calls.blit_flip = limits.blit_flip;
    game_loop_observer.tick_done = limits.tick_done;
}
