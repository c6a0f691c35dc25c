// Fakes of the game loop's seams, for tests and the simulator: an injected
// game clock, empty key queues, a recording sound layer, a recording renderer
// over a memory frame and a capturing net queue. Each installs itself when
// made and puts the real side back when destroyed; one of each at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_loop.h"
#include "game/sound_channels.h"
#include "net/net_actions.h"
#include "render/render.h"

// The game clock under f_get_timer_ticks, through the host's time source: it
// reads 0 when installed and only moves when told.
class FakeGameClock {
public:
    FakeGameClock();
    ~FakeGameClock();
    FakeGameClock(const FakeGameClock&) = delete;
    FakeGameClock& operator=(const FakeGameClock&) = delete;

    void Set(uint32_t tick);
    void Advance(uint32_t ticks = 1) { Set(tick_ + ticks); }
    uint32_t tick() const { return tick_; }

private:
    uint32_t tick_ = 0;
};

// Takes every waiting key event and typed character off the platform's queues.
void EmptyKeyQueues();

// Every call of the sound layer made through sound_layer_calls, one line each
// ("t=<game_ticks> PlaySample sound=138 freq=-1 vol=60 pan=37 flags=0"),
// optionally echoed to a stream. Sound is switched on while it is installed.
// Voices get handles 1, 2, ... and play until stopped or ended.
class RecordingSoundLayer {
public:
    explicit RecordingSoundLayer(FILE* echo = nullptr);
    ~RecordingSoundLayer();
    RecordingSoundLayer(const RecordingSoundLayer&) = delete;
    RecordingSoundLayer& operator=(const RecordingSoundLayer&) = delete;

    // The voice's sound has played out.
    void EndVoice(int32_t voice);
    bool Playing(int32_t voice) const;
    // The lines that begin with the call's name after the tick ("PlaySample").
    std::vector<std::string> Calls(const std::string& name) const;

    std::vector<std::string> lines;

private:
    friend struct SoundRecorderAccess;
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    FILE* echo_;
    SoundLayerCalls saved_calls_;
    uint8_t saved_sound_enabled_;
    int32_t next_voice_ = 1;
    std::vector<int32_t> playing_;
};

// The renderer as the game loop sees it: frames are locked in a memory frame
// of its own, so drawing runs without a display. Each frame records the
// sprite list as the frame found it and every text call made while it was
// locked.
class RecordingRenderer {
public:
    struct Sprite {
        int32_t frame;  // the frame counter when it was drawn
        SpriteListEntry entry;
    };
    struct Text {
        int32_t frame;
        std::string call;
        int32_t x, y;
        std::string text;
        int32_t font;
    };

    explicit RecordingRenderer(int32_t width = 640, int32_t height = 480, int32_t bits = 8);
    ~RecordingRenderer();
    RecordingRenderer(const RecordingRenderer&) = delete;
    RecordingRenderer& operator=(const RecordingRenderer&) = delete;

    int32_t locks = 0;   // frames begun
    int32_t frames = 0;  // frames presented
    std::vector<Sprite> sprites;
    std::vector<Text> texts;
    std::vector<uint8_t> pixels;

private:
    friend struct RendererRecorderAccess;
    RenderTarget saved_target_;
    int32_t saved_bits_, saved_shift_;
    GameLoopCalls saved_calls_;
    TextCallObserver saved_observer_;
    int32_t width_, height_, pitch_;
};

// Net actions queued for the clients or the server, and the stream packets
// the loop sends, with their bytes; optionally echoed to a stream.
class CapturingNetQueue {
public:
    struct Action {
        int32_t tick;
        bool to_server;
        int32_t skipped_client;
        std::vector<uint8_t> bytes;
    };
    struct Packet {
        int32_t tick;
        std::vector<uint8_t> bytes;
    };

    explicit CapturingNetQueue(FILE* echo = nullptr);
    ~CapturingNetQueue();
    CapturingNetQueue(const CapturingNetQueue&) = delete;
    CapturingNetQueue& operator=(const CapturingNetQueue&) = delete;

    std::vector<Action> actions;
    std::vector<Packet> packets;

private:
    friend struct NetQueueAccess;
    FILE* echo_;
    NetActionSink saved_sink_;
    bool (*saved_send_)(uint8_t*, uint32_t);
};

// Bytes as lower-case hex pairs separated by blanks.
std::string HexBytes(const uint8_t* bytes, size_t size);
