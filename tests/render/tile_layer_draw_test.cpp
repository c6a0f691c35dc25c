#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "game/anim_frames.h"
#include "platform/game_units.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/test_frame.h"
#include "tools/writer.h"

namespace {

// A tile with its transparency record, as the tileset writer stores it.
struct TestTile {
    std::vector<uint8_t> image = std::vector<uint8_t>(kTileImageSize, 0);
    std::vector<uint8_t> record;
    void Finish() { record = TileTransparencyRecord(image); }
};

class TileLayerDrawTest : public ::testing::Test {
protected:
    std::vector<TestTile> tiles;
    std::vector<uint16_t> groups;
    std::vector<uint16_t> maps[kLayerCount];
    std::vector<uint16_t*> rows[kLayerCount];
    std::unique_ptr<uint8_t[]> saved_blend{new uint8_t[256 * 256]};
    uint32_t saved_dim[256], saved_word[256], saved_high[256], saved_quarter;
    // The view the drawer leaves behind is read by others (the tile fragments).
    int32_t saved_view[4];

    void SetUp() override {
        memcpy(saved_blend.get(), blend_table, sizeof blend_table);
        memcpy(saved_dim, palette16_dim, sizeof saved_dim);
        memcpy(saved_word, palette16_opaque_word, sizeof saved_word);
        memcpy(saved_high, palette16_opaque_high, sizeof saved_high);
        saved_quarter = quarter_mask;
        saved_view[0] = view_width, saved_view[1] = view_height, saved_view[2] = view_left, saved_view[3] = view_top;
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; ++d) blend_table[s][d] = static_cast<uint8_t>((s * 3 + d) | 1);
            uint32_t c = s ? (s * 257u) | 1 : 0;
            palette16_opaque_word[s] = c & 0xFFFF;
            palette16_opaque_high[s] = (c & 0xFFFF) << 16;
            palette16_dim[s] = (s * 97u) & 0xFFFF;
        }
        quarter_mask = 0x39E7;
        DiscardTile16Copies();
        memset(&tileset.opaque, 0, sizeof tileset.opaque);
        memset(tile_images, 0, sizeof tile_images);
        memset(tile_transparency, 0, sizeof tile_transparency);
        level_info = LevelInfo{};
        memset(layer_grid, 0, sizeof layer_grid);
        for (int i = 0; i < kLayerCount; ++i) {
            layer_has_tiles[i] = 0;
            layer_rows[i] = nullptr;
            layer_textured[i] = layer_light_dots[i] = layer_wrap_x[i] = layer_wrap_y[i] = 0;
            layer_x[i] = layer_y[i] = 0;
        }
        view_inset = 0;
        low_detail_option = 0;
        textured_background_option = 1;
        hardware_acceleration_setting = 0;
        occlusion_forced_off = 0;
        tiles.resize(1);
        tiles[0].Finish();
        groups.assign(4, 0);
        // 1-4: solid colours; 5: opaque rows of varied colours; 6: holes; 7: translucent.
        for (int c = 1; c <= 4; ++c) AddTile([c](int, int) { return 10 * c; }, true);
        AddTile([](int x, int y) { return 60 + ((x * 7 + y * 3) & 31); }, true);
        AddTile([](int x, int y) { return ((x / 3 + y / 5) & 1) ? 120 + x : 0; }, false);
        AddTile([](int x, int y) { return (x + y) % 4 ? 200 + y : 0; }, false, 1);
    }
    void TearDown() override {
        memcpy(blend_table, saved_blend.get(), sizeof blend_table);
        memcpy(palette16_dim, saved_dim, sizeof saved_dim);
        memcpy(palette16_opaque_word, saved_word, sizeof saved_word);
        memcpy(palette16_opaque_high, saved_high, sizeof saved_high);
        quarter_mask = saved_quarter;
        view_width = saved_view[0], view_height = saved_view[1], view_left = saved_view[2], view_top = saved_view[3];
        DiscardTile16Copies();
        memset(tile_images, 0, sizeof tile_images);
        memset(tile_transparency, 0, sizeof tile_transparency);
        tile_groups = nullptr;
        tile_groups_size = 0;
        for (int i = 0; i < kLayerCount; ++i) layer_rows[i] = nullptr, layer_has_tiles[i] = 0;
        memset(layer_grid, 0, sizeof layer_grid);
        occlusion_forced_off = 0;
    }
    template <class F>
    void AddTile(F colour, bool opaque, int type = 0) {
        TestTile t;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) t.image[y * 32 + x] = static_cast<uint8_t>(colour(x, y));
        t.Finish();
        tiles.push_back(std::move(t));
        uint32_t v = static_cast<uint32_t>(tiles.size() - 1);
        tileset.opaque[v] = opaque;
        level_info.tile_types[v] = static_cast<uint8_t>(type);
    }
    void Publish() {
        for (size_t v = 0; v < tiles.size(); ++v) {
            tile_images[v] = tiles[v].image.data();
            tile_transparency[v] = tiles[v].record.data();
        }
        tile_groups = groups.data();
        tile_groups_size = static_cast<uint32_t>(groups.size() * 2);
    }
    // Every layer patchy, in a pattern of its own, every other one wrapping:
    // each covers parts of the ones behind it.
    void PatchyLayers() {
        for (int i = 0; i < kLayerCount; ++i)
            Layer(i, 24, 20,
                  [i](uint32_t x, uint32_t y) { return (x * 5 + y * 3 + i) % 9 < 4 ? 1 + (x + y + i) % 7 : 0; },
                  i % 2 ? kLayerWrapX | kLayerWrapY : 0);
        Publish();
    }
    // A layer of w x h tiles whose tile at (x, y) is pick(x, y).
    template <class F>
    void Layer(int i, uint32_t w, uint32_t h, F pick, uint32_t flags = 0) {
        uint32_t gpr = (w + 3) / 4;
        maps[i].assign(gpr * h, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t g = 0; g < gpr; ++g) {
                uint16_t q[4];
                bool any = false;
                for (int k = 0; k < 4; ++k) {
                    uint32_t x = 4 * g + k;
                    q[k] = static_cast<uint16_t>(x < w ? pick(x, y) : 0);
                    any |= q[k] != 0;
                }
                if (!any) continue;
                maps[i][y * gpr + g] = static_cast<uint16_t>(groups.size() / 4);
                groups.insert(groups.end(), q, q + 4);
            }
        rows[i].clear();
        for (uint32_t y = 0; y < h; ++y) rows[i].push_back(maps[i].data() + y * gpr);
        layer_rows[i] = rows[i].data();
        layer_has_tiles[i] = 1;
        layer_width[i] = w;
        layer_groups_per_row[i] = gpr;
        layer_height[i] = h;
        layer_wrap_x[i] = (flags & kLayerWrapX) != 0;
        layer_wrap_y[i] = (flags & kLayerWrapY) != 0;
        layer_textured[i] = (flags & kLayerTextured) != 0;
    }

    // The picture one pixel at a time: farthest layer first, every solid pixel
    // over what lies behind, translucent pixels blended.
    void Reference(TestFrame* f, int32_t w, int32_t h) {
        for (int L = kLayerCount - 1; L >= 0; --L) {
            if (!layer_has_tiles[L] || !layer_rows[L]) continue;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    int64_t lx = (layer_x[L] >> 16) + x, ly = (layer_y[L] >> 16) + y;
                    int64_t tx = lx >> 5, ty = ly >> 5;
                    int64_t W = layer_groups_per_row[L] * 4, H = layer_height[L];
                    if (layer_wrap_x[L]) tx = ((tx % W) + W) % W;
                    if (layer_wrap_y[L]) ty = ((ty % H) + H) % H;
                    if (tx < 0 || ty < 0 || tx >= W || ty >= H) continue;
                    uint32_t g = layer_rows[L][ty][tx / 4];
                    if (!g) continue;
                    uint32_t v = groups[4 * g + tx % 4];
                    if (!v) continue;
                    uint8_t s = tiles[v].image[(ly & 31) * 32 + (lx & 31)];
                    if (!s) continue;
                    bool translucent = level_info.tile_types[v] == 1;
                    if (f->bits() == 8) {
                        f->Set(x, y, translucent ? blend_table[s][f->Get(x, y)] : s);
                    } else {
                        uint32_t d = f->Get(x, y);
                        f->Set(x, y, translucent ? (palette16_dim[s] + ((d >> 2) & quarter_mask)) & 0xFFFF
                                                 : palette16_opaque_word[s]);
                    }
                }
        }
    }

    void Compare(int32_t w, int32_t h, int bits, const std::string& name) {
        TestFrame actual(w, h, bits), expected(w, h, bits);
        actual.Fill(3);
        expected.Fill(3);
        actual.Install();
        DrawTileLayers(0, ViewRect{0, 0, w, h});
        Reference(&expected, view_width, view_height);
        EXPECT_TRUE(FramesEqual(actual, expected, name));
        EXPECT_EQ(actual.GuardDamage(), "");
    }
};

