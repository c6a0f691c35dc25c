// A full sprite list (512 entries, one view) drawn into a 640 x 480 frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

void BM_DrawFullSpriteList(benchmark::State& state) {
    BenchGame game;
    const int depth = static_cast<int>(state.range(0));
    BenchFrame frame(depth);
    SelectSpriteBlitters(depth);

    // Eight 32 x 32 frames with a round hole of transparency and an outline.
    std::vector<Bytes> images;
    for (int n = 1; n <= 8; ++n) {
        std::vector<uint8_t> p(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int dx = x - 16, dy = y - 16;
                // Squared distance from (16, 16) decides: under 36 is the hole, over 250 lies
                // outside the disc. Row 16 thus keeps columns 1..10 and 22..31. Colours run from
                // 16 for the first frame to 143 for the eighth, so no drawn pixel is 0.
                p[y * 32 + x] = (dx * dx + dy * dy < 36 || dx * dx + dy * dy > 250) ? 0 : static_cast<uint8_t>(16 * n + x % 16);
            }
        images.push_back(EncodeSpriteImage(p.data(), 32, 32, 0, false));
    }
    for (int n = 1; n <= 8; ++n) {
        frame_table[n] = AnimFrame{};
        frame_table[n].width = frame_table[n].height = 32;
        // Centres the frame on its position: a sprite at x 0 covers columns -16..15, so some
        // entries reach past the view's edge.
        frame_table[n].hot_x = frame_table[n].hot_y = -16;
        frame_table[n].image = images[n - 1].data();
    }
    std::memset(players, 0, sizeof players);
    players[0].local = 1;
    players[0].active = 1;
    more_ticks_left = 0;
    ClearSpriteList();
    // Commands 0, 1, 5 and 17 mixed, half of them mirrored, spread over the frame.
    const int32_t commands[] = {kSpritePlain, kSpritePlain, kSpriteTranslucent, kSpriteBrightnessRamp, kSpriteRemapped};
    for (int i = 0; i < kSpriteListSize; ++i) {
        // 16.16 fixed point. Entry 7 lands at 679 % 640 = 39, 371; 97 shares no factor with 640,
        // so no two of the 512 entries have the same x.
        int32_t x = ((i * 97) % 640) * 65536, y = ((i * 53) % 480) * 65536;
        SubmitSprite(x, y, 3, (i & 1) ? -1 : 0, commands[i % 5], i & 3, 1 + i % 8);
    }
    state.counters["sprites"] = sprite_count;
    // The list is filled once and redrawn each iteration, so submitting is not timed.
    for (auto _ : state) {
        DrawSpriteListLayer(3, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * sprite_count);

    ClearSpriteList();
    // The entries point into images, which is destroyed on return.
    for (int n = 1; n <= 8; ++n) frame_table[n] = AnimFrame{};
    players[0] = Player{};
}
BENCHMARK(BM_DrawFullSpriteList)->Arg(8)->Arg(16);

} // namespace
