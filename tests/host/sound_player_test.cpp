// The module player through the kit: modules written by our tools are
// loaded, started and mixed without a device, and the output is measured:
// pitch by zero crossings, row timing against speed and tempo, volumes,
// envelopes, effects and the order sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "tests/support/music_fixtures.h"
#include "tests/support/sound_kit_fixture.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kTick = 441; // frames of a tick at tempo 125

class SoundPlayerTest : public SoundKitFixture {
public:
    void SetUp() override {
        SoundKitFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(SndKitDetectDriver(kSndDriverAuto), kSndOk);
        ASSERT_EQ(SndKitOpenOutput(0, kRate, kSndStereo | kSndSixteenBit, 40), kSndOk);
    }
    void Play(const Bytes& module) {
        MemoryStream stream;
        SndKitInitMemoryStream(&stream, module.data(), static_cast<uint32_t>(module.size()));
        ASSERT_EQ(SndKitLoadModule(&stream, kSndStreamMemory), kSndOk);
        ASSERT_EQ(SndKitStartMusic(), kSndOk);
    }
    void Play(const ModuleSource& m) { Play(ModuleBytes(m)); }
    // Interleaved 16-bit stereo frames.
    std::vector<int16_t> Render(uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        EXPECT_EQ(SndKitRender(out.data(), frames), kSndOk);
        return out;
    }
};

SndKitSample* LoadWaveBytes(const Bytes& wave) {
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, wave.data(), static_cast<uint32_t>(wave.size()));
    return SndKitLoadSample(&stream, kSndStreamMemory);
}

std::vector<int16_t> Side(const std::vector<int16_t>& frames, int side) {
    std::vector<int16_t> out;
    for (size_t i = side; i < frames.size(); i += 2) out.push_back(frames[i]);
    return out;
}

// Upward zero crossings in [from, to): the cycles of a steady tone.
int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += s[i - 1] < 0 && s[i] >= 0;
    return n;
}

// Frames where the signal starts after silence.
std::vector<size_t> Onsets(const std::vector<int16_t>& s) {
    std::vector<size_t> at;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0 && (i == 0 || s[i - 1] == 0)) at.push_back(i);
    return at;
}

TEST_F(SoundPlayerTest, NotePitchFollowsTheNoteAndTheSample) {
    struct Case {
        uint8_t note;
        int8_t relative;
        double hz;
    } cases[] = {
        {49, 0, 441}, {61, 0, 882}, {37, 0, 220.5}, {56, 0, 441 * 6848 / std::round(6848 * std::exp2(-7 / 12.0))},
        {49, 12, 882}, {25, 24, 441},
    };
    for (const Case& c : cases) {
        AsSampleSource tone = SineCycle();
        tone.relative_note = c.relative;
        Play(OnePatternModule({{Cell(0, c.note, 0)}}, 64, {OneSampleInstrument(tone)}));
        std::vector<int16_t> left = Side(Render(kRate + kTick), 0);
        // One second after the first tick.
        EXPECT_NEAR(Crossings(left, kTick, kTick + kRate), c.hz, 1.5) << int{c.note} << " " << int{c.relative};
        SndKitFreeModule();
    }
}

TEST_F(SoundPlayerTest, RowsLastSpeedTicksOfTheTempo) {
    struct Case {
        int16_t effect; // at row 0, or -1
        uint8_t param;
        uint8_t speed, tempo;
        uint32_t row_frames;
    } cases[] = {
        {-1, 0, 6, 125, 6 * 441},   {-1, 0, 3, 125, 3 * 441}, {-1, 0, 6, 150, 6 * 367},
        {-1, 0, 2, 255, 2 * 216},   {0xF, 2, 6, 125, 2 * 441}, {0xF, 150, 4, 125, 4 * 367},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<NoteEntry>> rows;
        for (int r = 0; r < 6; ++r) rows.push_back({Cell(0, 49, 0)});
        rows[0][0].effect = c.effect;
        rows[0][0].param = c.param;
        ModuleSource m = OnePatternModule(rows, 64, {OneSampleInstrument(Level(10000, 60, false))});
        m.speed = c.speed;
        m.tempo = c.tempo;
        Play(m);
        std::vector<size_t> onsets = Onsets(Side(Render(6 * c.row_frames), 0));
        ASSERT_EQ(onsets.size(), 6u) << int{c.speed} << "/" << int{c.tempo};
        for (size_t r = 0; r < 6; ++r) EXPECT_EQ(onsets[r], r * c.row_frames) << "row " << r;
        SndKitFreeModule();
    }
}

