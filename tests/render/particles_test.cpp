// The particle pool: spawning, a few ticks of motion of every kind, collisions
// with the main layer's tile masks, and drawing into 8- and 16-bit views.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/tile_solidity.h"
#include "platform/display/display.h"
#include "tests/render/sprite_list_fixture.h"

namespace {

// A multiple of 32 on purpose of the checks below: the rates tested are kG / 2, / 4, / 8, / 16 and
// / 32, which come out as 0x4000, 0x2000, 0x1000, 0x800 and 0x400 with no rounding to allow for.
constexpr int32_t kG = 0x8000; // gravity: half a pixel per tick per tick

// Whole pixels to 16.16 fixed point. Multiplying, unlike a left shift, is also well defined for
// the negative positions used here. The argument must stay below 32768 in size, or the product
// overflows int32_t.
int32_t Px(int32_t pixels) { return pixels * kPx; }

// Runs the particle code against a small hand-made level. The code under test works on globals, so
// SetUp saves those it replaces and TearDown puts them back. In between, a test queues known
// random draws, places records with Put or a spawner, runs UpdateParticles or DrawParticles, and
// compares the records or pixels with exact values.
class ParticlesTest : public SpriteListFixture {
protected:
    // The saves have to come before the assignments further down and before BuildLevel, which
    // redirects the tile, mask and event pointers. A new global that a test changes needs a line
    // here and a matching one in TearDown.
    void SetUp() override {
        SpriteListFixture::SetUp();
        saved_level_state_ = level_state;
        saved_level_info_ = std::make_unique<LevelInfo>(level_info);
        saved_rows_ = layer_rows[kMainLayer];
        saved_groups_ = tile_groups;
        saved_groups_size_ = tile_groups_size;
        saved_mask_ = tile_masks[1];
        saved_mirrored_mask_ = tile_masks[1 + kMirroredTile];
        saved_event_map_ = event_map;
        memcpy(saved_random_, random_table, sizeof saved_random_);
        saved_random_index_ = random_index;
        saved_ticks_ = game_ticks;
        saved_format_ = pixel_format;
        memcpy(saved_palette16_, palette16, sizeof saved_palette16_);
        memcpy(saved_half_, palette16_half, sizeof saved_half_);
        memcpy(saved_word_, palette16_word, sizeof saved_word_);
        saved_half_mask_ = half_mask;
        saved_quarter_mask_ = quarter_mask;

        ClearParticles();
        // With this at zero, UpdateParticles treats the tick as one with no drawn frame before it
        // and frees nothing for being unseen. Left over from an earlier test, it could make the
        // first tick remove particles.
        particles_drawn = 0;
        game_ticks = 0;
        level_state = LevelState{};
        level_state.gravity = kG;
        level_state.water_level = NO_WATER;
        // Largest pixel coordinates inside the level: four tiles of 32 pixels make 128, so the
        // last one is 127. These have to agree with the 4 x 4 map that BuildLevel sets up.
        level_state.level_max_px_x = 127;
        level_state.level_max_px_y = 127;
        BuildLevel();

        pixel_format.red_shift = 11, pixel_format.red_mask = 0xF800;
        pixel_format.green_shift = 5, pixel_format.green_mask = 0x07E0;
        pixel_format.blue_shift = 0, pixel_format.blue_mask = 0x001F;
        // Masks for halving and quartering a whole 5-6-5 pixel with one shift. They clear the bits
        // that slide from one channel into the top of the next: 0xFFFF >> 1 is 0x7FFF, and the
        // mask makes it 0x7BEF, with each channel halved on its own. The quarter mask clears two
        // bits per channel.
        half_mask = 0x7BEF;
        quarter_mask = 0x39E7;
        for (uint32_t i = 0; i < 256; ++i) {
            // The multiplier is odd, so the 256 entries stay distinct even though the products
            // wrap at 16 bits: entry 31 is 0xFFE2 and entry 32 is 0x0823. A pixel drawn with the
            // wrong colour index therefore shows up in 16-bit views too.
            palette16[i] = static_cast<uint16_t>(i * 0x0841u + 3);
            palette16_word[i] = palette16[i];
            palette16_half[i] = (palette16[i] >> 1) & half_mask;
        }
    }

    // Also runs when a test stops early at a failed ASSERT. The global pointers aimed at this
    // object's arrays must be put back here, before the fixture is destroyed, or they would
    // dangle. The base class is torn down last, the reverse of SetUp. The pool is emptied, not
    // restored.
    void TearDown() override {
        ClearParticles();
        particles_drawn = 0;
        level_state = saved_level_state_;
        level_info = *saved_level_info_;
        layer_rows[kMainLayer] = saved_rows_;
        tile_groups = saved_groups_;
        tile_groups_size = saved_groups_size_;
        tile_masks[1] = saved_mask_;
        tile_masks[1 + kMirroredTile] = saved_mirrored_mask_;
        event_map = saved_event_map_;
        memcpy(random_table, saved_random_, sizeof saved_random_);
        random_index = saved_random_index_;
        game_ticks = saved_ticks_;
        pixel_format = saved_format_;
        memcpy(palette16, saved_palette16_, sizeof saved_palette16_);
        memcpy(palette16_half, saved_half_, sizeof saved_half_);
        memcpy(palette16_word, saved_word_, sizeof saved_word_);
        half_mask = saved_half_mask_;
        quarter_mask = saved_quarter_mask_;
        SpriteListFixture::TearDown();
    }

    // A 128 x 128 level: the bottom tile row is solid ground (event 5 under
    // its last tile), and the last tile of the row above is a wall. Tile 1 is
    // solid everywhere; its mirrored form only in its left half.
    void BuildLevel() {
        // Three groups of four tiles: empty, wall in the last tile, and ground with a mirrored
        // last tile. The layer is four tiles wide, so one group makes a whole row and each row
        // pointer needs just one map entry. Rows 2 and 3 use groups 1 and 2, which puts the wall
        // at x 96 to 127, y 64 to 95, and the ground from y 96 down.
        groups_ = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 | kMirroredTile};
        tile_groups = groups_.data();
        tile_groups_size = static_cast<uint32_t>(groups_.size() * 2);
        map_ = {0, 0, 1, 2};
        for (int r = 0; r < 4; ++r) row_pointers_[r] = &map_[r];
        layer_rows[kMainLayer] = row_pointers_;
        level_info.layer_width[kMainLayer].set(4);
        level_info.layer_height[kMainLayer].set(4);
        for (uint32_t& m : solid_mask_) m = 0xFFFFFFFFu;
        // One word per pixel row, with the lowest bit for the leftmost column, so 0x0000FFFF is
        // solid in columns 0 to 15 and clear in 16 to 31.
        for (uint32_t& m : left_half_mask_) m = 0x0000FFFFu;
        tile_masks[1] = solid_mask_;
        tile_masks[1 + kMirroredTile] = left_half_mask_;
        memset(events_, 0, sizeof events_);
        events_[3][3] = 5;
        for (int r = 0; r < 4; ++r) event_rows_[r] = events_[r];
        event_map = EventMapStorage{event_rows_, 4, 4};
    }

    // The next draws of the game's generator give these values, in order
    // (up to eleven; the generator reads them back before overwriting them).
    static void QueueDraws(std::initializer_list<uint32_t> values) {
        // Zeroing the table first makes a draw beyond the queued values read 0, which many tests
        // rely on when they queue fewer values than the code takes. Eleven values of four bytes
        // fill bytes 0 to 43, just up to the starting index of 44.
        memset(random_table, 0, sizeof random_table);
        random_index = 44;
        uint32_t at = 0;
        for (uint32_t v : values) {
            memcpy(random_table + at, &v, 4);
            at += 4;
        }
    }
    // A draw moves the index on by four, so after three draws it is 56 and (56 - 44) / 4 gives 3.
    // The result has meaning only after QueueDraws, which sets the index to 44.
    static uint32_t DrawsUsed() { return (random_index - 44) / 4; }

