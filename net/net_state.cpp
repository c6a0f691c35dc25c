#include "net/net_records.h"

NetClientRecord net_clients[NET_CLIENT_RECORDS];
PendingConnection pending_connections[PENDING_CONNECTIONS];
LocalClient local_client;
NetStats server_net_stats;

const char* LoginStateName(int state) {
    static const char* const kNames[] = {"Not Connected",    "Pinging Servers",  "Connecting",
                                         "Handle Connected", "Client Connected", "Playing"};
    return state >= 0 && state <= LOGIN_PLAYING ? kNames[state] : "Unknown";
}
