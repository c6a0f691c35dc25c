// The ban list: "BANLIST.LST" lines as entries, matching joining players by
// address and name, and bans in play appended to "BANLIST.TXT".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "net/console.h"
#include "net/net_records.h"
#include "tests/support/work_folder.h"

namespace {

// The entries in a readable form: "ip 8 1.2.3.255" or the name.
std::vector<std::string> Entries() {
    std::vector<std::string> out;
    const uint8_t* p = BanListBytes();
    const uint8_t* end = p + BanListBytesUsed();
    while (p < end) {
        if (p[0] == 'i' && p[1] == 'p') {
            out.push_back("ip " + std::to_string(p[2]) + " " + std::to_string(p[3]) + "." + std::to_string(p[4]) + "." +
                          std::to_string(p[5]) + "." + std::to_string(p[6]));
            p += 7;
        } else {
            out.emplace_back(reinterpret_cast<const char*>(p));
            p += out.back().size() + 1;
        }
    }
    EXPECT_EQ(static_cast<int32_t>(out.size()), BanListEntryCount());
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BanListTest : public ::testing::Test {
protected:
    void SetUp() override {
        memset(players, 0, sizeof players);
        memset(net_clients, 0, sizeof net_clients);
        ClearBanList();
    }
    void TearDown() override {
        memset(players, 0, sizeof players);
        memset(net_clients, 0, sizeof net_clients);
        ClearBanList();
    }
    static void Load(const std::string& bytes) {
        ScopedWorkFolder folder("ban_list");
        folder.Write("BANLIST.LST", Bytes(bytes.begin(), bytes.end()));
        LoadBanList();
    }
    // Player n of client c, with an IP (or IPX) address for the client.
    static void Join(int n, int32_t client, const char* name, uint32_t address = 0, bool ip = true) {
        players[n].active = 2;
        players[n].client = client;
        snprintf(players[n].name, sizeof players[n].name, "%s", name);
        net_clients[client].address = NetIpAddress(address, 10052);
        if (!ip) net_clients[client].address.family = kNetFamilyIpx;
    }
};

TEST_F(BanListTest, LinesBecomeEntries) {
    const struct {
        const char* lines;
        std::vector<std::string> entries;
    } cases[] = {
        {"Bob Smith\n", {"BOBSMITH"}},
        {"Bob Smith\r\n", {"BOBSMITH"}},
        {"Bob Smith", {"BOBSMITH"}},
        {"192.168.*.*\r\n", {"ip 3 192.168.255.255"}},
        {"*.1.2.3\n", {}},                   // no digit first: a name line, without letters
        {"10.0.0.7\n", {"ip 0 10.0.0.7"}},
        {"10.x.0.7\n", {"ip 0 10.0.0.7"}},  // a field that is no number reads as 0
        {"1.2.3\n", {}},                     // fewer than three dots
        {"42\n", {}},                        // a name line without letters
        {"1.2.3.300\n", {}},                 // a number that does not fit a byte
        {"; 10.0.0.7\n;Bob\n", {}},
        {"a\n", {}},                         // a one-letter line is too short with its end
        {"a\r\n", {}},                       // CR LF is one character
        {"ab\n", {"AB"}},
        {"\n\r\n", {}},
        {"Jim\nBob\n1.2.3.4\n", {"JIM", "BOB", "ip 0 1.2.3.4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Load(c.lines);
        EXPECT_EQ(Entries(), c.entries);
    }
    // No file, no bans.
    ScopedWorkFolder none("ban_list_none");
    LoadBanList();
    EXPECT_EQ(BanListEntryCount(), 0);
}

TEST_F(BanListTest, PlayersMatchAddressesInIpGamesAndNamesInsideTheirLetters) {
    Load("192.168.*.*\n10.0.*.9\nBob Smith\nJIM\n");
    const struct {
        const char* name;
        uint32_t address;
        bool ip;
        bool banned;
    } cases[] = {
        {"Anna", 0xC0A80102, true, true},     // 192.168.1.2
        {"Anna", 0xC0A90102, true, false},    // 192.169.1.2
        {"Anna", 0xC0A80102, false, false},   // addresses count only in IP games
        {"Anna", 0x0A000509, true, true},     // 10.0.5.9
        {"Anna", 0x0A000508, true, false},
        {"bob_smith2", 0x01020304, true, true},
        {"Bob", 0x01020304, true, false},
        {"xXBobSmithXx", 0x01020304, false, true},
        {"JimBob", 0x01020304, true, true},
        {"jim2", 0x01020304, true, true},     // a suffixed name: only letters count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memset(players, 0, sizeof players);
        Join(5, 3, c.name, c.address, c.ip);
        EXPECT_EQ(IsPlayerBanned(3, 5), c.banned);
    }
    ClearBanList();
    EXPECT_FALSE(IsPlayerBanned(3, 5));
}

TEST_F(BanListTest, BansInPlayAppendLinesAndEntries) {
    ScopedWorkFolder folder("ban_list_add");
    Join(4, 2, "Mallory", 0x0A000007);
    Join(6, 3, "Eve", 0x0A000008, false);
    Join(0, 0, "Host");
    AddPlayerToBanList(4);   // remote player in an IP game: the address
    AddPlayerToBanList(4);   // twice: two lines, two entries
    AddPlayerToBanList(6);   // IPX game: the name
    AddPlayerToBanList(0);   // the server's own player: the name
    strcpy(players[7].name, "x\r\n1.2.3.4");
    AddPlayerToBanList(7);   // no line of its own can be forged
    strcpy(players[8].name, "007");
    AddPlayerToBanList(8);   // written, but no name entry without letters
    EXPECT_EQ(ReadFile(folder.path() / "BANLIST.TXT"),
              "\r\n10.0.0.7\r\n10.0.0.7\r\nEve\r\nHost\r\nx1.2.3.4\r\n007");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ip 0 10.0.0.7", "ip 0 10.0.0.7", "EVE", "HOST", "X"}));
    Join(9, 5, "Someone", 0x0A000007);
    EXPECT_TRUE(IsPlayerBanned(5, 9));
}

TEST_F(BanListTest, UnwritableLogAddsNoEntry) {
    ScopedWorkFolder folder("ban_list_unwritable");
    std::filesystem::create_directory(folder.path() / "BANLIST.TXT");
    Join(4, 2, "Mallory", 0x0A000007);
    AddPlayerToBanList(4);
    EXPECT_EQ(BanListEntryCount(), 0);
}

TEST_F(BanListTest, ListGrowsPastItsFirstBuffer) {
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "Name" + std::string(1, static_cast<char>('A' + i % 26)) + "\n";
    lines += "1.2.3.4\n";
    Load(lines);
    EXPECT_EQ(BanListEntryCount(), 2001);
    EXPECT_GT(BanListBytesUsed(), 8192);
    Join(1, 1, "x", 0x01020304);
    EXPECT_TRUE(IsPlayerBanned(1, 1));
}

} // namespace