TEST_F(SoundPlayerTest, ChannelVolumeAndPan) {
    ModuleSource m = OnePatternModule({{Cell(0, 49, 0, 32), Cell(1, 49, 0)}}, 64,
                                      {OneSampleInstrument(Level(16000, 100, true))}, 2);
    m.pan = {0, 255};
    Play(m);
    std::vector<int16_t> out = Render(kTick);
    EXPECT_EQ(out[200], 7999) << "left: channel 0 at half volume";
    EXPECT_EQ(out[201], 15999) << "right: channel 1 at full volume";

    // The music volume scales them all; a pan effect moves a channel.
    SndKitFreeModule();
    m = OnePatternModule({{Cell(0, 49, 0, -1, 0x8, 128)}}, 64, {OneSampleInstrument(Level(16000, 100, true))});
    m.volume = 64;
    Play(m);
    out = Render(kTick);
    EXPECT_NEAR(out[200], 16000 * 64 / 127 / 2, 2);
    EXPECT_NEAR(out[201], 16000 * 64 / 127 / 2, 2);
}

// The loudest mix the game makes honestly: four channels of music at full
// scale and every sample voice busy with a full-scale sound at full volume,
// started two at a time at the centre as the films start their cues; the sum
// is several times full scale, yet no output sample reaches it. A voice that
// stays below the knee comes out unbent.
TEST_F(SoundPlayerTest, TheLoudestHonestMixNeverReachesFullScale) {
    std::vector<std::vector<NoteEntry>> row(1);
    for (uint8_t c = 0; c < 4; ++c) row[0].push_back(Cell(c, 49, 0));
    ModuleSource m = OnePatternModule(row, 64, {OneSampleInstrument(SineCycle(50, 32767))}, 4);
    m.volume = 127;
    Play(m);
    ASSERT_EQ(SndKitSetMusicVolume(64, 0), kSndOk);
    ASSERT_EQ(SndKitSetSampleVolume(127, 0), kSndOk);
    std::vector<int16_t> square;
    for (int i = 0; i < 1500; ++i) square.push_back((i / 25) % 2 ? -32768 : 32767);
    SndKitSample* sound = LoadWaveBytes(BuildWaveSample(square, kRate, 1, 16));
    ASSERT_NE(sound, nullptr);
    for (int voice = 0; voice < 8; ++voice)
        ASSERT_NE(SndKitPlaySample(0, sound, 0, -1, 32767, voice < 4 ? 16383 : voice % 2 ? 0 : 32767, 0), nullptr);
    const std::vector<int16_t> out = Render(1500);
    int full_scale = 0, peak = 0;
    for (int16_t v : out) {
        full_scale += v == 32767 || v == -32768;
        peak = std::max(peak, std::abs(int{v}));
    }
    EXPECT_EQ(full_scale, 0);
    EXPECT_GT(peak, 31000) << "the mix was loud";
    SndKitFreeModule();

    SndKitSample* quiet = LoadWaveBytes(BuildWaveSample(std::vector<int16_t>(400, 20000), kRate, 1, 16));
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(SndKitPlaySample(0, quiet, 0, -1, 32767, 0, 0), nullptr);
    const std::vector<int16_t> alone = Render(300);
    EXPECT_EQ(alone[200], (20000 * 32767) >> 15) << "left, unbent";
    EXPECT_EQ(alone[201], 0);
    SndKitFreeSample(quiet);
    SndKitFreeSample(sound);
}

// The level of each tick of a steady sample, as a fraction of full volume.
std::vector<double> TickLevels(const std::vector<int16_t>& left, int ticks, double full) {
    std::vector<double> levels;
    for (int t = 0; t < ticks; ++t) levels.push_back(left[t * kTick + 10] / full);
    return levels;
}

