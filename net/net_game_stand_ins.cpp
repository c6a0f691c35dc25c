// The list server and the server browser until they exist. The list-server
// calls record themselves, so tests can see them made; the browser finds nothing.
#include "net/datagram_protocol.h"
#include "net/net_game.h"

int32_t list_server_calls = 0;

void RegisterWithListServer() { ++list_server_calls; }
void UpdateListServerPlayers() { ++list_server_calls; }
void CloseListServer() { ++list_server_calls; }

ServerListEntry* server_list = nullptr;
int32_t server_count = 0;
bool BrowserStart() { return false; }
void BrowserReadListServers() {}
void PingServerList() {}
void BrowserStop() {}
