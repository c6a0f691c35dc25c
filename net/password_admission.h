// The join password of a hosted game: whether the game asks for one, the
// server's answer to a password query, and the machines that passed it, each
// admitted to one login.
#pragma once
#include <cstdint>

#include "net/net_socket.h"

// The hosted game asks for a join password: its private flag is set and the
// password is not empty. The ping flag, the password answer, the list-server
// registration and the login check all ask this.
bool NetGameHasPassword();

// Server: answers a password query (its rate already allowed); a query that
// passes the password admits the sender's machine to one login.
void AnswerPasswordQuery(const NetDatagram* query, uint32_t now);
// Server: a login from this address passed the password query within the last
// 60 s. Taking it consumes the entry.
bool TakePasswordAdmission(const NetAddress& peer, uint32_t now);
// Forgets every admission (each network start).
void ForgetPasswordAdmissions();
