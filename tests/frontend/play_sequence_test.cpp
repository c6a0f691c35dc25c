// The play sequence and the level start with recording stand-ins for the
// routines they call: the order of a level's start and end, the players'
// placement, the chaining the level ends leave, the close-down, and a network
// client's wait, cache and download with the server-name check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/player.h"
#include "host/host.h"
#include "net/net.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/kept_value.h"

namespace {

std::vector<std::string> calls;
void Note(const std::string& call) { calls.push_back(call); }
void NoteOf(const char* call, int player) { Note(std::string(call) + " " + std::to_string(player)); }

// What the recording game loop does on each call, in turn; past the end it quits.
std::vector<void (*)()> loop_script;
size_t loop_calls = 0;
int32_t session_during_loop = -1;
// The files the recording CRC readers know, by the name asked for.
std::map<std::string, uint32_t> crcs;
// What a download puts into the cache (name, CRC); false fails it.
bool download_works = true;
uint32_t downloaded_crc = 0;
// Counts down with each ClientReadStream: 3 delivers the level information on the third read. From
// 0 the count goes negative and nothing is delivered.
int stream_reads_until_info = 0;
int32_t net_start_result = 1;
int32_t finish_episode_code = 7;
int load_level_result = 0;
int load_tileset_result = 0;

// A file that is not in crcs reads as CRC 0, so a missing file matches a server that announced 0.
uint32_t CrcOf(const char* name) {
    auto it = crcs.find(name);
    return it == crcs.end() ? 0 : it->second;
}

PlaySequenceCalls RecordingCalls() {
    PlaySequenceCalls c = DefaultPlaySequenceCalls();
    c.net_start = [] {
        Note("NetStart");
        return net_start_result;
    };
    c.net_de_initialize = [] { Note("NetDeInitialize"); };
    c.server_broadcast_closing = [] { Note("ServerBroadcastClosing"); };
    c.client_read_stream = [] {
        Note("ClientReadStream");
        if (--stream_reads_until_info == 0) strcpy(level_info_received, "X");
        return 0;
    };
    c.client_download_file = [](const char* name) {
        Note(std::string("ClientDownloadFile ") + name);
        // Stores the file under its cache name, so a CRC lookup of "cache/" plus the name finds it
        // afterwards. A wrong downloaded_crc gives a download that works but does not match.
        if (download_works) crcs[std::string("cache/") + name] = downloaded_crc;
        return download_works;
    };
    c.level_file_crc = [](const char* name) {
        Note(std::string("LevelFileCrc ") + name);
        return CrcOf(name);
    };
    c.tileset_file_crc = [](char* name) {
        Note(std::string("TilesetFileCrc ") + name);
        return CrcOf(name);
    };
    c.load_level = [](const char* name) {
        Note(std::string("LoadLevel ") + name);
        strcpy(level_info.title, "Title");
        strcpy(level_info.tileset, "JUNGLE.W7T");
        return load_level_result;
    };
    c.load_tileset = [](char* name) {
        Note(std::string("LoadTileset ") + name);
        return load_tileset_result;
    };
    c.reset_sounds_for_level = [] { Note("ResetSoundsForLevel"); };
    c.load_level_texts = [](const char* level) { Note(std::string("LoadLevelTexts ") + level); };
    c.reset_game_resources = [] { Note("ResetGameResources"); };
    c.show_loading_screen = [](int32_t kind) { NoteOf("ShowLoadingScreen", kind); };
    c.end_loading_screen = [] { Note("EndLoadingScreen"); };
    c.select_video_mode = [](int32_t) {
        Note("SelectVideoMode");
        return true;
    };
    c.layout_viewports = [] { Note("LayoutViewports"); };
    c.setup_level_objects = [] { Note("SetupLevelObjects"); };
    c.reset_player = [](int p) { NoteOf("ResetPlayer", p); };
    c.place_at_character_start = [](int p) { NoteOf("PlaceAtCharacterStart", p); };
    c.place_at_random_start = [](int p) { NoteOf("PlaceAtRandomStart", p); };
    c.activate_events_around_player = [](int p) { NoteOf("ActivateEventsAroundPlayer", p); };
    c.prepare_player_for_level = [](int p) { NoteOf("PreparePlayerForLevel", p); };
    c.prepare_player_for_round = [](int p) { NoteOf("PreparePlayerForRound", p); };
    c.restart_music = [] { Note("RestartMusic"); };
    c.clear_screen_and_flip = [] { Note("ClearScreenAndFlip"); };
    c.build_palette_tables = [] { Note("BuildPaletteTables"); };
    c.game_loop = [] {
        Note("f_game_loop");
        // Taken here because session_active is back to 0 by the time RunPlaySession returns.
        session_during_loop = session_active;
        level_exit_code = 0;
        // The entry for this call decides how the level ends. With no entry left the quit request
        // is set, which ends the sequence, so a test without a script still comes to an end.
        if (loop_calls < loop_script.size()) loop_script[loop_calls]();
        else quit_requested = 1;
        ++loop_calls;
    };
    c.stop_all_sounds = [] { Note("StopAllSounds"); };
    c.flush_keyboard = [] { Note("FlushKeyboard"); };
    c.clear_caption_image = [] { Note("ClearCaptionImage"); };
    c.pump_messages = [] {};
    c.savegame_load = [](int32_t id) {
        NoteOf("f_savegame_load", id);
        return 0;
    };
    c.restore_return_snapshot = [] {
        Note("RestoreReturnSnapshot");
        return 0;
    };
    c.finish_episode = [] {
        Note("FinishEpisode");
        // Like the loop, the end of an episode reports through level_exit_code: 7 stops the
        // sequence, 0 lets it go on with the level named in level_state.
        level_exit_code = finish_episode_code;
    };
    c.enter_high_score = [] { Note("EnterHighScore"); };
    return c;
}

// rfind from position 0 can match at the start alone, which makes it a prefix test. The space in
// "LoadLevel " keeps "LoadLevelTexts DEMO1.W7L" out of the result.
std::vector<std::string> Starting(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}
bool Called(const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

class PlaySequenceTest : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        loop_script.clear();
        loop_calls = 0;
        session_during_loop = -1;
        crcs.clear();
        download_works = true;
        downloaded_crc = 0;
        stream_reads_until_info = 0;
        net_start_result = 1;
        finish_episode_code = 7;
        load_level_result = load_tileset_result = 0;
        play_sequence_calls = RecordingCalls();
        saved_state_ = level_state;
        // Filled by position, so the order here has to match the fields of saved_ declared below.
        // A new field needs its place in both and a line in TearDown.
        saved_ = {game_mode,  game_player_count, local_player_count, recording_macro, MultiplayerConnection,
                  is_server,  episode_index,     cheat_mode,         direct_level,    pending_save_load};
        saved_sound_ = sound_enabled;
        sound_enabled = 1;
        quit_requested = 0;
        level_exit_code = 0;
        game_mode = kSinglePlayerMode;
        local_player_count = game_player_count = 1;
        MultiplayerConnection = 0;
        is_server = 0;
        episode_index = 0;
        cheat_mode = 0;
        recording_macro = 0;
        pending_save_load = 0;
        level_info_received[0] = 0;
        net_failure_reason = 0;
        key_down[27] = 0;
        memset(players, 0, sizeof players);
        // In these tests local holds a number counted from 1, and 0 marks a player who is not
        // local. A local player's active is 2, a remote one's 1.
        players[0].local = 1;
        players[0].active = 2;
        strcpy(level_state.current_level_file, "DEMO1.W7L");
    }
    void TearDown() override {
        play_sequence_calls = DefaultPlaySequenceCalls();
        level_state = saved_state_;
        game_mode = saved_.mode;
        game_player_count = saved_.game_players;
        local_player_count = saved_.local_players;
        recording_macro = saved_.recording;
        MultiplayerConnection = saved_.connection;
        is_server = saved_.server;
        episode_index = saved_.episode;
        cheat_mode = saved_.cheat;
        direct_level = saved_.direct;
        pending_save_load = saved_.pending;
        sound_enabled = saved_sound_;
        quit_requested = 0;
        level_exit_code = 0;
        session_active = 0;
        level_info_received[0] = 0;
        net_failure_reason = 0;
        key_down[27] = 0;
        memset(players, 0, sizeof players);
        memset(macro_file_name, 0, sizeof macro_file_name);
    }

