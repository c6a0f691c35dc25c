// The tile section cache on the emulated full screen: the layers blitted from
// the cache must give the picture the software road draws for the same view,
// in 8 and 16 bits, through eviction, animation, scenery changes and lost
// video memory; and the tile fragments of both roads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "render/section_cache.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/test_frame.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {

constexpr uint32_t kBackground = 3;
constexpr uint16_t kMirror = 0x400;
constexpr uint16_t kFirstAnimated = 100;

// Opaque tiles have no pixel of index 0; the others leave out exactly their
// 0 pixels, which is what the tileset writer's transparency records say.
Bytes TileImage(int n) {
    Bytes image(kTileImageSize);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t c = static_cast<uint8_t>(10 + 7 * n + ((x * 3 + y * 5 + n) & 15));
            bool hole = false;
            if (n == 6) hole = ((x / 3 + y / 5) & 1) != 0;
            if (n == 7) hole = x > y || (x < 4 && y > 20); // lopsided, so mirroring shows
            if (n == 8) hole = (x + y) % 4 == 0;
            if (n == 22) hole = (x / 8 + y / 8) % 2 == 0;
            image[y * 32 + x] = hole ? 0 : c;
        }
    return image;
}

// Tiles 1-5 and 9-21 opaque, 6-8 and 22 with holes (8 is of the translucent
// type), 21-23 the frames of the animated tiles.
Bytes FixtureTileset() {
    TilesetDescription d;
    d.title = "Cache tiles";
    for (int i = 0; i < 256; ++i) {
        d.palette[i][0] = static_cast<uint8_t>(i);
        d.palette[i][1] = static_cast<uint8_t>(255 - i);
        d.palette[i][2] = static_cast<uint8_t>(i / 2);
    }
    d.tiles.push_back(Bytes(kTileImageSize, 0));
    for (int n = 1; n <= 23; ++n) d.tiles.push_back(TileImage(n));
    Bytes file;
    std::string error;
    EXPECT_TRUE(BuildTilesetFile(d, &file, &error)) << error;
    return file;
}

using Pick = std::function<uint16_t(uint32_t x, uint32_t y)>;

void SetLayer(LevelDescription* d, int i, uint32_t w, uint32_t h, double speed, uint32_t flags, const Pick& pick) {
    LevelLayerDescription& l = d->layers[i];
    l.has_tiles = true;
    l.width = w;
    l.height = h;
    l.flags = flags;
    l.speed_x = l.speed_y = static_cast<int32_t>(speed * 65536);
    l.tiles.resize(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) l.tiles[y * w + x] = pick(x, y);
}

LevelDescription BaseLevel() {
    LevelDescription d;
    d.title = "Cache";
    d.tileset = "Tiles";
    d.first_animated_tile = kFirstAnimated;
    d.tile_types[8] = 1;
    AnimatedTileDescription slow, fast;
    slow.speed = 4;
    slow.frames = {21, 22, 23};
    fast.speed = 20;
    fast.frames = {22, uint16_t(7 | kMirror), 3, 21};
    d.animated = {slow, fast};
    return d;
}

// Parallax layers of every kind of tile: opaque groups, groups with holes
// and empty tiles, mirrored and animated tiles, repeating layers.
LevelDescription ParallaxLevel() {
    LevelDescription d = BaseLevel();
    SetLayer(&d, 7, 24, 18, 0, 0, [](uint32_t x, uint32_t y) { return uint16_t(1 + (x + 2 * y) % 5); });
    SetLayer(&d, 5, 13, 9, 0.5, kLayerWrapX | kLayerWrapY,
             [](uint32_t x, uint32_t y) { return uint16_t((x + y) % 3 == 0 ? 6 : (x * y) % 7 == 1 ? 9 + x % 5 : 0); });
    SetLayer(&d, 3, 60, 40, 1, 0, [](uint32_t x, uint32_t y) -> uint16_t {
        if (y > 25) return uint16_t(2 + (x % 4 == 3 ? kMirror : 0) + x % 3);
        if ((x + y) % 11 == 0) return kFirstAnimated + (x % 2);
        if ((x + y) % 13 == 0) return uint16_t((kFirstAnimated + 1) | kMirror);
        if (x % 5 == 1) return uint16_t(7 | ((y & 1) ? kMirror : 0));
        return y % 4 == 0 ? uint16_t(10 + (x + y) % 9) : 0;
    });
    SetLayer(&d, 1, 30, 24, 1.5, kLayerWrapX,
             [](uint32_t x, uint32_t y) { return uint16_t((x + 2 * y) % 9 == 0 ? 8 : (x % 7 == 0 ? 5 : 0)); });
    return d;
}

