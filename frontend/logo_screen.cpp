// The animated logo screen: an 18-second show of balls thrown onto a
// checkered floor, whirled up and gathered into the logo under a scripted
// camera, fading to white. Its own palette, mode check, 15-ms clock, sound
// cues and debug keys live here; the camera in logo_camera.cpp, the floor,
// the balls and their drawing in logo_raster.cpp, logo_balls.cpp and
// logo_ball_draw.cpp.
#include "frontend/logo_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/frontend.h"
#include "game/chat_commands.h"
#include "game/sound_channels.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

PaletteEntry logo_palette[256];
PaletteEntry logo_display_palette[256];
int32_t logo_sound_step = 0;

namespace {

constexpr uint32_t kPoolLogo = 14;
constexpr uint32_t kEsc = 27;

// The screen's samples, sound ids 300 to 314 of the logo set.
enum LogoSound : uint32_t {
    sZELOMA_BOEML = 300,
    sZELOMA_BOEMR,
    sZELOMA_BUBBELSL,
    sZELOMA_BUBBELSR,
    sZELOMA_GLAS1L,
    sZELOMA_GLAS1R,
    sZELOMA_GLAS2L,
    sZELOMA_GLAS2R,
    sZELOMA_MERGE,
    sZELOMA_SWEEP0L,
    sZELOMA_SWEEP0R,
    sZELOMA_SWEEP1L,
    sZELOMA_SWEEP1R,
    sZELOMA_SWEEP2L,
    sZELOMA_SWEEP2R,
};

struct SoundCue {
    int32_t after; // plays in the first frame whose elapsed ticks exceed this
    uint32_t left, right;
    int32_t volume;
};

// Cue steps 1 to 7; the left sound is panned left, the right one right.
constexpr SoundCue kSoundCues[] = {
    {50, sZELOMA_SWEEP0L, sZELOMA_SWEEP0R, 255},   {70, sZELOMA_GLAS1L, sZELOMA_GLAS1R, 40},
    {261, sZELOMA_SWEEP1L, sZELOMA_SWEEP1R, 255},  {502, sZELOMA_SWEEP2L, sZELOMA_SWEEP2R, 255},
    {640, sZELOMA_GLAS2L, sZELOMA_GLAS2R, 50},     {740, sZELOMA_BUBBELSL, sZELOMA_BUBBELSR, 16},
    {833, sZELOMA_MERGE, sZELOMA_MERGE, 255},
};
constexpr int32_t kLastSoundStep = 8;

struct OpeningSound {
    uint32_t id;
    int32_t volume, pan;
};
constexpr OpeningSound kOpeningSounds[] = {
    {sZELOMA_BOEML, 255, 0}, {sZELOMA_BOEMR, 255, 64}, {sZELOMA_BOEML, 30, 0},
    {sZELOMA_BOEMR, 30, 64}, {sZELOMA_BOEMR, 63, 128},
};

void PlayLogoSound(uint32_t id, int32_t volume, int32_t pan) {
    PlaySample(sound_samples[id], -1, volume, pan, 0);
}

// Keys of the debug camera (virtual-key codes, +0x100 extended).
constexpr uint16_t kKeyShift = 0x10, kKeyCtrl = 0x11, kKeyRightCtrl = 0x111;
constexpr uint16_t kKeyHome = 0x124, kKeyLeft = 0x125, kKeyUp = 0x126, kKeyRight = 0x127, kKeyDown = 0x128;

// The screen's state at its start, before the mode and the data.
void ResetLogoState() {
    std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
    logo_camera.a2 = 0;
    logo_formation = 0;
    logo_swirl = 0;
    logo_inspect = 0;
    logo_camera.a1 = -34;
    logo_camera.a3 = -34;
    logo_growth = 1.0f;
    logo_phase = 0;
    logo_balls = nullptr;
    logo_ball_count = 0;
    logo_launched = 0;
    logo_sprite_cache = nullptr;
    logo_floor = nullptr;
    logo_sound_step = 0;
}

bool IsLogoMode() {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    return bits_per_pixel == 8 && ((w == 640 && h == 480) || (w == 320 && h == 200));
}

// 8 bits, 320 x 200 for narrow screens and 640 x 480 otherwise.
void SetLogoVideoMode() {
    const bool narrow = render_target.wSrc <= 400;
    SetScreenVideoMode(narrow ? 320 : 640, narrow ? 200 : 480, 8);
}

// Steps 8 and 9 of the start: the balls, the sprite cache, "Balls.Dump", the
// prebuilt sprites, the floor and the shadow table, all in pool 14. False
// when "Balls.Dump" cannot be drawn from; the show is then left out.
bool LoadLogoData() {
    const uint32_t balls_size = LibraryResourceSize("kvLogo.Balls");
    void* balls = LoadLibraryResourceAlloc("kvLogo.Balls", kPoolLogo);
    const uint32_t records = balls ? balls_size / sizeof(LogoBall) : 0;
    InstallLogoBalls(balls, balls ? balls_size : 0);
    if (records > kLogoMaxBalls)
        f_log_msg("LOGO: kvLogo.Balls holds %u balls, the screen shows the first %u", records, kLogoMaxBalls);
    for (uint32_t i = 0; i < logo_ball_count; ++i) logo_balls[i].x = logo_balls[i].y = logo_balls[i].z = 1000;

    const uint32_t cache_bytes = kLogoSpriteCacheSize * sizeof(uint8_t*);
    logo_sprite_cache = static_cast<uint8_t**>(memPoolAlloc(kPoolLogo, cache_bytes));
    if (logo_sprite_cache) std::fill_n(logo_sprite_cache, kLogoSpriteCacheSize, nullptr);

    const uint32_t dump_size = LibraryResourceSize("Balls.Dump");
    const auto* dump = static_cast<const uint8_t*>(LoadLibraryResourceAlloc("Balls.Dump", kPoolLogo));
    char error[200] = "not loaded";
    if (!logo_sprite_cache || !dump || !ReadBallsDump(dump, dump_size, &logo_balls_dump, error, sizeof error)) {
        f_log_msg("LOGO: Balls.Dump cannot be used (%s); the logo screen is left out", error);
        return false;
    }
    PrebuildLogoBallSprites();
    SetupLogoFloor();
    BuildLogoShadowLut();
    return true;
}

void EndLogoScreen(bool restore, const VideoModeRecord& callers_saved_mode) {
    logo_screen_running = 0;
    menu_frame_active = 0;
    SelectVideoMode(-1);
    if (restore) {
        RestoreVideoMode();
        // The caller may be between a save and a restore of its own (the
        // start-up sequence is), which must get its mode back, not this one.
        saved_video_mode = callers_saved_mode;
    }
    memPoolFree(kPoolLogo);
    ResetLogoState();
}

} // namespace

