// The pixel loops' vector paths (the lighting overlay, the tile copies, the
// presenter's conversion) give the same bytes as their plain ones, switched
// by the vector level in use: on made-up light cells of every kind, and on
// the frames of every demo level in 8 and 16 bits, drawn and converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/effect_drawing.h"
#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/player.h"
#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/sim_level.h"
#include "tools/game_fakes.h"
#include "tools/sim/sim.h"

namespace {

// The vector levels this processor offers above the plain one.
std::vector<HostVectorLevel> VectorLevels() {
    std::vector<HostVectorLevel> levels;
    for (HostVectorLevel l : {HostVectorLevel::kSse2, HostVectorLevel::kAvx2})
        if (l <= HostVectorLevelAvailable()) levels.push_back(l);
    return levels;
}

const char* LevelName(HostVectorLevel l) {
    return l == HostVectorLevel::kAvx2 ? "AVX2" : l == HostVectorLevel::kSse2 ? "SSE2" : "plain";
}

// Puts back the level in use, the drawing depth and the render target.
struct DrawingScope {
    HostVectorLevel level = HostPixelVectorLevel();
    RenderTarget target = render_target;
    int32_t depth = bits_per_pixel, shift = pixel_shift;
    PixelFormat16 format = pixel_format;
    uint8_t* grid = light_grid;
    ~DrawingScope() {
        HostSetPixelVectorLevel(level);
        render_target = target;
        bits_per_pixel = depth;
        pixel_shift = shift;
        pixel_format = format;
        light_grid = grid;
    }
};

// Where two pictures first differ, or "" when they are the same.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t pitch) {
    if (a.size() != b.size()) return "sizes differ";
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    if (at.first == a.end()) return "";
    const size_t i = static_cast<size_t>(at.first - a.begin());
    size_t count = 0, x0 = pitch, x1 = 0, y0 = a.size(), y1 = 0;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) {
            ++count;
            x0 = std::min(x0, k % pitch), x1 = std::max(x1, k % pitch);
            y0 = std::min(y0, k / pitch), y1 = std::max(y1, k / pitch);
        }
    char text[200];
    snprintf(text, sizeof text, "byte %zu of row %zu: %u plain, %u vector; %zu bytes differ in %zu..%zu x %zu..%zu",
             i % pitch, i / pitch, *at.first, *at.second, count, x0, x1, y0, y1);
    return text;
}

// A small generator, the same sequence every run.
struct Sequence {
    uint32_t state;
    uint32_t Next() { return state = state * 1103515245u + 12345u, state >> 8; }
};

// --- The overlay on made-up cells ----------------------------------------------------------

// Light cells of every kind of block: left alone (64), black, one level all
// over (most of them, as at dusk), bright, and gradients between them, some
// cells above 127 (taken as 127).
void FillCells(Sequence* random, int32_t common) {
    for (int32_t i = 0; i < kLightGridRows; ++i)
        for (int32_t j = 0; j < kLightGridPitch; ++j) {
            const uint32_t r = random->Next() % 16;
            uint8_t v = static_cast<uint8_t>(common);
            if (r == 0) v = 64;
            else if (r == 1) v = 0;
            else if (r == 2) v = static_cast<uint8_t>(random->Next() % 128);
            else if (r == 3) v = static_cast<uint8_t>(100 + random->Next() % 40);
            // Patches of black and of untouched cells, whole blocks of them.
            if ((i / 5 + j / 7) % 9 == 0) v = 0;
            if ((i / 4 + j / 6) % 11 == 0) v = 64;
            light_grid_store[i * kLightGridPitch + j] = v;
        }
}