// A textured background behind small layers that do not repeat, so
// cameras past their ends see nothing of them.
LevelDescription TexturedLevel() {
    LevelDescription d = BaseLevel();
    SetLayer(&d, 7, 8, 8, 0, kLayerTextured, [](uint32_t x, uint32_t y) { return uint16_t(1 + (x * y) % 5); });
    SetLayer(&d, 4, 10, 6, 0.75, 0, [](uint32_t x, uint32_t y) { return uint16_t((x + y) % 2 ? 6 : 11); });
    SetLayer(&d, 3, 21, 15, 1, 0,
             [](uint32_t x, uint32_t y) {
                 return uint16_t(x % 6 < 4 && y % 3 ? 12 + (x + y) % 6 : (x % 6 == 5 ? 7 : 0));
             });
    return d;
}

// Nothing but empty groups: only what is drawn over the layers shows.
LevelDescription EmptyLevel() {
    LevelDescription d = BaseLevel();
    SetLayer(&d, 3, 8, 8, 1, 0, [](uint32_t, uint32_t) { return uint16_t(0); });
    return d;
}

struct Camera {
    int32_t x, y;
};
const Camera kCameras[] = {{0, 0},     {37, 13}, {127, 31}, {128, 32}, {-50, -70},
                           {1000, 300}, {333, 517}, {-1, 95},  {1900, 1250}};

struct View {
    ViewRect rect;
    int32_t inset;
};
// The software road's occlusion pass counts a view's columns in whole bytes,
// so the inset keeps the width a multiple of 8: 320 - 8.
const View kViews[] = {{{0, 0, 640, 480}, 0}, {{0, 240, 640, 480}, 0}, {{320, 0, 640, 480}, 8}};

struct Fragment {
    int32_t x, y;
    uint32_t tile, quarter;
};
std::vector<Fragment> fragments_to_draw;

void DrawFragmentsHook(int32_t) {
    for (const Fragment& f : fragments_to_draw) DrawTileFragment(f.x, f.y, f.tile, f.quarter);
}

class SectionCacheTest : public GameDisplayTest {
protected:
    void SetUp() override {
        GameDisplayTest::SetUp();
        own_pool_ = !memPoolExists();
        if (own_pool_) CreateMemoryPool();
        FreezeClock();
        SetNow(10000);
        saved_max_ = max_cache_sections;
        saved_hooks_ = sprite_command_hooks;
        sprite_command_hooks = {};
        fragments_to_draw.clear();
        hardware_acceleration_setting = 1;
        triple_buffering = 0;
        view_inset = 0;
        low_detail_option = 0;
        textured_background_option = 1;
        sprite_count = 0;
        memset(players, 0, sizeof players);
    }
    void TearDown() override {
        FreeSectionCache();
        max_cache_sections = saved_max_;
        sprite_command_hooks = saved_hooks_;
        view_inset = 0;
        for (int i = 0; i < kLayerCount; ++i) layer_rows[i] = nullptr, layer_has_tiles[i] = 0;
        memset(layer_grid, 0, sizeof layer_grid);
        memset(tile_images, 0, sizeof tile_images);
        memset(tile_transparency, 0, sizeof tile_transparency);
        memset(tile_masks, 0, sizeof tile_masks);
        tile_groups = nullptr;
        tile_groups_size = 0;
        animated_tile_count = 0;
        DiscardTile16Copies();
        memPoolFree(0);
        if (own_pool_) DestroyMemoryPool();
        GameDisplayTest::TearDown();
    }

