// The logo screen's balls: "Balls.Dump" and "kvLogo.Balls" as read, the
// launch, the projection and row sort, the bounce, the swirl and the
// formation against a double-precision reference, the shadows, and the
// drawing through the depth row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/test_frame.h"
#include "tools/demo/media_parts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kBackground = 7;

// Writes the value low byte first whatever the host's byte order, and checks no bounds, so the
// caller must leave four bytes from at. The damage cases use it to overwrite header entries in
// place.
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The bytes promote to int, so the top one is widened to unsigned before its shift by 24; a byte
// of 0x80 or more would otherwise run into the sign bit.
uint32_t GetLe32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// --- Reading the resources -----------------------------------------------------------------------

TEST(BallsDumpReader, TakesTheDemoDumpAndRefusesEveryDamage) {
    // As the offsets below show, the header is 449 little-endian words: word 0 locates the height
    // map, words 1 to 64 the shading maps, 65 to 192 the spans by size, 193 to 320 the shadows by
    // size, and 321 to 448 hold byte counts.
    const Bytes good = demo_media::BallsDump();
    BallsDump dump{};
    char error[200] = "";
    ASSERT_TRUE(ReadBallsDump(good.data(), uint32_t(good.size()), &dump, error, sizeof error)) << error;
    EXPECT_EQ(dump.height_map, good.data() + GetLe32(good, 0));
    EXPECT_EQ(dump.spans[127], good.data() + GetLe32(good, 4 * (65 + 127)));
    EXPECT_EQ(dump.offsets[320], GetLe32(good, 4 * 320));

    const uint32_t size = uint32_t(good.size());
    const uint32_t spans10 = GetLe32(good, 4 * (65 + 10));
    // Several offsets miss by little, to pin the limit itself. Spans take two bytes a row, so size
    // 100 needs 200 bytes and an offset of size - 199 is one byte short. The offset 0xFFFFFFF0
    // would wrap round to a small number if a length were added to it in 32 bits.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    } cases[] = {
        {"shorter than the header", [](Bytes& b) { b.resize(449 * 4 - 1); }, "shorter than its header"},
        {"height map past the end", [&](Bytes& b) { PutLe32(b, 0, size - 4160 * 4); }, "height map"},
        {"offset far past the end", [](Bytes& b) { PutLe32(b, 0, 0xFFFFFFF0u); }, "height map"},
        {"shading map past the end", [&](Bytes& b) { PutLe32(b, 4 * 6, size - 4160); }, "shading map 5"},
        {"spans past the end", [&](Bytes& b) { PutLe32(b, 4 * (65 + 100), size - 199); }, "spans of size 100"},
        {"span wider than its size", [&](Bytes& b) { b[spans10 + 2 * 3] = 6; }, "size 10, row 3"},
        {"byte count off", [](Bytes& b) { PutLe32(b, 4 * (321 + 20), GetLe32(b, 4 * (321 + 20)) + 1); }, "byte count"},
        {"shadow past the end", [&](Bytes& b) { PutLe32(b, 4 * (193 + 64), size - 10); }, "shadow of size 64"},
    };
    for (const auto& c : cases) {
        // Each case damages its own copy, so the refusal can come from that one change alone.
        Bytes bad = good;
        c.damage(bad);
        // Cleared so that a reason left by the previous case cannot satisfy the search below.
        error[0] = 0;
        EXPECT_FALSE(ReadBallsDump(bad.data(), uint32_t(bad.size()), &dump, error, sizeof error)) << c.what;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(LogoBallsReader, CountsWholeRecordsUpTo1500) {
    std::vector<LogoBall> records(1600);
    // A record is 40 bytes and a partial one at the end is dropped: 85 bytes hold two records with
    // 5 left over, and 39 bytes hold none. From 1500 records on, the count stays at 1500.
    const struct {
        uint32_t size, count;
    } cases[] = {{0, 0}, {39, 0}, {85, 2}, {40 * 1500, 1500}, {40 * 1501 + 7, 1500}, {40 * 1600, 1500}};
    for (const auto& c : cases) {
        EXPECT_EQ(InstallLogoBalls(records.data(), c.size), c.count) << c.size;
        EXPECT_EQ(logo_ball_count, c.count);
    }
    // A null pointer counts as no balls even though 400 bytes would be ten records.
    EXPECT_EQ(InstallLogoBalls(nullptr, 400), 0u);
    // The global must not outlive the local vector it was pointed at.
    logo_balls = nullptr;
}

// --- Simulation and drawing --------------------------------------------------------------------

// Camera straight down the z axis from z = -500, light above the middle.
class LogoBalls : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPool();
        dump_ = demo_media::BallsDump();
        ReadDump();
        // The cache lives in the pool, so the pool has to be created first. A null entry means
        // that the sprite is not built yet, which is why the entries are cleared before use.
        logo_sprite_cache = static_cast<uint8_t**>(memPoolAlloc(14, kLogoSpriteCacheSize * sizeof(uint8_t*)));
        std::fill_n(logo_sprite_cache, kLogoSpriteCacheSize, nullptr);
        std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
        SetLogoFrameSize(640, 480);
        logo_camera = LogoCamera{0, 0, 0, 0, 0, -500, 0, 0, -300};
        BuildLogoCameraMatrix();
        BuildLogoSineTable();
        BuildLogoShadowLut();
        BuildLogoFloorTexture();
        logo_swirl = logo_formation = logo_inspect = 0;
        logo_growth = 1;
        logo_phase = 0;
        logo_light = LogoVertex{};
        SeedRandom(77);
    }
    void TearDown() override {
        logo_balls = nullptr;
        logo_ball_count = logo_launched = 0;
        // The cache's memory goes with the pool, so the pointer is dropped before the pool is
        // destroyed. The dump and the ball pointer are reset too, because they refer to vectors
        // that die with the fixture.
        logo_sprite_cache = nullptr;
        std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
        logo_balls_dump = BallsDump{};
        logo_swirl = logo_formation = 0;
        DestroyMemoryPool();
    }

    // The dump keeps pointers into dump_, so dump_ must keep its storage while they are in use. A
    // test that patches the bytes calls this again. A failed ASSERT leaves only this function, not
    // the test that called it.
    void ReadDump() {
        char error[200] = "";
        ASSERT_TRUE(ReadBallsDump(dump_.data(), uint32_t(dump_.size()), &logo_balls_dump, error, sizeof error)) << error;
    }
    // Assigning may move the vector's storage, so the records are installed again each time. The
    // simulation works on them in place, which lets the tests read results straight from balls_.
    // Setting logo_launched to n puts all the balls in play without a launch.
    void UseBalls(size_t n) {
        balls_.assign(n, LogoBall{});
        InstallLogoBalls(balls_.data(), uint32_t(n * sizeof(LogoBall)));
        logo_launched = uint32_t(n);
    }
    // A ball of world diameter J at z = 0 (Z = 500: half a pixel a unit), so
    // that its screen square has the given top-left corner.
    void Place(size_t i, int32_t left, int32_t top, uint8_t J, uint8_t colour = 128) {
        LogoBall& b = balls_[i];
        b.diameter = J;
        b.colour_base = colour;
        // Half the screen diameter: J units are J / 2 pixels, so the centre lies J / 4 pixels from
        // the corner. For left 315, top 100 and J 20, half is 5, x is 0 and y is 2 * (240 - 5 -
        // 100) = 270. World y points up while rows count down, hence the reversed sign.
        const float half = float(J) / 4;
        b.x = 2 * (float(left) + half - 320);
        b.y = 2 * (240 - half - float(top));
        b.z = 0;
    }

    Bytes dump_;
    std::vector<LogoBall> balls_;
};

