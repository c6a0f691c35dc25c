// The menus' graphics kit: the textured background against a slow model of
// its formulas, frames drawn scaled about a point (and through sprite
// command 12), the menu picture's copy and scaling, smooth pictures, the
// title line, and picture resources whose sizes do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "game/anim_frames.h"
#include "game/local_views.h"
#include "tests/render/sprite_list_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/library_fixture.h"

namespace {

// --- Textured background ---------------------------------------------------------------------

int32_t RefSin(int32_t i) { return sine_table[i & 1023]; }

// The background's three steps written out per texel and per pixel.
struct BackgroundModel {
    std::vector<uint8_t> texture;
    std::vector<uint32_t> screen;

    void Run(int32_t T, int32_t W, int32_t H, int bits, const uint8_t* t16, const uint8_t* t32) {
        const int32_t a = T / 16, b = T / 8, A = T / 32;
        const int64_t z1 = RefSin(a + 256) / 16 + 12288;
        const int64_t s = RefSin(-b) * int64_t(16384) / z1, c = RefSin(256 - b) * int64_t(16384) / z1;
        uint8_t tile[1024];
        for (int r = 0; r < 32; ++r)
            for (int q = 0; q < 32; ++q) {
                const int64_t u = -8 * (c + s) + r * s + q * c, v = 8 * (c - s) - r * c + q * s;
                const uint8_t t = t32[32 * r + q];
                tile[32 * r + q] = t < 208 ? t16[16 * ((u >> 16) & 15) + ((v >> 16) & 15)] : t;
            }
        const int32_t m = RefSin(a + 256) >> 5, n = RefSin(b) >> 10;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                if (texture[256 * y + x] >= 224) continue;
                const uint8_t v = tile[((m + 32 * y) & 0x3E0) + ((n + x) & 31)];
                for (int k = 0; k < 4; ++k) texture[256 * (y + 128 * (k >> 1)) + x + 128 * (k & 1)] = v;
            }
        const int64_t z2 = RefSin(a) / 32 + 12288;
        const int64_t du = RefSin(A) * int64_t(16384) / z2, dv = RefSin(A + 256) * int64_t(16384) / z2;
        const int64_t Us = (H / 2) * dv - (W / 2) * du, Vs = -((W / 2) * dv + (H / 2) * du);
        screen.assign(size_t(W) * H, 0);
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                const int64_t bx = px & ~31, j = px & 31;
                const int64_t U = Us + bx * du - py * dv, V = Vs + bx * dv + py * du;
                const int64_t pu = j * du, pv = j * dv;
                const int64_t X = pu / 65536 + (pu < 0 ? 128 : 0), Y = pv / 65536 + (pv < 0 ? 128 : 0);
                const uint8_t t = texture[256 * ((V >> 16) & 127) + ((U >> 16) & 127) + X + 256 * Y];
                screen[size_t(py) * W + px] = bits == 8 ? t : palette16[t];
            }
    }
};

class MenuBackground : public ::testing::TestWithParam<std::tuple<int, int32_t>> {
protected:
    void SetUp() override {
        memcpy(saved_texture_, background_texture, sizeof saved_texture_);
        memcpy(saved_texture16_, menu_texture_16, sizeof saved_texture16_);
        memcpy(saved_texture32_, menu_texture_32, sizeof saved_texture32_);
        memcpy(saved_palette16_, palette16, sizeof saved_palette16_);
        saved_angle_ = background_angle;
        uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (auto& v : menu_texture_16) v = static_cast<uint8_t>(next() % 200 + 1);
        for (int i = 0; i < 1024; ++i) menu_texture_32[i] = static_cast<uint8_t>(i % 7 == 0 ? 210 + i % 10 : next() % 200);
        for (int i = 0; i < 256 * 256; ++i)
            background_texture[i] = static_cast<uint8_t>((i / 256 + i % 256) % 9 == 0 ? 224 + i % 30 : next() % 224);
        for (int i = 0; i < 256; ++i) palette16[i] = static_cast<uint16_t>(i * 251 + 7);
    }
    void TearDown() override {
        memcpy(background_texture, saved_texture_, sizeof saved_texture_);
        memcpy(menu_texture_16, saved_texture16_, sizeof saved_texture16_);
        memcpy(menu_texture_32, saved_texture32_, sizeof saved_texture32_);
        memcpy(palette16, saved_palette16_, sizeof saved_palette16_);
        background_angle = saved_angle_;
    }
    uint8_t saved_texture_[256 * 256];
    uint8_t saved_texture16_[sizeof menu_texture_16];
    uint8_t saved_texture32_[sizeof menu_texture_32];
    uint16_t saved_palette16_[256];
    int32_t saved_angle_ = 0;
};

