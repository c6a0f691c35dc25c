// The server's bound on a client's reported positions: a movement budget on
// the server's clock (16 px a tick since the last one taken, and a slack of
// 320 px spent when used and refilled by the reach left unused), a start or
// checkpoint only after a death the server saw, a warp target only from
// beside its warp; and the way the player took, which his pickups and shots
// are judged by.
#include <gtest/gtest.h>

#include <vector>

#include "game/game_state.h"
#include "net/action_effects.h"
#include "net/reported_positions.h"
#include "platform/platform.h"

namespace {

// A level of 100 by 20 tiles with a start, a checkpoint, warp 3 and the
// targets of warps 3 and 4.
class ReportedPositions : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = event_map;
        cells_.assign(100 * 20, 0);
        for (int row = 0; row < 20; ++row) rows_.push_back(cells_.data() + row * 100);
        rows_[2][60] = 31;                          // a start: (1920, 64)
        rows_[10][30] = 83;                         // a checkpoint: (960, 320)
        rows_[10][50] = 230 | 3 << EVENT_PARAM_SHIFT;  // warp 3: (1600, 320)
        rows_[18][5] = 240 | 3 << EVENT_PARAM_SHIFT;   // its target: (160, 576)
        rows_[18][90] = 240 | 4 << EVENT_PARAM_SHIFT;  // warp 4's target: (2880, 576)
        event_map = {rows_.data(), 100, 20};
        ForgetReportedPositions(now_, event_map);
    }
    void TearDown() override {
        event_map = saved_;
        ForgetReportedPositions(0, event_map);
    }
    ReportedPosition Report(int32_t player, int32_t x, int32_t y, uint8_t sequence_back = 0) {
        ++sequence_;
        return TakeReportedPosition(player, x, y, now_, static_cast<uint8_t>(sequence_ - sequence_back));
    }
    EventMapStorage saved_{};
    std::vector<uint32_t> cells_;
    std::vector<uint32_t*> rows_;
    uint32_t now_ = 50000;
    uint8_t sequence_ = 250;  // wraps on the way
};

constexpr ReportedPosition kTaken = ReportedPosition::taken, kRefused = ReportedPosition::refused,
                           kStale = ReportedPosition::stale;

TEST_F(ReportedPositions, EachStateWithinTheBudgetOnTheServersClock) {
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t after_ms;
        bool death_before;     // the server saw him die just before
        uint8_t sequence_back; // sent this many datagrams before the last one
        ReportedPosition result;
    } steps[] = {
        {"a first state away from every start", 3000, 600, 0, false, 0, kRefused},
        {"a first state by the start", 1930, 104, 0, false, 0, kTaken},
        {"standing a second: the slack is full", 1930, 104, 1000, false, 0, kTaken},
        {"250 px at once, from the slack", 1680, 104, 0, false, 0, kTaken},
        {"250 px more at once: the slack is spent", 1430, 104, 0, false, 0, kRefused},
        {"and 250 px more", 1180, 104, 0, false, 0, kRefused},
        {"100 px on in 100 ms (7 ticks of 16 px)", 1580, 104, 100, false, 0, kTaken},
        {"the checkpoint at once, nobody having died", 980, 290, 0, false, 0, kRefused},
        {"the start at once", 1920, 64, 0, false, 0, kRefused},
        {"the checkpoint at once after a death", 980, 290, 0, true, 0, kTaken},
        {"the start at once: that death was used", 1920, 64, 0, false, 0, kRefused},
        {"warp 3's target, far from warp 3", 160, 576, 0, false, 0, kRefused},
        {"to warp 3 in 600 ms", 1610, 320, 600, false, 0, kTaken},
        {"warp 4's target at once", 2880, 576, 0, false, 0, kRefused},
        {"warp 3's target at once", 170, 560, 0, false, 0, kTaken},
        {"a state sent before the last one, read after it", 1610, 320, 0, false, 2, kStale},
        {"1,000 px off at once", 1170, 560, 0, false, 0, kRefused},
        {"there a second later (70 ticks of 16 px)", 1170, 560, 1000, false, 0, kTaken},
        {"a state sent before it, read 1.5 s on: old or new cannot be told", 1170, 560, 1500, false, 3, kTaken},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        now_ += step.after_ms;
        if (step.death_before) NoteServerSawDeath(3, now_);
        EXPECT_EQ(Report(3, step.x, step.y, step.sequence_back), step.result);
    }
    // Each player is held to his own; one sent to a start again starts afresh,
    // there or as far from it as he can have gone since.
    EXPECT_EQ(Report(4, 1920, 64), kTaken);
    ForgetReportedPosition(3, now_);
    EXPECT_EQ(Report(3, 1170, 560), kRefused);
    now_ += 500;
    EXPECT_EQ(Report(3, 1920 - 320 - 35 * 16, 64), kTaken);
    // Where the actions' reach is measured from: the last one taken.
    int64_t x = 0, y = 0;
    PositionAsServerSees(3, &x, &y);
    EXPECT_EQ(x, int64_t{1920 - 320 - 35 * 16} << 16);
    EXPECT_EQ(y, int64_t{64} << 16);
}

