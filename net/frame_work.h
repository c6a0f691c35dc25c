// The per-frame datagram work of server and client: the player entries of the
// state datagrams, both sides' writers and appliers, and the seams through
// which the state datagrams leave (tests and the benchmark record them).
#pragma once
#include <cstddef>
#include <cstdint>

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

// Server: whether a client's state may put its player at (x_px, y_px),
// whole pixels, arriving at received_ms in the datagram numbered sequence:
// taken when it lies within the player's movement budget on the server's
// clock (MostPixelsPerTick for each tick since the last position taken, plus
// a slack of 320 px that is spent when used and refills with the reach left
// unused), or within 320 px of a start or checkpoint after a death the server
// saw (NoteServerSawDeath), or of a warp target whose warp lies beside the
// last position taken. The first state after he was sent to a start
// (ForgetReportedPosition) comes from a start, or as far from it as he can
// have gone since, counted from no earlier than a second before the first
// state of his that arrived (refused or not). A state sent before the last
// one taken and read within a second after it is stale: left unread.
// A taken position becomes the one the next is held to.
enum class ReportedPosition { taken, refused, stale };
enum class RefusalRule : uint8_t;  // net/action_effects.h
// A refusal counts under *rule: RefusalRule::state_first or state_moved.
ReportedPosition TakeReportedPosition(int32_t player, int32_t x_px, int32_t y_px, uint32_t received_ms,
                                      uint8_t sequence, RefusalRule* rule = nullptr);
// Whether a state of the player's that jumped to a start or checkpoint after
// a death the server saw (NoteServerSawDeath) was taken since the last call:
// his client has put him there, so his death is over. Asking clears it.
bool TookRespawnJump(int32_t player);
// For the log: what the server holds of the player's respawns and states.
void DescribeReportedPosition(int32_t player, uint32_t now_ms, char* text, size_t size);
// A reported position of the player was taken since he was last sent to a
// start (ForgetReportedPosition): the reach of his actions is measured from
// where his own copy has him, not from where the server's level start put him.
bool ReportedPositionTaken(int32_t player);
// The player's position in 16.16 as the server holds it for the reach of
// actions: the last reported position it took, or (none taken since the
// level started) the player's own.
void PositionAsServerSees(int32_t player, int64_t* x, int64_t* y);
// Whether the player may be within reach (whole pixels on each axis) of the
// 16.16 point: from where the server holds him (PositionAsServerSees), from
// anywhere on the way he took in the last 2 s as the server took his states
// (an action sent again after a loss arrives that late, and by then he can
// have been killed and his state from the next start taken), or
// from where he was sent at most 4 s ago without a state of his from there
// taken yet (states can be lost on the way): after a level start or his
// join, anywhere a first state of his would be taken (a start, and as far
// from it as he can have gone since); after a death the server saw, within
// 320 px of a start or checkpoint.
bool MayBeWithin(int32_t player, int64_t x, int64_t y, int32_t reach_x, int32_t reach_y, uint32_t now_ms);
// As MayBeWithin, but only from where the server has him and the way he took
// in the last 2 s: nothing from the places he may have been sent to unheard.
bool CameWithin(int32_t player, int64_t x, int64_t y, int32_t reach_x, int32_t reach_y, uint32_t now_ms);
// Whether the way the player took in the last 2 s, as the server took his
// positions (the stretches between them included, a jump to a start or warp
// target not), passes through the box of whole pixels at some point; not
// sent somewhere at most 4 s ago and not heard from there, as MayBeWithin.
bool PathPassesBox(int32_t player, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t now_ms);
// A player the server sends to a start at now_ms, whose next state starts
// afresh: one who joined or whose client started the level, and every player
// when a level starts (ForgetReportedPositions, also at each network start).
void ForgetReportedPosition(int32_t player, uint32_t now_ms);
void ForgetReportedPositions(uint32_t now_ms);
// Whole pixels a player can move in one tick on the level: 16, or what its
// fastest belt, wind, launcher or horizontal pole pushes.
int64_t MostPixelsPerTick();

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