struct Camera {
    int32_t x, y;
};
const Camera kCameras[] = {{0, 0}, {37, 13}, {127, 31}, {128, 32}, {-50, -70}, {1000, 300}, {33, 64}, {-1, 95}};

TEST_F(TileLayerDrawTest, OneOpaqueLayerMatchesTheReference) {
    Layer(3, 40, 30, [](uint32_t x, uint32_t y) { return 1 + (x + y) % 5; });
    Publish();
    for (int bits : {8, 16})
        for (const Camera& c : kCameras) {
            layer_x[3] = c.x * kPx;
            layer_y[3] = c.y * kPx;
            Compare(320, 200, bits, "one_layer");
        }
}

TEST_F(TileLayerDrawTest, StackedLayersWithHolesWrapAndTranslucencyMatchTheReference) {
    Layer(7, 9, 7, [](uint32_t x, uint32_t y) { return 1 + (x * 3 + y) % 5; }, kLayerWrapX | kLayerWrapY);
    Layer(5, 13, 5, [](uint32_t x, uint32_t y) { return (x + y) % 3 == 0 ? 6 : 0; }, kLayerWrapX);
    Layer(3, 30, 20, [](uint32_t x, uint32_t y) { return y > 10 ? 2 + x % 2 : (x % 4 == 1 ? 6 : 0); });
    Layer(0, 20, 20, [](uint32_t x, uint32_t y) { return (x + 2 * y) % 5 == 0 ? 7 : (x % 7 == 0 ? 5 : 0); });
    Publish();
    const int32_t sizes[][2] = {{320, 200}, {303, 201}, {640, 480}};
    for (int bits : {8, 16})
        for (auto& size : sizes)
            for (const Camera& c : kCameras) {
                for (int i = 0; i < kLayerCount; ++i) {
                    layer_x[i] = (c.x * (i + 1) / 3) * kPx;
                    layer_y[i] = (c.y * (i + 2) / 4) * kPx;
                }
                layer_x[7] = layer_y[7] = 0;
                Compare(size[0], size[1], bits, "stacked");
            }
}