// What a delaying, reordering, doubling link does to honest states, beside
// cheats among them: states held up and read together spend the slack; one
// overtaken is left unread; a doubled one is the same state again.
TEST_F(ReportedPositions, LateReorderedAndDoubledStatesAreTaken) {
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t after_ms;
        uint8_t sequence_back;
        ReportedPosition result;
    } steps[] = {
        {"the first from the start", 2000, 64, 100, 0, kTaken},
        {"1,000 px off at once, from no start: a cheat", 3000, 64, 0, 0, kRefused},
        {"held up, then read together: 40 px", 2040, 64, 0, 0, kTaken},
        {"80 px", 2080, 64, 0, 0, kTaken},
        {"120 px", 2120, 64, 0, 0, kTaken},
        {"160 px", 2160, 64, 0, 0, kTaken},
        {"one sent before the last, read after it", 2100, 64, 0, 2, kStale},
        {"the last one again, doubled on the way", 2160, 64, 0, 2, kTaken},
        {"200 px more at once: beyond what is left of the slack", 2360, 64, 0, 0, kRefused},
        {"back to the start, 240 px in 440 ms", 1920, 64, 440, 0, kTaken},
        {"then 1,000 px off in 100 ms", 2920, 64, 100, 0, kRefused},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        now_ += step.after_ms;
        EXPECT_EQ(Report(7, step.x, step.y, step.sequence_back), step.result);
    }
}

// Sixteen states back to back move a player no farther than the slack,
// however each is spaced; a level with a faster launcher gives more.
TEST_F(ReportedPositions, BurstsCannotAddTheirSlackUp) {
    ASSERT_EQ(Report(5, 1920, 64), kTaken);
    int32_t x = 1920;
    int taken = 0;
    for (int i = 0; i < 16; ++i)
        if (Report(5, x - 100, 64) == kTaken) {
            x -= 100;
            ++taken;
        }
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(MostPixelsPerTick(), 16);
    rows_[3][3] = 206 | 30 << EVENT_PARAM_SHIFT;  // a launcher throwing 30 px a tick
    ForgetReportedPositions(now_, event_map);
    EXPECT_EQ(MostPixelsPerTick(), 30);
}

// The way a player took: the stretches between the states taken in the last
// two seconds, but not a jump to a place he was sent to.
TEST_F(ReportedPositions, TheWayTakenPassesOnlyWhereHeWent) {
    ASSERT_EQ(Report(6, 1920, 64), kTaken);
    now_ += 500;
    ASSERT_EQ(Report(6, 1520, 64), kTaken);
    NoteServerSawDeath(6, now_);
    ASSERT_EQ(Report(6, 960, 320), kTaken);  // respawned at the checkpoint
    const struct {
        const char* what;
        int32_t left, top, right, bottom;
        uint32_t after_ms;
        bool passes;
    } boxes[] = {
        {"halfway between two states", 1700, 50, 1710, 80, 0, true},
        {"beside that stretch", 1700, 120, 1710, 140, 0, false},
        {"on the jump to the checkpoint", 1200, 150, 1220, 250, 0, false},
        {"at the checkpoint", 950, 310, 970, 330, 0, true},
        {"halfway, 2.5 s later", 1700, 50, 1710, 80, 2500, false},
        {"the last one taken, however old", 950, 310, 970, 330, 0, true},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.what);
        now_ += b.after_ms;
        EXPECT_EQ(PathPassesBox(6, b.left, b.top, b.right, b.bottom, now_), b.passes);
    }
}

