// What the stream protocol calls in topics not built yet: the file upload and
// the list server. They record their calls, so tests can see them made.
#include "net/net_game.h"

int32_t list_server_calls = 0;

void Server_Upload(int32_t) {}
void RegisterWithListServer() { ++list_server_calls; }
void UpdateListServerPlayers() { ++list_server_calls; }
void CloseListServer() { ++list_server_calls; }
