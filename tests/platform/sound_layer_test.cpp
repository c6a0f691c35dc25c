// The game's sound layer over the kit: start and output, the busy path,
// volumes, the music calls, and the volume and pan scales of the voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/kept_value.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {

// Each test drives the sound layer through its public calls, then checks it from three sides: the
// layer's globals, the kit's own volumes and state, and the lines it logged. The fixture puts the
// globals at fixed values and picks the kit's null device, so a test advances sound by calling
// SndKitRender, apart from the one that waits on a device thread. Most tests call f_init_sound
// first and f_sound_restart only when they need an open output. Logged lines gather here through
// the sink that SetUp installs.
std::vector<std::string> log_lines;

// The sound layer's own lines.
std::vector<std::string> SoundLines() {
    std::vector<std::string> lines;
    // With a start position of 0, rfind can match only at the very beginning, so a line with
    // "SND:" further in is left out.
    for (const std::string& l : log_lines)
        if (l.rfind("SND:", 0) == 0) lines.push_back(l);
    return lines;
}

class SoundLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that the environment already names.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CreateMemoryPoolSized(4u << 20);
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        sound_enabled = 1;
        use_directsound = -1;
        sound_output_active = 0;
        show_device_busy_dialog = 1;
        music_active = sfx_active = 1;
        // With both active factors at 1, these settings give the pair that the tests expect again
        // and again: 80 stays 80, and 128 is capped to 127.
        music_volume = 80;
        sfx_volume = 128;
        mixing_rate = 22050;
        mixing_options = 3;
        SndKitUseNullDevice(true);
    }
    // Sound is shut down first, while the pool and the sink still exist. The readers, the null
    // device and the forced failure are put back here and not in the tests, because a failed
    // ASSERT leaves a test early and would carry them into the next one.
    void TearDown() override {
        ShutdownSound();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(false);
        SndKitForceOpenFailure(0);
        SetSpyLineSink(nullptr);
        DestroyMemoryPool();
        sound_enabled = 1;
        use_directsound = -1;
    }
    // The kit reports the current volumes in the first two places and the volumes it is fading
    // towards in the last two. Only the targets are asked for here.
    static void Targets(int32_t* music, int32_t* sample) { SndKitGetVolumes(nullptr, nullptr, music, sample); }
    FatalCatcher catcher_;    // The player's volume settings, which the tests set and the fades move.
    // These initializers run when the fixture is built, before SetUp writes 80 and 128, so they
    // take the values from before the test.
    KeptValue<int32_t> kept_music_volume_{music_volume};
    KeptValue<int32_t> kept_sfx_volume_{sfx_volume};
    KeptValue<uint8_t> kept_music_active_{music_active};
    KeptValue<uint8_t> kept_sfx_active_{sfx_active};
};

TEST_F(SoundLayerTest, StartLogsTheKitAndItsDriver) {
    f_init_sound();
    EXPECT_EQ(use_directsound, 1);
    EXPECT_EQ(log_lines, (std::vector<std::string>{"SND: Pell2 Sound Kit 1.00", "SND: Detected DirectSound driver"}));
    // f_init_sound only finds the driver; the output opens with this separate call.
    ASSERT_TRUE(f_sound_restart());
    EXPECT_EQ(sound_output_active, 1);
    EXPECT_TRUE(SndKitOutputActive());
    CloseSoundOutput();
    EXPECT_EQ(sound_output_active, 0);
    EXPECT_FALSE(SndKitOutputActive());
    // Emptied so that the comparison below sees only what the shut-down logs.
    log_lines.clear();
    EXPECT_TRUE(ShutdownSound());
    EXPECT_EQ(log_lines, std::vector<std::string>{"SND: Closing sound system"});
}