// A player none of whose states was taken since the level start (lost, or
// left unread) acts from wherever a first state of his would be taken: a
// start, and as far on as he can have gone since (16 px a tick), counted
// from no earlier than a second before his first state to arrive. So an
// honest client's actions are not refused for the distance from where the
// server put him, and a client that sends no states gains no more than a
// state would give it; 4 s on, only where the server has him counts.
TEST_F(ReportedPositions, ActionsOfAPlayerNotHeardFromSinceTheStart) {
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t after_ms;
        bool passes;  // his way passes a 20 px box there (a shot's start, a touch)
        bool within;  // an object there is within a screen of him (640 by 480 px)
        ReportedPosition first_state;  // a first state of his from there
    } cases[] = {
        {"580 px from the start at once", 2500, 64, 0, false, true, kRefused},
        {"as far 300 ms on (21 ticks)", 2500, 64, 300, true, true, kTaken},
        {"2,180 px from it a second on (70 ticks)", 4100, 64, 1000, false, false, kRefused},
        {"as far 2.5 s on, nothing of his heard yet: a second's way at most", 4100, 64, 2500, false, false, kRefused},
        {"1,400 px from it 2.5 s on", 3320, 64, 2500, true, true, kTaken},
        {"by the start 4.5 s on", 1930, 64, 4500, false, false, kTaken},
        {"where the server put him, 4.5 s on", 700, 600, 4500, true, true, kTaken},
    };
    int32_t player = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        players[player].x = 700 << 16;  // where the server's level start put him
        players[player].y = 600 << 16;
        const uint32_t at = now_ + c.after_ms;
        EXPECT_EQ(PathPassesBox(player, c.x - 10, c.y - 10, c.x + 10, c.y + 10, at), c.passes);
        EXPECT_EQ(MayBeWithin(player, int64_t{c.x} << 16, int64_t{c.y} << 16, 640, 480, at), c.within);
        EXPECT_EQ(TakeReportedPosition(player, c.x, c.y, at, 1), c.first_state);
        players[player] = {};
        ++player;
    }
    // Once a state of his is taken, his actions are judged from it alone.
    players[20].x = 100 << 16;
    players[20].y = 600 << 16;
    ASSERT_EQ(Report(20, 1930, 104), kTaken);
    EXPECT_FALSE(PathPassesBox(20, 2490, 54, 2510, 74, now_ + 300));
    EXPECT_FALSE(MayBeWithin(20, int64_t{100} << 16, int64_t{600} << 16, 640, 480, now_));
    EXPECT_TRUE(MayBeWithin(20, int64_t{2500} << 16, int64_t{104} << 16, 640, 480, now_));
    players[20] = {};
}

// A first state since a level start or a join counts the way from the start
// from no earlier than a second before the first state of the player that
// reached the server. A client that holds its states back gains no more than
// that second; an honest one that loaded slowly (not moving) or lost a few
// states is taken at once, and one that lost seconds of them soon after, as
// the reach grows with each state faster than he runs. States every 42 ms on
// a level 200 tiles wide whose one start is at (64, 64).
TEST_F(ReportedPositions, AFirstStateHeldBackGainsNoMoreThanASecond) {
    std::vector<uint32_t> cells(200 * 20, 0);
    std::vector<uint32_t*> rows;
    for (int row = 0; row < 20; ++row) rows.push_back(cells.data() + row * 200);
    rows[2][2] = 31;
    event_map = {rows.data(), 200, 20};
    ForgetReportedPositions(now_, event_map);
    const struct {
        const char* what;
        uint32_t first_after_ms;  // when his first state to arrive comes, after he was sent to the start
        int32_t x;                // where it has him
        int32_t pace;             // px a tick he goes on at
        uint32_t taken_after_ms;  // the first state taken, after that first one
    } cases[] = {
        {"a slow loader, by the start 30 s on", 30000, 80, 0, 0},
        {"three states lost on the way, running", 168, 64 + 8 * 11, 8, 0},
        {"every state lost for 3 s, running", 3000, 64 + 8 * 210, 8, 462},
        {"held back a minute, claiming 3,000 px off", 60000, 64 + 3000, 0, 1428},
    };
    int32_t player = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetReportedPosition(player, now_);
        uint32_t taken_after = UINT32_MAX;
        for (uint32_t after = 0; after <= 3000; after += 42) {
            const int32_t x = c.x + static_cast<int32_t>(c.pace * int64_t{after} * 70 / 1000);
            const ReportedPosition r = TakeReportedPosition(player, x, 64, now_ + c.first_after_ms + after,
                                                            static_cast<uint8_t>(after / 42));
            if (r == kTaken && taken_after == UINT32_MAX) taken_after = after;
            if (taken_after != UINT32_MAX) {
                EXPECT_EQ(r, kTaken) << "refused again " << after << " ms on";
            }
        }
        EXPECT_EQ(taken_after, c.taken_after_ms);
        ++player;
    }
}