// A view whose width is not a multiple of 8 (an inset view) still shows a
// tile that begins in its last few columns.
TEST_F(TileLayerDrawTest, TileInTheLastColumnsOfANarrowViewIsDrawn) {
    Layer(3, 40, 30, [](uint32_t x, uint32_t y) { return 1 + (x + y) % 5; });
    Publish();
    layer_y[3] = 0;
    for (int bits : {8, 16})
        for (int32_t width : {314, 317, 319}) {
            // The tile at layer column 10 starts at view column 312.
            layer_x[3] = 8 * kPx;
            Compare(width, 64, bits, "narrow_edge");
        }
}

// A view narrower than a section or lower than a tile row (a small window
// split four ways) is drawn inside itself: a first section or row cut before
// the view is cut at its end too.
TEST_F(TileLayerDrawTest, ViewSmallerThanASectionStaysInside) {
    Layer(3, 40, 30, [](uint32_t x, uint32_t y) { return 1 + (x + 2 * y) % 7; });
    Publish();
    const int32_t sizes[][2] = {{100, 60}, {64, 20}, {30, 30}};
    for (int bits : {8, 16})
        for (auto& size : sizes)
            for (const Camera& c : kCameras) {
                layer_x[3] = c.x * kPx;
                layer_y[3] = c.y * kPx;
                Compare(size[0], size[1], bits, "small_view");
            }
}

