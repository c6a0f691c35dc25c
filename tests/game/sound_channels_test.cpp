#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/sound_channels.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "resources/resources.h"
#include "tools/game_fakes.h"
#include "tools/writer.h"

namespace {

constexpr int32_t Px(int32_t n) { return n * kPx; }
constexpr int32_t kSound = 138;

class SoundChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        AddListener(0, 1000, 1000);
    }
    void TearDown() override { Clear(); }
    // No players, every channel free, no echo and no water.
    static void Clear() {
        std::memset(players, 0, sizeof players);
        std::memset(sound_channels, 0, sizeof sound_channels);
        level_state.level_echo = 0;
        level_state.water_level = level_state.water_target = NO_WATER;
        game_ticks = 0;
        music_started = 0;
    }

    static void AddListener(int n, int32_t x_px, int32_t y_px) {
        players[n].local = n + 1;
        players[n].active = 1;
        players[n].x = Px(x_px);
        players[n].y = Px(y_px);
    }

    // The update of the next tick.
    static void Tick() {
        ++game_ticks;
        UpdateSoundChannels();
    }

    RecordingSoundLayer sounds;
};

std::string PlayLine(int t, int sound, int freq, int vol, int pan, int flags = 0) {
    return "t=" + std::to_string(t) + " PlaySample sound=" + std::to_string(sound) + " freq=" + std::to_string(freq) +
           " vol=" + std::to_string(vol) + " pan=" + std::to_string(pan) + " flags=" + std::to_string(flags);
}

// One-shot requests heard by the listeners: distance falloff, pan, the
// clamps, the quiet cut-off and the non-positional road.
TEST_F(SoundChannelsTest, OneShotLoudnessAndPan) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> more_listeners; // beside player 0 at (1000, 1000)
        int32_t x_px, y_px;  // 0, 0: non-positional
        int32_t volume;
        int32_t vol, pan;    // -1: nothing plays
    };
    const Case cases[] = {
        {"48 px right: full volume", {}, 1048, 1000, 0, 63, 34},
        {"200 px right: 13 quieter", {}, 1200, 1000, 0, 50, 41},
        {"100 px left", {}, 900, 1000, 0, 60, 27},
        {"below counts twice as far", {}, 1000, 1100, 0, 50, 32},
        {"requested volume", {}, 1048, 1000, 40, 40, 33},
        {"loud far right: contribution clamped to 31", {}, 1480, 1000, 255, 63, 63},
        {"two listeners far left of it: pan 64", {{1000, 1000}}, 1480, 1000, 255, 63, 64},
        {"two listeners far right of it: pan 0", {{1000, 1000}}, 520, 1000, 255, 63, 0},
        {"listeners on both sides: nearer loudness, both pans", {{1300, 1000}}, 1100, 1000, 0, 60, 26},
        {"four loudness plays", {}, 1000, 1000, 4, 4, 32},
        {"three loudness is dropped", {}, 1000, 1000, 3, -1, 0},
        {"too far away is dropped", {}, 1440, 1000, 0, -1, 0},
        {"non-positional", {}, 0, 0, 20, 20, 32},
        {"non-positional, volume above 63 is clamped", {}, 0, 0, 128, 63, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sounds.lines.clear();
        for (size_t i = 0; i < c.more_listeners.size(); ++i)
            AddListener(static_cast<int>(i) + 1, c.more_listeners[i].first, c.more_listeners[i].second);
        PlaySoundAt(Px(c.x_px), Px(c.y_px), kSound, c.volume, 0);
        Tick();
        if (c.vol < 0) {
            EXPECT_TRUE(sounds.lines.empty());
            EXPECT_EQ(sound_channels[0].channel_state, kChannelFree);
        } else {
            EXPECT_EQ(sounds.lines, std::vector<std::string>{PlayLine(1, kSound, -1, c.vol, c.pan)});
            EXPECT_EQ(sound_channels[0].channel_state, kChannelPlaying);
        }
    }
}

TEST_F(SoundChannelsTest, SoundOffTakesNoChannel) {
    sound_enabled = 0;
    EXPECT_EQ(PlaySoundAt(Px(1000), Px(1000), kSound, 0, 0), 0);
    EXPECT_EQ(PlayLoopingSoundAt(Px(1000), Px(1000), kSound, 0, 0, 255), -1);
    PlaySoundGlobal(kSound);
    Tick();
    EXPECT_TRUE(sounds.lines.empty());
    for (const SoundChannel& c : sound_channels) EXPECT_EQ(c.channel_state, kChannelFree);
}

