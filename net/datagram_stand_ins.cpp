// The datagram protocol until it exists: nothing is sent or read.
#include "game/game.h"
#include "net/datagram_protocol.h"

bool Server_SendPrivatePacket(int32_t, uint8_t*, int32_t) { return false; }
bool Client_SendPrivatePacket(uint8_t*, int32_t) { return false; }
bool NetSendPacket(const NetAddress*, uint8_t*, int32_t, bool) { return false; }
void ServerReadDatagrams() {}
void ClientReadDatagrams() {}
void BroadcastStatusRequest() {}
void ServerSendStatus(const NetDatagram*) {}
void ClientReadServerStatus(const NetDatagram*) {}
void DrawNetStatistics() {}
void LogPacketStats() {}