TEST_F(TileLayerDrawTest, OcclusionForcedOffGivesTheSamePicture) {
    PatchyLayers();
    for (int bits : {8, 16})
        for (const Camera& c : kCameras) {
            for (int i = 0; i < kLayerCount; ++i) {
                layer_x[i] = c.x * (8 - i) * kPx / 4;
                layer_y[i] = c.y * (8 - i) * kPx / 4 + i * 3 * kPx;
            }
            TestFrame on(320, 240, bits), off(320, 240, bits);
            on.Install();
            occlusion_forced_off = 0;
            DrawTileLayers(0, ViewRect{0, 0, 320, 240});
            off.Install();
            occlusion_forced_off = 1;
            DrawTileLayers(0, ViewRect{0, 0, 320, 240});
            EXPECT_TRUE(FramesEqual(on, off, "occlusion"));
        }
}

// Sprites on every layer, in several blits, mirrored and not, inside the view
// and across its edges: those the solid pixels of nearer layers hide whole are
// passed over, and the picture is the one drawn with every sprite. A hooked
// command (which may read pixels it does not write) keeps every sprite of
// its layer and the farther ones.
TEST_F(TileLayerDrawTest, SpritesUnderNearerLayersAreLeftOutAndThePictureStays) {
    PatchyLayers();
    constexpr int kFirst = 4990;
    const int sizes[][2] = {{5, 7}, {24, 16}, {40, 33}, {3, 30}};
    std::vector<Bytes> images;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) pixels[r * w + c] = static_cast<uint8_t>((c + r) % 5 ? 30 + c + 2 * r : 0);
        images.push_back(EncodeSpriteImage(pixels.data(), w, h, 0, false));
    }
    const AnimFrame saved[4] = {frame_table[kFirst], frame_table[kFirst + 1], frame_table[kFirst + 2],
                                frame_table[kFirst + 3]};
    for (int n = 0; n < 4; ++n) {
        frame_table[kFirst + n] = AnimFrame{};
        frame_table[kFirst + n].image = images[n].data();
    }
    const uint8_t commands[] = {kSpritePlain, kSpriteTranslucent, kSpriteSolidColour, kSpriteColourOffset};
    auto queue = [&](int hooked_layer) {
        ClearSpriteList();
        for (int n = 0; n < 400; ++n) {
            SpriteListEntry& e = sprite_list[sprite_count++];
            e = SpriteListEntry{};
            e.x = (n * 53) % 360 - 30;
            e.y = (n * 31) % 280 - 30;
            e.frame = static_cast<uint16_t>(kFirst + n % 4);
            e.command = commands[n / 4 % 4];
            e.parameter = static_cast<uint8_t>(n % 3 + 1);
            e.direction = n % 3 == 0 ? 0x80 : 0;
            e.layer = static_cast<uint8_t>(n / 16 % kLayerCount);
            e.view = static_cast<uint8_t>(n % 17 == 0);
            layer_has_sprites[e.layer] = 1;
        }
        if (hooked_layer >= 0) {
            SpriteListEntry& e = sprite_list[sprite_count++];
            e = SpriteListEntry{};
            e.command = kSpritePlayerRipple;
            e.layer = static_cast<uint8_t>(hooked_layer);
        }
    };
    int covered = 0, shown = 0;
    for (int hooked_layer : {-1, 4})
        for (int bits : {8, 16})
            for (const Camera& c : kCameras) {
                SelectSpriteBlitters(bits);
                for (int i = 0; i < kLayerCount; ++i) {
                    layer_x[i] = c.x * (8 - i) * kPx / 4;
                    layer_y[i] = c.y * (8 - i) * kPx / 4 + i * 3 * kPx;
                }
                queue(hooked_layer);
                TestFrame on(320, 240, bits), off(320, 240, bits);
                on.Install();
                occlusion_forced_off = 0;
                // A view that found none covered looks again only 16 frames on.
                ForgetOcclusion();
                DrawTileLayers(0, ViewRect{0, 0, 320, 240});
                covered += sprite_covered_count;
                for (int32_t i = 0; i < sprite_count; ++i)
                    if (sprite_covered[i]) {
                        EXPECT_EQ(sprite_list[i].view, 0);
                        if (hooked_layer >= 0) {
                            EXPECT_LT(sprite_list[i].layer, hooked_layer);
                        }
                    }
                shown += 400 - sprite_covered_count;
                off.Install();
                occlusion_forced_off = 1;
                DrawTileLayers(0, ViewRect{0, 0, 320, 240});
                EXPECT_EQ(sprite_covered_count, 0);
                EXPECT_TRUE(FramesEqual(on, off, "covered_sprites"));
            }
    EXPECT_GT(covered, 50) << "too few sprites covered for the test to tell";
    EXPECT_GT(shown, covered);
    ClearSpriteList();
    for (int n = 0; n < 4; ++n) frame_table[kFirst + n] = saved[n];
    SelectSpriteBlitters(8);
}

