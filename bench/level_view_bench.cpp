// The view of a demo level as a player sees it while running through it: one
// 640 x 480 view whose camera sweeps the whole level, 16 px a frame along it
// and half a view down at each end, the level's objects updated and brought to
// life around it between frames as the ticks do, in 8 and 16 bits.
//
// BM_LevelLighting times the view's lighting (the light cells of the
// ambient level, the objects' and the player's lights, smoothed, and the
// overlay over the frame, each frame's layers drawn afresh before it) beside
// a memset of the frame: on Demo1, lit
// throughout, where most of the overlay is skipped, and on the dusk levels,
// where every pixel is darkened: Demo2 and Demo4, and Demo5, whose machines
// and fires are the demo levels' only objects that light. "lights" counts
// the lit objects alive, on average over the run.
//
// BM_LevelTileLayers times the tile layers with their occlusion pass beside
// eight memsets of the frame (one a layer), without sprites or particles
// between them: on Demo1, whose near layers hide
// most of the far ones, and on Demo4, whose woods let the far layers show.
// "layers" and "far_layers" count the layers, and the far ones (4 to 7), that
// the occlusion pass left anything of to draw, on average over the run;
// "hidden_%" and "far_hidden_%" are the shares of the rows of the tiles in
// view (of all layers, of the far ones) that it found covered and left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_demo_level.h"
#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "bench/bench_reference.h"
#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/light_sources.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kRunPixels = 16;

const char* const kLevels[] = {nullptr, "DEMO1.W7L", "DEMO2.W7L", "DEMO3.W7L", "DEMO4.W7L", "DEMO5.W7L"};

// The camera sweeping the level as a player running through all of it would
// show it: along the level 16 px a frame, half a view lower at each end, and
// from the top again at the bottom, with the player in the middle of the view.
class RunningView {
public:
    RunningView() {
        const Player& p = players[0];
        right_ = std::max(0, level_state.level_max_x - kWidth * kPx);
        bottom_ = std::max(0, level_state.level_max_y - kHeight * kPx);
        x_ = std::clamp(p.x - kWidth / 2 * kPx, 0, right_);
        y_ = std::clamp(p.y - kHeight / 2 * kPx, 0, bottom_);
        Place();
    }
    // The next frame's camera; the world moves on by a tick.
    void Next() {
        x_ += direction_ * kRunPixels * kPx;
        if (x_ >= right_ || x_ <= 0) {
            x_ = std::clamp(x_, 0, right_);
            direction_ = -direction_;
            y_ = y_ >= bottom_ ? 0 : std::min(bottom_, y_ + kHeight / 2 * kPx);
        }
        Place();
        ++game_ticks;
        SeedRandom(static_cast<uint32_t>(game_ticks));
        more_ticks_left = 0;
        UpdateAllObjects();
        ActivateEventsAroundPlayer(0);
    }

private:
    void Place() {
        Player& p = players[0];
        p.camera_x = x_;
        p.camera_y = y_;
        p.x = x_ + kWidth / 2 * kPx;
        p.y = y_ + kHeight / 2 * kPx;
    }
    int32_t x_ = 0, y_ = 0, right_ = 0, bottom_ = 0, direction_ = 1;
};

// A memset of the frame's bytes, n times over.
struct FrameMemsets {
    std::vector<uint8_t> bytes;
    int times;
    FrameMemsets(int depth, int times) : bytes(static_cast<size_t>(kWidth) * kHeight * depth / 8), times(times) {}
    void operator()() {
        for (int i = 0; i < times; ++i) {
            memset(bytes.data(), i + 1, bytes.size());
            benchmark::DoNotOptimize(bytes.data());
        }
    }
};

// The level started for one player at the depth, its first frame drawn.
bool StartView(int level, int depth, std::string* error) {
    if (!BenchDemoFolder::Enter(error)) return false;
    if (language_index < 0) LoadLanguageFile(0);
    SelectSpriteBlitters(depth);
    if (!StartBenchDemoLevel(kLevels[level])) {
        *error = "the level does not start";
        return false;
    }
    LayoutViewports();
    more_ticks_left = 0;
    f_ingame_draw(0);
    return true;
}

// A case's game, frame and started level, from its arguments (level, depth);
// a level that does not start skips the case.
struct ViewCase {
    BenchGame game;
    const int level, depth;
    BenchFrame frame;
    bool started = false;
    explicit ViewCase(benchmark::State& state)
        : level(static_cast<int>(state.range(0))), depth(static_cast<int>(state.range(1))),
          frame(depth, kWidth, kHeight) {
        std::string error;
        started = StartView(level, depth, &error);
        if (!started) state.SkipWithError(error.c_str());
    }
};

