// The client against a hostile server on the loopback network, each server a
// raw peer sending what a hostile operator would. The server's files reach
// the client's level start through its real download, CRC check and file
// readers: a damaged file with a right CRC ends the network game (no fatal
// error) and is removed, a wrong CRC leaves nothing behind, a storm of level
// changes with large files keeps the download cache within its bound, and
// a stalled download, level information or join ends after its time-out
// (shortened here).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/net_menus.h"
#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/download_cache.h"
#include "resources/resources.h"
#include "tests/net/net_game_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/kept_value.h"
#include "tests/support/level_files.h"
#include "tests/support/work_folder.h"

namespace net_game_test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kShortWaitMs = 300;
constexpr int64_t kMegabyte = 1 << 20;

const char kLevelText[] = R"(title Hostile
tileset Tiles
layer 3 8 4 speed 1 1
row 1 2 3 4 5 6 7 1
row 6 5 4 3 2 1 7 2
row 1 3 5 7 2 4 6 3
row 7 7 7 1 1 1 2 2
event 2 1 0x1234
)";

std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

std::string LevelChange(uint32_t level_crc, uint32_t tileset_crc, const std::string& name) {
    return Packet(st_SC_LEVELCHANGE, U32(level_crc) + U32(tileset_crc) + std::string(1, static_cast<char>(name.size())) + name);
}

std::string Header(const std::string& name, uint32_t chunks) {
    return Packet(st_SC_FILEDATA, U16(0) + U16(chunks) + std::string(1, static_cast<char>(name.size())) + name);
}

// The file as a server sends it: the header and the data chunks.
std::string FilePackets(const std::string& name, const Bytes& content) {
    const uint32_t chunks = static_cast<uint32_t>((content.size() + 123) / 124);
    std::string s = Header(name, chunks);
    for (uint32_t c = 1; c <= chunks; ++c) {
        const size_t at = (c - 1) * 124, n = std::min<size_t>(124, content.size() - at);
        s += Packet(st_SC_FILEDATA, U16(c) + std::string(reinterpret_cast<const char*>(content.data() + at), n));
    }
    return s;
}

uint32_t CrcField(const Bytes& file) { return reinterpret_cast<const LevelFileHeader*>(file.data())->crc; }