// The pass keeps the masks of the nearest layers that did not change, and
// starts the others from each band's kept strip: a still view whose farther
// layers move, whose tiles change (a map entry, an animated tile's slot
// showing another tile) and whose masks someone else overwrote draws what a
// pass from the top draws, frame after frame.
TEST_F(TileLayerDrawTest, KeptOcclusionFollowsMovedLayersAndChangedTiles) {
    PatchyLayers();
    constexpr int kSteps = 15;
    // The frames of one run; fresh: every pass from the top.
    auto run = [&](int bits, bool fresh, int* kept_layers) {
        std::vector<std::vector<uint8_t>> frames;
        std::vector<uint16_t> saved_groups = groups;
        const uint8_t* saved_record = tile_transparency[2];
        const uint8_t* saved_image = tile_images[2];
        for (int i = 0; i < kLayerCount; ++i) {
            layer_x[i] = (37 * (8 - i) / 4) * kPx;
            layer_y[i] = (13 * (8 - i) / 4 + i * 3) * kPx;
        }
        ForgetOcclusion();
        for (int step = 0; step < kSteps; ++step) {
            // Layer 5 scrolls by itself; layer 6 moves now and then.
            if (step > 0) layer_x[5] += kPx;
            if (step % 5 == 1) layer_y[6] += kPx;
            // Map entries of the nearest layer in view take other tiles: two
            // (tile 5 and none) change places, then the hole takes tile 7.
            uint16_t* cell = &groups[4 * layer_rows[0][1][0]];
            if (step == 4) std::swap(cell[2], cell[3]);
            if (step == 7) cell[2] = 7;
            // Tile 2's slot shows the holed tile 6, as an animated tile's does.
            if (step == 9) {
                tile_transparency[2] = tiles[6].record.data();
                tile_images[2] = tiles[6].image.data();
                tileset.opaque[2] = 0;
            }
            if (step == 12) memset(layer_vis[0], 0, sizeof layer_vis[0]);
            if (fresh) ForgetOcclusion();
            TestFrame f(320, 240, bits);
            f.Fill(3);
            f.Install();
            DrawTileLayers(0, ViewRect{0, 0, 320, 240});
            *kept_layers += occlusion_layers_kept;
            frames.emplace_back(f.pixels(), f.pixels() + f.pitch() * 240);
        }
        groups = saved_groups;
        tile_transparency[2] = saved_record;
        tile_images[2] = saved_image;
        tileset.opaque[2] = 1;
        return frames;
    };
    for (int bits : {8, 16}) {
        int kept_layers = 0, fresh_kept = 0;
        const auto kept = run(bits, false, &kept_layers);
        const auto fresh = run(bits, true, &fresh_kept);
        EXPECT_GT(kept_layers, kSteps) << "the pass never kept a layer";
        EXPECT_EQ(fresh_kept, 0);
        for (int step = 0; step < kSteps; ++step)
            EXPECT_TRUE(kept[step] == fresh[step]) << bits << " bits, step " << step;
    }
}

