// What throws a player on a level, run by the game itself (pell2-sim), held
// against the server's bound on reported positions: an honest client's
// states every 42 ms, held 40 to 120 ms on the way, are all taken, however
// the springs, horizontal poles and winds of the level throw him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "net/action_effects.h"
#include "net/frame_work.h"
#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

constexpr int kColumns = 120, kRows = 12, kFloorRow = 10, kStartColumn = 5;
constexpr uint32_t kStartEvent = 29;  // Pell's start

struct Event {
    int column, row;
    uint32_t word;  // type and parameters
};

struct Spot {
    int32_t x, y;  // whole pixels
    bool thrown;   // a spring launched him (his launched_by names one) or his controls are locked
};

// The level: a floor two tiles deep under kColumns columns, the start on it
// and the events given; the player's place each tick as the game moved him.
std::vector<Spot> PlayThrough(const ScopedWorkFolder& folder, const std::vector<Event>& events, const std::string& input,
                              int ticks) {
    folder.Write("throw.w7t", BuildTileset(SmallTileset()));
    std::string text = "title Throws\ntileset throw.w7t\nlayer 3 " + std::to_string(kColumns) + " " +
                       std::to_string(kRows) + "\n";
    for (int row = 0; row < kFloorRow; ++row) text += "row .\n";
    std::string floor = "row";
    for (int column = 0; column < kColumns; ++column) floor += " 1";
    for (int row = kFloorRow; row < kRows; ++row) text += floor + "\n";
    text += "event " + std::to_string(kStartColumn) + " " + std::to_string(kFloorRow - 1) + " " +
            std::to_string(kStartEvent) + "\n";
    for (const Event& e : events)
        text += "event " + std::to_string(e.column) + " " + std::to_string(e.row) + " " + std::to_string(e.word) + "\n";
    folder.Write("throw.w7l", BuildLevel(ParsedLevel(text)));
    const ToolRun run = RunSim({"run", "throw.w7l", "--data", DemoData(), "--ticks", std::to_string(ticks), "--input",
                                input, "--watch", "p0.x,p0.y,p0.launched_by,p0.input_lock"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<Spot> spots;
    constexpr int64_t kLaunchedBySpring = 0x10000;  // and the spring's slot
    for (size_t at = run.out.find("p0.x=0x"); at != std::string::npos; at = run.out.find("p0.x=0x", at + 1)) {
        const size_t y_at = run.out.find("p0.y=0x", at), by_at = run.out.find("p0.launched_by=0x", at),
                     lock_at = run.out.find("p0.input_lock=0x", at);
        if (y_at == std::string::npos || by_at == std::string::npos || lock_at == std::string::npos) break;
        const auto field = [&](size_t from) { return std::stoll(run.out.substr(from, 8), nullptr, 16); };
        spots.push_back({static_cast<int32_t>(field(at + 7) >> 16), static_cast<int32_t>(field(y_at + 7) >> 16),
                         field(by_at + 17) >= kLaunchedBySpring || field(lock_at + 16) != 0});
    }
    EXPECT_EQ(spots.size(), static_cast<size_t>(ticks)) << run.out;
    return spots;
}

// The server's reading of an honest client's states of the way: one every
// 42 ms of the game's clock, each held 40 to 120 ms on the way (a link of
// 80 ms with 40 ms of jitter), read in the order they arrive. Returns the
// states refused; *pace is the level's pace as the server counts it.
int RefusedOnTheWay(const std::vector<Spot>& spots, const std::vector<Event>& events, int64_t* pace) {
    std::vector<uint32_t> cells(kColumns * kRows, 0);
    std::vector<uint32_t*> rows;
    for (int row = 0; row < kRows; ++row) rows.push_back(cells.data() + row * kColumns);
    rows[kFloorRow - 1][kStartColumn] = kStartEvent;
    for (const Event& e : events) rows[e.row][e.column] = e.word;
    const EventMapStorage saved = event_map;
    event_map = {rows.data(), kColumns, kRows};
    ForgetReportedPositions(0, event_map);
    *pace = MostPixelsPerTick();
    struct State {
        uint32_t arrives_ms;
        uint8_t sequence;
        Spot spot;
    };
    std::vector<State> states;
    uint32_t seed = 7;
    for (uint32_t sent = 0, n = 0; sent * kGameTicksPerSecond / 1000 < spots.size(); sent += 42, ++n) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t delay = 40 + (seed >> 16) % 81;
        states.push_back({sent + delay, static_cast<uint8_t>(n), spots[sent * kGameTicksPerSecond / 1000]});
    }
    std::stable_sort(states.begin(), states.end(),
                     [](const State& a, const State& b) { return a.arrives_ms < b.arrives_ms; });
    int refused = 0;
    for (const State& s : states)
        refused += TakeReportedPosition(0, s.spot.x, s.spot.y, s.arrives_ms, s.sequence) == ReportedPosition::refused;
    ForgetReportedPositions(0, event_map);
    event_map = saved;
    return refused;
}

// The events given, and a wind of 4 px a tick to the right over columns 22
// to 80, in the row the player runs in and as many below it as deep.
std::vector<Event> Windy(std::vector<Event> events, int deep) {
    constexpr uint32_t kWindRight = 16, kFourPixels = 16;  // in quarter pixels
    for (int column = 22; column <= 80; ++column)
        for (int row = kFloorRow - 1; row < kFloorRow - 1 + deep; ++row)
            events.push_back({column, row, kWindRight | kFourPixels << EVENT_PARAM_SHIFT});
    return events;
}

// A spring sets a player's speed to up to 32 px a tick, but the game moves
// him at most 8 px up and 12 down a tick (a landing snaps him onto the floor,
// up to 24 px in that tick), and a sideways one locks his controls for a
// tick that has run out before he moves: he goes on at 8 px a tick, as he
// runs. A horizontal pole lets a runner go at 20 px a tick for 69 ticks, and
// each wind tile of the two by two around him pushes him: past 16 px a tick
// and the slack, so a level with them is paced faster. A runner going at the
// level's very pace keeps within it too, state after state.
TEST(ReportedPositionsOfThrownPlayers, HonestStatesAreAllTaken) {
    ScopedWorkFolder folder("thrown_players");
    constexpr uint32_t kUp32 = 87, kSide32 = 93, kPole = 6;
    const struct {
        const char* what;
        std::vector<Event> events;
        std::string input;
        bool thrown;     // a spring or a pole threw him on the way
        int64_t beyond;  // the most he goes past 16 px a tick over a stretch, as the game moves him
        int64_t pace;    // the level's, as the server counts it
    } cases[] = {
        {"running onto a sideways spring of 32 px", {{20, 9, kSide32}}, "1-400 0 R run", true, 0, 16},
        {"running over a spring of 32 px up (landing: 24 px in a tick)", {{20, 9, kUp32}}, "1-400 0 R run", true, 8,
         16},
        {"bouncing on a spring of 32 px up", {{kStartColumn + 1, 9, kUp32}}, "1-14 0 R", true, 0, 16},
        {"running through a horizontal pole", {{20, 9, kPole}}, "1-400 0 R run", true, 276, 20},
        {"running in a wind of 4 px a tile deep", Windy({}, 1), "1-400 0 R run", false, 0, 16},
        {"running in a wind of 4 px two tiles deep", Windy({}, 2), "1-400 0 R run", false, 624, 24},
        {"through a horizontal pole into a wind of 4 px", Windy({{20, 9, kPole}}, 1), "1-400 0 R run", true, 812, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Spot> spots = PlayThrough(folder, c.events, c.input, 600);
        ASSERT_FALSE(spots.empty());
        EXPECT_EQ(std::any_of(spots.begin(), spots.end(), [](const Spot& s) { return s.thrown; }), c.thrown);
        // How far beyond 16 px a tick he goes over any stretch of ticks.
        int64_t beyond = 0;
        for (size_t from = 0; from < spots.size(); ++from)
            for (size_t to = from + 1; to < spots.size(); ++to) {
                const int64_t moved = std::max(std::abs(spots[to].x - spots[from].x), std::abs(spots[to].y - spots[from].y));
                beyond = std::max<int64_t>(beyond, moved - 16 * static_cast<int64_t>(to - from));
            }
        EXPECT_EQ(beyond, c.beyond);
        int64_t pace = 0;
        EXPECT_EQ(RefusedOnTheWay(spots, c.events, &pace), 0);
        EXPECT_EQ(pace, c.pace);
    }
}

} // namespace
