// Starting and stopping a network game: the provider's handles, the reset of
// every network record, the client's connect loop and the orderly shut-down.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/action_effects.h"
#include "net/console.h"
#include "net/datagram_io.h"
#include "net/datagram_protocol.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/record_slots.h"
#include "net/request_rates.h"
#include "platform/platform.h"
#include "render/render.h"

// Brings a network game up and down for a host, a client, or a host that also plays. NetStart
// picks the provider, has NetProviderInit open the handles and reset the shared records, then
// either registers the host and returns or loops until the client's login succeeds or fails.
// NetDeInitialize undoes this. The roles is_server and is_client must be set before NetStart,
// which reads them but does not set them. net_game_running marks a completed NetProviderInit and
// decides whether NetDeInitialize has anything to close.
int32_t net_provider = kNetFamilyIp;
uint8_t net_private_game = 0;
char net_password[kNetPasswordSize] = {};
char net_server_name[kServerNameSize] = {};
// NetProviderInit sets this, the two deadlines and the two intervals again at each start, so a
// value written before NetStart does not last.
int32_t net_timeout = kNetTimeoutAtLoad;
int32_t net_join_deadline = kJoinDeadlineMs;
int32_t net_login_deadline = kLoginDeadlineMs;
int32_t net_places_per_address = 0;
int32_t state_send_interval = 42;
int32_t full_refresh_interval = 500;
NET_HANDLE* server_datagram_handle = nullptr;
NET_HANDLE* server_listen_handle = nullptr;
const uint8_t net_version_tag[4] = {'2', '1', ' ', ' '};

// The client record holds these; the rest of the game knows them by these names.
uint8_t& own_client = local_client.client_number;
// Both names reach one variable: when NetDeInitialize nulls local_client.stream, client_stream is
// null too.
NET_HANDLE*& client_stream = local_client.stream;
uint8_t& net_failure_reason = local_client.net_failure_reason;
char level_info_received[32] = {};
char net_damaged_file[32] = {};
ClientWaitLimits client_wait_limits = kClientWaitLimits;

namespace {

constexpr uint32_t kConnectRetryMs = 1000;
// The host's choice of places for one address outside the local network (a
// LAN party coming through one router): a number value of the "Game" key.
constexpr char kPlacesKey[] = "Game";
constexpr char kPlacesValue[] = "PlacesPerAddress";
constexpr int32_t kLoadingConnect = 1;
constexpr uint32_t kEscapeKey = 0x1B;
constexpr int32_t kExitBackToMenu = 3;
constexpr int8_t kFewestPlayers = 2;

// SampleRates divides by the time since rate_time, so a zero there would spread the first sample
// over the whole run of the program. With 5,000 bytes after 1,001 ms and a clock that stood at
// 60,000, the rate is 4,995 bytes a second; from zero it would be 81.
void ResetStats(NetStats* stats) {
    std::memset(stats, 0, sizeof *stats);
    stats->rate_time = f_ms_since_start();
}

// Takes a half-opened pair, since each handle is checked by itself; the nulls make a second call
// do nothing.
void CloseServerHandles() {
    if (server_datagram_handle) netClose(server_datagram_handle);
    if (server_listen_handle) netClose(server_listen_handle);
    server_datagram_handle = nullptr;
    server_listen_handle = nullptr;
}

// Ends a start that failed before the connect loop.
int32_t AbandonStart() {
    net_start_screens.end();
    NetDeInitialize();
    return 0;
}

// On false, a handle that did open stays open: if the datagram endpoint opens and the listener
// fails, the caller must still run CloseServerHandles.
bool OpenServerHandles() {
    if (net_provider == kNetFamilyIpx) {
        f_log_msg("Starting IPX Network");
        NetAddress datagram = {};
        datagram.family = kNetFamilyIpx;
        datagram.ipx.socket = kIpxDatagramSocket;
        server_datagram_handle = netOpenDatagram(&datagram);
        if (!server_datagram_handle) {
            // netGetLastError clears the pending text as it hands it out, so it can be fetched for
            // one message only.
            f_log_msg("NET  Couldn't start listening for IPX packets\nError: %s", netGetLastError());
            return false;
        }
        NetAddress listen = datagram;
        listen.ipx.socket = kSpxListenSocket;
        server_listen_handle = netListen(&listen, ServerAcceptConnection);
        if (!server_listen_handle) {
            f_log_msg("S | INIT | Couldn't start listening for SPX connections\nError: %s", netGetLastError());
            return false;
        }
    } else if (net_provider == kNetFamilyIp) {
        f_log_msg("Starting TCP Network");
        // Address 0 is the IP wildcard, not one particular interface. UDP and TCP count their
        // ports separately, so one address serves both handles.
        const NetAddress game = NetIpAddress(0, kGameDatagramPort);
        server_datagram_handle = netOpenDatagram(&game);
        if (!server_datagram_handle) {
            f_log_msg("S | INIT | Couldn't start listening for UDP packets on port %i\nError: %s", kGameDatagramPort,
                      netGetLastError());
            return false;
        }
        server_listen_handle = netListen(&game, ServerAcceptConnection);
        if (!server_listen_handle) {
            f_log_msg("S | INIT | Couldn't start listening for TCP connections on port %i\nError: %s",
                      kGameStreamPort, netGetLastError());
            return false;
        }
    } else {
        f_log_msg_and_exit("Provider Not Implemented");
    }
    ResetStats(&server_net_stats);
    return true;
}

} // namespace