TEST_F(TileLayerDrawTest, OpaqueFrontLayerHidesTheRowsBehind) {
    Layer(0, 20, 20, [](uint32_t, uint32_t) { return 1; });
    Layer(3, 20, 20, [](uint32_t, uint32_t) { return 2; });
    Publish();
    TestFrame f(320, 200, 8);
    f.Install();
    DrawTileLayers(0, ViewRect{0, 0, 320, 200});
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(layer_vis[0][0][t], 0xFFFFFFFFu);
        EXPECT_EQ(layer_vis[3][0][t], 0u);
    }
}

// A translucent tile covers nothing (the opaque layer behind it is drawn), and
// its rows that a nearer opaque layer covers whole are not blended at all.
TEST_F(TileLayerDrawTest, TranslucentTilesCoverNothingAndHideBehindOpaqueOnes) {
    Layer(0, 20, 20, [](uint32_t, uint32_t y) { return y < 3 ? 1 : 0; });
    Layer(3, 20, 20, [](uint32_t, uint32_t) { return 7; });
    Layer(5, 20, 20, [](uint32_t, uint32_t) { return 2; });
    Publish();
    TestFrame f(320, 200, 8);
    f.Install();
    DrawTileLayers(0, ViewRect{0, 0, 320, 200});
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(layer_vis[3][0][t], 0u) << t;
        EXPECT_EQ(layer_vis[3][2][t], 0u) << t;
        EXPECT_EQ(layer_vis[3][4][t], 0xFFFFFFFFu) << t;
        EXPECT_EQ(layer_vis[5][0][t], 0u) << t;
        EXPECT_EQ(layer_vis[5][4][t], 0xFFFFFFFFu) << t;
    }
    // Cut anywhere by the tile rows and the sections, the picture is the reference's.
    for (int bits : {8, 16})
        for (const Camera& c : kCameras) {
            for (int i = 0; i < kLayerCount; ++i) {
                layer_x[i] = c.x * (i + 1) * kPx / 2;
                layer_y[i] = c.y * (i + 3) * kPx / 4;
            }
            Compare(320, 200, bits, "translucent_behind");
        }
}

