// The sound kit through its calls: output, volumes and their fades, samples
// and their checks, voices, and the music state. The output opens without a
// device, so the tests pull the mixed frames themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "tools/writer.h"

namespace {

// The tests drive one kit that all of them share, so the fixture shuts it down, sets it up again
// on the null device before a test and puts its settings back afterwards. Sample bytes are built
// in memory, read through a memory stream into a sample record and then played on voices, and the
// tests look at those voices directly in the kit's own table. With the null device no thread pulls
// sound, so volumes and voices move on only when a test renders frames. The music tests plug a
// small fake reader into the loader and follow the module from load through start, stop and rewind
// to free. Sizes, loops and settings out of range must come back as a result code or a null
// pointer.
constexpr uint32_t kRate = 22050;
// Frames in one tick of the kit: at 50 ticks a second, 22050 / 50 = 441. The fade test renders
// exactly this many to cross one tick.
constexpr uint32_t kTick = kRate / kSndTicksPerSecond;

// Tests that touch the kit's shared state use this fixture. A setting that one of them changes and
// that the set-up does not cover has to be put back in TearDown, or it leaks into the next test of
// the same run.
class SoundKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Never a real sound card, also when ctest leaves the driver unset.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // From a kit that is down and reads no module format: an earlier
        // test's game may have left it running with its output open and its
        // readers set.
        SndKitShutdown();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(true);
        // The null device is chosen before the kit comes up. An ASSERT here ends the set-up on
        // failure, and the test body is then skipped.
        ASSERT_EQ(SndKitInit(), kSndOk);
        ASSERT_EQ(SndKitDetectDriver(kSndDriverAuto), kSndOk);
    }
    void TearDown() override {
        SndKitShutdown();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(false);
        SndKitForceOpenFailure(0);
        // One test lowers this to 3, and the music test counts on 8 when it works out which module
        // no longer fits.
        SndKitSetSampleChannels(8);
    }
    // A test calls this itself, because several need the output still closed, or want to open it
    // with other settings.
    void Open(uint32_t options = kSndStereo | kSndSixteenBit) {
        ASSERT_EQ(SndKitOpenOutput(0, kRate, options, 40), kSndOk);
    }
    // Frames of 16-bit stereo output.
    std::vector<int16_t> Render(uint32_t frames) {
        // Two values a frame, left at 2 * i and right at 2 * i + 1. This fits only an output
        // opened with Open's default options; another format would not match the buffer.
        std::vector<int16_t> out(frames * 2);
        EXPECT_EQ(SndKitRender(out.data(), frames), kSndOk);
        return out;
    }
};

// Gives null when the kit refuses the bytes. The stream is a local and LoadWave's bytes are a
// temporary, so a sample that is read or played later must not depend on either of them.
SndKitSample* LoadBytes(const Bytes& bytes) {
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return SndKitLoadSample(&stream, kSndStreamMemory);
}

// The values are interleaved when there are two channels, so 100 values make 50 stereo frames.
SndKitSample* LoadWave(const std::vector<int16_t>& values, uint16_t channels = 1, uint16_t bits = 16) {
    return LoadBytes(BuildWaveSample(values, kRate, channels, bits));
}

TEST(SoundKitTexts, ResultCodes) {
    const char* texts[] = {"Music is still loaded", "Music is playing", "No music loaded", "No music is playing",
                           "Output is active", "Output is not active", "Out of channels", "Out of instruments",
                           "Out of memory", "Out of pattern memory", "Out of sample memory", "Device busy",
                           "Could not write to device", "Unsupported device", "Unsupported format", "File is damaged",
                           "Bad parameter"};
    // Codes count from 1 and the table from 0, so code 17 is the last entry, texts[16]. Zero,
    // negative codes and codes past the table share one fallback text.
    for (int32_t code = 1; code <= 17; ++code) EXPECT_STREQ(SndKitErrorText(code), texts[code - 1]) << code;
    for (int32_t code : {0, 18, -1, 1000}) EXPECT_STREQ(SndKitErrorText(code), "Unknown error") << code;
}