    // Type 0 marks a free record, so it is left out whatever is asked for. The default of -1
    // counts live records of every type.
    static int Count(int type = -1) {
        int n = 0;
        for (const Particle& p : particles) n += p.type != 0 && (type < 0 || p.type == type);
        return n;
    }

    // A record written straight into the pool (seen once, as if just spawned).
    static Particle& Put(int i, uint8_t type, int32_t x, int32_t y, int32_t dx = 0, int32_t dy = 0) {
        // Bypasses the pool's search, so particle_search_start stays as it was and a record
        // already at this index is overwritten. The reference points into the global pool: it
        // stays valid over ticks, and a test sees the particle die when its type becomes 0.
        Particle& p = particles[i];
        p = Particle{};
        p.type = type;
        p.x = x;
        p.y = y;
        p.dx = dx;
        p.dy = dy;
        p.seen = 1;
        return p;
    }

    // Storage behind the global pointers set in BuildLevel. The vectors must not grow or be
    // reassigned after that, since tile_groups and the row pointers hold addresses inside them.
    std::vector<uint16_t> groups_, map_;
    uint16_t* row_pointers_[4];
    uint32_t solid_mask_[32], left_half_mask_[32];
    uint32_t events_[4][4];
    uint32_t* event_rows_[4];
    // Frame numbers for the font and snow animations, filled by the tests that need them. The font
    // indexes it by character code minus 32, the snow by flake variant.
    uint16_t glyphs_[96] = {};

private:
    LevelState saved_level_state_;
    std::unique_ptr<LevelInfo> saved_level_info_;
    uint16_t** saved_rows_ = nullptr;
    uint16_t* saved_groups_ = nullptr;
    uint32_t saved_groups_size_ = 0;
    const uint32_t* saved_mask_ = nullptr;
    const uint32_t* saved_mirrored_mask_ = nullptr;
    EventMapStorage saved_event_map_{};
    // The memcpy calls in SetUp and TearDown take their length from the saved arrays, so the sizes
    // declared here decide how much of each table is preserved.
    uint8_t saved_random_[260];
    uint32_t saved_random_index_ = 0;
    int32_t saved_ticks_ = 0;
    PixelFormat16 saved_format_{};
    uint16_t saved_palette16_[256];
    uint32_t saved_half_[256], saved_word_[256];
    uint32_t saved_half_mask_ = 0, saved_quarter_mask_ = 0;
};

// --- The pool -------------------------------------------------------------------------------

TEST_F(ParticlesTest, AFullPoolDropsTheSpawnAndTheNextSearchStartsAtZero) {
    // Fills records 0 upwards in order, which leaves the search start one past the end. The next
    // spawn then finds nothing, puts the start back to 0 and gives up before it takes a random
    // draw.
    for (int i = 0; i < kParticleCount; ++i) AddParticle(0, 0, 8);
    EXPECT_EQ(Count(), kParticleCount);
    EXPECT_EQ(particle_search_start, kParticleCount);
    QueueDraws({});
    SpawnSparkParticle(0, 0, 1);
    EXPECT_EQ(Count(kParticleSpark), 0);
    EXPECT_EQ(particle_search_start, 0);
    EXPECT_EQ(DrawsUsed(), 0u);

    // Records 300 and 700 were not drawn in the last frame: they are freed and
    // the search comes back down to the lower one.
    for (Particle& p : particles) p.seen = 1;
    particles[300].seen = particles[700].seen = 0;
    particle_search_start = 900;
    // Stands for a frame having been drawn since the last tick. Without it the two unseen records
    // would be kept and the search start would stay at 900.
    particles_drawn = 1;
    UpdateParticles();
    EXPECT_EQ(Count(), kParticleCount - 2);
    EXPECT_EQ(particle_search_start, 300);
    AddParticle(Px(1), Px(2), kParticleSpark);
    // The first spawn takes 300 and the search goes on from 301, past the occupied records, to the
    // next free one at 700. It ends one beyond the record it took.
    AddParticle(Px(3), Px(4), kParticleSpark);
    EXPECT_EQ(particles[300].type, kParticleSpark);
    EXPECT_EQ(particles[700].type, kParticleSpark);
    EXPECT_EQ(particles[700].x, Px(3));
    EXPECT_EQ(particle_search_start, 701);
}

TEST_F(ParticlesTest, AParticleNoViewDrewDiesAtTheNextTickButOneSpawnedAfterTheDrawSurvives) {
    TestFrame frame(100, 80, 8);
    frame.Install();
    AddView(0);
    AddParticle(Px(50), Px(40), 8);   // in the view
    AddParticle(Px(500), Px(40), 8);  // beside it
    // The tick also sets seen back to 0 in the records it keeps. From here on a particle has to be
    // shown by a view, which adds one to seen, to outlive the first tick after a drawn frame.
    UpdateParticles();                 // no frame drawn yet: both stay
    EXPECT_EQ(Count(), 2);

    DrawParticles(0);
    EXPECT_EQ(particles_drawn, 1);
    EXPECT_EQ(particles[0].seen, 1);
    EXPECT_EQ(particles[1].seen, 0);
    AddParticle(Px(500), Px(40), 8);  // off screen, but born after the draw
    // Record 1 still has seen at 0 and is freed, though a frame was drawn. Record 2 was spawned
    // with seen at 1, which carries it over this one tick. The tick then resets particles_drawn,
    // so the next one has no frame to judge by.
    UpdateParticles();
    EXPECT_EQ(particles[0].type, 8);
    EXPECT_EQ(particles[1].type, 0);
    EXPECT_EQ(particles[2].type, 8);
    EXPECT_EQ(particles_drawn, 0);
    // Ticks without a drawn frame between them free nothing.
    UpdateParticles();
    EXPECT_EQ(Count(), 2);
}

TEST_F(ParticlesTest, ClearingEmptiesTheWholePool) {
    for (int i = 0; i < 10; ++i) SpawnSnowflakeParticle(Px(i), 0);
    // Set directly in the last record, far beyond the ten snowflakes, so that a clear which
    // stopped at the last spawned particle would be caught.
    particles[kParticleCount - 1].type = 64;
    ClearParticles();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(particle_search_start, 0);
    const Particle zero{};
    EXPECT_EQ(memcmp(&particles[0], &zero, sizeof zero), 0);
}

// --- Spawning -------------------------------------------------------------------------------

TEST_F(ParticlesTest, SpawnersTakeTheirSpeedsFromTheDrawsInOrder) {
    struct Case {
        const char* name;
        void (*spawn)();
        std::initializer_list<uint32_t> draws;
        uint8_t type, colour;
        int32_t dx, dy;
        uint32_t used;
    };
    // Shows which draw feeds which speed and which bits count. For the spark to the right, the
    // first draw 0x12345 keeps 0x2345 and gives dy = 8192 - 0x2345. The second, 0x4321, keeps
    // 0x0321, gets 0x8000 added and is doubled, so dx = 0x10642. The snowflake's third draw, 0x0E,
    // leaves 6 as its variant.
    const Case cases[] = {
        {"spark right", [] { SpawnSparkParticle(Px(5), Px(6), 1); }, {0x12345, 0x4321}, 5, 40,
         (0x0321 | 0x8000) * 2, 8192 - 0x2345, 2},
        {"spark left", [] { SpawnSparkParticle(Px(5), Px(6), -1); }, {0x7FFF, 0x3FFF}, 5, 40, -0x17FFE, 8192 - 0x7FFF,
         2},
        {"spark with speed", [] { SpawnSparkParticleWithVelocity(Px(5), Px(6), -77, 99); }, {}, 5, 40, -77, 99, 0},
        {"drip", [] { AddParticle(Px(5), Px(6), kParticleDrip); }, {0x18001}, 4, 32, 0, -0x0001, 1},
        {"smoke", [] { AddParticle(Px(5), Px(6), kParticleTranslucentDot); }, {}, 3, 71, 0, 0, 0},
        {"snowflake", [] { SpawnSnowflakeParticle(Px(5), Px(6)); }, {0x4005, 0x100, 0x0E}, 7, 6, -0x8005,
         0x100 * 4, 3},
        {"score", [] { SpawnScoreParticle(Px(5), Px(6), 250); }, {0x4007, 0x8009}, 6, '2', -0x8007, -0x10009, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearParticles();
        QueueDraws(c.draws);
        c.spawn();
        const Particle& p = particles[0];
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.x, Px(5));
        EXPECT_EQ(p.y, Px(6));
        EXPECT_EQ(p.dx, c.dx);
        EXPECT_EQ(p.dy, c.dy);
        EXPECT_EQ(p.data[0], c.colour);
        EXPECT_EQ(p.seen, 1);
        EXPECT_EQ(DrawsUsed(), c.used);
    }
    // The snowflake's counters: no melting, 35 ticks before it can land.
    EXPECT_EQ(particles[0].type, kParticleText);
    // Record 0 still holds the score, the last case of the table. It has to go first so that the
    // snowflake lands in record 0 again. No known draws are queued here, so its variant is checked
    // only for its range.
    ClearParticles();
    SpawnSnowflakeParticle(0, 0);
    EXPECT_EQ(particles[0].data[1], 0);
    EXPECT_EQ(particles[0].data[2], 35);
    EXPECT_LT(particles[0].data[0], 8);
    // A direction of 0 spawns no spark: the count stays at the one snowflake.
    SpawnSparkParticle(0, 0, 0);
    EXPECT_EQ(Count(), 1);
}

