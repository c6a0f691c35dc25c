/*
 * Puts recorders in place of the game's time source, sound calls, render calls and network calls,
 * and keeps what the game asked of them. The replacement calls are static functions with no object
 * of their own, so each finds its recorder through a pointer in this file that the constructor
 * sets and the destructor clears. That is why only one recorder of a kind can be alive at a time.
 * Sound lines and network records are stamped with game_ticks, while sprites and texts carry the
 * number of the frame lock they belong to.
 */
#include "tools/game_fakes.h"

#include <algorithm>
#include <cstdarg>

#include "game/game_loop.h"
#include "game/sound_channels.h"
#include "host/host.h"
#include "platform/game_units.h"
#include "platform/platform.h"

// --- Game clock ------------------------------------------------------------------------------

namespace {

// The game clock counts from this reading of the tick formula, so that the
// host's millisecond count never has to be 0.
constexpr uint32_t kClockBase = 1000;
// Shared by the clock object and the plain function the host calls for the time.
uint32_t fake_ms = 0;

uint32_t FakeMilliseconds() { return fake_ms; }

// The first millisecond count at which f_get_timer_ticks' formula reads v.
uint32_t MillisecondsForReading(uint32_t v) {
    // Rounds up, because rounding down would give a moment still inside the tick before. If the
    // multiplier stood for 0.75 ticks per millisecond, reading 1000 would need 1333.3 ms: 1334
    // reads 1000, but 1333 reads 999. The 64-bit cast keeps the shifted value from losing its high
    // bits.
    const uint64_t m = TickMultiplier();
    return static_cast<uint32_t>(((static_cast<uint64_t>(v) << 32) + m - 1) / m);
}

} // namespace

// The time is set before the source is installed, so the host's first reading is already
// kClockBase. With the same value as the timer's first reading, the game clock starts at 0.
FakeGameClock::FakeGameClock() {
    Set(0);
    HostSetTimeSource(FakeMilliseconds);
    timer_first_value = kClockBase;
}

// timer_first_value goes to 0, not to what it was before the clock was made.
FakeGameClock::~FakeGameClock() {
    HostSetTimeSource(nullptr);
    timer_first_value = 0;
}

// Sets an absolute tick, so the clock can also be moved backwards.
void FakeGameClock::Set(uint32_t tick) {
    tick_ = tick;
    fake_ms = MillisecondsForReading(kClockBase + tick);
}

void EmptyKeyQueues() {
    while (GetKeyEvent()) {
    }
    while (GetTypedChar()) {
    }
}