TEST_F(SoundKitTest, DriverAndName) {
    const char *kit = nullptr, *driver = nullptr;
    SndKitGetName(&kit, &driver);
    EXPECT_STREQ(kit, "Pell2 Sound Kit 1.00");
    EXPECT_EQ(SndKitGetDriver(), kSndDriverDirectSound);
    EXPECT_STREQ(driver, "DirectSound");
    EXPECT_EQ(SndKitDetectDriver(kSndDriverMultimedia), kSndOk);
    // Either name can be left out by passing null.
    SndKitGetName(nullptr, &driver);
    EXPECT_STREQ(driver, "Windows Multimedia");
    // Choosing no driver succeeds; it is the later attempt to open that is refused.
    EXPECT_EQ(SndKitDetectDriver(kSndDriverNone), kSndOk);
    EXPECT_EQ(SndKitOpenOutput(0, kRate, 3, 40), kSndUnsupportedDevice);
    EXPECT_EQ(SndKitDetectDriver(99), kSndBadParameter);
}

TEST_F(SoundKitTest, OutputOpensOnceAndChecksItsSettings) {
    EXPECT_EQ(SndKitOpenOutput(0, 1000, 3, 40), kSndUnsupportedFormat);
    EXPECT_EQ(SndKitOpenOutput(0, 200000, 3, 40), kSndUnsupportedFormat);
    SndKitForceOpenFailure(kSndDeviceBusy);
    // The forced code comes back unchanged, and the failed attempt must leave the output closed,
    // so that the next open can succeed.
    EXPECT_EQ(SndKitOpenOutput(0, kRate, 3, 40), kSndDeviceBusy);
    SndKitForceOpenFailure(0);
    EXPECT_FALSE(SndKitOutputActive());
    EXPECT_EQ(SndKitOpenOutput(1, kRate, 3, 40), kSndOk);
    EXPECT_TRUE(SndKitOutputActive());
    // A second open is an error even with settings that are valid by themselves, and so is a
    // second close below.
    EXPECT_EQ(SndKitOpenOutput(0, kRate, 3, 40), kSndOutputActive);
    EXPECT_EQ(SndKitCloseOutput(), kSndOk);
    EXPECT_EQ(SndKitCloseOutput(), kSndOutputNotActive);
    EXPECT_EQ(SndKitSetSampleChannels(65), kSndBadParameter);
    EXPECT_EQ(SndKitSetSampleChannels(-1), kSndBadParameter);
}

TEST_F(SoundKitTest, RealDeviceOpensMixesAndCloses) {
    // SDL's dummy driver in the tests: the device's thread mixes under the lock.
    SndKitUseNullDevice(false);
    for (uint32_t options : {0u, 3u, 7u}) {
        ASSERT_EQ(SndKitOpenOutput(0, kRate, options, 40), kSndOk) << options;
        SndKitSample* s = LoadWave(std::vector<int16_t>(kRate / 10, 1000));
        ASSERT_NE(s, nullptr);
        // Nothing here calls Render, because the device pulls the frames. The sample lasts a tenth
        // of a second, so the close that follows may come while its voice is still sounding.
        EXPECT_NE(SndKitPlaySample(0, s, 0, -1, 32767, 16383, 0), nullptr);
        EXPECT_EQ(SndKitCloseOutput(), kSndOk);
        // Freed after the output is closed, when no device thread can still be reading its data.
        EXPECT_EQ(SndKitFreeSample(s), kSndOk);
    }
}

