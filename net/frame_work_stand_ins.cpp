// The per-frame datagram work of server and client until it exists: state
// datagrams are neither sent nor applied, and no game-mode rule runs.
#include "game/game.h"
#include "net/datagram_protocol.h"

void ServerReadPlayerState(const NetDatagram*, int32_t) {}
void ClientReadGameState(const NetDatagram*) {}
void ServerGameModeTick() {}
void RecordRemotePlayerPositions() {}
