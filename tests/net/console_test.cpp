// The message console, chat and the chat filter, driven through their seams:
// an injected clock, recorded sends and recorded text calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/chat_commands.h"
#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "net/console.h"
#include "net/net_game.h"
#include "net/net_records.h"
#include "net/net_wire.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/support/test_frame.h"
#include "tests/support/work_folder.h"

namespace {

// The host clock reads this value when the console clock starts, so game time counts from here.
// Now(1000) sets the host to 501000 and a line added then is stamped 1000.
constexpr uint32_t kClockBase = 500000;
// Kept at namespace scope because the time source installed in SetUp is a lambda without captures
// and has to read it from here.
uint32_t clock_now = kClockBase;

struct Sent {
    int32_t client; // -1 to the server
    std::vector<uint8_t> bytes;
};
// Both send callbacks append here in call order, so an index tells which client was served first.
std::vector<Sent> sent;

struct Drawn {
    int32_t x, y;
    std::string text;
};
std::vector<Drawn> drawn;

// The spacing code, its digit '1' and a terminator. The terminator lets the drawing test turn it
// into a std::string and put it before the expected text.
const char kTighter[] = {static_cast<char>(kTextSpacingCode), '1', 0};

// Builds a chat packet: total length, type, sender, then the text without a terminator. The length
// counts the three leading bytes, so " hi" gives 6. It must fit one byte, which limits the text to
// 252 characters. The sender byte holds the client number in its low six bits and the chat mode in
// the top two.
std::vector<uint8_t> ChatBytes(uint8_t sender, const std::string& text) {
    // Sized at once: growing a three-byte vector sets off a false bounds
    // warning of g++ 12 at -O2.
    std::vector<uint8_t> b(text.size() + 3);
    b[0] = static_cast<uint8_t>(text.size() + 3);
    b[1] = st_CHAT;
    b[2] = sender;
    std::copy(text.begin(), text.end(), b.begin() + 3);
    return b;
}

// Text of a console slot. Byte 0 of a line holds its kind or sender, so the string starts at byte
// 1.
std::string Line(int slot) { return reinterpret_cast<const char*>(console_lines[slot] + 1); }

// Fixture that gives each test an empty console, a controllable clock, recorded sends and no
// filter words. The console works on global state, so whatever a test changes here must be put
// back in TearDown or it leaks into the next test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostSetTimeSource([] { return clock_now; });
        clock_now = kClockBase;
        // Has to run while clock_now equals kClockBase. Started later, the clock would have
        // another zero point and the stamps the tests expect would not match the values given to
        // Now.
        StartMillisecondClock();
        Now(1000);
        ConsoleClear();
        sent.clear();
        drawn.clear();
        // Taken before the recording callbacks replace the table, so that TearDown can put the
        // real ones back.
        saved_sends_ = chat_sends;
        chat_sends = {[](int32_t client, uint8_t* packet, uint32_t length) {
                          sent.push_back({client, std::vector<uint8_t>(packet, packet + length)});
                          return true;
                      },
                      [](uint8_t* packet, uint32_t length) {
                          sent.push_back({-1, std::vector<uint8_t>(packet, packet + length)});
                          return true;
                      }};
        memset(players, 0, sizeof players);
        memset(net_clients, 0, sizeof net_clients);
        // Copies the table of text pointers, not the texts. Tests point single entries at their
        // own literals, and TearDown restores the pointers.
        memcpy(saved_texts_, language_strings, sizeof saved_texts_);
        game_mode = kBattleMode;
        is_server = 0;
        is_client = 0;
        own_client = 255;
        chat_target = 0;
        local_player_count = 1;
        camera_reset_count = 0;
        // Loading from a folder without FILTER.LST leaves the word list empty, so a test that
        // loads no list of its own sees unmasked text.
        ScopedWorkFolder empty("console_no_filter");
        LoadChatFilter();
    }
    // Runs even after a failed ASSERT has ended the test body early, so globals are restored here
    // and not at the end of each test.
    void TearDown() override {
        ConsoleClear();
        chat_sends = saved_sends_;
        memset(players, 0, sizeof players);
        memset(net_clients, 0, sizeof net_clients);
        memcpy(language_strings, saved_texts_, sizeof saved_texts_);
        game_mode = kSinglePlayerMode;
        is_server = 0;
        is_client = 0;
        own_client = 255;
        chat_target = 0;
        text_call_observer = nullptr;
        anim_set_first[anim_set::FONT] = 0;
        // The time source goes back first, and the clock is then restarted so that it counts from
        // the restored source and not from the test's time.
        HostSetTimeSource(nullptr);
        StartMillisecondClock();
        ScopedWorkFolder empty("console_no_filter");
        LoadChatFilter();
    }
    // Sets an absolute game time in milliseconds. It may go backwards, which the test of stamps in
    // the future relies on.
    static void Now(uint32_t ms) { clock_now = kClockBase + ms; }
    // Fills a player slot as a full participant of the given client. The name must be shorter than
    // the field, because strncpy writes no terminator when the name fills it.
    static void Join(int player, int32_t client, const char* name, int32_t team = -1) {
        players[player].active = 2;
        players[player].client = client;
        players[player].team = team;
        strncpy(players[player].name, name, sizeof players[player].name);
    }
    // Loads a list with exactly these bytes, line ends included. The words stay in memory, so
    // filtering works after the folder has gone out of scope.
    static void LoadFilter(const std::string& bytes) {
        ScopedWorkFolder folder("console_filter");
        folder.Write("FILTER.LST", Bytes(bytes.begin(), bytes.end()));
        LoadChatFilter();
    }
    // Draws one frame with a font set loaded but no glyphs, recording the text calls.
    static void DrawFrame() {
        TestFrame frame(320, 200, 8);
        frame.Install();
        // A nonzero first set makes the font count as loaded; TearDown sets it back to 0.
        anim_set_first[anim_set::FONT] = 100;
        // Each text call is copied into a string at once, so the record does not depend on the
        // caller's buffer after the call.
        text_call_observer = [](const char*, int32_t x, int32_t y, const char* text, int32_t) {
            drawn.push_back({x, y, text});
        };
        // Besides drawing, this drops lines that are out of date or whose sender has left, which
        // is why the expiry tests draw a frame before they look at the slots.
        DrawConsole();
        text_call_observer = nullptr;
    }

    ChatSends saved_sends_;
    const char* saved_texts_[kLanguageTextCount];
};

