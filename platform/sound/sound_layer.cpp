// The sound layer's output, volumes and music: a thin wrapper that starts and
// stops the kit, opens the output with the mixing settings, applies the volume
// settings and keeps the one music module.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/sound_kit.h"
#include "platform/clock.h"
#include "platform/file_objects.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/message_pump.h"
#include "platform/platform_dialogs.h"
#include "platform/registry.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

// Follows the real output: RetrySoundOutput sets it once the kit has opened, the closing paths
// clear it, and FadeSoundVolumes does nothing while it is 0. It is separate from sound_enabled,
// since sound can be enabled with no output open.
uint8_t sound_output_active = 0;
int32_t sound_latency = 40;
int32_t sample_channel_count = 8;
// Zero keeps f_sound_restart from putting up the busy dialog, so a busy device then only leaves a
// log line.
uint8_t show_device_busy_dialog = 1;

namespace {

// Volume steps handed to the kit. A sweep from 0 to 127 takes three steps of 47 but 43 steps of 3,
// so settings seem to apply at once while a fade is heard.
constexpr int32_t kApplyStep = 47;
constexpr int32_t kFadeStep = 3;

// The pool's plain entry with the default owner tag.
void* PoolAlloc(uint32_t size) { return f_memAlloc_1(size); }

// The kit passes its stream back as a plain pointer. These four adapters cast it to FileObject, so
// a load with kSndStreamCallbacks must be given a FileObject and nothing else.
uint32_t StreamRead(void* buffer, uint32_t size, uint32_t count, void* stream) {
    return fileStreamRead(buffer, size, count, static_cast<FileObject*>(stream));
}
int32_t StreamSeek(void* stream, int32_t offset, int32_t origin) {
    return fileStreamSeek(static_cast<FileObject*>(stream), offset, origin);
}
uint32_t StreamTell(void* stream) { return fileStreamTell(static_cast<FileObject*>(stream)); }
uint32_t StreamWrite(const void* buffer, uint32_t size, uint32_t count, void* stream) {
    return fileStreamWrite(buffer, size, count, static_cast<FileObject*>(stream));
}

// active x volume as the settings hold them; the product is taken wide so
// that no stored value can wrap round into an audible one.
int32_t Effective(uint8_t active, int32_t volume) {
    // With active 1 a volume of 200 gives 127 and -5 gives 0; with active 0 the result is 0
    // whatever the volume.
    int64_t product = static_cast<int64_t>(active) * volume;
    return static_cast<int32_t>(std::clamp<int64_t>(product, 0, 127));
}

void FadeBoth(int32_t music, int32_t effects, int32_t step) {
    SndKitSetMusicVolume(music, step);
    SndKitSetSampleVolume(effects, step);
}

// True once both current volumes have reached their targets; FadeSoundVolumes polls it to learn
// that a fade is over.
bool VolumesSettled() {
    int32_t music, sample, music_target, sample_target;
    SndKitGetVolumes(&music, &sample, &music_target, &sample_target);
    return music == music_target && sample == sample_target;
}

// Playback stops first, so the kit is not playing a module while it is being freed.
void FreeCurrentModule() {
    SndKitStopMusic();
    SndKitFreeModule();
}

} // namespace

void InstallFileStreams() { SndKitSetStreamCallbacks(StreamRead, StreamSeek, StreamTell, StreamWrite); }

int32_t EffectiveMusicVolume() { return Effective(music_active, music_volume); }
int32_t EffectiveSfxVolume() { return Effective(sfx_active, sfx_volume); }

// Prepares the kit but opens no output; that is left to f_sound_restart or RetrySoundOutput. A
// failed init clears sound_enabled, which turns the later start, stop, volume and music calls into
// early returns.
void f_init_sound() {
    if (!sound_enabled) return;
    // Set ahead of SndKitInit so that memory taken during the init already comes from the pool and
    // goes back to it.
    SndKitSetMemoryCallbacks(PoolAlloc, memReAlloc, memFree);
    // -1 means no choice has been made yet, and becomes DirectSound.
    if (use_directsound == -1) use_directsound = 1;
    if (SndKitInit() != kSndOk) {
        f_log_msg("SND: Error initialising Sound System - Sound disabled");
        sound_enabled = 0;
        return;
    }
    // The kit reads the game's own module and sample forms.
    SndKitSetFormatReaders(ReadAmModule, ReadAsSample);
    const char* kit_name = nullptr;
    SndKitGetName(&kit_name, nullptr);
    f_log_msg("SND: %s", kit_name);
    SndKitSetSampleChannels(sample_channel_count);
    SndKitDetectDriver(kSndDriverAuto);
    int32_t driver = SndKitGetDriver();
    if (driver == kSndDriverDirectSound) f_log_msg("SND: Detected DirectSound driver");
    else if (driver == kSndDriverMultimedia) f_log_msg("SND: Detected Windows Multimedia sound driver");
}

bool ShutdownSound() {
    if (!sound_enabled) return true;
    f_log_msg("SND: Closing sound system");
    SndKitStopMusic();
    SndKitCloseOutput();
    SndKitFreeModule();
    SndKitShutdown();
    sound_output_active = 0;
    return true;
}

// Opens without closing first, so a caller with an open output closes it beforehand, as
// f_sound_restart does. The result is the kit's code, and a failure leaves sound_output_active as
// it was.
int32_t RetrySoundOutput() {
    if (!sound_enabled) return kSndUnsupportedDevice;
    uintptr_t window = use_directsound ? HostMainWindowId() : 0;
    int32_t r = SndKitOpenOutput(window, mixing_rate, mixing_options, static_cast<uint32_t>(sound_latency));
    if (r == kSndOk) sound_output_active = 1;
    return r;
}