TEST_F(SoundKitTest, VolumesFadeOnTheKitsTicks) {
    Open();
    EXPECT_EQ(SndKitSetMusicVolume(128, 0), kSndBadParameter);
    EXPECT_EQ(SndKitSetSampleVolume(-1, 0), kSndBadParameter);
    // A speed of 0 sets the volume at once. Any other speed is the amount it moves on each tick,
    // so the two calls with 0 give the fades below their known starting points.
    ASSERT_EQ(SndKitSetSampleVolume(127, 0), kSndOk);
    ASSERT_EQ(SndKitSetMusicVolume(10, 0), kSndOk);
    ASSERT_EQ(SndKitSetSampleVolume(0, 47), kSndOk);
    ASSERT_EQ(SndKitSetMusicVolume(100, 40), kSndOk);
    int32_t music, sample, music_target, sample_target;
    SndKitGetVolumes(&music, &sample, &music_target, &sample_target);
    // Starting a fade changes the target alone; the current volume waits for the first tick.
    EXPECT_EQ(sample, 127);
    EXPECT_EQ(sample_target, 0);
    EXPECT_EQ(music_target, 100);
    // Sample volume and music volume after each tick. The first falls by 47: 127, 80, 33, and then
    // 0 rather than -14. The second rises by 40: 10, 50, 90, and then 100 rather than 130. The
    // fourth row shows that both stay at their targets.
    const int32_t expected[][2] = {{80, 50}, {33, 90}, {0, 100}, {0, 100}};
    int32_t before = sample;
    for (const auto& e : expected) {
        // 440 frames must change nothing, and the one frame after them completes the tick.
        // Rendering anything between Open and this loop would move the tick off this boundary.
        Render(kTick - 1);
        SndKitGetVolumes(nullptr, &sample, nullptr, nullptr);
        EXPECT_EQ(sample, before) << "a tick takes a fiftieth of a second";
        Render(1);
        SndKitGetVolumes(&music, &sample, nullptr, nullptr);
        EXPECT_EQ(sample, e[0]);
        EXPECT_EQ(music, e[1]);
        before = sample;
    }
}

TEST_F(SoundKitTest, WaveSamplesAreStoredSignedAndDeinterleaved) {
    SndKitSample* mono8 = LoadWave({10, -10, 127, -128}, 1, 8);
    ASSERT_NE(mono8, nullptr);
    EXPECT_EQ(mono8->format, 0);
    EXPECT_EQ(mono8->length, 4u);
    EXPECT_EQ(mono8->rate, kRate);
    const auto* d8 = static_cast<const int8_t*>(mono8->data);
    // Eight-bit wave files hold unsigned values with silence at 128, while the kit keeps signed
    // ones with silence at 0.
    EXPECT_EQ(std::vector<int8_t>(d8, d8 + 4), (std::vector<int8_t>{10, -10, 127, -128}));

    SndKitSample* stereo16 = LoadWave({1, -1, 2, -2, 3, -3}, 2, 16);
    ASSERT_NE(stereo16, nullptr);
    EXPECT_EQ(stereo16->format, kSample16Bit | kSampleStereo);
    // The length counts the values of both channels, so three stereo frames give 6. Code that
    // wants a position in time has to use SampleFrames.
    EXPECT_EQ(stereo16->length, 6u);
    EXPECT_EQ(SampleFrames(*stereo16), 3u);
    const auto* d16 = static_cast<const int16_t*>(stereo16->data);
    // The file's order is left, right, left, right. In memory the whole left channel comes first
    // and the right one starts at index 3, which lets each half of a stereo pair read a plain mono
    // run.
    EXPECT_EQ(std::vector<int16_t>(d16, d16 + 6), (std::vector<int16_t>{1, 2, 3, -1, -2, -3}));
    EXPECT_EQ(SndKitFreeSample(mono8), kSndOk);
    EXPECT_EQ(SndKitFreeSample(stereo16), kSndOk);
    EXPECT_EQ(SndKitFreeSample(nullptr), kSndBadParameter);
}

