// The per-frame datagram work of server and client: the player entries of the
// state datagrams, both sides' writers and appliers, and the seams through
// which the state datagrams leave (tests and the benchmark record them).
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/reported_positions.h"

// --- Player entries ----------------------------------------------------------------------------

constexpr int32_t PLAYER_ENTRY_SIZE = 10;
constexpr int32_t GAME_STATE_ENTRY_SIZE = 11;  // player byte, then the entry
// A game state is sent as soon as it grows past this many bytes.
constexpr int32_t GAME_STATE_CUT = 200;
// The relative animation a client sends when its own is outside 0..127.
constexpr uint8_t CLIENT_ANIM_OUT_OF_RANGE = 33;

// The 10-byte entry of a client's own player (type 1).
void WriteClientPlayerEntry(int32_t player, uint8_t out[PLAYER_ENTRY_SIZE]);
// The 11-byte game-state entry of a player (type 2): the player byte with the
// energy, then the entry with the fresh bit (the player's machine was heard
// from within the last second) and the invulnerability bit.
void WriteGameStateEntry(int32_t player, bool fresh, uint8_t out[GAME_STATE_ENTRY_SIZE]);

// Applies a 10-byte entry to the player: the server takes it from the
// player's client, a client from the server. Positions are held inside the
// level; animations outside the loaded table and frames beyond the
// animation's count are ignored.
void ApplyServerPlayerEntry(int32_t player, const uint8_t entry[PLAYER_ENTRY_SIZE]);
void ApplyClientPlayerEntry(int32_t player, uint8_t energy, const uint8_t entry[PLAYER_ENTRY_SIZE]);
// The away sign of a minimised server: the host's players are flagged away and stopped.
void ApplyAwaySign();

// A state datagram that left its sender before the last one taken from it
// (the network let a later one overtake it) would move players back to where
// they were: it is left unread. The order is the datagram's sequence number
// (byte 3, counted per sender and receiver); one taken more than a second ago
// no longer holds the next to it, so a number that came round again is read.
// Server: per client; client: per player of the game states.
bool TakeStateInOrder(int32_t client, uint8_t sequence, uint32_t received_ms);
bool TakeGameStateEntryInOrder(int32_t player, uint8_t sequence, uint32_t received_ms);
// A client record taken by a new login (with the start of its level's
// datagrams, NoteClientActionDatagram); the client's at its login and at
// each level change.
void ForgetPlayerStateOrder(int32_t client);
void ForgetGameStateOrder();

// The player's entry of this tick in position_history (the trail effect):
// whole pixels of y in the high half, of x in the low half.
void RecordPositionHistory(int32_t player);

// --- Seams ------------------------------------------------------------------------------------

struct StateDatagramCalls {
    bool (*to_client)(int32_t client, uint8_t* datagram, int32_t length);  // Server_SendPrivatePacket
    bool (*to_server)(uint8_t* datagram, int32_t length);                  // Client_SendPrivatePacket
    bool (*is_iconic)();                                                     // f_is_iconic
};
extern StateDatagramCalls state_datagram_calls;
StateDatagramCalls DefaultStateDatagramCalls();

// Where the treasure hunt's gem-position update goes on next (an object slot).
extern int32_t treasure_update_cursor;
// The capture-the-flag stamp: the last value of the millisecond clock >> 9.
extern int32_t flag_update_stamp;
