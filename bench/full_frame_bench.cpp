// A whole 640 x 480 play frame of the first demo level as the game draws it,
// in 8 and 16 bits: all eight layers with their parallax, a full sprite list
// (every object slot of a single-player level live and in view, on every
// layer, in a mix of drawing modes, and the player's own sprite), a full
// particle pool, water over the lower part of the view and the lighting. The
// level, its tileset and the animation sets come from the demo data set,
// written once into a temporary folder, through the game's own loaders and
// the play sequence's level start and the game's view drawing. A frame should cost a small
// part of a 70 Hz tick (14.3 ms) on one core.
//
// BM_FullFrame draws into a frame in memory (the software road), as one view
// or as four 320 x 240 views whose cameras together cover the same part of the
// level, and takes the finished frame to the window's pixels as the presenter
// does: window:0 converts it into the 32-bit pixels of the window's streaming
// texture, window:1 presents it into a 640 x 480 window of SDL's dummy driver
// (the same conversion into the locked texture, then SDL's copy to the
// window and the present), every row changed since the last present. Each beside a memset of the frame's bytes and a
// memcpy of the texture's;
// BM_FullFramePart times each part of the single view on its own, the tile
// layers beside eight memsets of the frame (one a layer), the conversion
// beside the memcpy of the texture's bytes and the others beside one memset;
// BM_FullFrameSprites16 draws the 16-bit sprite list with and without the
// images' kept colours and vector steps;
// BM_FullFrameAccelerated draws the same frame on the emulated full screen,
// the tile layers blitted from the section cache;
// BM_BusiestLevelTick runs one whole game tick of the busiest demo level in
// battle mode, every object of it live, and draws the four players' views.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_demo_level.h"
#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "bench/bench_reference.h"
#include "frontend/game_init.h"
#include "game/behaviours.h"
#include "game/chat_commands.h"
#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/light_sources.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "host/host.h"
#include "host/host_display.h"
#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/section_cache.h"
#include "render/sprite_colours.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/sim/sim.h"
#include "tools/writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr double kTickMs = 1000.0 / 70.0;

// Animation sets the objects are drawn from, beside the level's own: the
// frog, a bird and creatures of several sizes; the player is the hero's.
constexpr int kObjectSets[] = {46, 8, 18, 26, 7, 14, 27, 16, 42, 71, 74, 97};
// The gem animation of the pickups set.
constexpr uint32_t kGemAnim = 22;

// Light kinds (type, intensity) given to every eighth object.
constexpr uint8_t kLights[][2] = {{LIGHT_SMALL_GLOW, 0}, {LIGHT_GLOW, 0}, {LIGHT_LAMP, 40}, {LIGHT_FIRE, 0},
                                   {LIGHT_BLAST, 10},      {LIGHT_FLASH, 8}, {LIGHT_BRIGHT_FLASH, 4}};

// A small deterministic sequence for placing things.
struct Sequence {
    uint32_t state = 12345;
    uint32_t Next(uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    }
};

// The animations of a set just loaded: first and count.
struct LoadedSet {
    uint32_t first = 0, count = 0;
};

LoadedSet LoadSet(int set) {
    const uint32_t before = anims_in_use;
    EnsureAnimationSet(set, 0);
    return LoadedSet{anim_set_first[set], anims_in_use - before};
}

// The frame number of step k of animation anim; 0 when it shows nothing.
int32_t AnimFrameNumber(uint32_t anim, uint32_t k) {
    if (anim == 0 || anim >= kAnimRecordSlots) return 0;
    const AnimRecord& a = anim_records[anim];
    if (a.frame_count == 0 || !a.frames) return 0;
    const uint16_t frame = a.frames[k % a.frame_count];
    return frame < kFrameSlots && frame_table[frame].image ? frame : 0;
}

// A parameter of the kind each command takes.
int32_t CommandParameter(uint8_t command, int n) {
    switch (command) {
    case kSpriteTinted: return 160 + n % 64;        // the tint's palette index
    case kSpriteSolidColour: return 15;             // the hit flash
    case kSpriteColourOffset: return (n & 7) - 4;   // a signed offset
    default: return n & 3;                          // ramp, player or channel
    }
}