TEST(VectorPaths, LightingOverlayLightsAsThePlainPathDoes) {
    if (VectorLevels().empty()) GTEST_SKIP() << "no vector instructions here";
    DrawingScope scope;
    BuildLightDitherTable();
    // A brightness table of noise: every row and entry tells.
    static uint8_t saved_table[182][256];
    memcpy(saved_table, brightness_table, sizeof saved_table);
    Sequence random{7};
    for (auto& row : brightness_table)
        for (uint8_t& v : row) v = static_cast<uint8_t>(random.Next());
    struct Case {
        const char* name;
        int32_t depth, green_bits;
        int32_t width, height, common;
        bool runs = false; // a picture of runs of one colour and of repeated patterns, not noise, partly at one level
    } cases[] = {
        {"8-bit dusk", 8, 0, 640, 480, 32},
        {"8-bit dusk over runs", 8, 0, 640, 480, 32, true},
        {"8-bit over runs, edges cut mid-block", 8, 0, 628, 200, 20, true},
        {"8-bit, edges cut mid-block", 8, 0, 636, 474, 40},
        {"8-bit, no level in the majority", 8, 0, 320, 240, -1},
        {"565 dusk", 16, 6, 640, 480, 32},
        {"565, edges cut mid-block", 16, 6, 630, 203, 90},
        {"555", 16, 5, 320, 240, 20},
        {"565 dusk over runs", 16, 6, 640, 480, 32, true},
        {"555 over runs, edges cut mid-block", 16, 5, 317, 203, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t pitch = c.width * c.depth / 8 + 12;
        std::vector<uint8_t> picture(static_cast<size_t>(pitch) * c.height);
        for (uint8_t& b : picture) b = static_cast<uint8_t>(random.Next());
        // Runs of 1-96 bytes: of one value, or of an 8-byte pattern over and over.
        for (size_t at = 0; c.runs && at < picture.size();) {
            const size_t length = std::min<size_t>(1 + random.Next() % 96, picture.size() - at);
            uint8_t pattern[8];
            const bool one = random.Next() % 3 != 0;
            for (uint8_t& b : pattern) b = static_cast<uint8_t>(random.Next());
            for (size_t k = 0; k < length; ++k) picture[at + k] = one ? pattern[0] : pattern[k % 8];
            at += length;
        }
        bits_per_pixel = c.depth;
        pixel_shift = c.depth >> 4;
        pixel_format.green_bits = static_cast<uint32_t>(c.green_bits);
        light_grid = light_grid_store;
        const uint32_t seed = random.Next();
        // Twice over, as frames follow each other: the second finds what the first made.
        std::vector<uint8_t> plain[2], vector[2];
        std::vector<HostVectorLevel> levels = VectorLevels();
        levels.insert(levels.begin(), HostVectorLevel::kPlain);
        for (HostVectorLevel level : levels) {
            HostSetPixelVectorLevel(level);
            Sequence cells{seed};
            for (int frame = 0; frame < 2; ++frame) {
                FillCells(&cells, c.common < 0 ? static_cast<int32_t>(cells.Next() % 128) : c.common);
                // Over runs, a stretch of bands of the one level end to end, as at dusk away from the lights.
                if (c.runs) memset(light_grid_store + 10 * kLightGridPitch, c.common, 30 * kLightGridPitch);
                std::vector<uint8_t> pixels = picture;
                render_target.pixels = pixels.data();
                render_target.pitch = pitch;
                render_target.wSrc = c.width;
                render_target.hSrc = c.height;
                DrawLightingOverlay();
                (level == HostVectorLevel::kPlain ? plain : vector)[frame] = pixels;
            }
            if (level == HostVectorLevel::kPlain) continue;
            for (int frame = 0; frame < 2; ++frame) {
                EXPECT_NE(plain[frame], picture) << "frame " << frame << " was not lit";
                EXPECT_EQ(FirstDifference(plain[frame], vector[frame], static_cast<size_t>(pitch)), "")
                    << LevelName(level) << ", frame " << frame;
            }
        }
    }
    memcpy(brightness_table, saved_table, sizeof saved_table);
    memset(light_grid_store, 64, sizeof light_grid_store);
}

// --- Frames of the demo levels --------------------------------------------------------------

// Every level of the demo data set, as scripts/level-hashes.sh plays them.
const char* const kDemoLevels[] = {"Demo1.w7l",   "Demo2.w7l",    "Demo3.w7l",   "Demo4.w7l",   "Demo5.w7l",
                                   "Demo6.w7l",   "Demo7.w7l",    "BATTLE1.W7L", "RACE1.W7L",   "TREASUR1.W7L",
                                   "CAPTURE1.W7L", "EPCAST.W7L", "EPMEAD.W7L",  "NETTEST.W7L"};

TEST(VectorPaths, TheDemoLevelListHoldsEveryLevelOfTheDataSet) {
    size_t levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DemoData())) {
        std::string extension = entry.path().extension().string();
        for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (extension != ".w7l") continue;
        ++levels;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(std::begin(kDemoLevels), std::end(kDemoLevels), name), std::end(kDemoLevels)) << name;
    }
    EXPECT_EQ(levels, std::size(kDemoLevels));
}

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 4;