// --- Lines, capacity and expiry -------------------------------------------------------------

TEST_F(ConsoleTest, NinthLinePushesOutTheFirst) {
    for (int i = 1; i <= 9; ++i) {
        Now(1000 + 100 * i);
        ConsoleAddLine(("line " + std::to_string(i)).c_str());
    }
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(Line(slot), "line " + std::to_string(slot + 2));
        EXPECT_EQ(console_lines[slot][0], CONSOLE_PLAIN_LINE);
        EXPECT_EQ(console_times[slot], 1000u + 100 * (slot + 2));
    }
    // Nine additions leave 2, so each addition sets the value and does not count up.
    EXPECT_EQ(camera_reset_count, 2);
    // A longer text is cut to the line.
    ConsoleAddLine(std::string(80, 'x').c_str());
    // The console is full, so the new line pushes out the oldest and lands in the last slot.
    EXPECT_EQ(Line(7), std::string(CONSOLE_TEXT_MAX, 'x'));
}

TEST_F(ConsoleTest, LineGoesInTheFirstFrameAfterEightSeconds) {
    Now(1000);
    ConsoleAddLine("first");
    Now(3000);
    ConsoleAddLine("second");
    // "first" is now exactly 8000 ms old and stays. At 9001 its age is 8001 and it goes, while
    // "second", stamped 3000, is 6001 old and moves up into slot 0.
    Now(9000);
    // Adding the lines has already set this, so it is cleared to show that a frame without an
    // expiry leaves it alone and one with an expiry sets it to 2.
    camera_reset_count = 0;
    DrawFrame();
    EXPECT_EQ(Line(0), "first");
    EXPECT_EQ(camera_reset_count, 0);
    Now(9001);
    DrawFrame();
    EXPECT_EQ(Line(0), "second");
    EXPECT_EQ(console_times[0], 3000u);
    // A zero stamp marks a free slot; the other tests use the same check to show that no line was
    // added.
    EXPECT_EQ(console_times[1], 0u);
    EXPECT_EQ(camera_reset_count, 2);
    // A stamp more than eight seconds in the future goes as well.
    ConsoleClear();
    Now(20000);
    ConsoleAddLine("ahead");
    // The clock steps back so that, seen from 11000, "ahead" lies 9000 ms in the future and is
    // dropped, while "kept" lies 1500 ms ahead and stays.
    Now(12500);
    ConsoleAddLine("kept");
    Now(11000);
    DrawFrame();
    EXPECT_EQ(Line(0), "kept");
    EXPECT_EQ(console_times[1], 0u);
}