TEST_F(ParticlesTest, AddParticleKeepsWhatTheReusedRecordHeld) {
    Particle& old = Put(0, kParticleSpark, 0, 0, 123, 456);
    old.size = 2;
    old.data[0] = 44;
    // Freed by its type alone, with the other fields left as they were. AddParticle sets type and
    // position for a dot and leaves speed, size and data, so whoever spawns one must fill those in
    // or inherit the old values.
    old.type = 0;
    AddParticle(Px(7), Px(8), kParticleDot);
    EXPECT_EQ(particles[0].type, kParticleDot);
    EXPECT_EQ(particles[0].x, Px(7));
    EXPECT_EQ(particles[0].dx, 123);
    EXPECT_EQ(particles[0].dy, 456);
    EXPECT_EQ(particles[0].size, 2);
    EXPECT_EQ(particles[0].data[0], 44);
}

TEST_F(ParticlesTest, ScoresAreDecimalTextOfAtMostEightDigits) {
    struct Case {
        uint32_t points;
        const char* text;
    };
    // Scores above 99999999 are cut to it, which keeps the text at eight digits and a NUL, nine
    // bytes in all. The largest uint32_t value checks that the comparison is unsigned: taken as
    // signed it would be -1 and slip under the limit.
    for (const Case c : {Case{0, "0"}, Case{100, "100"}, Case{99999999, "99999999"}, Case{100000000, "99999999"},
                         Case{0xFFFFFFFFu, "99999999"}}) {
        ClearParticles();
        // Non-zero filler, so a missing terminator would show as extra characters behind the
        // digits.
        memset(particles[0].data, 'x', sizeof particles[0].data);
        SpawnScoreParticle(0, 0, c.points);
        EXPECT_STREQ(reinterpret_cast<const char*>(particles[0].data), c.text) << c.points;
    }
}