// Takes the top 23 bits of a draw as a fraction from 0 up to but not including 1; 8388608 is 2 to
// the 23rd. A draw of 0x80000000 gives 0.5.
double Fraction(uint32_t draw) { return double(draw >> 9) / 8388608.0; }

TEST_F(LogoBalls, LaunchThrowsFromTheCornersTwiceAsFastAsTheSegmentRuns) {
    UseBalls(8);
    logo_launched = 0;
    for (size_t i = 0; i < 8; ++i) balls_[i].diameter = uint8_t(10 + i);
    // The draws the launcher will take: two per thrown ball, then three per ball for the swirl.
    SeedRandom(5);
    // Four throws take 8 draws and the swirl 24, so 32 are recorded. Seeding with 5 again before
    // the launch makes the launcher meet the same sequence, in the same order.
    std::vector<uint32_t> draws(4 * 2 + 8 * 3);
    for (uint32_t& d : draws) d = RandomDraw();
    SeedRandom(5);
    // The number out is twice the fraction times the ball count, rounded down: 0.25 * 2 * 8 = 4.
    // The later calls give 1.6, so 1, and 9.6, held to 8.
    LaunchLogoBalls(1, 0.25f);
    EXPECT_EQ(logo_launched, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        // The two low bits of the index choose the corner: ball 0 starts at (512, 512), ball 1 at
        // (-512, 512), ball 2 at (512, -512) and ball 3 at (-512, -512).
        const double sx = i & 1 ? -1 : 1, sy = i & 2 ? -1 : 1;
        // The angle fans out around 45 degrees: 32 steps of 0.8 / 31 radians from 0.4 below it,
        // plus a random part of one step. It stays between about 0.385 and 1.211, inside the first
        // quadrant, so sine and cosine are both positive and the minus signs below send the ball
        // inward.
        const double a = (i & 31) * 0.025806451612903226 + 0.785398163 - 0.4 + Fraction(draws[2 * i]) * 0.025806451612;
        // The speed lies from 2 up to 6. The vertical part is three times that and negative, which
        // is upward, since the floor is at z = 70 and height runs toward smaller z.
        const double v = (Fraction(draws[2 * i + 1]) + 0.5) * 4.0;
        const LogoBall& b = balls_[i];
        EXPECT_EQ(b.x, 512 * sx) << i;
        EXPECT_EQ(b.y, 512 * sy) << i;
        EXPECT_EQ(b.z, 70 - 2 * (10 + int(i))) << i;
        EXPECT_NEAR(b.dx, -v * sx * std::sin(a), 1e-5) << i;
        EXPECT_NEAR(b.dy, -v * sy * std::cos(a), 1e-5) << i;
        EXPECT_NEAR(b.dz, -3 * v, 1e-5) << i;
        // Thrown inward, across the floor.
        EXPECT_LT(b.dx * sx, 0) << i;
        EXPECT_LT(b.dy * sy, 0) << i;
    }
    EXPECT_EQ(balls_[4].dz, 0) << "not thrown yet";
    EXPECT_EQ(logo_swirl, 1);
    for (uint32_t i = 0; i < 8; ++i) {
        // The swirl's draws follow the 8 throwing draws and cover all eight balls, including the
        // four not yet thrown.
        const uint32_t* d = &draws[8 + 3 * i];
        // Fifteen bits shifted by 8 reach at most 0x7FFF00, so the whole part above bit 16 runs
        // from 0 to 127. With 32 steps to a circle that is four turns.
        EXPECT_EQ(logo_swirl_phase[i], int32_t((d[0] & 0x7FFF) << 8)) << i;
        EXPECT_NEAR(logo_swirl_height[i], -600 * Fraction(d[1]) - 60, 1e-3) << i;
        EXPECT_NEAR(logo_swirl_radius[i], 250 + 50 * Fraction(d[2]), 1e-3) << i;
    }

    // A later frame of a smaller count holds balls back; nothing is thrown.
    const LogoBall second = balls_[1];
    LaunchLogoBalls(0, 0.1f);
    EXPECT_EQ(logo_launched, 1u);
    EXPECT_EQ(memcmp(&balls_[1], &second, sizeof second), 0);
    // Half way through the segment every ball is out, and no more than all.
    LaunchLogoBalls(0, 0.6f);
    EXPECT_EQ(logo_launched, 8u);
    EXPECT_EQ(balls_[7].x, -512);
    EXPECT_EQ(balls_[7].y, -512);
}

