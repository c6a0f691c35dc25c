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
#include "net/console.h"
#include "net/net.h"
#include "net/net_game.h"
#include "net/password_admission.h"
#include "platform/platform.h"

const char kListServersKey[] = "HKEY_LOCAL_MACHINE:List Servers";
const char* const built_in_list_servers[kBuiltInListServers] = {"list1.pell2.invalid", "list2.pell2.invalid"};

ListServerLink list_server_links[kMaxListServers];
int32_t list_server_link_count = 0;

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

namespace {

// The spread of the waits before trying again, so that the servers a list
// server's restart let go do not all come back in the same moment. Its own
// generator: the game's draws stay the game's.
uint32_t retry_seed = 0x2545F491u;
uint32_t SpreadRetryWait(uint32_t ms) {
    retry_seed = retry_seed * 1103515245u + 12345u;
    return ms / 2 + (retry_seed >> 8) % (ms / 2 + 1);
}

// Begins the link's connection to its list server; the frames that follow
// finish it (FinishListServerConnect). False, logged, when it cannot begin.
bool StartListServerConnect(ListServerLink& link, uint32_t now) {
    link.connecting = netConnectStart(&link.address);
    link.connect_started = now;
    if (!link.connecting) f_log_msg("Warning: Could not connect to List server '%s'", link.host);
    return link.connecting != nullptr;
}

// Never waits: 0 while the connection is under way (and not given up), 1 once
// it is made and the registration record sent on it, -1 when it failed or
// was given up (logged).
int32_t FinishListServerConnect(ListServerLink& link, bool give_up) {
    const int32_t made = netConnectProgress(link.connecting);
    if (made == 0 && !give_up) return 0;
    if (made == 0) netClose(link.connecting);
    if (made <= 0) {
        link.connecting = nullptr;
        f_log_msg("Warning: Could not connect to List server '%s'", link.host);
        return -1;
    }
    link.stream = link.connecting;
    link.connecting = nullptr;
    f_log_msg("Connected with ListServer %s", link.host);
    ListServerRecord record;
    BuildListServerRecord(&record);
    if (!netWrite(link.stream, &record, sizeof record, true)) {
        netClose(link.stream);
        link.stream = nullptr;
        return -1;
    }
    link.last_sent = link.registered_at = f_ms_since_start();
    link.reason_fill = 0;
    return 1;
}

void ScheduleListServerTry(ListServerLink& link, uint32_t now) {
    link.next_try = now + SpreadRetryWait(link.retry_ms);
    link.retry_ms = link.retry_ms * 2 > kListServerRetryMostMs ? kListServerRetryMostMs : link.retry_ms * 2;
}

// The registration has ended: said in the log and on the console, and tried again later.
void LoseListServerLink(ListServerLink& link, const char* what) {
    char reason[kListServerReasonSize];
    ListServerReasonText(link.reason, link.reason_fill, reason, sizeof reason);
    const uint32_t now = f_ms_since_start();
    netClose(link.stream);
    link.stream = nullptr;
    link.reason_fill = 0;
    ScheduleListServerTry(link, now);
    f_log_msg("List server '%s' %s: %s; registering again in %u ms", link.host, what, *reason ? reason : "no reason given",
              link.next_try - now);
    // The console is narrow: the reason without the prefix every list server's line has.
    const char* shown = *reason ? reason : what;
    const char* prefix = "list server: ";
    if (std::strncmp(shown, prefix, std::strlen(prefix)) == 0) shown += std::strlen(prefix);
    char line[CONSOLE_TEXT_MAX + 1];
    std::snprintf(line, sizeof line, "List server %.20s: %.28s", link.host, shown);
    ConsoleAddLine(line);
}

// A try to register again, once per frame while its connection is under way.
void KeepListServerConnect(ListServerLink& link, uint32_t now) {
    uint32_t limit = net_provider_times[1].connect_ms;
    if (limit > kListServerRetryConnectMs) limit = kListServerRetryConnectMs;
    const int32_t done = FinishListServerConnect(link, now - link.connect_started >= limit);
    if (done == 0) return;
    if (done < 0) return ScheduleListServerTry(link, now);
    f_log_msg("Registered again with list server '%s'", link.host);
    char line[CONSOLE_TEXT_MAX + 1];
    std::snprintf(line, sizeof line, "List server %.20s: listed again", link.host);
    ConsoleAddLine(line);
}

void RetryListServerLink(ListServerLink& link, uint32_t now) {
    if (!StartListServerConnect(link, now)) return ScheduleListServerTry(link, now);
    // A list server on this machine or a refusal answers at once.
    KeepListServerConnect(link, now);
}

// The start-up's step: finishes the connections made or failed by now; true
// once none is under way.
bool StartConnectsDone() {
    bool done = true;
    for (int32_t i = 0; i < list_server_link_count; ++i) {
        ListServerLink& link = list_server_links[i];
        if (!link.connecting) continue;
        const int32_t made = FinishListServerConnect(link, false);
        if (made < 0) ScheduleListServerTry(link, f_ms_since_start());
        done = done && made != 0;
    }
    return done;
}

} // namespace