TEST_P(MenuBackground, MatchesTheFormulasOnEveryPixel) {
    const auto [bits, angle] = GetParam();
    // Sizes that leave part blocks at the right and bottom edges.
    const int W = 333, H = 201;
    TestFrame frame(W, H, bits);
    frame.Install();
    BackgroundModel model;
    model.texture.assign(background_texture, background_texture + 256 * 256);
    background_angle = angle;
    for (int call = 1; call <= 3; ++call) {
        DrawMenuBackground();
        model.Run(angle + 16 * call, W, H, bits, menu_texture_16, menu_texture_32);
        ASSERT_EQ(background_angle, angle + 16 * call);
        ASSERT_EQ(0, memcmp(model.texture.data(), background_texture, model.texture.size())) << "call " << call;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(frame.Get(x, y), model.screen[size_t(y) * W + x]) << x << "," << y << " call " << call;
    }
    EXPECT_EQ(frame.GuardDamage(), "");
}

// Angles where a, b and A are negative check the masking of sine indexes and
// the truncation of the divisions towards zero.
INSTANTIATE_TEST_SUITE_P(Angles, MenuBackground,
                         ::testing::Combine(::testing::Values(8, 16),
                                            ::testing::Values(0, 2000, 16400, -4104, -77777)));

// --- Scaled pictures -------------------------------------------------------------------------

class ScaledPicture : public SpriteListFixture {
protected:
    // The drawn pixels' bounding box.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
        int width() const { return right < left ? 0 : right - left + 1; }
        int height() const { return bottom < top ? 0 : bottom - top + 1; }
    };
    static Box Drawn(const TestFrame& f) {
        Box b;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                if (f.Get(x, y) != 0) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    uint8_t buffer_[0x4000];
    uint16_t saved16_[256];
    PaletteEntry saved_palette_[256];
    PixelFormat16 saved_format_;
};

TEST_F(ScaledPicture, SizesAndHotSpotsForBothScaleKinds) {
    // 10 x 8, hot spot (-5, -8): drawn up and left of its point.
    AddFrame(40, 10, 8, -5, -8, [](int c, int r) { return 1 + c + 10 * r; });
    struct Case {
        int32_t scale;
        int left, top, width, height;
    } cases[] = {
        {-256, 200 - 5, 200 - 8, 10, 8},   // own size, hot spot at the point
        {-512, 200 - 10, 200 - 16, 20, 16},
        {-128, 200 - 2, 200 - 4, 5, 4},    // -(128 x -5) / 256 truncates to 2
        {256, 200 - 10, 200 - 19, 20, 19}, // twice as wide, 2.4 times as high on 640 x 480
        {128, 200 - 5, 200 - 9, 10, 9},
        {4, 0, 0, 0, 0},
        {-5, 0, 0, 0, 0},
        {5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestFrame frame(640, 480, 8);
        frame.Install();
        frame.Fill(0);
        DrawScaledPicture(200, 200, 40, buffer_, c.scale);
        const Box b = Drawn(frame);
        EXPECT_EQ(b.width(), c.width) << "scale " << c.scale;
        EXPECT_EQ(b.height(), c.height) << "scale " << c.scale;
        if (c.width) {
            EXPECT_EQ(b.left, c.left) << "scale " << c.scale;
            EXPECT_EQ(b.top, c.top) << "scale " << c.scale;
            // Nearest neighbour: enlarged, the corners keep the frame's corner pixels.
            EXPECT_EQ(frame.Get(b.left, b.top), 1u);
            if (c.width >= 10) {
                EXPECT_EQ(frame.Get(b.right, b.bottom), 80u);
            }
        }
        EXPECT_EQ(frame.GuardDamage(), "");
    }
}

TEST_F(ScaledPicture, ClipsAtTheEdgesAndSkipsTransparentPixels16Bit) {
    memcpy(saved16_, palette16, sizeof saved16_);
    for (int i = 0; i < 256; ++i) palette16[i] = static_cast<uint16_t>(0x1000 + i);
    AddFrame(41, 6, 6, 0, 0, [](int c, int r) { return (c + r) % 2 ? 9 : 0; });
    TestFrame frame(40, 30, 16);
    frame.Install();
    frame.Fill(0x7777);
    DrawScaledPicture(-3, 27, 41, buffer_, -512); // 12 x 12 from (-3, 27)
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x < 9 && y >= 27;
            const bool odd = ((x + 3) / 2 + (y - 27) / 2) % 2;
            EXPECT_EQ(frame.Get(x, y), inside && odd ? 0x1009u : 0x7777u) << x << "," << y;
        }
    EXPECT_EQ(frame.GuardDamage(), "");
    memcpy(palette16, saved16_, sizeof saved16_);
}