    // The emulated full screen at 640 x 480, 16-bit modes admitted.
    void OpenFullScreen(uint8_t depth) {
        SelectVideoMode(-1);
        video_mode_selection.mode_filter = nullptr;
        SetVideoModeSelection(&video_mode_selection);
        ASSERT_TRUE(Set(kDisplayAnyFullScreen, 640, 480, depth));
        ASSERT_EQ(display_accelerated, 1);
        ASSERT_EQ(bits_per_pixel, depth);
    }

    void Load(const LevelDescription& d) {
        FreeSectionCache();
        memPoolFree(0);
        Bytes level;
        std::string error;
        ASSERT_TRUE(BuildLevelFile(d, &level, &error)) << error;
        folder_.Write("Cache.w7l", level);
        folder_.Write("Tiles.w7t", FixtureTileset());
        char name[kLevelNameBufferSize] = "Cache";
        ASSERT_EQ(LoadLevel(name), kReadOk);
        char tiles[kLevelNameBufferSize] = "Tiles";
        ASSERT_EQ(LoadTileset(tiles), kReadOk);
        // The tileset brought its palette: the 16-bit tables follow it.
        BuildPaletteTables();
    }

    // One frame of the view through the accelerated road into the back
    // buffer, and the same view by the software road into a frame of its
    // own; both start from the background colour.
    void DrawBothRoads(const Camera& c, const View& v, TestFrame* cached, TestFrame* software) {
        view_inset = v.inset;
        StepAnimatedTiles();
        ASSERT_TRUE(f_lock_surfaces());
        ASSERT_EQ(frame_lock_mode, 1);
        const int32_t bytes = bits_per_pixel / 8;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640 * bytes; ++x) render_target.pixels[y * render_target.pitch + x] = kBackground;
        ComputeLayerPositions(0, c.x * 65536, c.y * 65536, v.rect);
        DrawTileLayers(0, v.rect);
        for (int32_t y = 0; y < 480; ++y)
            memcpy(cached->pixels() + y * cached->pitch(), render_target.pixels + y * render_target.pitch,
                   size_t(640) * bytes);
        {
            // The view's grids and masks are still those of the frame above.
            software->Fill(bits_per_pixel == 16 ? kBackground * 0x101 : kBackground);
            software->Install();
            if (bits_per_pixel == 16)
                DrawTileLayers16(software->pixels(), software->pitch());
            else
                DrawTileLayers8(software->pixels(), software->pitch());
        }
        ASSERT_TRUE(f_unlock_surfaces());
        f_do_blit_flip();
    }

    ::testing::AssertionResult RoadsAgree(const Camera& c, const View& v, const std::string& name) {
        TestFrame cached(640, 480, bits_per_pixel), software(640, 480, bits_per_pixel);
        DrawBothRoads(c, v, &cached, &software);
        return FramesEqual(cached, software, name);
    }

    static std::vector<std::string> CacheLines() {
        std::vector<std::string> lines;
        for (const std::string& l : video_lines)
            if (l.rfind("CACHE:", 0) == 0) lines.push_back(l);
        return lines;
    }

    ScopedWorkFolder folder_{"section_cache"};

private:
    bool own_pool_ = false;
    uint32_t saved_max_ = 0;
    SpriteCommandHooks saved_hooks_{};
};

TEST_F(SectionCacheTest, CachedRoadDrawsWhatTheSoftwareRoadDraws) {
    const LevelDescription levels[] = {ParallaxLevel(), TexturedLevel()};
    for (uint8_t depth : {8, 16}) {
        OpenFullScreen(depth);
        for (const LevelDescription& level : levels) {
            Load(level);
            video_lines.clear();
            uint32_t now = 20000;
            for (const View& v : kViews)
                for (const Camera& c : kCameras) {
                    SetNow(now += 17);
                    EXPECT_TRUE(RoadsAgree(c, v, "cached_" + std::to_string(depth)))
                        << depth << " bits, level with layer 7 flags " << level.layers[7].flags << ", camera " << c.x
                        << "," << c.y << ", view left " << v.rect.left << " top " << v.rect.top;
                }
            EXPECT_EQ(CacheLines(), std::vector<std::string>{"CACHE: Created section cache with 512 entries"});
        }
    }
}