TEST_F(SoundPlayerTest, EnvelopesSustainUntilTheKeyIsOff) {
    InstrumentSource inst = OneSampleInstrument(Level(16000, 100, true));
    inst.envelope = {{0, 64}, {4, 32}, {8, 0}};
    inst.sustain = 1;
    // Key off at row 2 (tick 12).
    Play(OnePatternModule({{Cell(0, 49, 0)}, {}, {Cell(0, 97)}}, 64, {inst}));
    std::vector<double> got = TickLevels(Side(Render(20 * kTick), 0), 20, 7999.5);
    std::vector<double> want = {1,   0.875, 0.75, 0.625, 0.5,  0.5,  0.5, 0.5, 0.5, 0.5,
                                0.5, 0.5,   0.5,  0.375, 0.25, 0.125, 0,   0,   0,   0};
    for (int t = 0; t < 20; ++t) EXPECT_NEAR(got[t], want[t], 0.002) << "tick " << t;

    // Without an envelope the key off cuts the note at once; with a fade-out
    // the released note dies away.
    SndKitFreeModule();
    Play(OnePatternModule({{Cell(0, 49, 0)}, {Cell(0, 97)}}, 64, {OneSampleInstrument(Level(16000, 100, true))}));
    std::vector<int16_t> left = Side(Render(12 * kTick), 0);
    EXPECT_NE(left[6 * kTick - 1], 0);
    EXPECT_EQ(left[6 * kTick], 0);
    SndKitFreeModule();
    inst.fade_out = 16384;
    Play(OnePatternModule({{Cell(0, 49, 0, -1, 0xF, 1)}, {Cell(0, 97)}}, 64, {inst}));
    got = TickLevels(Side(Render(8 * kTick), 0), 8, 7999.5);
    want = {1, 0.875 * 0.75, 0.75 * 0.5, 0.625 * 0.25, 0, 0};
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(got[t], want[t], 0.002) << "released, tick " << t;
    EXPECT_FALSE(Kit().voices[0].playing);
}

TEST_F(SoundPlayerTest, SlidesMoveThePitch) {
    // A slide up by 64 units a tick for five ticks ends at period 6528.
    Play(OnePatternModule({{Cell(0, 49, 0, -1, 0x1, 16)}}, 64, {OneSampleInstrument(SineCycle())}));
    std::vector<int16_t> left = Side(Render(6 * kTick + kRate), 0);
    EXPECT_NEAR(Crossings(left, 6 * kTick, 6 * kTick + kRate), 441 * 6848.0 / 6528, 1.5);
    SndKitFreeModule();

    // A tone portamento reaches the row's note and holds it.
    Play(OnePatternModule({{Cell(0, 49, 0)}, {Cell(0, 61, -1, -1, 0x3, 0xFF)}}, 64,
                          {OneSampleInstrument(SineCycle())}));
    left = Side(Render(12 * kTick + kRate), 0);
    EXPECT_NEAR(Crossings(left, 12 * kTick, 12 * kTick + kRate), 882, 1.5);
    SndKitFreeModule();

    // With the limits flag a slide stops at the module's highest period.
    ModuleSource m = OnePatternModule({{Cell(0, 49, 0, -1, 0x2, 0xFF)}}, 64, {OneSampleInstrument(SineCycle())});
    m.mode_flags = 1;
    m.period_high = 7000;
    Play(m);
    left = Side(Render(6 * kTick + kRate), 0);
    EXPECT_NEAR(Crossings(left, 6 * kTick, 6 * kTick + kRate), 441 * 6848.0 / 7000, 1.5);
    SndKitFreeModule();

    // A vibrato lowers the pitch in the first half of its cycle and raises it in the second.
    m = OnePatternModule({{Cell(0, 49, 0, -1, 0x4, 0x2F)}}, 64, {OneSampleInstrument(SineCycle())});
    m.speed = 31;
    Play(m);
    left = Side(Render(31 * kTick), 0);
    int low = Crossings(left, 4 * kTick, 13 * kTick), high = Crossings(left, 20 * kTick, 29 * kTick);
    EXPECT_LT(low, 9 * 8.82);
    EXPECT_GT(high, 9 * 8.82);
    EXPECT_GT(high - low, 6);
}

TEST_F(SoundPlayerTest, VolumeSlides) {
    for (uint8_t flags : {0, 2}) {
        ModuleSource m = OnePatternModule({{Cell(0, 49, 0, -1, 0xA, 0x02)}}, 64,
                                          {OneSampleInstrument(Level(16000, 100, true))});
        m.mode_flags = flags;
        Play(m);
        std::vector<double> got = TickLevels(Side(Render(6 * kTick), 0), 6, 7999.5);
        double first = flags ? 62.0 / 64 : 1;
        EXPECT_NEAR(got[0], first, 0.002) << int{flags};
        EXPECT_NEAR(got[5], first - 10.0 / 64, 0.002) << int{flags};
        SndKitFreeModule();
    }
}

// Renders one tick at a time (speed 1) and notes the row each one played.
std::vector<std::pair<uint32_t, uint32_t>> Trace(SoundPlayerTest& t, int ticks) {
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    for (int i = 0; i < ticks && SndKitMusicPlaying(); ++i) {
        t.Render(kTick);
        if (SndKitMusicPlaying()) rows.emplace_back(Kit().module.order_index, Kit().module.row);
    }
    return rows;
}

