// "BANLIST.LST" is the operator's own file, but it is still outside input:
// any bytes must load without a fault into well-formed entries, and matching
// a player against them must stay in bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/level_format_fuzz.h"
#include "game/game_state.h"
#include "net/console.h"
#include "net/net_records.h"

namespace {

using namespace level_fuzz;

bool Setup() {
    SetupScratch("pell2_ban_list");
    return true;
}

// Walks the packed entries: each one whole inside the bytes used, names of
// letters only and never empty, wildcard numbers 255.
void CheckEntries() {
    const uint8_t* p = BanListBytes();
    const int32_t used = BanListBytesUsed();
    int32_t at = 0, count = 0;
    while (at < used) {
        if (p[at] == 'i' && p[at + 1] == 'p') {
            REQUIRE(at + 7 <= used);
            const uint8_t wild = p[at + 2];
            REQUIRE(wild <= 15);
            for (int k = 0; k < 4; ++k)
                if (wild & (8 >> k)) REQUIRE(p[at + 3 + k] == 255);
            at += 7;
        } else {
            int32_t n = 0;
            while (at + n < used && p[at + n]) {
                REQUIRE(p[at + n] >= 'A' && p[at + n] <= 'Z');
                ++n;
            }
            REQUIRE(n > 0 && at + n < used);
            at += n + 1;
        }
        ++count;
    }
    REQUIRE(at == used && count == BanListEntryCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    fuzz_scratch::WriteWholeFile(InFolder("BANLIST.LST"), data, size);
    // The list is read from the working folder; libFuzzer needs its own back
    // afterwards, since it names corpus folders by relative paths.
    char previous[4096];
    REQUIRE(getcwd(previous, sizeof previous));
    REQUIRE(chdir(folder.c_str()) == 0);
    LoadBanList();
    REQUIRE(chdir(previous) == 0);
    CheckEntries();
    // A player whose name and address come from the input's first bytes.
    memset(&players[1], 0, sizeof players[1]);
    memcpy(players[1].name, data, size < sizeof players[1].name ? size : sizeof players[1].name);
    players[1].client = 1;
    uint32_t address = 0;
    memcpy(&address, data, size < 4 ? size : 4);
    net_clients[1].address = NetIpAddress(address, 10052);
    IsPlayerBanned(1, 1);
    net_clients[1].address.family = kNetFamilyIpx;
    IsPlayerBanned(1, 1);
    return 0;
}