TEST_F(SectionCacheTest, SmallCacheEvictsAndStillDrawsEverySection) {
    // Two slots for a view of dozens of sections: nearly every section evicts.
    // With the clock standing still the steps must still reach this frame.
    struct Case {
        uint32_t max_sections;
        uint32_t clock_step;
    } cases[] = {{2, 0}, {2, 900}, {8, 3000}, {32, 0}};
    OpenFullScreen(8);
    Load(ParallaxLevel());
    for (const Case& k : cases) {
        FreeSectionCache();
        max_cache_sections = k.max_sections;
        video_lines.clear();
        uint32_t now = 50000;
        for (int round = 0; round < 2; ++round)
            for (const Camera& c : kCameras) {
                SetNow(now += k.clock_step);
                EXPECT_TRUE(RoadsAgree(c, kViews[0], "small_cache"))
                    << k.max_sections << " slots, step " << k.clock_step << ", camera " << c.x << "," << c.y;
                EXPECT_EQ(section_slot_count, k.max_sections);
            }
        EXPECT_EQ(CacheLines(), std::vector<std::string>{"CACHE: Created section cache with " +
                                                         std::to_string(k.max_sections) + " entries"});
    }
}

TEST_F(SectionCacheTest, VideoMemoryLimitsTheSlots) {
    // The screen and one back buffer take 2 x 307200 bytes; the fragments'
    // surface 8192; a section surface of 15 slots 61440.
    constexpr uint32_t kScreens = 2 * 640 * 480, kTiles = 256 * 32, kSurface = 128 * 480;
    struct Case {
        uint32_t video_memory;
        const char* line;
    } cases[] = {
        {kScreens + kTiles + 3 * kSurface + 100, "CACHE: Created section cache with 45 entries"},
        // No section surface at all: the layers are drawn as in software.
        {kScreens + kTiles + 100, "CACHE: Created section cache with 0 entries"},
    };
    for (const Case& k : cases) {
        HostDdConfig config;
        config.video_memory = k.video_memory;
        Redetect(config);
        OpenFullScreen(8);
        Load(ParallaxLevel());
        video_lines.clear();
        for (const Camera& c : kCameras) EXPECT_TRUE(RoadsAgree(c, kViews[0], "limited")) << k.line;
        EXPECT_EQ(CacheLines(), std::vector<std::string>{k.line});
        FreeSectionCache();
    }
}

TEST_F(SectionCacheTest, NoRoomForTheFragmentSurfaceEndsTheProgram) {
    HostDdConfig config;
    config.video_memory = 2 * 640 * 480 + 100;
    Redetect(config);
    OpenFullScreen(8);
    Load(ParallaxLevel());
    last_display_error = nullptr;
    ASSERT_TRUE(f_lock_surfaces());
    ComputeLayerPositions(0, 0, 0, kViews[0].rect);
    const std::string message = CatchFatal([] { DrawTileLayers(0, kViews[0].rect); });
    EXPECT_EQ(message,
              "Cannot create a tiles cache surface sized 256x32 in the video memory.\n\nReason: Out of Video Memory"
              "\n\nPlease solve this problem and restart Pell Hobblefoot 2.");
    EXPECT_EQ(section_cache_exists, 0);
}

TEST_F(SectionCacheTest, AnimatedTilesChangeInCachedSections) {
    for (uint8_t depth : {8, 16}) {
        OpenFullScreen(depth);
        Load(ParallaxLevel());
        // The camera stands still: after the first frame every section is a
        // hit, and only the animation brings new tiles into the slots.
        for (uint32_t ms : {0u, 40u, 60u, 110u, 260u, 300u, 520u, 760u, 1010u, 1250u, 1500u})
            for (const Camera& c : {Camera{37, 13}, Camera{333, 517}}) {
                SetNow(100000 + ms);
                EXPECT_TRUE(RoadsAgree(c, kViews[0], "animated")) << depth << " bits at " << ms << " ms";
            }
    }
}