TEST_F(ConsoleTest, ResetGameResourcesEmptiesTheConsole) {
    ConsoleAddLine("hello");
    chat_length = 3;
    strcpy(chat_text, " hi");
    // The reset reaches the console through this hook, so the hook is checked before its effect.
    EXPECT_EQ(game_resource_reset_hooks.console_clear, ConsoleClear);
    CreateMemoryPoolSized(1u << 20);
    ResetGameResources();
    DestroyMemoryPool();
    EXPECT_EQ(console_times[0], 0u);
    // Byte 1 is where the text starts, so a zero there means an empty text.
    EXPECT_EQ(console_lines[0][1], 0);
    EXPECT_EQ(chat_length, 0);
    EXPECT_EQ(chat_text[0], 0);
}

// --- Kill lines ---------------------------------------------------------------------------

TEST_F(ConsoleTest, KillLinesPickTheirText) {
    language_strings[309] = "%s got %s";
    language_strings[310] = "%s got you";
    language_strings[311] = "you died";
    language_strings[312] = "%s died";
    // Holds both an escaped percent sign and a stray %d. The line must come out with "(100%)" and
    // with %d untouched, so formatting replaces the name and nothing else.
    language_strings[313] = "%s fell on his own sword (100%%) %d";
    Join(0, 0, "Ann");
    Join(1, 1, "Bob");
    // Makes Ann the local player. With one local player the texts say "you"; with two, "you" would
    // be ambiguous and the names are used even for Ann.
    players[0].local = 1;
    const struct {
        const char* name;
        // A killer of 32 or 40 is not a player, which selects the "died" texts. Equal killer and
        // victim mean a self-kill, which has its own text for Bob but gives plain "you died" for
        // the local player.
        int killer, victim, locals;
        const char* line;
    } cases[] = {
        {"another player's kill", 0, 1, 1, "Ann got Bob"},
        {"the local player killed by another", 1, 0, 1, "Bob got you"},
        {"the local player without a killer", 40, 0, 1, "you died"},
        {"the local player by itself", 0, 0, 1, "you died"},
        {"two local players: names", 1, 0, 2, "Bob got Ann"},
        {"no player killer", 32, 1, 1, "Bob died"},
        {"itself, a name is never a format", 1, 1, 1, "Bob fell on his own sword (100%) %d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleClear();
        local_player_count = c.locals;
        ConsoleAddKillMessage(c.killer, c.victim);
        EXPECT_EQ(Line(0), c.line);
        EXPECT_EQ(console_lines[0][0], CONSOLE_PLAIN_LINE);
    }
    ConsoleClear();
    // A name made of format codes must appear letter for letter; if the finished line were used as
    // a format again, %n would write to memory.
    strcpy(players[1].name, "%s%s%n");
    ConsoleAddKillMessage(0, 1);
    EXPECT_EQ(Line(0), "Ann got %s%s%n");
    ConsoleAddKillMessage(0, 77); // no such victim
    // Slot 0 holds the line before, so a line for the bad victim number would have shown up in
    // slot 1.
    EXPECT_EQ(console_times[1], 0u);
}

// --- Sending and receiving -------------------------------------------------------------------

TEST_F(ConsoleTest, ClientSendsItsLineToTheServerAndShowsIt) {
    LoadFilter("darn\n");
    own_client = 3;
    chat_target = 2;
    SendChatMessage(" darn it");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].client, -1);
    // The sender byte is 3 + 2 * 64 = 131: client 3 in the low bits, chat target 2 in the top two.
    // The listed word goes out unmasked.
    EXPECT_EQ(sent[0].bytes, ChatBytes(3 + 2 * 64, " darn it"));
    // Shown unfiltered, as a team line of client 3.
    EXPECT_EQ(Line(0), " darn it");
    // Target 2 leaves the bare client number here; the team mark comes with modes 1 and 3.
    EXPECT_EQ(console_lines[0][0], 3);
    SendChatMessage("");
    // An empty text sends nothing, so the count stays at one.
    EXPECT_EQ(sent.size(), 1u);
    // 58 typed characters after the blank are shown whole.
    const std::string longest = " " + std::string(58, 'w');
    SendChatMessage(longest.c_str());
    EXPECT_EQ(Line(1), longest);
}