TEST_F(SoundKitTest, DamagedFormsAreRefused) {
    // The file is 52 bytes: the form tag at 8, the format chunk's tag at 12 and its size at 16,
    // the coding at 20, channels at 22, rate at 24, bits at 34, the data size at 40, and 8 data
    // bytes from 44.
    Bytes good = BuildWaveSample({100, 200, 300, 400}, kRate, 1, 16);
    // Overwrites bytes in a copy and keeps the file's length, so each case differs from the good
    // file in one field.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes b = good;
        for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", with(0, {'R', 'I', 'F', 'X'})},
        {"unknown form", with(8, {'A', 'B', 'C', 'D'})},
        {"game form without its reader", with(8, {'A', 'S', ' ', ' '})},
        {"compressed data", with(20, {2, 0})},
        {"three channels", with(22, {3, 0})},
        {"twelve bits", with(34, {12, 0})},
        {"no rate", with(24, {0, 0, 0, 0})},
        {"data chunk past the form", with(40, {0xFF, 0xFF, 0, 0})},
        {"cut short", Bytes(good.begin(), good.end() - 3)},
        {"form too small for a chunk", with(4, {4, 0, 0, 0})},
        {"no format chunk", with(12, {'j', 'u', 'n', 'k'})},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadBytes(c.bytes), nullptr) << c.name;
    // The untouched file must load, which shows that the cases above were refused for their patch
    // and not for something they all share.
    SndKitSample* s = LoadBytes(good);
    EXPECT_NE(s, nullptr);
    SndKitFreeSample(s);
}

// The largest block the kit asked for since the counter was reset.
uint32_t largest_block = 0;
// Keeps the largest single request, not the sum. It still takes the block from malloc, so the free
// passed to the kit along with it matches.
void* CountingAlloc(uint32_t size) {
    largest_block = std::max(largest_block, size);
    return malloc(size);
}
void* CountingReAlloc(void* block, uint32_t size) {
    largest_block = std::max(largest_block, size);
    return realloc(block, size);
}

TEST_F(SoundKitTest, ChunkSizesAreHeldAgainstTheFileBeforeAnythingIsTaken) {
    SndKitSetMemoryCallbacks(CountingAlloc, CountingReAlloc, free);
    Bytes mono = BuildWaveSample({100, 200, 300, 400}, kRate, 1, 16);
    // Writes the value low byte first, as RIFF sizes are stored.
    auto with = [](Bytes b, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    // A form that claims to go on far past the file lets every chunk size through its own check.
    Bytes open_form = with(mono, 4, 0x7FFFFFF0);
    Bytes junk_first = open_form;
    const uint8_t junk[] = {'j', 'u', 'n', 'k', 0x00, 0x00, 0x00, 0x40};
    // Placed right after the form tag, ahead of the format chunk. Its size bytes read low to high
    // as 0x40000000, a gigabyte that the loader would have to skip.
    junk_first.insert(junk_first.begin() + 12, junk, junk + sizeof junk);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"data chunk of half a gigabyte in a 52-byte file", with(open_form, 40, 0x1F1F1F12)},
        {"data chunk one byte past the end", with(open_form, 40, 9)},
        {"stereo data chunk past the end", with(with(BuildWaveSample({1, 2, 3, 4}, kRate, 2, 8), 4, 0x7FFFFFF0), 40, 0x1BDD38CC)},
        {"format chunk past the end", with(open_form, 16, 0x40000000)},
        {"unknown chunk past the end", junk_first},
    };
    for (const Case& c : cases) {
        // Reset for each case, or one large request would fail all the cases after it.
        largest_block = 0;
        EXPECT_EQ(LoadBytes(c.bytes), nullptr) << c.name;
        // At most the sample record itself may have been asked for. A loader that took the data
        // block first and found the file too short afterwards would still return null, but would
        // fail here.
        EXPECT_LE(largest_block, sizeof(SndKitSample)) << c.name;
    }
    // The end of the data is the end of the file: the sample loads.
    largest_block = 0;
    SndKitSample* s = LoadBytes(with(open_form, 40, 8));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 4u);
    EXPECT_LE(largest_block, 4096u);
    SndKitFreeSample(s);
}

