// What the game needs of the network game until that subsystem exists: no
// connection and no traffic.
#include "game/game.h"

int32_t MultiplayerConnection = 0;
int32_t is_server = 0;
int32_t is_client = 0;
uint8_t own_client = 255;
void* client_stream = nullptr;

void Server_Do() {}
void Client_Do() {}
void ServerSendLevelChange() {}
bool NetSendPrivateSecurePacket(void*, uint8_t*, uint32_t) { return true; }
void ServerGameModeTick() {}
void RecordRemotePlayerPositions() {}
void DrawNetStatistics() {}
void DrawConsole() {}
