// platform_sounddemo: the game's own start-up and shut-down around a main
// program that opens the sound output as the display opener would, plays a
// generated one-second tone through the sound layer and waits for it to end.
//
//   output open | output closed    what f_sound_restart gave
//   tone playing | tone not played  whether PlaySample started a voice
//
// Its own switches (the rest goes to the game's command line):
//   -busy           every open of the output fails with "Device busy"
//   -nobusydialog   the busy dialog is off, as if its check box had been ticked
//   -music <name>   plays that music through LoadMusic for three seconds in place
//                   of the tone, and prints "music playing" or "music not loaded"
//
// The tone is a square wave of 441 Hz at the mixing rate, so at the sample's
// own rate it fills exactly one second of output frames, and none is zero.
// Its MainProg stands in for the game's, so the library's is never linked in.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "program/startup.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

bool force_busy = false;
bool busy_dialog_off = false;
const char* music_name = nullptr;

void PlayMusicFor(uint32_t ms) {
    bool loaded = LoadMusic(music_name) && StartMusic();
    printf("music %s\n", loaded ? "playing" : "not loaded");
    fflush(stdout);
    uint32_t started = f_ms_since_start();
    while (loaded && !quit_requested && f_ms_since_start() - started < ms) {
        f_msg_cb_handler1();
        f_msleep(10);
    }
    UnloadMusic();
}

// One second of 16-bit mono PCM in the "WAVE" form the kit reads.
Bytes ToneWave(uint32_t rate) {
    uint32_t half_period = rate / 882 ? rate / 882 : 1;
    std::vector<int16_t> values(rate);
    for (uint32_t i = 0; i < rate; ++i) values[i] = (i / half_period) % 2 ? -8000 : 8000;
    return BuildWaveSample(values, rate, 1, 16);
}

} // namespace

void MainProg() {
    f_msg_cb_handler1();
    if (force_busy) SndKitForceOpenFailure(kSndDeviceBusy);
    if (busy_dialog_off) show_device_busy_dialog = 0;
    bool open = f_sound_restart();
    printf("output %s\n", open ? "open" : "closed");
    // A second more than the tests listen to, so a busy machine that mixes
    // late still writes all they need.
    if (music_name) return PlayMusicFor(3000);
    Bytes wave = ToneWave(mixing_rate);
    SndKitSample* tone = LoadSampleFromMemory(wave.data(), static_cast<uint32_t>(wave.size()));
    SndKitVoice* voice = PlaySample(tone, -1, 64, 32, 0);
    printf("tone %s\n", voice ? "playing" : "not played");
    fflush(stdout);
    uint32_t started = f_ms_since_start();
    while (voice && IsVoicePlaying(voice) && !quit_requested && f_ms_since_start() - started < 5000) {
        f_msg_cb_handler1();
        f_msleep(10);
    }
    // Some silence after the tone before the orderly shut-down closes the output.
    if (voice) f_msleep(300);
    FreeSample(tone);
}

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-busy") == 0) {
            force_busy = true;
            continue;
        }
        if (strcmp(argv[i], "-nobusydialog") == 0) {
            busy_dialog_off = true;
            continue;
        }
        if (strcmp(argv[i], "-music") == 0 && i + 1 < argc) {
            music_name = argv[++i];
            continue;
        }
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
