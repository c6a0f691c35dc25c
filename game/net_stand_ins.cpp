// What the game needs of the network game until that subsystem exists: no
// connection and no traffic.
#include "game/game.h"
#include "platform/platform.h"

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
void QueueChangeTargetAction(int, int32_t) {}

// The server's kick and ban commands: where the client would be dropped,
// until the network game's start and stop brings the real drop.
void DropClient(int32_t client, int32_t reason) { f_log_msg("Client %i not dropped yet (reason %i)", client, reason); }
void LogPacketStats() {}
// A player's shot is not reported to other machines yet.
void QueueAddBulletAction(int32_t, int32_t, int32_t, int32_t) {}