TEST_F(ConsoleTest, ServerSendsToEveryPlayingClient) {
    is_server = 1;
    own_client = 0;
    chat_target = 1;
    // Clients 2 and 4 get the line; client 5 has a state other than kClientJoined and is skipped.
    net_clients[2].state = kClientJoined;
    net_clients[4].state = kClientJoined;
    net_clients[5].state = kClientNotJoined;
    SendChatMessage(" hi");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].client, 2);
    EXPECT_EQ(sent[1].client, 4);
    // The sender byte is 0 + 1 * 64, the server's own client 0 with target 1.
    EXPECT_EQ(sent[0].bytes, ChatBytes(64, " hi"));
    EXPECT_EQ(console_lines[0][0], CONSOLE_TEAM_LINE);
}

TEST_F(ConsoleTest, ServerPutsTheRealSenderIntoTheRelay) {
    LoadFilter("DARN\r\n");
    is_server = 1;
    for (int c : {1, 2, 3}) net_clients[c].state = kClientJoined;
    // Client 2 claims to be client 1 and sends a team line of mode 1.
    const auto packet = ChatBytes(64 + 1, " you d.a r n thing");
    // The second argument is the client the packet came from, and it overrides the number in the
    // packet: sender byte 65 goes out as 66, with mode 1 kept.
    ReceiveChatPacket(packet.data(), 2);
    ASSERT_EQ(sent.size(), 2u);
    // The relay goes to the other joined clients, so client 2 gets no echo of its own line.
    EXPECT_EQ(sent[0].client, 1);
    EXPECT_EQ(sent[1].client, 3);
    // Relayed with the real sender and the text unfiltered.
    EXPECT_EQ(sent[0].bytes, ChatBytes(64 + 2, " you d.a r n thing"));
    EXPECT_EQ(sent[1].bytes, sent[0].bytes);
    EXPECT_EQ(console_lines[0][0], CONSOLE_TEAM_LINE | 2);
    // The server masks its own display although it relays the text as received. The eight dashes
    // cover "d.a r n " with the blank after the last letter.
    EXPECT_EQ(Line(0), " you --------thing");
}

TEST_F(ConsoleTest, ReceivedChatIsNeverACommand) {
    is_server = 1;
    Join(1, 2, "Victim");
    net_clients[2].state = kClientJoined;
    // The whole call table is saved because two of its entries are replaced below.
    const PlayerInputCalls saved = player_input_calls;
    // Static so that the lambdas can count without a capture. It is zeroed separately because a
    // static keeps its value when the test is repeated in one process.
    static int commands;
    commands = 0;
    player_input_calls.drop_client = [](int32_t, int32_t) { ++commands; };
    player_input_calls.add_player_to_ban_list = [](int32_t) { ++commands; };
    for (const char* text : {" kick 2", " ban 2", " kickVictim"}) ReceiveChatPacket(ChatBytes(3, text).data(), 3);
    player_input_calls = saved;
    EXPECT_EQ(commands, 0);
    // Slot 2 holds the third text, so all three were shown as ordinary chat.
    EXPECT_EQ(Line(2), " kickVictim");
}