TEST_F(SectionCacheTest, SceneryChangeRedrawsOnlyTheChangedSquare) {
    OpenFullScreen(8);
    Load(ParallaxLevel());
    const Camera c{0, 832}; // rows 26 and below of layer 3: opaque groups
    ASSERT_TRUE(RoadsAgree(c, kViews[0], "scenery_before"));
    const uint32_t g = layer_rows[3][27][1];
    ASSERT_NE(g, 0u);
    SectionCacheEntry& e = section_cache[g];
    ASSERT_NE(e.surface, nullptr);
    EXPECT_EQ(e.blit_mode, 1);

    // The scenery code empties tile 0 and puts tile 6 in place of tile 2.
    tile_groups[4 * g] = 0;
    tile_groups[4 * g + 2] = 6;
    RefreshSectionIfCached(g, 4);
    ASSERT_TRUE(f_ddsurf_lock(e.surface));
    uint8_t* slot = e.surface->pixels + e.slot_y * e.surface->pitch;
    const int32_t pitch = e.surface->pitch;
    const Bytes six = TileImage(6);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(slot[y * pitch + x], 0) << "tile 0 leaves the colour key";
            ASSERT_EQ(slot[y * pitch + 64 + x], six[y * 32 + x]);
        }
    // Squares whose tiles did not change are not drawn again: a mark stays.
    const uint8_t kept = slot[32];
    slot[32] = static_cast<uint8_t>(kept ^ 0x55);
    f_ddsurf_unlock(e.surface);
    EXPECT_EQ(e.blit_mode, 2);
    EXPECT_EQ(RefreshSection(g, 15), 0);
    ASSERT_TRUE(f_ddsurf_lock(e.surface));
    slot = e.surface->pixels + e.slot_y * e.surface->pitch;
    EXPECT_EQ(slot[32], kept ^ 0x55);
    slot[32] = kept;
    f_ddsurf_unlock(e.surface);
    EXPECT_TRUE(RoadsAgree(c, kViews[0], "scenery_after"));

    // Groups that are not cached are left to the next frame that shows them.
    EXPECT_EQ(RefreshSection(layer_rows[3][2][1], 15), -1);
    EXPECT_EQ(RefreshSection(0xFFFFFFu, 15), -1);
}

TEST_F(SectionCacheTest, LostVideoMemoryRebuildsTheCache) {
    for (uint8_t depth : {8, 16}) {
        OpenFullScreen(depth);
        Load(ParallaxLevel());
        fragments_to_draw = {{100, 100, 5, 0}, {200, 150, 7 | kMirror, 3}};
        sprite_command_hooks.draw_particles = DrawFragmentsHook;
        video_lines.clear();
        const Camera c{37, 13};
        ASSERT_TRUE(RoadsAgree(c, kViews[0], "before_loss"));
        // Alt+Tab and back: every video-memory surface comes back empty.
        HostDdLoseSurfaces();
        RestoreDisplaySurfaces(false);
        EXPECT_TRUE(RoadsAgree(c, kViews[0], "after_loss")) << depth << " bits";
        EXPECT_TRUE(RoadsAgree(Camera{128, 32}, kViews[0], "after_loss_moved")) << depth << " bits";
        EXPECT_EQ(CacheLines().size(), 2u);

        // Where no section is drawn, the fragments' own surface notices the loss.
        Load(EmptyLevel());
        video_lines.clear();
        ASSERT_TRUE(RoadsAgree(c, kViews[0], "fragments_before_loss"));
        HostDdLoseSurfaces();
        RestoreDisplaySurfaces(false);
        ASSERT_EQ(tile_slot_surface->restored, 1);
        EXPECT_TRUE(RoadsAgree(c, kViews[0], "fragments_after_loss")) << depth << " bits";
        EXPECT_EQ(tile_slot_surface->restored, 0);
        EXPECT_EQ(CacheLines().size(), 1u);
        FreeSectionCache();
    }
}