TEST_F(ScaledPicture, RawPictureOfSlotZeroIsCentredAndUsedOnce) {
    uint8_t picture[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    frame_table[0] = AnimFrame{};
    frame_table[0].width = 4;
    frame_table[0].height = 2;
    frame_table[0].image = picture;
    TestFrame frame(64, 64, 8);
    frame.Install();
    frame.Fill(0);
    DrawScaledPicture(10, 10, 0, nullptr, -256);
    EXPECT_EQ(frame.Get(8, 9), 1u);
    EXPECT_EQ(frame.Get(11, 10), 8u);
    EXPECT_EQ(frame_table[0].image, nullptr);
    frame.Fill(0);
    DrawScaledPicture(10, 10, 0, nullptr, -256);
    EXPECT_EQ(Drawn(frame).width(), 0);
}

TEST_F(ScaledPicture, RemappedDrawsThroughThePlayersRow) {
    AddFrame(42, 3, 3, 0, 0, [](int, int) { return 20; });
    player_remap[5][20] = 99;
    TestFrame frame(16, 16, 8);
    frame.Install();
    frame.Fill(0);
    DrawScaledPictureRemapped(2, 2, 42, buffer_, -256, 5);
    EXPECT_EQ(frame.Get(3, 3), 99u);
    frame.Fill(0);
    DrawScaledPictureRemapped(2, 2, 42, buffer_, -256, 32); // no such player
    EXPECT_EQ(Drawn(frame).width(), 0);
}

TEST_F(ScaledPicture, SpriteCommand12DrawsThroughTheFilledHook) {
    AddFrame(43, 4, 4, -2, -2, [](int, int) { return 33; });
    // A frame larger than the sprite list's scratch is left out.
    AddFrame(44, 200, 100, 0, 0, [](int, int) { return 34; });
    AddView(0);
    sprite_command_hooks.draw_scaled_picture = DrawScaledPictureCommand;
    TestFrame frame(64, 64, 8);
    frame.Install();
    frame.Fill(0);
    // Parameter 64: scale -(64 x 8) = -512, twice the size.
    SubmitScaledSprite(20 << 16, 20 << 16, 3, 64, 43);
    SubmitScaledSprite(0, 0, 3, 32, 44);
    DrawSpriteListLayer(3, 0);
    const Box b = Drawn(frame);
    EXPECT_EQ(b.left, 16);
    EXPECT_EQ(b.top, 16);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.height(), 8);
    EXPECT_EQ(frame.Get(0, 0), 0u);
}

// --- Menu picture ----------------------------------------------------------------------------

Bytes PictureBytes(uint32_t w, uint32_t h, uint32_t pixels, uint8_t first_colour = 0) {
    Bytes b(sizeof(MenuPicture) + pixels, 0);
    memcpy(b.data(), &w, 4);
    memcpy(b.data() + 4, &h, 4);
    for (uint32_t i = 0; i < pixels; ++i) b[sizeof(MenuPicture) + i] = static_cast<uint8_t>(first_colour + i * 7);
    return b;
}

TEST(MenuPictureView, SizesMustFitTheResource) {
    struct Case {
        uint32_t w, h, pixels;
        bool ok;
    } cases[] = {
        {4, 3, 12, true}, {4, 3, 13, true}, {4, 3, 11, false}, {0, 3, 12, false}, {4, 0, 12, false},
        {0x10000, 0x10000, 16, false}, // the product does not wrap
    };
    for (const Case& c : cases) {
        const Bytes b = PictureBytes(c.w, c.h, c.pixels);
        MenuPictureView v;
        EXPECT_EQ(ViewMenuPicture(b.data(), uint32_t(b.size()), &v), c.ok) << c.w << "x" << c.h << " " << c.pixels;
        if (c.ok) {
            EXPECT_EQ(v.pixels, b.data() + 1036);
        }
    }
    MenuPictureView v;
    EXPECT_FALSE(ViewMenuPicture(PictureBytes(1, 1, 1).data(), 1035, &v));
    EXPECT_FALSE(ViewMenuPicture(nullptr, 5000, &v));
}

