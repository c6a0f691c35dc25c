// The kit's mixer on known samples, compared with values computed here from
// the mixing rule: gain = volume x master / 127 split by the pan, and each
// sample (scaled to 16 bits) adds (s x gain) >> 15.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/sound_kit_internal.h"

namespace {

// Calls the mixing functions straight on records and voices built in memory, with no output open
// and no kit set up. A test fills a sample record, starts a voice on it, mixes into a buffer of
// 32-bit sums and compares the result with values from small helpers that repeat the arithmetic.
// The voice points at the record and the record at its value buffer, so the sample must outlive
// the voice. The last test covers the step after mixing, where sums are bent below full scale and
// turned into output samples.
constexpr uint32_t kRate = 22050;

// The record's data pointer leads into one of the two vectors. Moving the whole struct keeps that
// pointer good, because a moved vector keeps its buffer, but a copy's record would still point
// into the original's values.
struct TestSample {
    SndKitSample record{};
    std::vector<int16_t> words;
    std::vector<int8_t> bytes;
};

// A mono sample record over the given values, with a loop when loop_end > 0.
TestSample MakeSample(const std::vector<int32_t>& values, bool bits16, uint32_t loop_start = 0, uint32_t loop_end = 0,
                      bool ping_pong = false) {
    TestSample t;
    memcpy(t.record.tag, "SAMP", 4);
    t.record.record_size = 64;
    t.record.length = static_cast<uint32_t>(values.size());
    t.record.rate = kRate;
    t.record.format = bits16 ? kSample16Bit : 0;
    if (loop_end > 0) {
        // Ping-pong is a flag on top of the loop flag, so asking for it without a loop end has no
        // effect.
        t.record.format |= kSampleLooped | (ping_pong ? kSamplePingPong : 0);
        t.record.loop_start = loop_start;
        t.record.loop_end = loop_end;
    }
    for (int32_t v : values) {
        t.words.push_back(static_cast<int16_t>(v));
        t.bytes.push_back(static_cast<int8_t>(v));
    }
    // Taken after the last push_back, since a growing vector may move its buffer. Only the vector
    // that matches the format is read; in the other the values may have been cut to fit.
    t.record.data = bits16 ? static_cast<void*>(t.words.data()) : static_cast<void*>(t.bytes.data());
    return t;
}

// Takes the sample by reference and not by value, because the voice keeps its address. The
// defaults play one sample frame per output frame, at full volume in the middle.
SndKitVoice Voice(TestSample& t, int32_t frequency = kRate, int32_t volume = 32767, int32_t pan = 16383) {
    SndKitVoice v{};
    StartVoice(v, &t.record, 0, 0);
    // The step is the frequency divided by the output rate: 2 * kRate moves two frames at a time
    // and kRate / 2 half a frame.
    SetVoiceFrequency(v, frequency, kRate);
    v.volume = volume;
    v.pan = pan;
    return v;
}

// The shift rounds down, also below zero: at gain 32767, 1000 becomes 999 but -1000 stays -1000.
// The largest product, 32768 * 32767, still fits in 32 bits.
int32_t Scaled(int32_t s, int32_t gain) { return (s * gain) >> 15; }

// Mixes frames of a voice into a fresh mono buffer at full gain.
std::vector<int32_t> MixMono(SndKitVoice& v, uint32_t frames, bool interpolate = false) {
    std::vector<int32_t> acc(frames, 0);
    MixVoice(v, acc.data(), frames, MixFormat{kRate, 1, true, interpolate}, 127);
    return acc;
}

// The output of a full-gain mono voice that visits these frames of values.
std::vector<int32_t> Visits(const std::vector<int32_t>& values, const std::vector<uint32_t>& frames) {
    // Gives the expected output as a list of frame numbers, so a loop test can state the path and
    // leave the gain to Scaled.
    std::vector<int32_t> out;
    for (uint32_t f : frames) out.push_back(Scaled(values[f], 32767));
    return out;
}

TEST(SoundMixer, GainsFollowVolumeMasterAndPan) {
    struct Case {
        int32_t volume, pan, master;
        bool stereo;
        int32_t left, right;
    } cases[] = {
        {32767, 0, 127, true, 32767, 0},
        {32767, 32767, 127, true, 0, 32767},
        {32767, 16383, 127, true, 16384, 16383},
        {32767, kSndPanSurround, 127, true, 16384, 16383},
        {32767, 8192, 127, true, 24575, 8192},
        {32767, 0, 64, true, 16512, 0},
        {16383, 16383, 127, true, 8191, 8191},
        {32767, 0, 127, false, 32767, 32767},
        {20000, 32767, 100, false, 15748, 15748},
        {0, 16383, 127, true, 0, 0},
        {99999, -5, 500, true, 32767, 0}, // clamped
    };
    for (const Case& c : cases) {
        int32_t left, right;
        // With pan 8192 the right side gets 8192 and the left 32767 - 8192 = 24575. Master 64
        // gives 32767 * 64 / 127 = 16512. Each side is rounded down by itself, so volume 16383 in
        // the middle gives 8191 twice, and the two need not add up to the volume. Mono output
        // ignores the pan, and surround gets the same gains as the middle.
        VoiceGains(c.volume, c.pan, c.master, c.stereo, &left, &right);
        EXPECT_EQ(left, c.left) << c.volume << " " << c.pan << " " << c.master;
        EXPECT_EQ(right, c.right) << c.volume << " " << c.pan << " " << c.master;
    }
}

TEST(SoundMixer, EightAndSixteenBitSamplesIntoMonoAndStereoOutput) {
    const std::vector<int32_t> words = {1000, -2000, 32767, -32768, 0, 12345};
    const std::vector<int32_t> bytes = {10, -20, 127, -128, 0, 55};
    struct Case {
        bool bits16;
        uint32_t channels;
        int32_t volume, pan, master;
    } cases[] = {
        {true, 1, 32767, 16383, 127}, {true, 2, 32767, 16383, 127}, {true, 2, 20000, 5000, 90},
        {false, 1, 32767, 0, 127},    {false, 2, 32767, 32767, 127}, {false, 2, 12000, 20000, 40},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t>& values = c.bits16 ? words : bytes;
        TestSample t = MakeSample(values, c.bits16);
        SndKitVoice v = Voice(t, kRate, c.volume, c.pan);
        std::vector<int32_t> acc(values.size() * c.channels, 7); // mixing adds to what is there
        MixVoice(v, acc.data(), static_cast<uint32_t>(values.size()), MixFormat{kRate, c.channels, true, false}, c.master);
        int32_t left, right;
        // The gains come from the kit's own function, which the test above holds to fixed numbers,
        // so a failure here points at the mixing loop.
        VoiceGains(c.volume, c.pan, c.master, c.channels == 2, &left, &right);
        for (size_t i = 0; i < values.size(); ++i) {
            // Eight-bit values are brought to 16 bits first: -128 * 256 = -32768.
            int32_t s = values[i] * (c.bits16 ? 1 : 256);
            EXPECT_EQ(acc[i * c.channels], 7 + Scaled(s, left)) << i;
            if (c.channels == 2) {
                EXPECT_EQ(acc[i * 2 + 1], 7 + Scaled(s, right)) << i;
            }
        }
        EXPECT_FALSE(v.playing) << "the sample ended with the last frame";
    }
}

TEST(SoundMixer, LoopsVisitTheirFrames) {
    const std::vector<int32_t> values = {100, 200, 300, 400, 500, 600, 700, 800};
    struct Case {
        const char* name;
        uint32_t loop_start, loop_end;
        bool ping_pong;
        int32_t frequency;
        std::vector<uint32_t> frames;
    } cases[] = {
        {"forward", 4, 8, false, kRate, {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5}},
        {"forward step 2", 4, 8, false, 2 * kRate, {0, 2, 4, 6, 4, 6, 4, 6}},
        {"one-frame loop", 7, 8, false, kRate, {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}},
        {"ping-pong", 2, 6, true, kRate, {0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3, 2, 3}},
        {"ping-pong step 2", 2, 6, true, 2 * kRate, {0, 2, 4, 4, 2, 4, 4, 2, 4}},
        {"ping-pong to the end", 0, 8, true, kRate, {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}},
        {"ping-pong of one frame loops forward", 3, 4, true, kRate, {0, 1, 2, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        TestSample t = MakeSample(values, true, c.loop_start, c.loop_end, c.ping_pong);
        SndKitVoice v = Voice(t, c.frequency);
        // The loop end is not part of the loop, so a loop from 4 to 8 goes from frame 7 back to 4.
        // Ping-pong turns on its end frames without playing them twice. In the step 2 case with
        // frames 2 to 5, frame 4 leads to 6, which is mirrored at 5 back to 4; then comes 2, and
        // the 0 after it is mirrored at 2 to 4.
        EXPECT_EQ(MixMono(v, static_cast<uint32_t>(c.frames.size())), Visits(values, c.frames)) << c.name;
        EXPECT_TRUE(v.playing) << c.name;
    }
}

TEST(SoundMixer, UnloopedSampleEndsAndStopsWithinItsData) {
    const std::vector<int32_t> values = {100, 200, 300, 400, 500};
    TestSample t = MakeSample(values, true);
    SndKitVoice v = Voice(t);
    std::vector<int32_t> expected = Visits(values, {0, 1, 2, 3, 4});
    // Four more frames are mixed than the sample has, and they must add nothing.
    expected.resize(9, 0);
    EXPECT_EQ(MixMono(v, 9), expected);
    EXPECT_FALSE(v.playing);
    // A stopped voice adds nothing.
    EXPECT_EQ(MixMono(v, 3), std::vector<int32_t>(3, 0));
}

TEST(SoundMixer, StepsLongerThanTheLoopStayInside) {
    std::vector<int32_t> values;
    for (int i = 0; i < 40; ++i) values.push_back((i + 1) * 100);
    for (bool ping_pong : {false, true}) {
        for (bool interpolate : {false, true}) {
            TestSample t = MakeSample(values, true, 30, 33, ping_pong);
            // Each step is about 97.06 frames, while the loop has 3 and the sample 40. Going back
            // by one loop length would still leave the position far outside the data, so the wrap
            // has to cope with many loop lengths at once, in both directions for ping-pong.
            SndKitVoice v = Voice(t, 97 * kRate + 1234);
            std::vector<int32_t> out = MixMono(v, 500, interpolate);
            // The first output comes from frame 0, before the loop, so the check begins well after
            // the voice has entered it. The bounds hold with interpolation too, because the
            // neighbour frame must also be taken from inside the loop.
            for (size_t i = 20; i < out.size(); ++i) {
                // Inside the loop every value lies between frames 30 and 32.
                EXPECT_GE(out[i], Scaled(values[30], 32767)) << i;
                EXPECT_LE(out[i], Scaled(values[32], 32767)) << i;
            }
        }
    }
}

// The fraction runs from 0 to 32767, so 16384 is halfway. Even the widest 16-bit difference, 65535
// * 32767, stays within 32 bits.
int32_t Lerp(int32_t s0, int32_t s1, int32_t frac15) { return s0 + (((s1 - s0) * frac15) >> 15); }

TEST(SoundMixer, InterpolationBetweenFramesAndAcrossTheLoop) {
    const std::vector<int32_t> values = {0, 1000, 3000, -1000};
    {
        // Half speed, no loop: the last frame leans towards silence.
        TestSample t = MakeSample(values, true);
        SndKitVoice v = Voice(t, kRate / 2);
        std::vector<int32_t> expected;
        // Half steps over 0, 1000, 3000, -1000 give 0, 500, 1000, 2000, 3000, 1000, -1000 and
        // -500. The last leans towards a 0 that is not in the data, so the mixer must not read the
        // frame past the end.
        for (int32_t s : {0, Lerp(0, 1000, 16384), 1000, Lerp(1000, 3000, 16384), 3000, Lerp(3000, -1000, 16384), -1000,
                          Lerp(-1000, 0, 16384)})
            expected.push_back(Scaled(s, 32767));
        expected.push_back(0);
        EXPECT_EQ(MixMono(v, 9, true), expected);
        EXPECT_FALSE(v.playing);
    }
    {
        // A forward loop over frames 1-3: the neighbour of frame 3 is frame 1.
        TestSample t = MakeSample(values, true, 1, 4);
        SndKitVoice v = Voice(t, kRate / 2);
        std::vector<int32_t> got = MixMono(v, 8, true);
        // Output 7 is at position 3.5. Its neighbours are frame 3 with -1000 and frame 1 with
        // 1000, so the halfway value is 0; reading on past the loop end would leave the data.
        EXPECT_EQ(got[7], Scaled(Lerp(-1000, 1000, 16384), 32767));
        EXPECT_EQ(got[6], Scaled(-1000, 32767));
    }
    {
        // Eight-bit data is scaled before the interpolation.
        TestSample t = MakeSample({10, -10}, false);
        // kRate / 4 is cut to 5512, so the fraction is just under a quarter, 8191 and not 8192.
        // Lerp rounds down and gives 1280 for both.
        SndKitVoice v = Voice(t, kRate / 4);
        std::vector<int32_t> got = MixMono(v, 2, true);
        EXPECT_EQ(got[1], Scaled(Lerp(2560, -2560, 8192), 32767));
    }
}

TEST(SoundMixer, SumsPastTheKneeBendBelowFullScale) {
    // Below the knee a sum passes unchanged, in both output forms.
    const int32_t plain[] = {-kLimitKnee, -256, 0, 255, 256, kLimitKnee};
    int16_t out16[6];
    ConvertMix(plain, out16, 6, MixFormat{kRate, 1, true, false});
    EXPECT_EQ(std::vector<int16_t>(out16, out16 + 6),
              (std::vector<int16_t>{-kLimitKnee, -256, 0, 255, 256, kLimitKnee}));
    uint8_t out8[6];
    // Three stereo frames are the same six values. Eight-bit output is unsigned around 128 and
    // drops the low 8 bits, so 0 and 255 both give 128, 256 gives 129 and -256 gives 127. The knee
    // lies 96 steps from the middle, at 32 and 224.
    ConvertMix(plain, out8, 3, MixFormat{kRate, 2, false, false});
    EXPECT_EQ(std::vector<uint8_t>(out8, out8 + 6), (std::vector<uint8_t>{32, 127, 128, 128, 129, 224}));

    // Above it the curve rises with the sum, the same on both sides, and stays
    // below the ceiling however many voices add up.
    int32_t previous = SoftLimit(kLimitKnee);
    // Runs up to 64 full-scale voices added together. Stepping by 97 keeps it to some twenty
    // thousand sums.
    for (int32_t sum = kLimitKnee + 1; sum <= 64 * 32768; sum += 97) {
        const int32_t bent = SoftLimit(sum);
        // Equal neighbours are allowed: the curve has fewer whole values left above the knee than
        // the loop has steps, so some must repeat. It may not fall, as that would fold loud peaks
        // over.
        ASSERT_GE(bent, previous) << sum;
        ASSERT_LT(bent, kLimitCeiling) << sum;
        ASSERT_EQ(SoftLimit(-sum), -bent) << sum;
        previous = bent;
    }
    EXPECT_GT(SoftLimit(32767), 28000) << "a full-scale sum keeps most of its level";

    const int32_t loud[] = {-40000, -32768, 32767, 40000, 2000000, -2000000};
    ConvertMix(loud, out16, 6, MixFormat{kRate, 1, true, false});
    // Even sums of two million stay clear of both ends of the 16-bit range, and below of 0 and
    // 255, so the conversion neither wraps round nor flattens against the limit.
    for (int16_t v : out16) EXPECT_TRUE(v > -32767 && v < 32767) << v;
    ConvertMix(loud, out8, 6, MixFormat{kRate, 1, false, false});
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(out8[i] > 0 && out8[i] < 255) << int(out8[i]);
}

} // namespace
