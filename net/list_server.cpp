// Registering a hosted game with a list server: one stream to one list
// server, a 42-byte record on it, and a two-byte update whenever the number
// of players changes.
#include "net/list_server.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net.h"
#include "net/net_game.h"
#include "net/password_admission.h"
#include "platform/platform.h"

const char kListServersKey[] = "HKEY_LOCAL_MACHINE:List Servers";
const char* const built_in_list_servers[kBuiltInListServers] = {"list1.pell2.invalid", "list2.pell2.invalid"};

NET_HANDLE* list_server_handle = nullptr;

namespace {

// Registration flags: bit 0 password, bits 1-2 the game mode.
constexpr uint8_t kFlagPrivate = 0x01;
struct ModeFlag {
    int32_t game_mode;
    uint8_t bits;
};
constexpr ModeFlag kModeFlags[] = {{kBattleMode, 1 << 1}, {kTreasureHuntMode, 2 << 1}, {kCaptureTheFlagMode, 3 << 1}};

// Enough that the game's own draws decide in every real case; only a
// generator stuck on tried candidates reaches the fallback.
constexpr int32_t kMaxRedraws = 256;

bool AddCandidate(char hosts[kMaxListServers][kListServerHostSize], int32_t* count, const char* host) {
    if (*count >= kMaxListServers) return false;
    for (int32_t i = 0; i < *count; ++i)
        if (strcasecmp(hosts[i], host) == 0) return true;
    std::snprintf(hosts[*count], kListServerHostSize, "%s", host);
    ++*count;
    return true;
}

} // namespace

int32_t ListServerCandidates(char hosts[kMaxListServers][kListServerHostSize]) {
    int32_t count = 0;
    for (const char* host : built_in_list_servers) AddCandidate(hosts, &count, host);
    if (safe_mode) return count;
    for (uint32_t i = 0; i < kMaxListServers; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%03u", i);
        const char* host = ReadRegistryString(kListServersKey, name);
        if (host && *host && !AddCandidate(hosts, &count, host)) break;
    }
    return count;
}

int32_t DrawListServerCandidate(const bool tried[], int32_t count) {
    int32_t untried = 0;
    for (int32_t i = 0; i < count; ++i)
        if (!tried[i]) ++untried;
    if (untried == 0) return -1;
    int32_t pick = 0;
    for (int32_t draw = 0; draw < kMaxRedraws; ++draw) {
        pick = static_cast<int32_t>(((RandomDraw() >> 8) & 127) % static_cast<uint32_t>(count));
        if (!tried[pick]) return pick;
    }
    while (tried[pick]) pick = (pick + 1) % count;
    return pick;
}

uint8_t CountPlayersInUse() {
    int32_t limit = max_players;
    if (limit < 0) limit = 0;
    if (limit > kMaxPlayers) limit = kMaxPlayers;
    uint8_t n = 0;
    for (int32_t i = 0; i < limit; ++i)
        if (players[i].active != kPlayerFree) ++n;
    return n;
}

void BuildListServerRecord(ListServerRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->game_port = kListServerGamePort;
    // One byte short of the field, so the name always ends in a NUL.
    std::memcpy(out->name, net_server_name, strnlen(net_server_name, sizeof out->name - 1));
    out->players = CountPlayersInUse();
    out->max_players = static_cast<uint8_t>(max_players);
    if (NetGameHasPassword()) out->flags |= kFlagPrivate;
    for (const ModeFlag& m : kModeFlags)
        if (game_mode == m.game_mode) out->flags |= m.bits;
    std::memcpy(out->tag, net_version_tag, sizeof out->tag);
}

void RegisterWithListServer() {
    if (MultiplayerConnection != 1) return;
    CloseListServer();
    char hosts[kMaxListServers][kListServerHostSize];
    const int32_t count = ListServerCandidates(hosts);
    bool tried[kMaxListServers] = {};
    for (;;) {
        const int32_t pick = DrawListServerCandidate(tried, count);
        if (pick < 0) return;
        tried[pick] = true;
        const char* host = hosts[pick];
        const NetAddress* found = netGetHostAddr(host);
        if (!found) {
            f_log_msg("Warning: Can't resolve hostname for list server '%s'", host);
            continue;
        }
        NetAddress address = *found;
        address.ip.port = kListServerRegisterPort;
        list_server_handle = netConnect(&address);
        if (!list_server_handle) {
            f_log_msg("Warning: Could not connect to List server '%s'", host);
            continue;
        }
        f_log_msg("Connected with ListServer %s", host);
        ListServerRecord record;
        BuildListServerRecord(&record);
        if (netWrite(list_server_handle, &record, sizeof record, true)) return;
        CloseListServer();
    }
}

void UpdateListServerPlayers() {
    if (MultiplayerConnection != 1 || !list_server_handle) return;
    uint8_t update[2];
    EncodePlayerCountUpdate(CountPlayersInUse(), update);
    // Queued like every stream write, so an update is never cut in half or
    // lost behind the one before it; a list server that reads nothing ends
    // its stream at the queue's limit.
    if (netIsClosed(list_server_handle) || !netWrite(list_server_handle, update, sizeof update, true)) {
        const char* error = netGetLastError();
        f_log_msg("UpdateListServerPlayers: the list server's stream has ended (%s)", error ? error : "closed");
        CloseListServer();
    }
}

void CloseListServer() {
    if (list_server_handle) netClose(list_server_handle);
    list_server_handle = nullptr;
}
