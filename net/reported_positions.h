// The server's bound on where a client may say its players are, and its
// history of where it took them to be, by which their actions are judged.
//
// A reported position is taken only as far from the last one taken as the
// fastest honest movement covers in the time that passed on the server's
// clock (ReachPixels), plus a slack that is spent when used and refills with
// the reach a player leaves unused; at a start, a checkpoint or a warp target
// only when the server sent him there. Each position taken goes into the
// player's history with the number of the datagram that brought it, kept
// for the resend window (kMomentWindowMs): an action carries the number of
// the last state its client sent before it (its moment), and is judged by
// where the player was then, however late it arrives.
//
// Every call is given its time (the server's millisecond clock); the level's
// places and pushes are handed in when the positions are forgotten at a
// level start.
#pragma once
#include <cstddef>
#include <cstdint>

struct EventMapStorage;            // game/records.h
enum class RefusalRule : uint8_t;  // net/action_effects.h

// How long a client's record may take to arrive, resent after losses and an
// outage of a few seconds: the history of states kept for judging it.
constexpr uint32_t kMomentWindowMs = 6000;

// The moment an action was made in its sender's terms: the 32-bit number
// (the datagram sequence counted on past 255, ClientSequenceCount) of the
// last player state its client sent before it. Not known: judged by the way
// the player took in the last 2 s as the server took his states.
// After more than a wrap of 256 datagrams since the client's last moment
// (an outage), its 8 bits name sequence or one of the wraps_before counts a
// wrap apart before it: judged at each.
struct ActionMoment {
    bool known;
    uint32_t sequence;
    uint32_t wraps_before = 0;
};
constexpr ActionMoment kNoMoment = {false, 0};
// The moment a client's actMOMENT names, counted (ClientSequenceCount) at or
// before its newest datagram as latest: moments come in the channel's order,
// so it lies at or after the previous one too; more than a wrap between the
// two leaves each count of those 8 bits between them (at most kMostWraps).
constexpr uint32_t kMostWraps = 3;
ActionMoment MomentAfter(const ActionMoment& previous, uint32_t latest);

// Whether a client's state may put its player at (x_px, y_px), whole pixels,
// arriving at received_ms in the datagram numbered sequence (counted on past
// 255; the order of two states is told by the low 8 bits): taken when it
// lies within the player's movement budget on the server's clock, or within
// 320 px of a start or checkpoint after a death the server saw
// (NoteServerSawDeath), or of a warp target whose warp lies beside the last
// position taken. The first state after he was sent to a start
// (ForgetReportedPosition) comes from a start, or as far from it as he can
// have gone since, counted from no earlier than a second before the first
// state of his that arrived (refused or not). A state sent before the last
// one taken and read within a second after it is stale: left unread.
// A taken position becomes the one the next is held to.
enum class ReportedPosition { taken, refused, stale };
// A refusal counts under *rule: RefusalRule::state_first or state_moved.
ReportedPosition TakeReportedPosition(int32_t player, int32_t x_px, int32_t y_px, uint32_t received_ms,
                                      uint32_t sequence, RefusalRule* rule = nullptr);
// Server: its game saw the player die at now_ms (his energy gone): his next
// state may come from a start or a checkpoint. Two deaths before the first
// respawn (a second hit of the dead player) send him to a start twice.
void NoteServerSawDeath(int32_t player, uint32_t now_ms);
// Whether a state of the player's that jumped to a start or checkpoint after
// a death the server saw (NoteServerSawDeath) was taken since the last call:
// his client has put him there, so his death is over. Asking clears it.
bool TookRespawnJump(int32_t player);
// For the log: what the server holds of the player's respawns and states.
void DescribeReportedPosition(int32_t player, uint32_t now_ms, char* text, size_t size);
// When the state the moment names (the newest taken at or before it)
// reached the server; now_ms when none is known.
uint32_t MomentArrivalMs(int32_t player, ActionMoment moment, uint32_t now_ms);
// For the log of a refusal: the states the moment was judged by (the newest
// at or before it, the next, the newest of all) and where they were taken.
void DescribeMoment(int32_t player, ActionMoment moment, uint32_t now_ms, char* text, size_t size);
// A reported position of the player was taken since he was last sent to a
// start (ForgetReportedPosition): the reach of his actions is measured from
// where his own copy has him, not from where the server's level start put him.
bool ReportedPositionTaken(int32_t player);
// The player's position in 16.16 as the server holds it for the reach of
// actions: the last reported position it took, or (none taken since the
// level started) the player's own.
void PositionAsServerSees(int32_t player, int64_t* x, int64_t* y);

// The judges of an action, at its moment when known (the rules of
// judging at a moment are at WhereAtMoment in the .cpp):
// Whether the player may be within reach (whole pixels on each axis) of the
// 16.16 point: from where he was at the moment, or without one from where
// the server holds him (PositionAsServerSees) and anywhere on the way he
// took in the last 2 s as the server took his states; or from where he was
// sent at most 4 s ago without a state of his from there taken yet (states
// can be lost on the way): after a level start or his join, anywhere a
// first state of his would be taken (a start, and as far from it as he can
// have gone since); after a death the server saw, within 320 px of a start
// or checkpoint.
bool MayBeWithin(int32_t player, int64_t x, int64_t y, int32_t reach_x, int32_t reach_y, uint32_t now_ms,
                 ActionMoment moment = kNoMoment);
// As MayBeWithin, but nothing from the places he may have been sent to unheard.
bool CameWithin(int32_t player, int64_t x, int64_t y, int32_t reach_x, int32_t reach_y, uint32_t now_ms,
                ActionMoment moment = kNoMoment);
// Whether the player was in the box of whole pixels at the moment, or
// without one whether the way he took in the last 2 s (the stretches between
// his states included, a jump to a start or warp target not) passes through
// it; not sent somewhere at most 4 s ago and not heard from there, as MayBeWithin.
bool PathPassesBox(int32_t player, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t now_ms,
                   ActionMoment moment = kNoMoment);

// A player the server sends to a start at now_ms, whose next state starts
// afresh: one who joined or whose client started the level. At a level
// start (and each network start) every player, and the level's places and
// pushes are listed from the event map handed in.
void ForgetReportedPosition(int32_t player, uint32_t now_ms);
void ForgetReportedPositions(uint32_t now_ms, const EventMapStorage& level);
// Whole pixels a player can move in one tick on the level: 16, or what its
// fastest belt, wind, launcher or horizontal pole pushes.
int64_t MostPixelsPerTick();
// The one reach rule: whole pixels a player can cover on either axis in ms
// on the level (MostPixelsPerTick for each tick, to the millisecond).
int64_t ReachPixels(int64_t ms);
