/*
 * Holds the records that the network game's code shares, for the server's clients, the own login
 * and the chosen server, and gives login states a text for display.
 */
#include "net/net.h"
#include "net/net_records.h"

NetClientRecord net_clients[NET_CLIENT_RECORDS];
PendingConnection pending_connections[PENDING_CONNECTIONS];
LocalClient local_client;
NetStats server_net_stats;

int8_t max_players = 16;
ServerListEntry chosen_server = {};
NetAddress& server_address = chosen_server.address;
int32_t server_selected = -1;

// Texts are indexed by state number, so their order must match the states; negative numbers and
// those above LOGIN_PLAYING give "Unknown".
const char* LoginStateName(int state) {
    static const char* const kNames[] = {"Not Connected",    "Pinging Servers",  "Connecting",
                                         "Handle Connected", "Client Connected", "Playing"};
    return state >= 0 && state <= LOGIN_PLAYING ? kNames[state] : "Unknown";
}