// Returns -1 as soon as a handle is missing, before the client and player records are reset. A
// host that also plays goes through both role branches.
int32_t NetProviderInit() {
    if (is_server && !OpenServerHandles()) return -1;
    if (is_client) {
        // This endpoint was opened when the socket layer started and is only borrowed, so
        // NetDeInitialize does not close it.
        local_client.PacketHandle = netGetProviderHandle(net_provider);
        if (!local_client.PacketHandle) {
            f_log_msg("Couldn't start listening for TCP connections\nError: %s", netGetLastError());
            return -1;
        }
        const NetAddress* own = netGetLocalAddress(local_client.PacketHandle);
        local_client.own_address = own ? *own : NetAddress{};
        local_client.stream = nullptr;
        local_client.login_state = LOGIN_NOT_CONNECTED;
        local_client.last_packet_time = 0;
        ResetStats(&local_client.stats);
    }
    for (NetClientRecord& record : net_clients) {
        // Zeroing forgets stream pointers without closing them, so an earlier game must have gone
        // through NetDeInitialize first.
        std::memset(&record, 0, sizeof record);
        // Zero is a real player number, so empty places need NO_PLAYER instead.
        std::memset(record.players, NO_PLAYER, sizeof record.players);
    }
    // 255 means no client number yet; 0 would be the host's own record.
    local_client.client_number = 255;
    for (Player& p : players) {
        p.client = 255;
        p.active = kPlayerFree;
        p.net_sent_time = 0;
    }
    net_run_figures = {};
    net_actions_refused = 0;
    net_slot_refusals = 0;
    ForgetUnjoinedEnds();
    std::fill(std::begin(net_refusals_by_rule), std::end(net_refusals_by_rule), 0u);
    ResetAllRequestRates();
    net_places_per_address = is_server ? ReadRegistryInt(kPlacesKey, kPlacesValue, 0) : 0;
    net_timeout = kNetTimeoutInGame;
    net_join_deadline = kJoinDeadlineMs;
    net_login_deadline = kLoginDeadlineMs;
    // From here on NetDeInitialize does its full work; before this it returns early.
    net_game_running = 1;
    full_refresh_interval = 500;
    state_send_interval = MultiplayerConnection == 1 ? 70 : 42;
    std::memset(pending_connections, 0, sizeof pending_connections);
    ConsoleClear();
    InitNetActions();
    ResetDatagramGuards();
    return 0;
}

// Seats the host's own players directly in record 0, without a stream or a login. It must run
// after NetProviderInit, which would wipe the seats. With two local players, players 0 and 1 get
// client 0 and slots 0 and 1.
void ServerAddOwnPlayers() {
    local_client.login_state = LOGIN_PLAYING;
    net_clients[0].state = kClientJoined;
    local_client.client_number = 0;
    for (int32_t i = 0; i < local_player_count && i < MAX_LOCAL_PLAYERS; ++i) {
        players[i].client = 0;
        players[i].client_slot = i;
        players[i].active = kPlayerJoined;
        local_client.players[i] = static_cast<uint8_t>(i);
        net_clients[0].players[i] = static_cast<uint8_t>(i);
    }
}