void LevelArgs(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> levels) {
    b->ArgNames({"level", "depth"});
    for (int64_t level : levels)
        for (int64_t depth : {8, 16}) b->Args({level, depth});
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void BM_LevelLighting(benchmark::State& state) {
    ViewCase view_case(state);
    if (!view_case.started) return;
    const int level = view_case.level, depth = view_case.depth;
    RunningView view;
    double lights = 0, live = 0;
    const ViewRect rect{0, 0, kWidth, kHeight};
    const SpriteCommandHooks hooks = sprite_command_hooks;
    sprite_command_hooks.draw_particles = nullptr;
    TimeAgainstReferenceAfter(
        state,
        [&] {
            view.Next();
            // Each frame lit is the view's own, its layers drawn afresh where
            // the camera now is: lit again without that, the picture would
            // darken to black within a few frames and every pixel be one the
            // frame before had, which no playing view shows.
            ClearSpriteList();
            ComputeLayerPositions(0, players[0].camera_x, players[0].camera_y, rect);
            DrawTileLayers(0, rect);
            for (int32_t s = 1; s < object_high_water; ++s) {
                live += objects[s].proc != Behaviour::None;
                lights += objects[s].proc != Behaviour::None && objects[s].light_type != LIGHT_NONE;
            }
        },
        [] { DrawViewLighting(0); }, FrameMemsets(depth, 1));
    sprite_command_hooks = hooks;
    state.SetLabel(kLevels[level]);
    state.counters["ambient"] = players[0].light_level;
    if (state.iterations() > 0) {
        state.counters["objects"] = live / static_cast<double>(state.iterations());
        state.counters["lights"] = lights / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_LevelLighting)->Apply([](benchmark::internal::Benchmark* b) { LevelArgs(b, {1, 2, 4, 5}); });

// How many layers the occlusion pass left anything of to draw in the view,
// and how many of the far ones (4 to 7), on average over the run; and of the
// rows of the tiles the view shows, the share it hid (all layers, far ones).
struct LayersDrawn {
    double all = 0, far = 0, frames = 0;
    double rows = 0, hidden = 0, far_rows = 0, far_hidden = 0;
    void Count() {
        const int32_t bands = std::min((kHeight + 31) >> 5, 31), tiles = 4 * std::min((kWidth + 255) >> 7, 8);
        for (int i = 0; i < kLayerCount; ++i) {
            if (!layer_has_tiles[i]) continue;
            bool drawn = false;
            for (int32_t b = 0; b <= bands; ++b)
                for (int32_t t = 0; t < tiles; ++t) {
                    const uint32_t g = layer_grid[i][b][t / 4];
                    const uint64_t slot = uint64_t{g} * 4 + t % 4;
                    if (g == 0 || slot >= tile_groups_size / 2 || tile_groups[slot] == 0) continue;
                    // The tile's place in the view: its columns and the rows of it inside.
                    const int32_t x = layer_offset_x[i] + 32 * t, y = layer_offset_y[i] + 32 * b;
                    if (x + 32 <= 0 || x >= kWidth) continue;
                    const uint32_t vis = layer_vis[i][b][t];
                    drawn = drawn || vis != 0;
                    for (int32_t n = 0; n < 32; ++n) {
                        if (y + n < 0 || y + n >= kHeight) continue;
                        const bool hidden_row = !(vis & (0x80000000u >> n));
                        rows += 1;
                        hidden += hidden_row;
                        if (i >= 4) far_rows += 1, far_hidden += hidden_row;
                    }
                }
            all += drawn;
            far += drawn && i >= 4;
        }
        frames += 1;
    }
};

void BM_LevelTileLayers(benchmark::State& state) {
    ViewCase view_case(state);
    if (!view_case.started) return;
    const int level = view_case.level, depth = view_case.depth;
    RunningView view;
    LayersDrawn layers;
    const ViewRect rect{0, 0, kWidth, kHeight};
    // The layers alone: the sprites the objects queue and the particles are
    // the sprite list's business (the game empties the list after each frame).
    const SpriteCommandHooks hooks = sprite_command_hooks;
    sprite_command_hooks.draw_particles = nullptr;
    // The last frame's layers are counted outside the timed step.
    bool drawn = false;
    TimeAgainstReferenceAfter(
        state,
        [&] {
            if (drawn) layers.Count();
            view.Next();
            ClearSpriteList();
        },
        [&] {
            ComputeLayerPositions(0, players[0].camera_x, players[0].camera_y, rect);
            DrawTileLayers(0, rect);
            drawn = true;
        },
        FrameMemsets(depth, kLayerCount));
    if (drawn) layers.Count();
    sprite_command_hooks = hooks;
    state.SetLabel(kLevels[level]);
    if (layers.frames > 0) {
        state.counters["layers"] = layers.all / layers.frames;
        state.counters["far_layers"] = layers.far / layers.frames;
    }
    if (layers.rows > 0) state.counters["hidden_%"] = 100 * layers.hidden / layers.rows;
    if (layers.far_rows > 0) state.counters["far_hidden_%"] = 100 * layers.far_hidden / layers.far_rows;
}
BENCHMARK(BM_LevelTileLayers)->Apply([](benchmark::internal::Benchmark* b) { LevelArgs(b, {1, 4}); });

} // namespace
