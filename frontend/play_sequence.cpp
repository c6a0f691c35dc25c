// The play sequence: the network game's start, level after level through the
// game loop with the chaining the level ends leave, and the close-down; and
// the level start, which on a network client first waits for the server's
// level information and checks, fetches or downloads the files it names.
#include "frontend/play_sequence.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "frontend/screens.h"
#include "frontend/test_dump.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/level_setup.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/player.h"
#include "game/player_input.h"
#include "game/sound_channels.h"
#include "net/download_cache.h"
#include "net/file_transfer.h"
#include "net/net.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

PlaySequenceCalls DefaultPlaySequenceCalls() {
    return {
        NetStart,
        NetDeInitialize,
        ServerBroadcastClosing,
        ClientReadStream,
        ClientDownloadFile,
        LevelFileCrc,
        TilesetFileCrc,
        LoadLevel,
        LoadTileset,
        ResetSoundsForLevel,
        LoadLevelTexts,
        ResetGameResources,
        ShowLoadingScreen,
        EndLoadingScreen,
        SelectVideoMode,
        LayoutViewports,
        SetupLevelObjects,
        ResetPlayer,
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
        FlushKeyboardKeepingPresses,
        ClearCaptionImage,
        f_msg_cb_handler1,
        f_savegame_load,
        RestoreReturnSnapshot,
        FinishEpisode,
        EnterHighScore,
    };
}
PlaySequenceCalls play_sequence_calls = DefaultPlaySequenceCalls();