TEST_F(LogoBalls, VisibleBallsAreSortedByTopRowAndWithinARowByFallingIndex) {
    UseBalls(7);
    // Ball 5's top of -3 counts as row 0, so it shares that row with ball 6, and the higher index
    // comes first. Rows 50 and 100 then give 3, 1 and 2, 0, with ball 4 left out as invisible.
    const int32_t tops[] = {100, 50, 100, 50, 100, -3, 0};
    for (size_t i = 0; i < 7; ++i) Place(i, 315, tops[i], 20);
    balls_[4].x = 5000; // off the right edge
    // A speed that would show if a step of no ticks moved the ball after all.
    balls_[3].dx = 4;
    StepLogoBalls(0, 0);
    const int16_t expected[] = {6, 5, 3, 1, 2, 0};
    EXPECT_EQ(std::vector<int16_t>(logo_sort_list, logo_sort_list + 6), std::vector<int16_t>(std::begin(expected), std::end(expected)));
    const struct {
        int row, first;
    } starts[] = {{0, 0}, {1, 2}, {50, 2}, {51, 4}, {100, 4}, {101, 6}, {479, 6}, {480, 6}};
    // After the sort an entry holds how many visible balls start in earlier rows, which is where
    // its own row begins in the list. Row 51 starts at 4 because two balls lie in row 0 and two in
    // row 50. The table also has an entry for row 480, one past the frame.
    for (const auto& s : starts) EXPECT_EQ(logo_row_counts[s.row], s.first) << s.row;
    EXPECT_EQ(logo_ball_visible[4], 0);
    EXPECT_EQ(balls_[5].top, -3);
    EXPECT_EQ(balls_[0].left, 315);
    EXPECT_EQ(balls_[0].screen_diameter, 10);
    EXPECT_EQ(balls_[0].depth_key, 4 * 500 + 32768);
    // No tick: nothing moves, the swirl's clock stands.
    EXPECT_EQ(balls_[3].x, 2 * (315 + 5 - 320));
    EXPECT_EQ(logo_growth, 1.0f);
    EXPECT_EQ(logo_phase, 0);
}