TEST_F(ParticlesTest, TileFragmentsAreTheFourQuartersOfTheTile) {
    // The draws are used quarter by quarter: one each for the two upper quarters, then dx and dy
    // for each lower one. Each is doubled, and the left quarters are negated: 0x30 becomes dx =
    // -0x60 and 0x40 becomes dy = 0x80 for quarter 2. Tile column 3, row 2 starts at pixel (96,
    // 64), and the quarters are 16 pixels apart.
    QueueDraws({0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    SpawnTileFragments(3, 2, 0x405, 0);
    ASSERT_EQ(Count(kParticleTileFragment), 4);
    struct Expect {
        int32_t x, y, dx, dy;
    };
    // Left quarters fly left, right ones right; only the lower ones get a downward speed.
    const Expect e[4] = {{96, 64, -0x20, 0}, {112, 64, 0x40, 0}, {96, 80, -0x60, 0x80}, {112, 80, 0xA0, 0xC0}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(particles[q].x, Px(e[q].x));
        EXPECT_EQ(particles[q].y, Px(e[q].y));
        EXPECT_EQ(particles[q].dx, e[q].dx);
        EXPECT_EQ(particles[q].dy, e[q].dy);
        EXPECT_EQ(particles[q].parameter, 0x405);
        EXPECT_EQ(particles[q].data[0], q);
    }
    EXPECT_EQ(DrawsUsed(), 6u);

    ClearParticles();
    // The slow kind keeps the low 13 bits of a dx draw and neither doubles nor negates it, so
    // 0xFFFF gives 0x1FFF and 0x2001 gives 1, to the right for left quarters as well. The downward
    // speed is still doubled: 0x7FFF gives 0xFFFE.
    QueueDraws({0xFFFF, 0x2001, 0x3FFF, 0x7FFF, 0x1, 0x2});
    SpawnTileFragments(0, 0, 9, 1);
    ASSERT_EQ(Count(kParticleTileFragmentSlow), 4);
    EXPECT_EQ(particles[0].dx, 0x1FFF);
    EXPECT_EQ(particles[1].dx, 0x0001);
    EXPECT_EQ(particles[2].dx, 0x1FFF);
    EXPECT_EQ(particles[2].dy, 0xFFFE);
    EXPECT_EQ(particles[3].dx, 0x0001);

    ClearParticles();
    QueueDraws({});
    SpawnTileFragments(0, 0, 9, 2);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(DrawsUsed(), 0u);

    // Two free records: two quarters, and the rest is dropped.
    for (int i = 0; i < kParticleCount - 2; ++i) AddParticle(0, 0, 8);
    SpawnTileFragments(0, 0, 9, 0);
    EXPECT_EQ(Count(kParticleTileFragment), 2);
    EXPECT_EQ(particle_search_start, 0);
}

// --- Moving ---------------------------------------------------------------------------------

TEST_F(ParticlesTest, GravityIsWeakerUnderWater) {
    struct Case {
        uint8_t type;
        int32_t y, dy;      // start (y in 16.16)
        int32_t water;      // surface in pixels
        int32_t gained;     // dy after one tick minus dy before
    };
    // y grows downwards, so a surface at 200 leaves a particle at 20 in the air and one at 10 puts
    // it under water. In the crossing cases the particle goes from 29.5 to beyond 30 in this tick.
    // A pixel block then gets its water rate, kG / 8, while a dot gets its air rate, which happens
    // to be kG / 8 too; the dot's water rate is kG / 32.
    const Case cases[] = {
        {kParticlePixels, Px(20), 0, 200, kG / 2},
        {kParticlePixels, Px(20), 0, 10, kG / 8},
        // Pixel blocks and fragments test the water at their new y.
        {kParticlePixels, Px(29) + kPx / 2, kPx, 30, kG / 8},
        {kParticleTileFragment, Px(29) + kPx / 2, kPx, 30, kG / 8},
        {kParticleTileFragment, Px(20), 0, 200, kG / 2},
        // The others at the y they start the tick with.
        {kParticleDot, Px(29) + kPx / 2, kPx, 30, kG / 8},
        {kParticleDot, Px(20), 0, 10, kG / 32},
        {kParticleDrip, Px(20), 0, 200, kG / 4},
        {kParticleDrip, Px(20), 0, 10, kG / 16},
        {kParticleSpark, Px(20), 0, 200, kG / 8},
        {kParticleSpark, Px(20), 0, 10, kG / 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " water " << c.water);
        ClearParticles();
        level_state.water_level = Px(c.water);
        Particle& p = Put(0, c.type, Px(20), c.y, 0, c.dy);
        // 33 is below the value at which any of these kinds burns out, and draws of 1 cause no
        // ageing, so no particle dies before its speed is compared.
        p.data[0] = 33;
        QueueDraws({1, 1, 1});
        UpdateParticles();
        ASSERT_EQ(p.type, c.type);
        EXPECT_EQ(p.dy - c.dy, c.gained);
    }
}

TEST_F(ParticlesTest, PixelBlocksSlowDownSidewaysAndBounceOffWalls) {
    // The slowdown of 256 comes before the sideways move, so the first step is already 0x2F00 and
    // not 0x3000.
    Particle& p = Put(0, kParticlePixels, Px(20), Px(10), 0x3000, 0);
    for (int t = 0; t < 3; ++t) UpdateParticles();
    EXPECT_EQ(p.dx, 0x3000 - 3 * 256);
    EXPECT_EQ(p.x, Px(20) + 0x2F00 + 0x2E00 + 0x2D00);
    EXPECT_EQ(p.dy, 3 * (kG / 2));

    // Less speed than one slowdown step takes away: it stops at 0 and does not turn round.
    Particle& slow = Put(1, kParticlePixels, Px(20), Px(10), -200, 0);
    UpdateParticles();
    EXPECT_EQ(slow.dx, 0);
    EXPECT_EQ(slow.x, Px(20));

    // The wall starts at pixel 96 of row 70: the block stays and turns round, slower.
    Particle& wall = Put(2, kParticlePixels, Px(95) + 0xE000, Px(70), 0x10100, 0);
    UpdateParticles();
    EXPECT_EQ(wall.x, Px(95) + 0xE000);
    EXPECT_EQ(wall.dx, 0x10000 * -7 / 8);
}

TEST_F(ParticlesTest, PixelBlocksBounceOffTheGroundUntilTheyAreTooSlow) {
    // The ground starts at pixel row 96; the bounce halves the speed gained.
    struct Case {
        int32_t dy;
        bool kept;
        int32_t y_after, dy_after;
    };
    // Starting 0x100 above the ground, the block first moves by its old speed, then gains 0x4000,
    // is halved and reversed, and moves again. With 0x20000 this gives -(0x24000 / 2) = -0x12000,
    // and y changes by both steps. A rebound of 0x4000 is still kept, 0x3FFF is not. The 0x0200 of
    // the last case is just enough to enter the ground.
    const Case cases[] = {
        {0x20000, true, Px(95) + 0xFF00 + 0x20000 - 0x12000, -0x12000},
        {0x4000, true, Px(95) + 0xFF00 + 0x4000 - 0x4000, -0x4000},
        {0x3FFE, false, 0, 0},  // dy / 2 = 0x3FFF: it settles
        {0x0200, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        ClearParticles();
        Particle& p = Put(0, kParticlePixels, Px(20), Px(95) + 0xFF00, 0, c.dy);
        UpdateParticles();
        EXPECT_EQ(p.type != 0, c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(p.y, c.y_after);
        EXPECT_EQ(p.dy, c.dy_after);
    }
    // Outside the level counts as solid.
    Particle& p = Put(0, kParticlePixels, Px(-1), Px(10), 0, 0x20000);
    UpdateParticles();
    EXPECT_EQ(p.dy, -(0x20000 + kG / 2) / 2);
}

TEST_F(ParticlesTest, DotsFallAgeSmokeAndRestOnTheGround) {
    Particle& p = Put(0, kParticleDot, Px(20), Px(10), 0, 0);
    p.data[0] = 40;
    QueueDraws({1});  // no ageing
    UpdateParticles();
    EXPECT_EQ(p.data[0], 40);
    EXPECT_EQ(p.dy, kG / 8);
    EXPECT_EQ(p.y, Px(10) + kG / 8);
    EXPECT_EQ(p.x, Px(20));
    EXPECT_EQ(Count(), 1);

    // The first draw decides the ageing, the second the smoke: 8 and 16 bring about both, and the
    // 1 queued before brought neither.
    QueueDraws({8, 16});  // ages, and a puff of smoke one pixel above
    UpdateParticles();
    EXPECT_EQ(p.data[0], 41);
    ASSERT_EQ(particles[1].type, kParticleTranslucentDot);
    EXPECT_EQ(particles[1].x, p.x);
    // Measured from the height at the start of the tick, not from where the dot has now fallen to.
    // The smoke's own first tick does not shift it, because its draws of 0 give no rise and no
    // sway.
    EXPECT_EQ(particles[1].y, Px(10) + kG / 8 - kPx);
    // Updated in the same pass, after its parent: the exhausted draws read 0, so it fades a step.
    EXPECT_EQ(particles[1].data[0], 70);
    EXPECT_EQ(particles[1].seen, 0);

    // Landing: back to where it was, bouncing up with half the speed.
    ClearParticles();
    // Unlike pixel blocks, a dot takes on gravity before it moves. Its speed becomes 0x11000,
    // which would carry it from 95.5 to about 96.56, inside the ground. So y is put back and the
    // new speed is -0x8800.
    Particle& d = Put(0, kParticleDot, Px(20), Px(95) + kPx / 2, 0, 0x10000);
    d.data[0] = 40;
    QueueDraws({1});
    UpdateParticles();
    EXPECT_EQ(d.y, Px(95) + kPx / 2);
    EXPECT_EQ(d.dy, -(0x10000 + kG / 8) / 2);

    // Past age 47 it is gone.
    d.data[0] = 47;
    QueueDraws({0, 1});
    UpdateParticles();
    EXPECT_EQ(d.type, 0);
}

TEST_F(ParticlesTest, SmokeRisesSwaysAndFades) {
    Particle& p = Put(0, kParticleTranslucentDot, Px(40), Px(40));
    p.data[0] = 71;
    // Draws in order: rise, sway, fade. The rise takes the low 16 bits doubled, so 0x11234 lifts
    // the smoke by 0x2468. The sway is an index into the sine table, where 768 cancels the shift
    // made by 256. A third draw of 16 fades it by one step, 1 does not.
    QueueDraws({0x11234, 256, 16});
    UpdateParticles();
    EXPECT_EQ(p.y, Px(40) - 0x1234 * 2);
    EXPECT_EQ(p.x, Px(40) + sine_table[256]);
    EXPECT_EQ(p.data[0], 70);
    EXPECT_EQ(DrawsUsed(), 3u);
    QueueDraws({0, 768, 1});
    UpdateParticles();
    EXPECT_EQ(p.x, Px(40));
    EXPECT_EQ(p.data[0], 70);
    // 64 is the last value smoke lives with. The next fade step frees the record, so live smoke
    // stays within 64 to 71.
    p.data[0] = 64;
    QueueDraws({0, 0, 0});
    UpdateParticles();
    EXPECT_EQ(p.type, 0);
}

TEST_F(ParticlesTest, DripsAndSparksFallAndBurnOut) {
    Particle& drip = Put(0, kParticleDrip, Px(40), Px(40), 0x100, -0x1000);
    drip.data[0] = 32;
    QueueDraws({8});
    UpdateParticles();
    EXPECT_EQ(drip.data[0], 33);
    EXPECT_EQ(drip.dy, -0x1000 + kG / 4);
    EXPECT_EQ(drip.y, Px(40) - 0x1000 + kG / 4);
    EXPECT_EQ(drip.x, Px(40));  // no sideways motion
    // 39 is the last value of a drip. A tick without ageing leaves it alive, and the next step to
    // 40 frees it.
    drip.data[0] = 39;
    QueueDraws({1});
    UpdateParticles();
    EXPECT_EQ(drip.type, kParticleDrip);
    QueueDraws({0});
    UpdateParticles();
    EXPECT_EQ(drip.type, 0);

    // Record 0 has to be dead by now. Records are updated in order, so a live drip there would
    // take the queued draw before the spark could.
    Particle& spark = Put(1, kParticleSpark, Px(40), Px(40), 0x18000, 0);
    spark.data[0] = 40;
    QueueDraws({4});
    UpdateParticles();
    EXPECT_EQ(spark.data[0], 41);
    EXPECT_EQ(spark.x, Px(40) + 0x18000);
    EXPECT_EQ(spark.y, Px(40) + kG / 8);
    // Sparks fly through walls.
    spark.x = Px(100);
    spark.y = Px(70);
    QueueDraws({1});
    UpdateParticles();
    EXPECT_EQ(spark.x, Px(100) + 0x18000);
    spark.data[0] = 45;
    QueueDraws({4});
    UpdateParticles();
    EXPECT_EQ(spark.type, 0);
}

TEST_F(ParticlesTest, ScoresSpeedUpAsTheyGo) {
    // The move comes first, then each speed grows by a sixteenth of itself: -0x8000 becomes
    // -0x8800, and that becomes -0x9080. The two moves therefore add up to -0x8000 and -0x8800.
    Particle& p = Put(0, kParticleText, Px(40), Px(40), -0x8000, -0x10000);
    UpdateParticles();
    UpdateParticles();
    EXPECT_EQ(p.x, Px(40) - 0x8000 - 0x8800);
    EXPECT_EQ(p.y, Px(40) - 0x10000 - 0x11000);
    EXPECT_EQ(p.dx, -0x8800 - 0x880);
    EXPECT_EQ(p.dy, -0x11000 - 0x1100);
}

TEST_F(ParticlesTest, SnowflakesDriftLandAfterTheirFallTimeAndMelt) {
    game_ticks = 3;
    // Record 1 and not 0, because the index is part of the sway: 64 entries of the sine table per
    // record keep neighbours out of step. The position moves by the old speed before the draws
    // change it. 0x3FF less 511 adds 512 to dx, and 0x10 is added to dy.
    Particle& p = Put(1, kParticleSnowflake, Px(20), Px(93), 0x100, 0x10000);
    p.data[0] = 2;
    p.data[2] = 1;
    // Record 1 sways by sine_table[64 + game_ticks] / 128; 511 is no wander.
    QueueDraws({0x3FF, 0x10});
    UpdateParticles();
    EXPECT_EQ(p.x, Px(20) + 0x100);
    EXPECT_EQ(p.y, Px(94));
    EXPECT_EQ(p.dx, 0x100 + 512 + sine_table[67] / 128);
    EXPECT_EQ(p.dy, 0x10010);
    EXPECT_EQ(p.data[2], 0);
    // Inside the ground, but still falling for one more tick.
    p.y = Px(96);
    p.dy = 0;
    p.dx = 0;
    p.data[2] = 1;
    // This draw cancels the sway exactly, and the second adds nothing, so the flake has no speed
    // left and is still inside the ground at the next tick, when its fall time has run out.
    QueueDraws({static_cast<uint32_t>(511 - sine_table[67] / 128), 0});
    UpdateParticles();
    EXPECT_EQ(p.data[1], 0);
    EXPECT_EQ(p.data[2], 0);
    QueueDraws({0, 0});
    UpdateParticles();
    EXPECT_EQ(p.data[1], 1);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.dy, 0);
    const int32_t landed_x = p.x, landed_y = p.y;

    // Melting: a variant step every 8 counts up to 7, gone after 70 counts.
    QueueDraws({});
    std::vector<int> variants;
    int ticks = 0;
    // Landing set the melt count to 1, so entry i of the list belongs to count i + 2. The 70th
    // tick takes the count past 70 and frees the flake without adding an entry, which leaves 69.
    // The limit of 100 ends the loop if the flake never dies.
    while (p.type != 0 && ticks < 100) {
        UpdateParticles();
        ++ticks;
        if (p.type) variants.push_back(p.data[0]);
    }
    EXPECT_EQ(DrawsUsed(), 0u);
    EXPECT_EQ(ticks, 70);
    EXPECT_EQ(p.x, landed_x);
    EXPECT_EQ(p.y, landed_y);
    ASSERT_EQ(variants.size(), 69u);
    EXPECT_EQ(variants[5], 2);   // melt count 7
    EXPECT_EQ(variants[6], 3);   // 8
    EXPECT_EQ(variants[14], 4);  // 16
    EXPECT_EQ(variants[30], 6);  // 32
    EXPECT_EQ(variants[38], 7);  // 40
    EXPECT_EQ(variants.back(), 7);
}

TEST_F(ParticlesTest, TileFragmentsFlyThroughEverything) {
    Particle& p = Put(0, kParticleTileFragment, Px(90), Px(90), 0x20000, 0x10000);
    for (int t = 0; t < 3; ++t) UpdateParticles();
    EXPECT_EQ(p.x, Px(96));
    // Fragments move before they gain speed, so the three ticks add 0, 1 and 2 shares of kG / 2 to
    // the fall, three in all. Gravity first would give six.
    EXPECT_EQ(p.y, Px(93) + 3 * (kG / 2));
    EXPECT_EQ(p.dy, 0x10000 + 3 * (kG / 2));
    // A type with no motion of its own: the tick leaves it in place in spite of its speed.
    Put(1, 40, Px(1), Px(1), 5, 5);
    UpdateParticles();
    EXPECT_EQ(particles[1].x, Px(1));
}

// --- Drawing --------------------------------------------------------------------------------

TEST_F(ParticlesTest, EachKindIsDrawnWithinItsOwnMargins) {
    struct Case {
        uint8_t type;
        int32_t x, y;  // 16.16 relative to the camera
        bool drawn;
    };
    // For the 100 x 80 view, kind 8 has to lie within x 0 to 95 and y 0 to 76, so something a few
    // pixels wide fits without clipping. Text may start up to 64 pixels to the left and has no
    // lower limit here. Fragments reach furthest out. Sparks are not tested against the view as a
    // whole.
    const Case cases[] = {
        {8, 0, 0, true},
        {8, -kPx / 2, 0, true},  // truncated towards zero: pixel 0
        {8, -kPx, 0, false},
        {8, Px(95), Px(76), true},
        {8, Px(96), 0, false},
        {8, 0, Px(77), false},
        {kParticleText, Px(-64), 0, true},
        {kParticleText, Px(-65), 0, false},
        {kParticleText, Px(100), Px(500), true},
        {kParticleText, Px(101), 0, false},
        {kParticleText, 0, -kPx, false},
        {kParticleTileFragment, Px(-64), Px(-128), true},
        {kParticleTileFragment, Px(-65), 0, false},
        {kParticleTileFragment, Px(147), Px(127), true},
        {kParticleTileFragment, Px(148), 0, false},
        {kParticleTileFragment, 0, Px(128), false},
        {kParticleSpark, Px(5000), Px(-5000), true},
    };
    TestFrame frame(100, 80, 8);
    frame.Install();
    AddView(0, 1000, 2000);
    AddView(1, 1000, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " at " << c.x << ", " << c.y);
        ClearParticles();
        Put(0, c.type, Px(1000) + c.x, Px(2000) + c.y);
        DrawParticles(0);
        DrawParticles(1);
        // Put starts the count at 1 and each view that draws the particle adds one, so two views
        // make 3. A particle left out of both stays at 1.
        EXPECT_EQ(particles[0].seen, c.drawn ? 3 : 1);
    }
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(ParticlesTest, PixelBlocksDrawTheirColoursButNotTheZeros) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        TestFrame frame(40, 20, bits);
        frame.Install();
        AddView(0, 100, 0);
        const uint32_t background = bits == 8 ? 0xEEu : 0xEEEEu;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) frame.Set(x, y, background);
        ClearParticles();
        // Colours are stored row by row at the block's own width: width 2 reads the first four
        // entries as 0, 2 over 0, 4, width 3 reads all nine. The zeros lie both in front and
        // inside, to tell the leading colour, which is drawn even as 0, from later ones, which are
        // skipped.
        const uint8_t colours[9] = {0, 2, 0, 4, 5, 0, 7, 8, 9};
        for (int size = 0; size < 4; ++size) {
            Particle& p = Put(size, kParticlePixels, Px(102 + 10 * size), Px(5));
            p.size = static_cast<uint8_t>(size);
            memcpy(p.data, colours, 9);
        }
        DrawParticles(0);
        auto colour = [&](uint8_t c) { return bits == 8 ? uint32_t{c} : uint32_t{palette16[c]}; };
        for (int size = 0; size < 4; ++size) {
            // Sizes 2 and 3 both give a 3 x 3 block.
            const int side = size == 0 ? 1 : size == 1 ? 2 : 3;
            for (int r = 0; r < 4; ++r)
                for (int c = -1; c < 4; ++c) {
                    SCOPED_TRACE(testing::Message() << "size " << size << " at " << c << ", " << r);
                    const bool inside = r < side && c >= 0 && c < side;
                    const int k = r * side + c;
                    // The first colour is drawn even when it is 0.
                    const uint32_t want = inside && (k == 0 || colours[k]) ? colour(colours[k]) : background;
                    EXPECT_EQ(frame.Get(2 + 10 * size + c, 5 + r), want);
                }
        }
        EXPECT_EQ(frame.GuardDamage(), "");
    }
}

