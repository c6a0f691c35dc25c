// The demo set's data library, tune and films: every resource the game asks
// for has the size and shape its reader wants, the tune loads and plays
// through the kit, the films open and decode, and the output is the same
// on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/cinematics.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/kept_value.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/writer.h"

namespace fs = std::filesystem;

namespace {

const char* const kMediaFiles[] = {"Data.w7d",   "Demo.w7b",  "MENU.w7b",    "Order.w7b",
                                   "Logo.w7v",   "Logolq.w7v", "Intro.w7v", "Introlq.w7v"};

uint32_t U32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class DemoMediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        written_ = new ScopedWorkFolder("demo_media");
        ASSERT_TRUE(WriteDemoMedia(written_->path().string(), &error_)) << error_;
    }
    static void TearDownTestSuite() {
        delete written_;
        written_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(error_.empty()) << error_;
        fs::current_path(written_->path());
        CreateMemoryPool();
    }
    void TearDown() override {
        CloseDataLibrary();
        DestroyMemoryPool();
    }

    Bytes Resource(const char* name) {
        uint32_t size = LibraryResourceSize(name);
        Bytes b(size);
        EXPECT_TRUE(LoadLibraryResource(name, b.data(), size)) << name;
        return b;
    }

    static ScopedWorkFolder* written_;
    static std::string error_;
    FatalCatcher catcher_;
};
ScopedWorkFolder* DemoMediaTest::written_ = nullptr;
std::string DemoMediaTest::error_;

TEST_F(DemoMediaTest, FixedSizeResourcesHaveTheSizeTheirReadersLoad) {
    const struct {
        const char* name;
        uint32_t size;
    } cases[] = {
        {"Menu.Texture.16x16", 256},  {"Menu.Texture.32x32", 1024}, {"Menu.Texture.128x128", 16384},
        {"Std.Palette", 1024},        {"Menu.Palette", 1024},       {"Menu.ColorLUT", 32768},
        {"Shield.Plasma", 16384},     {"Order.Colors", 66},         {"Order.ShadeLUT", 4096},
        {"Tiles.Offset", 6924 * 4},   {"Order.Palette", 1024},      {"Credits.Palette", 1024},
        {"zvLogo.Palette", 1024},     {"zvLogo.ColorLUT", 32768},   {"kvLogo.Palette", 1024},
        {"kvLogo.ColorLUT", 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryResourceSize(c.name), c.size);
        Bytes into(c.size);
        EXPECT_TRUE(LoadLibraryResource(c.name, into.data(), c.size));
    }
}