TEST_F(SoundKitTest, SamplesWithABadLengthOrLoopAreNotPlayed) {
    Open();
    SndKitSample* s = LoadWave(std::vector<int16_t>(100, 500));
    ASSERT_NE(s, nullptr);
    // Copies the record but not the data behind it. Putting it back before each case undoes the
    // last damage, and putting it back after the loop restores the data pointer that freeing
    // needs.
    SndKitSample saved = *s;
    struct Case {
        const char* name;
        void (*spoil)(SndKitSample&);
    } cases[] = {
        {"loop end past the data", [](SndKitSample& r) { r.format |= kSampleLooped, r.loop_start = 10, r.loop_end = 101; }},
        {"empty loop", [](SndKitSample& r) { r.format |= kSampleLooped, r.loop_start = 50, r.loop_end = 50; }},
        {"loop backwards", [](SndKitSample& r) { r.format |= kSampleLooped, r.loop_start = 60, r.loop_end = 50; }},
        {"no tag", [](SndKitSample& r) { r.tag[0] = 'X'; }},
        {"empty", [](SndKitSample& r) { r.length = 0; }},
        {"huge length", [](SndKitSample& r) { r.length = 0x80000000u; }},
        {"no data", [](SndKitSample& r) { r.data = nullptr; }},
        {"one item of two channels", [](SndKitSample& r) { r.format |= kSampleStereo, r.length = 1; }},
    };
    for (const Case& c : cases) {
        *s = saved;
        c.spoil(*s);
        // The check is asked directly and again through playing, so the player must not start a
        // voice on a record that the check turns down.
        EXPECT_FALSE(SndKitSampleIsPlayable(s)) << c.name;
        EXPECT_EQ(SndKitPlaySample(0, s, 0, -1, 32767, 16383, 0), nullptr) << c.name;
    }
    *s = saved;
    // The sample has frames 0 to 99, so 100 is the first start that is refused and 99, further
    // down, is still accepted.
    EXPECT_EQ(SndKitPlaySample(0, s, 100, -1, 32767, 16383, 0), nullptr) << "start past the end";
    EXPECT_EQ(SndKitPlaySample(0, nullptr, 0, -1, 32767, 16383, 0), nullptr);
    s->format |= kSampleLooped;
    s->loop_start = 0;
    // The loop end is the frame after the last one, so 100 is valid for 100 frames, while the 101
    // above was not.
    s->loop_end = 100;
    EXPECT_NE(SndKitPlaySample(0, s, 99, -1, 32767, 16383, 0), nullptr);
    EXPECT_EQ(SndKitFreeSample(s), kSndOk);
}

