// The network menus: the host settings' moves and editing rules as tables,
// the stored settings as they are read and written, the error screen's
// messages, the join list's moves, typed servers and deletions, and whole
// screens driven by input scripts on the stepped clock with a fake browser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/net_menus.h"
#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/frontend/screen_data_fixture.h"
#include "tests/frontend/screen_run_fixture.h"
#include "tests/support/config_home.h"
#include "tests/support/kept_value.h"
#include "tests/support/run_program.h"

namespace {

// Texts named by their index ("t156").
class FakeTexts {
public:
    // The strings are finished before any pointer to them is taken. push_back may move the whole
    // vector, and assigning entry 284 may change that string's buffer, so a c_str() taken in the
    // first loop could dangle.
    FakeTexts() {
        memcpy(saved_, language_strings, sizeof saved_);
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) texts_.push_back("t" + std::to_string(i));
        texts_[284] = "- Server -";
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = texts_[i].c_str();
    }
    // Runs before texts_ is destroyed, so language_strings never points at freed text once the
    // object is gone.
    ~FakeTexts() { memcpy(language_strings, saved_, sizeof saved_); }

private:
    // Owns the characters that language_strings points to while the object lives, so it must not
    // change after the constructor.
    std::vector<std::string> texts_;
    const char* saved_[kLanguageTextCount];
};

// The host settings' globals, put back after each test.
class HostGlobals : public ::testing::Test {
protected:
    // Connection 1 is the one under which the private game, password and player limit items can be
    // reached. The exit code starts at 0 so that a test can tell whether the screen set it.
    void SetUp() override {
        MultiplayerConnection = 1;
        quit_requested = 0;
        level_exit_code = 0;
    }
    void TearDown() override {
        MultiplayerConnection = 0;
        net_private_game = 0;
        memset(net_password, 0, sizeof net_password);
        memset(net_server_name, 0, sizeof net_server_name);
        quit_requested = 0;
    }
    KeptValue<LevelState> kept_state_{level_state};
    KeptValue<int32_t> kept_mode_{game_mode};
    KeptValue<int8_t> kept_max_{max_players};
};

// The count row of the editing table sends this code and the players row sends plain 0x2E. Both
// are expected to work as Delete and put the number at 5.
constexpr uint16_t kDelete = 0x12E;

