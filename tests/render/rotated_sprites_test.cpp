// Turned and scaled sprites through the sprite-list drawer, and the vine.
#include <cstring>
#include <vector>

#include "game/anim_frames.h"
#include "game/effect_drawing.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "tests/render/sprite_list_fixture.h"

namespace {

// Both fixtures below put their art in this slot of frame_table, and the list entries and the
// vine's frame list refer to it by number.
constexpr int kFrame = 40;

// Fills list entries by hand, so a test can combine angle, scale, command, special bit and level
// freely, then compares the pixels DrawSpriteListLayer leaves. frame_table only points into
// texture_, so the vector must not change size between AddTexture and the draw.
class RotatedSpriteTest : public SpriteListFixture {
protected:
    void SetUp() override {
        SpriteListFixture::SetUp();
        InstallSpriteEffectHooks();
    }

    // Frame kFrame as an unpacked texture: 128-byte rows and a zero row below.
    void AddTexture(int w, int h, int hot_x, int hot_y) {
        w_ = w, h_ = h;
        // assign also clears what an earlier call left. A 7 x 6 picture takes 7 * 128 = 896 bytes,
        // and the bytes right of and below the picture are 0, the same value as the empty frame.
        texture_.assign(static_cast<size_t>(h + 1) * 128, 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) texture_[r * 128 + c] = Texel(c, r);
        AnimFrame& f = frame_table[kFrame];
        f = AnimFrame{};
        f.width = static_cast<uint16_t>(w);
        f.height = static_cast<uint16_t>(h);
        f.hot_x = static_cast<int16_t>(hot_x);
        f.hot_y = static_cast<int16_t>(hot_y);
        // Set on every call, because the assign above may have moved the buffer.
        f.image = texture_.data();
        used_frames_.push_back(kFrame);
    }
    // Gives each texel of the small pictures its own value, so a shift by one column or row shows:
    // Texel(3, 1) is 16 + 16 + 3 = 35. This holds for up to 16 columns and 15 rows; beyond that
    // the byte wraps and values repeat.
    static uint8_t Texel(int c, int r) { return static_cast<uint8_t>(16 + r * 16 + c); }

    // Takes x and y in whole pixels and stores them as 16.16. A scale of 64 is full size, with
    // smaller numbers drawing larger, and 256 angle steps make a full turn.
    void Queue(int32_t x, int32_t y, uint8_t angle, uint8_t scale, uint8_t command = kSpriteRotated,
               uint8_t special = 0, uint8_t level = 0) {
        SpriteListEntry& e = sprite_list[sprite_count++];
        e = SpriteListEntry{};
        e.x = x * 65536;
        e.y = y * 65536;
        e.frame = kFrame;
        e.parameter = scale;
        e.direction = angle;
        e.command = command;
        e.special = special;
        // The blend level sits above the layer number, from bit 3 up, so 31 is the highest level
        // that fits the byte.
        e.layer = static_cast<uint8_t>(kMainLayer | level << 3);
        e.view = 0;
        layer_has_sprites[kMainLayer] = 1;
    }

    // The whole frame against expected(x, y), which gives the texel to find or
    // -1 for the background.
    template <typename F>
    void ExpectFrame(const TestFrame& frame, F expected) {
        // The first wrong pixel ends this helper through ASSERT_EQ, so the guard check below runs
        // only when the whole picture matched.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const int want = expected(x, y);
                ASSERT_EQ(frame.Get(x, y), want < 0 ? 0u : static_cast<uint32_t>(want)) << x << "," << y;
            }
        EXPECT_EQ(frame.GuardDamage(), "");
    }

    std::vector<uint8_t> texture_;
    int w_ = 0, h_ = 0;
};

TEST_F(RotatedSpriteTest, UnturnedFullSizeSitsWhereAPlainSpriteWould) {
    TestFrame frame(64, 48, 8);
    frame.Install();
    AddView(0);
    AddTexture(7, 6, -2, -3);
    Queue(20, 20, 0, 64);
    DrawSpriteListLayer(kMainLayer, 0);
    // The corners sit on pixel centres: the last column and the first and last rows are not scanned.
    ExpectFrame(frame, [&](int x, int y) {
        // The picture's corner is the entry plus the hot spot: 20 - 2 = 18 and 20 - 3 = 17.
        // Columns 0 to 5 and rows 1 to 4 are expected, which fills x 18 to 23 and y 18 to 21.
        const int c = x - 18, r = y - 17;
        return c >= 0 && c <= w_ - 2 && r >= 1 && r <= h_ - 2 ? Texel(c, r) : -1;
    });
}