TEST_F(LogoBalls, SizeAndVisibilityAtTheFrameAndCameraLimits) {
    UseBalls(4);
    Place(0, 100, 100, 200);     // 100 pixels wide: drawn 60 wide, placed by its size
    Place(1, 100, 100, 20);
    balls_[1].z = -600;           // behind the camera
    Place(2, -9, 100, 20);        // its last column is column 0
    Place(3, -10, 100, 20);       // wholly left of the frame
    StepLogoBalls(0, 0);
    EXPECT_EQ(balls_[0].screen_diameter, 60);
    EXPECT_EQ(balls_[0].left, 100);
    EXPECT_EQ(logo_ball_visible[0], 1);
    EXPECT_EQ(balls_[1].screen_diameter, 0);
    EXPECT_EQ(logo_ball_visible[1], 0);
    EXPECT_EQ(logo_ball_visible[2], 1);
    EXPECT_EQ(logo_ball_visible[3], 0);
}

// One tick of the physics in double precision: gravity, the move, the bounce
// and the pulls; the step's parameters are the caller's.
struct Motion {
    double x, y, z, dx, dy, dz;
};
// The order matters: gravity joins the speed before the move, and the floor is tested after it,
// with an exact touch counting as a bounce. The new z mirrors the centre about its resting height
// 70 - J / 2. With J 10, z 63 and dz 2, the ball reaches 65.3, is put back to 64.7 and leaves with
// dz -1.61.
void BounceReference(Motion& m, double J) {
    m.dz += 0.3;
    m.x += m.dx, m.y += m.dy, m.z += m.dz;
    if (m.z + J / 2 >= 70) {
        m.dx *= 0.7, m.dy *= 0.7, m.dz = -0.7 * m.dz;
        m.z = 70 - (J + m.z - 70);
    }
}
void Expect(const LogoBall& b, const Motion& m, double tolerance, const char* what) {
    EXPECT_NEAR(b.x, m.x, tolerance) << what;
    EXPECT_NEAR(b.y, m.y, tolerance) << what;
    EXPECT_NEAR(b.z, m.z, tolerance) << what;
    EXPECT_NEAR(b.dx, m.dx, tolerance) << what;
    EXPECT_NEAR(b.dy, m.dy, tolerance) << what;
    EXPECT_NEAR(b.dz, m.dz, tolerance) << what;
}