namespace {

constexpr int32_t kExitAbandoned = 3;
constexpr int32_t kExitLevelFinished = 6;
constexpr int32_t kExitEpisodeEnd = 7;
constexpr int32_t kExitNetworkFailure = 8;
constexpr uint8_t kTransferFailed = 6;
constexpr int32_t kLoadReturnSnapshot = 512;
constexpr int kEscKey = 27;
constexpr int32_t kLoadingLevel = 0;
constexpr int32_t kLoadingWaiting = 1;
constexpr int32_t kLoadingDownload = 2;

bool NetworkClient() { return MultiplayerConnection > 0 && !is_server; }

// A file from the server as the cache keeps it: the name in its transfer
// form, or empty when it has none (then nothing of it is in the cache).
void CachedName(const char* file, char out[TRANSFER_NAME_SIZE]) {
    if (!TransferFileName(file, out)) out[0] = 0;
}

// A client's name of a file from the server that may not be used: nothing is
// looked up, requested or written.
bool RefuseServerName(const char* what, const char* file) {
    if (CheckServerFileName(file)) return false;
    f_log_msg("The server's %s name \"%.40s\" is not a plain file name, aborting", what, file);
    play_sequence_calls.end_loading_screen();
    net_failure_reason = kTransferFailed;
    level_exit_code = kExitNetworkFailure;
    return true;
}

// A client's level or tileset: the working folder's file when its CRC is the
// server's, else the cached copy, else a download into the cache. name
// receives what is to be loaded. False (code 8) when the download failed or
// brought a file of another CRC.
template <typename CrcOf>
bool FindServerFile(const char* what, const char* file, uint32_t server_crc, bool missing_counts, CrcOf crc_of,
                    char* name, size_t size) {
    auto matches = [&](char* candidate) {
        const uint32_t crc = crc_of(candidate);
        return crc == server_crc && !(missing_counts && crc == 0);
    };
    char cached[TRANSFER_NAME_SIZE];
    CachedName(file, cached);
    snprintf(name, size, "%s", file);
    if (matches(name)) return true;
    DownloadCachePath(file, name, size);
    if (matches(name)) {
        DownloadCacheTouch(cached);
        return true;
    }
    play_sequence_calls.end_loading_screen();
    play_sequence_calls.show_loading_screen(kLoadingDownload);
    if (!play_sequence_calls.client_download_file(file)) {
        play_sequence_calls.end_loading_screen();
        level_exit_code = kExitNetworkFailure;
        return false;
    }
    DownloadCachePath(file, name, size);
    if (matches(name)) return true;
    f_log_msg("(downloaded) %s has wrong crc, aborting", what);
    DownloadCacheDelete(cached);
    play_sequence_calls.end_loading_screen();
    net_failure_reason = kTransferFailed;
    level_exit_code = kExitNetworkFailure;
    return false;
}

// A file from the server that its reader refused (any error, the CRC
// having passed): the network game ends with a message naming the file as
// the server's and damaged, and the copy is removed, so the next visit
// downloads it afresh. The game's own files still end the program.
void ReportDamagedServerFile(const char* what, const char* file, int code) {
    char cached[TRANSFER_NAME_SIZE];
    CachedName(file, cached);
    f_log_msg("The server's %s file \"%s\" is damaged (reader result %i), leaving the game", what, cached, code);
    DownloadCacheDelete(cached);
    snprintf(net_damaged_file, sizeof net_damaged_file, "%s", cached);
    net_failure_reason = kFailServerFileDamaged;
    level_exit_code = kExitNetworkFailure;
}

// The name to load is the cache's copy of a server's file.
bool FromCache(const char* name) {
    char prefix[TRANSFER_NAME_SIZE + 8];
    DownloadCachePath("", prefix, sizeof prefix);
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

// The client's wait for the server's level information; false when the user
// left it (code 3), the connection ended or the information did not come in
// time (code 8).
bool WaitForLevelInformation() {
    play_sequence_calls.show_loading_screen(kLoadingWaiting);
    play_sequence_calls.reset_game_resources();
    play_sequence_calls.flush_keyboard();
    play_sequence_calls.pump_messages();
    play_sequence_calls.client_read_stream();
    const uint32_t start = f_ms_since_start();
    for (;;) {
        if (key_down[kEscKey] || quit_requested) {
            play_sequence_calls.end_loading_screen();
            level_exit_code = kExitAbandoned;
            return false;
        }
        if (level_info_received[0]) break;
        // The connection ended (its reason is set): nothing more comes.
        if (level_exit_code == kExitNetworkFailure) {
            play_sequence_calls.end_loading_screen();
            return false;
        }
        if (static_cast<int32_t>(f_ms_since_start() - start) > client_wait_limits.level_info_ms) {
            f_log_msg("No level information from the server for %i ms, leaving the game",
                      client_wait_limits.level_info_ms);
            play_sequence_calls.end_loading_screen();
            net_failure_reason = kFailTimeOut;
            level_exit_code = kExitNetworkFailure;
            return false;
        }
        // The server's answer or a key ends the sleep.
        f_wait_for_tick(f_get_timer_ticks() + 1);
        play_sequence_calls.pump_messages();
        play_sequence_calls.client_read_stream();
    }
    level_exit_code = 0;
    play_sequence_calls.end_loading_screen();
    return true;
}

// Every local player placed and prepared; remote players of a network game prepared.
void PlacePlayers() {
    const bool levels = game_mode == kSinglePlayerMode || game_mode == kCooperativeMode;
    auto prepare = [&](int i) {
        if (levels) play_sequence_calls.prepare_player_for_level(i);
        else play_sequence_calls.prepare_player_for_round(i);
    };
    // One player on one machine starts at his hero's own start; several take random starts.
    if (local_player_count < 2 && MultiplayerConnection < 1) {
        play_sequence_calls.pump_messages();
        play_sequence_calls.place_at_character_start(0);
        play_sequence_calls.activate_events_around_player(0);
        prepare(0);
        return;
    }
    for (int i = 0; i < kMaxPlayers; ++i) {
        if (players[i].local) {
            play_sequence_calls.pump_messages();
            play_sequence_calls.place_at_random_start(i);
            play_sequence_calls.activate_events_around_player(i);
            prepare(i);
        } else if (players[i].active) {
            play_sequence_calls.prepare_player_for_round(i);
        }
    }
}

void NameMacro() {
    char* level = level_state.current_level_file;
    for (size_t i = 0; i < sizeof level_state.current_level_file; ++i)
        level[i] = static_cast<char>(toupper(static_cast<unsigned char>(level[i])));
    char name[sizeof level_state.current_level_file + 1] = {};
    memcpy(name, level, sizeof level_state.current_level_file);
    NameMacroAfterLevel(name);
}

void PlayLevel() {
    SetUpLevel();
    const int32_t pending = pending_save_load;
    pending_save_load = 0;
    save_menu_request = 0;
    if (pending > 255) {
        const int32_t result = pending == kLoadReturnSnapshot ? play_sequence_calls.restore_return_snapshot()
                                                              : play_sequence_calls.savegame_load(pending);
        // A save that passed its header check but does not fit the level: the
        // game ends rather than playing on with half of it applied.
        if (result != 0) {
            f_log_msg("The saved game does not fit its level; the game ends");
            level_exit_code = kExitAbandoned;
            play_sequence_calls.reset_game_resources();
            return;
        }
    }
    play_sequence_calls.restart_music();
    play_sequence_calls.clear_screen_and_flip();
    play_sequence_calls.build_palette_tables();
    play_sequence_calls.game_loop();
    // Test runs see the level as it ended, before its console and objects go.
    WriteTestDump("level end");
    play_sequence_calls.clear_screen_and_flip();
    if (sound_enabled) play_sequence_calls.stop_all_sounds();
    play_sequence_calls.reset_game_resources();
}

// A finished level chains to the level its exit named; a name beginning with
// "END" (only three letters are compared) ends the episode.
void AfterFinishedLevel() {
    if (strncasecmp(level_state.current_level_file, "END", 3) != 0) {
        level_exit_code = 0;
        return;
    }
    if (game_mode >= kBattleMode && game_mode <= kCaptureTheFlagMode) level_exit_code = kExitEpisodeEnd;
    else if (episode_index == kCustomLevelEpisode) level_exit_code = kExitAbandoned;
    else play_sequence_calls.finish_episode();
}

void CloseSession() {
    session_active = 0;
    if (is_server) {
        play_sequence_calls.server_broadcast_closing();
        play_sequence_calls.select_video_mode(-1);
    }
    play_sequence_calls.net_de_initialize();
    const bool scored = level_exit_code == 5 || level_exit_code == kExitLevelFinished ||
                        level_exit_code == kExitEpisodeEnd;
    if (scored && cheat_mode == 0 && game_mode == kSinglePlayerMode) play_sequence_calls.enter_high_score();
    play_sequence_calls.flush_keyboard();
    play_sequence_calls.clear_caption_image();
}

} // namespace

void SetUpLevel() {
    play_sequence_calls.layout_viewports();
    if (recording_macro) NameMacro();
    play_sequence_calls.setup_level_objects();
    PlacePlayers();
}

void ReportLevelLoadFailure(int code, const char* level) {
    switch (code) {
    case kReadOk:
        return;
    case kReadFileNotFound:
        f_log_msg_and_fatal_r("Could not find level file or tileset for level \"%s\".", level);
        return;
    case kReadVersionTooNew:
        f_log_msg_and_fatal_r("The level file \"%s\" cannot be loaded because of a version conflict.", level);
        return;
    case -7:
        f_log_msg_and_fatal_p("There is not enough memory to load the level file \"%s\".", level);
        return;
    default:
        // Any other failure too: playing on with half a level would crash.
        f_log_msg_and_fatal_r("Could not load level file \"%s\" because the level file or tileset has been damaged.",
                              level);
        return;
    }
}

bool StartLevel() {
    level_exit_code = 0;
    if (NetworkClient() && !level_info_received[0] && !WaitForLevelInformation()) return false;

    play_sequence_calls.show_loading_screen(kLoadingLevel);
    play_sequence_calls.reset_game_resources();
    char level[sizeof level_state.current_level_file + 1] = {};
    memcpy(level, level_state.current_level_file, sizeof level_state.current_level_file);
    char name[kLevelNameBufferSize] = {};
    snprintf(name, sizeof name, "%s", level);
    if (NetworkClient()) {
        if (RefuseServerName("level", level)) return false;
        auto crc_of = [](char* candidate) { return play_sequence_calls.level_file_crc(candidate); };
        if (!FindServerFile("level", level, level_state.level_crc, true, crc_of, name, sizeof name)) return false;
    }
    int code = play_sequence_calls.load_level(name);
    if (code != 0) {
        play_sequence_calls.end_loading_screen();
        if (NetworkClient() && FromCache(name)) ReportDamagedServerFile("level", level, code);
        else ReportLevelLoadFailure(code, level);
        return false;
    }
    f_log_msg("Loading level '%.32s' (%s)", level_info.title, name);
    f_terminal_msg("Pell Hobblefoot 2: level '%.32s' (%s) starts", level_info.title, name);

    char tileset[sizeof level_info.tileset + 1] = {};
    memcpy(tileset, level_info.tileset, sizeof level_info.tileset);
    snprintf(name, sizeof name, "%s", tileset);
    if (NetworkClient()) {
        if (RefuseServerName("tileset", tileset)) return false;
        // Asked for and cached under the name the tileset reader opens.
        TilesetTransferName(tileset, tileset, sizeof tileset);
        // A missing tileset reads 0 and passes only when the server announced 0.
        auto crc_of = [](char* candidate) { return play_sequence_calls.tileset_file_crc(candidate); };
        if (!FindServerFile("tileset", tileset, level_state.tileset_crc, false, crc_of, name, sizeof name))
            return false;
    }
    code = play_sequence_calls.load_tileset(name);
    if (code != 0) {
        play_sequence_calls.end_loading_screen();
        if (NetworkClient() && FromCache(name)) ReportDamagedServerFile("tileset", tileset, code);
        else ReportLevelLoadFailure(code, level);
        return false;
    }
    play_sequence_calls.reset_sounds_for_level();
    play_sequence_calls.load_level_texts(level);
    play_sequence_calls.end_loading_screen();
    return true;
}

void RunPlaySession() {
    for (int i = 0; i < local_player_count; ++i) play_sequence_calls.reset_player(i);
    pause_menu_open = 0;
    // A game starts outside any secret level. One quit from inside a secret
    // level would otherwise take this game's first exit back into the old
    // game's snapshot, skip its gem tally and make its secret warps fatal. A
    // loaded save sets its own flag again when it is applied.
    return_snapshot_active = 0;
    std::memset(return_level_name, 0, sizeof return_level_name);
    session_active = 1;
    direct_level = 0;
    if (MultiplayerConnection > 0 && play_sequence_calls.net_start() != 1) {
        // The network is closed already; the sequence is over all the same.
        level_exit_code = kExitNetworkFailure;
        session_active = 0;
        return;
    }
    play_sequence_calls.select_video_mode(-1);
    if (StartLevel()) {
        for (;;) {
            PlayLevel();
            if (level_exit_code == kExitLevelFinished) AfterFinishedLevel();
            if (level_exit_code != 0 || quit_requested) break;
            if (!StartLevel()) break;
        }
    }
    CloseSession();
}