TEST_F(SoundLayerTest, OutputFailuresAreLoggedWithTheKitsText) {
    f_init_sound();
    struct Case {
        int32_t forced;
        uint8_t dialog;
        uint32_t rate;
        const char* line;
    } cases[] = {
        {kSndDeviceBusy, 0, 22050, "SND: Warning! Could not start output - Device busy"},
        // The dialog, closed at once without a display, answers the busy code again.
        {kSndDeviceBusy, 1, 22050, "SND: Warning! Could not start output - Device busy"},
        {0, 1, 1234, "SND: Warning! Could not start output - Unsupported format"},
    };
    for (const Case& c : cases) {
        log_lines.clear();
        // The last case passes 0, which lifts the failure forced by the case before it, so there
        // the rate of 1234 alone makes the start fail.
        SndKitForceOpenFailure(c.forced);
        show_device_busy_dialog = c.dialog;
        mixing_rate = c.rate;
        EXPECT_FALSE(f_sound_restart()) << c.line;
        EXPECT_EQ(sound_output_active, 0);
        // Without a display the busy dialog may log its texts before the warning.
        EXPECT_EQ(SoundLines(), std::vector<std::string>{c.line});
        // The volumes are faded to the settings whatever became of the output.
        int32_t music, sample;
        Targets(&music, &sample);
        EXPECT_EQ(music, 80);
        EXPECT_EQ(sample, 127);
    }
    // After three failed starts, a normal rate and no forced error must be enough to open the
    // output.
    SndKitForceOpenFailure(0);
    mixing_rate = 22050;
    EXPECT_TRUE(f_sound_restart());
}

TEST_F(SoundLayerTest, EffectiveVolumes) {
    // The active value is a factor, not a flag: 2 x 50 gives 100. The product is then held to
    // 0..127. It must not wrap at 32 bits: 4 x 0x40000000 is 2^32, whose low 32 bits are 0, yet
    // the answer must be 127.
    struct Case {
        uint8_t active;
        int32_t volume;
        int32_t effective;
    } cases[] = {
        {1, 200, 127}, {0, 200, 0}, {1, 64, 64}, {1, 127, 127}, {1, 128, 127}, {2, 50, 100},
        {1, -5, 0},    {255, 0x7FFFFFFF, 127}, {4, 0x40000000, 127}, {255, -0x7FFFFFFF, 0},
    };
    for (const Case& c : cases) {
        music_active = sfx_active = c.active;
        music_volume = sfx_volume = c.volume;
        // The cast makes the factor print as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(EffectiveMusicVolume(), c.effective) << int(c.active) << " x " << c.volume;
        EXPECT_EQ(EffectiveSfxVolume(), c.effective) << int(c.active) << " x " << c.volume;
    }
}

TEST_F(SoundLayerTest, VolumeCallsAndFades) {
    f_init_sound();
    int32_t music, sample;
    MuteSound();
    SndKitGetVolumes(&music, &sample, nullptr, nullptr);
    EXPECT_EQ(music, 0);
    EXPECT_EQ(sample, 0);
    ApplySoundVolumes();
    Targets(&music, &sample);
    EXPECT_EQ(music, 80);
    EXPECT_EQ(sample, 127);
    // Fades only with the output open.
    FadeSoundVolumes(0);
    // Still 80: the fade to silence asked for with the output closed must leave the targets alone.
    Targets(&music, &sample);
    EXPECT_EQ(music, 80);
    ASSERT_TRUE(f_sound_restart());
    FadeSoundVolumes(0);
    Targets(&music, &sample);
    EXPECT_EQ(music, 0);
    EXPECT_EQ(sample, 0);
    FadeSoundVolumes(1);
    Targets(&music, &sample);
    EXPECT_EQ(music, 80);
    EXPECT_EQ(sample, 127);
    // One kit tick moves both by the fade step of 3.
    MuteSound();
    FadeSoundVolumes(1);
    // Room for exactly one tick of output: the rate divided by the ticks per second gives the
    // frames, each 4 bytes for two 16-bit channels.
    std::vector<uint8_t> out(22050 / kSndTicksPerSecond * 4);
    SndKitRender(out.data(), 22050 / kSndTicksPerSecond);
    SndKitGetVolumes(&music, &sample, nullptr, nullptr);
    EXPECT_EQ(music, 3);
    EXPECT_EQ(sample, 3);
}