TEST_F(ParticlesTest, SolidDotsTakeTheirShapeFromTheSize) {
    struct Case {
        uint8_t size;
        std::set<std::pair<int, int>> pixels;
    };
    // Size 6 gives the 2 x 2 square, in line with its low two bits, 6 & 3 = 2, choosing the shape.
    // Size 3 is a blob of 3, 5 and 3 pixels whose middle row starts one pixel left of the dot.
    const Case cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 0}, {1, 0}}},
        {6, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {3, {{0, 0}, {1, 0}, {2, 0}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}}},
    };
    for (int bits : {8, 16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " bits, size " << int(c.size));
            TestFrame frame(20, 10, bits);
            frame.Install();
            AddView(0);
            ClearParticles();
            Particle& p = Put(0, kParticleDot, Px(5), Px(3));
            p.size = c.size;
            p.data[0] = 44;
            DrawParticles(0);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) {
                    const bool in = c.pixels.count({x - 5, y - 3}) != 0;
                    ASSERT_EQ(frame.Get(x, y), in ? (bits == 8 ? 44u : palette16[44]) : 0u) << x << ", " << y;
                }
        }
    }
    // The blob's middle row starts left of the dot: at the view's edge that pixel is left out.
    TestFrame frame(20, 10, 8);
    frame.Install();
    // At x = 0 the blob's middle row would start at -1. In a view 20 pixels wide that is the last
    // pixel of the row above, (19, 2), which is why that pixel is checked as well.
    DrawSolidDot(0, 2, 3, 9);
    EXPECT_EQ(frame.Get(0, 3), 9u);
    EXPECT_EQ(frame.Get(19, 2), 0u);
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(ParticlesTest, TranslucentDotsBlendAndShrinkAsTheyFade) {
    for (int bits : {8, 16}) {
        for (uint8_t colour : {71, 70, 69, 68}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, colour " << int(colour));
            TestFrame frame(20, 10, bits);
            frame.Install();
            AddView(0);
            const uint32_t background = bits == 8 ? 5u : 0x1234u;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) frame.Set(x, y, background);
            ClearParticles();
            Particle& p = Put(0, kParticleTranslucentDot, Px(5), Px(3));
            p.size = 0;  // ignored: the colour picks the shape
            p.data[0] = colour;
            DrawParticles(0);
            const uint32_t blended = bits == 8 ? blend_table[colour][5]
                                               : palette16_half[blend_table[colour][46]] + ((0x1234u >> 1) & 0x7BEF);
            // Indexed by the low two bits of the colour, so smoke shrinks as it fades: 71 covers
            // 11 pixels, 70 four, 69 two and 68 one.
            const int expected_count[4] = {1, 2, 4, 11};
            int count = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) {
                    const uint32_t v = frame.Get(x, y);
                    // Pixels are told apart only by their value, so the count holds as long as the
                    // blended colour differs from the background.
                    if (v == background) continue;
                    ++count;
                    EXPECT_EQ(v, blended);
                }
            EXPECT_EQ(count, expected_count[colour & 3]);
            EXPECT_EQ(frame.Get(5, 3), blended);
        }
    }
}

