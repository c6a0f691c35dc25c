// A level start as the play sequence makes it, from the level's name to the
// game loop's first tick: the loading screen, the level, its tileset, the
// sounds and the level's music, the level texts, the objects with their
// animation sets, the players, and the first tick, on SDL's dummy display and
// audio drivers, with the sound output open as the menus leave it. The
// largest demo level, Demo5, should start within 20 ms from a warm page cache.
//
// Argument 0 starts with the files in the page cache, 1 with the cached pages
// of each file the start reads dropped before every start. The reference
// reads those files whole, in the same state of the cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_display.h"
#include "bench/bench_game.h"
#include "frontend/game_init.h"
#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "host/host.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kLevel[] = "DEMO5.W7L";

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Every file a start of the level reads, found after a first start.
std::vector<std::string> StartFiles() {
    std::string music = Field(level_info.music, sizeof level_info.music);
    if (music.find('.') == std::string::npos) music += ".am";
    return {HostResolvePath(kLevel),
            HostResolvePath(Field(level_info.tileset, sizeof level_info.tileset).c_str()),
            HostResolvePath(music.c_str()),
            kAnimLibraryName,
            kDataLibraryName,
            std::string(language_names[0]) + ".W7S"};
}

void DropFromCache(const std::vector<std::string>& files) {
    for (const std::string& f : files) HostDropFileCache(f.c_str());
}

Clock::time_point first_tick;
double first_tick_cpu_ms = 0;

// The calling thread's processor time: on a shared machine the wall time
// also holds the time spent waiting for a core.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The game as the main program leaves it when a level is named on the command
// line: a 640 x 480 window in 8 bits, sound on, one player.
struct StartedGame {
    BenchDisplay display;
    bool ready = false;
    std::string error;

    StartedGame() {
        if (!BenchDemoFolder::Enter(&error)) return;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        const VideoModeRecord request = BenchDisplay::Request(kDisplayAnyWindowed, 8);
        if (!OpenDisplay(&request)) {
            error = "no 640 x 480 window";
            return;
        }
        LoadLanguageFile(0);
        InitGame();
        sound_enabled = 1;
        f_init_sound();
        game_mode = kSinglePlayerMode;
        game_player_count = local_player_count = 1;
        level_state.difficulty = 1;
        memset(players, 0, sizeof players);
        players[0].character = kFormPell;
        ResetPlayer(0);
        game_loop_observer.tick_done = [] {
            first_tick = Clock::now();
            first_tick_cpu_ms = ThreadCpuMs();
            quit_requested = 1;
        };
        ready = true;
    }
    ~StartedGame() {
        game_loop_observer = {};
        if (sound_enabled) ShutdownSound();
        sound_enabled = 0;
        quit_requested = 0;
    }

    // The menus play their music when a game starts.
    static void BeforeStart() {
        if (sound_enabled) f_sound_restart();
        strcpy(level_state.current_level_file, kLevel);
        quit_requested = 0;
    }
    // The play sequence's steps from the level's name to the game loop.
    static bool Start() {
        if (!StartLevel()) return false;
        SetUpLevel();
        RestartMusic();
        ClearScreenAndFlip();
        BuildPaletteTables();
        f_game_loop();
        return true;
    }
    // What the play sequence does after the level.
    static void AfterStart() {
        ClearScreenAndFlip();
        if (sound_enabled) StopAllSounds();
        ResetGameResources();
        quit_requested = 0;
    }
};

void BM_LevelStart(benchmark::State& state) {
    BenchGame game;
    StartedGame started;
    if (!started.ready) {
        state.SkipWithError(started.error.c_str());
        return;
    }
    const bool cold = state.range(0) != 0;
    // A first start finds the files and builds what a process builds once.
    StartedGame::BeforeStart();
    if (!StartedGame::Start()) {
        state.SkipWithError("the level did not start");
        return;
    }
    const std::vector<std::string> files = StartFiles();
    StartedGame::AfterStart();
    double cpu_ms = 0;
    for (auto _ : state) {
        StartedGame::BeforeStart();
        if (cold) DropFromCache(files);
        const Clock::time_point started = Clock::now();
        const double started_cpu_ms = ThreadCpuMs();
        StartedGame::Start();
        state.SetIterationTime(std::chrono::duration<double>(first_tick - started).count());
        cpu_ms += first_tick_cpu_ms - started_cpu_ms;
        StartedGame::AfterStart();
    }
    // The main thread's processor time from the name to the first tick.
    if (state.iterations() > 0) state.counters["start_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelStart)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: the same files read whole, in the same state of the cache.
void BM_LevelStartFilesRead(benchmark::State& state) {
    BenchGame game;
    std::string error;
    if (!BenchDemoFolder::Enter(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The level's own names come from its header.
    if (LoadLevel(kLevel) != 0) {
        state.SkipWithError("the level does not load");
        return;
    }
    const std::vector<std::string> files = StartFiles();
    const bool cold = state.range(0) != 0;
    size_t bytes = 0;
    double cpu_ms = 0;
    for (auto _ : state) {
        if (cold) DropFromCache(files);
        const Clock::time_point started = Clock::now();
        const double started_cpu_ms = ThreadCpuMs();
        bytes = 0;
        for (const std::string& f : files) {
            Bytes content;
            std::string failure;
            if (!ReadFileBytes(f, &content, &failure)) {
                state.SkipWithError(failure.c_str());
                return;
            }
            bytes += content.size();
            benchmark::DoNotOptimize(content.data());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        cpu_ms += ThreadCpuMs() - started_cpu_ms;
    }
    if (state.iterations() > 0) state.counters["read_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LevelStartFilesRead)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