TEST_F(SoundLayerTest, FadeWithWaitReturnsAtTheTargets) {
    // The device's own thread steps the fade while the layer pumps messages.
    SndKitUseNullDevice(false);
    f_init_sound();
    ASSERT_TRUE(f_sound_restart());
    // At 3 per tick, 6 is reached in two steps, which keeps the wait short.
    music_volume = sfx_volume = 6;
    MuteSound();
    // Bit 1 fades up to the settings and bit 4 waits for the end. The 4 alone further down waits
    // for a fade to silence.
    FadeSoundVolumes(1 | 4);
    int32_t music, sample;
    // Reads the current volumes, not the targets, since the fade must be finished when the call
    // returns.
    SndKitGetVolumes(&music, &sample, nullptr, nullptr);
    EXPECT_EQ(music, 6);
    EXPECT_EQ(sample, 6);
    FadeSoundVolumes(4);
    SndKitGetVolumes(&music, &sample, nullptr, nullptr);
    EXPECT_EQ(music, 0);
    EXPECT_EQ(sample, 0);
}

TEST_F(SoundLayerTest, SwitchedOffEverythingIsANoOp) {
    sound_enabled = 0;
    f_init_sound();
    EXPECT_FALSE(f_sound_restart());
    EXPECT_EQ(RetrySoundOutput(), kSndUnsupportedDevice);
    ApplySoundVolumes();
    MuteSound();
    // 5 is fade up plus wait; it has to return although no fade will ever run.
    FadeSoundVolumes(5);
    SetSampleChannelCount(3);
    CloseSoundOutput();
    EXPECT_FALSE(LoadMusicFile("tune"));
    EXPECT_FALSE(LoadMusicFromMemory("RIFF", 4));
    EXPECT_FALSE(StartMusic());
    StopMusic();
    UnloadMusic();
    RewindMusic();
    SetMusicRepeat(1);
    // A well-formed wave, so the null result comes from the switched-off sound and not from bad
    // data.
    Bytes wave = BuildWaveSample({1, 2, 3}, 22050, 1, 16);
    EXPECT_EQ(LoadSampleFromMemory(wave.data(), static_cast<uint32_t>(wave.size())), nullptr);
    EXPECT_EQ(LoadSampleFile(nullptr), nullptr);
    EXPECT_EQ(FreeSample(nullptr), 0);
    EXPECT_EQ(PlaySample(nullptr, -1, 64, 32, 0), nullptr);
    EXPECT_EQ(UpdateVoice(nullptr, -1, 64, 32), 0);
    EXPECT_EQ(StopVoice(nullptr), 0);
    EXPECT_TRUE(ShutdownSound());
    EXPECT_TRUE(log_lines.empty());
    // The request for 3 channels above must not have reached the setting.
    EXPECT_EQ(sample_channel_count, 8);
    EXPECT_FALSE(SndKitOutputActive());
}

// --- Music --------------------------------------------------------------------------------------

std::vector<std::string> modules_read;

// Reads the module's "name": 32 bytes after its RIFF head.
int32_t NameReader(SndKitModule* m, void* stream, int32_t kind) {
    // One byte more than is read, so the name is terminated even when it fills all 32.
    char bytes[33] = {};
    // Steps over the 12-byte head; the next read overwrites these bytes.
    SndKitRead(stream, kind, bytes, 1, 12);
    if (SndKitRead(stream, kind, bytes, 1, 32) != 32) return kSndFileDamaged;
    // The string ends at the first zero byte, so the padding after a short name is dropped.
    modules_read.emplace_back(bytes);
    m->channels = 4;
    return kSndOk;
}

Bytes Module(const std::string& name) {
    // The size field counts what follows it: 4 bytes of form type and 32 of name make 36, in a
    // block of 44.
    Bytes b = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'A', 'M', ' ', ' '};
    b.resize(12 + 32);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 32), b.begin() + 12);
    return b;
}