// Every object slot live somewhere in the view with a frame of the loaded
// sets, each queuing its sprite: the first half on the main layer with the
// command its state gives (plain or translucent, gem shine, hit flash, now
// and then frozen), the others on all eight layers with the other commands.
void PlaceObjects(Sequence* random) {
    std::vector<LoadedSet> sets;
    for (int set : kObjectSets) {
        const LoadedSet loaded = LoadSet(set);
        if (loaded.count) sets.push_back(loaded);
    }
    const Player& view = players[0];
    for (int32_t slot = 1; slot < object_capacity; ++slot)
        if (objects[slot].proc != Behaviour::None) RemoveObject(slot);
    ClearSpriteList();
    const uint8_t commands[] = {kSpritePlain,        kSpriteTranslucent,  kSpriteTinted,  kSpriteBrightnessRamp,
                                kSpriteRemapped,     kSpriteColourOffset, kSpriteAdditive, kSpriteSolidColour};
    for (int n = 0; !sets.empty(); ++n) {
        const int32_t x = view.camera_x + static_cast<int32_t>(16 + random->Next(kWidth - 32)) * kPx;
        const int32_t y = view.camera_y + static_cast<int32_t>(24 + random->Next(kHeight - 40)) * kPx;
        const int slot = SpawnObject(x, y, 0, 0x4000);
        if (slot == 0) break;
        GameObject& o = objects[slot];
        o.proc = Behaviour::f_nullsub_2;
        o.direction = (n & 1) ? -1 : 1;
        const LoadedSet& set = sets[n % sets.size()];
        o.anim = static_cast<uint16_t>(set.first + static_cast<uint32_t>(n / sets.size()) % set.count);
        o.frame = AnimFrameNumber(o.anim, static_cast<uint32_t>(n));
        if (n % 8 == 0) {
            o.light_type = kLights[n / 8 % (sizeof kLights / sizeof kLights[0])][0];
            o.light_intensity = kLights[n / 8 % (sizeof kLights / sizeof kLights[0])][1];
        }
        if (n % 2 == 0) {
            if (n % 10 == 2 && anim_set_first[anim_set::PICKUPS]) {
                o.anim = static_cast<uint16_t>(anim_set_first[anim_set::PICKUPS] + kGemAnim);
                o.frame = AnimFrameNumber(o.anim, static_cast<uint32_t>(n));
                o.aux1 = 1 + n / 10 % 4;
            } else if (n % 10 == 4) {
                o.hit_flash = 1;
            } else if (n % 64 == 6) {
                o.freeze = 1;
            }
            SubmitObjectSprite(slot);
        } else {
            const uint8_t command = commands[n / 2 % (sizeof commands)];
            SubmitSprite(o.x, o.y, n / 2 % kLayerCount, o.direction, command, CommandParameter(command, n), o.frame);
        }
    }
    // The player's own sprite in the middle of the view.
    const LoadedSet hero = LoadSet(anim_set::PELL);
    SubmitSprite(view.x, view.y, kMainLayer, 1, kSpriteRemapped, 0, AnimFrameNumber(hero.first, 0));
}

int32_t FreeParticles() {
    int32_t free = 0;
    for (const Particle& p : particles) free += p.type == kParticleFree;
    return free;
}

// The whole pool in use, over the view: fire dots, smoke, drips, sparks,
// floating scores, snow, tile fragments and a few objects burst to pixels.
void FillParticlePool(Sequence* random) {
    ClearParticles();
    SeedRandom(7);
    const Player& view = players[0];
    for (int32_t slot = 1; slot < object_high_water && slot <= 6; ++slot) ExplodeFrameToPixels(slot, 0);
    const uint32_t tiles = tileset.tile_count > 1 ? tileset.tile_count - 1 : 1;
    for (int n = 0; n < 8 * kParticleCount && FreeParticles() > 0; ++n) {
        const int32_t px = static_cast<int32_t>(8 + random->Next(kWidth - 16));
        const int32_t py = static_cast<int32_t>(8 + random->Next(kHeight - 16));
        const int32_t x = view.camera_x + px * kPx, y = view.camera_y + py * kPx;
        switch (n % 8) {
        case 0:
        case 1: {
            const int32_t before = particle_search_start;
            AddParticle(x, y, kParticleDot);
            if (particle_search_start > before) {
                Particle& p = particles[particle_search_start - 1];
                p.size = static_cast<uint8_t>(n & 3);
                p.data[0] = static_cast<uint8_t>(36 + n % 8);
            }
            break;
        }
        case 2: AddParticle(x, y, kParticleTranslucentDot); break;
        case 3: AddParticle(x, y, kParticleDrip); break;
        case 4: SpawnSparkParticle(x, y, (n & 8) ? 1 : -1); break;
        case 5:
            if (n % 64 == 5) SpawnScoreParticle(x, y, 100u * static_cast<uint32_t>(1 + n % 9));
            else AddParticle(x, y, kParticleDot);
            break;
        case 6: SpawnSnowflakeParticle(x, y); break;
        case 7:
            if (n % 32 == 7)
                SpawnTileFragments((view.camera_x / kPx + px) / 32, (view.camera_y / kPx + py) / 32,
                                   1 + static_cast<uint32_t>(n) % tiles, n & 1);
            else
                AddParticle(x, y, kParticleTranslucentDot);
            break;
        }
    }
}