TEST_F(LogoBalls, BallsFallBounceOffTheFloorAndLoseSpeed) {
    UseBalls(2);
    // Ball 0 drops through the floor plane in its tick; ball 1 ends it exactly on the floor.
    balls_[0] = LogoBall{128, 10, 0, 0, 0, 0, {}, 3, -2, 63, 1.5f, 0.5f, 2, 0, 0};
    // The upward 0.3 cancels the first tick's gravity, so the ball stays at z 65 and its lower
    // edge sits at exactly 70. This pins the bounce to "at or past" the floor.
    balls_[1] = LogoBall{128, 10, 0, 0, 0, 0, {}, 0, 0, 65, 2, 0, -0.3f, 0, 0};
    Motion m0{3, -2, 63, 1.5, 0.5, 2}, m1{0, 0, 65, 2, 0, -0.3};
    StepLogoBalls(2, 0);
    for (int t = 0; t < 2; ++t) BounceReference(m0, 10), BounceReference(m1, 10);
    Expect(balls_[0], m0, 1e-4, "through the floor");
    Expect(balls_[1], m1, 1e-4, "on the floor");
    EXPECT_LT(balls_[0].dz, 0) << "going up again";
    EXPECT_NEAR(balls_[1].dx, 2 * 0.7 * 0.7, 1e-5) << "bounced in both ticks";
    EXPECT_NEAR(logo_growth, std::pow(1.0042044, 2), 1e-6);
    // The phase gains the growth times 5347.7378, cut to a whole number in each tick, and uses the
    // growth from before that tick's increase. The first tick therefore adds 5347 at growth 1, and
    // only the second sees 1.0042044.
    EXPECT_EQ(logo_phase, 5347 + int32_t(float(1.0042044f) * 5347.7378f));
}

TEST_F(LogoBalls, TheSwirlPullsTowardItsCircleAndLetsGoPastAnEighteenthOfItsGrowth) {
    UseBalls(1);
    balls_[0] = LogoBall{128, 10, 0, 0, 0, 0, {}, 100, -50, -200, 3, -1, -2, 0, 0};
    logo_swirl = 1;
    logo_growth = 10;
    logo_phase = 3 << 16;
    logo_swirl_phase[0] = 2 << 16;
    logo_swirl_height[0] = -400;
    logo_swirl_radius[0] = 280;
    StepLogoBalls(1, 0);

    // With e = 10, a is 0.15625 and b is 80000 / 100000 = 0.8, which the cosine easing turns into
    // a B of about 0.905. B scales the circle's radius and divides the height, so a smaller B
    // means a tighter circle farther up.
    const double e = 10, a = e / 64, b = std::min(80000 / std::pow(e, 5), 1.0);
    const double B = (1 - std::cos(kPi * b)) / 2;
    const double cg = std::clamp(1.2 - std::sqrt(e) / 8, 0.0, 1.0), g = (1 - std::cos(kPi * cg)) / 2;
    const double D = g * g, k2 = 2 * (1 - g * g) * a * a;
    Motion m{100, -50, -200, 3, -1, -2};
    // The ball moves and bounces first; the pulls below then work on the new position and change
    // only the speed.
    BounceReference(m, 10);
    const int p = 5; // (phase + ball phase) >> 16
    // The old speed is damped by D and a pull proportional to the distance from the target is
    // added. The target here is the point at step 5 of 32 on the circle.
    m.dx = D * m.dx + (280 * B * std::sin(p * kPi / 16) - m.x) * k2;
    m.dy = D * m.dy + (280 * B * std::cos(p * kPi / 16) - m.y) * k2;
    m.dz = D * m.dz + (-400 / B + 70 - m.z) * k2;
    Expect(balls_[0], m, 1e-3, "swirl");
    EXPECT_EQ(logo_swirl, 1);
    EXPECT_EQ(logo_phase, (3 << 16) + 53477);

    // a = growth / 64 above 0.18 ends it, the ball's speed halved once.
    const struct {
        float growth;
        uint8_t swirl_after;
    } ends[] = {{11.5f, 1}, {11.6f, 0}};
    for (const auto& c : ends) {
        logo_swirl = 1;
        logo_growth = c.growth;
        balls_[0].dx = 4;
        balls_[0].dy = -2;
        StepLogoBalls(0, 0);
        EXPECT_EQ(logo_swirl, c.swirl_after) << c.growth;
        EXPECT_EQ(balls_[0].dx, c.swirl_after ? 4 : 2) << c.growth;
        EXPECT_EQ(balls_[0].dy, c.swirl_after ? -2 : -1) << c.growth;
    }
}

