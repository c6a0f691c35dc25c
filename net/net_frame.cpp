// The network game's work once per game-loop pass: the server reads its
// clients' streams, drops silent ones and serves the logins in progress; the
// client reads the server's stream. The datagram steps join them here.
#include "game/game.h"
#include "net/net_game.h"

void Server_Do() {
    Server_GetStream();
    ServerDropSilentClients();
    ServerServePendingConnections();
}

void Client_Do() { ClientReadStream(); }