// A looping sound lives while its owner asks for it every tick: 6, 7, 8, stopped.
TEST_F(SoundChannelsTest, LoopingSoundStopsOneTickAfterItsOwnerStopsAsking) {
    int32_t channel = 255;
    for (int t = 1; t <= 2; ++t) {
        channel = PlayLoopingSoundAt(Px(1048), Px(1000), kSound, 0, 0, channel);
        ASSERT_EQ(channel, 0);
        Tick();
        EXPECT_EQ(sound_channels[0].channel_state, t == 1 ? kChannelLooping : kChannelLoopStale);
    }
    Tick();
    Tick();
    EXPECT_EQ(sounds.lines, (std::vector<std::string>{PlayLine(1, kSound, -1, 63, 34), "t=2 UpdateVoice voice=1 freq=-1 vol=63 pan=34",
                                                     "t=3 StopVoice voice=1"}));
    EXPECT_EQ(sound_channels[0].channel_state, kChannelFree);

    // Another sound on the kept channel, or a channel number outside the table, starts afresh.
    channel = PlayLoopingSoundAt(Px(1048), Px(1000), kSound, 0, 0, 255);
    Tick();
    EXPECT_EQ(PlayLoopingSoundAt(Px(1048), Px(1000), kSound + 1, 0, 0, channel), 1);
    EXPECT_EQ(PlayLoopingSoundAt(Px(1048), Px(1000), kSound, 0, 0, -7), 2);
}

TEST_F(SoundChannelsTest, FullChannels) {
    for (int i = 0; i < kSoundChannelCount; ++i) PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    Tick();
    ASSERT_EQ(sounds.Calls("PlaySample").size(), 32u);
    sounds.lines.clear();

    // Without an echo setting a further request is dropped; a looping one gets -1.
    EXPECT_EQ(PlaySoundAt(Px(1000), Px(1000), kSound + 1, 0, 0), 0);
    EXPECT_EQ(PlayLoopingSoundAt(Px(1000), Px(1000), kSound + 1, 0, 0, 255), -1);

    // An echo level takes the first channel that only waits for an echo.
    level_state.level_echo = 12;
    sound_channels[5].channel_state = kChannelEcho2;
    EXPECT_EQ(PlaySoundAt(Px(1000), Px(1000), kSound + 1, 0, 0), 5 * 32);
    EXPECT_EQ(sound_channels[5].channel_state, kChannelStartEcho);
    EXPECT_EQ(sound_channels[5].sound, kSound + 1);

    // The global sound stops whatever channel 0 plays and takes it.
    PlaySoundGlobal(kSound + 2);
    EXPECT_EQ(sound_channels[0].channel_state, kChannelStartGlobal);
    Tick();
    EXPECT_EQ(sounds.lines, (std::vector<std::string>{"t=1 StopVoice voice=1", PlayLine(2, kSound + 2, -1, 255, 32, 1),
                                                     PlayLine(2, kSound + 1, -1, 63, 32)}));
    EXPECT_EQ(sound_channels[0].channel_state, kChannelPlayingGlobal);
}

// Below the water line: frequency 5000 and three echoes, after more than 20,
// 10 and 5 ticks, at half, a quarter and an eighth of the volume, the first
// two mirrored. The wait counts modulo 256 across the tick counter's wrap.
TEST_F(SoundChannelsTest, UnderWaterEchoesThreeTimes) {
    level_state.water_level = Px(900);
    game_ticks = 250;
    PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    EXPECT_EQ(sound_channels[0].frequency, 5000);
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_EQ(sounds.Calls("PlaySample"), (std::vector<std::string>{
                                              PlayLine(251, kSound, 5000, 63, 34),
                                              PlayLine(272, kSound, 5000, 31, 63 - 33),
                                              PlayLine(283, kSound, 5000, 15, 63 - 32),
                                              PlayLine(289, kSound, 5000, 7, 32),
                                          }));
    EXPECT_EQ(sound_channels[0].channel_state, kChannelPlaying);
}