TEST_F(SoundKitTest, VoicesComeFromTheSampleVoicesOnly) {
    ASSERT_EQ(SndKitSetSampleChannels(3), kSndOk);
    Open();
    SndKitSample* mono = LoadWave(std::vector<int16_t>(50, 500));
    SndKitSample* stereo = LoadWave(std::vector<int16_t>(100, 500), 2);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(stereo, nullptr);
    // Sample voices are the last ones in the table: with 3 of them they start at kSndVoices - 3.
    // Voice number 0 asks for any free one. Nothing is rendered in this test, so even this
    // 50-frame sample keeps its voice busy.
    EXPECT_EQ(SndKitPlaySample(0, mono, 0, -1, 32767, 16383, 0), &Kit().voices[kSndVoices - 3]);
    // A stereo sample needs two voices. It takes the last two here, and the one returned is the
    // left half, linked to the right.
    SndKitVoice* pair = SndKitPlaySample(0, stereo, 0, -1, 32767, 16383, 0);
    ASSERT_EQ(pair, &Kit().voices[kSndVoices - 2]);
    EXPECT_EQ(SndKitPlaySample(0, mono, 0, -1, 32767, 16383, 0), nullptr) << "every sample voice is busy";
    // The pair's halves sit at the two sides and move together.
    SndKitVoice* right = pair->link;
    ASSERT_EQ(right, &Kit().voices[kSndVoices - 1]);
    EXPECT_EQ(pair->pan, 0);
    EXPECT_EQ(right->pan, 32767);
    EXPECT_EQ(SndKitUpdateVoice(pair, 0, 11025, 1000, 0), kSndOk);
    EXPECT_EQ(right->volume, 1000);
    EXPECT_EQ(right->frequency, 11025);
    // The right half sits 16384 above the pan asked for: 16383 + 16384 = 32767 at the start, and 0
    // + 16384 after this move.
    EXPECT_EQ(right->pan, 16384);
    // The caller holds just the left half, so stopping it has to stop the linked voice as well.
    EXPECT_EQ(SndKitStopVoice(pair), kSndOk);
    EXPECT_FALSE(SndKitVoicePlaying(pair));
    EXPECT_FALSE(SndKitVoicePlaying(right));
    // A freed sample takes its voices with it; closing the output stops the rest.
    SndKitVoice* again = SndKitPlaySample(0, stereo, 0, -1, 32767, 16383, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SndKitFreeSample(stereo), kSndOk);
    EXPECT_FALSE(SndKitVoicePlaying(again));
    SndKitVoice* v = SndKitPlaySample(2, mono, 0, -1, 32767, 16383, 0);
    // Numbers count from 1 within the sample voices, so number 2 of 3 is kSndVoices - 2, which the
    // freed stereo sample has just given up. Number 4 lies past them and is refused, not moved to
    // another voice.
    EXPECT_EQ(v, &Kit().voices[kSndVoices - 2]) << "voice 2 asked for by number";
    EXPECT_EQ(SndKitPlaySample(4, mono, 0, -1, 32767, 16383, 0), nullptr);
    EXPECT_EQ(SndKitCloseOutput(), kSndOk);
    EXPECT_FALSE(SndKitVoicePlaying(v));
    int bogus = 0;
    // The pointer is not one of the kit's voices, and the int behind it is smaller than a voice,
    // so it has to be refused by its address before anything is read or written through it.
    EXPECT_EQ(SndKitStopVoice(reinterpret_cast<SndKitVoice*>(&bogus)), kSndBadParameter);
    EXPECT_EQ(SndKitPlaySample(0, mono, 0, -1, 32767, 16383, 0), nullptr) << "no output";
    SndKitFreeSample(mono);
}

TEST_F(SoundKitTest, ValuesAreClampedAndDefaultsComeFromTheSample) {
    Open();
    SndKitSample* s = LoadWave(std::vector<int16_t>(50, 500));
    ASSERT_NE(s, nullptr);
    const int16_t own_pan = -8000;
    // The sample's own pan is the first two bytes of params. It is copied in as bytes because
    // params is not declared as a 16-bit value.
    memcpy(s->params, &own_pan, 2);
    s->rate = 16000;
    // The two -1 arguments ask for the sample's own frequency and pan. The pan is stored relative
    // to the middle, so -8000 gives 16383 - 8000 = 8383.
    SndKitVoice* v = SndKitPlaySample(0, s, 0, -1, 40000, -1, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frequency, 16000);
    EXPECT_EQ(v->volume, 32767);
    EXPECT_EQ(v->pan, 16383 - 8000);
    // A frequency of -7 is an ordinary value that is too low, not a request for the default, and
    // is raised to 1. A frequency of 0 would leave the voice standing still on one frame.
    SndKitUpdateVoice(v, 0, -7, -3, 99999);
    EXPECT_EQ(v->frequency, 1);
    EXPECT_EQ(v->volume, 0);
    EXPECT_EQ(v->pan, 32767);
    // Surround is a special pan value and must come through the clamp unchanged, unlike the 99999
    // before it.
    SndKitUpdateVoice(v, 20, 1 << 30, 5, kSndPanSurround);
    EXPECT_EQ(v->frequency, kMaxFrequency);
    EXPECT_EQ(v->pan, kSndPanSurround);
    // A position keeps whole frames in its upper 32 bits and the fraction below them.
    EXPECT_EQ(v->position >> 32, 20);
    EXPECT_EQ(SndKitUpdateVoice(v, 50, -1, 5, 0), kSndBadParameter);
    SndKitFreeSample(s);
}