bool LogHasPart(const std::string& part) {
    for (const std::string& line : NetLogLines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

Bytes GoodLevel() { return BuildLevel(ParsedLevel(kLevelText)); }

// A level the readers refuse though its header's size and CRC cover it: bytes
// 300 to 339 changed, the CRC over bytes 262 to the end made again.
Bytes DamagedLevel() {
    Bytes file = GoodLevel();
    EXPECT_GT(file.size(), 340u);
    for (size_t i = 300; i < 340 && i < file.size(); ++i) file[i] ^= 0x5A;
    FixSizeAndCrc(&file);
    return file;
}

// A tileset damaged the same way, inside its packed tiles.
Bytes DamagedTileset() {
    Bytes file = BuildTileset(SmallTileset());
    for (size_t i = 300; i < 340 && i < file.size(); ++i) file[i] ^= 0x5A;
    FixSizeAndCrc(&file);
    return file;
}

// A level padded to size bytes, the header's size and CRC covering the
// padding: the CRC check passes and nothing but the cache's bound stops it.
Bytes PaddedLevel(size_t size, uint8_t seed) {
    Bytes file = GoodLevel();
    uint32_t x = seed * 2654435761u + 1;
    while (file.size() < size) file.push_back(static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24));
    FixSizeAndCrc(&file);
    return file;
}

class HostileServer : public RawServerFixture {
protected:
    void SetUp() override {
        folder_.emplace("hostile_server");
        CreateMemoryPool();
        ASSERT_NO_FATAL_FAILURE(RawServerFixture::SetUp());
        std::memset(key_down, 0, sizeof key_down);
        download_cache_bound_override = 16 * kMegabyte;
        PlaySequenceCalls calls = DefaultPlaySequenceCalls();
        calls.show_loading_screen = [](int32_t) {};
        calls.end_loading_screen = [] {};
        calls.reset_game_resources = [] {};
        calls.reset_sounds_for_level = [] {};
        calls.load_level_texts = [](const char*) {};
        play_sequence_calls = calls;
        ASSERT_NO_FATAL_FAILURE(AcceptClient());
        server_.received.clear();
    }
    void TearDown() override {
        std::memset(key_down, 0, sizeof key_down);
        play_sequence_calls = DefaultPlaySequenceCalls();
        RawServerFixture::TearDown();
        ClearCaptionImage();
        memPoolFree(0);
        DestroyMemoryPool();
        folder_.reset();
    }

    // The server's level change, read as the client's game loop reads it.
    void ChangeLevel(uint32_t level_crc, uint32_t tileset_crc, const std::string& name) {
        ASSERT_TRUE(server_.Send(LevelChange(level_crc, tileset_crc, name)));
        level_exit_code = 0;
        ASSERT_TRUE(WaitUntil([] {
            f_msg_cb_handler1();
            ClientReadStream();
            return level_exit_code != 0;
        }));
        ASSERT_EQ(level_exit_code, 6);
        ASSERT_STREQ(level_info_received, name.c_str());
    }
    fs::path Path(const std::string& name) const { return folder_->path() / name; }
    std::vector<std::string> Cached() const {
        std::vector<std::string> names;
        if (!fs::is_directory(Path("cache"))) return names;
        for (const auto& e : fs::directory_iterator(Path("cache"))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    KeptValue<int64_t> bound_{download_cache_bound_override};
    KeptValue<ClientWaitLimits> limits_{client_wait_limits};
    FatalCatcher catcher_;
    std::optional<ScopedWorkFolder> folder_;
};

// A file from the server that passes its CRC check but not its reader ends
// the network game with the damaged-file message, removes the file and
// leaves the program running; the same failure of the game's own installed
// file is still fatal.
TEST_F(HostileServer, ADamagedFileWithARightCrcEndsTheGameAndIsRemoved) {
    const Bytes tiles = BuildTileset(SmallTileset());
    folder_->Write("Tiles.w7t", tiles);
    folder_->Write("Home.w7l", GoodLevel());
    play_sequence_calls.load_level = LoadLevel;
    play_sequence_calls.load_tileset = LoadTileset;
    struct Case {
        const char* what;
        std::string level;
        uint32_t level_crc, tileset_crc;
        std::string sent_name;  // the file the server sends, damaged
        Bytes sent;
    } cases[] = {
        {"level", "EVIL.W7L", CrcField(DamagedLevel()), CrcField(tiles), "EVIL.W7L", DamagedLevel()},
        // The installed level names "Tiles"; this server's "Tiles" is another.
        {"tileset", "Home.w7l", CrcField(GoodLevel()), CrcField(DamagedTileset()), "Tiles.w7t", DamagedTileset()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeLevel(c.level_crc, c.tileset_crc, c.level);
        ASSERT_TRUE(server_.Send(FilePackets(c.sent_name, c.sent)));
        NetLogLines().clear();
        EXPECT_FALSE(StartLevel());
        EXPECT_TRUE(NetLogHas("Downloading [" + c.sent_name + "]"));
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(net_failure_reason, kFailServerFileDamaged);
        EXPECT_STREQ(net_damaged_file, c.sent_name.c_str());
        EXPECT_EQ(Cached(), std::vector<std::string>{}) << "the damaged file is removed";
        EXPECT_TRUE(LogHasPart(std::string("The server's ") + c.what + " file \"" + c.sent_name + "\" is damaged"));
        const NetErrorMessage m = NetErrorMessageFor(0, net_failure_reason);
        EXPECT_EQ(std::string(m.text ? m.text : ""), "#The server's file " + c.sent_name + " is damaged");
        // The play sequence closes the network game; the next one starts afresh.
        NetDeInitialize();
        server_.socket.Close();
        server_ = RawPeer{};
        is_client = 1;
        net_failure_reason = 0;
        net_damaged_file[0] = 0;
        ASSERT_NO_FATAL_FAILURE(AcceptClient());
        server_.received.clear();
    }
    // The game's own damaged file, named by the server with its CRC, still ends the program.
    folder_->Write("Broken.w7l", DamagedLevel());
    ChangeLevel(CrcField(DamagedLevel()), 0, "Broken.w7l");
    const std::string message = FatalOf([] { StartLevel(); });
    EXPECT_NE(message.find("because the level file or tileset has been damaged"), std::string::npos) << message;
}

// A download whose CRC is not the one announced is removed at once.
TEST_F(HostileServer, AWrongCrcDownloadLeavesNothingBehind) {
    const Bytes level = GoodLevel();
    ChangeLevel(CrcField(level) ^ 1, 0, "WRONG.W7L");
    ASSERT_TRUE(server_.Send(FilePackets("WRONG.W7L", level)));
    EXPECT_FALSE(StartLevel());
    EXPECT_EQ(level_exit_code, 8);
    EXPECT_EQ(net_failure_reason, 6);
    EXPECT_TRUE(NetLogHas("(downloaded) level has wrong crc, aborting"));
    EXPECT_TRUE(NetLogHas("Downloading [WRONG.W7L]"));
    EXPECT_EQ(Cached(), std::vector<std::string>{});
}

// A server that pads its levels and changes level after each start: the
// cache keeps its bound, the least recently used files go first, and a
// file larger than the bound is refused before a byte of it is written.
TEST_F(HostileServer, ALevelChangeStormKeepsTheCacheWithinItsBound) {
    const int64_t bound = 5 * kMegabyte / 4;
    download_cache_bound_override = bound;
    play_sequence_calls.load_level = [](const char*) {
        std::strcpy(level_info.tileset, "Tiles");
        return 0;
    };
    play_sequence_calls.load_tileset = [](char*) { return 0; };
    constexpr int kLevels = 5;
    std::vector<Bytes> files;
    for (int i = 0; i < kLevels; ++i) files.push_back(PaddedLevel(kMegabyte / 2, static_cast<uint8_t>(i)));
    std::atomic<int> served{0}, started{0};
    std::atomic<bool> stop{false};
    // The server: once the client plays its last level, a level change, then
    // the file once the client asks for it.
    std::thread server([&] {
        for (int i = 0; i < kLevels && !stop; ++i) {
            if (!WaitUntil([&] { return stop || started == i; }, 20000) || stop) return;
            const std::string name = "STORM" + std::to_string(i + 1) + ".W7L";
            if (!server_.Send(LevelChange(CrcField(files[i]), 0, name))) return;
            const bool asked = WaitUntil([&] {
                server_.Poll();
                return stop || server_.HasType(st_CS_FILEREQUEST);
            }, 20000);
            if (!asked || stop) return;
            server_.received.clear();
            const std::string packets = FilePackets(name, files[i]);
            if (!RawSendAll(server_.socket.s, packets.data(), packets.size(), 20000)) return;
            ++served;
        }
    });
    // A failed step ends the server too.
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } joiner{stop, server};
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE(i + 1);
        level_exit_code = 0;
        ASSERT_TRUE(WaitUntil([] {
            f_msg_cb_handler1();
            ClientReadStream();
            return level_exit_code != 0;
        }, 20000));
        ASSERT_EQ(level_exit_code, 6);
        const bool level_started = StartLevel();
        ++started;
        ASSERT_TRUE(level_started) << "net_failure_reason " << int{net_failure_reason};
        EXPECT_LE(DownloadCacheSize(), bound);
        EXPECT_TRUE(fs::exists(Path("cache/STORM" + std::to_string(i + 1) + ".W7L")));
    }
    stop = true;
    server.join();
    EXPECT_EQ(served, kLevels);
    // Two files of 512 KB fit 1.25 MB: the newest two are kept, the oldest went first.
    EXPECT_EQ(Cached(), (std::vector<std::string>{"STORM4.W7L", "STORM5.W7L"}));
    EXPECT_TRUE(NetLogHas("Download cache: removed STORM1.W7L (524288 bytes), the least recently used"));

    // A file larger than the bound is refused on its header; the cache is as it was.
    const uint32_t chunks = static_cast<uint32_t>((2 * kMegabyte + 123) / 124);
    ChangeLevel(0x5555, 0, "HUGE.W7L");
    ASSERT_TRUE(server_.Send(Header("HUGE.W7L", chunks)));
    EXPECT_FALSE(StartLevel());
    EXPECT_EQ(level_exit_code, 8);
    EXPECT_EQ(net_failure_reason, 6);
    EXPECT_TRUE(NetLogHas("The server's file HUGE.W7L of up to " + std::to_string(chunks * 124) +
                          " bytes does not fit the download cache's 1310720 bytes, aborting"));
    EXPECT_EQ(Cached(), (std::vector<std::string>{"STORM4.W7L", "STORM5.W7L"}));
}

// A header that announces the most blocks and then silence, or a few blocks
// and then silence: the download ends after its time-out, back at the menu
// with the time-out message, and what arrived is removed.
TEST_F(HostileServer, AStalledDownloadEndsAfterItsTimeOut) {
    client_wait_limits.download_ms = kShortWaitMs;
    const std::string blocks = Packet(st_SC_FILEDATA, U16(1) + std::string(124, 'x')) +
                               Packet(st_SC_FILEDATA, U16(2) + std::string(124, 'y'));
    for (const std::string& sent : {Header("STALL.W7L", 65535), Header("STALL.W7L", 65535) + blocks}) {
        SCOPED_TRACE(sent.size());
        NetLogLines().clear();
        ChangeLevel(0x1234, 0, "STALL.W7L");
        ASSERT_TRUE(server_.Send(sent));
        EXPECT_FALSE(StartLevel());
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(net_failure_reason, kFailTimeOut);
        EXPECT_TRUE(NetLogHas("ClientDownloadFile: nothing of STALL.W7L arrived for 300 ms, aborting"));
        EXPECT_EQ(local_client.stream, nullptr);
        EXPECT_EQ(Cached(), std::vector<std::string>{});
        server_.socket.Close();
        server_ = RawPeer{};
        is_client = 1;
        net_failure_reason = 0;
        ASSERT_NO_FATAL_FAILURE(AcceptClient());
        server_.received.clear();
    }
}

// The wait for the level information ends after its time-out however the
// server keeps the stream busy, and at once when the stream closes.
TEST_F(HostileServer, AStalledLevelInformationEndsAfterItsTimeOut) {
    client_wait_limits.level_info_ms = kShortWaitMs;
    struct Case {
        const char* what;
        std::string sent;
        bool close;
        uint8_t reason;
    } cases[] = {
        {"silence", "", false, kFailTimeOut},
        {"chat instead", Packet(st_CHAT, std::string("\x01hello", 6)), false, kFailTimeOut},
        {"the stream closes", "", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level_info_received[0] = 0;
        if (!c.sent.empty()) {
            ASSERT_TRUE(server_.Send(c.sent));
        }
        if (c.close) server_.socket.Close();
        EXPECT_FALSE(StartLevel());
        EXPECT_EQ(level_exit_code, 8);
        EXPECT_EQ(net_failure_reason, c.reason);
        EXPECT_EQ(NetLogHas("No level information from the server for 300 ms, leaving the game"),
                  c.reason == kFailTimeOut);
        NetDeInitialize();
        server_.socket.Close();
        server_ = RawPeer{};
        is_client = 1;
        net_failure_reason = 0;
        NetLogLines().clear();
        ASSERT_NO_FATAL_FAILURE(AcceptClient());
        server_.received.clear();
    }
}

// A server that accepts the connection and then takes no step of the join
// (no login reply, or a login reply and never the start) is left after the
// join's time-out.
TEST_F(HostileServer, AStalledJoinEndsAfterItsTimeOut) {
    NetDeInitialize();
    server_.socket.Close();
    server_ = RawPeer{};
    client_wait_limits.join_ms = kShortWaitMs;
    net_start_screens = {[](int32_t) {}, [] {}};
    std::strcpy(players[0].name, "Me");
    players[0].local = 1;
    local_player_count = 1;
    // Client 3, player 5, the level, its CRCs, battle to 10.
    const std::string reply =
        Packet(st_SC_LOGINREPLY, std::string("\x03\x05\x0bNETTEST.W7L", 14) + U32(1) + U32(2) + "\x02\x0a");
    for (const std::string& sent : {std::string(), reply}) {
        SCOPED_TRACE(sent.size());
        is_client = 1;
        NetLogLines().clear();
        std::atomic<bool> done{false};
        std::thread server([&] {
            RawPeer peer;
            WaitUntil([&] {
                HostNetEndpoint from{};
                int error = 0;
                peer.socket.s = HostNet().accept(listener_.s, &from, &error);
                return done || peer.socket.s >= 0;
            }, 10000);
            if (!sent.empty()) peer.Send(sent);
            WaitUntil([&] {
                peer.Poll();
                return done.load();
            }, 20000);
        });
        const int32_t result = NetStart();
        done = true;
        server.join();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(net_failure_reason, kFailTimeOut);
        EXPECT_EQ(net_game_running, 0);
        EXPECT_TRUE(NetLogHas(std::string("NetStart: no step of the join for 300 ms (login state ") +
                              (sent.empty() ? "3" : "4") + "), giving up"));
    }
    net_start_screens = {ShowLoadingScreen, EndLoadingScreen};
}

} // namespace
} // namespace net_game_test