// What a video mode of this depth gives the drawing code.
void UseDepth(int depth) {
    bits_per_pixel = depth;
    pixel_shift = depth >> 4;
    SelectSpriteBlitters(depth);
    DiscardTile16Copies();
    FreeBlurCache();
}

// Four local players whose 320 x 240 views side by side show the part of the
// level the single view shows, so both draw the same things.
void SplitIntoFourViews() {
    const Player first = players[0];
    local_player_count = 4;
    game_mode = kCooperativeMode;
    for (int n = 0; n < 4; ++n) {
        Player& p = players[n];
        p = first;
        p.local = n + 1;
        p.active = 1;
        p.camera_x = first.camera_x + (n & 1) * kWidth / 2 * kPx;
        p.camera_y = first.camera_y + (n >> 1) * kHeight / 2 * kPx;
        p.x = p.camera_x + kWidth / 4 * kPx;
        p.y = p.camera_y + kHeight / 4 * kPx;
    }
    LayoutViewports();
}

// The level started and set up as the play sequence starts it, with the frame's
// contents on top; false with the reason in error.
bool StartFrame(int depth, int views, std::string* error) {
    if (!BenchDemoFolder::Enter(error)) return false;
    sound_enabled = 0;
    safe_mode = 0;
    if (language_index < 0) LoadLanguageFile(0);
    BuildLightDitherTable();
    InstallSpriteEffectHooks();
    UseDepth(depth);
    StartBenchDemoLevel();
    for (int player = 0; player < 4; ++player) BuildPlayerColourRemap(player);
    // The player in the view's middle, as far as the level's left and top edges allow.
    players[0].camera_x = std::max(0, players[0].x - kWidth / 2 * kPx);
    players[0].camera_y = std::max(0, players[0].y - kHeight / 2 * kPx);
    local_player_count = 1;
    LayoutViewports();
    if (views == 4) SplitIntoFourViews();
    // The sprites are queued as by the drawn tick of a batch.
    more_ticks_left = 0;
    Sequence random;
    PlaceObjects(&random);
    FillParticlePool(&random);
    // The water over the lower third of the view.
    level_state.water_level = level_state.water_target = players[0].camera_y + kHeight * 2 / 3 * kPx;
    return true;
}

void ReportFrame(benchmark::State& state) {
    int32_t live = 0;
    for (int32_t slot = 1; slot < object_high_water; ++slot) live += objects[slot].proc != Behaviour::None;
    state.counters["objects"] = live;
    state.counters["sprites"] = sprite_count;
    state.counters["particles"] = kParticleCount - FreeParticles();
    state.counters["covered"] = sprite_covered_count;
}

// The share of the frame's pixels that are not 0 after drawing.
void ReportDrawn(benchmark::State& state, const std::vector<uint8_t>& pixels, int depth) {
    size_t drawn = 0, count = 0;
    for (size_t i = 0; i + depth / 8 <= pixels.size(); i += depth / 8, ++count)
        drawn += pixels[i] != 0 || (depth == 16 && pixels[i + 1] != 0);
    state.counters["drawn_%"] = 100.0 * static_cast<double>(drawn) / static_cast<double>(count);
}