// The bytes 0a and ff give "0a ff", and a size of 0 gives an empty string. pair holds a blank, two
// digits and the closing zero.
std::string HexBytes(const uint8_t* bytes, size_t size) {
    std::string text;
    char pair[4];
    for (size_t i = 0; i < size; ++i) {
        snprintf(pair, sizeof pair, i ? " %02x" : "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// --- Sound layer -----------------------------------------------------------------------------

namespace {
RecordingSoundLayer* sound_recorder = nullptr;
}

// A friend of the recorder, so that plain functions can reach its private members. Calls that
// return a bool report success.
struct SoundRecorderAccess {
    static RecordingSoundLayer& R() { return *sound_recorder; }

    static int32_t PlaySample(int32_t sound, int32_t frequency, int32_t volume, int32_t pan, uint32_t flags) {
        R().Record("PlaySample sound=%d freq=%d vol=%d pan=%d flags=%u", sound, frequency, volume, pan, flags);
        // Handles only count up and are not used again, so a stopped voice cannot be confused with
        // a later one.
        const int32_t voice = R().next_voice_++;
        R().playing_.push_back(voice);
        return voice;
    }
    static void UpdateVoice(int32_t voice, int32_t frequency, int32_t volume, int32_t pan) {
        R().Record("UpdateVoice voice=%d freq=%d vol=%d pan=%d", voice, frequency, volume, pan);
    }
    static void StopVoice(int32_t voice) {
        R().Record("StopVoice voice=%d", voice);
        R().EndVoice(voice);
    }
    // Queries are answered from the list of playing voices without adding a line.
    static bool IsVoicePlaying(int32_t voice) { return R().Playing(voice); }
    static void FreeSample(int32_t sound) { R().Record("FreeSample sound=%d", sound); }
    static void StopMusic() { R().Record("StopMusic"); }
    static void UnloadMusic() { R().Record("UnloadMusic"); }
    static void CloseSoundOutput() { R().Record("CloseSoundOutput"); }
    static void SetSampleChannelCount(int32_t n) { R().Record("SetSampleChannelCount n=%d", n); }
    static bool SoundRestart() {
        // This line bears another name than the function, so Calls finds it under
        // "f_sound_restart".
        R().Record("f_sound_restart");
        return true;
    }
    static void MuteSound() { R().Record("MuteSound"); }
    static bool StartMusic() {
        R().Record("StartMusic");
        return true;
    }
    static void FadeSoundVolumes(uint32_t flags) { R().Record("FadeSoundVolumes flags=%u", flags); }
    static bool LoadMusic(const char* name) {
        // A null name is recorded as empty, since %s must not be given a null pointer.
        R().Record("LoadMusic name=%s", name ? name : "");
        return true;
    }
    static void RewindMusic() { R().Record("RewindMusic"); }
    // The call has no arguments, so the line shows the global music volume at that moment.
    static void ApplySoundVolumes() { R().Record("ApplySoundVolumes music=%d", music_volume); }
};

RecordingSoundLayer::RecordingSoundLayer(FILE* echo)
    : echo_(echo), saved_calls_(sound_layer_calls), saved_sound_enabled_(sound_enabled) {
    sound_recorder = this;
    using A = SoundRecorderAccess;
    // The entries are matched by position, so they must stay in the field order of
    // SoundLayerCalls.
    sound_layer_calls = {A::PlaySample, A::UpdateVoice,    A::StopVoice,  A::IsVoicePlaying,
                         A::FreeSample, A::StopMusic,      A::UnloadMusic, A::CloseSoundOutput,
                         A::SetSampleChannelCount, A::SoundRestart, A::MuteSound, A::StartMusic,
                         A::FadeSoundVolumes, A::LoadMusic, A::RewindMusic, A::ApplySoundVolumes};
    sound_enabled = 1;
}

RecordingSoundLayer::~RecordingSoundLayer() {
    sound_layer_calls = saved_calls_;
    sound_enabled = saved_sound_enabled_;
    sound_recorder = nullptr;
}

// A call text is cut at 255 characters. The tick prefix takes at most 14 more, so the second
// buffer cuts nothing further.
void RecordingSoundLayer::Record(const char* format, ...) {
    char call[256];
    va_list args;
    va_start(args, format);
    vsnprintf(call, sizeof call, format, args);
    va_end(args);
    char line[300];
    snprintf(line, sizeof line, "t=%d %s", game_ticks, call);
    lines.push_back(line);
    if (echo_) fprintf(echo_, "%s\n", line);
}

// A voice that is not in the list changes nothing, so it may be ended and then stopped.
void RecordingSoundLayer::EndVoice(int32_t voice) {
    playing_.erase(std::remove(playing_.begin(), playing_.end(), voice), playing_.end());
}

bool RecordingSoundLayer::Playing(int32_t voice) const {
    return std::find(playing_.begin(), playing_.end(), voice) != playing_.end();
}

// Compares the whole call name: "Stop" does not find "StopVoice voice=1", while "StopMusic" finds
// a line that ends right after the name.
std::vector<std::string> RecordingSoundLayer::Calls(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string call = line.substr(blank + 1);
        if (call.compare(0, name.size(), name) == 0 && (call.size() == name.size() || call[name.size()] == ' '))
            found.push_back(line);
    }
    return found;
}

// --- Renderer --------------------------------------------------------------------------------

namespace {
RecordingRenderer* renderer_recorder = nullptr;
}

struct RendererRecorderAccess {
    static RecordingRenderer& R() { return *renderer_recorder; }

    // Counts the frame first, so frame numbers start at 1, then points the render target at the
    // memory frame. The sprite list is copied at this moment, so sprites added later in the frame
    // are not recorded for it.
    static bool Lock() {
        RecordingRenderer& r = R();
        ++r.locks;
        render_target.pixels = r.pixels.data();
        render_target.pitch = r.pitch_;
        render_target.wSrc = r.width_;
        render_target.hSrc = r.height_;
        // sprite_count may exceed the array, so the list size bounds the copy as well.
        for (int32_t i = 0; i < sprite_count && i < kSpriteListSize; ++i)
            r.sprites.push_back({r.locks, sprite_list[i]});
        return true;
    }
    static bool Unlock() {
        render_target.pixels = nullptr;
        render_target.pitch = 0;
        return true;
    }
    static void Flip() { ++R().frames; }
    // A text drawn outside a lock carries the number of the last frame locked.
    static void Text(const char* call, int32_t x, int32_t y, const char* text, int32_t font) {
        R().texts.push_back({R().locks, call, x, y, text, font});
    }
};

// The initializers save the old globals before the body overwrites them. The target has its size
// at once, but no pixels until the first lock.
RecordingRenderer::RecordingRenderer(int32_t width, int32_t height, int32_t bits)
    : saved_target_(render_target),
      saved_bits_(bits_per_pixel),
      saved_shift_(pixel_shift),
      saved_calls_(game_loop_calls),
      saved_observer_(text_call_observer),
      width_(width),
      height_(height),
      pitch_(width * (bits / 8)) {
    renderer_recorder = this;
    pixels.assign(static_cast<size_t>(pitch_) * height, 0);
    bits_per_pixel = bits;
    // The power of two of the bytes per pixel: 8 bits give 0, 16 give 1 and 32 give 2.
    pixel_shift = bits >> 4;
    render_target.wSrc = width;
    render_target.hSrc = height;
    render_target.pixels = nullptr;
    render_target.pitch = 0;
    using A = RendererRecorderAccess;
    game_loop_calls.lock_surfaces = A::Lock;
    game_loop_calls.unlock_surfaces = A::Unlock;
    game_loop_calls.blit_flip = A::Flip;
    text_call_observer = A::Text;
}

// Puts back only the three loop calls it replaced, not the whole table. A CapturingNetQueue sets
// another entry of that table, so the two can be destroyed in either order.
RecordingRenderer::~RecordingRenderer() {
    render_target = saved_target_;
    bits_per_pixel = saved_bits_;
    pixel_shift = saved_shift_;
    game_loop_calls.lock_surfaces = saved_calls_.lock_surfaces;
    game_loop_calls.unlock_surfaces = saved_calls_.unlock_surfaces;
    game_loop_calls.blit_flip = saved_calls_.blit_flip;
    text_call_observer = saved_observer_;
    renderer_recorder = nullptr;
}

// --- Net queue -------------------------------------------------------------------------------

namespace {
CapturingNetQueue* net_recorder = nullptr;
}

struct NetQueueAccess {
    static CapturingNetQueue& R() { return *net_recorder; }

    // Copies the bytes, so the record does not depend on the caller's buffer. skipped_client is
    // stored for both directions but echoed only for actions to clients.
    static void Action(bool to_server, int32_t skipped_client, const uint8_t* action, uint32_t size) {
        CapturingNetQueue& r = R();
        r.actions.push_back({game_ticks, to_server, skipped_client, std::vector<uint8_t>(action, action + size)});
        if (!r.echo_) return;
        if (to_server) fprintf(r.echo_, "t=%d action to server: %s\n", game_ticks, HexBytes(action, size).c_str());
        else
            fprintf(r.echo_, "t=%d action to clients (skipping %d): %s\n", game_ticks, skipped_client,
                    HexBytes(action, size).c_str());
    }
    // Nothing is sent; returning true tells the loop that the packet went out.
    static bool Send(uint8_t* packet, uint32_t length) {
        CapturingNetQueue& r = R();
        r.packets.push_back({game_ticks, std::vector<uint8_t>(packet, packet + length)});
        if (r.echo_) fprintf(r.echo_, "t=%d stream packet: %s\n", game_ticks, HexBytes(packet, length).c_str());
        return true;
    }
};

CapturingNetQueue::CapturingNetQueue(FILE* echo)
    : echo_(echo), saved_sink_(net_action_sink), saved_send_(game_loop_calls.send_packet_to_server) {
    net_recorder = this;
    net_action_sink = NetQueueAccess::Action;
    game_loop_calls.send_packet_to_server = NetQueueAccess::Send;
}

// Writes back just the sink and the one loop call saved at construction.
CapturingNetQueue::~CapturingNetQueue() {
    net_action_sink = saved_sink_;
    game_loop_calls.send_packet_to_server = saved_send_;
    net_recorder = nullptr;
}