TEST_F(RotatedSpriteTest, HalfTurnIsUpsideDownAndMirroredAboutTheEntry) {
    TestFrame frame(64, 48, 8);
    frame.Install();
    AddView(0);
    AddTexture(7, 6, -2, -3);
    Queue(30, 25, 128, 64);
    DrawSpriteListLayer(kMainLayer, 0);
    // Texel (c, r) lands at (x - hot_x - c, y - hot_y - r).
    ExpectFrame(frame, [&](int x, int y) {
        // Turning swaps which edge column is lost: column 0 is missing here and column 6 is drawn.
        // Texel (1, 1) lands at (31, 27).
        const int c = 30 + 2 - x, r = 25 + 3 - y;
        return c >= 1 && c <= w_ - 1 && r >= 1 && r <= h_ - 2 ? Texel(c, r) : -1;
    });
}

TEST_F(RotatedSpriteTest, ScaleThirtyTwoDrawsTwiceAsLarge) {
    TestFrame frame(64, 48, 8);
    frame.Install();
    AddView(0);
    AddTexture(7, 6, 0, 0);
    Queue(10, 10, 0, 32);
    DrawSpriteListLayer(kMainLayer, 0);
    ExpectFrame(frame, [&](int x, int y) {
        const int dx = x - 10, dy = y - 10;
        // Each drawn texel covers 2 x 2 pixels, except that row 0 shows only its second line, as
        // dy = 0 is not scanned. For 7 x 6 this gives dx 0 to 11 and dy 1 to 9.
        return dx >= 0 && dx < 2 * (w_ - 1) && dy >= 1 && dy < 2 * (h_ - 1) ? Texel(dx / 2, dy / 2) : -1;
    });
}

TEST_F(RotatedSpriteTest, ScaleOneTwentyEightDrawsHalfAsLarge) {
    TestFrame frame(64, 48, 8);
    frame.Install();
    AddView(0);
    AddTexture(9, 11, 0, 0);
    Queue(10, 10, 0, 128);
    DrawSpriteListLayer(kMainLayer, 0);
    ExpectFrame(frame, [&](int x, int y) {
        const int dx = x - 10, dy = y - 10;
        // Every second texel is taken: for 9 x 11, dx 0 to 3 shows columns 0, 2, 4 and 6, and dy 1
        // to 4 shows rows 2, 4, 6 and 8.
        return dx >= 0 && dx < (w_ - 1) / 2 && dy >= 1 && dy < (h_ - 1) / 2 ? Texel(2 * dx, 2 * dy) : -1;
    });
}