// The memory frame, leaving the game at 8 bits and one view afterwards.
struct MemoryFrame : BenchFrame {
    explicit MemoryFrame(int depth) : BenchFrame(depth, kWidth, kHeight) {}
    ~MemoryFrame() {
        UseDepth(8);
        local_player_count = 1;
        game_mode = kSinglePlayerMode;
        for (int n = 1; n < 4; ++n) players[n].local = players[n].active = 0;
        LayoutViewports();
    }
};

// A buffer of the frame's size that the references write, n times over.
struct ReferenceBytes {
    std::vector<uint8_t> bytes;
    int times;
    ReferenceBytes(int depth, int times) : bytes(static_cast<size_t>(kWidth) * kHeight * depth / 8), times(times) {}
    void operator()() {
        for (int i = 0; i < times; ++i) {
            memset(bytes.data(), i + 1, bytes.size());
            benchmark::DoNotOptimize(bytes.data());
        }
    }
};

// A memcpy of the bytes the conversion writes: 640 x 480 32-bit pixels.
struct TextureBytes {
    std::vector<uint32_t> from = std::vector<uint32_t>(size_t{kWidth} * kHeight, 1);
    std::vector<uint32_t> to = std::vector<uint32_t>(size_t{kWidth} * kHeight);
    void operator()() {
        memcpy(to.data(), from.data(), to.size() * 4);
        benchmark::DoNotOptimize(to.data());
    }
};

// The frame's bytes written and the texture's copied: the least a frame costs.
struct FrameReference {
    ReferenceBytes frame;
    TextureBytes texture;
    explicit FrameReference(int depth) : frame(depth, 1) {}
    void operator()() {
        frame();
        texture();
    }
};

// The finished frame on its way to the window, as the presenter takes it: the
// window display's frame record (the palette the display was given, the
// 16-bit frame's 565 masks), converted into a texture's pixels or presented
// into a window of SDL's dummy driver.
class WindowStep {
public:
    WindowStep(const std::vector<uint8_t>& pixels, int depth, bool window) : window_(window) {
        for (int i = 0; i < 256; ++i)
            palette_[i] = {game_palette[i].red, game_palette[i].green, game_palette[i].blue, 0};
        frame_.pixels = pixels.data();
        frame_.pitch = kWidth * depth / 8;
        frame_.width = kWidth;
        frame_.height = kHeight;
        frame_.depth = static_cast<uint32_t>(depth);
        if (depth == 16) frame_.redMask = 0xF800, frame_.greenMask = 0x07E0, frame_.blueMask = 0x001F;
        frame_.palette = palette_;
        if (!window_) return;
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        open_ = HostCreateMainWindow("bench", kHostDefaultPosition, kHostDefaultPosition, kWidth, kHeight, false) != 0;
    }
    ~WindowStep() {
        if (!window_) return;
        if (open_) HostDestroyMainWindow();
        HostSetPresenter(nullptr);
    }
    WindowStep(const WindowStep&) = delete;
    WindowStep& operator=(const WindowStep&) = delete;

    bool ready() const { return !window_ || open_; }
    void operator()() {
        if (window_) {
            // The same scene is drawn every time; the presenter would find no
            // row changed. One pixel of every row differs from the last
            // frame's, as when the view scrolls.
            auto* pixels = const_cast<uint8_t*>(frame_.pixels);
            for (uint32_t y = 0; y < frame_.height; ++y) pixels[size_t(y) * frame_.pitch] ^= 1;
            benchmark::DoNotOptimize(HostPresentFrame(frame_));
        } else {
            benchmark::DoNotOptimize(HostConvertFrame(frame_, texture_.data(), kWidth));
        }
    }

private:
    bool window_, open_ = false;
    HostPaletteEntry palette_[256];
    HostFrame frame_{};
    std::vector<uint32_t> texture_ = std::vector<uint32_t>(size_t{kWidth} * kHeight);
};

// Times the loop and reports the share of a tick a frame takes.
template <class Draw>
void TimeFrames(benchmark::State& state, Draw draw) {
    // The lights settle and the 16-bit tile copies are made in the first frames.
    for (int i = 0; i < 8; ++i) draw();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) state.counters["tick_%"] = 100.0 * ms / static_cast<double>(state.iterations()) / kTickMs;
}

