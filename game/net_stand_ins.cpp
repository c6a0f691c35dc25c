// What the game needs of the network game until that subsystem exists: no
// connection and no traffic. Queued actions go to net_action_sink so
// tests and the simulator can see them.
#include "game/game.h"

int32_t MultiplayerConnection = 0;
int32_t is_server = 0;
int32_t is_client = 0;
uint8_t own_client = 255;
void* client_stream = nullptr;
NetActionSink net_action_sink = nullptr;

// Record sizes by action number, the number byte included.
const uint8_t net_action_size[kNetActionCount] = {
    0, 4, 4, 2, 3, 2, 2, 8, 13, 2, 3, 5, 5, 2, 5, 3, 3, // actNONE .. actOBJECTADD
    3, 3, 3, 3, 4, 5, 3, 4, 5, 4, 10, 11, 4, 5, 3, 7,   // actOBJECTKILL .. actDIAMONDUPDATE
};

void Server_Do() {}
void Client_Do() {}
void ServerSendLevelChange() {}
bool NetSendPrivateSecurePacket(void*, uint8_t*, uint32_t) { return true; }
void ServerGameModeTick() {}
void RecordRemotePlayerPositions() {}
void DrawNetStatistics() {}
void DrawConsole() {}

namespace {

void Hand(bool to_server, int32_t skipped_client, const uint8_t* action) {
    if (!net_action_sink || !action) return;
    const uint8_t number = action[0] & 0x3F;
    if (number >= kNetActionCount) return;
    net_action_sink(to_server, skipped_client, action, net_action_size[number]);
}

} // namespace

void QueueActionForClients(const uint8_t* action, int32_t skipped_client) { Hand(false, skipped_client, action); }
void QueueActionForServer(const uint8_t* action) { Hand(true, 0, action); }
