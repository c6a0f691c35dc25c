// What the game needs of the network game's datagram side until that
// subsystem exists: no datagram traffic.
#include "game/game.h"
#include "platform/platform.h"

void ServerGameModeTick() {}
void RecordRemotePlayerPositions() {}
void DrawNetStatistics() {}
void QueueChangeTargetAction(int, int32_t) {}
void LogPacketStats() {}
// A player's shot is not reported to other machines yet.
void QueueAddBulletAction(int32_t, int32_t, int32_t, int32_t) {}