TEST_F(LogoBalls, FromTick700SpringsPullTheBallsToTheirPlacesInTheLogo) {
    UseBalls(1);
    // The last two values are the ball's place in the logo in 32nds of a unit: 320 and -640 become
    // the targets 10 and -20 below. The target height is -40 in all cases.
    const LogoBall start{128, 10, 0, 0, 0, 0, {}, 100, -50, -100, 3, -1, -2, 320, -640};
    const struct {
        int32_t elapsed;
        uint8_t formation;
    } cases[] = {{700, 0}, {701, 1}, {900, 1}, {1175, 1}, {1400, 1}};
    for (const auto& c : cases) {
        balls_[0] = start;
        // Cleared so that the flag read afterwards comes from this step's elapsed time alone.
        logo_formation = 0;
        StepLogoBalls(1, c.elapsed);
        EXPECT_EQ(logo_formation, c.formation) << c.elapsed;
        Motion m{100, -50, -100, 3, -1, -2};
        BounceReference(m, 10);
        if (c.formation) {
            const double t = std::clamp((c.elapsed - 700) / 475.0, 0.0, 1.0);
            // w eases from 1 at tick 700 to 0.8 at tick 1175 and stays there. The damping D then
            // ends at 0.64 and the spring E at 0.36 / 32 = 0.01125, while at tick 701 both still
            // leave the motion almost unchanged.
            const double w = 1 - 0.1 * (1 - std::cos(kPi * t)), D = w * w, E = (1 - w * w) / 32;
            m.dx = D * m.dx + (10 - m.x) * E;
            m.dy = D * m.dy + (-20 - m.y) * E;
            m.dz = D * m.dz + (-40 - m.z) * E;
        }
        Expect(balls_[0], m, 1e-4, std::to_string(c.elapsed).c_str());
    }
}

// Texels that differ from a freshly built floor.
std::vector<int> ChangedTexels() {
    // The cast texture is copied before the floor is rebuilt over it. The rebuild gives the texels
    // to compare with and also wipes the shadow, so each caller's next cast starts from a plain
    // floor. A result i stands for row i / 128, column i % 128.
    std::vector<uint8_t> cast(logo_floor_texture, logo_floor_texture + sizeof logo_floor_texture);
    BuildLogoFloorTexture();
    std::vector<int> changed;
    for (int i = 0; i < int(cast.size()); ++i)
        if (cast[i] != logo_floor_texture[i]) changed.push_back(i);
    return changed;
}

TEST_F(LogoBalls, ShadowsDarkenTheFloorUnderTheLightsLineThroughTheBall) {
    UseBalls(1);
    // The light is at z = -300 and smaller z is higher, so a ball at -400 lies above it and can
    // throw no shadow on the floor. The ball of size 200 is below the light and is refused for its
    // size alone.
    const struct {
        float z;
        uint8_t J;
        bool shadow;
        const char* what;
    } cases[] = {{40, 20, true, "below the light"},
                 {-400, 20, false, "above the light"},
                 {-200, 200, false, "larger than 128"},
                 {40, 0, false, "no size"}};
    for (const auto& c : cases) {
        balls_[0] = LogoBall{};
        balls_[0].diameter = c.J;
        balls_[0].z = c.z;
        CastLogoBallShadow(balls_[0]);
        const std::vector<int> changed = ChangedTexels();
        if (!c.shadow) {
            EXPECT_TRUE(changed.empty()) << c.what;
            continue;
        }
        // S = 21.08, K = 10, the corner at (-10.5, -10.5): texture columns 62..71, rows 64..73.
        ASSERT_FALSE(changed.empty()) << c.what;
        for (int i : changed) {
            EXPECT_GE(i % 128, 62);
            EXPECT_LE(i % 128, 71);
            EXPECT_GE(i / 128, 64);
            EXPECT_LE(i / 128, 73);
        }
    }
    // Clipped at the texture's edges: never row or column 127, never outside.
    balls_[0] = LogoBall{};
    balls_[0].diameter = 90; // 120 texels wide, from texture column and row 100
    balls_[0].x = 236;
    balls_[0].y = -156;
    balls_[0].z = -100;
    CastLogoBallShadow(balls_[0]);
    const std::vector<int> changed = ChangedTexels();
    ASSERT_FALSE(changed.empty());
    int last_column = 0, last_row = 0;
    // Unclipped, 120 texels from column 100 would run to 219, beyond the 128 of a row, and spill
    // into the following rows.
    for (int i : changed) last_column = std::max(last_column, i % 128), last_row = std::max(last_row, i / 128);
    EXPECT_EQ(last_column, 126);
    EXPECT_EQ(last_row, 126);
}

