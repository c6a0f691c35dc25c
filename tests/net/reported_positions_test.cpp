// The server's bound on a client's reported positions: as far as 16 px a tick
// covers since the last one taken (and 320 px for a late state), or at a
// place where the level puts players at once.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "net/frame_work.h"

namespace {

// A level of 100 by 20 tiles with a start, a warp target and a checkpoint.
class ReportedPositions : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = event_map;
        cells_.assign(100 * 20, 0);
        for (int row = 0; row < 20; ++row) rows_.push_back(cells_.data() + row * 100);
        rows_[2][60] = 31;   // a start: (1920, 64)
        rows_[18][5] = 240;  // a warp target: (160, 576)
        rows_[10][30] = 83;  // a checkpoint: (960, 320)
        event_map = {rows_.data(), 100, 20};
        ForgetReportedPositions();
    }
    void TearDown() override {
        event_map = saved_;
        ForgetReportedPositions();
    }
    EventMapStorage saved_{};
    std::vector<uint32_t> cells_;
    std::vector<uint32_t*> rows_;
};

TEST_F(ReportedPositions, FarOnlyToThePlacesTheLevelPutsPlayersAt) {
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t after_ms;
        bool taken;
    } steps[] = {
        {"a first state away from every place", 3000, 600, 0, false},
        {"a first state by the start", 1930, 104, 0, true},
        {"running 400 px in 100 ms (7 ticks and a late state's 320 px)", 1530, 104, 100, true},
        {"800 px back in the next 100 ms", 2330, 104, 100, false},
        {"the warp target at once", 160, 576, 0, true},
        {"back beside the start at once", 1920, 64, 0, true},
        {"the checkpoint at once", 980, 290, 0, true},
        {"1,000 px off the checkpoint at once", 1980, 600, 0, false},
        {"there a second later (70 ticks of 16 px)", 1980, 600, 1000, true},
    };
    uint32_t now = 50000;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        now += step.after_ms;
        EXPECT_EQ(TakeReportedPosition(3, step.x, step.y, now), step.taken);
    }
    // Each player is held to his own; a joined one starts afresh.
    EXPECT_TRUE(TakeReportedPosition(4, 1920, 64, now));
    EXPECT_FALSE(TakeReportedPosition(3, 1980, 3000, now));
    ForgetReportedPosition(3);
    EXPECT_TRUE(TakeReportedPosition(3, 260, 576, now));
    // Where the actions' reach is measured from: the last one taken.
    int64_t x = 0, y = 0;
    PositionAsServerSees(3, &x, &y);
    EXPECT_EQ(x, int64_t{260} << 16);
    EXPECT_EQ(y, int64_t{576} << 16);
}

} // namespace