TEST_F(SectionCacheTest, TileFragmentsAreClippedToTheViewOnBothRoads) {
    // More tiles than the eight slots, so slots are refilled within a frame.
    std::vector<Fragment> cases;
    const int32_t edges[][2] = {{-10, 40}, {40, -7}, {-15, -15}, {630, 100}, {100, 470}, {632, 472},
                                {-16, 50}, {640, 50}, {50, 480}, {300, 200}};
    uint32_t tile = 1;
    for (auto& e : edges)
        for (uint32_t q = 0; q < 4; ++q, tile = tile % 22 + 1)
            cases.push_back({e[0] + int32_t(q) * 3, e[1], tile | (tile % 3 == 0 ? kMirror : 0u), q});
    for (uint8_t depth : {8, 16}) {
        OpenFullScreen(depth);
        Load(EmptyLevel());
        fragments_to_draw = cases;
        sprite_command_hooks.draw_particles = DrawFragmentsHook;
        for (const View& v : kViews)
            EXPECT_TRUE(RoadsAgree(Camera{0, 0}, v, "fragments")) << depth << " bits, view " << v.rect.left;

        // A right-hand quarter at x = -10 keeps tile columns 26 to 31 at view columns 0 to 5.
        fragments_to_draw = {{-10, 20, 5, 1}};
        TestFrame cached(640, 480, depth), software(640, 480, depth);
        DrawBothRoads(Camera{0, 0}, kViews[0], &cached, &software);
        EXPECT_TRUE(FramesEqual(cached, software, "fragment_left"));
        const Bytes five = TileImage(5);
        const uint32_t background = depth == 16 ? kBackground * 0x101 : kBackground;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 6; ++x) {
                const uint8_t index = five[y * 32 + 26 + x];
                ASSERT_EQ(software.Get(x, 20 + y), depth == 16 ? palette16_opaque[index] : index) << x << "," << y;
            }
            ASSERT_EQ(software.Get(6, 20 + y), background);
        }
        EXPECT_EQ(software.Get(0, 19), background);
        EXPECT_EQ(software.Get(0, 36), background);
    }
}

TEST_F(SectionCacheTest, OtherFramesAreDrawnBySoftware) {
    Load(ParallaxLevel());
    struct Case {
        DisplayKind kind;
        int32_t menu_frame;
    } cases[] = {{kDisplayAnyWindowed, 0}, {kDisplayAnyFullScreen, 1}};
    for (const Case& k : cases) {
        SelectVideoMode(-1);
        ASSERT_TRUE(Set(k.kind, 640, 480, 8));
        display_accelerated = 1;
        menu_frame_active = k.menu_frame;
        ASSERT_TRUE(f_lock_surfaces());
        memset(render_target.pixels, kBackground, size_t(render_target.pitch) * 480);
        ComputeLayerPositions(0, 37 * 65536, 13 * 65536, kViews[0].rect);
        DrawTileLayers(0, kViews[0].rect);
        TestFrame drawn(640, 480, 8), software(640, 480, 8);
        for (int32_t y = 0; y < 480; ++y)
            memcpy(drawn.pixels() + y * drawn.pitch(), render_target.pixels + y * render_target.pitch, 640);
        {
            software.Fill(kBackground);
            software.Install();
            DrawTileLayers8(software.pixels(), software.pitch());
        }
        ASSERT_TRUE(f_unlock_surfaces());
        EXPECT_TRUE(FramesEqual(drawn, software, "other_frames")) << "kind " << int(k.kind);
        // A window never gets the cache; the menu frame leaves it unused.
        EXPECT_EQ(section_cache_exists, k.kind == kDisplayAnyFullScreen ? 1 : 0);
        FreeSectionCache();
    }
    menu_frame_active = 0;
}

} // namespace