TEST_F(SoundKitTest, AVoiceEndsWithItsSampleAndTheRestIsSilence) {
    Open();
    SndKitSample* s = LoadWave(std::vector<int16_t>(300, 1000));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(SndKitSetSampleVolume(127, 0), kSndOk);
    // The sample's rate equals the output's, so one output frame uses one sample frame. Pan 0 puts
    // all of it on the left.
    SndKitVoice* v = SndKitPlaySample(0, s, 0, -1, 32767, 0, 0);
    ASSERT_NE(v, nullptr);
    std::vector<int16_t> out = Render(400);
    for (uint32_t i = 0; i < 400; ++i) {
        // The left value is 1000 * 32767 >> 15 = 999, one less than the sample, because full
        // volume is 32767 and not 32768. From frame 300 on the buffer must hold zeros and not
        // leftovers.
        EXPECT_EQ(out[2 * i], i < 300 ? (1000 * 32767) >> 15 : 0) << i;
        EXPECT_EQ(out[2 * i + 1], 0) << i;
    }
    EXPECT_FALSE(SndKitVoicePlaying(v));
    SndKitFreeSample(s);
}

// --- Music state ------------------------------------------------------------------------------

int reads = 0;
int32_t reader_result = kSndOk;
uint8_t reader_channels = 4;

// Stands in for a module format. It takes pattern memory from the kit's allocator, so that the kit
// can release it, and does so before it returns its result. A failing load therefore leaves a
// half-filled module for the kit to clean up.
int32_t FakeReader(SndKitModule* m, void* stream, int32_t kind) {
    ++reads;
    char head[12];
    SndKitRead(stream, kind, head, 1, 12);
    m->channels = reader_channels;
    m->volume = 90;
    m->patterns[3].data = static_cast<uint8_t*>(SndKitAlloc(10));
    m->patterns[3].size = 10;
    return reader_result;
}

int32_t LoadModuleBytes(const char* form) {
    // The smallest form there is: its size of 4 covers the form tag and nothing else, which is
    // enough for the loader to choose a reader.
    Bytes bytes = {'R', 'I', 'F', 'F', 4, 0, 0, 0};
    bytes.insert(bytes.end(), form, form + 4);
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return SndKitLoadModule(&stream, kSndStreamMemory);
}