TEST_F(ParticlesTest, DripsColourTheirPixelAndARandomNeighbour) {
    struct Case {
        uint32_t r1, r2;
        int x2, y2;
    };
    for (int bits : {8, 16}) {
        // The first draw picks the column and the second the row. An odd first draw goes one pixel
        // right, an even one stays; an even second draw goes one pixel down, an odd one stays. So
        // 2 and 3 leave the second drop on the first.
        for (const Case c : {Case{0, 0, 5, 4}, Case{1, 0, 6, 4}, Case{1, 1, 6, 3}, Case{2, 3, 5, 3}}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, draws " << c.r1 << ", " << c.r2);
            TestFrame frame(20, 10, bits);
            frame.Install();
            AddView(0);
            const uint32_t background = bits == 8 ? 0u : 0x0842u;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) frame.Set(x, y, background);
            ClearParticles();
            Particle& p = Put(0, kParticleDrip, Px(5), Px(3));
            p.data[0] = 35;
            QueueDraws({c.r1, c.r2});
            DrawParticles(0);
            // Drawing a drip takes two random draws per view, so how often frames are drawn also
            // shifts the numbers later code gets.
            EXPECT_EQ(DrawsUsed(), 2u);
            // The 16-bit colour is half of what lies under it plus half of the drip's own, so a
            // second drop has to be worked out from the result of the first. In 8 bits the colour
            // simply replaces the pixel.
            auto drip = [&](uint32_t under) { return bits == 8 ? 35u : ((under >> 1) & 0x7BEF) + palette16_half[35]; };
            const bool same = c.x2 == 5 && c.y2 == 3;
            // In 16 bits a second drop on the same pixel darkens it again.
            EXPECT_EQ(frame.Get(5, 3), same ? drip(drip(background)) : drip(background));
            EXPECT_EQ(frame.Get(c.x2, c.y2), same ? drip(drip(background)) : drip(background));
            int changed = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) changed += frame.Get(x, y) != background;
            EXPECT_EQ(changed, same ? 1 : 2);
        }
    }
}

TEST_F(ParticlesTest, SparksLeaveAStreakBehindThem) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        TestFrame frame(40, 10, bits);
        frame.Install();
        AddView(0, 100, 100);
        const uint32_t background = bits == 8 ? 0u : 0xFFFFu;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) frame.Set(x, y, background);
        ClearParticles();
        // One pixel a tick to the right; another at the view's left edge.
        Put(0, kParticleSpark, Px(120), Px(105), kPx, 0).data[0] = 42;
        Put(1, kParticleSpark, Px(103), Px(102), kPx, 0).data[0] = 42;
        DrawParticles(0);
        uint32_t want = 42;
        if (bits == 16) {
            // Three quarters of each channel of the colour, a quarter of the background.
            const uint32_t c = palette16_word[42];
            // The channels are scaled one by one so that none borrows from its neighbour. Colour
            // 42 is 0x5AAD, with channels 11, 21 and 13, which become 8, 15 and 9, or 0x41E9. A
            // quarter of the white background adds 0x39E7, which makes 0x7BD0.
            const uint32_t r = ((c >> 11) & 31) * 3 / 4, g = ((c >> 5) & 63) * 3 / 4, b = (c & 31) * 3 / 4;
            want = (r << 11 | g << 5 | b) + ((0xFFFFu >> 2) & 0x39E7);
        }
        // Four dots, each two ticks of motion behind the one before: 20, 18, 16 and 14 at one
        // pixel per tick. For the spark at x = 3 the last two would fall at -1 and -3 and are left
        // out one by one, with the rest still drawn.
        std::set<std::pair<int, int>> lit = {{20, 5}, {18, 5}, {16, 5}, {14, 5}, {3, 2}, {1, 2}};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(frame.Get(x, y), lit.count({x, y}) ? want : background) << x << ", " << y;
        EXPECT_EQ(particles[1].seen, 2);
        EXPECT_EQ(frame.GuardDamage(), "");
    }
}