TEST_F(DemoMediaTest, PicturesAreFullMenuPictures) {
    const struct {
        const char* name;
        uint32_t width, min_height;
        int pool;
    } cases[] = {
        {"Picture.Title", 640, 480, 10},     {"Picture.Continue", 640, 480, 10},
        {"Picture.Loading", 640, 480, 10},   {"Picture.Credits", 320, 935, 13},
        {"Picture.OrderTexture128x128", 256, 128, 13}, {"Order.Newspaper", 320, 1, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t size = LibraryResourceSize(c.name);
        auto* p = static_cast<const uint8_t*>(LoadLibraryResourceAlloc(c.name, c.pool));
        ASSERT_NE(p, nullptr);
        const uint32_t w = U32At(p), h = U32At(p + 4);
        EXPECT_EQ(w, c.width);
        EXPECT_GE(h, c.min_height);
        EXPECT_EQ(size, 12 + 1024 + w * h);
    }
    // The credits text stays in the part of the palette the screen fades.
    auto* credits = static_cast<const uint8_t*>(LoadLibraryResourceAlloc("Picture.Credits", 13));
    for (uint32_t i = 0; i < 320 * 935; ++i) ASSERT_TRUE(credits[1036 + i] >= 144 && credits[1036 + i] <= 191) << i;
    // The title is drawn in the menu palette, which stays the palette of the
    // main menu and the screens it opens, and keeps off the save preview's
    // grey ramp (128..143); the other full-screen pictures are drawn in the
    // game palette.
    uint8_t palette[256][4];
    DemoMenuPalette(palette);
    auto* title = static_cast<const uint8_t*>(LoadLibraryResourceAlloc("Picture.Title", 10));
    EXPECT_EQ(memcmp(title + 12, palette, 1024), 0);
    for (uint32_t i = 0; i < 640 * 480; ++i) ASSERT_FALSE(OnPreviewRamp(title[1036 + i])) << i;
    DemoPalette(palette);
    auto* loading = static_cast<const uint8_t*>(LoadLibraryResourceAlloc("Picture.Loading", 10));
    EXPECT_EQ(memcmp(loading + 12, palette, 1024), 0);
    memPoolFree(10);
    memPoolFree(13);
}

TEST_F(DemoMediaTest, MenuTexturesHaveHolesAndFixedParts) {
    // Values below the threshold show the animated layer; the rest stays.
    const struct {
        const char* name;
        uint8_t threshold;
    } cases[] = {{"Menu.Texture.32x32", 208}, {"Menu.Texture.128x128", 224}};
    for (const auto& c : cases) {
        Bytes t = Resource(c.name);
        size_t holes = 0;
        for (uint8_t v : t) holes += v < c.threshold;
        EXPECT_GT(holes, t.size() / 4) << c.name;
        EXPECT_LT(holes, t.size()) << c.name;
    }
}

TEST_F(DemoMediaTest, ColourCachesMatchTheirPalettes) {
    const struct {
        const char* palette;
        const char* lut;
    } cases[] = {{"Menu.Palette", "Menu.ColorLUT"}, {"kvLogo.Palette", "kvLogo.ColorLUT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lut);
        ASSERT_TRUE(LoadLibraryResource(c.palette, game_palette, sizeof game_palette));
        Bytes stored = Resource(c.lut);
        // What the game fills in itself for that palette.
        PrepareColourMatching();
        for (int r = 0; r < 256; r += 8)
            for (int g = 0; g < 256; g += 8)
                for (int b = 0; b < 256; b += 8)
                    MatchColourCached(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        EXPECT_EQ(stored, Bytes(colour_lut, colour_lut + sizeof colour_lut));
    }
}

// The load/save screen shows a thumbnail value v (0 the brightest sample) as
// menu palette entry 128 + v: the menu palette holds a grey ramp there, from
// light to dark, and is the game palette everywhere else.
TEST_F(DemoMediaTest, TheMenuPaletteHoldsThePreviewRamp) {
    const Bytes menu = Resource("Menu.Palette"), game = Resource("Std.Palette");
    ASSERT_EQ(menu.size(), 1024u);
    ASSERT_EQ(game.size(), 1024u);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* e = &menu[size_t(i) * 4];
        if (i < 128 || i > 143) {
            EXPECT_EQ(0, memcmp(e, &game[size_t(i) * 4], 4));
            continue;
        }
        EXPECT_EQ(e[0], e[1]);
        EXPECT_EQ(e[1], e[2]);
        if (i > 128) {
            EXPECT_LT(e[0], menu[size_t(i - 1) * 4]) << "darker than the entry before";
        }
    }
    EXPECT_GE(menu[128 * 4], 224);
    EXPECT_LE(menu[143 * 4], 32);
}

TEST_F(DemoMediaTest, LogoResourcesUnderBothNamesAndInTheirLayouts) {
    for (const char* name : {"Palette", "ColorLUT", "Balls"})
        EXPECT_EQ(Resource(("zvLogo." + std::string(name)).c_str()), Resource(("kvLogo." + std::string(name)).c_str()))
            << name;
    Bytes balls = Resource("kvLogo.Balls");
    ASSERT_EQ(balls.size() % 40, 0u);
    EXPECT_GT(balls.size() / 40, 50u);
    EXPECT_LE(balls.size() / 40, 1500u);
    for (size_t i = 0; i < balls.size(); i += 40) {
        EXPECT_TRUE(balls[i] == 96 || balls[i] == 128 || balls[i] == 160) << i / 40;
        EXPECT_GT(balls[i + 1], 0) << i / 40;
    }

    Bytes dump = Resource("Balls.Dump");
    ASSERT_GE(dump.size(), 449u * 4);
    auto value = [&](int i) { return U32At(dump.data() + 4 * i); };
    auto fits = [&](uint32_t offset, uint64_t size) { return offset >= 449 * 4 && offset + size <= dump.size(); };
    // Bilinear reads go one row and one column past the 64 x 64 samples.
    EXPECT_TRUE(fits(value(0), (65 * 64 + 1) * 4));
    for (int l = 0; l < 64; ++l) EXPECT_TRUE(fits(value(1 + l), 65 * 64 + 1)) << l;
    for (int n = 0; n < 128; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(fits(value(65 + n), 2u * n));
        ASSERT_TRUE(fits(value(193 + n), value(321 + n)));
        uint32_t total = 0;
        for (int j = 0; j < n; ++j) {
            uint8_t first = dump[value(65 + n) + 2 * j], length = dump[value(65 + n) + 2 * j + 1];
            EXPECT_LE(first + length, n);
            total += length;
        }
        EXPECT_EQ(total, value(321 + n));
        for (uint32_t k = 0; k < total; ++k) ASSERT_LE(dump[value(193 + n) + k], 15) << "shadow shade";
    }
}

// Walks one tile of the credits tile form; the number of pixels it covers,
// or -1 when it runs past its cell or the data.
int WalkOrderTile(const Bytes& order, size_t at) {
    if (at + 4 > order.size()) return -1;
    size_t i = at + 4;
    int pixels = 0;
    while (i < order.size()) {
        uint8_t b = order[i++];
        int n = b & 63;
        if (b == 0) return pixels;
        if (b < 0x40) i += n;          // shades
        else if (b < 0x80) i += n;     // literals
        else if (b < 0x89) n = 0;      // tint
        else if (b < 0xC0) i += 1;     // fill
        pixels += n;
        if (pixels > 1024 || i > order.size()) return -1;
    }
    return -1;
}

TEST_F(DemoMediaTest, CreditsTilesStayInsideTheirCells) {
    Bytes offsets = Resource("Tiles.Offset");
    Bytes order = Resource("Tiles.Order");
    int page_tiles = 0;
    for (int e = 0; e < 6924; ++e) {
        int32_t offset = static_cast<int32_t>(U32At(offsets.data() + 4 * e));
        if (offset == -1) continue;
        ASSERT_GE(offset, 0) << e;
        EXPECT_GE(WalkOrderTile(order, static_cast<size_t>(offset)), 0) << e;
        page_tiles += e >= 3000 && e < 3300;
    }
    EXPECT_GT(page_tiles, 20);
    // Every wipe stage is a tile; the last covers the whole cell.
    for (int s = 0; s < 24; ++s) EXPECT_NE(static_cast<int32_t>(U32At(offsets.data() + 4 * (6900 + s))), -1) << s;
    EXPECT_EQ(WalkOrderTile(order, U32At(offsets.data() + 4 * 6923)), 1024);
    // The window's cells (x 160..479, y 256..447) are left to the scrolling text.
    for (int row = 8; row < 14; ++row)
        for (int col = 5; col < 15; ++col)
            EXPECT_EQ(static_cast<int32_t>(U32At(offsets.data() + 4 * (3000 + 20 * row + col))), -1) << row << "," << col;
}

TEST_F(DemoMediaTest, CueListsEndAndNameSoundsOfTheFilmsSets) {
    const struct {
        const char* name;
        uint32_t first_id, last_id;
        int32_t frames;
    } cases[] = {{"SoundFXList.Logo", 203, 204, 40}, {"SoundFXList.Intro", 228, 265, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes list = Resource(c.name);
        ASSERT_EQ(list.size() % sizeof(SoundCue), 0u);
        std::vector<SoundCue> cues(list.size() / sizeof(SoundCue));
        memcpy(cues.data(), list.data(), list.size());
        ASSERT_GE(cues.size(), 2u);
        EXPECT_EQ(cues.back().frame, -1);
        for (size_t i = 0; i + 1 < cues.size(); ++i) {
            EXPECT_GE(cues[i].frame, i ? cues[i - 1].frame : 0);
            EXPECT_LT(cues[i].frame, c.frames);
            EXPECT_GE(cues[i].sound_id, c.first_id);
            EXPECT_LE(cues[i].sound_id, c.last_id);
            EXPECT_LE(cues[i].volume, 64u);
            EXPECT_LE(cues[i].pan, 64u);
        }
    }
}

TEST_F(DemoMediaTest, FilmsOpenAndDecodeInModeSizes) {
    const struct {
        const char* file;
        uint32_t width, height, frames;
    } cases[] = {
        {"Logo.w7v", 640, 480, 40},
        {"Logolq.w7v", 320, 240, 40},
        {"Intro.w7v", 640, 480, 72},
        {"Introlq.w7v", 320, 240, 72},
    };
    uint8_t palette[256][4];
    DemoPalette(palette);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string fatal = CatchFatal([&] {
            CinematicReader reader;
            ASSERT_TRUE(reader.Open(c.file));
            const CinematicHeader& h = reader.header();
            EXPECT_EQ(h.width, c.width);
            EXPECT_EQ(h.height, c.height);
            EXPECT_EQ(h.frame_count, c.frames);
            std::vector<uint8_t> first, last;
            for (uint32_t f = 0; f < h.frame_count; ++f) {
                reader.DecodeFrame();
                if (f == 0) {
                    EXPECT_TRUE(reader.palette_pending);
                    EXPECT_EQ(memcmp(reader.palette, palette, 1024), 0);
                    first.assign(reader.current(), reader.current() + size_t(h.width) * h.height);
                }
                if (f + 1 == h.frame_count) last.assign(reader.current(), reader.current() + size_t(h.width) * h.height);
                reader.SwapFrames();
            }
            EXPECT_NE(first, last) << "the film does not move";
        });
        EXPECT_EQ(fatal, "");
    }
}

// The sound layer on the kit's device-less output, shut down on every way out.
struct NullSound {
    NullSound() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        sound_enabled = 1;
        // The player's settings as a new install has them, whatever an earlier test left.
        music_active = sfx_active = 1;
        music_volume = 80;
        sfx_volume = 128;
        // From a kit that is down: an earlier test's game may have left it
        // running with its output open, which a second open refuses.
        SndKitShutdown();
        SndKitForceOpenFailure(0);
        SndKitUseNullDevice(true);
        f_init_sound();
        opened = SndKitOpenOutput(0, 22050, kSndStereo | kSndSixteenBit, 40) == kSndOk;
    }
    ~NullSound() {
        ShutdownSound();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(false);
    }
    bool opened = false;
    KeptValue<int32_t> kept_music_volume{music_volume}, kept_sfx_volume{sfx_volume};
    KeptValue<uint8_t> kept_music_active{music_active}, kept_sfx_active{sfx_active};
};

TEST_F(DemoMediaTest, TheTuneLoadsAndPlays) {
    NullSound sound;
    ASSERT_TRUE(sound.opened);
    ASSERT_TRUE(LoadMusic("Demo"));
    EXPECT_STREQ(Kit().module.name, "Demo");
    ASSERT_TRUE(StartMusic());
    // Two seconds of 22050 Hz stereo: the first bar of pad, bass and drums.
    std::vector<int16_t> out(22050 * 2 * 2);
    ASSERT_EQ(SndKitRender(out.data(), 22050 * 2), kSndOk);
    int peak = 0;
    size_t loud = 0;
    for (int16_t s : out) {
        peak = std::max(peak, std::abs(int{s}));
        loud += std::abs(int{s}) > 1000;
    }
    EXPECT_GT(loud, out.size() / 4);
    EXPECT_LT(peak, 32767) << "the mix clips";
}

// Loud samples in a stretch of 16-bit output.
size_t LoudSamples(const std::vector<int16_t>& out) {
    size_t loud = 0;
    for (int16_t s : out) loud += std::abs(int{s}) > 1000;
    return loud;
}

// The level's, the menus' and the credits' tunes go on past their last
// order with the kit's repeat off, as every film leaves it: each ends in a
// position jump back to its loop.
TEST_F(DemoMediaTest, LoopingTunesPlayOnPastTheirLastOrder) {
    for (const char* tune : {"Demo", "MENU", "Order"}) {
        SCOPED_TRACE(tune);
        NullSound sound;
        ASSERT_TRUE(sound.opened);
        ASSERT_TRUE(LoadMusic(tune));
        SetMusicRepeat(0);
        ASSERT_TRUE(StartMusic());
        const SndKitModule& m = Kit().module;
        // Half-second steps until the last order has been left, at most three minutes.
        constexpr uint32_t kStep = 11025;
        std::vector<int16_t> out(kStep * 2);
        bool reached_last = false, looped = false;
        for (int step = 0; step < 360 && !looped; ++step) {
            ASSERT_EQ(SndKitRender(out.data(), kStep), kSndOk);
            if (m.order_index == m.last_order) reached_last = true;
            else if (reached_last && m.order_index < m.last_order) looped = true;
        }
        ASSERT_TRUE(looped) << "the tune never went past its last order (now at order " << m.order_index << ")";
        EXPECT_TRUE(Kit().music_playing);
        // Five seconds after the jump: the tune sounds as it did at the start.
        std::vector<int16_t> after(22050 * 5 * 2);
        ASSERT_EQ(SndKitRender(after.data(), 22050 * 5), kSndOk);
        EXPECT_GT(LoudSamples(after), after.size() / 4);
    }
}

TEST_F(DemoMediaTest, TwoRunsWriteTheSameBytes) {
    ScopedWorkFolder again("demo_media_again");
    std::string error;
    ASSERT_TRUE(WriteDemoMedia(again.path().string(), &error)) << error;
    for (const char* name : kMediaFiles) {
        Bytes a, b;
        ASSERT_TRUE(ReadFileBytes((written_->path() / name).string(), &a, &error)) << error;
        ASSERT_TRUE(ReadFileBytes((again.path() / name).string(), &b, &error)) << error;
        EXPECT_TRUE(a == b) << name;
    }
}

} // namespace