// The frames drawn and the window's pixels they were converted into.
struct Pictures {
    std::vector<std::vector<uint8_t>> frames, textures;
};

std::vector<uint8_t> Bytes32(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The level started anew, its frames drawn at the depth with the vector
// level given: the camera at places spread over the level, the world moving
// on a tick between them, each frame converted as the presenter does.
// How DrawLevel moves the camera and works out the occlusion.
struct LevelRun {
    int frames = kFrames;
    int hold = 1;                 // frames the camera stays at each place
    bool fresh_occlusion = false; // every frame's occlusion pass from the top
};

Pictures DrawLevel(const std::string& level, int32_t depth, HostVectorLevel vector_level, std::string* error,
                   const LevelRun& run = {}) {
    Pictures out;
    HostSetPixelVectorLevel(vector_level);
    FILE* quiet = tmpfile();
    {
        // The clock moves the self-scrolling layers and the animated tiles: every run the same.
        FakeGameClock clock;
        SimLevel sim(quiet, quiet);
        SimLevelOptions options;
        options.level = (std::filesystem::path(DemoData()) / level).string();
        options.anims = (std::filesystem::path(DemoData()) / kAnimLibraryName).string();
        if (!sim.Start(options)) {
            *error = "the level does not start";
            fclose(quiet);
            return out;
        }
        std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * depth / 8);
        render_target = RenderTarget{};
        render_target.pixels = frame.data();
        render_target.pitch = kWidth * depth / 8;
        render_target.wSrc = kWidth;
        render_target.hSrc = kHeight;
        bits_per_pixel = depth;
        pixel_shift = depth >> 4;
        SelectSpriteBlitters(depth);
        DiscardTile16Copies();
        FreeBlurCache();
        BuildPaletteTables();
        BuildLightDitherTable();
        InstallSpriteEffectHooks();
        LayoutViewports();
        // What one run leaves behind must not reach the next.
        memset(light_grid_store, 64, sizeof light_grid_store);
        game_ticks = 0;
        ClearParticles();
        ClearSpriteList();
        HostPaletteEntry palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = {game_palette[i].red, game_palette[i].green, game_palette[i].blue, 0};
        HostFrame host{};
        host.pixels = frame.data();
        host.pitch = render_target.pitch;
        host.width = kWidth;
        host.height = kHeight;
        host.depth = static_cast<uint32_t>(depth);
        host.redMask = pixel_format.red_mask, host.greenMask = pixel_format.green_mask;
        host.blueMask = pixel_format.blue_mask;
        host.palette = palette;
        std::vector<uint32_t> texture(static_cast<size_t>(kWidth) * kHeight);
        const int32_t right = std::max(0, level_state.level_max_x - kWidth * kPx);
        const int32_t bottom = std::max(0, level_state.level_max_y - kHeight * kPx);
        const int places = (run.frames + run.hold - 1) / run.hold;
        for (int n = 0; n < run.frames; ++n) {
            Player& p = players[0];
            const int place = n / run.hold;
            p.camera_x = static_cast<int32_t>(int64_t{right} * place / std::max(1, places - 1));
            p.camera_y = static_cast<int32_t>(int64_t{bottom} * ((place * 2) % 3) / 2);
            p.x = p.camera_x + kWidth / 2 * kPx;
            p.y = p.camera_y + kHeight / 2 * kPx;
            ++game_ticks;
            clock.Advance();
            SeedRandom(static_cast<uint32_t>(game_ticks));
            more_ticks_left = 0;
            UpdateAllObjects();
            ActivateEventsAroundPlayer(0);
            if (run.fresh_occlusion) ForgetOcclusion();
            f_ingame_draw(0);
            ClearSpriteList();
            out.frames.push_back(frame);
            if (!HostConvertFrame(host, texture.data(), kWidth)) *error = "the frame does not convert";
            out.textures.push_back(Bytes32(texture));
        }
        SelectSpriteBlitters(8);
        DiscardTile16Copies();
        FreeBlurCache();
    }
    fclose(quiet);
    memset(light_grid_store, 64, sizeof light_grid_store);
    return out;
}