void ListServerReasonText(const char* bytes, int32_t length, char* out, int32_t size) {
    int32_t n = 0;
    for (int32_t i = 0; i < length && n < size - 1; ++i) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        if (c == '\n') break;
        out[n++] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    if (size > 0) out[n] = 0;
}

int32_t RegisteredListServers() {
    int32_t n = 0;
    for (int32_t i = 0; i < list_server_link_count; ++i) n += list_server_links[i].stream ? 1 : 0;
    return n;
}

void RegisterWithListServer() {
    if (MultiplayerConnection != 1) return;
    CloseListServer();
    char hosts[kMaxListServers][kListServerHostSize];
    const int32_t count = ListServerCandidates(hosts);
    bool tried[kMaxListServers] = {};
    for (;;) {
        const int32_t pick = DrawListServerCandidate(tried, count);
        if (pick < 0) break;
        tried[pick] = true;
        const char* host = hosts[pick];
        const NetAddress* found = netGetHostAddr(host);
        if (!found) {
            f_log_msg("Warning: Can't resolve hostname for list server '%s'", host);
            continue;
        }
        // Every list server that resolves is kept: one that does not answer
        // now is tried again as a lost registration is.
        ListServerLink& link = list_server_links[list_server_link_count++];
        std::memset(&link, 0, sizeof link);
        std::snprintf(link.host, sizeof link.host, "%s", host);
        link.address = *found;
        link.address.ip.port = kListServerRegisterPort;
        link.retry_ms = kListServerRetryFirstMs;
        if (!StartListServerConnect(link, f_ms_since_start())) ScheduleListServerTry(link, f_ms_since_start());
    }
    // Before play begins: every list server's connection gets the provider's
    // connect time together, so the start waits that long at most however
    // many there are; one not made by then is tried again from the frames.
    if (!StartConnectsDone()) PumpUntilDeadline(net_provider_times[1].connect_ms, StartConnectsDone);
    for (int32_t i = 0; i < list_server_link_count; ++i) {
        ListServerLink& link = list_server_links[i];
        if (link.connecting && FinishListServerConnect(link, true) < 0) ScheduleListServerTry(link, f_ms_since_start());
    }
}

void UpdateListServerPlayers() {
    if (MultiplayerConnection != 1) return;
    uint8_t update[2];
    EncodePlayerCountUpdate(CountPlayersInUse(), update);
    for (int32_t i = 0; i < list_server_link_count; ++i) {
        ListServerLink& link = list_server_links[i];
        if (!link.stream) continue;
        // Queued like every stream write, so an update is never cut in half or
        // lost behind the one before it; a list server that reads nothing ends
        // its stream at the queue's limit.
        if (netIsClosed(link.stream) || !netWrite(link.stream, update, sizeof update, true)) {
            LoseListServerLink(link, "ended the registration");
            continue;
        }
        link.last_sent = f_ms_since_start();
        // A registration that lasted waits the least again when it is lost.
        if (link.last_sent - link.registered_at >= kListServerRefreshMs) link.retry_ms = kListServerRetryFirstMs;
    }
}

void KeepListServerRegistrations() {
    if (MultiplayerConnection != 1 || !is_server) return;
    const uint32_t now = f_ms_since_start();
    bool refresh = false;
    for (int32_t i = 0; i < list_server_link_count; ++i) {
        ListServerLink& link = list_server_links[i];
        if (link.connecting) {
            KeepListServerConnect(link, now);
            continue;
        }
        if (!link.stream) {
            if (static_cast<int32_t>(now - link.next_try) >= 0) RetryListServerLink(link, now);
            continue;
        }
        // A list server says nothing but, before it closes, why.
        char bytes[64];
        int32_t n;
        while ((n = netRead(link.stream, bytes, sizeof bytes)) > 0) {
            const int32_t room = kListServerReasonSize - link.reason_fill;
            const int32_t take = n < room ? n : room;
            std::memcpy(link.reason + link.reason_fill, bytes, static_cast<size_t>(take));
            link.reason_fill += take;
        }
        if (n < 0 || netIsClosed(link.stream)) LoseListServerLink(link, "ended the registration");
        else if (now - link.last_sent >= kListServerRefreshMs) refresh = true;
    }
    if (refresh) UpdateListServerPlayers();
}

void CloseListServer() {
    for (int32_t i = 0; i < list_server_link_count; ++i) {
        if (list_server_links[i].stream) netClose(list_server_links[i].stream);
        if (list_server_links[i].connecting) netClose(list_server_links[i].connecting);
    }
    std::memset(list_server_links, 0, sizeof list_server_links);
    list_server_link_count = 0;
}
