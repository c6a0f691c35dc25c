// The sound kit's device part: SDL audio, whose thread runs the mixer.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/sound_kit_internal.h"

namespace {

bool audio_started = false;
SDL_AudioDeviceID device = 0;
// A closed output keeps its device, paused, for the next open of the same
// format: closing an SDL device waits for its thread to end, up to a buffer's
// time, and a level start closes and opens the output again at once.
SDL_AudioDeviceID parked = 0;
SDL_AudioSpec parked_spec{};
// Written before the device starts and read by its thread only.
uint8_t silence_byte = 0;
uint32_t frame_bytes = 4;

void SDLCALL MixCallback(void*, Uint8* stream, int length) {
    KitState& k = Kit();
    // A kit call may hold the lock while it closes the device, which waits
    // for this thread: give up with silence then.
    while (!k.lock.try_lock()) {
        if (k.closing.load()) {
            std::memset(stream, silence_byte, static_cast<size_t>(length));
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    RenderLocked(k, stream, static_cast<uint32_t>(length) / frame_bytes);
    k.lock.unlock();
}

} // namespace

bool DeviceAudioAvailable() {
    if (!audio_started && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_started = true;
    return audio_started;
}

bool DeviceOutputExists() {
    if (!audio_started) return false;
    // A device the driver lists counts even while another program holds it:
    // opening it then says busy, and the user is asked.
    if (SDL_GetNumAudioDevices(0) > 0) return true;
    // Some drivers list nothing yet have a default output: try it once.
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (probe == 0) return false;
    SDL_CloseAudioDevice(probe);
    return true;
}

static bool SameSpec(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels && a.samples == b.samples;
}

static void CloseParked() {
    if (parked) SDL_CloseAudioDevice(parked);
    parked = 0;
}

void DeviceQuit() {
    CloseParked();
    if (audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_started = false;
}

int32_t DeviceOpen(KitState& k, uint32_t buffer_frames) {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(k.format.rate);
    want.format = k.format.bits16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = static_cast<Uint8>(k.format.channels);
    want.samples = static_cast<Uint16>(buffer_frames);
    want.callback = MixCallback;
    // A device gone with the audio system (SDL shut down in between) is forgotten.
    if (parked && (!SDL_WasInit(SDL_INIT_AUDIO) || SDL_GetAudioDeviceStatus(parked) != SDL_AUDIO_PAUSED)) parked = 0;
    if (parked && SameSpec(want, parked_spec)) {
        device = parked;
        parked = 0;
        SDL_PauseAudioDevice(device, 0);
        return kSndOk;
    }
    CloseParked();
    silence_byte = k.format.bits16 ? 0 : 0x80;
    frame_bytes = k.format.channels * (k.format.bits16 ? 2 : 1);
    // Nothing obtained back: SDL converts to the device's own format for us.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) return kSndDeviceBusy;
    parked_spec = want;
    SDL_PauseAudioDevice(device, 0);
    return kSndOk;
}

void DeviceClose(KitState& k) {
    if (device == 0) return;
    // The mixer gives up on the kit's lock, which the closing call holds, and
    // plays silence; once paused it is not called again.
    k.closing.store(true);
    SDL_PauseAudioDevice(device, 1);
    parked = device;
    device = 0;
    k.closing.store(false);
}