TEST_F(ConsoleTest, ClientTakesTheServersSenderByte) {
    own_client = 4;
    const auto packet = ChatBytes(7, " hello");
    // The packet comes from client 0 but names client 7. A client shows the 7 as it stands and
    // relays nothing.
    ReceiveChatPacket(packet.data(), 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(console_lines[0][0], 7);
    EXPECT_EQ(Line(0), " hello");
}

TEST_F(ConsoleTest, ReceivedTextIsCutAndMadePrintable) {
    // The literal is split after \xA7 because a hex escape would otherwise take the following '1'
    // as another digit.
    std::string text = " a\x01\xA7" "1\n|" + std::string(100, 'z');
    // Overwrites the newline with a zero byte. The zero must show as '?' and not end the text, so
    // what follows it still appears.
    text[5] = 0;
    const auto packet = ChatBytes(1, text);
    ReceiveChatPacket(packet.data(), 0);
    const std::string shown = Line(0);
    EXPECT_EQ(shown.size(), static_cast<size_t>(CONSOLE_TEXT_MAX));
    EXPECT_EQ(shown.substr(0, 8), " a??1?|z");
    // Too short to hold a sender, or not a chat: nothing.
    const uint8_t short_packet[] = {2, st_CHAT, 0};
    ReceiveChatPacket(short_packet, 0);
    EXPECT_EQ(console_times[1], 0u);
    // Only a sender byte: nothing to show.
    const uint8_t empty[] = {3, st_CHAT, 1};
    ReceiveChatPacket(empty, 0);
    EXPECT_EQ(ConsoleAddChatLine(empty), nullptr);
}

TEST_F(ConsoleTest, CaptureTheFlagRoutesTeamLines) {
    // In capture the flag the server shows modes 0, 1 and 3, an even client shows mode 1 and an
    // odd client mode 2. In battle mode the rows show the line whatever its mode. Modes 1 and 3
    // turn client 6 into 0x86, while modes 0 and 2 leave a plain 6.
    const struct {
        const char* name;
        int32_t mode;   // game mode
        bool server;
        uint8_t own;    // client number
        uint8_t bits;   // chat mode bits
        bool shown;
        uint8_t byte0;  // for client 6 as sender
    } cases[] = {
        {"everybody, server", kCaptureTheFlagMode, true, 0, 0, true, 6},
        {"mode 1 on the server", kCaptureTheFlagMode, true, 0, 1, true, 0x86},
        {"mode 2 not on the server", kCaptureTheFlagMode, true, 0, 2, false, 0},
        {"mode 3 on the server", kCaptureTheFlagMode, true, 0, 3, true, 0x86},
        {"mode 1 on an even client", kCaptureTheFlagMode, false, 2, 1, true, 0x86},
        {"mode 1 not on an odd client", kCaptureTheFlagMode, false, 3, 1, false, 0},
        {"mode 2 on an odd client", kCaptureTheFlagMode, false, 3, 2, true, 6},
        {"mode 2 not on an even client", kCaptureTheFlagMode, false, 4, 2, false, 0},
        {"mode 3 on no client", kCaptureTheFlagMode, false, 3, 3, false, 0},
        {"battle ignores the mode", kBattleMode, false, 3, 1, true, 0x86},
        {"battle, mode 2 on the server", kBattleMode, true, 0, 2, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleClear();
        game_mode = c.mode;
        is_server = c.server;
        is_client = 1;  // the server hosts players of its own
        own_client = c.own;
        // Puts the mode above the client number: mode 1 from client 6 becomes 0x46 in the packet.
        const auto packet = ChatBytes(static_cast<uint8_t>(c.bits << 6 | 6), " team");
        char* text = ConsoleAddChatLine(packet.data());
        // The returned pointer doubles as the answer to whether the line was accepted, so it must
        // agree with the slot being filled.
        EXPECT_EQ(text != nullptr, c.shown);
        EXPECT_EQ(console_times[0] != 0, c.shown);
        if (c.shown) {
            EXPECT_EQ(console_lines[0][0], c.byte0);
        }
    }
    // A server without players of its own shows both teams' lines.
    ConsoleClear();
    is_client = 0;
    // The same packet as in the row "mode 2 not on the server", now accepted because is_client is
    // 0.
    EXPECT_NE(ConsoleAddChatLine(ChatBytes(2 << 6 | 6, " team").data()), nullptr);
}

// --- Drawing ------------------------------------------------------------------------------

TEST_F(ConsoleTest, DrawsPlainAndChatLinesAndTheOpenChatLine) {
    game_mode = kCaptureTheFlagMode;
    is_server = 1;
    Join(3, 2, "Ann", 0);
    Join(1, 2, "Zed", 1); // the lowest-numbered player of the client names it
    // Lowering active from 2 to 1 takes Zed out of the choice, so client 2's lines carry Ann's
    // name although her slot number is higher.
    players[1].active = 1;
    ConsoleAddLine("Bob joined");
    ConsoleAddChatLine(ChatBytes(64 + 2, " hi team").data());
    ConsoleAddChatLine(ChatBytes(2, " hi all").data());
    language_strings[246] = "Say: ";
    chat_length = 4;
    strcpy(chat_text, " abc");
    chat_target = 2;
    // 0x500 is 1280, so the lines stamped 1000 are 280 ms old and still on screen.
    Now(0x500); // bit 8 set: the cursor shows
    DrawFrame();
    // Three lines of 20 pixels stand above the open chat line, which sits 10 pixels from the
    // bottom: they start at y 130, 150 and 170, and the chat line at 190.
    const int32_t x = 320 / 32, y = 200 - 10 - 3 * 20;
    // One call for the plain line, two for each chat line, name and text apart, and one for the
    // open chat line: 1 + 2 + 2 + 1.
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0].text, std::string(kTighter) + "|Bob joined");
    EXPECT_EQ(drawn[0].x, x);
    EXPECT_EQ(drawn[0].y, y);
    // A team line puts the name in brackets; the line to everybody below has it without.
    EXPECT_EQ(drawn[1].text, std::string(kTighter) + "|||[Ann]: ");
    EXPECT_EQ(drawn[1].y, y + 20);
    EXPECT_EQ(drawn[2].text, " hi team");
    EXPECT_GT(drawn[2].x, drawn[1].x);
    EXPECT_EQ(drawn[3].text, std::string(kTighter) + "|||Ann: ");
    // The leading blank of chat_text is not drawn: the prompt's own blank separates it from "abc".
    EXPECT_EQ(drawn[5].text, "||Say: abc_");
    EXPECT_EQ(drawn[5].y, y + 60);
    // The cursor blinks with bit 8 of the clock; more local players draw from mid-screen.
    Now(0x600);
    local_player_count = 2;
    drawn.clear();
    DrawFrame();
    // With two local players the base is the middle of the 200-pixel screen, so the first of three
    // lines starts at 40.
    EXPECT_EQ(drawn[0].y, 100 - 3 * 20);
    EXPECT_EQ(drawn.back().text, "||Say: abc");
}

