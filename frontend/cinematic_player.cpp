// The film player: the film's own video mode, its pace, Esc, sound cues, the
// one-time timing test that picks the low-resolution films, and the screen
// put back afterwards.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/cinematic_player.h"
#include "game/sound_channels.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/cinematics.h"

namespace {

// The test runs at most once, and its verdict in low_res_films holds for later films until
// SetCinematicTimingResult clears both.
bool timing_test_done = false;
bool low_res_films = false;
uint32_t fixed_timing_fps = 0;
// Loaded and freed by PlayCinematic; RunCinematicFile starts it whenever it is set.
SndKitSample* publisher_sound = nullptr;

// Copies the part of the film that fits the locked surface. Negative surface sizes count as 0, and
// rows are stepped separately because the film's rows are h.width bytes apart and the target's are
// pitch bytes apart. If the lock fails the frame is not shown, but messages are still handled.
void ShowFrame(CinematicReader& reader) {
    const CinematicHeader& h = reader.header();
    // The palette call does nothing while the frame is locked.
    if (reader.palette_pending) {
        SetDisplayPalette(reinterpret_cast<const PaletteEntry*>(reader.palette), 1);
        reader.palette_pending = false;
    }
    if (f_lock_surfaces()) {
        const uint32_t w = std::min<uint32_t>(h.width, static_cast<uint32_t>(std::max(render_target.wSrc, 0)));
        const uint32_t rows = std::min<uint32_t>(h.height, static_cast<uint32_t>(std::max(render_target.hSrc, 0)));
        for (uint32_t y = 0; y < rows; ++y)
            memcpy(render_target.pixels + size_t(y) * render_target.pitch, reader.current() + size_t(y) * h.width, w);
        f_unlock_surfaces();
        f_do_blit_flip();
    }
    f_msg_cb_handler1();
}

void SetFilmMode(const CinematicHeader& h) {
    film_width = h.width;
    film_height = h.height;
    film_depth = static_cast<uint8_t>(h.depth);
    SelectVideoMode(1);
    SetScreenVideoMode(h.width, h.height, static_cast<uint8_t>(h.depth));
}

// Only name is lowered, so prefix must be given in lower case. A name shorter than prefix fails at
// its terminating zero, so nothing beyond it is read.
bool StartsWith(const char* name, const char* prefix) {
    for (; *prefix; ++name, ++prefix)
        if (tolower(static_cast<unsigned char>(*name)) != *prefix) return false;
    return true;
}

} // namespace

// A value from 1 to 24 leads to the low-resolution films, and 25 or more keeps the full ones.
void SetCinematicTimingResult(uint32_t frames_per_second) {
    fixed_timing_fps = frames_per_second;
    timing_test_done = false;
    low_res_films = false;
}

int RunCinematicFile(const char* file_name, const SoundCue* cues, bool timing_test, uint32_t budget_ms) {
    f_msleep(static_cast<uint32_t>(std::max(sound_latency, 0)));
    CinematicReader reader;
    if (!reader.Open(file_name)) {
        // The distributor's logo may be missing.
        if (strstr(file_name, "K5")) return 0;
        f_log_msg_and_fatal_r("Can't open animation file \"%s\"", file_name);
        return 0;
    }
    const CinematicHeader& h = reader.header();
    SetFilmMode(h);

    // The first frame is due one frame time from now, not at once.
    uint32_t due = f_ms_since_start() + h.ms_per_frame;
    uint32_t deadline = f_ms_since_start() + budget_ms;
    // The result is dropped on purpose: the loop adds later results to its clock, and time from
    // before the film must not count.
    TakeDialogTime();
    if (publisher_sound) {
        PlaySample(publisher_sound, -1, 64, 0, 0);
        PlaySample(publisher_sound, -1, 64, 64, 0);
    }
    bool stop = false;
    uint32_t i = 0;
    for (; i < h.frame_count && !stop; ++i) {
        const uint32_t dialog_ms = static_cast<uint32_t>(TakeDialogTime());
        // Time spent in a dialog lengthens the test's budget, or moves this and all later frames
        // back, so that the film does not rush to catch up.
        if (timing_test) deadline += dialog_ms;
        else due += dialog_ms;
        f_msg_cb_handler1();
        if (!timing_test) {
            // Esc pressed: the release of an Esc pressed before the film does not stop it.
            if (GetKeyEvent() == 27 || quit_requested) stop = true;
            // Starts every cue that has come due, so several may share a frame. The list must be
            // in ascending frame order and end with frame -1: a cue placed behind a later one
            // would wait for it.
            while (cues && sound_enabled && cues->frame != -1 && static_cast<uint32_t>(cues->frame) <= i) {
                SndKitSample* sample = cues->sound_id < kSoundIdCount ? sound_samples[cues->sound_id] : nullptr;
                for (int voice = 0; voice < 2; ++voice)
                    PlaySample(sample, -1, static_cast<int32_t>(cues->volume), static_cast<int32_t>(cues->pan), 0);
                ++cues;
            }
        }
        reader.DecodeFrame();
        if (timing_test) {
            // Blanked only after decoding, so the test still pays for decoding, copying and
            // flipping while the picture itself stays hidden.
            memset(reader.current(), 0, size_t(h.width) * h.height);
        } else {
            const uint32_t started = f_ms_since_start();
            // The signed difference stays right when the millisecond clock wraps: with due at 5
            // and the clock at 0xFFFFFFFB, 10 ms remain.
            while (static_cast<int32_t>(due - f_ms_since_start()) > 0) {
                WaitVerticalBlank();
                // A window has no vertical blank to wait for.
                if (!active_mode_request.exclusive) f_msleep(1);
            }
            const uint32_t waited = f_ms_since_start() - started;
            if (waited > 100) f_log_msg("time gap = %u", waited);
            // Counted from the previous due time, not from now, so a late frame is made up for. At
            // 40 ms a frame, one due at 1040 but shown at 1070 leaves the next due at 1080. No
            // frame is skipped.
            due += h.ms_per_frame;
        }
        ShowFrame(reader);
        reader.SwapFrames();
        if (timing_test && static_cast<int32_t>(f_ms_since_start() - deadline) > 0) break;
    }
    // When the budget runs out during frame i = 11, twelve frames have been decoded.
    if (timing_test) return static_cast<int>(i + 1);
    return stop ? 1 : 0;
}