TEST_F(LogoBalls, SpriteKeysGoByTheColumnRelativeToTheLight) {
    // A key is the shading map times 128 plus the size, with the size held to 1..127 and the map
    // to 0..63. The map is 32 plus dx * 32 / width, rounded down: at width 640, dx -21 gives
    // 30.95, so map 30. At width 320 a step is 10 pixels, and dx 15 gives map 33. The INT32 limits
    // would overflow a plain 32-bit product.
    const struct {
        int32_t width, size, dx, key;
    } cases[] = {
        {640, 10, 0, 32 * 128 + 10}, {640, 0, 0, 32 * 128 + 1},   {640, 500, 0, 32 * 128 + 127},
        {640, 10, -640, 10},         {640, 10, -5000, 10},        {640, 10, -21, 30 * 128 + 10},
        {640, 10, 639, 63 * 128 + 10}, {640, 10, 640, 63 * 128 + 10}, {640, 10, INT32_MAX, 63 * 128 + 10},
        {640, 10, INT32_MIN, 10},    {320, 10, 0, 32 * 128 + 10}, {320, 10, 15, 33 * 128 + 10},
    };
    for (const auto& c : cases) {
        SetLogoFrameSize(c.width, c.width == 640 ? 480 : 200);
        EXPECT_EQ(LogoSpriteKey(c.size, c.dx), c.key) << c.width << " " << c.size << " " << c.dx;
    }
}

class LogoBallDrawing : public LogoBalls {
protected:
    void SetUp() override {
        // The base fixture builds the pool, tables and camera; the frame then becomes the target
        // that drawing writes to.
        LogoBalls::SetUp();
        frame_.Fill(kBackground);
        frame_.Install();
    }
    // Positions the balls, sorts them and draws them with the light at column light_x.
    void Draw(float light_x) {
        // A step of no ticks still projects and sorts, so this has to run after the balls are
        // placed and before they are drawn.
        StepLogoBalls(0, 0);
        logo_light.screen_x = light_x;
        logo_light.screen_y = 10;
        DrawLogoBalls();
    }
    TestFrame frame_{640, 480, 8};
};

TEST_F(LogoBallDrawing, SizesBeyond36AreBuiltTheFirstTimeTheyAreDrawn) {
    PrebuildLogoBallSprites();
    EXPECT_NE(logo_sprite_cache[LogoSpriteKey(36, 0)], nullptr);
    EXPECT_NE(logo_sprite_cache[LogoSpriteKey(1, -640)], nullptr);
    UseBalls(1);
    Place(0, 200, 200, 80); // 40 pixels
    // The ball's left edge and the light are both at column 200, so the difference is 0 and the
    // sprite comes from map 32: 32 * 128 + 40 = 4136.
    const int32_t key = LogoSpriteKey(40, 0);
    EXPECT_EQ(logo_sprite_cache[key], nullptr);
    EXPECT_EQ(logo_bulge_maps[40], nullptr);
    Draw(200);
    const uint8_t* built = logo_sprite_cache[key];
    ASSERT_NE(built, nullptr);
    EXPECT_NE(logo_bulge_maps[40], nullptr);
    // The ball shows its ramp over a round shape.
    EXPECT_NE(frame_.Get(220, 220), kBackground);
    EXPECT_EQ(frame_.Get(200, 200), kBackground);
    frame_.Fill(kBackground);
    Draw(200);
    // The same pointer shows that the second drawing reused the sprite instead of building
    // another.
    EXPECT_EQ(logo_sprite_cache[key], built) << "from the cache";
    EXPECT_EQ(frame_.GuardDamage(), "");
}

TEST_F(LogoBallDrawing, AtEqualDepthsTheBallActivatedFirstKeepsItsPixels) {
    // A flat height map: every pixel of both balls lies at the same depth.
    for (uint32_t i = 0; i < kLogoMapSamples; ++i) PutLe32(dump_, GetLe32(dump_, 0) + 4 * i, 0);
    // The patched heights must be in place before the first drawing, since the bulge maps are
    // built from them on demand and then kept.
    ReadDump();
    UseBalls(2);
    Place(0, 100, 100, 40, 96);
    Place(1, 100, 100, 40, 160);
    Draw(100);
    // The count keeps the test from passing on an empty frame. A disc 20 pixels across covers
    // about 314 of the square's 400 pixels, so more than 250 must be drawn.
    int covered = 0;
    for (int y = 100; y < 120; ++y)
        for (int x = 100; x < 120; ++x) {
            const uint32_t p = frame_.Get(x, y);
            if (p == kBackground) continue;
            ++covered;
            // Ball 1 is first in its row's part of the sort list.
            EXPECT_GE(p, 160u) << x << "," << y;
            EXPECT_LT(p, 192u) << x << "," << y;
        }
    EXPECT_GT(covered, 250);
}

