// One drawn frame of a four-player split screen in 8 bits, 640 x 480: four
// 320 x 240 views of the first demo level, each with its tile layers,
// sprites, lighting and a full HUD (score, weapon, hearts, lives, messages
// in all four slots), then the split dividers. The level and the animation
// sets come from the demo data set, written once into a temporary folder and
// loaded through the game's own loaders, as the play sequence starts a level. A
// frame should take well under 3 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_demo_level.h"
#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "game/anim_frames.h"
#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/views.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

namespace fs = std::filesystem;

// Four local players spread along the level, each with a busy HUD.
void SetUpPlayers() {
    const Player first = players[0];
    local_player_count = 4;
    game_mode = kCooperativeMode;
    for (int n = 0; n < 4; ++n) {
        Player& p = players[n];
        p = first;
        p.active = 1;
        p.local = n + 1;
        p.form = kFormPell;
        p.lives = 3;
        p.energy = 5;
        p.score = 12345 * (n + 1);
        p.weapon = 1 + n;
        p.ammo[p.weapon] = 40;
        p.camera_x = first.camera_x + n * 200 * kPx;
        p.x = p.camera_x + 160 * kPx;
        p.y = p.camera_y + 120 * kPx;
        p.frame = FirstFrameOfAnim(anim_set_first[kFormPell]);
        for (int k = 0; k < 4; ++k) p.messages[k] = MessageSlot{};
        p.messages[0].kind = 1;
        snprintf(p.messages[0].text, sizeof p.messages[0].text, "Sweet %d", n);
        p.messages[0].age = 100;
        p.messages[1].kind = 4;
        p.messages[1].param = 1;
        p.messages[1].age = 1100;
        p.messages[2].kind = 4;
        p.messages[2].param = 0;
        p.messages[2].age = 1100;
        p.messages[3].kind = 7;
        p.respawn_wait = 0;
        // Not blinking: a blinking player is shown only in half of each
        // 128 ms of the wall clock, so its sprite would come and go.
        p.blink = 0;
        BuildPlayerColourRemap(n);
    }
}

// Animation sets of creatures of several sizes, queued in every view.
constexpr int kCreatureSets[] = {46, 8, 18, 26, 7, 14, 27, 16};
constexpr int kCreaturesPerView = 32;

void QueueCreatures() {
    std::vector<int32_t> frames;
    for (int set : kCreatureSets) {
        EnsureAnimationSet(set, 0);
        if (const int32_t frame = FirstFrameOfAnim(anim_set_first[set])) frames.push_back(frame);
    }
    if (frames.empty()) return;
    for (int n = 0; n < 4; ++n) {
        const Player& p = players[n];
        for (int k = 0; k < kCreaturesPerView; ++k) {
            const int32_t x = p.camera_x + (16 + k * 37 % 288) * kPx;
            const int32_t y = p.camera_y + (24 + k * 53 % 200) * kPx;
            SubmitSprite(x, y, kMainLayer, (k & 1) ? -1 : 1, (k & 1) ? kSpriteTranslucent : kSpritePlain, 0,
                         frames[static_cast<size_t>(k) % frames.size()]);
        }
    }
}

void BM_FourViewsWithHuds(benchmark::State& state) {
    BenchGame game;
    BenchFrame frame(8, 640, 480);
    std::string error;
    if (!BenchDemoFolder::Enter(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    sound_enabled = 0;
    if (language_index < 0) LoadLanguageFile(0);
    BuildLightDitherTable();
    InstallSpriteEffectHooks();
    SelectSpriteBlitters(8);
    StartBenchDemoLevel();
    SetUpPlayers();
    LayoutViewports();
    // The four players' sprites and, in each view, as many creatures as a
    // busy stretch of level shows, half of them translucent; each view draws
    // those it shows.
    ClearSpriteList();
    for (int n = 0; n < 4; ++n) f_ingame_upd_char_anim(n);
    QueueCreatures();
    for (auto _ : state) {
        // The HUD's messages hold still: their clock does not move.
        for (int n = 0; n < 4; ++n) players[n].hud_clock = static_cast<int32_t>(timer_ticks_prev);
        for (int n = 0; n < 4; ++n) f_ingame_draw(n);
        DrawSplitDividers();
        benchmark::ClobberMemory();
    }
    state.counters["sprites"] = sprite_count;
    local_player_count = 1;
    game_mode = kSinglePlayerMode;
}
BENCHMARK(BM_FourViewsWithHuds)->Unit(benchmark::kMillisecond);

} // namespace
