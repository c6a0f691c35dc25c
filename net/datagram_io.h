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

// The datagrams that never arrived from a peer, for the figures of test runs
// (NetRunFigures::datagrams_missing): each sequence number a later one
// passed over counts once, and is taken off again when it comes before 64
// later ones have, however the rest were reordered or doubled: the figure is
// what has not arrived so far. Forgotten for a client record taken by a new login, and for
// every peer at each network start.
void ForgetArrivals(int32_t client);
// The client's datagram numbered sequence (8 bits), counted on past 255 as
// its arrivals were (the newest of them, or one sent before it): what its
// states and its actions' moments are numbered by. A client not heard from
// yet keeps the 8 bits.
uint32_t ClientSequenceCount(int32_t client, uint8_t sequence);