// Memory pool 12 takes the cue resource and the animation sets read for the film, and is freed in
// one go at the end. Returns false on Esc and also when a quit is requested, even during the
// closing second.
bool PlayCinematic(const char* name, bool switch_video_mode, bool with_sound) {
    SelectVideoMode(1);
    cinematic_playing = 1;
    if (switch_video_mode) SaveVideoMode();

    std::vector<SoundCue> cues;
    if (with_sound) {
        if (StartsWith(name, "zul")) {
            if (FileObject* f = f_fobj_create("ZULSnd.w7v")) {
                publisher_sound = LoadSampleFile(f);
                f_fobj_destroy(f);
            }
        } else {
            char resource[64];
            snprintf(resource, sizeof resource, "SoundFXList.%s", name);
            const uint32_t size = LibraryResourceSize(resource);
            const SoundCue* list = static_cast<const SoundCue*>(LoadLibraryResourceAlloc(resource, 12));
            // Only whole entries of the resource count, and the list always ends.
            if (list) cues.assign(list, list + size / sizeof(SoundCue));
            cues.push_back({-1, 0, 0, 0});
            if (sound_enabled) {
                // Reads the sets for samples not loaded yet, so that no loading interrupts the
                // film.
                for (const SoundCue& cue : cues) {
                    if (cue.frame == -1) break;
                    if (cue.sound_id < kSoundIdCount && !sound_samples[cue.sound_id])
                        ReadAnimationSet(static_cast<int>(sound_id_set[cue.sound_id]), 12, true);
                }
            }
        }
        if (sound_enabled && !LoadMusic(name)) f_sound_restart();
    }

    char file[kLevelNameBufferSize];
    snprintf(file, sizeof file, "%s.w7v", name);
    if (fileExists(file)) {
        if (!timing_test_done) {
            timing_test_done = true;
            // The test lasts 500 ms, so the frame count is doubled to give frames per second: 12
            // frames make 24 and choose the low-resolution films, 13 make 26 and do not.
            const uint32_t fps =
                fixed_timing_fps ? fixed_timing_fps : 2 * static_cast<uint32_t>(RunCinematicFile("Intro.w7v", nullptr, true, 500));
            if (fps <= 24) {
                f_log_msg("ANIM: Benchmarked achievable framerate as %u FPS, using low-res animations", fps);
                low_res_films = true;
            }
        }
        if (low_res_films) snprintf(file, sizeof file, "%slq.w7v", name);
    } else {
        snprintf(file, sizeof file, "%slq.w7v", name);
    }

    // The music starts only after the timing test, so that it begins together with the film.
    if (with_sound && sound_enabled) {
        RestartMusic();
        SetMusicRepeat(0);
    }
    const int r = RunCinematicFile(file, cues.empty() ? nullptr : cues.data(), false, 0);
    // A film played to its end stays on screen a second, unless the player quits.
    if (r == 0 && !quit_requested) PumpUntilDeadline(1000, [] { return quit_requested != 0; });
    // Sounds must stop before their samples and the pool are freed.
    if (with_sound && sound_enabled) {
        StopAllSounds();
        FreeSoundSamples();
    }
    if (memPoolExists()) memPoolFree(12);
    if (publisher_sound) {
        FreeSample(publisher_sound);
        publisher_sound = nullptr;
    }

    cinematic_playing = 0;
    SelectVideoMode(-1);
    if (switch_video_mode) RestoreVideoMode();
    screen_fill_colour = 0;
    if (r == 1) {
        // Done twice so that the buffer brought round by the first flip is cleared as well.
        ClearScreenAndFlip();
        ClearScreenAndFlip();
        return false;
    }
    if (StartsWith(name, "intro")) screen_fill_colour = 255;
    ClearScreenAndFlip();
    ClearScreenAndFlip();
    return !quit_requested;
}
