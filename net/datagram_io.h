// The datagram layer's own services beside net/datagram_protocol.h: one
// received record read at a time (what the two readers do for each), the
// server's datagram address as a client sends to it and the reset of the
// server's guards on its answers.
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

// Forgets the answer counts of the per-address rate limit and the password
// admissions (each network start).
void ResetDatagramGuards();