void BM_FullFrame(benchmark::State& state) {
    BenchGame game;
    const int depth = static_cast<int>(state.range(0));
    const int views = static_cast<int>(state.range(1));
    const bool window = state.range(2) != 0;
    MemoryFrame frame(depth);
    std::string error;
    if (!StartFrame(depth, views, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    WindowStep to_window(frame.pixels, depth, window);
    if (!to_window.ready()) {
        state.SkipWithError("no window of SDL's dummy driver");
        return;
    }
    auto draw = [views] {
        for (int n = 0; n < views; ++n) f_ingame_draw(n);
        if (views > 1) DrawSplitDividers();
    };
    // The lights settle and the 16-bit tile copies are made in the first frames.
    for (int i = 0; i < 8; ++i) draw();
    TimeAgainstReference(
        state,
        [&] {
            draw();
            to_window();
        },
        FrameReference(depth));
    ReportFrame(state);
    ReportDrawn(state, frame.pixels, depth);
}
BENCHMARK(BM_FullFrame)
    ->ArgNames({"depth", "views", "window"})
    ->ArgsProduct({{8, 16}, {1, 4}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The parts of the frame above, each alone on the same scene.
enum Part { kTiles, kSprites, kParticles, kWater, kLighting, kConversion, kPartCount };
const char* const kPartNames[kPartCount] = {"tile layers", "sprite list", "particles", "water", "lighting",
                                            "conversion"};

void BM_FullFramePart(benchmark::State& state) {
    BenchGame game;
    const int depth = static_cast<int>(state.range(0));
    const auto part = static_cast<Part>(state.range(1));
    MemoryFrame frame(depth);
    std::string error;
    if (!StartFrame(depth, 1, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetLabel(kPartNames[part]);
    // One whole frame first: the layer positions and grids of the view.
    f_ingame_draw(0);
    const SpriteCommandHooks hooks = sprite_command_hooks;
    const int32_t sprites = sprite_count;
    if (part != kParticles) sprite_command_hooks.draw_particles = nullptr;
    WindowStep convert(frame.pixels, depth, false);
    auto draw_part = [part, sprites, &convert] {
        switch (part) {
        case kTiles:
            sprite_count = 0;
            DrawTileLayers(0, ViewRect{0, 0, kWidth, kHeight});
            sprite_count = sprites;
            break;
        case kSprites:
            for (int layer = kLayerCount - 1; layer >= 0; --layer) DrawSpriteListLayer(layer, 0);
            break;
        case kParticles: DrawParticles(0); break;
        case kWater: DrawWater(0); break;
        case kLighting: DrawViewLighting(0); break;
        case kConversion: convert(); break;
        default: break;
        }
    };
    for (int i = 0; i < 8; ++i) draw_part();
    // The tile layers are measured against a memset of the frame per layer,
    // the conversion against a copy of the texture's bytes.
    if (part == kConversion) TimeAgainstReference(state, draw_part, TextureBytes());
    else TimeAgainstReference(state, draw_part, ReferenceBytes(depth, part == kTiles ? kLayerCount : 1));
    sprite_command_hooks = hooks;
    ReportFrame(state);
}
BENCHMARK(BM_FullFramePart)
    ->ArgNames({"depth", "part"})
    ->ArgsProduct({{8, 16}, {kTiles, kSprites, kParticles, kWater, kLighting, kConversion}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The sprite list of the 16-bit frame above drawn four ways: each image's
// colours kept from frame to frame or looked up pixel by pixel, and the runs
// eight pixels a step or one at a time, beside a memset of the frame.
void BM_FullFrameSprites16(benchmark::State& state) {
    BenchGame game;
    const bool keep = state.range(0) != 0, vector = state.range(1) != 0;
    MemoryFrame frame(16);
    std::string error;
    if (!StartFrame(16, 1, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    f_ingame_draw(0);
    const SpriteCommandHooks hooks = sprite_command_hooks;
    sprite_command_hooks.draw_particles = nullptr;
    const HostVectorLevel level = HostPixelVectorLevel();
    HostSetPixelVectorLevel(vector ? HostVectorLevelAvailable() : HostVectorLevel::kPlain);
    KeepSpriteImageColours(keep);
    auto draw = [] {
        for (int layer = kLayerCount - 1; layer >= 0; --layer) DrawSpriteListLayer(layer, 0);
    };
    for (int i = 0; i < 8; ++i) draw();
    TimeAgainstReference(state, draw, ReferenceBytes(16, 1));
    KeepSpriteImageColours(true);
    HostSetPixelVectorLevel(level);
    sprite_command_hooks = hooks;
    ReportFrame(state);
}
BENCHMARK(BM_FullFrameSprites16)
    ->ArgNames({"kept", "vector"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The emulated full screen of SDL's dummy driver, accelerated, with the
// "Hardware Acceleration" setting on; each frame is locked, drawn and
// unlocked (presenting it is BM_PresentFrame's business).
void BM_FullFrameAccelerated(benchmark::State& state) {
    BenchGame game;
    const auto depth = static_cast<uint8_t>(state.range(0));
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ResetPlatformSwitches();
    StartMillisecondClock();
    HostOffscreenPresenter screen;
    HostSetPresenter(&screen);
    DetectDisplay();
    SelectVideoMode(-1);
    video_mode_selection.mode_filter = nullptr;
    SetVideoModeSelection(&video_mode_selection);
    triple_buffering = 0;
    hardware_acceleration_setting = 1;
    VideoModeRecord request{};
    request.kind = kDisplayAnyFullScreen;
    request.width = kWidth;
    request.height = kHeight;
    request.depth = depth;
    std::string error;
    if (!SetVideoMode(&request) || !display_accelerated || bits_per_pixel != depth) {
        state.SkipWithError("no accelerated full screen of this depth");
    } else if (!StartFrame(depth, 1, &error)) {
        state.SkipWithError(error.c_str());
    } else {
        TimeFrames(state, [] {
            if (!f_lock_surfaces()) return;
            f_ingame_draw(0);
            f_unlock_surfaces();
        });
        ReportFrame(state);
        state.counters["cached_sections"] = section_slot_count;
    }
    hardware_acceleration_setting = 0;
    ResetGameResources();
    ShutdownDisplay();
    HostSetPresenter(nullptr);
    render_target = RenderTarget{};
    UseDepth(8);
}
BENCHMARK(BM_FullFrameAccelerated)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// The level with the most objects: the works, with every pickup, container,
// device and machine of the game.
constexpr char kBusiestLevel[] = "Demo5.w7l";

void BM_BusiestLevelTick(benchmark::State& state) {
    BenchGame game;
    std::string error;
    if (!BenchDemoFolder::Enter(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    MemoryFrame frame(8);
    FILE* quiet = fopen("/dev/null", "w");
    if (!quiet) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    sound_enabled = 0;
    CloseDataLibrary();
    LoadLanguageFile(0);
    InitGame();
    {
        // Battle mode sets every object of the level going at once, and four
        // players share the screen.
        SimLevel level(quiet, quiet);
        SimLevelOptions options;
        options.level = (fs::current_path() / kBusiestLevel).string();
        options.anims = (fs::current_path() / kAnimLibraryName).string();
        options.mode = kBattleMode;
        options.players = 4;
        if (!level.Start(options)) {
            state.SkipWithError("the level does not start");
        } else {
            sound_enabled = 0;
            LayoutViewports();
            InstallSpriteEffectHooks();
            for (int p = 0; p < 4; ++p) BuildPlayerColourRemap(p);
            TimeFrames(state, [] {
                ++game_ticks;
                SeedRandom(static_cast<uint32_t>(game_ticks));
                more_ticks_left = 0;
                f_ingame_update_objs();
                for (int p = 0; p < kMaxPlayers; ++p)
                    if (players[p].local && players[p].active) f_ingame_draw(p);
                DrawSplitDividers();
            });
            ReportFrame(state);
            int views = 0;
            for (int p = 0; p < kMaxPlayers; ++p) views += players[p].local && players[p].active;
            size_t drawn = 0;
            for (uint8_t pixel : frame.pixels) drawn += pixel != 0;
            state.counters["views"] = views;
            state.counters["drawn_%"] = 100.0 * static_cast<double>(drawn) / static_cast<double>(frame.pixels.size());
        }
    }
    fclose(quiet);
}
BENCHMARK(BM_BusiestLevelTick)->Unit(benchmark::kMillisecond);

} // namespace