// States 57 ms apart of a player at the level's fastest pace (16 px a tick),
// the last one taken held up 80 ms longer than the shot his client sent 57 ms
// after it: the server takes that state just before the shot, and the way on
// from it must still reach where the shot starts (his gun 40 px ahead). What
// lies farther than the link's spread of delay lets him go is refused.
TEST_F(ReportedPositions, AShotOvertakingTheStateBeforeItStartsOnTheWay) {
    ASSERT_EQ(Report(23, 1920, 64), kTaken);
    now_ += 57;
    ASSERT_EQ(Report(23, 1984, 64), kTaken);
    now_ += 57 + 80;  // the state sent 57 ms later, held up
    ASSERT_EQ(Report(23, 2048, 64), kTaken);
    // The shot of the next state's moment (there 2112) arrives now too.
    EXPECT_TRUE(PathPassesBox(23, 2152 - 88, 64 - 88, 2152 + 88, 64 + 88, now_));
    // 7 ticks of 16 px on from the last state taken, and the gun's reach: no farther.
    const auto shot_from = [&](int32_t x) { return PathPassesBox(23, x - 88, 64 - 88, x + 88, 64 + 88, now_); };
    EXPECT_TRUE(shot_from(2048 + 112 + 88));
    EXPECT_FALSE(shot_from(2048 + 112 + 88 + 1));
}

// A player the server saw die, whose first state from where he respawned was
// lost, picks up what lies by the checkpoint: within 4 s of his death that
// is within his reach (and his way passes there), as his next state from
// there would be taken; without the death, or later, it is not.
TEST_F(ReportedPositions, ActionsRightAfterARespawnWhoseStateWasLost) {
    const int64_t by_checkpoint_x = int64_t{1000} << 16, by_checkpoint_y = int64_t{330} << 16;
    ForgetReportedPosition(21, now_);
    ASSERT_EQ(Report(21, 1930, 104), kTaken);
    ASSERT_EQ(Report(21, 2250, 104), kTaken);  // 1,250 px from the checkpoint, from the slack
    EXPECT_FALSE(MayBeWithin(21, by_checkpoint_x, by_checkpoint_y, 640, 480, now_));
    EXPECT_FALSE(PathPassesBox(21, 990, 320, 1010, 340, now_));
    NoteServerSawDeath(21, now_);
    now_ += 2500;  // his death's animation; the state from the checkpoint is lost
    EXPECT_TRUE(MayBeWithin(21, by_checkpoint_x, by_checkpoint_y, 640, 480, now_));
    EXPECT_TRUE(PathPassesBox(21, 990, 320, 1010, 340, now_));
    EXPECT_FALSE(MayBeWithin(21, int64_t{4000} << 16, int64_t{330} << 16, 640, 480, now_)) << "far from every place";
    now_ += 1600;
    EXPECT_FALSE(MayBeWithin(21, by_checkpoint_x, by_checkpoint_y, 640, 480, now_));
    EXPECT_FALSE(PathPassesBox(21, 990, 320, 1010, 340, now_));
}