TEST_F(SoundKitTest, MusicStateMachine) {
    reads = 0;
    reader_result = kSndOk;
    reader_channels = 4;
    EXPECT_EQ(LoadModuleBytes("AM  "), kSndUnsupportedFormat) << "no reader yet";
    SndKitSetFormatReaders(FakeReader, nullptr);
    EXPECT_EQ(LoadModuleBytes("WAVE"), kSndUnsupportedFormat);
    EXPECT_EQ(SndKitStartMusic(), kSndNoMusic);
    EXPECT_EQ(SndKitRewindMusic(), kSndNoMusic);
    ASSERT_EQ(LoadModuleBytes("AM  "), kSndOk);
    // One call in all: the load without a reader and the load of a wave form were both turned away
    // before any reader ran.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(LoadModuleBytes("AM  "), kSndMusicLoaded);
    int32_t music;
    SndKitGetVolumes(&music, nullptr, nullptr, nullptr);
    EXPECT_EQ(music, 90) << "the module's volume";
    // 61 sample voices and the module's 4 channels make 65. The 57 channels with 8 voices further
    // down come to the same sum and are refused too.
    EXPECT_EQ(SndKitSetSampleChannels(61), kSndOutOfChannels);
    EXPECT_EQ(SndKitStopMusic(), kSndMusicNotPlaying);
    EXPECT_EQ(SndKitStartMusic(), kSndOk);
    EXPECT_TRUE(SndKitMusicPlaying());
    EXPECT_EQ(SndKitStartMusic(), kSndMusicPlaying);
    // The place is set by hand, as no frames are rendered that would move the music along.
    Kit().module.order_index = 5;
    Kit().module.row = 12;
    EXPECT_EQ(SndKitStopMusic(), kSndOk);
    EXPECT_EQ(Kit().module.order_index, 5u) << "stopping keeps the place";
    EXPECT_EQ(SndKitRewindMusic(), kSndOk);
    EXPECT_EQ(Kit().module.order_index, 0u);
    EXPECT_EQ(Kit().module.row, 0u);
    EXPECT_EQ(Kit().module.pending_jump, 1);
    // The argument counts as on or off, so 7 switches repeating on.
    EXPECT_EQ(SndKitMusicControl(kSndMusicRepeat, 7), kSndOk);
    EXPECT_TRUE(Kit().music_repeat);
    EXPECT_EQ(SndKitMusicControl(1, 0), kSndBadParameter);
    EXPECT_EQ(SndKitFreeModule(), kSndOk);
    // The pattern taken by the reader belongs to the module, so freeing the module releases it and
    // clears the pointer.
    EXPECT_EQ(Kit().module.patterns[3].data, nullptr);
    EXPECT_EQ(SndKitFreeModule(), kSndNoMusic);

    reader_result = kSndFileDamaged;
    // The reader's own code is passed on. The load after this one gets as far as the channel check
    // instead of reporting music as loaded, so the failed module has been removed.
    EXPECT_EQ(LoadModuleBytes("AM  "), kSndFileDamaged);
    reader_result = kSndOk;
    reader_channels = 57;
    EXPECT_EQ(LoadModuleBytes("AM  "), kSndOutOfChannels) << "57 channels and 8 sample voices";
    EXPECT_EQ(SndKitStartMusic(), kSndNoMusic) << "a refused module is freed";
}

TEST_F(SoundKitTest, MemoryStreamsStopAtTheirEnds) {
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, data, sizeof data);
    uint8_t buffer[12] = {};
    EXPECT_EQ(SndKitRead(&stream, kSndStreamMemory, buffer, 4, 2), 2u);
    // After 8 of the 10 bytes, 2 are left, fewer than one item of 4. Nothing is read and the
    // position stays at 8.
    EXPECT_EQ(SndKitRead(&stream, kSndStreamMemory, buffer, 4, 2), 0u) << "only whole items";
    // Seeks count from the current position, 8. Going back 9 would land at -1 and forward 3 at 11,
    // both outside the data, and neither moves the stream, so going back 8 afterwards reaches the
    // start.
    EXPECT_EQ(SndKitSeek(&stream, kSndStreamMemory, -9), -1);
    EXPECT_EQ(SndKitSeek(&stream, kSndStreamMemory, 3), -1);
    EXPECT_EQ(SndKitSeek(&stream, kSndStreamMemory, -8), 0);
    // Asked for 12 single bytes, the stream gives the 10 it has. The last of them being 9 shows
    // that the read began at byte 0.
    EXPECT_EQ(SndKitRead(&stream, kSndStreamMemory, buffer, 1, 12), 10u);
    EXPECT_EQ(buffer[9], 9);
    stream.tag[0] = 'X';
    EXPECT_EQ(SndKitRead(&stream, kSndStreamMemory, buffer, 1, 1), 0u);
    EXPECT_EQ(SndKitRead(&stream, 1, buffer, 1, 1), 0u) << "the kit's own file streams are not used";
}

} // namespace