bool f_sound_restart() {
    if (!sound_enabled) return false;
    SndKitCloseOutput();
    sound_output_active = 0;
    if (use_directsound == -1) use_directsound = 1;
    int32_t r = RetrySoundOutput();
    // Applied whatever the open returned, and before the busy dialog can appear.
    FadeBoth(EffectiveMusicVolume(), EffectiveSfxVolume(), kApplyStep);
    if (r == kSndOk) return true;
    if (r == kSndDeviceBusy && show_device_busy_dialog) {
        // The dialog's result replaces the first code, so the log line below reports the latest
        // error.
        r = ShowSoundDeviceBusyDialog();
        if (r == kSndOk) {
            sound_output_active = 1;
            return true;
        }
    }
    f_log_msg("SND: Warning! Could not start output - %s", SndKitErrorText(r));
    return false;
}

void CloseSoundOutput() {
    if (!sound_enabled) return;
    SndKitCloseOutput();
    sound_output_active = 0;
}

void ApplySoundVolumes() {
    if (!sound_enabled) return;
    FadeBoth(EffectiveMusicVolume(), EffectiveSfxVolume(), kApplyStep);
}

// Only the kit's volumes drop to 0. The settings are untouched, so ApplySoundVolumes brings the
// sound back.
void MuteSound() {
    if (!sound_enabled) return;
    FadeBoth(0, 0, 0);
}

// Bit 0 picks the direction and bit 2 makes the call wait: 1 fades up and returns at once, 4 fades
// to silence and waits, 5 fades up and waits.
void FadeSoundVolumes(uint32_t flags) {
    if (!sound_enabled || !sound_output_active) return;
    bool up = (flags & 1) != 0;
    FadeBoth(up ? EffectiveMusicVolume() : 0, up ? EffectiveSfxVolume() : 0, kFadeStep);
    if (!(flags & 4)) return;
    // The kit steps the volumes on its own timer; a whole fade at this step
    // takes under a second, so the bound only guards against a stalled device.
    uint32_t started = f_ms_since_start();
    // The pump runs inside the loop, so its handlers can close the output or request a quit; both
    // are therefore tested on each pass. The unsigned difference stays right if the millisecond
    // counter wraps.
    while (!VolumesSettled() && sound_output_active && !quit_requested && f_ms_since_start() - started < 3000) {
        f_msg_cb_handler1();
        f_msleep(5);
    }
}

// The count is stored as well as applied, because f_init_sound hands the stored value to the kit.
// With sound off the new count is dropped.
void SetSampleChannelCount(int32_t n) {
    if (!sound_enabled) return;
    sample_channel_count = n;
    SndKitSetSampleChannels(n);
}

// --- Music ---------------------------------------------------------------------------------

bool LoadMusicFile(const char* name) {
    if (!sound_enabled || !name) return false;
    char path[260];
    // A name longer than 259 characters is cut to fit, and the path still ends in a zero.
    snprintf(path, sizeof path, "%s", name);
    // The extension is looked for in the last path component only.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    // "data.v2\theme" becomes "data.v2\theme.am", because the dot in the folder name does not
    // count. "theme.xm" is left alone.
    if (!strchr(base, '.')) {
        size_t length = strlen(path);
        snprintf(path + length, sizeof path - length, ".am");
    }
    FileObject* file = f_fobj_create(path);
    if (!file) return false;
    // The old module goes only once the new file is open, so a missing file returns false and
    // leaves the current music loaded.
    FreeCurrentModule();
    InstallFileStreams();
    int32_t r = SndKitLoadModule(file, kSndStreamCallbacks);
    // The file object is needed for the load call only, and is released before the result is
    // looked at so that both outcomes free it.
    f_fobj_destroy(file);
    if (r != kSndOk) f_log_msg_and_exit("Could not load music - %s", SndKitErrorText(r));
    return true;
}

bool LoadMusicFromMemory(const void* data, uint32_t size) {
    if (!sound_enabled) return false;
    // The stream is a local that describes the caller's data, and is handed to the kit for this
    // one load.
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, data, size);
    FreeCurrentModule();
    int32_t r = SndKitLoadModule(&stream, kSndStreamMemory);
    if (r != kSndOk) f_log_msg_and_exit("Could not load music - %s", SndKitErrorText(r));
    return true;
}

bool StartMusic() {
    if (!sound_enabled) return false;
    int32_t r = SndKitStartMusic();
    // Music already playing and no module loaded are tolerated, but still return false; only a
    // fresh start returns true.
    if (r != kSndOk && r != kSndMusicPlaying && r != kSndNoMusic)
        f_log_msg_and_exit("Could not start music - %s", SndKitErrorText(r));
    FadeBoth(EffectiveMusicVolume(), EffectiveSfxVolume(), kApplyStep);
    return r == kSndOk;
}

void StopMusic() {
    if (sound_enabled) SndKitStopMusic();
}

void UnloadMusic() {
    if (sound_enabled) FreeCurrentModule();
}

void RewindMusic() {
    if (sound_enabled) SndKitRewindMusic();
}

void SetMusicRepeat(uint32_t flag) {
    if (sound_enabled) SndKitMusicControl(kSndMusicRepeat, flag != 0);
}