TEST_F(LogoBallDrawing, ABallCutByTheLeftEdgeOrTheTopShowsTheMatchingPartOfItsSprite) {
    const struct {
        int32_t left, top, whole_left, whole_top;
        const char* what;
    } cases[] = {{-5, 100, 100, 100, "left edge"}, {100, -6, 100, 50, "top"}, {-12, -15, 300, 300, "corner"}};
    for (const auto& c : cases) {
        UseBalls(1);
        Place(0, c.whole_left, c.whole_top, 40);
        frame_.Fill(kBackground);
        // The light is put at the ball's left edge in both drawings, so both use the same shading
        // map and differ only in the clipping.
        Draw(float(c.whole_left));
        std::vector<uint32_t> whole(20 * 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) whole[y * 20 + x] = frame_.Get(c.whole_left + x, c.whole_top + y);
        Place(0, c.left, c.top, 40);
        frame_.Fill(kBackground);
        Draw(float(c.left));
        // The whole frame is checked, so a cut row that wrapped to the opposite side would show as
        // well.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int sx = x - c.left, sy = y - c.top;
                const uint32_t expected = sx >= 0 && sx < 20 && sy >= 0 && sy < 20 ? whole[sy * 20 + sx] : kBackground;
                ASSERT_EQ(frame_.Get(x, y), expected) << c.what << " " << x << "," << y;
            }
        EXPECT_EQ(frame_.GuardDamage(), "") << c.what;
    }
}

TEST_F(LogoBallDrawing, TheLightPicksTheShadingMapFromLeftToRight) {
    // A ball far left of the light uses map 0, far right map 63, level with it map 32.
    UseBalls(1);
    Place(0, 300, 200, 40);
    const struct {
        float light_x;
        int32_t map;
    } cases[] = {{1000, 0}, {-400, 63}, {300, 32}};
    for (const auto& c : cases) {
        Draw(c.light_x);
        // Nothing was prebuilt here, so a filled entry was made by drawing. The ball is 20 pixels
        // wide with its left edge at 300, and the differences of -700, 700 and 0 lead to maps 0,
        // 63 and 32.
        EXPECT_NE(logo_sprite_cache[c.map * 128 + 20], nullptr) << c.light_x;
    }
}

TEST_F(LogoBallDrawing, TheInspectOverlayLabelsTheFloorCornersAndFlickersTheLight) {
    UseBalls(0);
    // A copy takes the screen position, leaving the shared floor vertex as it was. The world
    // position it keeps supplies the label's numbers.
    LogoVertex corner = logo_floor_vertices[0];
    corner.screen_x = 50;
    corner.screen_y = 60;
    LogoPolygon floor{logo_floor_texture, 1, {&corner}};
    logo_floor = &floor;
    logo_inspect = 1;
    logo_light.screen_x = 400;
    logo_light.screen_y = 300;
    DrawLogoBalls();
    logo_inspect = 0;
    // The polygon and its corner are locals, so the global must let go of them before the test
    // ends.
    logo_floor = nullptr;
    // "512, 512, 70" from (50, 60): the 5's top segment, the 7's top segment.
    EXPECT_EQ(frame_.Get(51, 60), 255u);
    // Characters are six pixels apart and the 7 is at index 10 of the label, so its cell starts at
    // column 110. The top segment begins one pixel further in.
    EXPECT_EQ(frame_.Get(50 + 6 * 10 + 1, 60), 255u);
    // The block is compared with its own first pixel because the light's colour changes, so no
    // fixed value can be expected.
    int block = 0;
    for (int y = 300; y < 303; ++y)
        for (int x = 400; x < 403; ++x) block += frame_.Get(x, y) == frame_.Get(400, 300);
    EXPECT_EQ(block, 9);
    EXPECT_EQ(frame_.Get(403, 300), kBackground);
}

} // namespace