TEST_F(ParticlesTest, ScoresAreWrittenInTheSmallFont) {
    TestFrame frame(100, 80, 8);
    frame.Install();
    AddView(0);
    RecordBlitters();
    constexpr int kFontAnim = 21;
    // The small font is the second animation of set 45, so the set has to start one record before
    // kFontAnim.
    anim_set_first[45] = kFontAnim - 1;
    AddFrame(301, 5, 7, 0, 0, [](int, int) { return 1; });  // '1'
    AddFrame(302, 6, 7, 0, 0, [](int, int) { return 2; });  // '2'
    for (uint16_t& f : glyphs_) f = 0;
    glyphs_['1' - 32] = 301;
    glyphs_['2' - 32] = 302;
    anim_records[kFontAnim] = AnimRecord{64, 0, glyphs_};
    SpawnScoreParticle(Px(30), Px(40), 121);
    DrawParticles(0);
    ASSERT_EQ(blit_calls.size(), 3u);
    EXPECT_EQ(blit_calls[0].image, frame_table[301].image);
    EXPECT_EQ(blit_calls[1].image, frame_table[302].image);
    // Glyphs sit ten pixels above the text's y, one pixel apart.
    EXPECT_EQ(blit_calls[0].x, 30);
    EXPECT_EQ(blit_calls[0].y, 30);
    // Each advance is the width of the glyph just drawn plus one: 30 + 5 + 1 = 36 after the '1',
    // then 36 + 6 + 1 = 43 after the '2'.
    EXPECT_EQ(blit_calls[1].x, 36);
    EXPECT_EQ(blit_calls[2].x, 43);

    // A reused record without a NUL in its text stops at the ninth byte.
    blit_calls.clear();
    memset(particles[0].data, '1', sizeof particles[0].data);
    DrawParticles(0);
    EXPECT_EQ(blit_calls.size(), 9u);

    // Without the font set nothing is written, but the score still counts as seen.
    blit_calls.clear();
    anim_set_first[45] = 0;
    // With the set starting at 0 the font would be looked for in record 1. A usable font is put
    // there, so the empty result shows that a start of 0 is taken as no set and not as an index.
    anim_records[1] = anim_records[kFontAnim];
    DrawParticles(0);
    EXPECT_TRUE(blit_calls.empty());
    EXPECT_EQ(particles[0].seen, 4);
}

TEST_F(ParticlesTest, SnowflakesShowTheFrameOfTheirVariant) {
    TestFrame frame(100, 80, 8);
    frame.Install();
    AddView(0, 10, 10);
    RecordBlitters();
    constexpr int kSnowAnim = 40;
    // Here the set's first animation is used directly, without the step of one that the font
    // needs.
    anim_set_first[81] = kSnowAnim;
    for (int v = 0; v < 8; ++v) {
        AddFrame(400 + v, 3, 3, -1, -2, [](int, int) { return 15; });
        glyphs_[v] = static_cast<uint16_t>(400 + v);
    }
    anim_records[kSnowAnim] = AnimRecord{8, 0, glyphs_};
    Put(0, kParticleSnowflake, Px(30), Px(40)).data[0] = 5;
    // The animation has eight frames, so variant 9 is past its end. It is skipped, yet seen still
    // goes up and the flake is not freed for it.
    Put(1, kParticleSnowflake, Px(30), Px(40)).data[0] = 9;  // no such frame
    DrawParticles(0);
    ASSERT_EQ(blit_calls.size(), 1u);
    EXPECT_EQ(blit_calls[0].slot, kBlitPlain);
    EXPECT_EQ(blit_calls[0].image, frame_table[405].image);
    EXPECT_EQ(blit_calls[0].x, 20 - 1);
    EXPECT_EQ(blit_calls[0].y, 30 - 2);
    EXPECT_EQ(particles[1].seen, 2);

    // Without the snow set nothing is drawn, but the flake still counts as seen.
    blit_calls.clear();
    anim_set_first[81] = 0;
    DrawParticles(0);
    EXPECT_TRUE(blit_calls.empty());
    EXPECT_EQ(particles[0].seen, 3);
}

TEST_F(ParticlesTest, TileFragmentsShowTheirQuarterOfTheTile) {
    TestFrame frame(60, 40, 8);
    frame.Install();
    AddView(0, 200, 100);
    const uint8_t* saved_image = tile_images[5];
    const uint8_t saved_opaque = tileset.opaque[5];
    const int32_t saved_view[4] = {view_width, view_height, view_left, view_top};
    std::vector<uint8_t> image(kTileImageSize);
    // Every 2 x 2 block of the tile has its own value, so a quarter taken from the wrong place, or
    // drawn shifted, gives different pixels.
    for (int i = 0; i < 1024; ++i) image[i] = static_cast<uint8_t>(1 + (i % 32) / 2 + 16 * (i / 64));
    tile_images[5] = image.data();
    tileset.opaque[5] = 1;
    view_width = 60, view_height = 40, view_left = view_top = 0;
    // The lower right quarter, and the upper left one half outside the view.
    Put(0, kParticleTileFragment, Px(210), Px(104)).parameter = 5;
    particles[0].data[0] = 3;
    // Put leaves data[0] at 0, the upper left quarter. It starts at view position (-8, 30), so its
    // first eight columns are cut off at the left and its last six rows at the bottom.
    Put(1, kParticleTileFragmentSlow, Px(192), Px(130)).parameter = 5;
    DrawParticles(0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            uint32_t want = 0;
            // View pixel (10, 4) is the first of the lower right quarter: row 16, column 16 of the
            // tile, or byte 16 * 32 + 16 = 528.
            if (x >= 10 && x < 26 && y >= 4 && y < 20) want = image[(16 + y - 4) * 32 + 16 + x - 10];
            if (x < 8 && y >= 30) want = image[(y - 30) * 32 + x + 8];
            ASSERT_EQ(frame.Get(x, y), want) << x << ", " << y;
        }
    EXPECT_EQ(frame.GuardDamage(), "");
    tile_images[5] = saved_image;
    tileset.opaque[5] = saved_opaque;
    view_width = saved_view[0], view_height = saved_view[1], view_left = saved_view[2], view_top = saved_view[3];
}

TEST_F(ParticlesTest, TheSpriteListDrawsThemAfterTheMainLayer) {
    TestFrame frame(40, 20, 8);
    frame.Install();
    AddView(0);
    // Connects the particles to the sprite list. Without this call the list has no particle
    // drawing to run after the main layer, and the reset hook checked at the end is not set.
    InstallSpriteEffectHooks();
    Put(0, kParticlePixels, Px(4), Px(5)).data[0] = 77;
    DrawSpriteListLayer(2, 0);
    EXPECT_EQ(frame.Get(4, 5), 0u);
    DrawSpriteListLayer(kMainLayer, 0);
    EXPECT_EQ(frame.Get(4, 5), 77u);
    EXPECT_EQ(game_resource_reset_hooks.clear_particles, &ClearParticles);
}

// --- Exploding frames -----------------------------------------------------------------------

class ExplodeTest : public ParticlesTest {
protected:
    // Object slot 1 showing frame 50 (w x h of pixel(column, row)) at (x, y) px.
    template <typename F>
    void Show(int w, int h, int hot_x, int hot_y, int8_t direction, int32_t x, int32_t y, F pixel) {
        AddFrame(50, w, h, hot_x, hot_y, pixel);
        // Cleared first, so that nothing from an earlier Show affects how the frame is placed or
        // mirrored.
        objects[1] = GameObject{};
        objects[1].frame = 50;
        objects[1].direction = direction;
        objects[1].x = Px(x);
        objects[1].y = Px(y);
    }
};