void SetPaletteGradient(int32_t base, int32_t n, LogoRgb c1, LogoRgb c2) {
    if (n < 2 || base < 0 || base + n > 256) return;
    for (int32_t i = 0; i < n; ++i) {
        PaletteEntry& e = logo_palette[base + i];
        e.red = static_cast<uint8_t>((c1.r * (n - 1) + i * (c2.r - c1.r)) / (n - 1));
        e.green = static_cast<uint8_t>((c1.g * (n - 1) + i * (c2.g - c1.g)) / (n - 1));
        e.blue = static_cast<uint8_t>((c1.b * (n - 1) + i * (c2.b - c1.b)) / (n - 1));
    }
}

void SetLogoBallRamp(int32_t base, LogoRgb colour) {
    if (base < 0 || base + 32 > 256) return;
    const int32_t targets[3] = {colour.r, colour.g, colour.b};
    // Every ramp starts from the same dark red-brown.
    const int32_t starts[3] = {82, 12, 22};
    for (int c = 0; c < 3; ++c) {
        const int32_t t = targets[c], s = starts[c];
        uint8_t channel[32];
        for (int32_t j = 0; j <= 20; ++j) channel[j] = static_cast<uint8_t>(std::min(255, (20 * s + j * (t - s)) / 20));
        const int32_t d = (5100 - 20 * t) / 11;
        for (int32_t j = 21; j < 32; ++j)
            channel[j] = static_cast<uint8_t>(std::min(255, (20 * t + (j - 20) * d) / 20));
        for (int32_t j = 0; j < 32; ++j) {
            PaletteEntry& e = logo_palette[base + j];
            (c == 0 ? e.red : c == 1 ? e.green : e.blue) = channel[j];
        }
    }
}