// Run lists as a tileset file may hold them, not only as the writer makes
// them: a length of 0 (the rest of the row), runs reaching past the row's end
// (the row ends there), a skip past the end, a length of 33 (read as 1),
// several runs, none; index-0 pixels inside a run are copied too. The solid
// mask says every row is solid, so the drawers follow the runs alone.
TEST_F(TileLayerDrawTest, HandMadeRunListsAreFollowedAsTheyAre) {
    const std::vector<std::vector<uint8_t>> row_runs = {
        {0, 0}, {3, 5, 2, 0}, {20, 20, 1, 4}, {40, 3}, {0, 33, 5, 2}, {}, {1, 1, 1, 1, 1, 1}, {31, 0}, {0, 32},
    };
    TestTile t;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) t.image[y * 32 + x] = static_cast<uint8_t>((x * 5 + y) % 7 == 0 ? 0 : 30 + x + y);
    t.record.assign(128, 0xFF);
    for (int y = 0; y < 32; ++y) {
        const std::vector<uint8_t>& runs = row_runs[y % row_runs.size()];
        t.record.push_back(static_cast<uint8_t>(runs.size() / 2));
        t.record.insert(t.record.end(), runs.begin(), runs.end());
    }
    t.record.resize(t.record.size() + 16, 0);
    // The columns each row's runs copy, walked as the list reads.
    uint32_t columns[32] = {};
    for (int y = 0; y < 32; ++y) {
        const std::vector<uint8_t>& runs = row_runs[y % row_runs.size()];
        int x = 0;
        for (size_t p = 0; p + 1 < runs.size() && x < 32; p += 2) {
            x += runs[p];
            const int length = runs[p + 1] % 32;
            const int end = length == 0 || x + length > 32 ? 32 : x + length;
            for (int c = x; c < end; ++c) columns[y] |= 1u << c;
            x = end;
            if (length == 0) break;
        }
    }
    tiles.push_back(t);
    const auto v = static_cast<uint16_t>(tiles.size() - 1);
    Layer(3, 40, 30, [v](uint32_t x, uint32_t y) { return (x + y) % 3 ? v : 0; });
    Publish();
    const int32_t sizes[][2] = {{320, 200}, {303, 201}};
    for (int bits : {8, 16})
        for (auto& size : sizes)
            for (const Camera& c : kCameras) {
                layer_x[3] = c.x * kPx;
                layer_y[3] = c.y * kPx;
                TestFrame actual(size[0], size[1], bits), expected(size[0], size[1], bits);
                actual.Fill(3);
                expected.Fill(3);
                actual.Install();
                DrawTileLayers(0, ViewRect{0, 0, size[0], size[1]});
                for (int32_t y = 0; y < view_height; ++y)
                    for (int32_t x = 0; x < view_width; ++x) {
                        const int64_t lx = c.x + x, ly = c.y + y;
                        if (lx < 0 || ly < 0 || lx >= 40 * 32 || ly >= 30 * 32 || (lx / 32 + ly / 32) % 3 == 0) continue;
                        if (!(columns[ly & 31] >> (lx & 31) & 1)) continue;
                        const uint8_t s = t.image[(ly & 31) * 32 + (lx & 31)];
                        expected.Set(x, y, bits == 8 ? s : palette16_opaque_word[s]);
                    }
                EXPECT_TRUE(FramesEqual(actual, expected, "hand_made_runs"));
                EXPECT_EQ(actual.GuardDamage(), "");
            }
}

TEST_F(TileLayerDrawTest, TexturedLayerDrawsFromItsTilesWhenTheOptionIsOff) {
    Layer(7, 10, 8, [](uint32_t x, uint32_t y) { return 1 + (x + 2 * y) % 5; }, kLayerTextured);
    Publish();
    textured_background_option = 0;
    Compare(320, 200, 8, "textured_off");
}

TEST_F(TileLayerDrawTest, LowDetailDrawsOnlyLayersTwoThreeAndSeven) {
    Layer(1, 20, 20, [](uint32_t, uint32_t) { return 1; });
    Layer(3, 20, 20, [](uint32_t x, uint32_t) { return x % 2 ? 6 : 0; });
    Publish();
    low_detail_option = 1;
    TestFrame f(320, 200, 8);
    f.Fill(3);
    f.Install();
    DrawTileLayers(0, ViewRect{0, 0, 320, 200});
    layer_has_tiles[1] = 0;
    TestFrame expected(320, 200, 8);
    expected.Fill(3);
    Reference(&expected, 320, 200);
    EXPECT_TRUE(FramesEqual(f, expected, "low_detail"));
    low_detail_option = 0;
}

} // namespace