// Returns 1 when the game is ready, 0 when the start was abandoned or the user left, -2 when the
// server is full and -1 for other failures of the join.
int32_t NetStart() {
    f_log_msg("NetStart");
    net_failure_reason = 0;
    net_damaged_file[0] = 0;
    if (MultiplayerConnection == 1 || MultiplayerConnection == 2) net_provider = kNetFamilyIp;
    else if (MultiplayerConnection == 3) net_provider = kNetFamilyIpx;
    else f_log_msg_and_exit("Wrong MultiplayerConnection");

    if (!netProviderAvailable(net_provider)) {
        f_log_msg("Provider %i not supported! should not happen", net_provider);
        return AbandonStart();
    }
    if (is_client) f_log_msg("Computer is CLIENT");
    if (is_server) f_log_msg("Computer is SERVER");
    if (NetProviderInit() == -1) {
        // Needed before AbandonStart: with net_game_running still clear, NetDeInitialize returns
        // before it reaches the server's handles.
        CloseServerHandles();
        return AbandonStart();
    }
    // Stored as a signed byte: 200 reads as a negative count and becomes the fewest.
    if (max_players < kFewestPlayers) max_players = kFewestPlayers;
    if (max_players > kMaxPlayers) max_players = kMaxPlayers;

    if (is_server) {
        if (is_client) ServerAddOwnPlayers();
        RegisterWithListServer();
        return 1;
    }

    net_start_screens.show(kLoadingConnect);
    net_failure_reason = 0;
    local_client.login_state = LOGIN_CONNECTING;
    local_client.last_packet_time = 0;
    local_client.stream = nullptr;
    Client_ConnectToServer();
    int32_t result = 0;
    // Each step of the login is progress; a server that takes none for the
    // join's time (or none is there to connect to) ends the start.
    uint8_t step = local_client.login_state;
    uint32_t step_time = f_ms_since_start();
    for (;;) {
        // The server's answer or a key ends the sleep.
        f_wait_for_tick(f_get_timer_ticks() + 1);
        f_msg_cb_handler1();
        // No stream yet: another attempt once a second, counted from the last one.
        if (local_client.login_state <= LOGIN_CONNECTING &&
            f_ms_since_start() - local_client.last_packet_time > kConnectRetryMs)
            Client_ConnectToServer();
        Client_Do();
        // Tested first, so leaving gives 0 even if a failure arrived in the same pass.
        if (key_down[kEscapeKey] || quit_requested) {
            result = 0;
            break;
        }
        if (net_failure_reason != 0) {
            result = net_failure_reason == kDropServerFull ? -2 : -1;
            break;
        }
        if (local_client.login_state > LOGIN_CLIENT_CONNECTED) {
            net_start_screens.end();
            return 1;
        }
        const uint32_t now = f_ms_since_start();
        // Any change of state restarts the time, a step back included. If join_ms were 10,000, a
        // state entered at 5,000 would end the start on the first pass after 15,000.
        if (local_client.login_state != step) {
            step = local_client.login_state;
            step_time = now;
        } else if (MsSince(now, step_time) > client_wait_limits.join_ms) {
            f_log_msg("NetStart: no step of the join for %i ms (login state %i), giving up",
                      client_wait_limits.join_ms, step);
            net_failure_reason = kFailTimeOut;
            result = -1;
            break;
        }
    }
    level_exit_code = kExitBackToMenu;
    net_start_screens.end();
    NetDeInitialize();
    return result;
}

void NetDeInitialize() {
    f_log_msg("NetDeInitialize");
    LogSendFailureCounts();
    if (!net_game_running) return;
    // Must come before the drops and the clearing of the flags: it logs nothing once
    // net_game_running is clear, and it skips client records without a stream.
    LogPacketStats();
    if (is_server) {
        // Connections are turned away while their records still hold the streams; the memset below
        // would lose those pointers.
        for (int32_t slot = 0; slot < PENDING_CONNECTIONS; ++slot)
            if (pending_connections[slot].stream) RejectPendingConnection(slot, kDropServerStops);
        for (int32_t client = 0; client < NET_CLIENT_RECORDS; ++client) DropClient(client, kDropServerStops);
        CloseServerHandles();
        std::memset(pending_connections, 0, sizeof pending_connections);
        CloseListServer();
    }
    if (is_client && local_client.stream) {
        // Closing gives the queued bytes one last try; what the system does not take is lost.
        netClose(local_client.stream);
        local_client.stream = nullptr;
    }
    // The flags are cleared last because the branches above read the roles. The next start has to
    // set its role again.
    net_game_running = 0;
    is_client = 0;
    server_selected = -1;
    is_server = 0;
}