class MenuPictureKit : public LibraryFixture {
protected:
    MenuPictureKit() : LibraryFixture("menu_pictures") {}
    void SetUp() override {
        LibraryFixture::SetUp();
        scaled_width = scaled_height = 0;
        menu_work_buffer = nullptr;
        menu_picture = nullptr;
    }
    void TearDown() override {
        FreeMenuWorkBuffer();
        FreeMenuPicture();
        scaled_width = scaled_height = 0;
        LibraryFixture::TearDown();
    }
    uint16_t saved16_[256];
};

TEST_F(MenuPictureKit, AScreenSizedPictureIsCopiedUnchanged) {
    WriteLibrary({{"Picture.Same", PictureBytes(37, 21, 37 * 21, 1)}});
    LoadMenuPicture("Picture.Same");
    for (int bits : {8, 16}) {
        TestFrame frame(37, 21, bits);
        frame.Install();
        memcpy(saved16_, palette16, sizeof saved16_);
        for (int i = 0; i < 256; ++i) palette16[i] = static_cast<uint16_t>(0x8000 | i);
        DrawMenuPicture();
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 37; ++x) {
                const uint32_t p = uint8_t(1 + (y * 37 + x) * 7);
                ASSERT_EQ(frame.Get(x, y), bits == 8 ? p : (0x8000 | p)) << x << "," << y;
            }
        EXPECT_EQ(frame.GuardDamage(), "");
        memcpy(palette16, saved16_, sizeof saved16_);
    }
}

TEST_F(MenuPictureKit, OtherScreensTakeTheNearestPixelAndRescaleOnlyOnAChange) {
    WriteLibrary({{"Picture.Small", PictureBytes(4, 2, 8, 1)}});
    LoadMenuPicture("Picture.Small");
    TestFrame frame(8, 6, 8);
    frame.Install();
    DrawMenuPicture();
    // Steps of 4/8 and 2/6 picture pixels, truncated to 16.16 and accumulated.
    const uint32_t px = (4 << 16) / 8, py = (2 << 16) / 6;
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(frame.Get(x, y), uint8_t(1 + (((y * py) >> 16) * 4 + ((x * px) >> 16)) * 7)) << x << "," << y;
    uint8_t* const first = menu_work_buffer;
    first[0] = 200; // kept until the screen size changes
    DrawMenuPicture();
    EXPECT_EQ(frame.Get(0, 0), 200u);
    TestFrame other(4, 2, 8);
    other.Install();
    DrawMenuPicture();
    EXPECT_EQ(other.Get(0, 0), 1u);
    EXPECT_EQ(scaled_width, 4);
}

TEST_F(MenuPictureKit, APictureWhoseSizesDoNotFitEndsNamingIt) {
    Bytes bad = PictureBytes(640, 480, 1000);
    WriteLibrary({{"Picture.Bad", bad}, {"Picture.Tiny", Bytes(100, 0)}});
    for (const char* name : {"Picture.Bad", "Picture.Tiny"}) {
        const std::string message = CatchFatal([name] { LoadMenuPicture(name); });
        EXPECT_NE(message.find(std::string("'") + name + "'"), std::string::npos) << message;
        EXPECT_EQ(menu_picture, nullptr);
    }
}

// --- Smooth pictures -------------------------------------------------------------------------