// Under connection 1 a step goes to the neighbouring item and wraps between 0 and 7. Under the
// connections 0, 2 and 3 items 2 to 4 are passed over, so down from 1 gives 5 and up from 5 gives
// 1. A vertical of 0 leaves the item where it is.
TEST(HostItems, MovesWrapAndSkipThePrivateItemsWithoutListServers) {
    struct Case {
        int32_t item, vertical, connection, want;
    } cases[] = {
        {0, -1, 1, 7}, {7, 1, 1, 0}, {1, 1, 1, 2}, {4, 1, 1, 5}, {5, -1, 1, 4}, {3, 0, 1, 3},
        {1, 1, 2, 5}, {5, -1, 2, 1}, {1, 1, 3, 5}, {5, -1, 0, 1}, {0, -1, 2, 7}, {7, 1, 3, 0},
        {6, -1, 2, 5}, {0, 1, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepHostItem(c.item, c.vertical, c.connection), c.want)
            << c.item << " " << c.vertical << " connection " << c.connection;
}

// Every row puts one value in place, runs a single frame on an item that is already being edited,
// and compares the value, the editing flag and the item afterwards.
TEST_F(HostGlobals, EditingRules) {
    enum What { kCount, kMax, kMode, kPrivate, kPassword, kName, kLevel };
    // Typed digits work as on a calculator and are then limited: 7 with '3' gives 7 * 10 + 3 = 73,
    // while 12 with '5' gives 125 and is held at 100. Backspace divides by ten, so 57 becomes 5
    // and 7 becomes 0. Space adds ten, so 95 would be 105 and also stops at 100. The player limit
    // follows the same arithmetic with 32 as its top.
    struct Case {
        const char* what;
        int32_t item;
        // Picks both the global that takes the start number and the one read back after the frame.
        What field;
        int32_t before;       // the number, mode or private flag; texts start as "ab"
        // The five values are the vertical step, the horizontal step, select (1) or back (-1), the
        // key code and the typed character. One key can fill several of them: Space arrives as
        // select, key 0x20 and ' ' together, which is why the rows tell it apart from Enter with
        // 13.
        MenuFrameInput in;
        int32_t after;        // the number, mode or flag; for texts the length
        // A count of 0 or a player limit of 2 holds the editor open, so the item stays put and
        // editing stays 1 until the value is raised. With a usable value, up and down end the
        // editing and move in the same frame, as from item 1 to 2.
        int32_t editing, item_after;
    } cases[] = {
        {"digit appended", 1, kCount, 7, {0, 0, 0, 0, '3'}, 73, 1, 1},
        {"digits never above 100", 1, kCount, 12, {0, 0, 0, 0, '5'}, 100, 1, 1},
        {"backspace below ten gives 0", 1, kCount, 7, {0, 0, 0, 0, 8}, 0, 1, 1},
        {"backspace drops a digit", 1, kCount, 57, {0, 0, 0, 0, 8}, 5, 1, 1},
        {"space adds ten and keeps editing", 1, kCount, 95, {0, 0, 1, 0x20, ' '}, 100, 1, 1},
        {"delete gives five", 1, kCount, 60, {0, 0, 0, kDelete, 0}, 5, 1, 1},
        {"left", 1, kCount, 1, {0, -1, 0, 0, 0}, 0, 1, 1},
        {"right stops at 100", 1, kCount, 100, {0, 1, 0, 0, 0}, 100, 1, 1},
        {"a count of 0 ignores select", 1, kCount, 0, {0, 0, 1, 13, 13}, 0, 1, 1},
        {"a count of 0 ignores back", 1, kCount, 0, {0, 0, -1, 27, 27}, 0, 1, 1},
        {"a count of 0 ignores down", 1, kCount, 0, {1, 0, 0, 0, 0}, 0, 1, 1},
        {"right unlocks in the same frame", 1, kCount, 0, {0, 1, 0, 0, 0}, 1, 1, 1},
        {"select ends editing", 1, kCount, 4, {0, 0, 1, 13, 13}, 4, 0, 1},
        {"back ends editing only", 1, kCount, 4, {0, 0, -1, 27, 27}, 4, 0, 1},
        {"down ends editing and moves", 1, kCount, 4, {1, 0, 0, 0, 0}, 4, 0, 2},
        {"players: digit over 32 gives 32", 4, kMax, 25, {0, 0, 0, 0, '7'}, 32, 1, 4},
        {"players: backspace", 4, kMax, 32, {0, 0, 0, 0, 8}, 3, 1, 4},
        {"players: below 3 locks", 4, kMax, 3, {0, -1, 0, 0, 0}, 2, 1, 4},
        {"players: locked up", 4, kMax, 2, {-1, 0, 0, 0, 0}, 2, 1, 4},
        {"players: space adds ten", 4, kMax, 2, {0, 0, 1, 0x20, ' '}, 12, 1, 4},
        {"players: delete", 4, kMax, 2, {0, 0, 0, 0x2E, 0}, 5, 1, 4},
        {"mode right from battle", 0, kMode, kBattleMode, {0, 1, 0, 0, 0}, kTreasureHuntMode, 1, 0},
        {"mode left from battle", 0, kMode, kBattleMode, {0, -1, 0, 0, 0}, kCaptureTheFlagMode, 1, 0},
        {"mode right from flag wraps", 0, kMode, kCaptureTheFlagMode, {0, 1, 0, 0, 0}, kBattleMode, 1, 0},
        {"private: right toggles", 2, kPrivate, 0, {0, 1, 0, 0, 0}, 1, 1, 2},
        {"private: space toggles and ends", 2, kPrivate, 1, {0, 0, 1, 0x20, ' '}, 0, 0, 2},
        {"password: letter", 3, kPassword, 1, {0, 0, 0, 0, 'x'}, 3, 1, 3},
        {"password: space keeps editing", 3, kPassword, 1, {0, 0, 1, 0x20, ' '}, 3, 1, 3},
        {"password: other characters are dropped", 3, kPassword, 1, {0, 0, 0, 0, '-'}, 2, 1, 3},
        {"password: backspace", 3, kPassword, 1, {0, 0, 0, 0, 8}, 1, 1, 3},
        {"name: dot", 5, kName, 0, {0, 0, 0, 0, '.'}, 3, 1, 5},
        {"name: up moves to the player limit", 5, kName, 0, {-1, 0, 0, 0, 0}, 2, 0, 4},
        {"level: digit", 6, kLevel, 0, {0, 0, 0, 0, '9'}, 3, 1, 6},
    };
    for (const Case& c : cases) {
        // Fields that a row is not about get values that do not lock the editor: a count of 10, 32
        // players and a private game, without which the password could not be edited.
        level_state.score_limit = c.field == kCount ? c.before : 10;
        max_players = static_cast<int8_t>(c.field == kMax ? c.before : 32);
        game_mode = c.field == kMode ? c.before : kBattleMode;
        net_private_game = static_cast<uint8_t>(c.field == kPrivate ? c.before : 1);
        // With "ab" as the start a length tells what happened: 3 for a character taken, 2 for one
        // dropped, 1 for a backspace.
        strcpy(net_password, "ab");
        strcpy(net_server_name, "ab");
        // The "x" in the other rows is no mode's level name, so the mode rows can see below that a
        // step has replaced it.
        strcpy(level_state.current_level_file, c.field == kLevel ? "ab" : "x");
        HostSettingsState s{c.item, 1};
        // No row may end the screen, not even those with back: while an item is edited, back
        // closes the editor at most.
        EXPECT_FALSE(HostSettingsFrame(&s, c.in)) << c.what;
        int32_t got = 0;
        switch (c.field) {
        case kCount: got = level_state.score_limit; break;
        case kMax: got = max_players; break;
        case kMode: got = game_mode; break;
        case kPrivate: got = net_private_game; break;
        case kPassword: got = static_cast<int32_t>(strlen(net_password)); break;
        case kName: got = static_cast<int32_t>(strlen(net_server_name)); break;
        case kLevel: got = static_cast<int32_t>(strlen(level_state.current_level_file)); break;
        }
        EXPECT_EQ(got, c.after) << c.what;
        EXPECT_EQ(s.editing, c.editing) << c.what;
        EXPECT_EQ(s.item, c.item_after) << c.what;
        // Stepping the mode also has to put that mode's own level in place, otherwise the old
        // level would stay beside the new mode.
        if (c.field == kMode) {
            EXPECT_STREQ(level_state.current_level_file, HostModeLevel(c.after)) << c.what;
        }
    }
}

// Types more letters than fit, one per frame, and expects the surplus to be dropped while editing
// goes on: 20 letters leave 14 in the password, and 40 leave 30 in the server name and in the
// level.
TEST_F(HostGlobals, TextsStopAtTheirLengths) {
    // The password takes input only in a private game, so the flag must be set before its item is
    // tried.
    net_private_game = 1;
    HostSettingsState s{kHostPassword, 1};
    net_password[0] = 0;
    for (int i = 0; i < 20; ++i) HostSettingsFrame(&s, {0, 0, 0, 0, 'p'});
    EXPECT_EQ(strlen(net_password), 14u);
    s = {kHostServerName, 1};
    net_server_name[0] = 0;
    for (int i = 0; i < 40; ++i) HostSettingsFrame(&s, {0, 0, 0, 0, 'n'});
    EXPECT_EQ(strlen(net_server_name), 30u);
    s = {kHostLevel, 1};
    level_state.current_level_file[0] = 0;
    for (int i = 0; i < 40; ++i) HostSettingsFrame(&s, {0, 0, 0, 0, 'l'});
    EXPECT_EQ(strlen(level_state.current_level_file), 30u);
}

TEST_F(HostGlobals, SelectingWithoutEditing) {
    // Go on without a name opens the name; with one it ends the screen.
    net_server_name[0] = 0;
    // The second value is 0, so no item is being edited and select acts on the item itself instead
    // of closing an editor.
    HostSettingsState s{kHostGoOn, 0};
    EXPECT_FALSE(HostSettingsFrame(&s, {0, 0, 1, 13, 13}));
    EXPECT_EQ(s.item, kHostServerName);
    EXPECT_EQ(s.editing, 1);
    strcpy(net_server_name, "srv");
    s = {kHostGoOn, 0};
    EXPECT_TRUE(HostSettingsFrame(&s, {0, 0, 1, 13, 13}));
    EXPECT_EQ(level_exit_code, 0);
    // The password is edited only in a private game.
    net_private_game = 0;
    // The same Enter is sent twice with only the private flag changed between, so the flag alone
    // decides whether the editor opens.
    s = {kHostPassword, 0};
    HostSettingsFrame(&s, {0, 0, 1, 13, 13});
    EXPECT_EQ(s.editing, 0);
    net_private_game = 1;
    HostSettingsFrame(&s, {0, 0, 1, 13, 13});
    EXPECT_EQ(s.editing, 1);
    // Back ends the screen; the quit request ends it even on a locked item.
    s = {kHostMode, 0};
    EXPECT_TRUE(HostSettingsFrame(&s, {0, 0, -1, 27, 27}));
    EXPECT_EQ(level_exit_code, 1);
    // A count of 0 under editing is the locked state from the table above, where back is ignored.
    // The frame below sends back without a key while quit_requested is set, and it must end the
    // screen with code 1 all the same; otherwise a quit could be held up by a half typed number.
    level_state.score_limit = 0;
    s = {kHostCount, 1};
    level_exit_code = 0;
    quit_requested = 1;
    EXPECT_TRUE(HostSettingsFrame(&s, {0, 0, -1, 0, 0}));
    EXPECT_EQ(level_exit_code, 1);
}

// Opens the mode item, lets one frame without input pass and closes it again. The mode is still
// treasure hunt, but the level "mine" has been replaced by that mode's own level, so merely
// opening and closing the item discards a level typed earlier.
TEST_F(HostGlobals, EditingTheModeWithoutAStepPutsItsLevelBack) {
    game_mode = kTreasureHuntMode;
    strcpy(level_state.current_level_file, "mine");
    HostSettingsState s{kHostMode, 0};
    HostSettingsFrame(&s, {0, 0, 1, 13, 13});
    HostSettingsFrame(&s, {0, 0, 0, 0, 0});
    HostSettingsFrame(&s, {0, 0, 1, 13, 13});
    EXPECT_EQ(s.editing, 0);
    EXPECT_STREQ(level_state.current_level_file, "treasur1");
}

// --- Stored settings -------------------------------------------------------------------------

class StoredHostSettings : public HostGlobals {
protected:
    // Each test gets a folder named after itself, so no stored value can reach another test. The
    // config home has to be in place before the first registry call of the test body.
    void SetUp() override {
        HostGlobals::SetUp();
        dir_ = FreshFolder("netmenus_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        config_.emplace(dir_);
        safe_mode = 0;
    }
    // Gives up the test's config home before the base class resets its globals.
    void TearDown() override {
        config_.reset();
        safe_mode = 0;
        HostGlobals::TearDown();
    }
    // Returns the whole store as text, so tests can check spelling, order and number format and
    // not only what the reader makes of it. If the file cannot be opened the result is an empty
    // string.
    std::string StoreText() const {
        std::ifstream in(dir_ / "pell2" / "user.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
    // Optional because the folder is only known in SetUp, and because TearDown has to end it at a
    // chosen moment.
    std::optional<ScopedConfigHome> config_;
};

// With an empty store each setting takes its start value: battle on "battle1", a count of 10, 32
// players, no private game and empty texts. The tests below use the same values to recognise a
// setting that was not read.
TEST_F(StoredHostSettings, NothingStoredGivesTheStartValues) {
    ReadHostSettings();
    EXPECT_EQ(game_mode, kBattleMode);
    EXPECT_EQ(level_state.score_limit, 10);
    EXPECT_EQ(net_private_game, 0);
    EXPECT_STREQ(net_password, "");
    EXPECT_EQ(max_players, 32);
    EXPECT_STREQ(net_server_name, "");
    EXPECT_STREQ(level_state.current_level_file, "battle1");
}

TEST_F(StoredHostSettings, StoredValuesAsRead) {
    // The texts are longer than their destinations and 200 does not fit a signed byte, so one read
    // shows how each kind of excess is handled.
    WriteRegistryString("Game", "NetPassword", std::string(20, 'p').c_str());
    WriteRegistryInt("Game", "NetPrivate", 1);
    WriteRegistryString("Game", "NetServerName", std::string(40, 's').c_str());
    WriteRegistryString("Game", "LevelFile", "abcdefghijklmnopq.w7l");
    WriteRegistryInt("Game", "MultiPlayerCount", 37);
    WriteRegistryInt("Game", "MaxPlayers", 200);
    // Only 4 and 5 select another mode. 2 and 3 both mean battle, and numbers outside that range,
    // negative ones included, fall back to battle as well.
    struct {
        int32_t stored, mode;
    } modes[] = {{2, kBattleMode},       {3, kBattleMode}, {4, kTreasureHuntMode}, {5, kCaptureTheFlagMode},
                   {0, kBattleMode},       {1, kBattleMode}, {6, kBattleMode},       {-4, kBattleMode}};
    for (const auto& m : modes) {
        WriteRegistryInt("Game", "MultiPlayerType", m.stored);
        ReadHostSettings();
        EXPECT_EQ(game_mode, m.mode) << m.stored;
    }
    // The reader keeps 15 of the 20 password characters and 31 of the 40 in the name, one more
    // each than the 14 and 30 that can be typed on the screen.
    EXPECT_EQ(std::string(net_password), std::string(15, 'p'));
    EXPECT_EQ(std::string(net_server_name), std::string(31, 's'));
    // The level name is cut after 13 characters, here "a" to "m", and the ending goes with the
    // rest.
    EXPECT_STREQ(level_state.current_level_file, "abcdefghijklm");
    EXPECT_EQ(level_state.score_limit, 37);
    EXPECT_EQ(net_private_game, 1);
    // 200 reads as a negative byte; the network start makes it 2.
    EXPECT_EQ(max_players, static_cast<int8_t>(200));
    // Without list servers the private flag is not read.
    MultiplayerConnection = 2;
    // The store still holds NetPrivate as 1, so the 0 below shows that the flag is set back and
    // not just left as the previous read had it.
    ReadHostSettings();
    EXPECT_EQ(net_private_game, 0);
    // -safe reads nothing.
    safe_mode = 1;
    // The long name and the 200 are still stored. Getting 32 and an empty name shows that the
    // start values are used in their place.
    ReadHostSettings();
    EXPECT_EQ(max_players, 32);
    EXPECT_STREQ(net_server_name, "");
}

// Numbers are stored as strings and strings as numbers. The contents would be valid if converted,
// for example "4" for treasure hunt or "1" for a private game, so a reader that converted them
// would fail here.
TEST_F(StoredHostSettings, ValuesOfTheWrongTypeTakeTheStartValues) {
    WriteRegistryString("Game", "MultiPlayerType", "4");
    WriteRegistryString("Game", "MultiPlayerCount", "7");
    WriteRegistryString("Game", "MaxPlayers", "8");
    WriteRegistryInt("Game", "NetServerName", 5);
    WriteRegistryInt("Game", "LevelFile", 5);
    WriteRegistryInt("Game", "NetPassword", 5);
    WriteRegistryString("Game", "NetPrivate", "1");
    ReadHostSettings();
    EXPECT_EQ(game_mode, kBattleMode);
    EXPECT_EQ(level_state.score_limit, 10);
    EXPECT_EQ(max_players, 32);
    EXPECT_STREQ(net_server_name, "");
    EXPECT_STREQ(level_state.current_level_file, "battle1");
    EXPECT_STREQ(net_password, "");
    EXPECT_EQ(net_private_game, 0);
}

TEST_F(StoredHostSettings, TheSevenWritesInTheirOrder) {
    strcpy(net_password, "pw");
    net_private_game = 1;
    strcpy(net_server_name, "Arena");
    game_mode = kCaptureTheFlagMode;
    // -56 is the signed byte with the bits of 200. Widened to 32 bits it is 0xFFFFFFC8, which the
    // store writes lowest byte first as c8,ff,ff,ff.
    max_players = static_cast<int8_t>(-56);
    strcpy(level_state.current_level_file, "capture1");
    level_state.score_limit = 9;
    WriteHostSettings();
    const std::string text = StoreText();
    const char* names[] = {"\"NetPassword\"=\"pw\"", "\"NetPrivate\"=", "\"NetServerName\"=\"Arena\"",
                           "\"MultiPlayerType\"=hex:05,00,00,00", "\"MaxPlayers\"=hex:c8,ff,ff,ff",
                           "\"LevelFile\"=\"capture1\"", "\"MultiPlayerCount\"=hex:09,00,00,00"};
    // Each search begins where the last one matched, so a value that is present but written
    // earlier than its predecessor is not found and the test fails.
    size_t at = 0;
    for (const char* name : names) {
        const size_t found = text.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << " in order in\n" << text;
        at = found;
    }
    struct stat st {};
    // Masking with 0777 drops the file type bits and leaves the permissions: 0600 is read and
    // write for the owner and nothing for group or others.
    ASSERT_EQ(stat((dir_ / "pell2" / "user.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the store with the password is its owner's only";
}

// --- Error screen ----------------------------------------------------------------------------

TEST(NetErrorMessages, OneMessagePerReason) {
    // An index of -1 marks a message given as literal text; otherwise the index names an entry of
    // the language texts. On a server the answer is 299 in place of the reason's own message, and
    // reasons above 13 get 302, the same as reason 0.
    struct Case {
        int32_t server;
        uint8_t reason;
        int32_t index;
        const char* text;
    } cases[] = {
        {1, 12, 299, nullptr}, {0, 0, 302, nullptr},  {0, 1, 316, nullptr},  {0, 2, 300, nullptr},
        {0, 3, 316, nullptr},  {0, 4, 317, nullptr},  {0, 5, 318, nullptr},  {0, 6, 319, nullptr},
        {0, 7, 320, nullptr},  {0, 8, 321, nullptr},  {0, 9, 322, nullptr},  {0, 10, 323, nullptr},
        {0, 11, -1, "#Server kicked you off"}, {0, 12, -1, "#Server banned you"},
        {0, 13, -1, "#Server dropped you: too many requests"}, {0, 14, 302, nullptr},
        {0, 255, 302, nullptr},
    };
    for (const Case& c : cases) {
        const NetErrorMessage m = NetErrorMessageFor(c.server, c.reason);
        EXPECT_EQ(m.index, c.index) << c.server << " " << int(c.reason);
        // Rows without a literal compare only the index and say nothing about the text pointer.
        if (c.text) {
            EXPECT_STREQ(m.text, c.text) << int(c.reason);
        }
    }
}

// --- Join list -------------------------------------------------------------------------------

TEST(JoinList, HighlightMovesPagesAndScrolls) {
    // Eight rows are shown from top on. The new position is first limited to the list, then made
    // visible: past the lower edge the selected entry becomes the top row, past the upper edge the
    // top goes back by eight. From 19 with top 12, eight up gives 11, which is above 12, so the
    // top becomes 4. From 15 with top 8, eight down gives 23, limited to 19, and the top becomes
    // 19.
    struct Case {
        int32_t selected, top, vertical, count;
        int32_t want_selected, want_top;
    } cases[] = {
        {7, 0, 1, 20, 8, 8},     // one below the eight rows: a whole page on
        {8, 8, -1, 20, 7, 0},    // one above: a page back
        {0, 0, 8, 20, 8, 8},     // Page Down
        {15, 8, 8, 20, 19, 19},  // Page Down stops at the last, the top row
        {19, 12, -8, 20, 11, 4},
        {3, 0, -8, 20, 0, 0},    // Page Up stops at the first
        {0, 0, 1, 0, 0, 0},      // an empty list
        {5, 0, 0, 3, 2, 0},      // a list that shrank
        {19, 12, 1, 20, 19, 12},
    };
    for (const Case& c : cases) {
        // The function changes both values in place, so each case works on copies and the table
        // stays intact for the failure messages.
        int32_t s = c.selected, t = c.top;
        MoveServerHighlight(c.vertical, c.count, &s, &t);
        EXPECT_EQ(s, c.want_selected) << c.selected << " " << c.vertical;
        EXPECT_EQ(t, c.want_top) << c.selected << " " << c.vertical;
    }
}

TEST(JoinList, TypedDottedAddresses) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001}, {"10.1.2.255", true, 0x0A0102FF}, {"1.2.3.256", false, 0},
        {"1.2.3", false, 0},             {"host.name", false, 0},          {"", false, 0},
        {" 1. 2. 3. 4", true, 0x01020304}, {"1.2.3.4.5", true, 0x01020304},
    };
    for (const Case& c : cases) {
        uint32_t a = 0;
        EXPECT_EQ(ParseTypedDottedAddress(c.text, &a), c.ok) << c.text;
        // After a refusal the address is not compared, so its content then is left open.
        if (c.ok) {
            EXPECT_EQ(a, c.address) << c.text;
        }
    }
}

// A browser list of the test's own, put in place of the browser's.
class OwnList : public ::testing::Test {
protected:
    // The calls are saved before one of them is replaced. The replacement resolves no name, which
    // keeps these tests off the network and makes each text that is not a dotted address an
    // unknown host.
    void SetUp() override {
        saved_calls_ = join_screen_calls;
        list_.assign(kServerListEntries, ServerListEntry{});
        server_list = list_.data();
        server_count = 0;
        join_screen_calls.get_host_addr = [](const char*) -> const NetAddress* { return nullptr; };
    }
    // server_list points into list_, so it is cleared here before the vector goes away with the
    // fixture.
    void TearDown() override {
        join_screen_calls = saved_calls_;
        server_list = nullptr;
        server_count = 0;
    }
    // Entry i gets the address 10.0.0.(i + 1) and the name "S" with its index, so a test can tell
    // where an entry came from after it was moved. State 3 stands for a server that has answered,
    // and slot 255 for one without a stored value.
    static void Fill(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            ServerListEntry& e = server_list[i];
            e = ServerListEntry{};
            e.address.family = kNetFamilyIp;
            e.address.ip.address = 0x0A000000u + uint32_t(i) + 1;
            e.address.ip.port = kGameStreamPort;
            e.state = 3;
            e.stored_slot = 255;
            snprintf(e.name, sizeof e.name, "S%i", i);
        }
        server_count = n;
    }
    FakeTexts texts_;
    std::vector<ServerListEntry> list_;
    JoinScreenCalls saved_calls_{};
};

TEST_F(OwnList, ASecondAddOfOneAddressPingsTheSameEntry) {
    EXPECT_TRUE(AddTypedServer("192.168.1.20"));
    // Pretends that the server has answered. The second add must put the state back to 1, which
    // asks for a new ping, and must not append a copy.
    server_list[0].state = 3;
    EXPECT_TRUE(AddTypedServer("192.168.1.20"));
    EXPECT_EQ(server_count, 1);
    EXPECT_EQ(server_list[0].state, 1);
    EXPECT_STREQ(server_list[0].name, "t278 192.168.1.20");
    EXPECT_EQ(server_list[0].address.ip.address, 0xC0A80114u);
    EXPECT_EQ(server_list[0].address.ip.port, kGameStreamPort);
    EXPECT_EQ(server_list[0].stored_slot, 255);
    EXPECT_FALSE(AddTypedServer("no such host"));
    EXPECT_FALSE(AddTypedServer("0.0.0.0"));
    EXPECT_EQ(server_count, 1);
}

TEST_F(OwnList, AResolvedNameKeepsItsPortAndTheTextCut) {
    // Stands in for the name lookup. The address is static because the caller gets a pointer to it
    // after the function has returned. Names longer than 20 characters come back with port 0, so
    // one function serves both port cases below.
    join_screen_calls.get_host_addr = [](const char* name) -> const NetAddress* {
        static NetAddress a{};
        a.family = kNetFamilyIp;
        a.ip.address = 0x7F000001;
        a.ip.port = strlen(name) > 20 ? 0 : 10060;
        return &a;
    };
    EXPECT_TRUE(AddTypedServer("localhost"));
    EXPECT_EQ(server_list[0].address.ip.port, 10060);
    EXPECT_STREQ(server_list[0].name, "t278 localhost");
    EXPECT_TRUE(AddTypedServer("a.very.long.host.name.of.the.local.network"));
    EXPECT_EQ(server_count, 2);
    // A port of 0 from the lookup is replaced by the game's own port, while the 10060 above was
    // kept.
    EXPECT_EQ(server_list[1].address.ip.port, kGameStreamPort);
    // The prefix "t278 " and the 42 letters of the host name make 47 characters, of which the
    // entry keeps 31.
    EXPECT_EQ(strlen(server_list[1].name), 31u);
}

TEST_F(OwnList, AFullListGivesEntryZeroToANewServer) {
    Fill(255);
    server_list[0].stored_slot = 3;
    EXPECT_TRUE(AddTypedServer("10.1.0.200"));
    EXPECT_EQ(server_count, 255);
    EXPECT_EQ(server_list[0].address.ip.address, 0x0A0100C8u);
    EXPECT_EQ(server_list[0].state, 1);
    // The slot of the replaced server must not stay behind: deleting the new entry would otherwise
    // remove a stored value that belongs to another address.
    EXPECT_EQ(server_list[0].stored_slot, 255);
    // One already listed is found, not replaced.
    EXPECT_TRUE(AddTypedServer("10.0.0.9"));
    EXPECT_EQ(server_list[8].state, 1);
    EXPECT_EQ(server_list[0].address.ip.address, 0x0A0100C8u);
}

TEST_F(OwnList, DeletingMovesTheLastEntryInAndForgetsTheStoredValue) {
    // Sends the registry calls of this test to a fresh folder. It has to exist before the first
    // write below.
    const ScopedConfigHome config(FreshFolder("netmenus_delete"));
    WriteRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "007", "10.0.0.2");
    WriteRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "008", "10.0.0.3");
    Fill(4);
    // Slot 7 belongs to the value named "007", the slot written with three digits. The entry's
    // position in the list, 1, plays no part in that name.
    server_list[1].stored_slot = 7;
    // Of S0 to S3, S1 is dropped and S3 takes its place, so the order is not kept. The place S3
    // came from is cleared, and only the value of slot 7 disappears from the store.
    DeleteServerEntry(1);
    EXPECT_EQ(server_count, 3);
    EXPECT_STREQ(server_list[1].name, "S3");
    EXPECT_EQ(server_list[3].state, 0);
    EXPECT_EQ(server_list[3].address.ip.address, 0u);
    EXPECT_EQ(ReadRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "007"), nullptr);
    EXPECT_NE(ReadRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "008"), nullptr);
    // The last entry only shortens the list.
    DeleteServerEntry(2);
    EXPECT_EQ(server_count, 2);
    EXPECT_STREQ(server_list[1].name, "S3");
    EXPECT_EQ(server_list[2].state, 0);
    // Indexes beyond the count or below zero are ignored and leave the list alone.
    DeleteServerEntry(5);
    DeleteServerEntry(-1);
    EXPECT_EQ(server_count, 2);
}