TEST_F(SoundChannelsTest, EchoLevelDelaysAndShortDelays) {
    struct Case {
        int32_t echo;
        std::vector<int> ticks; // of the PlaySample calls
    };
    const Case cases[] = {{8, {1, 10, 15, 18}}, {3, {1, 5, 7}}, {1, {1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        SetUp();
        sounds.lines.clear();
        level_state.level_echo = c.echo;
        PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
        for (int i = 0; i < 40; ++i) Tick();
        std::vector<int> ticks;
        for (const std::string& line : sounds.Calls("PlaySample")) ticks.push_back(std::stoi(line.substr(2)));
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(SoundChannelsTest, DrawnTickFreesChannelsWhoseVoiceEnded) {
    PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    Tick();
    sounds.EndVoice(sound_channels[1].voice);
    FreeFinishedSoundChannels();
    EXPECT_EQ(sound_channels[0].channel_state, kChannelPlaying);
    EXPECT_EQ(sound_channels[1].channel_state, kChannelFree);
    // A new request on that channel has no voice yet, so the sweep keeps it.
    PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    FreeFinishedSoundChannels();
    EXPECT_EQ(sound_channels[1].channel_state, kChannelStart);
    EXPECT_EQ(sound_channels[1].voice, 0);
}

TEST_F(SoundChannelsTest, StopAllAndRestartMusic) {
    SndKitSample* fake_sample = reinterpret_cast<SndKitSample*>(&sound_channels[31]);
    sound_samples[201] = fake_sample;
    saved_music_volume = 40;
    music_volume = 100;
    RestartMusic();
    EXPECT_EQ(music_volume, 40);
    EXPECT_EQ(music_started, 1);
    PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    PlayLoopingSoundAt(Px(1048), Px(1000), kSound, 0, 0, 255);
    Tick();
    PlaySoundAt(Px(1048), Px(1000), kSound, 0, 0);
    sounds.EndVoice(1);
    StopAllSounds();
    EXPECT_EQ(sounds.lines, (std::vector<std::string>{
                                "t=0 SetSampleChannelCount n=8", "t=0 f_sound_restart", "t=0 MuteSound", "t=0 StartMusic",
                                "t=0 FadeSoundVolumes flags=1", PlayLine(1, kSound, -1, 63, 34),
                                PlayLine(1, kSound, -1, 63, 34), "t=1 FadeSoundVolumes flags=6", "t=1 StopMusic",
                                "t=1 StopVoice voice=2", "t=1 FreeSample sound=201", "t=1 UnloadMusic",
                                "t=1 CloseSoundOutput"}));
    EXPECT_EQ(music_started, 0);
    EXPECT_EQ(sound_samples[201], nullptr);
    for (const SoundChannel& c : sound_channels) EXPECT_EQ(c.channel_state, kChannelFree);
    saved_music_volume = 64;
}

TEST_F(SoundChannelsTest, LevelResetLoadsTheLevelsMusic) {
    std::memcpy(level_info.music, "Jungle.w7b", 11);
    ResetSoundsForLevel();
    EXPECT_EQ(sounds.lines.back(), "t=0 LoadMusic name=Jungle.w7b");
    sound_enabled = 0;
    sounds.lines.clear();
    ResetSoundsForLevel();
    EXPECT_TRUE(sounds.lines.empty());
    std::memset(level_info.music, 0, sizeof level_info.music);
}

// The real sound layer behind the channels: kit voices become small handles,
// the same voice always the same one, and a voice that played out frees its
// channel on the drawn-tick sweep.
TEST(SoundChannelsKit, VoicesBecomeHandles) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CreateMemoryPoolSized(4u << 20);
    SndKitUseNullDevice(true);
    const uint8_t saved_enabled = sound_enabled;
    sound_enabled = 1;
    std::memset(players, 0, sizeof players);
    std::memset(sound_channels, 0, sizeof sound_channels);
    // A dry level: an earlier test's echo or water would hold the channels
    // for echoes or play the sample slower.
    const LevelState saved_level = level_state;
    level_state.level_echo = 0;
    level_state.water_level = level_state.water_target = NO_WATER;
    players[0].local = players[0].active = 1;
    players[0].x = players[0].y = Px(100);
    f_init_sound();
    ASSERT_TRUE(f_sound_restart());
    Bytes wave = BuildWaveSample(std::vector<int16_t>(200, 3000), 22050, 1, 16);
    sound_samples[kSound] = LoadSampleFromMemory(wave.data(), static_cast<uint32_t>(wave.size()));
    ASSERT_NE(sound_samples[kSound], nullptr);

    PlaySoundAt(Px(100), Px(100), kSound, 0, 0);
    PlaySoundAt(Px(100), Px(100), kSound, 0, 0);
    PlaySoundAt(Px(100), Px(100), kSound + 1, 0, 0); // no sample: no voice
    UpdateSoundChannels();
    const int32_t first = sound_channels[0].voice, second = sound_channels[1].voice;
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 64);
    EXPECT_NE(second, first);
    EXPECT_EQ(sound_channels[2].voice, 0);
    EXPECT_TRUE(sound_layer_calls.is_voice_playing(first));
    EXPECT_FALSE(sound_layer_calls.is_voice_playing(0));
    EXPECT_FALSE(sound_layer_calls.is_voice_playing(65));

    // Both play out; the sweep frees their channels, and the kit's first free
    // voice comes back under its old handle.
    std::vector<int16_t> out(2 * 500);
    SndKitRender(out.data(), 500);
    FreeFinishedSoundChannels();
    EXPECT_EQ(sound_channels[0].channel_state, kChannelFree);
    EXPECT_EQ(sound_channels[1].channel_state, kChannelFree);
    PlaySoundAt(Px(100), Px(100), kSound, 0, 0);
    UpdateSoundChannels();
    EXPECT_EQ(sound_channels[0].voice, first);

    StopAllSounds();
    EXPECT_EQ(sound_samples[kSound], nullptr);
    EXPECT_FALSE(sound_output_active);
    ShutdownSound();
    SndKitUseNullDevice(false);
    sound_enabled = saved_enabled;
    std::memset(players, 0, sizeof players);
    std::memset(sound_channels, 0, sizeof sound_channels);
    level_state = saved_level;
    DestroyMemoryPool();
}

} // namespace