    // A network client whose server announced these CRCs.
    void BeClient(uint32_t level_crc, uint32_t tileset_crc) {
        MultiplayerConnection = 2;
        is_server = 0;
        // A non-empty name means that the level information has arrived, so StartLevel does not
        // wait for it.
        strcpy(level_info_received, "DEMO1.W7L");
        level_state.level_crc = level_crc;
        level_state.tileset_crc = tileset_crc;
    }

private:
    LevelState saved_state_;
    struct {
        int32_t mode, game_players, local_players, recording, connection, server, episode, cheat, direct, pending;
    } saved_;
    uint8_t saved_sound_ = 0;
};

TEST_F(PlaySequenceTest, ALevelStartsAndEndsInOrder) {
    direct_level = 1;
    pause_menu_open = 1;
    // loop_script is empty, so the first loop call sets the quit request and the level is played
    // once. The 1s put into direct_level and pause_menu_open above show that the run clears them.
    RunPlaySession();
    const std::vector<std::string> expected = {
        "ResetPlayer 0", "SelectVideoMode", "ShowLoadingScreen 0", "ResetGameResources", "LoadLevel DEMO1.W7L",
        "LoadTileset JUNGLE.W7T", "ResetSoundsForLevel", "LoadLevelTexts DEMO1.W7L", "EndLoadingScreen",
        "LayoutViewports", "SetupLevelObjects", "PlaceAtCharacterStart 0", "ActivateEventsAroundPlayer 0",
        "PreparePlayerForLevel 0", "RestartMusic", "ClearScreenAndFlip", "BuildPaletteTables", "f_game_loop",
        "ClearScreenAndFlip", "StopAllSounds", "ResetGameResources",
        // The close-down: no network game, no score (the quit request ended it).
        "NetDeInitialize", "FlushKeyboard", "ClearCaptionImage"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(session_during_loop, 1);
    EXPECT_EQ(session_active, 0);
    EXPECT_EQ(pause_menu_open, 0);
    EXPECT_EQ(direct_level, 0);
    // Without sound nothing is stopped.
    sound_enabled = 0;
    calls.clear();
    loop_calls = 0;
    quit_requested = 0;
    RunPlaySession();
    EXPECT_FALSE(Called("StopAllSounds"));
}

TEST_F(PlaySequenceTest, PlayersArePlacedByCountModeAndNetwork) {
    // One local player without a network game stands at the character's start; two players or a
    // network game take random starts. Race, battle and the remote players are prepared for a
    // round, the others for a level. The calls go by player number, so remote player 1 comes
    // before local player 3.
    struct Case {
        const char* name;
        int32_t local_players, mode, connection;
        std::vector<int> local, remote;
        std::vector<std::string> placing;
    } cases[] = {
        {"one player", 1, kSinglePlayerMode, 0, {0}, {},
         {"PlaceAtCharacterStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForLevel 0"}},
        {"one racer", 1, kRaceMode, 0, {0}, {},
         {"PlaceAtCharacterStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForRound 0"}},
        {"two players", 2, kCooperativeMode, 0, {0, 1}, {},
         {"PlaceAtRandomStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForLevel 0", "PlaceAtRandomStart 1",
          "ActivateEventsAroundPlayer 1", "PreparePlayerForLevel 1"}},
        {"two in battle", 2, kBattleMode, 0, {0, 1}, {},
         {"PlaceAtRandomStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForRound 0", "PlaceAtRandomStart 1",
          "ActivateEventsAroundPlayer 1", "PreparePlayerForRound 1"}},
        // One player of a network game takes a random start; a remote player is only prepared.
        {"network", 1, kCooperativeMode, 2, {3}, {1, 31},
         {"PreparePlayerForRound 1", "PlaceAtRandomStart 3", "ActivateEventsAroundPlayer 3", "PreparePlayerForLevel 3",
          "PreparePlayerForRound 31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(players, 0, sizeof players);
        for (int i : c.local) players[i].local = i + 1, players[i].active = 2;
        for (int i : c.remote) players[i].active = 1;
        local_player_count = c.local_players;
        game_mode = c.mode;
        MultiplayerConnection = c.connection;
        calls.clear();
        SetUpLevel();
        std::vector<std::string> expected = {"LayoutViewports", "SetupLevelObjects"};
        expected.insert(expected.end(), c.placing.begin(), c.placing.end());
        EXPECT_EQ(calls, expected);
    }
}

// The level ends as the game loop leaves them: a finished level chains to the
// name its exit left, "END" in any case ends the episode by the mode and the
// kind of level, and the score is entered only for a single-player game.
TEST_F(PlaySequenceTest, FinishedLevelsChainOrEndTheEpisode) {
    // The first loop call leaves next as the level name with code 6, a finished level; a second
    // one ends with code 5. A single entry in loads means that no second level was reached. In
    // "next episode" FinishEpisode leaves 0, so end.w7l is loaded like a level and the second loop
    // call gives 5.
    struct Case {
        const char* name;
        int32_t mode, episode, cheat;
        const char* next;
        int32_t finish_code;
        int32_t code;
        std::vector<std::string> loads;
        bool finish_episode, high_score;
    } cases[] = {
        {"episode end", kSinglePlayerMode, 0, 0, "ENDLESS1.W7L", 7, 7, {"LoadLevel DEMO1.W7L"}, true, true},
        {"next episode", kSinglePlayerMode, 0, 0, "end.w7l", 0, 5, {"LoadLevel DEMO1.W7L", "LoadLevel end.w7l"}, true,
         true},
        {"custom level", kSinglePlayerMode, kCustomLevelEpisode, 0, "eNd", 0, 3, {"LoadLevel DEMO1.W7L"}, false, false},
        {"battle", kBattleMode, 0, 0, "END.W7L", 0, 7, {"LoadLevel DEMO1.W7L"}, false, false},
        {"capture", kCaptureTheFlagMode, 0, 0, "ENDX", 0, 7, {"LoadLevel DEMO1.W7L"}, false, false},
        {"co-operative", kCooperativeMode, 0, 0, "END.W7L", 7, 7, {"LoadLevel DEMO1.W7L"}, true, false},
        {"cheat", kSinglePlayerMode, 0, 1, "END.W7L", 7, 7, {"LoadLevel DEMO1.W7L"}, true, false},
        {"chain", kSinglePlayerMode, 0, 0, "DEMO2.W7L", 7, 5, {"LoadLevel DEMO1.W7L", "LoadLevel DEMO2.W7L"}, false,
         true},
        {"two letters", kSinglePlayerMode, 0, 0, "EN.W7L", 7, 5, {"LoadLevel DEMO1.W7L", "LoadLevel EN.W7L"}, false,
         true},
    };
    // Static because the entries of loop_script are plain function pointers, whose lambdas cannot
    // capture the row's name.
    static const char* next;
    // Three letters decide: ENDLESS1.W7L, eNd and ENDX count as the end, while EN.W7L is an
    // ordinary next level. What the end does depends on the mode and the episode: battle and
    // capture give code 7 and a custom level 3, without FinishEpisode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strcpy(level_state.current_level_file, "DEMO1.W7L");
        game_mode = c.mode;
        episode_index = c.episode;
        cheat_mode = c.cheat;
        finish_episode_code = c.finish_code;
        next = c.next;
        loop_script = {[] {
                           strcpy(level_state.current_level_file, next);
                           level_exit_code = 6;
                       },
                       [] { level_exit_code = 5; }};
        loop_calls = 0;
        calls.clear();
        RunPlaySession();
        EXPECT_EQ(level_exit_code, c.code);
        EXPECT_EQ(Starting("LoadLevel "), c.loads);
        EXPECT_EQ(Called("FinishEpisode"), c.finish_episode);
        // The score is entered for the single-player rows that end with 5 or 7 and have no cheat
        // set. The custom level ends with 3 and gets none.
        EXPECT_EQ(Called("EnterHighScore"), c.high_score);
        EXPECT_EQ(session_active, 0);
    }
}

TEST_F(PlaySequenceTest, AQuitOrAnyOtherCodeEndsTheSequence) {
    for (int32_t code : {2, 3, 4, 8}) {
        SCOPED_TRACE(code);
        static int32_t left;
        left = code;
        loop_script = {[] { level_exit_code = left; }};
        loop_calls = 0;
        calls.clear();
        RunPlaySession();
        EXPECT_EQ(level_exit_code, code);
        EXPECT_EQ(Starting("f_game_loop").size(), 1u);
        EXPECT_FALSE(Called("EnterHighScore"));
    }
    // A finished level with the quit request set does not go on.
    loop_script = {[] {
        strcpy(level_state.current_level_file, "DEMO2.W7L");
        level_exit_code = 6;
        quit_requested = 1;
    }};
    loop_calls = 0;
    calls.clear();
    RunPlaySession();
    EXPECT_EQ(Starting("LoadLevel ").size(), 1u);
}

// SetUpLevel turns the name in level_state itself into upper case and builds the macro's name from
// it. The extension is replaced by .W7M, or .W7M is added when there is none, as for mylevel.
TEST_F(PlaySequenceTest, RecordingNamesTheMacroAfterTheLevelInUpperCase) {
    recording_macro = 1;
    for (const char* level : {"castle1.w7l", "mylevel"}) {
        SCOPED_TRACE(level);
        strcpy(level_state.current_level_file, level);
        SetUpLevel();
    }
    EXPECT_STREQ(level_state.current_level_file, "MYLEVEL");
    EXPECT_STREQ(macro_file_name, "MYLEVEL.W7M");
    strcpy(level_state.current_level_file, "castle1.w7l");
    SetUpLevel();
    EXPECT_STREQ(level_state.current_level_file, "CASTLE1.W7L");
    EXPECT_STREQ(macro_file_name, "CASTLE1.W7M");
}

TEST_F(PlaySequenceTest, APendingLoadRunsAfterTheSetUp) {
    // pending_save_load chooses what happens: 512 restores the return snapshot, 256 and 258 load a
    // save, and 1 and 255 load nothing at this point. The value is passed on unchanged as the id,
    // 258 as 258.
    struct Case {
        int32_t pending;
        const char* call;
    } cases[] = {{512, "RestoreReturnSnapshot"}, {258, "f_savegame_load 258"}, {256, "f_savegame_load 256"},
                 {1, nullptr}, {255, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        pending_save_load = c.pending;
        save_menu_request = 1;
        loop_calls = 0;
        calls.clear();
        RunPlaySession();
        const auto loop = std::find(calls.begin(), calls.end(), "f_game_loop");
        const auto prepared = std::find(calls.begin(), calls.end(), "PreparePlayerForLevel 0");
        if (c.call) {
            const auto load = std::find(calls.begin(), calls.end(), c.call);
            ASSERT_NE(load, calls.end());
            // The set-up places and prepares the players. A load that ran before it would be
            // followed by that placing, and one that ran after the loop had begun would come too
            // late for the start of play.
            EXPECT_LT(prepared, load);
            EXPECT_LT(load, loop);
        } else {
            EXPECT_TRUE(Starting("f_savegame_load").empty());
            EXPECT_FALSE(Called("RestoreReturnSnapshot"));
        }
        EXPECT_EQ(pending_save_load, 0);
        EXPECT_EQ(save_menu_request, 0);
    }
}

// Quitting from inside a secret level leaves its return flag and level name
// behind: the next game must not start inside it (its first exit would go back
// into the old game's snapshot and its secret warps would be fatal). A loaded
// save still brings its own flag, applied after the start.
TEST_F(PlaySequenceTest, AGameStartsOutsideTheSecretLevelTheLastOneWasQuitIn) {
    // Static so that the script's lambda can reach it without a capture. The -1 tells a loop that
    // did not run from a flag of 0.
    static int32_t flag_during_loop;
    flag_during_loop = -1;
    KeptValue<int32_t> kept_flag(return_snapshot_active);
    char kept_name[sizeof return_level_name];
    std::memcpy(kept_name, return_level_name, sizeof kept_name);
    loop_script = {[] { flag_during_loop = return_snapshot_active; }};

    return_snapshot_active = 1;
    std::strcpy(return_level_name, "OLD.W7L");
    RunPlaySession();
    EXPECT_EQ(flag_during_loop, 0);
    EXPECT_STREQ(return_level_name, "");

    // Behaves like a save made inside a secret level, which brings its own flag. The 1 expected
    // below shows that the start clears the old flag before the load; in the other order the
    // save's flag would be lost.
    play_sequence_calls.savegame_load = [](int32_t id) {
        NoteOf("f_savegame_load", id);
        return_snapshot_active = 1;
        return 0;
    };
    pending_save_load = 257;
    loop_calls = 0;
    RunPlaySession();
    EXPECT_EQ(flag_during_loop, 1);
    std::memcpy(return_level_name, kept_name, sizeof kept_name);
}

// A save that passes the screen's header check but not the full load ends the
// game instead of playing the level with part of the save applied.
TEST_F(PlaySequenceTest, AFailedFullLoadEndsTheGameWithCodeThree) {
    play_sequence_calls.savegame_load = [](int32_t id) {
        NoteOf("f_savegame_load", id);
        return -1;
    };
    pending_save_load = 257;
    RunPlaySession();
    EXPECT_TRUE(Called("f_savegame_load 257"));
    EXPECT_FALSE(Called("f_game_loop"));
    EXPECT_EQ(level_exit_code, 3);
    EXPECT_EQ(pending_save_load, 0);
    EXPECT_EQ(session_active, 0);
}

TEST_F(PlaySequenceTest, ANetworkStartThatFailsEndsWithCodeEight) {
    MultiplayerConnection = 1;
    // None of these is 1, the result the other tests use for a start that worked. The sequence
    // stops right after NetStart: nothing is loaded, and NetDeInitialize is not called either.
    for (int32_t result : {0, -1, -2}) {
        SCOPED_TRACE(result);
        net_start_result = result;
        calls.clear();
        RunPlaySession();
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(calls, (std::vector<std::string>{"ResetPlayer 0", "NetStart"}));
        EXPECT_EQ(session_active, 0);
    }
    // A server tells its clients it closes and builds the mode list again.
    net_start_result = 1;
    is_server = 1;
    calls.clear();
    RunPlaySession();
    // Just the last five calls are compared, since those before them belong to playing the level.
    // ServerBroadcastClosing has to come before NetDeInitialize, while the network is still there
    // to send on.
    const std::vector<std::string> closing(calls.end() - 5, calls.end());
    EXPECT_EQ(closing, (std::vector<std::string>{"ServerBroadcastClosing", "SelectVideoMode", "NetDeInitialize",
                                                 "FlushKeyboard", "ClearCaptionImage"}));
}

TEST_F(PlaySequenceTest, ALevelThatCannotBeLoadedEndsWithItsMessage) {
    // The codes fall into groups: -3, -6 and -9 share the message about damage, and -2, which has
    // no message of its own, gets it as well.
    struct Case {
        int code;
        const char* message;
    } cases[] = {
        {-1, "Could not find level file or tileset for level \"DEMO1.W7L\"."},
        {-4, "The level file \"DEMO1.W7L\" cannot be loaded because of a version conflict."},
        {-3, "Could not load level file \"DEMO1.W7L\" because the level file or tileset has been damaged."},
        {-6, "Could not load level file \"DEMO1.W7L\" because the level file or tileset has been damaged."},
        {-9, "Could not load level file \"DEMO1.W7L\" because the level file or tileset has been damaged."},
        {-7, "There is not enough memory to load the level file \"DEMO1.W7L\"."},
        // A result the table does not name is not played on as if loaded.
        {-2, "Could not load level file \"DEMO1.W7L\" because the level file or tileset has been damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        load_level_result = c.code;
        calls.clear();
        std::string message = CatchFatal([] { StartLevel(); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(calls.back(), "EndLoadingScreen");
        // The tileset's failure names the level too.
        load_level_result = 0;
        load_tileset_result = c.code;
        message = CatchFatal([] { StartLevel(); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        load_tileset_result = 0;
    }
}

// A client loads the working folder's file when its CRC is the server's,
// else the cached copy, else downloads into the cache.
TEST_F(PlaySequenceTest, AClientFindsCachesOrDownloadsTheServersFiles) {
    // The server's CRCs are 11 for the level and 22 for the tileset. In "cached" the client's own
    // DEMO1.W7L has 10, so the copy with 11 is loaded from its cache path. In "downloaded" there
    // is no level file; the download stores 11 in the cache and that copy is loaded. In "wrong
    // crc" it stores 12, so the start fails.
    struct Case {
        const char* name;
        std::map<std::string, uint32_t> files;
        uint32_t downloaded;
        bool works;
        bool started;
        std::string loaded_level, loaded_tileset, downloads;
    } cases[] = {
        {"both here", {{"DEMO1.W7L", 11}, {"JUNGLE.W7T", 22}}, 0, true, true, "DEMO1.W7L", "JUNGLE.W7T", ""},
        {"cached", {{"DEMO1.W7L", 10}, {"cache/DEMO1.W7L", 11}, {"cache/JUNGLE.W7T", 22}}, 0, true, true,
         "cache/DEMO1.W7L", "cache/JUNGLE.W7T", ""},
        {"downloaded", {{"JUNGLE.W7T", 22}}, 11, true, true, "cache/DEMO1.W7L", "JUNGLE.W7T", "DEMO1.W7L"},
        {"failed", {}, 11, false, false, "", "", "DEMO1.W7L"},
        {"wrong crc", {}, 12, true, false, "", "", "DEMO1.W7L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeClient(11, 22);
        crcs = c.files;
        downloaded_crc = c.downloaded;
        download_works = c.works;
        net_failure_reason = 0;
        calls.clear();
        EXPECT_EQ(StartLevel(), c.started);
        const auto level = Starting("LoadLevel "), tileset = Starting("LoadTileset ");
        // The offsets here and below are the lengths of the prefixes: 10 for "LoadLevel ", 12 for
        // "LoadTileset " and 19 for "ClientDownloadFile ". What remains is the file name.
        EXPECT_EQ(level.empty() ? "" : level[0].substr(10), c.loaded_level);
        EXPECT_EQ(tileset.empty() ? "" : tileset[0].substr(12), c.loaded_tileset);
        const auto downloads = Starting("ClientDownloadFile ");
        EXPECT_EQ(downloads.empty() ? "" : downloads[0].substr(19), c.downloads);
        if (!c.started) {
            EXPECT_EQ(level_exit_code, 8);
            EXPECT_EQ(net_failure_reason, c.works ? 6 : 0);
            EXPECT_EQ(calls.back(), "EndLoadingScreen");
        }
        if (!c.downloads.empty()) {
            EXPECT_TRUE(Called("ShowLoadingScreen 2"));
        }
    }
    // A tileset the server announced as 0 passes when it is missing here.
    BeClient(11, 0);
    // JUNGLE.W7T is not in the map, so its CRC reads as 0 and equals the announced 0. No download
    // is asked for and the level starts.
    crcs = {{"DEMO1.W7L", 11}};
    calls.clear();
    EXPECT_TRUE(StartLevel());
    EXPECT_TRUE(Starting("ClientDownloadFile ").empty());
    // A wrong tileset that downloads wrong again.
    BeClient(11, 22);
    crcs = {{"DEMO1.W7L", 11}};
    // The download stores 23 while the server announced 22. It is not tried a second time: one
    // request, then reason 6.
    downloaded_crc = 23;
    EXPECT_FALSE(StartLevel());
    EXPECT_EQ(Starting("ClientDownloadFile "), (std::vector<std::string>{"ClientDownloadFile JUNGLE.W7T"}));
    EXPECT_EQ(net_failure_reason, 6);
}

// A client's file that the reader refuses: the server's (the cache's copy)
// ends the network game naming it; the game's own still ends the program.
TEST_F(PlaySequenceTest, AServersFileThatFailsToLoadEndsTheNetworkGameNotTheProgram) {
    // Where the file came from decides, not the code: -3 for the cached level ends the network
    // game, while -3 for the installed one is fatal. Even -1, not found, is reported as damage
    // when the file is the cache's copy.
    struct Case {
        const char* what;
        std::map<std::string, uint32_t> files;
        int level_result, tileset_result;
        const char* damaged;  // null: fatal
    } cases[] = {
        {"cached level", {{"cache/DEMO1.W7L", 11}, {"JUNGLE.W7T", 22}}, -3, 0, "DEMO1.W7L"},
        {"cached level not found", {{"cache/DEMO1.W7L", 11}, {"JUNGLE.W7T", 22}}, -1, 0, "DEMO1.W7L"},
        {"cached tileset", {{"DEMO1.W7L", 11}, {"cache/JUNGLE.W7T", 22}}, 0, -6, "JUNGLE.W7T"},
        {"installed level", {{"DEMO1.W7L", 11}, {"JUNGLE.W7T", 22}}, -3, 0, nullptr},
        {"installed tileset", {{"DEMO1.W7L", 11}, {"JUNGLE.W7T", 22}}, 0, -9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeClient(11, 22);
        crcs = c.files;
        load_level_result = c.level_result;
        load_tileset_result = c.tileset_result;
        net_damaged_file[0] = 0;
        calls.clear();
        // Starts as true, so the false expected below has to come from StartLevel. In the fatal
        // rows StartLevel does not return a result, which is why the loop goes on to the next row
        // after checking the message.
        bool started = true;
        const std::string message = CatchFatal([&] { started = StartLevel(); });
        if (!c.damaged) {
            EXPECT_NE(message.find("has been damaged"), std::string::npos) << message;
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_FALSE(started);
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(net_failure_reason, kFailServerFileDamaged);
        EXPECT_STREQ(net_damaged_file, c.damaged);
        EXPECT_EQ(calls.back(), "EndLoadingScreen");
    }
    load_level_result = load_tileset_result = 0;
    // The fixture does not reset net_damaged_file, so it is cleared here for the tests that
    // follow.
    net_damaged_file[0] = 0;
}

// A name from the server that could leave the cache folder is never looked
// up, requested or loaded.
TEST_F(PlaySequenceTest, AClientRefusesNamesThatAreNotPlainFileNames) {
    // Each name breaks the rule in a different way: a parent folder, a sub-folder, a drive letter,
    // a leading dot, and an extension that is neither a level's nor a tileset's.
    for (const char* name : {"..\\PELL2.CFG", "cache/x.w7l", "C:x", ".hidden", "run.exe"}) {
        SCOPED_TRACE(name);
        BeClient(11, 22);
        strcpy(level_state.current_level_file, name);
        calls.clear();
        EXPECT_FALSE(StartLevel());
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(net_failure_reason, 6);
        EXPECT_TRUE(Starting("LevelFileCrc").empty());
        EXPECT_TRUE(Starting("ClientDownloadFile").empty());
        EXPECT_TRUE(Starting("LoadLevel").empty());
    }
    // The same for the tileset the level names.
    BeClient(11, 22);
    strcpy(level_state.current_level_file, "DEMO1.W7L");
    crcs = {{"DEMO1.W7L", 11}};
    // The level file itself matches and loads; the bad name comes out of its contents. The name
    // check therefore has to run again after the level is loaded and before the tileset's CRC is
    // looked up.
    play_sequence_calls.load_level = [](const char*) {
        strcpy(level_info.tileset, "../../x.w7t");
        return 0;
    };
    calls.clear();
    EXPECT_FALSE(StartLevel());
    EXPECT_TRUE(Starting("TilesetFileCrc").empty());
    EXPECT_TRUE(Starting("LoadTileset").empty());
    EXPECT_EQ(net_failure_reason, 6);
}

TEST_F(PlaySequenceTest, AClientWaitsForTheLevelInformation) {
    BeClient(11, 22);
    crcs = {{"DEMO1.W7L", 11}, {"JUNGLE.W7T", 22}};
    level_info_received[0] = 0;
    stream_reads_until_info = 3;
    EXPECT_TRUE(StartLevel());
    // The wait has a loading screen of its own, kind 1, which ends before the one for loading,
    // kind 0, begins. The first eight calls cover the wait up to that change, with three reads
    // because the information comes on the third.
    const std::vector<std::string> wait(calls.begin(), calls.begin() + 8);
    EXPECT_EQ(wait, (std::vector<std::string>{"ShowLoadingScreen 1", "ResetGameResources", "FlushKeyboard",
                                              "ClientReadStream", "ClientReadStream", "ClientReadStream",
                                              "EndLoadingScreen", "ShowLoadingScreen 0"}));
    // Esc or the quit request leaves the wait with code 3.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        level_info_received[0] = 0;
        stream_reads_until_info = 1000;
        (how ? quit_requested : key_down[27]) = 1;
        calls.clear();
        EXPECT_FALSE(StartLevel());
        EXPECT_EQ(level_exit_code, 3);
        EXPECT_EQ(calls.back(), "EndLoadingScreen");
        EXPECT_TRUE(Starting("LoadLevel").empty());
        quit_requested = key_down[27] = 0;
    }
    // A connection that ends, and a server that never sends the information,
    // end the wait with code 8.
    const ClientWaitLimits kept = client_wait_limits;
    // With a limit of 0 the wait is over as soon as the clock moves, so the test does not have to
    // spend real time.
    client_wait_limits.level_info_ms = 0;
    // A clock that moves at each reading: a wait that an earlier test's
    // pending event ends at once must still see time pass.
    static uint32_t ticking = 100000;
    HostSetTimeSource([] { return ++ticking; });
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        level_info_received[0] = 0;
        net_failure_reason = 0;
        stream_reads_until_info = 1000;
        if (how == 0) {
            // Acts as a connection that ended: the read itself sets the reason and returns a code
            // that is not 0. StartLevel must keep that reason 7 and not put its time-out in its
            // place.
            play_sequence_calls.client_read_stream = [] {
                net_failure_reason = 7;
                level_exit_code = 8;
                return level_exit_code;
            };
        }
        calls.clear();
        EXPECT_FALSE(StartLevel());
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(net_failure_reason, how == 0 ? 7 : kFailTimeOut);
        EXPECT_EQ(calls.back(), "EndLoadingScreen");
        EXPECT_TRUE(Starting("LoadLevel").empty());
        // Puts the plain reader back, so the second pass gets no error from the stream and runs
        // into the time limit.
        play_sequence_calls = RecordingCalls();
    }
    HostSetTimeSource(nullptr);
    client_wait_limits = kept;
}

// The bar is half the width times received over 124 * blocks, rounded down and capped at half the
// width. At width 640, 620 of 1240 bytes give 320 / 2 = 160, and 5000 bytes stop at 320.
TEST(LoadingBar, GrowsWithTheBytesReceived) {
    struct Case {
        int32_t width;
        uint32_t received, blocks;
        int32_t bar;
    } cases[] = {
        {640, 0, 10, 0},
        {640, 620, 10, 160},
        {640, 1240, 10, 320},
        {640, 5000, 10, 320},
        {320, 124, 1, 160},
        // The largest download: 124 x blocks passes 32 bits.
        {640, 0xFFFFFFFFu, 0xFFFFFFFFu, 2},
        {640, 0x7FFFFFFFu, 0x02000000u, 165},
        {1600, 0xFFFFFFFFu, 0x01000000u, 800},
    };
    // In the row that expects 165 the total, 124 * 0x02000000, still fits 32 bits but 320 *
    // received does not, so the multiplication needs the wider type as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.received) + " of " + std::to_string(c.blocks));
        EXPECT_EQ(LoadingBarWidth(c.width, c.received, c.blocks), c.bar);
    }
}

} // namespace