// The frames of one level at one depth, drawn on the plain path and on the
// widest one here (the narrower ones are the wider ones' tails and are
// compared on made-up pictures above and in the presenter's tests).
void CompareLevelFrames(const char* level, int32_t depth) {
    if (VectorLevels().empty()) GTEST_SKIP() << "no vector instructions here";
    DrawingScope scope;
    std::string error;
    const Pictures plain = DrawLevel(level, depth, HostVectorLevel::kPlain, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(plain.frames.size(), size_t{kFrames});
    const HostVectorLevel widest = VectorLevels().back();
    SCOPED_TRACE(LevelName(widest));
    const Pictures vector = DrawLevel(level, depth, widest, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(vector.frames.size(), plain.frames.size());
    for (size_t n = 0; n < plain.frames.size(); ++n) {
        EXPECT_EQ(FirstDifference(plain.frames[n], vector.frames[n], kWidth * depth / 8), "") << "frame " << n;
        EXPECT_EQ(FirstDifference(plain.textures[n], vector.textures[n], kWidth * 4), "") << "window pixels of frame " << n;
    }
}

// A camera held still for some frames at each place, the self-scrolling
// layers and the animated tiles moving with the clock, draws the same frames
// when every occlusion pass starts from the top as when the pass keeps the
// masks of the layers that did not change.
void CompareStillFrames(const char* level, int32_t depth) {
    DrawingScope scope;
    std::string error;
    const HostVectorLevel widest = VectorLevels().empty() ? HostVectorLevel::kPlain : VectorLevels().back();
    const Pictures kept = DrawLevel(level, depth, widest, &error, LevelRun{16, 5, false});
    ASSERT_EQ(error, "");
    const Pictures fresh = DrawLevel(level, depth, widest, &error, LevelRun{16, 5, true});
    ASSERT_EQ(error, "");
    ASSERT_EQ(kept.frames.size(), size_t{16});
    ASSERT_EQ(fresh.frames.size(), kept.frames.size());
    for (size_t n = 0; n < kept.frames.size(); ++n)
        EXPECT_EQ(FirstDifference(fresh.frames[n], kept.frames[n], kWidth * depth / 8), "") << "frame " << n;
}

std::string LevelTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    return name;
}

// One suite a depth, so the two run side by side.
class DemoLevelFrames8 : public ::testing::TestWithParam<const char*> {};
class DemoLevelFrames16 : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoLevelFrames8, AreTheSameOnEveryPath) { CompareLevelFrames(GetParam(), 8); }
TEST_P(DemoLevelFrames16, AreTheSameOnEveryPath) { CompareLevelFrames(GetParam(), 16); }
TEST_P(DemoLevelFrames8, KeepTheirOcclusionOnAStillCamera) { CompareStillFrames(GetParam(), 8); }
TEST_P(DemoLevelFrames16, KeepTheirOcclusionOnAStillCamera) { CompareStillFrames(GetParam(), 16); }

INSTANTIATE_TEST_SUITE_P(EveryDemoLevel, DemoLevelFrames8, ::testing::ValuesIn(kDemoLevels), LevelTestName);
INSTANTIATE_TEST_SUITE_P(EveryDemoLevel, DemoLevelFrames16, ::testing::ValuesIn(kDemoLevels), LevelTestName);

} // namespace