void BuildLogoPalette() {
    memset(logo_palette, 0, sizeof logo_palette);
    logo_palette[11] = {50, 50, 50, 0};
    SetPaletteGradient(16, 64, {0, 0, 0}, {0, 0, 255});
    SetLogoBallRamp(96, {0, 0, 0});
    SetLogoBallRamp(128, {239, 158, 0});
    SetLogoBallRamp(160, {255, 255, 255});
    SetPaletteGradient(192, 32, {32, 32, 32}, {255, 255, 255});
}

void SetLogoPaletteFade(int32_t level) {
    level = std::clamp(level, 0, 65535);
    const auto* in = reinterpret_cast<const uint8_t*>(logo_palette);
    auto* out = reinterpret_cast<uint8_t*>(logo_display_palette);
    for (size_t i = 0; i < sizeof logo_palette; ++i) out[i] = static_cast<uint8_t>(in[i] + ((255 - in[i]) * level >> 16));
    SetDisplayPalette(logo_display_palette, 1);
}

void DrawLogoBackground() {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    if (!render_target.pixels || w <= 0 || h <= 0) return;
    const int32_t step = 4194304 / h;
    for (int32_t y = 0; y < h; ++y)
        memset(render_target.pixels + ptrdiff_t(y) * render_target.pitch, (16 * 65536 + y * step) >> 16, size_t(w));
}

void ApplyLogoKeyEvent(uint16_t event) {
    if (event & 0x8000) return;
    switch (event) {
    case '1': case '2': case '3': case '4': JumpLogoCameraToKeyframe(event - '1'); break;
    case 'I': logo_inspect ^= 1; break;
    case 'L': logo_formation ^= 1; break;
    case 'O': logo_swirl ^= 1; break;
    case 'P': f_msleep(1000); break;
    case kKeyHome:
        logo_camera.cx = 0;
        logo_camera.cy = 0;
        logo_camera.cz = -1000;
        logo_camera.a1 = logo_camera.a2 = logo_camera.a3 = 0;
        break;
    default: break;
    }
}

void ApplyLogoHeldKeys() {
    float v = key_down[kKeyCtrl] ? 2.0f : 0.4f;
    if (key_down[kKeyRightCtrl]) v *= 0.25f;
    float& turn = key_down[kKeyShift] ? logo_camera.a2 : logo_camera.a3;
    if (key_down[kKeyLeft]) turn -= v;
    if (key_down[kKeyRight]) turn += v;
    if (key_down[kKeyUp]) logo_camera.a1 -= v;
    if (key_down[kKeyDown]) logo_camera.a1 += v;
    const struct {
        uint16_t less, more;
        float* value;
    } moves[] = {{'Q', 'W', &logo_camera.cx}, {'A', 'S', &logo_camera.cy}, {'Z', 'X', &logo_camera.cz}};
    for (const auto& m : moves) {
        if (key_down[m.less]) *m.value -= 4 * v;
        if (key_down[m.more]) *m.value += 4 * v;
    }
}

void StepLogoSoundCues(int32_t elapsed) {
    if (!sound_enabled) return;
    if (logo_sound_step == 0) {
        logo_sound_step = 1;
        return;
    }
    if (logo_sound_step < 1 || logo_sound_step >= kLastSoundStep) return;
    const SoundCue& cue = kSoundCues[logo_sound_step - 1];
    if (elapsed <= cue.after) return;
    PlayLogoSound(cue.left, cue.volume, 0);
    PlayLogoSound(cue.right, cue.volume, 64);
    ++logo_sound_step;
}