ModuleSource ThreeOrders() {
    ModuleSource m = OnePatternModule({}, 4, {OneSampleInstrument(Level(100, 10, false))});
    m.speed = 1;
    m.orders = {0, 1, 2};
    PatternSource p1, p2;
    p1.number = 1;
    p1.rows = 3;
    p2.number = 2;
    p2.rows = 2;
    m.patterns[0].cells = {{}, {Cell(0, 0, -1, -1, 0xB, 2)}};
    p2.cells = {{Cell(0, 0, -1, -1, 0xD, 1)}};
    m.patterns.push_back(p1);
    m.patterns.push_back(p2);
    return m;
}

TEST_F(SoundPlayerTest, OrdersJumpsBreaksAndTheEnd) {
    using Rows = std::vector<std::pair<uint32_t, uint32_t>>;
    // Row 1 jumps to order 2; its row 0 breaks to the next order, past the last.
    Play(ThreeOrders());
    EXPECT_EQ(Trace(*this, 10), (Rows{{0, 0}, {0, 1}, {2, 0}}));
    EXPECT_FALSE(SndKitMusicPlaying()) << "the module stops after its last order";
    EXPECT_EQ(Kit().module.order_index, 0u) << "and waits at its start";
    SndKitFreeModule();

    Play(ThreeOrders());
    SndKitMusicControl(kSndMusicRepeat, 1);
    EXPECT_EQ(Trace(*this, 5), (Rows{{0, 0}, {0, 1}, {2, 0}, {0, 0}, {0, 1}}));
    SndKitMusicControl(kSndMusicRepeat, 0);
    SndKitFreeModule();

    // A rewind goes on with the second order after the current row.
    ModuleSource plain = ThreeOrders();
    plain.patterns[0].cells.clear();
    plain.patterns[2].cells.clear();
    Play(plain);
    Trace(*this, 2);
    SndKitRewindMusic();
    EXPECT_EQ(Trace(*this, 3), (Rows{{1, 0}, {1, 1}, {1, 2}}));
    SndKitFreeModule();
    // Before the first row has played, a rewind skips it too.
    Play(plain);
    SndKitRewindMusic();
    EXPECT_EQ(Trace(*this, 2), (Rows{{1, 0}, {1, 1}}));
    SndKitFreeModule();

    // With one order a rewind reaches the end.
    Play(OnePatternModule({}, 8, {}));
    Render(kTick);
    SndKitRewindMusic();
    Render(7 * kTick);
    EXPECT_FALSE(SndKitMusicPlaying());
}

TEST_F(SoundPlayerTest, DamagedPatternDataPlaysWhatItCan) {
    struct Case {
        const char* what;
        Bytes data;
        bool sounds;
    } cases[] = {
        {"no row count", {}, false},
        {"a row count of 0", {0, 0, 0x03, 0, 49, 0, 0}, true},
        {"a row count past 256", {0xFF, 0xFF, 0x03, 0, 49, 0, 0}, true},
        {"an entry cut short", {1, 0, 0x0F, 0, 49}, false},
        {"a channel the module lacks", {1, 0, 0x03, 9, 49, 0, 0}, false},
        {"an instrument the module lacks", {1, 0, 0x03, 0, 49, 77, 0}, false},
        {"a note past the scale", {1, 0, 0x03, 0, 120, 0, 0}, false},
        {"a slot past the samples", {1, 0, 0x03, 0, 50, 0, 0}, false},
        {"a pattern that ends early", {9, 0, 0x03, 0, 49, 0, 0}, true},
        {"unknown bits", {1, 0, 0xF3, 0, 49, 0, 0}, true},
    };
    InstrumentSource inst = OneSampleInstrument(Level(1000, 100, true));
    inst.note_slots[49] = 7; // note 50 names a slot that has no sample
    ModuleSource m = OnePatternModule({}, 1, {inst});
    m.orders = {0, 0, 3};
    Chunks parts = Split(ModuleBytes(m));
    for (const Case& c : cases) {
        Chunks d = parts;
        d.list[2] = PatternChunk(0, c.data);
        Play(d.Build());
        std::vector<int16_t> left = Side(Render(30 * 6 * kTick), 0);
        bool sounds = false;
        for (int16_t v : left) sounds |= v != 0;
        EXPECT_EQ(sounds, c.sounds) << c.what;
        SndKitFreeModule();
    }
}

} // namespace