TEST_F(SoundLayerTest, MusicFileNamesGetTheModuleExtension) {
    ScopedWorkFolder folder("sound_music_names");
    // The dot in the folder name must not pass for an extension of the file.
    std::filesystem::create_directories(folder.path() / "dir.x");
    folder.Write("tune.am", Module("tune.am"));
    folder.Write("dir.x/song.am", Module("dir.x/song.am"));
    // A decoy: if the layer opened the name as given, this content would be recorded instead of
    // "dir.x/song.am".
    folder.Write("dir.x/song", Module("dir.x/song"));
    folder.Write("plain.mod", Module("plain.mod"));
    f_init_sound();
    SndKitSetFormatReaders(NameReader, nullptr);
    struct Case {
        const char* name;
        bool loaded;
        const char* opened;
    } cases[] = {
        {"tune", true, "tune.am"},          {"dir.x\\song", true, "dir.x/song.am"},
        {"dir.x/song", true, "dir.x/song.am"}, {"plain.mod", true, "plain.mod"},
        {"missing", false, nullptr},        {"dir.x\\missing", false, nullptr},
    };
    for (const Case& c : cases) {
        // Without this, a name read in an earlier case could stand in for this one.
        modules_read.clear();
        EXPECT_EQ(LoadMusicFile(c.name), c.loaded) << c.name;
        if (c.opened) {
            EXPECT_EQ(modules_read, std::vector<std::string>{c.opened}) << c.name;
        } else {
            EXPECT_TRUE(modules_read.empty()) << c.name;
        }
    }
}

TEST_F(SoundLayerTest, MusicStartsOnceAndAlwaysGetsItsVolumes) {
    f_init_sound();
    SndKitSetFormatReaders(NameReader, nullptr);
    EXPECT_FALSE(StartMusic()) << "nothing loaded";
    Bytes module = Module("first");
    ASSERT_TRUE(LoadMusicFromMemory(module.data(), static_cast<uint32_t>(module.size())));
    EXPECT_TRUE(StartMusic());
    EXPECT_TRUE(SndKitMusicPlaying());
    // Zeroes the volumes so that the 80 and 127 below can only come from the StartMusic call that
    // returns false.
    MuteSound();
    EXPECT_FALSE(StartMusic()) << "already playing";
    int32_t music, sample;
    Targets(&music, &sample);
    EXPECT_EQ(music, 80);
    EXPECT_EQ(sample, 127);
    StopMusic();
    EXPECT_FALSE(SndKitMusicPlaying());
    RewindMusic();
    EXPECT_TRUE(StartMusic()) << "continues after a stop";
    // Loading replaces the module, which is stopped first.
    Bytes second = Module("second");
    ASSERT_TRUE(LoadMusicFromMemory(second.data(), static_cast<uint32_t>(second.size())));
    EXPECT_FALSE(SndKitMusicPlaying());
    UnloadMusic();
    EXPECT_FALSE(StartMusic());
}

TEST_F(SoundLayerTest, AModuleTheKitRefusesEndsTheProgram) {
    f_init_sound();
    // Its form promises chunks that the data does not hold.
    Bytes module = {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'A', 'M', ' ', ' '};
    EXPECT_EQ(CatchFatal([&] { LoadMusicFromMemory(module.data(), static_cast<uint32_t>(module.size())); }),
              "Could not load music - Unsupported format");
    // A complete RIFF block of another form is refused with the same text as the cut-off one.
    Bytes wave = BuildWaveSample({1, 2}, 22050, 1, 16);
    EXPECT_EQ(CatchFatal([&] { LoadMusicFromMemory(wave.data(), static_cast<uint32_t>(wave.size())); }),
              "Could not load music - Unsupported format");
}

// --- Samples and voices ----------------------------------------------------------------------