bool ShowLogoScreen(bool restore) {
    // The sound set is dropped again at the end, as every screen that loads
    // sets for itself does.
    const uint32_t anims_on_entry = anims_in_use, frames_on_entry = frames_in_use;
    const uint32_t sound_set_on_entry = anim_set_first[anim_set::ZARVO];
    if (sound_enabled) {
        LoadAnimationSet(anim_set::ZARVO, 0);
        f_sound_restart();
        f_msleep(static_cast<uint32_t>(std::max(sound_latency, 0)));
    }
    ResetLogoState();

    const VideoModeRecord callers_saved_mode = saved_video_mode;
    const bool mode_fits = IsLogoMode();
    if (!mode_fits) restore = true;
    if (restore) SaveVideoMode();
    if (!mode_fits) SetLogoVideoMode();

    logo_screen_running = 1;
    menu_frame_active = 1;
    SelectVideoMode(1);
    SelectSpriteBlitters(8);
    BuildLogoSineTable();
    SetLogoFrameSize(render_target.wSrc, render_target.hSrc);

    // The loaded palette is only a starting buffer: the fade writes the
    // screen's own over it. A resource too large for its buffer is not loaded.
    LoadLibraryResource("kvLogo.Palette", logo_display_palette, sizeof logo_display_palette);
    LoadLibraryResource("kvLogo.ColorLUT", colour_lut, sizeof colour_lut);
    BuildLogoPalette();
    SetLogoPaletteFade(0);
    const bool ready = LoadLogoData();

    const int32_t start = static_cast<int32_t>(f_ms_since_start() / kLogoTickMs);
    int32_t previous = start;
    if (sound_enabled) {
        for (const OpeningSound& s : kOpeningSounds) PlayLogoSound(s.id, s.volume, s.pan);
        logo_sound_step = 1;
    }
    TraceTestScreen("LOGO");

    int32_t elapsed = 0;
    // Held, or pressed after the screen before stopped reading keys.
    bool stopped = key_down[kEsc] || TakeKeyPress(kEsc) || quit_requested;
    while (ready && !stopped) {
        const int32_t now = static_cast<int32_t>(f_ms_since_start() / kLogoTickMs);
        elapsed = now - start;
        const int32_t ticks = now - previous;
        bool finished = false;
        if (!logo_inspect) {
            int32_t launch = 0;
            float f = 0;
            finished = RunLogoCameraScript(elapsed, &launch, &f);
            LaunchLogoBalls(launch, f);
            StepLogoSoundCues(elapsed);
        }
        BuildLogoCameraMatrix();
        BuildLogoFloorTexture();
        StepLogoBalls(ticks, elapsed);
        logo_light.x = logo_camera.lx;
        logo_light.y = logo_camera.ly;
        logo_light.z = logo_camera.lz;
        ProjectLogoVertex(&logo_light);
        if (f_lock_surfaces()) {
            DrawLogoBackground();
            DrawLogoFloor();
            DrawLogoBalls();
            f_unlock_surfaces();
        }
        if (elapsed >= kLogoFadeStart && !logo_inspect) {
            const int64_t level = int64_t(elapsed - (kLogoFadeStart - 1)) * 65535 / 50;
            SetLogoPaletteFade(static_cast<int32_t>(std::min<int64_t>(level, 65535)));
        }
        f_do_blit_flip();
        f_msg_cb_handler1();
        // An Esc pressed and let go between two frames stops the show as one
        // held does; the events after it stay queued, so that a second Esc
        // reaches the pause after the show and skips the rest of the films.
        bool esc_pressed = false;
        while (const uint16_t event = GetKeyEvent()) {
            if (event == kEsc) {
                esc_pressed = true;
                break;
            }
            ApplyLogoKeyEvent(event);
        }
        ApplyLogoHeldKeys();
        stopped = esc_pressed || key_down[kEsc] || quit_requested;
        if (stopped || (finished && !logo_inspect)) break;
        previous = now;
    }

    if (f_lock_surfaces()) {
        FillScreen(elapsed < kLogoFadeStart ? 0 : 255);
        f_unlock_surfaces();
    }
    f_do_blit_flip();
    if (sound_enabled) {
        StopAllSounds();
        FreeSoundSamples();
    }
    EndLogoScreen(restore, callers_saved_mode);
    anims_in_use = anims_on_entry;
    frames_in_use = frames_on_entry;
    anim_set_first[anim_set::ZARVO] = sound_set_on_entry;
    return !stopped;
}