TEST_F(ExplodeTest, AFrameMakesOneParticlePerSixteenPixelsAtMost) {
    struct Case {
        const char* name;
        int (*pixel)(int, int);
        int least, most;
    };
    // 32 x 32 pixels allow 1024 / 16 = 64 picks. A pick that hits a transparent pixel yields
    // nothing and no pixel is used twice, so three opaque ones give three particles at most. The
    // picks are not fixed here, hence a range.
    const Case cases[] = {
        {"opaque", [](int, int) { return 9; }, 64, 64},
        {"transparent", [](int, int) { return 0; }, 0, 0},
        {"three pixels", [](int c, int r) { return r == 5 && c < 3 ? 9 : 0; }, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearParticles();
        Show(32, 32, -16, -16, 1, 60, 60, c.pixel);
        ExplodeFrameToPixels(1, 0);
        EXPECT_GE(Count(kParticlePixels), c.least);
        EXPECT_LE(Count(kParticlePixels), c.most);
        EXPECT_EQ(Count(), Count(kParticlePixels));
    }
    // A tiny frame still makes one.
    ClearParticles();
    // Four pixels divided by 16 would be none, so the number of picks has a floor of one. The
    // frame is opaque, which makes that pick a sure hit.
    Show(2, 2, 0, 0, 1, 60, 60, [](int, int) { return 3; });
    ExplodeFrameToPixels(1, 0);
    EXPECT_EQ(Count(), 1);
    // Without an image, with a mode that makes nothing, or with a full pool: nothing.
    ClearParticles();
    Show(32, 32, -16, -16, 1, 60, 60, [](int, int) { return 9; });
    ExplodeFrameToPixels(1, 3);
    EXPECT_EQ(Count(), 0);
    objects[1].frame = 0;
    ExplodeFrameToPixels(1, 0);
    EXPECT_EQ(Count(), 0);
    objects[1].frame = 50;
    // Leaves five free records for 64 picks. The sixth spawn finds no room, and the failed search
    // puts the start back to 0.
    for (int i = 0; i < kParticleCount - 5; ++i) AddParticle(0, 0, 8);
    ExplodeFrameToPixels(1, 0);
    EXPECT_EQ(Count(kParticlePixels), 5);
    EXPECT_EQ(particle_search_start, 0);
}

TEST_F(ExplodeTest, PixelsStartWhereTheFrameShowedThem) {
    // Every pixel of the 16 x 8 frame has its own colour.
    auto colour = [](int c, int r) { return 1 + c + 16 * r; };
    for (int8_t direction : {1, -1}) {
        SCOPED_TRACE(int(direction));
        ClearParticles();
        Show(16, 8, -4, -2, direction, 100, 50, colour);
        ExplodeFrameToPixels(1, direction > 0 ? 0 : 2);
        ASSERT_EQ(Count(kParticlePixels), 8);
        // Left edge of the frame on screen. Facing right it is the object's x plus the hot spot,
        // 96. Mirrored, the hot spot is negated and the width taken off, 88.
        const int x0 = direction > 0 ? 100 - 4 : 100 + 4 - 16;
        std::set<int> picked;
        for (int i = 0; i < 8; ++i) {
            const Particle& p = particles[i];
            ASSERT_EQ(p.x % kPx, 0);
            const int row = p.y / kPx - 48;
            // Mirrored, column 0 starts at x 104 and column 15 at 89, so the distance from the
            // left edge runs from 16 down to 1 and not from 15 to 0.
            const int column = direction > 0 ? p.x / kPx - x0 : 16 - (p.x / kPx - x0);
            ASSERT_TRUE(row >= 0 && row < 8 && column >= 0 && column < 16) << column << ", " << row;
            EXPECT_EQ(p.data[0], colour(column, row));
            EXPECT_TRUE(picked.insert(p.data[0]).second) << "picked twice";
            // The block's other colours come from below and to the right, or stay 0.
            const int side = p.size == 0 ? 1 : p.size == 1 ? 2 : 3;
            // A right neighbour past the last column is the next row's first pixel.
            for (int k = 1; k < 9; ++k) {
                const int at = (row + k / side) * 16 + column + k % side;
                const int truth = k < side * side && at < 128 ? colour(at % 16, at / 16) : -1;
                if (p.data[k] != 0) {
                    EXPECT_EQ(p.data[k], truth) << k;
                }
            }
            if (direction > 0) {
                EXPECT_TRUE(p.dx >= -0xFFFC && p.dx <= 0xFFF8) << p.dx;
                EXPECT_TRUE(p.dy >= -0x10000 - 0x1FFFC && p.dy <= -0x10000) << p.dy;
            } else {
                EXPECT_TRUE(p.dx >= -0x1FFF8 && p.dx <= 0x1FFF0) << p.dx;
                EXPECT_TRUE(p.dy >= -0x20000 - 0x3FFF8 && p.dy <= -0x20000) << p.dy;
            }
        }
    }
}

TEST_F(ExplodeTest, EachModeTakesItsOwnDraws) {
    struct Case {
        int32_t mode;
        std::initializer_list<uint32_t> draws;
        uint8_t type, size;
        int32_t dx, dy;
        uint32_t used;
        bool smoke;
    };
    // Mode 0 takes dx, dy and size: 0x8001 keeps 1 and gives 4 - 0xFFFC, 2 gives -0x10000 - 8, and
    // 7 gives size 3. Mode 2 doubles the speeds. A size draw ending in two set bits costs a
    // fourth: 7 then 0 stays at size 3, 3 then 5 ends at size 1. Mode 1 makes dots, where the
    // third draw decides on smoke: 9 brings a puff, 8 does not.
    const Case cases[] = {
        {0, {0x8001, 0x0002, 0x7}, kParticlePixels, 3, 4 - 0xFFFC, -0x10000 - 8, 3 + 1, false},
        {0, {0x0, 0x0, 0x4}, kParticlePixels, 0, -0xFFFC, -0x10000, 3, false},
        {2, {0x1, 0x2, 0x3, 0x5}, kParticlePixels, 1, 8 - 0x1FFF8, -0x20000 - 16, 4, false},
        {1, {0x8123, 0x6, 0x9}, kParticleDot, 2, 0, 0x123, 3, true},
        {1, {0x8123, 0x6, 0x8}, kParticleDot, 2, 0, 0x123, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << int(c.size));
        ClearParticles();
        // One pixel: the pick is certain.
        Show(1, 1, 0, 0, 1, 70, 30, [](int, int) { return 12; });
        QueueDraws(c.draws);
        ExplodeFrameToPixels(1, c.mode);
        const Particle& p = particles[0];
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.x, Px(70));
        EXPECT_EQ(p.y, Px(30));
        EXPECT_EQ(p.dy, c.dy);
        if (c.type == kParticlePixels) {
            EXPECT_EQ(p.dx, c.dx);
            EXPECT_EQ(p.data[0], 12);
            // Beyond the image there is nothing to take along.
            for (int k = 1; k < 9; ++k) EXPECT_EQ(p.data[k], 0);
        } else {
            EXPECT_EQ(p.data[0], 40);
        }
        EXPECT_EQ(DrawsUsed(), c.used);
        EXPECT_EQ(Count(kParticleTranslucentDot), c.smoke ? 1 : 0);
        if (c.smoke) {
            EXPECT_EQ(particles[1].y, Px(29));
            EXPECT_EQ(particles[1].data[0], 71);
        }
    }
}

// --- The solidity test ---------------------------------------------------------------------

TEST_F(ParticlesTest, TheSolidityTestReadsTheMainLayersMasks) {
    struct Case {
        int32_t x, y;
        int32_t solid;
        uint32_t event;
    };
    // The result is 1 for solid, 0 for clear and -2 outside the level. The event is stored for any
    // tile that is not empty, even where the mask is clear, as at x = 115, column 19 of the
    // half-solid tile. An x of -1 is a tiny fraction left of the level and already counts as
    // outside; it is not rounded to pixel 0.
    const Case cases[] = {
        {Px(10), Px(10), 0, 77},   // empty tile: the event is left alone
        {Px(10), Px(100), 1, 0},
        {Px(100), Px(70), 1, 0},   // the wall
        {Px(100), Px(100), 1, 5},  // mirrored tile, left half solid
        {Px(115), Px(100), 0, 5},  // and its right half clear
        {Px(127) + 0xFFFF, Px(127), 0, 5},
        {Px(128), Px(100), -2, 77},
        {-1, Px(100), -2, 77},
        {Px(10), Px(128), -2, 77},
        {Px(10), -kPx, -2, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x / double(kPx) << ", " << c.y / double(kPx));
        // A value that occurs nowhere in the event map, set again before each call, so that an
        // event left alone can be told from one stored as 0.
        last_touched_event = 77;
        EXPECT_EQ(IsSolidAt(c.x, c.y), c.solid);
        EXPECT_EQ(last_touched_event, c.event);
    }
}

} // namespace
