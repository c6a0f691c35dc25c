// What every net action does on receipt (the handler tables of
// net/net_actions.h), and the effects the senders share with the receivers.
#pragma once
#include <cstdint>

// How far, in whole pixels on each axis and as the server sees the game, a
// client's player may be from what its actions change; anything farther is
// refused (counted in net_actions_refused, never relayed).
// A stomp: both players' positions on the server trail what the stomping
// client drew by its state interval (70 ms at most), the server's state
// interval (144 ms at a full house), the smoothing of an update (8 ticks,
// 114 ms), the wait for the action flush (70 ms) and a round trip of up to
// 250 ms: about 650 ms, in which a walking player (4 px a tick) covers 182 px;
// two of them apart, or one running (8 px), about twice that, and the bodies
// 16 by 24 px: 384 px.
constexpr int32_t kStompReach = 384;
// An object: objects move on every machine by themselves and only their ends
// are shared, so an enemy a client hit can stand elsewhere on the server.
// Anything within one screen of one of the client's players is within reach
// (the box in which the server also keeps players up to date).
constexpr int32_t kObjectReachX = 640;
constexpr int32_t kObjectReachY = 480;
// A gem pickup: the gem's frame must meet the hero's figure (40 by 48 px,
// the feet 20 px below his position), as the game's own contact test
// overlaps the two, somewhere on the way the player took as the server took
// his states, where the gem lies or where the level put it or anywhere
// between (a blast or a fall moved it), with a slack of 128 px: a blast
// pushes a gem on one machine at its own moment, and now and then on one
// machine only (the load test saw gems some 100 px apart on two machines).
constexpr int32_t kFigureHalfWidth = 20, kFigureAbove = 28, kFigureBelow = 20;
constexpr int32_t kTouchSlack = 128;
// A shot's start: the gun spot lies on the hero's figure, at most 48 px from
// his position on either axis (and 8 px of an airboard's bob), and 32 px for
// the smoothing.
constexpr int32_t kGunReach = 56 + 32;
// Gems one player may pick up: a level lays at most one gem on a 32 px tile,
// and the fastest honest pace (16 px a tick) passes a tile every 2 ticks: 35
// gems a second; and a burst of 32 at once, the most one player drops.
constexpr int32_t kGemsPerSecond = 35;
constexpr int32_t kGemBurst = 32;

// Server: the clients' actions refused as something they cannot have done
// (about another client's player, out of reach, more shots than ticks) and
// their player states that moved farther than a player can go; logged with
// the packet statistics, reset at each network start.
extern uint32_t net_actions_refused;
// The rule each refusal broke, counted beside net_actions_refused and logged
// with it ("Refused by rule: ..."), so a run that refuses can tell which rule
// judged too strictly.
enum class RefusalRule : uint8_t {
    other_player,    // an action about a player the client does not play
    object_reach,    // an object none of its players is near
    shot_start,      // a shot starting away from the shooter's way
    shot_count,      // more shots than ticks
    stomp_reach,     // a stomp of a player too far off
    gem_untouched,   // a gem pickup of no gem the player touched
    gem_counted,     // a gem counted for the player already
    gem_rate,        // more gems than the pace allows
    copter_holder,   // letting go of another client's copter
    target_player,   // a seeking shot aimed at a player not in the game
    state_first,     // a first state of a level away from every start
    state_moved,     // a state farther than the player can have gone
    count
};
constexpr int32_t kRefusalRules = static_cast<int32_t>(RefusalRule::count);
extern uint32_t net_refusals_by_rule[kRefusalRules];
const char* RefusalRuleName(RefusalRule rule);
// Counts one refusal under its rule (net_actions_refused and net_refusals_by_rule).
void CountRefusal(RefusalRule rule);
// Logs the refusal just counted, "Server: refused <what> of client <n>", for
// the first kRefusalsLogged of a network game: a hostile client cannot flood the log.
constexpr uint32_t kRefusalsLogged = 32;
void NoteRefusal(const char* what, int32_t client);

// Puts the game's handlers back into server_action_handlers and
// client_action_handlers (they are there from the start; tests that replace
// them call this afterwards).
void InstallNetActionHandlers();