// --- Whole screens ---------------------------------------------------------------------------

// The fake browser: its own list, answers to pings as the test sets them,
// and a server that knows the password "secret".
struct FakeBrowser {
    // The state is static because the functions are static and have no object to carry it. It
    // therefore outlives a test, and Reset has to run before the next one.
    static inline std::vector<ServerListEntry> list;
    // The selection starts at -2, which is neither an entry nor the -1 for no selection, so a Stop
    // that never ran can be told from one that found nothing selected.
    static inline int32_t starts = 0, stops = 0, stopped_selection = -2;
    static inline bool start_result = true;
    static inline uint32_t start_wait_ms = 0;
    static inline std::vector<std::vector<uint8_t>> sent;
    // Set by Send and used up by Read, so one question gets exactly one answer, and only on a
    // later call.
    static inline bool answer_pending = false;
    static inline int32_t prefill = 0; // answered servers the list starts with

    static void Reset() {
        prefill = 0;
        list.clear();
        starts = stops = 0;
        stopped_selection = -2;
        start_result = true;
        start_wait_ms = 0;
        sent.clear();
        answer_pending = false;
    }
    // Builds a new list on each start, so what one run deleted or added does not reach the next.
    // Prefilled entry i has the address 11.0.0.i, which lets a test check which server sits at an
    // index.
    static bool Start() {
        ++starts;
        list.assign(kServerListEntries, ServerListEntry{});
        server_list = list.data();
        server_count = prefill;
        for (int32_t i = 0; i < prefill; ++i) {
            list[i].address.family = kNetFamilyIp;
            list[i].address.ip.address = 0x0B000000u + uint32_t(i);
            list[i].state = 3;
            list[i].stored_slot = 255;
            snprintf(list[i].name, sizeof list[i].name, "S%i", i);
        }
        // The list servers take a while: the connecting display runs meanwhile.
        const uint32_t until = f_ms_since_start() + start_wait_ms;
        while (f_ms_since_start() < until) f_msg_cb_handler1();
        // The result is given only after the wait. A false stands for a browser that failed to
        // start, although its list is already in place.
        return start_result;
    }
    // The selection is recorded before it is cleared, since tests want to know what was chosen.
    // The vector itself is kept, and only the global pointer goes, so a test can still look at the
    // entries after the screen has ended.
    static void Stop() {
        ++stops;
        stopped_selection = server_selected;
        server_selected = -1;
        server_list = nullptr;
        server_count = 0;
    }
    // A typed server answers at once: battle, with a password when it is the first.
    static void Ping() {
        for (int32_t i = 0; i < server_count; ++i)
            if (server_list[i].state == 1) {
                server_list[i].state = 3;
                server_list[i].game_mode = kBattleMode;
                server_list[i].ping_time = 12;
                server_list[i].password = i == 0 && server_list[i].address.ip.address == 0x0A000001u ? 1 : 0;
            }
    }
    static bool Send(const NetAddress*, uint8_t* datagram, int32_t length, bool) {
        // Keeps a copy of the bytes, so the tests can compare them after the screen's own buffer
        // is gone.
        sent.emplace_back(datagram, datagram + length);
        answer_pending = true;
        return true;
    }
    static void Read() {
        if (!answer_pending) return;
        answer_pending = false;
        const std::vector<uint8_t>& d = sent.back();
        // The first four bytes are the datagram's header and the rest is the password without a
        // closing zero. Reason 4 then means accepted and 3 refused.
        const std::string password(d.begin() + 4, d.end());
        net_failure_reason = password == "secret" ? 4 : 3;
    }
};

