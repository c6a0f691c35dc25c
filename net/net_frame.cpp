// The network game's work once per game-loop pass. The server reads its
// clients' datagrams and streams, drops silent ones, serves the logins in
// progress and sends each joined client its game state; the client reads
// the server's datagrams and stream and, once it plays, sends its state.
#include "net/datagram_protocol.h"
#include "net/list_server.h"
#include "net/net_actions.h"
#include "net/net_game.h"

void Server_Do() {
    ServerReadDatagrams();
    ReleaseHeldClientActions();
    Server_GetStream();
    // Every record with a stream times out, also one whose login never joined.
    ServerDropSilentClients();
    ServerReleaseHeldLevelChanges();
    ServerServePendingConnections();
    ServerSendGameState();
    KeepListServerRegistrations();
}

void Client_Do() {
    ClientReadDatagrams();
    ClientReadStream();
    if (local_client.login_state == LOGIN_PLAYING) ClientSendState();
}