TEST_F(RotatedSpriteTest, QuarterTurnTurnsAnticlockwise) {
    TestFrame frame(64, 48, 8);
    frame.Install();
    AddView(0);
    AddTexture(7, 6, 0, 0);
    Queue(20, 30, 64, 64);
    DrawSpriteListLayer(kMainLayer, 0);
    // The top row of the picture now runs upwards from the entry, its left column to the right.
    EXPECT_EQ(frame.Get(21, 27), Texel(3, 1));
    // Four pixels right of the entry means row 4, and five above it means column 5.
    EXPECT_EQ(frame.Get(24, 25), Texel(5, 4));
    EXPECT_EQ(frame.Get(19, 27), 0u);
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(RotatedSpriteTest, LargeSpritesClipOnEverySideWithoutStrayWrites) {
    TestFrame frame(40, 30, 8);
    frame.Install();
    AddView(0);
    AddTexture(60, 50, -30, -25);
    // Scale 20 enlarges 64 / 20 = 3.2 times, so the 60 x 50 picture becomes about 192 x 160 in a
    // 40 x 30 frame. Its hot spot is its middle, so each of the 16 angles turns it about the
    // entry. Only the guard bytes are checked, not the picture.
    for (int angle = 0; angle < 256; angle += 16)
        for (int32_t pos : {-20, 0, 20, 40, 60}) Queue(pos, pos * 3 / 4, static_cast<uint8_t>(angle), 20);
    DrawSpriteListLayer(kMainLayer, 0);
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(RotatedSpriteTest, LeftClippedSpanStartsAtColumnZeroWithTheTextureAdvanced) {
    TestFrame frame(64, 48, 8);
    frame.Install();
    AddView(0);
    AddTexture(7, 6, 0, 0);
    Queue(-3, 10, 0, 64);
    DrawSpriteListLayer(kMainLayer, 0);
    ExpectFrame(frame, [&](int x, int y) {
        // Pixel 0 shows column 3 and the last drawn column, 5, falls on pixel 2. No lower bound on
        // c is needed, since x is never negative.
        const int c = x + 3, r = y - 10;
        return c <= w_ - 2 && r >= 1 && r <= h_ - 2 ? Texel(c, r) : -1;
    });
}

TEST_F(RotatedSpriteTest, ModeFollowsCommandSpecialBitAndBlendLevel) {
    struct Case {
        uint8_t command, special, level;
        uint8_t expected; // for texel t over background 200
    };
    const uint8_t t = 5;
    std::vector<uint8_t> saved(sizeof brightness_table);
    memcpy(saved.data(), brightness_table, sizeof brightness_table);
    // Brightness rows go by twice the level: level 31 reads row 62 and level 1 reads row 2. Each
    // planted value is different, so the result tells which table was read.
    brightness_table[62][t] = 101;
    brightness_table[2][t] = 102;
    blend_table[15][t] = 103;
    // The background value is the column here, while the entry above is indexed by the texel, so
    // the two writes cannot hit the same cell.
    blend_table[grey_ramp_index[t]][200] = 104;
    const uint8_t ramp = ramp_colours[0][((t & 127) + luminance32_table[200]) >> 3];
    // Without the special bit, level 0 writes the texel itself and the other levels brighten it.
    // With the bit set, level 1 blends with the background and levels 0 and 2 read blend row 15.
    // The ramp command gives the same colour for both of its pairs.
    const Case cases[] = {
        {kSpriteRotated, 0, 0, t},         {kSpriteRotated, 0, 31, 101},     {kSpriteRotated, 0, 1, 102},
        {kSpriteRotated, 1, 0, 103},       {kSpriteRotated, 1, 2, 103},      {kSpriteRotated, 1, 1, 104},
        {kSpriteRotatedRamp, 1, 1, ramp},  {kSpriteRotatedRamp, 0, 31, ramp},
    };
    for (const Case& c : cases) {
        TestFrame frame(16, 16, 8);
        frame.Fill(200);
        frame.Install();
        AddView(0);
        texture_.clear();
        AddTexture(3, 3, 0, 0);
        // Texel (0, 1) is used because row 0 is not scanned; with the entry at (4, 4) it lands on
        // (4, 5).
        texture_[1 * 128 + 0] = t;
        // Leaves only this case's entry in the list, so earlier cases are not drawn again over the
        // new frame.
        ClearSpriteList();
        Queue(4, 4, 0, 64, c.command, c.special, c.level);
        DrawSpriteListLayer(kMainLayer, 0);
        EXPECT_EQ(frame.Get(4, 5), c.expected) << int(c.command) << " " << int(c.special) << " " << int(c.level);
    }
    memcpy(brightness_table, saved.data(), sizeof brightness_table);
}

TEST_F(RotatedSpriteTest, SixteenBitPlainWritesThePaletteColour) {
    TestFrame frame(32, 32, 16);
    frame.Install();
    AddView(0);
    AddTexture(4, 4, 0, 0);
    // palette16 is shared by the whole program, so the entry is put back at the end.
    const uint16_t saved = palette16[Texel(1, 1)];
    palette16[Texel(1, 1)] = 0xBEEF;
    Queue(8, 8, 0, 64);
    DrawSpriteListLayer(kMainLayer, 0);
    EXPECT_EQ(frame.Get(9, 9), 0xBEEFu);
    EXPECT_EQ(frame.GuardDamage(), "");
    palette16[Texel(1, 1)] = saved;
}

TEST_F(RotatedSpriteTest, ScaleZeroDrawsNothing) {
    TestFrame frame(32, 32, 8);
    frame.Install();
    AddView(0);
    AddTexture(4, 4, 0, 0);
    Queue(8, 8, 0, 0);
    DrawSpriteListLayer(kMainLayer, 0);
    ExpectFrame(frame, [](int, int) { return -1; });
}

// --- The vine ---------------------------------------------------------------------------------

class BentColumnTest : public SpriteListFixture {
protected:
    static constexpr int kVineAnim = 30;
    void SetUp() override {
        SpriteListFixture::SetUp();
        InstallSpriteEffectHooks();
        // Three columns of colour 10 + row, one row of art per four rows of vine.
        AddFrame(kFrame, 3, 4, -1, 0, [](int c, int r) { return c == 2 && r == 3 ? 0x90 : 10 + r; });
        frame_list_[0] = kFrame;
        // Set 102 starts one record before kVineAnim, so the record filled below is number 1 of
        // the set, counting from 0. It refers to frame_list_, which must live as long as the test
        // draws.
        anim_set_first[102] = kVineAnim - 1;
        anim_records[kVineAnim] = AnimRecord{1, 0, frame_list_};
    }
    // The entry carries an object slot instead of a frame: aux2 of that object gives the vine's
    // length and aux3 its lean.
    void Queue(int32_t x, int32_t y, int slot) {
        SubmitSpriteCommand(x * 65536, y * 65536, kMainLayer, kSpriteBentColumn, slot, 0);
    }
    uint16_t frame_list_[1];
};

TEST_F(BentColumnTest, RowsLeanByTheSquareOfTheirDistance) {
    TestFrame frame(160, 300, 8);
    frame.Install();
    AddView(0);
    // The two slots differ only in the sign of aux3, so the second vine must mirror the first. For
    // row 180, 6400 / 64 = 100 and 100 x 32432 / 65536 = 49.
    objects[3].aux2 = 280;
    objects[3].aux3 = 6400;
    objects[4].aux2 = 280;
    objects[4].aux3 = -6400;
    DrawBentColumn(20, 0, 3);
    DrawBentColumn(120, 0, 4);
    struct Row {
        int i, lean;
    };
    // lean = (aux3 / 64) x (i x i + 32) / 65536, truncated towards zero.
    const Row rows[] = {{0, 0}, {25, 1}, {100, 15}, {180, 49}, {256, 100}, {276, 116}};
    for (const Row& row : rows) {
        EXPECT_EQ(frame.Get(20 - 1 + row.lean, row.i), 10u + row.i % 4) << row.i;
        // The pixel left of the vine must be empty, or a lean one too small would pass unnoticed.
        EXPECT_EQ(frame.Get(20 - 1 + row.lean - 1, row.i), 0u) << row.i;
        EXPECT_EQ(frame.Get(120 - 1 - row.lean, row.i), 10u + row.i % 4) << row.i;
    }
    // |aux3| / 2048 = 3 rows shorter than aux2.
    for (int c = 0; c < 160; ++c) EXPECT_EQ(frame.Get(c, 277), 0u) << c;
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(BentColumnTest, StraightVineFromAboveTheViewStartsMidFrameAndSkipsHighBitBytes) {
    TestFrame frame(32, 40, 8);
    frame.Install();
    AddView(0, 0, 0);
    objects[2].aux2 = 100;
    Queue(10, -5, 2);
    DrawSpriteListLayer(kMainLayer, 0);
    for (int y = 0; y < 40; ++y) {
        // The vine starts five rows above the frame, so screen row 0 shows vine row 5, which is
        // art row 1. In art row 3 the right-hand column holds 0x90 and leaves the background.
        const int art_row = (y + 5) % 4;
        EXPECT_EQ(frame.Get(9, y), 10u + art_row) << y;
        EXPECT_EQ(frame.Get(11, y), art_row == 3 ? 0u : 10u + art_row) << y;
        EXPECT_EQ(frame.Get(12, y), 0u) << y;
    }
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(BentColumnTest, ClipsAtEveryEdge) {
    TestFrame frame(20, 20, 16);
    frame.Install();
    for (int slot = 1; slot < 8; ++slot) {
        objects[slot].aux2 = 200;
        // Leans run from -90000 to 90000, with slot 4 straight. The start rows below run from -3
        // to 15, so vines enter through the top and run past the bottom.
        objects[slot].aux3 = (slot - 4) * 30000;
    }
    for (int x : {-200, -2, 0, 18, 19, 300})
        for (int slot = 1; slot < 8; ++slot) DrawBentColumn(x, slot * 3 - 6, slot);
    // Slots the loop did not fill; again only the guard bytes are checked.
    DrawBentColumn(5, 5, 0);
    DrawBentColumn(5, 5, 999);
    EXPECT_EQ(frame.GuardDamage(), "");
}

} // namespace