class NetScreenRun : public ScreenRunTest {
protected:
    void SetUp() override {
        ScreenRunTest::SetUp();
        saved_state_ = level_state;
        saved_calls_ = join_screen_calls;
        // Without this, counters and settings from the test before would still be in effect, as
        // they are static.
        FakeBrowser::Reset();
        // The initialisers follow the order of the members of JoinScreenCalls. The two empty
        // functions take calls that these tests need no effect from.
        join_screen_calls = {FakeBrowser::Start, [] {}, FakeBrowser::Ping, FakeBrowser::Stop, [] {},
                             FakeBrowser::Read, FakeBrowser::Send, [](const char*) -> const NetAddress* { return nullptr; }};
        // Connection 2 skips the private items, which the scripts rely on: down from the count
        // goes straight to the name. Tests that need another connection set it themselves.
        MultiplayerConnection = 2;
        // An accepted password stays in join_password after a screen ends, so it has to be emptied
        // before a script types one.
        memset(join_password, 0, sizeof join_password);
    }
    void TearDown() override {
        join_screen_calls = saved_calls_;
        server_list = nullptr;
        server_count = 0;
        level_state = saved_state_;
        MultiplayerConnection = 0;
        net_private_game = 0;
        memset(net_password, 0, sizeof net_password);
        memset(net_server_name, 0, sizeof net_server_name);
        net_failure_reason = 0;
        quit_requested = 0;
        safe_mode = 0;
        ScreenRunTest::TearDown();
    }

