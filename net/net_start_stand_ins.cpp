// The network game's start, stop and stream reading until the stream
// protocol exists: no network game can start.
#include "net/net.h"

char level_info_received[32] = {};
uint8_t net_failure_reason = 0;

int32_t NetStart() { return 0; }
void NetDeInitialize() {}
void ServerBroadcastClosing() {}
int32_t ClientReadStream() { return 0; }
