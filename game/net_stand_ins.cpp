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
void DrawConsole() {}
void QueueChangeTargetAction(int, int32_t) {}

// The chat line and the server's commands: nothing leaves the machine yet.
void SendChatMessage(const char*) {}
void DropClient(int32_t, int32_t) {}
void AddPlayerToBanList(int32_t player) {
    char name[25];
    BanListNameOf(player, name);
    f_log_msg("Ban list not kept yet: %s", name);
}
void LogPacketStats() {}
// A player's shot is not reported to other machines yet.
void QueueAddBulletAction(int32_t, int32_t, int32_t, int32_t) {}