// ApplyClientActions calls it before the first record of each datagram from
// the client: each of its players gains a shot for every game tick since
// its previous datagram, carried over up to 140 (at a level's first
// datagram, or the client's first, one for each tick of the level here and one more).
void BeginClientActionDatagram(int32_t client);
// Forgets every client's previous datagram (a new network game).
void ResetClientActionBudgets();
// Server: a gem pickup it sends its clients (its own player's, or a client's
// it relays, to every joined client but skipped_client) at now_ms marks the
// gem taken, so that another player who took it at the same moment on his
// machine still counts it, once; and keeps the number of the record that
// tells each client, so that a pickup of a client that had not heard of it
// (had not acknowledged that record) counts too, however late.
void NoteGemPickupSent(const uint8_t* action, int32_t skipped_client, uint32_t now_ms);
// Server: the client's acknowledgement reached past more of what it was
// sent at now_ms: the taken gems it now knows of, and since when.
void NoteClientAcknowledged(int32_t client, uint32_t now_ms);
// Forgets the gems taken lately, what each player picked up and when each
// client started the level (a new level, a new network game).
void ForgetTakenGems();
// Server: the client started the level the server plays (its first request
// for the object states) at now: a gem taken here before it, which its player
// touched where it lay, still counts for him once.
void NoteClientStartedLevel(int32_t client, uint32_t now);
// How long before now the client started the level the server plays, or
// UINT32_MAX when it has not.
uint32_t MsSinceClientStartedLevel(int32_t client, uint32_t now);
// Server: tells the client, as it starts the level, the treasure of every
// other player who has some (actTREASUREFINISH). The pickups relayed before
// its start can miss it: one of a client that joined after them was never
// sent to it, and one sent while it loaded the level went before its
// players' counts were set back to 0. Each pickup carries the count, so from
// this record on, the copy agrees with the server.
void SendTreasureCountsTo(int32_t client);
// Server: tells the client, as it starts the level, the kills of every
// player who has any (or has lost some), for the same reasons: an
// actPLAYERKILL without a victim, which carries the killer's count alone.
void SendKillCountsTo(int32_t client);

// --- The server's word on the round ----------------------------------------------------------
// What a round's result depends on (each player's kills and treasure, the
// team scores and the flags) is the server's. The flags and team scores go
// to every client every 512 ms (actCAPTURETHEFLAG); the kills and treasure
// as standings: a kill record without a victim and an actTREASUREFINISH per
// player, through the action channels, so they arrive. Every kStandingMs a
// client gets the standing of each other player whose counts changed since
// it was last sent one; every kFullStandingMs, and at a round's end, that of
// every player, its own too (a copy's own counts are its own until then, so
// a pickup of its own in flight is not shown taken back for a moment).
constexpr uint32_t kStandingMs = 1000;
constexpr uint32_t kFullStandingMs = 10000;
// Server: sends what is due at now (ServerGameModeTick calls it every tick).
void SendStandings(uint32_t now);
// Server: the standing of every player to every joined client, at once (a round's end).
void SendFullStandings();
// Server, at a level change: the standing of every player at the last tick
// of the level that ended, to every joined client in that level's channel,
// its treasure marked final (kTakenBack), so the client's change waits until
// it has them. A pickup of a copy's own that the server never counted (one
// still on its way when the level ended here arrives too late and is taken
// unread) is taken back, and every copy ends the round with the server's
// counts.
void SendFinalStandings();
// Forgets what each client was sent (a new level, a new network game).
void ForgetStandings();
// Server: a record of the client's that it refused goes back as the
// server's word to that client: a gem pickup refused leaves the player's
// treasure at the server's count (actTREASUREFINISH), and the gem, when it
// still lies here, lies again on that copy (actDIAMONDUPDATE with
// kGemLiesAgain). Nothing else needs taking back: the copy that made the
// record only applied it to itself, and every other copy never saw it.
void TakeBackRefused(const uint8_t* record, int32_t client);
// The top bit of an actDIAMONDUPDATE's id byte: the gem lies there again on
// a copy that took it (a refused pickup), even when that copy shows it taken.
constexpr uint8_t kGemLiesAgain = 0x80;
// The top bit of an actTREASUREFINISH's id byte: the count is a pickup taken
// back, or the level's final count, which the copy takes even with records of
// its own in flight.
constexpr uint8_t kTakenBack = 0x80;

// The gems a treasure hunter drops, as actPLAYERADDTREASUREDIAMONDS carries
// them: the random generator seeded with seed, up to count gems of type 63
// thrown from the whole-pixel position (x_px, y_px) with the direction
// factors, their network ids counting up from first_id. The server runs it
// right after queueing the action, so every machine throws the same gems.
// A player outside 0..31 drops nothing.
void DropTreasureGemsFromAction(int32_t player, uint32_t seed, uint32_t first_id, int32_t count, int32_t x_px,
                                int32_t y_px, int32_t x_factor, int32_t y_factor);