// A pickup by the start he respawned at, whose action was lost and sent again:
// by the time it arrives he was killed there and his state from the
// checkpoint he was sent to next was taken. What lay within a screen of the
// way he took in the last 2 s was within his reach; not what lay beyond it,
// nor, later, what lay by it.
TEST_F(ReportedPositions, AnActionSentAgainAfterHisNextRespawnIsJudgedByHisWay) {
    ForgetReportedPosition(22, now_);
    ASSERT_EQ(Report(22, 1930, 104), kTaken);  // his first state there
    now_ += 300;
    ASSERT_EQ(Report(22, 2100, 104), kTaken);  // the pickup by 1,960 on the way
    NoteServerSawDeath(22, now_);
    now_ += 200;
    ASSERT_EQ(Report(22, 960, 320), kTaken);  // sent to the checkpoint, 1,000 px off
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t after_ms;
        bool within;
    } cases[] = {
        {"by the start, the action sent again 400 ms on", 1960, 104, 400, true},
        {"a screen on from his last state there", 2100 + 640, 104, 0, true},
        {"farther than a screen from anywhere he was", 2100 + 641, 104, 0, false},
        {"below the start, farther than a screen from his way", 1960, 104 + 481, 0, false},
        {"by the start, 2.1 s after his state by it", 1960, 104, 1500, false},
        {"by the checkpoint, where he is", 980, 330, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        now_ += c.after_ms;
        EXPECT_EQ(MayBeWithin(22, int64_t{c.x} << 16, int64_t{c.y} << 16, 640, 480, now_), c.within);
    }
}

} // namespace