    // Like the helper of the stored settings, but reads the store below the folder of this screen
    // run.
    std::string StoreText() const {
        std::ifstream in(folder_->path() / "config" / "pell2" / "user.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    LevelState saved_state_{};
    JoinScreenCalls saved_calls_{};
    FakeTexts texts_;
};

using V = std::vector<std::string>;

TEST_F(NetScreenRun, HostingWithATypedNameStoresWhatTheScreenShowed) {
    // Down from the count lands on the name; go on with an empty name opens it.
    Script("key Down\nkey Down\nkey Enter\ntext \"My Arena\"\nkey Enter\nkey Down\nkey Down\nkey Enter");
    // The script goes from the mode to the count and on to the name, opens it, types and closes it
    // with Enter, then passes the level to reach "go on", whose Enter ends the screen with code 0.
    HostSettingsMenu();
    EXPECT_EQ(Screens(), V{"HOST_SETTINGS"});
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_STREQ(net_server_name, "My Arena");
    const std::string text = StoreText();
    // Numbers are stored as four bytes with the lowest first, so 20,00,00,00 is 32 players and
    // 0a,00,00,00 is a count of 10. Apart from the typed name these are the start values, written
    // although nobody changed them.
    for (const char* want : {"\"NetServerName\"=\"My Arena\"", "\"MultiPlayerType\"=hex:02,00,00,00",
                             "\"MaxPlayers\"=hex:20,00,00,00", "\"LevelFile\"=\"battle1\"",
                             "\"MultiPlayerCount\"=hex:0a,00,00,00", "\"NetPrivate\"=hex:00,00,00,00"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
}

// The Enter that left the menu before types a character too; it must not
// select on this screen's first frame (up from the first item lands on "go on").
TEST_F(NetScreenRun, TheCharacterOfTheKeyThatOpenedTheScreenSelectsNothing) {
    // A stored name is needed for the test to mean anything: with an empty one, select on "go on"
    // would open the name instead of ending the screen.
    WriteRegistryString("Game", "NetServerName", "Hideout");
    // Leaves a carriage return waiting before the screen opens. Were it still taken after the move
    // to "go on", the screen would end with code 0 before Escape could give 1.
    PutTypedChar(13);
    Script("key Up\nkey Escape");
    HostSettingsMenu();
    EXPECT_EQ(level_exit_code, 1) << "the earlier Enter went on with the settings";
}

TEST_F(NetScreenRun, BackingOutStoresToo) {
    // 5 is the stored number for capture the flag and 2 the one for battle, so the store shows
    // whether the step was written.
    WriteRegistryInt("Game", "MultiPlayerType", 5);
    WriteRegistryInt("Game", "MaxPlayers", 200);
    // The mode item: right from capture the flag wraps to battle, then back out twice.
    Script("key Enter\nkey Right\nkey Escape\nkey Escape");
    HostSettingsMenu();
    EXPECT_EQ(level_exit_code, 1);
    const std::string text = StoreText();
    EXPECT_NE(text.find("\"MultiPlayerType\"=hex:02,00,00,00"), std::string::npos) << text;
    EXPECT_NE(text.find("\"LevelFile\"=\"battle1\""), std::string::npos) << text;
    // The player limit goes back as the byte it was read into.
    EXPECT_NE(text.find("\"MaxPlayers\"=hex:c8,ff,ff,ff"), std::string::npos) << text;
}

TEST_F(NetScreenRun, APrivateGameWithAPassword) {
    MultiplayerConnection = 1;
    // Two downs reach the private item, where Right sets the flag and Enter closes it without
    // toggling again. The next item is the password, opened, typed and closed the same way. Its
    // text holds a space, which must be typed and not end the editing, and at 11 characters it
    // stays below the limit of 14.
    Script("key Down\nkey Down\nkey Enter\nkey Right\nkey Enter\nkey Down\nkey Enter\ntext \"open sesame\"\nkey Enter\n"
           "key Escape");
    HostSettingsMenu();
    EXPECT_EQ(net_private_game, 1);
    EXPECT_STREQ(net_password, "open sesame");
    EXPECT_NE(StoreText().find("\"NetPassword\"=\"open sesame\""), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((folder_->path() / "config" / "pell2" / "user.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The password never reaches the log.
    for (const std::string& line : video_lines) EXPECT_EQ(line.find("sesame"), std::string::npos) << line;
}

TEST_F(NetScreenRun, TheErrorScreenEndsOnSelectAndLeavesCodeZero) {
    // Starts from a code other than 0, so the 0 at the end can only come from the error screen.
    level_exit_code = 8;
    net_failure_reason = 12;
    Script("wait 3\nkey Enter");
    ShowNetErrorScreen();
    EXPECT_EQ(Screens(), V{"NET_ERROR"});
    EXPECT_EQ(level_exit_code, 0);
}

TEST_F(NetScreenRun, JoiningATypedServer) {
    // Typing it twice keeps one entry; Enter on it joins.
    Script("screen JOIN\ntext \"10.0.0.2\"\nkey Enter\ntext \"10.0.0.2\"\nkey Enter\nwait 2\nkey Enter");
    JoinGameMenu();
    EXPECT_EQ(Screens(), V{"JOIN"});
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(FakeBrowser::stops, 1);
    EXPECT_EQ(FakeBrowser::stopped_selection, 0);
    // The list can still be read here because Stop clears only the global pointer.
    EXPECT_EQ(FakeBrowser::list[0].address.ip.address, 0x0A000002u);
    EXPECT_EQ(FakeBrowser::list[1].state, 0) << "one entry for one address";
}

TEST_F(NetScreenRun, EnterWithAnUnknownTextSelectsAndSpaceIsTyped) {
    // "x y" adds nothing, so its Enter selects the answered entry; the space did not.
    Script("screen JOIN\ntext \"10.0.0.3\"\nkey Enter\nwait 2\ntext \"x y\"\nkey Enter");
    JoinGameMenu();
    EXPECT_EQ(level_exit_code, 0);
    // The 0 is the entry that was typed first and had answered. Entry 1 staying in state 0 shows
    // that neither the space nor "x y" added another server.
    EXPECT_EQ(FakeBrowser::stopped_selection, 0);
    EXPECT_EQ(FakeBrowser::list[1].state, 0);
}

TEST_F(NetScreenRun, PagingAndDeletingInTheList) {
    // Page Down twice and Up: entry 15; End and Delete drop entry 19; Page Up
    // from the last leaves 10; Home and Down pick entry 1.
    FakeBrowser::prefill = 20;
    // With 20 entries, two pages down go from 0 to 8 and 16, and one up gives 15. After entry 19
    // is deleted the highlight falls to 18, and eight less is 10. The count is the length of the
    // list after the script.
    const struct {
        const char* script;
        int32_t chosen, count;
    } cases[] = {
        {"key PageDown\nkey PageDown\nkey Up\nkey Enter", 15, 20},
        {"key End\nkey Delete\nkey PageUp\nkey Enter", 10, 19},
        {"key End\nkey Home\nkey Down\nkey Enter", 1, 20},
    };
    for (const auto& c : cases) {
        Script(std::string("screen JOIN\n") + c.script);
        JoinGameMenu();
        EXPECT_EQ(level_exit_code, 0) << c.script;
        EXPECT_EQ(FakeBrowser::stopped_selection, c.chosen) << c.script;
        // The address is checked besides the index: deleting the last entry must not have moved
        // another server into the chosen place.
        EXPECT_EQ(FakeBrowser::list[c.chosen].address.ip.address, 0x0B000000u + uint32_t(c.chosen)) << c.script;
        // A deleted entry is cleared to state 0, while an untouched one keeps the 3 from Start.
        EXPECT_EQ(FakeBrowser::list[19].state, c.count == 20 ? 3 : 0) << c.script;
        // The next case runs a whole screen again, so the used script and a quit request must not
        // carry over into it.
        HostSetTestScript({});
        quit_requested = 0;
    }
}

TEST_F(NetScreenRun, BackingOutOfTheList) {
    // Enter comes first, on an empty list with nothing typed. It must neither join nor leave, so
    // that Escape is what ends the screen.
    Script("screen JOIN\nkey Enter\nkey Escape");
    level_exit_code = 0;
    JoinGameMenu();
    EXPECT_EQ(level_exit_code, 1);
    EXPECT_EQ(FakeBrowser::stops, 1);
    // -1 is what Stop found, so the browser was stopped with nothing selected. The -2 from Reset
    // would mean that Stop had not run.
    EXPECT_EQ(FakeBrowser::stopped_selection, -1);
}

TEST_F(NetScreenRun, WithIpxTypedCharactersAreIgnored) {
    MultiplayerConnection = 3;
    // The same typing that adds a server under connection 2 must leave entry 0 in state 0 here,
    // and its Enter then has nothing to select.
    Script("screen JOIN\ntext \"10.0.0.2\"\nkey Enter\nkey Escape");
    JoinGameMenu();
    EXPECT_EQ(level_exit_code, 1);
    EXPECT_EQ(net_provider, 0);
    EXPECT_EQ(FakeBrowser::list[0].state, 0);
    // The run left net_provider at 0 and TearDown of this fixture does not touch it, so it is set
    // here for the tests that follow.
    net_provider = 1;
}

TEST_F(NetScreenRun, ThePasswordIsAskedRefusedAndAccepted) {
    // Entry 0 (10.0.0.1) wants a password: a wrong one is refused and cleared,
    // Esc goes back to the list, the right one joins.
    Script("screen JOIN\ntext \"10.0.0.1\"\nkey Enter\nwait 2\nkey Enter\nscreen JOIN_PASSWORD\n"
           "text \"wrong\"\nkey Enter\nwait 3\nkey Escape\nscreen JOIN\nkey Enter\nscreen JOIN_PASSWORD\n"
           "key Enter\nwait 2\ntext \"secret\"\nkey Enter\nwait 3");
    JoinGameMenu();
    EXPECT_EQ(Screens(), (V{"JOIN", "JOIN_PASSWORD", "JOIN", "JOIN_PASSWORD"}));
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(FakeBrowser::stopped_selection, 0);
    // Three passwords are entered but only two are sent. The empty Enter on the second visit also
    // shows that "wrong" was cleared: were it still in the line, it would be sent again and make
    // three.
    ASSERT_EQ(FakeBrowser::sent.size(), 2u) << "an empty password is refused without asking";
    // The header is 0, 0, 10 and then the length of the password, 5 here and 6 for "secret". The
    // letters follow without a closing zero.
    EXPECT_EQ(FakeBrowser::sent[0], (std::vector<uint8_t>{0, 0, 10, 5, 'w', 'r', 'o', 'n', 'g'}));
    EXPECT_EQ(FakeBrowser::sent[1], (std::vector<uint8_t>{0, 0, 10, 6, 's', 'e', 'c', 'r', 'e', 't'}));
    EXPECT_STREQ(join_password, "secret") << "an accepted password is kept";
    // Read had set the reason to 4 for the accepted password. It must be back at 0 after joining,
    // or a later error screen could show a message for a join that worked.
    EXPECT_EQ(net_failure_reason, 0);
}

TEST_F(NetScreenRun, TheConnectingDisplayRunsWhileTheBrowserStarts) {
    // The connecting display draws only intervals it is not late for.
    HostUseSteppedClock(1);
    // Start spins for 200 ms on the clock and calls the message handler meanwhile, which is where
    // the connecting display gets its frames.
    FakeBrowser::start_wait_ms = 200;
    FakeBrowser::start_result = false;
    Script("screen JOIN\nkey Escape");
    const uint32_t before = limiter_.frames;
    JoinGameMenu();
    EXPECT_GT(limiter_.frames, before + 2) << "frames drawn while the browser started";
    // A failed start is kept as -1. The screen stays open all the same and waits for the script's
    // Escape.
    EXPECT_EQ(join_browser_state, -1);
    // The argument is the time the interval was due. One that is 30 ms old is skipped with result
    // 0, one due now is drawn with result 1.
    EXPECT_EQ(DrawJoinScreenConnecting(f_ms_since_start() - 30), 0) << "a late interval draws nothing";
    EXPECT_EQ(DrawJoinScreenConnecting(f_ms_since_start()), 1);
    // -safe keeps the display off.
    safe_mode = 1;
    Script("screen JOIN\nkey Escape");
    const uint32_t at_start = limiter_.frames;
    FakeBrowser::start_wait_ms = 200;
    JoinGameMenu();
    // The start waits as long as before, yet the entire run may count no more than four frames.
    EXPECT_LE(limiter_.frames, at_start + 4);
}

} // namespace

// --- What the screens draw -------------------------------------------------------------------


namespace {

// A global, because the observer is a plain function with no place for data of its own. Draw
// empties it before each drawing.
std::vector<std::string> drawn_texts;
// Keeps the texts in the order they are drawn and leaves out null and empty ones, so the expected
// lists hold only what can be seen.
void RecordText(const char*, int32_t, int32_t, const char* text, int32_t) {
    if (text && *text) drawn_texts.push_back(text);
}

class NetMenuDrawing : public ScreenDataTest {
protected:
    void SetUp() override {
        ScreenDataTest::SetUp();
        // A display that cannot be set up ends SetUp here, before the animation set is loaded.
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        LoadAnimationSet(61, 0);
    }
    void TearDown() override {
        // Removed here as well, so that a test which ended early leaves no observer behind for the
        // next one.
        text_call_observer = nullptr;
        is_server = 0;
        net_failure_reason = 0;
        MultiplayerConnection = 0;
        ScreenDataTest::TearDown();
    }
    // Observes a single drawing and returns a copy of its texts. The observer is taken out again
    // at once, so text drawn between two calls is not recorded.
    static std::vector<std::string> Draw(int32_t screen, int32_t highlighted, int32_t second, const char* text) {
        drawn_texts.clear();
        text_call_observer = RecordText;
        DrawNetMenuScreen(screen, 0, highlighted, second, text);
        text_call_observer = nullptr;
        return drawn_texts;
    }
    int32_t saved_mode_ = 0;
};

TEST_F(NetMenuDrawing, TheErrorScreenShowsTheReasonAndTheAdvice) {
    FakeTexts texts;
    // The title t298 comes first, then the message for the reason, then three lines of advice.
    // Reason 10 is shown without the advice. Reason 40 has no message of its own and falls back to
    // t302, and a server shows t299 instead of its reason.
    const struct {
        int32_t server;
        uint8_t reason;
        V lines;
    } cases[] = {
        {0, 12, {"t298", "#Server banned you", "t305", "t306", "t307"}},
        {0, 11, {"t298", "#Server kicked you off", "t305", "t306", "t307"}},
        {0, 10, {"t298", "t323"}},
        {0, 6, {"t298", "t319", "t305", "t306", "t307"}},
        {1, 3, {"t298", "t299", "t305", "t306", "t307"}},
        {0, 40, {"t298", "t302", "t305", "t306", "t307"}},
    };
    for (const auto& c : cases) {
        is_server = c.server;
        net_failure_reason = c.reason;
        EXPECT_EQ(Draw(kNetScreenError, 0, 0, nullptr), c.lines) << int(c.reason);
    }
}

// The chosen row of the server list waves (number and name), so Up and Down
// show where they went; a server of another version keeps its name greyed.
TEST_F(NetMenuDrawing, TheJoinListWavesTheChosenRow) {
    FakeTexts texts;
    ServerListEntry list[3] = {};
    const char* names[3] = {"Alpha", "Beta", "Gamma"};
    // One row for each look: 3 is a server that has answered, 4 the one of another version with
    // its text greyed, and 1 one that is still waiting for its ping.
    const uint8_t states[3] = {3, 4, 1};
    for (int i = 0; i < 3; ++i) {
        strcpy(list[i].name, names[i]);
        list[i].state = states[i];
        list[i].game_mode = kBattleMode;
    }
    // The list is a local array, so the pointer has to be cleared again before the test returns.
    server_list = list;
    server_count = 3;
    join_browser_state = 1;
    net_provider = kNetFamilyIp;
    // Static so that the observer can use it without a capture.
    static std::vector<std::string> calls;
    for (int32_t chosen = 0; chosen < 3; ++chosen) {
        calls.clear();
        text_call_observer = [](const char* call, int32_t, int32_t, const char* text, int32_t) {
            // The screen draws other texts too. Only the row numbers and the names are kept,
            // together with the name of the drawing call, since the call is what tells a waving
            // text from a still one.
            for (const char* row : {"1", "2", "3", "Alpha", "Beta", "Gamma"})
                if (text && strcmp(text, row) == 0) calls.push_back(std::string(call) + " " + text);
        };
        DrawNetMenuScreen(kNetScreenJoin, 0, chosen, 0, "");
        text_call_observer = nullptr;
        V want = {"DrawText 1", "DrawText Alpha", "DrawTextColourMapped 2", "DrawTextColourMapped Beta",
                  "DrawText 3", "DrawText Gamma"};
        // Row n takes the places 2n for its number and 2n + 1 for its name. With the second row
        // chosen, "2" waves but "Beta" stays colour mapped, which is why its name is left out
        // below.
        want[2 * chosen] = "DrawWaveText " + std::to_string(chosen + 1);
        if (chosen != 1) want[2 * chosen + 1] = std::string("DrawWaveText ") + names[chosen];
        EXPECT_EQ(calls, want) << "row " << chosen + 1;
    }
    server_list = nullptr;
    server_count = 0;
    join_browser_state = 0;
}

// The typed address line shows its blinking cursor before the first letter too.
TEST_F(NetMenuDrawing, TheAddressLineBlinksItsCursorFromTheStart) {
    FakeTexts texts;
    net_provider = kNetFamilyIp;
    // A set, because only the different looks of the line matter, not how often each was drawn or
    // in which frame.
    std::set<std::string> lines;
    // 40 frames of 16 ms cover 640 ms, long enough to see the cursor both on and off for the empty
    // line and for the typed one.
    for (int frame = 0; frame < 40; ++frame) {
        for (const char* typed : {"", "10.0"})
            for (const std::string& t : Draw(kNetScreenJoin, 0, 0, typed))
                if (t.rfind("t268", 0) == 0) lines.insert(t);
        HostAdvanceSteppedClock(16);
    }
    // On an empty line the cursor takes the place of the first dot; after typed text it is
    // appended.
    EXPECT_EQ(lines, (std::set<std::string>{"t268 . . . . . . . .", "t268 _ . . . . . . .", "t268 10.0",
                                            "t268 10.0_"}));
}

TEST_F(NetMenuDrawing, HostSettingsRowsFollowTheConnection) {
    FakeTexts texts;
    // The mode is a global that TearDown of this class does not reset, so the test keeps it and
    // puts it back at its end.
    saved_mode_ = game_mode;
    game_mode = kTreasureHuntMode;
    level_state.score_limit = 42;
    max_players = 12;
    strcpy(net_server_name, "Arena");
    strcpy(level_state.current_level_file, "treasur1");
    MultiplayerConnection = 2;
    const V rows = Draw(kNetScreenHostSettings, 1, 0, nullptr);
    // The literals are split after \xA7 because a hexadecimal escape takes in as many digits as
    // follow, so the "1" would otherwise become part of it. Under connection 2 the private game,
    // the password and the player limit are not drawn.
    const V want = {"#t272", "t36", "\xA7" "1t38", "\xA7" "1t294", "\xA7" "1t293", "t273", "42",
                    "#Server t24", "Arena", "t286", "treasur1", "t43"};
    EXPECT_EQ(rows, want);
    MultiplayerConnection = 1;
    net_private_game = 0;
    const V all = Draw(kNetScreenHostSettings, 0, 0, nullptr);
    EXPECT_NE(std::find(all.begin(), all.end(), "#Max t249"), all.end());
    // The password row is still drawn without a private game, but shows "---" in place of its
    // value.
    EXPECT_NE(std::find(all.begin(), all.end(), "---"), all.end()) << "no password without a private game";
    // With the list servers all eight rows: the private game, its password and the player limit too.
    net_private_game = 1;
    strcpy(net_password, "pw");
    // The same rows as in the first list, with the three private ones between the count and the
    // server name. The password "pw" is drawn as typed.
    const V listed = {"#t272", "t36", "\xA7" "1t38", "\xA7" "1t294", "\xA7" "1t293", "t273", "42", "t275", "t276",
                      "t277", "t289", "pw", "#Max t249", "12", "#Server t24", "Arena", "t286", "treasur1", "t43"};
    EXPECT_EQ(Draw(kNetScreenHostSettings, 3, 0, nullptr), listed);
    // These globals are not reset by TearDown of this class, so what the test stored in them is
    // cleared by hand.
    net_private_game = 0;
    net_password[0] = 0;
    game_mode = saved_mode_;
    net_server_name[0] = 0;
}

} // namespace
