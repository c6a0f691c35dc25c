// The server's bound on where a client may say its players are: a reported
// position is taken only as far from the last one taken as the fastest
// honest movement covers in the time between, or at a place the level puts
// players at once (a start, a warp target, a checkpoint). The reach checks of
// the client's actions then use positions the client could have reached.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "game/game.h"
#include "net/frame_work.h"

namespace {

// Whole pixels a player moves in one tick at most, on either axis: 8
// running, and up to 8 more from a belt or a platform under him; 12 falling
// and a platform's own speed.
constexpr int64_t kMostPixelsPerTick = 16;
// What a state that waited in the network behind the next one (up to about
// 250 ms) lets the next one seem to jump: 17 ticks at the most.
constexpr int64_t kLatePixels = 320;
// How far from a start, a warp target or a checkpoint a player may show up
// in his first state there: falling and walking on from it until he is sent.
constexpr int64_t kArrivalPixels = 320;
constexpr int64_t kTicksPerSecond = 70;
constexpr int kTilePixels = 32;
// The event types at which the level puts a player at once.
constexpr uint32_t kArrivalEvents[] = {29, 30, 31, 83, 240};  // starts (Pell, Rusk, any), checkpoint, warp target
constexpr int kMostArrivals = 512;

struct Taken {
    bool known;
    int32_t x, y;      // whole pixels
    uint32_t time_ms;  // when the datagram that brought it arrived
};
Taken taken[kMaxPlayers];

// The level's arrival places, listed once per level.
struct Arrivals {
    const uint32_t* const* rows = nullptr;  // the event map they were listed from
    int count = 0;
    int32_t x[kMostArrivals], y[kMostArrivals];
};
Arrivals arrivals;

void ListArrivals() {
    arrivals.rows = event_map.rows;
    arrivals.count = 0;
    if (!event_map.rows) return;
    for (int row = 0; row < event_map.height; ++row)
        for (int column = 0; column < event_map.width; ++column) {
            const uint32_t type = event_map.rows[row][column] & EVENT_TYPE_MASK;
            if (std::find(std::begin(kArrivalEvents), std::end(kArrivalEvents), type) == std::end(kArrivalEvents))
                continue;
            if (arrivals.count == kMostArrivals) return;
            arrivals.x[arrivals.count] = column * kTilePixels;
            arrivals.y[arrivals.count] = row * kTilePixels;
            ++arrivals.count;
        }
}

bool AtAnArrival(int32_t x, int32_t y) {
    for (int i = 0; i < arrivals.count; ++i)
        if (std::llabs(int64_t{x} - arrivals.x[i]) <= kArrivalPixels &&
            std::llabs(int64_t{y} - arrivals.y[i]) <= kArrivalPixels)
            return true;
    return false;
}

} // namespace

bool TakeReportedPosition(int32_t player, int32_t x_px, int32_t y_px, uint32_t received_ms) {
    if (player < 0 || player >= kMaxPlayers) return false;
    if (arrivals.rows != event_map.rows) ListArrivals();
    Taken& t = taken[player];
    bool within = false;
    if (t.known) {
        // A datagram read late was still sent in its turn: time never runs back.
        const int64_t elapsed = std::max<int32_t>(static_cast<int32_t>(received_ms - t.time_ms), 0);
        const int64_t reach = kMostPixelsPerTick * (elapsed * kTicksPerSecond / 1000) + kLatePixels;
        within = std::llabs(int64_t{x_px} - t.x) <= reach && std::llabs(int64_t{y_px} - t.y) <= reach;
    }
    // The first state of a level or of a new player comes from where the level
    // put him; a level without such places (none loaded) has nothing to hold it to.
    if (!within && !AtAnArrival(x_px, y_px) && (t.known || arrivals.count > 0)) return false;
    t = {true, x_px, y_px, received_ms};
    return true;
}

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

void ForgetReportedPosition(int32_t player) {
    if (player >= 0 && player < kMaxPlayers) taken[player] = {};
}

void ForgetReportedPositions() {
    for (Taken& t : taken) t = {};
    arrivals.rows = nullptr;
    arrivals.count = 0;
}