namespace {

// An action judged at its moment: the number of the last state its client
// sent before it. Player 30 runs right from the start, a state every 42 ms
// 20 px on (every other datagram number, the actions' datagrams between).
class ActionMoments : public ReportedPositions {
protected:
    static constexpr int32_t kPlayer = 30;
    struct Sent {
        uint32_t sequence;
        int32_t x, y;
    };
    // States for ms from (x, y) on, each arriving as it is sent; returns the last.
    Sent Run(int32_t x, int32_t y, uint32_t ms) {
        Sent last = {};
        for (uint32_t t = 0; t < ms; t += 42, now_ += 42, x += 20) {
            sequence32_ += 2;
            EXPECT_EQ(TakeReportedPosition(kPlayer, x, y, now_, sequence32_), kTaken) << t;
            last = {sequence32_, x, y};
        }
        return last;
    }
    bool ShotFrom(int32_t x, int32_t y, ActionMoment moment) {
        return PathPassesBox(kPlayer, x - 88, y - 88, x + 88, y + 88, now_, moment);
    }
    uint32_t sequence32_ = 1000;
};

// A shot sent again and again on a lossy link arrives 3 s after it was
// fired: judged where he was when he fired it, not where he went since.
TEST_F(ActionMoments, AShotFiredThreeSecondsBeforeItArrives) {
    const Sent fired = Run(1930, 104, 1000);
    Run(fired.x + 20, 104, 3000);
    EXPECT_TRUE(ShotFrom(fired.x + 10, 104, {true, fired.sequence}));
    EXPECT_FALSE(ShotFrom(fired.x + 10, 104, kNoMoment)) << "the way of the last 2 s no longer passes there";
    EXPECT_FALSE(ShotFrom(fired.x + 400, 104, {true, fired.sequence})) << "where he went later";
    EXPECT_TRUE(MayBeWithin(kPlayer, int64_t{fired.x} << 16, int64_t{104} << 16, 88, 88, now_, {true, fired.sequence}));
    EXPECT_FALSE(CameWithin(kPlayer, int64_t{fired.x - 300} << 16, int64_t{104} << 16, 88, 88, now_,
                            {true, fired.sequence}));
}

// Fired, then killed: the state from the checkpoint he was sent to comes
// before the shot. The shot is judged before the jump; a shot claiming the
// moment after the jump is judged there.
TEST_F(ActionMoments, AShotAcrossARespawn) {
    const Sent fired = Run(1930, 104, 500);
    NoteServerSawDeath(kPlayer, now_);
    now_ += 300;
    sequence32_ += 2;
    ASSERT_EQ(TakeReportedPosition(kPlayer, 970, 300, now_, sequence32_), kTaken);
    const Sent respawned = Run(990, 300, 500);
    EXPECT_TRUE(ShotFrom(fired.x, fired.y, {true, fired.sequence}));
    EXPECT_TRUE(ShotFrom(970, 300, {true, fired.sequence})) << "fired after the respawn, before the next state";
    EXPECT_FALSE(ShotFrom(fired.x, fired.y, {true, respawned.sequence}));
    EXPECT_TRUE(ShotFrom(respawned.x, respawned.y, {true, respawned.sequence}));
    EXPECT_FALSE(ShotFrom(1500, 200, {true, fired.sequence})) << "neither where he died nor where he came back";
}

// A level change between: the history starts again with the level. A
// record made in the new level before its first state the server took
// (its moment is the last state of the level that ended) is judged on the
// way from the start to that first state, not where the level that ended
// had him.
TEST_F(ActionMoments, AShotAcrossALevelChange) {
    const Sent old_level = Run(1930, 104, 1500);
    ForgetReportedPositions(now_, event_map);
    now_ += 300;
    const Sent first = Run(1930, 104, 42);
    Run(first.x + 20, 104, 2000);
    EXPECT_TRUE(ShotFrom(1925, 70, {true, old_level.sequence})) << "at the start";
    EXPECT_FALSE(ShotFrom(old_level.x, old_level.y, {true, old_level.sequence})) << "where the last level had him";
    EXPECT_TRUE(ShotFrom(first.x + 40, 104, {true, first.sequence}));
}

// Shots fired in an outage of all datagrams: their moments are states that
// never arrived, between the last one before it and the first one after.
// He ran out and came back: judged by where he can have gone in the time
// between those two, not by the straight way from one to the other; no
// farther than that. (Before, the state before the outage was older than
// the window, and the way of the last 2 s judged a 10 s outage's shots.)
TEST_F(ActionMoments, ShotsFiredInAnOutage) {
    const struct {
        const char* what;
        uint32_t outage_ms;
        int32_t back_dx;  // the first state after it, from the last before it
        int32_t shot_dx;  // the shot, from the last state before it
        bool taken;
    } cases[] = {
        {"10 s: 3,000 px out and back", 10000, 200, 3000, true},
        {"10 s: as far as he can go out and back", 10000, 200, 5600, true},
        {"10 s: farther than he can go out and back", 10000, 200, 6000, false},
        {"1 s: 580 px out and back", 1000, 100, 580, true},
        {"1 s: 800 px out", 1000, 100, 800, false},
        {"1 s: 580 px back and on", 1000, 100, -580, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetReportedPositions(now_, event_map);
        const Sent before = Run(1930, 104, 420);
        now_ += c.outage_ms;
        sequence32_ += 2 * (c.outage_ms / 42);
        // Read before the first state after it: as far as he can have gone
        // since (every case's shot lies within that), as a state could claim.
        EXPECT_TRUE(ShotFrom(before.x + c.shot_dx, 104, {true, before.sequence + 20}));
        ASSERT_EQ(TakeReportedPosition(kPlayer, before.x + c.back_dx, 104, now_, sequence32_), kTaken);
        Run(before.x + c.back_dx + 20, 104, 84);
        EXPECT_EQ(ShotFrom(before.x + c.shot_dx, 104, {true, before.sequence + 20}), c.taken);
    }
}

// A shot fired early in a 10 s outage: its moment's 8 bits, counted at or
// before the newest datagram, name a state a wrap later, by the newest.
// Moments come in order: counted from the client's last one, more than a
// wrap before, they name either; judged at each (a claim gains no more
// than naming either).
TEST_F(ActionMoments, AMomentMoreThanAWrapAfterTheLastOne) {
    const Sent before = Run(1930, 104, 420);
    now_ += 10000;
    sequence32_ += 200;
    ASSERT_EQ(TakeReportedPosition(kPlayer, before.x + 200, 104, now_, sequence32_), kTaken);
    const Sent after = Run(before.x + 220, 104, 1722);
    ASSERT_GT(after.sequence, before.sequence + 20 + 256);
    const ActionMoment last = {true, before.sequence};
    const ActionMoment named = MomentAfter(last, before.sequence + 20 + 256);
    EXPECT_EQ(named.wraps_before, 1u);
    EXPECT_TRUE(ShotFrom(before.x + 3000, 104, named)) << "fired 3,000 px out, early in the outage";
    EXPECT_FALSE(ShotFrom(before.x + 3000, 104, {true, before.sequence + 20 + 256}));
    EXPECT_FALSE(ShotFrom(before.x + 6000, 104, named));
    EXPECT_EQ(MomentAfter(named, before.sequence + 40 + 256).wraps_before, 1u) << "the next, from the earlier count";
    EXPECT_EQ(MomentAfter(last, after.sequence - 100).wraps_before, 0u) << "within a wrap";
    EXPECT_EQ(MomentAfter(kNoMoment, after.sequence).wraps_before, 0u);
    EXPECT_EQ(MomentAfter(last, before.sequence + 256 * 9).wraps_before, kMostWraps);
}

// A shot fired at the level start before his first state there was taken,
// which came seconds later: from the start his copy chose, not the one
// nearest that state; from no place farther from it than he can have run.
TEST_F(ActionMoments, AShotFromTheStartHisCopyChose) {
    rows_[2][10] = 31;  // a second start: (320, 64)
    ForgetReportedPositions(now_, event_map);
    now_ += 5000;
    const Sent before = {sequence32_, 0, 0};
    sequence32_ += 100;
    ASSERT_EQ(TakeReportedPosition(kPlayer, 1700, 104, now_, sequence32_), kTaken);
    Run(1720, 104, 420);
    EXPECT_TRUE(ShotFrom(1900, 80, {true, before.sequence})) << "by the start nearest his first state";
    EXPECT_TRUE(ShotFrom(330, 80, {true, before.sequence})) << "by the start his copy chose, 1,380 px from it";
    EXPECT_FALSE(ShotFrom(1000, 600, {true, before.sequence})) << "on the way from neither";
}

// Killed before an outage, whose kill record reached his copy only after
// it: he respawns at the checkpoint more than 4 s after the server saw the
// death, and fires at once; the shot names his last state before the jump,
// which has not arrived yet. Not without a death the server saw.
TEST_F(ActionMoments, AShotRightAfterALateRespawn) {
    for (const bool death_seen : {true, false}) {
        SCOPED_TRACE(death_seen ? "the death seen" : "no death seen");
        ForgetReportedPositions(now_, event_map);
        const Sent before = Run(1930, 104, 420);
        if (death_seen) NoteServerSawDeath(kPlayer, now_);
        Sent still = before;
        for (int i = 0; i < 114; ++i) {  // 4.8 s of states where he fell
            now_ += 42;
            sequence32_ += 2;
            ASSERT_EQ(TakeReportedPosition(kPlayer, before.x, before.y, now_, sequence32_), kTaken);
            still = {sequence32_, before.x, before.y};
        }
        EXPECT_EQ(ShotFrom(970, 310, {true, still.sequence}), death_seen);
        EXPECT_FALSE(ShotFrom(2500, 310, {true, still.sequence}));
    }
}

// A moment no state of which reached the server gains nothing: claimed
// ahead of every state, it is judged as far on from the newest as he can
// have gone since; claimed between two states taken, on the stretch between them.
TEST_F(ActionMoments, AClaimOfAMomentNeverSent) {
    const Sent before = Run(1930, 104, 500);
    const Sent after = Run(before.x + 20, 104, 500);
    EXPECT_TRUE(ShotFrom(after.x + 30, 104, {true, after.sequence + 40}));
    EXPECT_FALSE(ShotFrom(after.x + 500, 104, {true, after.sequence + 40})) << "ahead of every state";
    EXPECT_FALSE(ShotFrom(1930 - 500, 104, {true, after.sequence + 40}));
    EXPECT_TRUE(ShotFrom(before.x + 10, 104, {true, before.sequence + 1})) << "between two states";
    EXPECT_FALSE(ShotFrom(before.x, 104 + 300, {true, before.sequence + 1}));
    // Older than the history holds, in the level: the way of the last 2 s judges.
    now_ += kMomentWindowMs + 3000;
    EXPECT_FALSE(ShotFrom(1930, 104, {true, before.sequence - 100}));
}

} // namespace