TEST_F(SoundLayerTest, GameVolumeAndPanScales) {
    // 64 is full volume. Values are held to 0..64, then scaled by 32767/64 and cut down: 32 gives
    // 16383 and 1 gives 511.
    const int32_t volumes[][2] = {{64, 32767}, {100, 32767}, {32, 16383}, {0, 0},
                                  {1, 511},    {-1, 0},       {255, 32767}, {0x7FFFFFFF, 32767}};
    for (const auto& v : volumes) EXPECT_EQ(KitVolumeOfGameVolume(v[0]), v[1]) << v[0];
    // Pans use the same scale up to 64, and larger ones stay at 32767, even 254. Only 128 and 255
    // are special and give 0x8000 and -1.
    const int32_t pans[][2] = {{64, 32767}, {32, 16383}, {0, 0},       {128, 0x8000}, {255, -1},
                               {63, 32255}, {-3, 0},     {100, 32767}, {254, 32767},  {1000, 32767}};
    for (const auto& p : pans) EXPECT_EQ(KitPanOfGamePan(p[0]), p[1]) << p[0];
}

TEST_F(SoundLayerTest, VoicesNeedTheOutputAndEndWithTheirSample) {
    f_init_sound();
    Bytes wave = BuildWaveSample(std::vector<int16_t>(200, 3000), 22050, 1, 16);
    SndKitSample* sample = LoadSampleFromMemory(wave.data(), static_cast<uint32_t>(wave.size()));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(PlaySample(sample, -1, 64, 32, 0), nullptr) << "output closed";
    ASSERT_TRUE(f_sound_restart());
    SndKitVoice* voice = PlaySample(sample, -1, 64, 32, 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(IsVoicePlaying(voice));
    // At 11025 into a 22050 output, the 200 samples last about 400 frames, so the 500 rendered
    // below run past the end of the voice. Pan 0 is hard left.
    EXPECT_EQ(UpdateVoice(voice, 11025, 32, 0), 0);
    std::vector<int16_t> out(2 * 500);
    SndKitRender(out.data(), 500);
    // Frames are interleaved, left before right, so the first two values are both sides of the
    // first frame.
    EXPECT_NE(out[0], 0);
    EXPECT_EQ(out[1], 0) << "panned to the left";
    EXPECT_FALSE(IsVoicePlaying(voice)) << "the handle stays readable after the end";
    EXPECT_EQ(StopVoice(voice), 0);
    // With the output closed nothing is reported as playing.
    voice = PlaySample(sample, -1, 64, 32, 0);
    ASSERT_NE(voice, nullptr);
    CloseSoundOutput();
    EXPECT_FALSE(IsVoicePlaying(voice));
    EXPECT_EQ(FreeSample(sample), 0);
}

TEST_F(SoundLayerTest, SamplesLoadFromFileObjects) {
    ScopedWorkFolder folder("sound_sample_file");
    Bytes wave = BuildWaveSample({5, 6, 7}, 11025, 1, 8);
    // Four bytes stand before the wave, so the loader passes only if it reads from the file
    // object's current position.
    Bytes file(4 + wave.size());
    std::copy_n("head", 4, file.begin());
    std::copy(wave.begin(), wave.end(), file.begin() + 4);
    folder.Write("SOUND.BIN", file);
    f_init_sound();
    // Opened in lower case although written in upper case: the lookup must ignore case even on a
    // file system that does not.
    FileObject* f = f_fobj_create("sound.bin");
    ASSERT_NE(f, nullptr);
    f_fobj_seek(f, 4);
    SndKitSample* sample = LoadSampleFile(f);
    // The file object goes before the sample is looked at, so the sample must not depend on it.
    f_fobj_destroy(f);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->length, 3u);
    EXPECT_EQ(sample->rate, 11025u);
    // 8-bit data is held as signed values, so the third sample comes back as plain 7.
    EXPECT_EQ(static_cast<const int8_t*>(sample->data)[2], 7);
    EXPECT_EQ(FreeSample(sample), 0);
}

} // namespace
