// The datagram layer's own services beside net/datagram_protocol.h: one
// received record read at a time (what the two readers do for each), the
// server's datagram address as a client sends to it, the join password rule
// and the addresses that passed the password query.
#pragma once
#include <cstdint>

#include "net/net_socket.h"

// Server: one record of the server's datagram queue.
void ServerReadDatagram(NetDatagram* record);
// Client or browser: one record of the provider's datagram queue. Its sender
// address is rewritten to the game port (or IPX socket).
void ClientReadDatagram(NetDatagram* record);

// The server of this client's game as its datagrams come from and go to:
// server_address with the game port 10052 (IP) or socket 8666h (IPX).
NetAddress ServerGameAddress();

// The hosted game asks for a join password: its private flag is set and the
// password is not empty. The ping flag, the password answer, the list-server
// registration and the login check all ask this.
bool NetGameHasPassword();

// Server: a login from this address passed the password query within the last
// 60 s. Taking it consumes the entry.
bool TakePasswordAdmission(const NetAddress& peer, uint32_t now);
// Forgets the admissions and the answer counts of the per-address rate limit
// (each network start).
void ResetDatagramGuards();