TEST_F(ConsoleTest, ChatLineOfALeaverGoesAtTheNextFrame) {
    // Client 1 has a player and client 2 has none. The second chat line is still stored when added
    // and goes when the frame finds no player to name it.
    Join(0, 1, "Ann");
    ConsoleAddChatLine(ChatBytes(1, " one").data());
    ConsoleAddChatLine(ChatBytes(2, " from a leaver").data());
    ConsoleAddLine("after");
    DrawFrame();
    EXPECT_EQ(Line(0), " one");
    EXPECT_EQ(Line(1), "after");
    EXPECT_EQ(console_times[2], 0u);
    // A new line goes after the others, not into a gap.
    ConsoleAddLine("newest");
    EXPECT_EQ(Line(2), "newest");
}

// --- The chat filter -----------------------------------------------------------------------

TEST_F(ConsoleTest, FilterMasksWordsAcrossSpacesAndPunctuation) {
    // A match ignores case and whatever stands between the letters, and the mask runs on over the
    // non-letters behind it. In "darndarn, ok" both words and the ", " are covered, which makes
    // ten dashes before "ok".
    const struct {
        const char* file;
        const char* text;
        const char* masked;
    } cases[] = {
        {"darn\n", "you d a r n thing", "you --------thing"},
        {"DARN\r\n", "you d a r n thing", "you --------thing"},
        {"darn\r\n", "D.A.R.N!", "--------"},
        {"darn\n", "darndarn, ok", "----------ok"},
        {"darn\n", "no match here", "no match here"},
        // Comments and short lines (a CR LF counts as one character) never mask.
        {";darn\na\r\nx\n", "darn a x", "darn a x"},
        // Several words, each in list order; a last line without its end keeps it.
        {"heck\ndarn", "heck, darn it", "-----------it"},
        // A listed word is compared by its letters, as the line is: its spaces
        // and hyphens match whatever stands between the same letters of a line.
        {"bad word\n", "a bad word here", "a ---------here"},
        {"Bad Word\r\n", "BADWORD!", "--------"},
        {"bad-word\n", "b.a.d w o r d", "-------------"},
        {"bad word\n", "bad, worse", "bad, worse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LoadFilter(c.file);
        // The filter writes its dashes into the text itself, so each case needs a writable copy.
        char text[64];
        strcpy(text, c.text);
        // The result must be true exactly when the text was changed, so the expectation comes from
        // comparing the two strings.
        EXPECT_EQ(ApplyChatFilter(text), strcmp(c.text, c.masked) != 0);
        EXPECT_STREQ(text, c.masked);
    }
}

// A word without a letter would match the '-' that masking writes: it is left
// out when the list loads, with a log line, and filtering a line in which
// another word is masked ends.
TEST_F(ConsoleTest, FilterWordsWithoutALetterAreLeftOut) {
    static std::vector<std::string> logged;
    logged.clear();
    SetSpyLineSink([](const char* line) { logged.push_back(line); });
    // Both counts refer to the list after loading. A repeated word is kept twice, so the third
    // case counts 2. In the second case "da" masks "d a " as four dashes, while in "darn" the r
    // follows directly and two are masked.
    const struct {
        const char* file;
        int32_t words, left_out;
        const char* text;
        const char* masked;
    } cases[] = {
        {"ab\n--\n", 1, 1, "ab", "--"},
        // "-" is a short line, ignored without a word.
        {"--\nda\n-\n", 1, 1, " you d a r n thing, darn it!", " you ----r n thing, --rn it!"},
        {"darn\n---\ndarn\n", 2, 1, "darn darn", "---------"},
        // A word with a letter stays, and its letters match.
        {"x-y\n", 1, 0, "x-y xy", "------"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        logged.clear();
        LoadFilter(c.file);
        EXPECT_EQ(ChatFilterWordCount(), c.words);
        int32_t left_out = 0;
        // Searching backwards from position 0 can match at the start and nowhere else, so this
        // adds 1 for each log line that begins with the message.
        for (const std::string& line : logged)
            left_out += line.rfind("FILTER.LST: a word without a letter is left out: ", 0) == 0;
        EXPECT_EQ(left_out, c.left_out);
        char text[64];
        strcpy(text, c.text);
        EXPECT_EQ(ApplyChatFilter(text), strcmp(c.text, c.masked) != 0);
        EXPECT_STREQ(text, c.masked);
    }
    logged.clear();
    LoadFilter("ab\n--\n");
    // Compares the whole log, so one line is expected, ending with the word that was left out.
    EXPECT_EQ(logged, std::vector<std::string>{"FILTER.LST: a word without a letter is left out: --"});
    SetSpyLineSink(nullptr);
}

TEST_F(ConsoleTest, FilterListReading) {
    LoadFilter("; words\r\nHeck\r\n\r\na\ndarn\n" + std::string(300, 'q') + "\nlast");
    // Four words remain: the comment, the empty line and the one-letter line do not count.
    EXPECT_EQ(ChatFilterWordCount(), 4);
    // The words lie one after another in upper case, each with its terminator, so stepping to the
    // next adds the length plus one.
    const char* w = ChatFilterWords();
    EXPECT_STREQ(w, "HECK");
    w += strlen(w) + 1;
    EXPECT_STREQ(w, "DARN");
    w += strlen(w) + 1;
    // A line longer than the reader takes keeps its first 249 characters; the rest goes.
    EXPECT_EQ(std::string(w), std::string(249, 'Q'));
    w += strlen(w) + 1;
    EXPECT_STREQ(w, "LAST");
    // No file: filtering is off.
    ScopedWorkFolder none("console_filter_none");
    // Loading replaces the earlier list even when no file is found, so the four words are gone.
    LoadChatFilter();
    EXPECT_EQ(ChatFilterWordCount(), 0);
    char text[] = "darn";
    EXPECT_FALSE(ApplyChatFilter(text));
}

} // namespace
