// The server's bound on where a client may say its players are, and the
// history its actions are judged by (net/reported_positions.h).
#include "net/reported_positions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/records.h"
#include "game/object_types.h"
#include "game/tile_events.h"
#include "net/action_effects.h"
#include "net/frame_work.h"
#include "platform/platform.h"

namespace {

// Whole pixels a player moves in one tick at most, on either axis: 8 running
// and up to 8 more from a belt or a platform under him (a fall is held to 12,
// a rise to 8, however fast a spring sends him; a sideways spring's throw is
// held to 8 too). A level whose belts, wind, launchers or horizontal poles
// push harder raises it to what they do.
constexpr int64_t kMostPixelsPerTick = 16;
constexpr int64_t kRunPixelsPerTick = 8;
// A horizontal pole lets go of a player at his speed on it and 8 more, at
// most 20 px a tick, and for 69 ticks his controls are locked and nothing
// holds him to less.
constexpr int64_t kPoleThrowPixels = 20;
// The slack: what a state that waited in the network behind the next one
// (about 250 ms, 17 ticks at 16 px) or a receiving thread held up lets the
// next one seem to jump. A state spends what it needs beyond the reach of the
// time that passed; the slack refills with the reach a player leaves unused,
// never past this, so states sent back to back cannot add theirs up.
constexpr int64_t kSlackPixels = 320;
// The budget and the slack count thousandths of a pixel: the reach of the
// time that passed to the millisecond, not in whole ticks, or a player going
// at the level's pace would lose the part of a tick each state leaves over
// (a third of his way at a state every 42 ms) until the slack ran out.
constexpr int64_t kFinePerPixel = 1000;
// How far from a start, a checkpoint or a warp target a player may show up
// in his first state there: falling and walking on from it until he is sent.
constexpr int64_t kArrivalPixels = 320;
// How near a warp's own tile the last position taken must be for the jump to
// its target: the coin warp stands on the floor below its tile.
constexpr int64_t kWarpSourcePixels = 320;
// A state sent before the last one taken, read after it (the network
// reordered them), is left unread within this time; later, a sequence number
// cannot tell old from new any more.
constexpr uint32_t kReorderMs = 1000;
// The way a player took as the server saw it, for the touches of his pickups
// and the start of his shots when the action tells no moment: a resent action
// may come this late.
constexpr uint32_t kPathMs = 2000;
// How much later than the action its client sent right after it the last
// state taken may have reached the server: the spread of the link's delay
// (80 ms between a datagram held 40 ms and one held 120 ms). The time since
// that state, taken from when it arrived, runs at least this much longer.
constexpr int64_t kStateLateMs = 100;
// The history: kMomentWindowMs of states at the 42 ms interval, and more.
constexpr int kPathLength = 160;
constexpr int kMostRespawnsDue = 4;
// How long after a level start or a death the server saw a player may act
// from a start before it heard a state from there: his death's animation and
// a state lost on the way.
constexpr uint32_t kSentMs = 4000;
// How long before the first state of his that reached the server a player
// sent to a start may have been on his way: an honest client sends a state
// every 42 ms from the moment it starts the level (a client still loading
// has not moved him), so what lies before the first one heard is states lost
// on the way or held up in it. A first state held back longer gains no more.
constexpr int64_t kFirstHeardLateMs = 1000;
constexpr int kTilePixels = 32;

// The events the level lists: where players are put, and what pushes them.
constexpr uint32_t kStartEvents[] = {tile_event::START_PELL, tile_event::START_RUSK, tile_event::START_ANY};
constexpr uint32_t kCheckpointEvent = object_type::CHECKPOINT;
constexpr uint32_t kWarpEvent = tile_event::COIN_WARP;
constexpr uint32_t kWarpTargetEvent = tile_event::WARP_TARGET;
constexpr uint32_t kBeltFirst = tile_event::BELT_RIGHT, kBeltLast = tile_event::CARRYING_BELT_LEFT;
constexpr uint32_t kWindLeft = tile_event::WIND_LEFT, kWindRight = tile_event::WIND_RIGHT;
constexpr uint32_t kLauncher = tile_event::LAUNCHER;
constexpr uint32_t kHorizontalPole = tile_event::HORIZONTAL_POLE;
// The event parameters read: a belt's or wind's speed (signed, 8 bits), a
// launcher's throw (signed, 7 bits) and a warp's number (8 bits), all the
// first parameter; a belt of speed 0 moves 2 px a tick, a wind of speed 0
// 1 px, and a wind's speed is in quarter pixels.
constexpr int kSpeedBits = -8, kThrowBits = -7, kWarpIdBits = 8;
constexpr int64_t kStillBeltPixels = 2, kStillWindPixels = 1, kWindQuarters = 4;
constexpr int kMostPlaces = 512;

enum class Place : uint8_t { start, checkpoint, warp, warp_target };

struct Step {
    int32_t x, y;
    uint32_t time_ms;
    uint32_t sequence;  // of the datagram that brought it, counted on past 255
    // Arrived at a place the level put him at (a start, a checkpoint, a warp
    // target): his way leads here from that place (its index in the level's
    // list, -1 for none known), not from the step before.
    bool jumped;
    int place;
};

struct Taken {
    bool known;         // a position was taken since he was last sent to a start
    int respawns_due;   // deaths the server saw since: each sends him to a start or checkpoint once
    int32_t x, y;       // whole pixels
    uint32_t time_ms;   // when the datagram that brought it arrived
    uint32_t sequence;  // its sequence number
    int64_t slack;      // thousandths of a pixel
    uint32_t due_ms;    // when he was last sent to a start (a level start, a death)
    bool heard;         // a state of his reached the server since, taken or not
    uint32_t heard_ms;  // when the first of them did
    bool respawn_taken; // a jump sent by a death was taken since TookRespawnJump last asked
    Step path[kPathLength];
    int path_next, path_count;
};
Taken taken[kMaxPlayers];

// The level's places a player is put at, and its fastest pushes, listed once per level.
struct Level {
    int count = 0;
    bool has_starts = false;
    int64_t most_per_tick = kMostPixelsPerTick;
    int32_t x[kMostPlaces], y[kMostPlaces];
    Place kind[kMostPlaces];
    uint8_t id[kMostPlaces];  // a warp's and a warp target's number
};
Level level;

// PELL2_TRACE_RESPAWNS logs each death the server saw and each jump it took or refused.
bool TracePositions() {
    static const bool on = std::getenv("PELL2_TRACE_RESPAWNS") != nullptr;
    return on;
}

bool IsStart(uint32_t type) { return std::find(std::begin(kStartEvents), std::end(kStartEvents), type) != std::end(kStartEvents); }

// The first parameter of the event at (column, row), bits wide (negative: signed).
int32_t Param(const EventMapStorage& map, int column, int row, int bits) {
    uint32_t field = map.rows[row][column] >> EVENT_PARAM_SHIFT;
    const int width = bits < 0 ? -bits : bits;
    field &= (1u << width) - 1;
    if (bits < 0 && (field & (1u << (width - 1)))) return static_cast<int32_t>(field | ~((1u << width) - 1));
    return static_cast<int32_t>(field);
}

// A wind tile's push in quarter pixels a tick, 0 for any other tile.
int64_t WindQuarters(const EventMapStorage& map, int column, int row) {
    if (column < 0 || row < 0 || column >= map.width || row >= map.height) return 0;
    const uint32_t type = map.rows[row][column] & EVENT_TYPE_MASK;
    if (type != kWindLeft && type != kWindRight) return 0;
    const int32_t v = Param(map, column, row, kSpeedBits);
    return v == 0 ? kStillWindPixels * kWindQuarters : std::abs(v);
}

// Whole pixels a tick the winds push a player by who stands where the wind
// at (column, row) blows on him: each wind tile of the two by two around
// his position pushes him, so a block of them adds up.
int64_t WindAround(const EventMapStorage& map, int column, int row) {
    int64_t most = 0;
    for (int left = column - 1; left <= column; ++left)
        for (int top = row - 1; top <= row; ++top) {
            const int64_t quarters = WindQuarters(map, left, top) + WindQuarters(map, left + 1, top) +
                                     WindQuarters(map, left, top + 1) + WindQuarters(map, left + 1, top + 1);
            most = std::max(most, (quarters + kWindQuarters - 1) / kWindQuarters);
        }
    return most;
}

void ListLevel(const EventMapStorage& map) {
    level.count = 0;
    level.has_starts = false;
    level.most_per_tick = kMostPixelsPerTick;
    if (!map.rows) return;
    int64_t belt = 0, wind = 0, launcher = 0, pole = 0;
    for (int row = 0; row < map.height; ++row)
        for (int column = 0; column < map.width; ++column) {
            const uint32_t type = map.rows[row][column] & EVENT_TYPE_MASK;
            if (type >= kBeltFirst && type <= kBeltLast) {
                const int32_t v = Param(map, column, row, kSpeedBits);
                belt = std::max<int64_t>(belt, v == 0 ? kStillBeltPixels : std::abs(v));
            } else if (type == kWindLeft || type == kWindRight) {
                wind = std::max(wind, WindAround(map, column, row));
            } else if (type == kLauncher) {
                launcher = std::max<int64_t>(launcher, std::abs(Param(map, column, row, kThrowBits)));
            } else if (type == kHorizontalPole) {
                pole = kPoleThrowPixels;
            }
            Place kind;
            if (IsStart(type)) kind = Place::start;
            else if (type == kCheckpointEvent) kind = Place::checkpoint;
            else if (type == kWarpEvent) kind = Place::warp;
            else if (type == kWarpTargetEvent) kind = Place::warp_target;
            else continue;
            if (level.count == kMostPlaces) continue;
            level.x[level.count] = column * kTilePixels;
            level.y[level.count] = row * kTilePixels;
            level.kind[level.count] = kind;
            level.id[level.count] = static_cast<uint8_t>(Param(map, column, row, kWarpIdBits));
            level.has_starts = level.has_starts || kind == Place::start;
            ++level.count;
        }
    // A throw goes on where he lands on a belt: his controls stay locked.
    level.most_per_tick = std::max(
        {kMostPixelsPerTick, kRunPixelsPerTick + belt + wind, launcher + belt + wind, pole + belt + wind});
}

bool Within(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t reach) {
    return std::llabs(ax - bx) <= reach && std::llabs(ay - by) <= reach;
}

// The nearest place of the wanted kind (and, for warps, number) within reach of (x, y), or -1.
int NearestPlace(int32_t x, int32_t y, int64_t reach, bool (*wanted)(Place), int id = -1) {
    int nearest = -1;
    int64_t nearest_distance = 0;
    for (int i = 0; i < level.count; ++i) {
        if (!wanted(level.kind[i]) || (id >= 0 && level.id[i] != id) || !Within(x, y, level.x[i], level.y[i], reach))
            continue;
        const int64_t d = std::max(std::llabs(int64_t{x} - level.x[i]), std::llabs(int64_t{y} - level.y[i]));
        if (nearest < 0 || d < nearest_distance) {
            nearest = i;
            nearest_distance = d;
        }
    }
    return nearest;
}

bool NearPlace(int32_t x, int32_t y, int64_t reach, bool (*wanted)(Place), int id = -1) {
    return NearestPlace(x, y, reach, wanted, id) >= 0;
}

bool StartPlace(Place p) { return p == Place::start; }
bool RespawnPlace(Place p) { return p == Place::start || p == Place::checkpoint; }
bool WarpPlace(Place p) { return p == Place::warp; }

// A warp target near (x, y) whose warp lies beside the last position taken, or -1.
int WarpedTo(const Taken& t, int32_t x, int32_t y) {
    for (int i = 0; i < level.count; ++i)
        if (level.kind[i] == Place::warp_target && Within(x, y, level.x[i], level.y[i], kArrivalPixels) &&
            NearPlace(t.x, t.y, kWarpSourcePixels, WarpPlace, level.id[i]))
            return i;
    return -1;
}

constexpr int64_t kMsPerSecond = 1000;

// The reach of ms in thousandths of a pixel: every rule of how far a player
// can go counts it so (ReachPixels in whole ones).
int64_t ReachFine(int64_t ms) {
    return level.most_per_tick * std::max<int64_t>(ms, 0) * kGameTicksPerSecond * kFinePerPixel / kMsPerSecond;
}

// How far from a start a player sent to one since_ms ago may be: where he
// was put, and as far on as he can have gone since.
int64_t ReachFromStart(int64_t since_ms) { return kArrivalPixels + ReachPixels(since_ms); }

// How long a player sent to a start may have been on his way from it at
// now_ms as his first state tells: since he was sent, but no longer than
// since the first state of his that reached the server (one arriving now, if
// none did yet) and kFirstHeardLateMs before it.
int64_t FirstStateMs(const Taken& t, uint32_t now_ms) {
    const int64_t since_sent = static_cast<int32_t>(now_ms - t.due_ms);
    const int64_t since_heard = (t.heard ? int64_t{static_cast<int32_t>(now_ms - t.heard_ms)} : 0) + kFirstHeardLateMs;
    return std::min(since_sent, since_heard);
}

// The start a first state since he was sent to one may come from: within
// reach of it for FirstStateMs, or -1. A first state refused leaves him where
// he was sent, and the reach grows with each state after it faster than he
// runs, so an honest player is taken soon after.
int FirstPlace(Taken& t, int32_t x, int32_t y, uint32_t received_ms) {
    if (!t.heard) {
        t.heard = true;
        t.heard_ms = received_ms;
    }
    return NearestPlace(x, y, ReachFromStart(FirstStateMs(t, received_ms)), StartPlace);
}

// Where the level may have put him without the server having heard from him
// there yet, within kSentMs of being sent: the places of *wanted kind, and as
// far from one as *reach. Not heard from since he was sent to a start (a level
// start, his join): wherever a first state of his would be taken (FirstPlace),
// as far as he can have gone since; his states can be lost or left unread,
// and what is held against them is no more than what a state could claim.
// Sent to a start or checkpoint by a death the server saw, and no state from
// there taken yet: by one. Later the server's own copy of him is all that counts.
bool SentWithoutWord(const Taken& t, uint32_t now_ms, bool (**wanted)(Place), int64_t* reach) {
    const uint32_t since = now_ms - t.due_ms;
    if (since > kSentMs) return false;
    if (!t.known && level.has_starts) {
        *wanted = StartPlace;
        *reach = ReachFromStart(FirstStateMs(t, now_ms));
        return true;
    }
    if (t.known && t.respawns_due > 0) {
        *wanted = RespawnPlace;
        *reach = kArrivalPixels;
        return true;
    }
    return false;
}

void Remember(Taken& t, int32_t x, int32_t y, uint32_t time_ms, uint32_t sequence, bool jumped, int place) {
    t.path[t.path_next] = {x, y, time_ms, sequence, jumped || t.path_count == 0, jumped ? place : -1};
    t.path_next = (t.path_next + 1) % kPathLength;
    t.path_count = std::min(t.path_count + 1, kPathLength);
}

// Whether the segment from a to b passes through the box (Liang-Barsky).
bool SegmentMeetsBox(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t left, int64_t top, int64_t right,
                     int64_t bottom) {
    double t0 = 0, t1 = 1;
    const double d[2] = {static_cast<double>(bx - ax), static_cast<double>(by - ay)};
    const double from[2] = {static_cast<double>(ax), static_cast<double>(ay)};
    const double low[2] = {static_cast<double>(left), static_cast<double>(top)};
    const double high[2] = {static_cast<double>(right), static_cast<double>(bottom)};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (from[axis] < low[axis] || from[axis] > high[axis]) return false;
            continue;
        }
        double ta = (low[axis] - from[axis]) / d[axis], tb = (high[axis] - from[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// The newest state of the way the player took, as the server took his
// states, whose stretch passes through the box: the stretch to each state
// from the one before (from the place he was put at, for a jump to one),
// going back kPathMs (the newest one however old, when asked); -1 for none.
int WayMeetsBox(const Taken& t, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t now_ms,
                bool newest_however_old) {
    for (int i = 0; i < t.path_count; ++i) {
        const Step& s = t.path[(t.path_next - 1 - i + kPathLength) % kPathLength];
        if ((i > 0 || !newest_however_old) && static_cast<uint32_t>(now_ms - s.time_ms) > kPathMs) break;
        int64_t from_x = s.x, from_y = s.y;
        if (s.jumped && s.place >= 0 && s.place < level.count) {
            from_x = level.x[s.place];
            from_y = level.y[s.place];
        } else if (!s.jumped && i + 1 < t.path_count) {
            const Step& before = t.path[(t.path_next - 2 - i + 2 * kPathLength) % kPathLength];
            from_x = before.x;
            from_y = before.y;
        }
        if (SegmentMeetsBox(from_x, from_y, s.x, s.y, left, top, right, bottom))
            return (t.path_next - 1 - i + kPathLength) % kPathLength;
    }
    return -1;
}

// Whether the way the player took in the last kPathMs came within reach of
// (x_px, y_px). An action resent after a loss arrives that late, and by then
// he may have been sent on elsewhere: killed, and his state from the next
// start taken. *age_ms tells how long ago the state that ends the stretch came.
bool WayCameWithin(const Taken& t, int64_t x_px, int64_t y_px, int64_t reach_x, int64_t reach_y, uint32_t now_ms,
                   uint32_t* age_ms) {
    const int step = WayMeetsBox(t, x_px - reach_x, y_px - reach_y, x_px + reach_x, y_px + reach_y, now_ms, false);
    if (step < 0) return false;
    *age_ms = now_ms - t.path[step].time_ms;
    return true;
}

// --- Judging at a moment ---------------------------------------------------------------------

// Where the player may have been at a moment: near the straight stretch from
// (ax, ay) to (bx, by), within grow px of it on each axis.
struct Stretch {
    int64_t ax, ay, bx, by, grow;
};

const Step& StepAt(const Taken& t, int i) {  // 0 the oldest kept
    return t.path[(t.path_next - t.path_count + i + 2 * kPathLength) % kPathLength];
}

// How far a player may stray from the straight stretch between two states
// taken between_ms apart on the server: half what he covers in that time
// and the spread of the link's delay, never more than the slack.
int64_t StrayBetween(int64_t between_ms) { return std::min(ReachPixels(between_ms + kStateLateMs) / 2, kSlackPixels); }

// The same for two states apart_px apart (on the farther axis) with none
// between: after an outage or a run of lost states, what he covered in the
// time between them that the way from one to the other did not take, half
// of it to either side (going out and coming back), never less than
// StrayBetween. A place no farther from the first than he can have gone
// since it and from the second than he can have gone until it: honest
// shots fired in a 10 s outage, far from the straight stretch.
int64_t StrayOnTheWay(int64_t between_ms, int64_t apart_px) {
    return std::max(StrayBetween(between_ms), (ReachPixels(between_ms + kStateLateMs) - apart_px) / 2);
}

// How far on from the newest state he may be since_ms after it arrived: a
// state lost, or held up longer than the action; as far as a state arriving
// now could put him (the movement budget), so a moment claimed ahead of
// every state gains nothing over sending one. After an outage the records
// made in it can be read before the first state after it.
int64_t OnFromNewest(int64_t since_ms) { return ReachPixels(since_ms + kStateLateMs); }

// Where the player was at the moment, by the history of his states taken
// (step A, the newest sent at or before the moment; B the next taken after it):
// - A is the moment's own state and B follows without a jump: on the
//   stretch from A to B, straying as StrayOnTheWay allows (after a long
//   gap, as far as he can have gone out and back);
// - the moment's state never arrived, or was never sent (a moment claimed
//   between two states gains nothing over them): the same stretch;
// - B is a jump (a respawn, a warp): near A or near B: the record came
//   between A and the next state sent, and he may have been put there already;
// - no B yet (the moment is the newest, or one not taken yet, or claimed
//   ahead of every state sent): near A, as far on as OnFromNewest (the
//   movement budget of a state arriving now);
// - before the first state of the level (or since his join): on the way
//   from a start that state can have come from to that state (the start
//   nearest it need not be the one his copy chose);
// - and, with a death the server saw and no jump from it taken yet, near a
//   start or checkpoint when the moment is the newest state or after it:
//   the record came right after his respawn, before its state arrived
//   (that can be more than kSentMs after the death when an outage held
//   back the kill's record).
// Returns the stretches written (1 or 2; the places in *places), or 0 when the history does not
// reach back to the moment (beyond the window, counted from B): then the way of the last
// 2 s judges, as for an action without a moment.
// Where else he may have been at the moment: on the way from each place of
// the wanted kind within reach of (x, y) to (x, y) (to_here), or near the
// place itself; grow px to either side.
struct FromPlaces {
    bool (*wanted)(Place);
    int64_t x, y, reach, grow;
    bool to_here;
};
constexpr int64_t kAnyReach = int64_t{1} << 40;

int StretchesAtMoment(const Taken& t, ActionMoment moment, uint32_t now_ms, Stretch out[2], FromPlaces* places) {
    places->wanted = nullptr;
    if (!moment.known || !t.known || t.path_count == 0) return 0;
    int a = -1;
    for (int i = t.path_count - 1; i >= 0; --i)
        if (static_cast<int32_t>(moment.sequence - StepAt(t, i).sequence) >= 0) {
            a = i;
            break;
        }
    if (a < 0) {
        // Older than every state kept: the level's first state, if the history holds it.
        const Step& first = StepAt(t, 0);
        if (t.path_count == kPathLength || static_cast<uint32_t>(now_ms - first.time_ms) > kMomentWindowMs) return 0;
        if (first.place < 0 || first.place >= level.count) {
            out[0] = {first.x, first.y, first.x, first.y, kSlackPixels};
            return 1;
        }
        const int64_t stray = StrayBetween(static_cast<int32_t>(first.time_ms - t.due_ms));
        out[0] = {level.x[first.place], level.y[first.place], first.x, first.y, stray};
        *places = {StartPlace, first.x, first.y, ReachFromStart(FirstStateMs(t, first.time_ms)), stray, true};
        return 1;
    }
    const Step& from = StepAt(t, a);
    // The record was made before the state after its moment went out: the
    // resend window is counted from that one, so a record made in a long
    // outage is judged by the states on either side of it. With none after
    // it the record is as new as the newest state, or newer.
    if (a + 1 < t.path_count && static_cast<uint32_t>(now_ms - StepAt(t, a + 1).time_ms) > kMomentWindowMs + kPathMs)
        return 0;
    if (a + 1 == t.path_count) {
        out[0] = {from.x, from.y, from.x, from.y, OnFromNewest(static_cast<int32_t>(now_ms - from.time_ms))};
        if (t.respawns_due > 0) *places = {RespawnPlace, from.x, from.y, kAnyReach, kArrivalPixels, false};
        return 1;
    }
    const Step& to = StepAt(t, a + 1);
    const int32_t between = static_cast<int32_t>(to.time_ms - from.time_ms);
    const int64_t stray = StrayBetween(between);
    if (!to.jumped) {
        const int64_t apart = std::max(std::llabs(int64_t{to.x} - from.x), std::llabs(int64_t{to.y} - from.y));
        out[0] = {from.x, from.y, to.x, to.y, StrayOnTheWay(between, apart)};
        return 1;
    }
    // The action came between state A and the next one sent, which may have
    // been the jump's: a shot fired right after a respawn names the last
    // state sent before the death.
    out[0] = {from.x, from.y, from.x, from.y, stray};
    out[1] = {to.x, to.y, to.x, to.y, stray};
    return 2;
}

// Whether the player was in the box at the moment (at any of the counts it
// may name): 1 yes, 0 no, -1 the history cannot tell (StretchesAtMoment).
int InBoxAtMoment(const Taken& t, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t now_ms,
                  ActionMoment moment) {
    int told = -1;
    for (uint32_t wrap = 0; wrap <= std::min(moment.wraps_before, kMostWraps); ++wrap) {
        const ActionMoment at = {moment.known, moment.sequence - wrap * 256};
        Stretch stretches[2];
        FromPlaces places{};
        const int count = StretchesAtMoment(t, at, now_ms, stretches, &places);
        if (count == 0) continue;
        told = 0;
        for (int i = 0; i < count; ++i) {
            const Stretch& s = stretches[i];
            if (SegmentMeetsBox(s.ax, s.ay, s.bx, s.by, left - s.grow, top - s.grow, right + s.grow, bottom + s.grow))
                return 1;
        }
        if (!places.wanted) continue;
        const int64_t g = places.grow;
        for (int i = 0; i < level.count; ++i) {
            if (!places.wanted(level.kind[i]) || !Within(places.x, places.y, level.x[i], level.y[i], places.reach))
                continue;
            const int64_t to_x = places.to_here ? places.x : level.x[i], to_y = places.to_here ? places.y : level.y[i];
            if (SegmentMeetsBox(level.x[i], level.y[i], to_x, to_y, left - g, top - g, right + g, bottom + g)) return 1;
        }
    }
    return told;
}

} // namespace

ReportedPosition TakeReportedPosition(int32_t player, int32_t x_px, int32_t y_px, uint32_t received_ms,
                                      uint32_t sequence, RefusalRule* rule) {
    if (rule) *rule = RefusalRule::state_moved;
    if (player < 0 || player >= kMaxPlayers) return ReportedPosition::refused;
    Taken& t = taken[player];
    // A datagram read late was still sent in its turn: time never runs back.
    const int64_t elapsed = t.known ? std::max<int32_t>(static_cast<int32_t>(received_ms - t.time_ms), 0) : 0;
    if (t.known && static_cast<int8_t>(static_cast<uint8_t>(sequence) - static_cast<uint8_t>(t.sequence)) < 0 &&
        elapsed < kReorderMs)
        return ReportedPosition::stale;

    bool jumped = false;
    int place = -1;
    if (t.known) {
        const int64_t reach = ReachFine(elapsed);
        const int64_t moved =
            std::max(std::llabs(int64_t{x_px} - t.x), std::llabs(int64_t{y_px} - t.y)) * kFinePerPixel;
        if (moved <= reach + t.slack) {
            t.slack = std::min(kSlackPixels * kFinePerPixel, t.slack + reach - moved);
        } else if (t.respawns_due > 0 &&
                   (place = NearestPlace(x_px, y_px, kArrivalPixels, RespawnPlace)) >= 0) {
            // Sent there by a death the server saw.
            --t.respawns_due;
            jumped = true;
            t.respawn_taken = true;
            if (TracePositions())
                f_log_msg("trace: server took player %d's jump from %d,%d to %d,%d (%d more due, %u ms after the "
                          "death)", player, t.x, t.y, x_px, y_px, t.respawns_due, received_ms - t.due_ms);
        } else if ((place = WarpedTo(t, x_px, y_px)) >= 0) {
            // Sent there by a warp beside him.
            jumped = true;
        } else {
            if (TracePositions())
                f_log_msg("trace: server refused player %d's state from %d,%d to %d,%d (%d due, %u ms after the "
                          "last death)", player, t.x, t.y, x_px, y_px, t.respawns_due, received_ms - t.due_ms);
            return ReportedPosition::refused;
        }
    } else if (level.has_starts) {
        // The first state since he was sent to a start comes from a start, or as
        // far from one as he can have gone since (a first state lost on the way).
        place = FirstPlace(t, x_px, y_px, received_ms);
        if (place < 0) {
            if (rule) *rule = RefusalRule::state_first;
            return ReportedPosition::refused;
        }
        jumped = true;
        t.respawns_due = 0;
        t.slack = kSlackPixels * kFinePerPixel;
    } else {
        // A level without starts (none loaded) has nothing to hold the first to.
        t.slack = kSlackPixels * kFinePerPixel;
    }
    t.known = true;
    t.x = x_px;
    t.y = y_px;
    t.time_ms = received_ms;
    t.sequence = sequence;
    Remember(t, x_px, y_px, received_ms, sequence, jumped, place);
    return ReportedPosition::taken;
}

void DescribeReportedPosition(int32_t player, uint32_t now_ms, char* text, size_t size) {
    if (player < 0 || player >= kMaxPlayers || size == 0) return;
    const Taken& t = taken[player];
    std::snprintf(text, size, "%d due, %u ms since sent, last state %u ms ago", t.respawns_due, now_ms - t.due_ms,
                  now_ms - t.time_ms);
}

uint32_t MomentArrivalMs(int32_t player, ActionMoment moment, uint32_t now_ms) {
    if (player < 0 || player >= kMaxPlayers || !moment.known) return now_ms;
    const Taken& t = taken[player];
    for (int i = t.path_count - 1; i >= 0; --i)
        if (static_cast<int32_t>(moment.sequence - StepAt(t, i).sequence) >= 0) return StepAt(t, i).time_ms;
    return now_ms;
}

ActionMoment MomentAfter(const ActionMoment& previous, uint32_t latest) {
    ActionMoment moment = {true, latest};
    // From the earliest count the previous one may name.
    const uint32_t earliest = previous.sequence - std::min(previous.wraps_before, kMostWraps) * 256;
    if (previous.known && static_cast<int32_t>(latest - earliest) >= 0)
        moment.wraps_before = std::min((latest - earliest) / 256, kMostWraps);
    return moment;
}

void DescribeMoment(int32_t player, ActionMoment moment, uint32_t now_ms, char* text, size_t size) {
    if (player < 0 || player >= kMaxPlayers || size == 0) return;
    const Taken& t = taken[player];
    if (!moment.known || t.path_count == 0) {
        std::snprintf(text, size, "moment %s, %d states kept", moment.known ? "known" : "none", t.path_count);
        return;
    }
    int a = -1;
    for (int i = t.path_count - 1; i >= 0; --i)
        if (static_cast<int32_t>(moment.sequence - StepAt(t, i).sequence) >= 0) {
            a = i;
            break;
        }
    const auto step = [&](int i, char* out, size_t out_size) {
        if (i < 0 || i >= t.path_count) {
            std::snprintf(out, out_size, "none");
            return;
        }
        const Step& s = StepAt(t, i);
        std::snprintf(out, out_size, "%u at %d,%d %u ms ago%s", s.sequence, s.x, s.y, now_ms - s.time_ms,
                      s.jumped ? " (a jump)" : "");
    };
    char at[80], next[80], newest[80];
    step(a, at, sizeof at);
    step(a < 0 ? 0 : a + 1, next, sizeof next);
    step(t.path_count - 1, newest, sizeof newest);
    std::snprintf(text, size, "moment %u (%u wraps before too): state %s, next %s, newest %s", moment.sequence,
                  moment.wraps_before, at, next, newest);
}

bool ReportedPositionTaken(int32_t player) { return player >= 0 && player < kMaxPlayers && taken[player].known; }

void PositionAsServerSees(int32_t player, int64_t* x, int64_t* y) {
    if (player < 0 || player >= kMaxPlayers) return;
    if (taken[player].known) {
        *x = int64_t{taken[player].x} << 16;
        *y = int64_t{taken[player].y} << 16;
    } else {
        *x = players[player].x;
        *y = players[player].y;
    }
}

bool CameWithin(int32_t player, int64_t x, int64_t y, int32_t reach_x, int32_t reach_y, uint32_t now_ms,
                ActionMoment moment) {
    if (player < 0 || player >= kMaxPlayers) return false;
    const Taken& t = taken[player];
    const int64_t x_px = x >> 16, y_px = y >> 16;
    const int at_moment = InBoxAtMoment(t, x_px - reach_x, y_px - reach_y, x_px + reach_x, y_px + reach_y, now_ms, moment);
    if (at_moment >= 0) return at_moment == 1;
    int64_t px = 0, py = 0;
    PositionAsServerSees(player, &px, &py);
    if (std::llabs(px - x) <= int64_t{reach_x} << 16 && std::llabs(py - y) <= int64_t{reach_y} << 16) return true;
    uint32_t age = 0;
    if (!t.known || !WayCameWithin(t, x_px, y_px, reach_x, reach_y, now_ms, &age)) return false;
    if (TracePositions())
        f_log_msg("trace: server let player %d reach %lld,%lld by the way he took %u ms ago (now at %d,%d)", player,
                  static_cast<long long>(x_px), static_cast<long long>(y_px), age, t.x, t.y);
    return true;
}

bool MayBeWithin(int32_t player, int64_t x, int64_t y, int32_t reach_x, int32_t reach_y, uint32_t now_ms,
                 ActionMoment moment) {
    if (CameWithin(player, x, y, reach_x, reach_y, now_ms, moment)) return true;
    if (player < 0 || player >= kMaxPlayers) return false;
    const Taken& t = taken[player];
    bool (*wanted)(Place) = nullptr;
    int64_t reach = 0;
    if (!SentWithoutWord(t, now_ms, &wanted, &reach)) return false;
    const int64_t x_px = x >> 16, y_px = y >> 16;
    for (int i = 0; i < level.count; ++i)
        if (wanted(level.kind[i]) && std::llabs(x_px - level.x[i]) <= reach_x + reach &&
            std::llabs(y_px - level.y[i]) <= reach_y + reach) {
            if (TracePositions())
                f_log_msg("trace: server let player %d reach %lld,%lld from place %d,%d (%d due, %u ms after he was "
                          "sent)", player, static_cast<long long>(x_px), static_cast<long long>(y_px), level.x[i],
                          level.y[i], t.respawns_due, now_ms - t.due_ms);
            return true;
        }
    return false;
}

bool PathPassesBox(int32_t player, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t now_ms,
                   ActionMoment moment) {
    if (player < 0 || player >= kMaxPlayers) return false;
    const Taken& t = taken[player];
    const auto in_box = [&](int64_t x, int64_t y, int64_t grow) {
        return x >= left - grow && x <= right + grow && y >= top - grow && y <= bottom + grow;
    };
    bool (*wanted)(Place) = nullptr;
    int64_t reach = 0;
    if (SentWithoutWord(t, now_ms, &wanted, &reach))
        for (int i = 0; i < level.count; ++i)
            if (wanted(level.kind[i]) && in_box(level.x[i], level.y[i], reach)) return true;
    if (!t.known || t.path_count == 0) {
        // Nothing taken in this level yet: where the server has him.
        return in_box(players[player].x >> 16, players[player].y >> 16, 0);
    }
    const int at_moment = InBoxAtMoment(t, left, top, right, bottom, now_ms, moment);
    if (at_moment >= 0) return at_moment == 1;
    // From the newest step back, each with the stretch that led to it.
    if (WayMeetsBox(t, left, top, right, bottom, now_ms, true) >= 0) return true;
    // And on from the last one as far as he can have gone since (a state lost
    // on the way, or held up longer than the action), no farther than the slack.
    const int64_t since = std::max<int32_t>(static_cast<int32_t>(now_ms - t.time_ms), 0) + kStateLateMs;
    return in_box(t.x, t.y, std::min(ReachPixels(since), kSlackPixels));
}

void NoteServerSawDeath(int32_t player, uint32_t now_ms) {
    if (player < 0 || player >= kMaxPlayers) return;
    Taken& t = taken[player];
    t.respawns_due = std::min(t.respawns_due + 1, kMostRespawnsDue);
    if (t.known) t.due_ms = now_ms;
    if (TracePositions())
        f_log_msg("trace: server saw player %d die at %d,%d (%d due, state %s), %u ms", player, players[player].x >> 16,
                  players[player].y >> 16, t.respawns_due, t.known ? "taken" : "not taken", now_ms);
}

bool TookRespawnJump(int32_t player) {
    if (player < 0 || player >= kMaxPlayers) return false;
    const bool took = taken[player].respawn_taken;
    taken[player].respawn_taken = false;
    return took;
}

void ForgetReportedPosition(int32_t player, uint32_t now_ms) {
    if (player < 0 || player >= kMaxPlayers) return;
    taken[player] = {};
    taken[player].due_ms = now_ms;
}

void ForgetReportedPositions(uint32_t now_ms, const EventMapStorage& map) {
    for (int32_t p = 0; p < kMaxPlayers; ++p) ForgetReportedPosition(p, now_ms);
    ListLevel(map);
}

int64_t MostPixelsPerTick() { return level.most_per_tick; }

int64_t ReachPixels(int64_t ms) { return ReachFine(ms) / kFinePerPixel; }