TEST_F(ScaledPicture, SmoothPictureBlendsNeighboursAndIsKeptByItsKey) {
    memcpy(saved_palette_, game_palette, sizeof saved_palette_);
    game_palette[0] = {0, 0, 0, 0};
    game_palette[1] = {248, 0, 0, 0};
    game_palette[2] = {0, 0, 248, 0};
    AddFrame(45, 2, 1, 0, 0, [](int c, int) { return 1 + c; });
    TestFrame frame(32, 32, 16);
    frame.Install();
    frame.Fill(0);
    memcpy(&saved_format_, &pixel_format, sizeof saved_format_);
    pixel_format = PixelFormat16{0x555, 10, 5, 0x7C00, 5, 5, 0x3E0, 0, 5, 0x1F};
    auto cache = std::make_unique<SmoothPictureCache>();
    // Four times the size: 8 x 4, drawn 7 wide; the row blends red into blue
    // across, and the lower half towards the transparent row below.
    DrawSmoothScaledPicture(4, 4, 45, buffer_, -1024, cache.get());
    EXPECT_EQ(cache->key, SmoothPictureKey(45));
    EXPECT_EQ(cache->row_length, 7u);
    EXPECT_EQ(cache->row_count, 4u);
    EXPECT_EQ(frame.Get(4, 4), 31u << 10);             // pure red at the first column
    EXPECT_EQ(frame.Get(8, 4), 31u);                    // pure blue from the middle on
    const uint32_t mid = frame.Get(6, 4);               // half red, half blue
    EXPECT_EQ(mid, (15u << 10) | 15u);
    EXPECT_EQ(frame.Get(11, 4), 0u);                    // the last column is not drawn
    EXPECT_LT(frame.Get(4, 7) >> 10, 31u);              // fading into the row below
    // Same key: the cache is drawn as it is, even at another scale.
    frame.Fill(0);
    DrawSmoothScaledPicture(4, 4, 45, buffer_, -256, cache.get());
    EXPECT_EQ(cache->row_length, 7u);
    EXPECT_EQ(frame.Get(8, 4), 31u);
    // Below the no-draw limit nothing happens at all.
    frame.Fill(0);
    DrawSmoothScaledPicture(4, 4, 45, buffer_, 5, cache.get());
    EXPECT_EQ(Drawn(frame).width(), 0);
    EXPECT_EQ(frame.GuardDamage(), "");
    memcpy(game_palette, saved_palette_, sizeof saved_palette_);
    memcpy(&pixel_format, &saved_format_, sizeof saved_format_);
}

TEST_F(ScaledPicture, SmoothPictureTooLargeForItsCacheDrawsNothing) {
    AddFrame(46, 100, 100, 0, 0, [](int, int) { return 3; });
    TestFrame frame(640, 480, 8);
    frame.Install();
    frame.Fill(0);
    auto cache = std::make_unique<SmoothPictureCache>();
    std::vector<uint8_t> big(101 * 101 + 1);
    DrawSmoothScaledPicture(0, 0, 46, big.data(), -2048, cache.get()); // 800 x 800
    EXPECT_EQ(cache->row_count, 0u);
    EXPECT_EQ(Drawn(frame).width(), 0);
}

// --- Title line -------------------------------------------------------------------------------

std::vector<std::string> observed_texts;
std::vector<int32_t> observed_values;

TEST_F(ScaledPicture, TitleGetsOneHashAndItsFontAndLineByScreenWidth) {
    AddFrame(50, 3, 3, 0, 0, [](int, int) { return 7; });
    static uint16_t logo_frames[1] = {50};
    anim_set_first[61] = 20;
    for (int k = 0; k < 4; ++k) anim_records[20 + k] = AnimRecord{1, 0, logo_frames};
    text_call_observer = [](const char* call, int32_t x, int32_t y, const char* text, int32_t font) {
        observed_texts.push_back(std::string(call) + " " + text);
        observed_values.insert(observed_values.end(), {x, y, font});
    };
    struct Case {
        int w, h;
        const char* text;
        std::string drawn;
        int32_t y, font;
    } cases[] = {
        {640, 480, "Options", "DrawWaveText #Options", 469, 20},
        {640, 480, "#Ready", "DrawWaveText #Ready", 469, 20},
        {320, 200, "Options", "DrawWaveText #Options", 194, 21},
    };
    for (const Case& c : cases) {
        observed_texts.clear();
        observed_values.clear();
        TestFrame frame(c.w, c.h, 8);
        frame.Install();
        frame.Fill(0);
        DrawMenuTitle(c.text);
        ASSERT_EQ(observed_texts.size(), 1u);
        EXPECT_EQ(observed_texts[0], c.drawn);
        EXPECT_EQ(observed_values, (std::vector<int32_t>{kTextRightAligned, c.y, c.font}));
        // The logo at (0, 0).
        EXPECT_EQ(frame.Get(0, 0), 7u);
    }
    observed_texts.clear();
    TestFrame frame(640, 480, 8);
    frame.Install();
    DrawMenuTitle(nullptr);
    EXPECT_TRUE(observed_texts.empty());
    text_call_observer = nullptr;
}

} // namespace
