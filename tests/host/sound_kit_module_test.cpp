// The kit's readers of the game's forms: "AS  " samples with their data
// conversion, "AI  " instrument banks and "AM  " modules, whole and damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "tests/support/music_fixtures.h"
#include "tests/support/sound_kit_fixture.h"

namespace {

// Offsets in a sample form as BuildAsSample writes it.
constexpr size_t kFormSize = 4, kSampleVolume = 58, kSampleFormat = 60, kSampleFlags2 = 62, kSampleLength = 64,
                 kLoopStart = 68, kLoopEnd = 72;

class SoundKitModuleTest : public SoundKitFixture {};

// The stream ends with this call and callers pass temporary bytes, so the sample must own its data
// by the time it returns. Null means the form was refused; anything else is freed with
// SndKitFreeSample.
SndKitSample* Load(const Bytes& bytes) {
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return SndKitLoadSample(&stream, kSndStreamMemory);
}

// Only the result code comes back. The module itself lands in the shared kit, and after kSndOk it
// has to be freed before the next load.
int32_t LoadModule(const Bytes& bytes) {
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return SndKitLoadModule(&stream, kSndStreamMemory);
}

// The count is in bytes, not items, so callers double it for 16-bit data.
std::vector<uint8_t> DataBytes(const SndKitSample* s, size_t count) {
    const auto* d = static_cast<const uint8_t*>(s->data);
    return std::vector<uint8_t>(d, d + count);
}

// A plain sample of raw stored bytes, with its format flags patched in afterwards.
Bytes RawSample(const std::vector<int16_t>& values, bool bits16, uint16_t extra_format) {
    AsSampleSource s;
    s.values = values;
    s.bits16 = bits16;
    Bytes b = BuildAsSample(s);
    // The builder is not told about the coding, so it stores the values untouched and only the
    // flags claim they are coded. The expected output can then be worked out by hand. The OR keeps
    // the flags already there, the 16-bit one among them.
    PutU16(b, kSampleFormat, static_cast<uint16_t>(b[kSampleFormat] | extra_format));
    return b;
}

TEST_F(SoundKitModuleTest, SampleDataConversions) {
    // Delta data is a running sum: 10, -10, 5 becomes 10, 0, 5. In 16-bit data it runs over the
    // single bytes, so 01 02 03 04 gives 1, 3, 6, 10, unless the word flag makes it run over whole
    // items: 0x0101, 0x0202. Unsigned data has its top bit flipped, so -128 (0x80) becomes 0. Two
    // channels are separated before the sum runs, and the sum does not restart at the second one:
    // 1, 10, 1, 10 becomes 1, 1, 10, 10 and then 1, 2, 12, 22.
    struct Case {
        const char* what;
        std::vector<int16_t> stored;
        bool bits16;
        uint16_t format;
        std::vector<uint8_t> bytes; // the data as the mixer gets it
    } cases[] = {
        {"8-bit delta", {10, -10, 5}, false, kSampleDelta, {10, 0, 5}},
        {"16-bit delta byte by byte", {0x0201, 0x0403}, true, kSampleDelta, {1, 3, 6, 10}},
        {"16-bit delta in words", {0x0101, 0x0101}, true, kSampleDelta | kSampleWordDelta, {1, 1, 2, 2}},
        {"unsigned 8-bit", {-128, 0, 127}, false, kSampleUnsigned, {0, 0x80, 0xFF}},
        {"unsigned 16-bit", {-0x8000}, true, kSampleUnsigned, {0, 0}},
        {"two channels", {1, 2, 3, 4, 5, 6}, false, kSampleStereo, {1, 3, 5, 2, 4, 6}},
        {"two channels, delta after", {1, 10, 1, 10}, false, kSampleStereo | kSampleDelta, {1, 2, 12, 22}},
    };
    for (const Case& c : cases) {
        SndKitSample* s = Load(RawSample(c.stored, c.bits16, c.format));
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(DataBytes(s, c.bytes.size()), c.bytes) << c.what;
        // Once the data is decoded the flags must no longer call it coded; the converted mark
        // records that it has been done.
        EXPECT_EQ(s->format & (kSampleDelta | kSampleUnsigned), 0) << c.what;
        EXPECT_EQ(s->flags2 & kSampleConverted, kSampleConverted) << c.what;
        // 31 spare items of silence follow, so interpolation past the end reads zeros.
        size_t g = c.bits16 ? 2 : 1;
        // The length counts items, so two 16-bit items take bytes 0 to 3 and their silence bytes 4
        // to 65.
        std::vector<uint8_t> tail = DataBytes(s, (s->length + 31) * g);
        tail.erase(tail.begin(), tail.begin() + s->length * g);
        EXPECT_EQ(tail, std::vector<uint8_t>(31 * g, 0)) << c.what;
        SndKitFreeSample(s);
    }
}

TEST_F(SoundKitModuleTest, SampleRecordFieldsAreSettled) {
    AsSampleSource src = Level(100, 300, true);
    src.loop_start = 100;
    src.loop_end = 100;
    src.pan = -300;
    src.relative_note = 5;
    src.extension = Bytes(158, 0x5A);
    Bytes b = BuildAsSample(src);
    SndKitSample* s = Load(b);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format & (kSampleLooped | kSamplePingPong), 0) << "a loop of nothing is no loop";
    EXPECT_EQ(memcmp(s->tag, "SAMP", 4), 0);
    EXPECT_EQ(s->record_size, 64u);
    EXPECT_EQ(s->rate, 22050u);
    // The parameters are raw bytes, and the note offset is signed, hence the cast.
    EXPECT_EQ(static_cast<int8_t>(s->params[2]), 5);
    ASSERT_NE(s->extension, nullptr);
    // The last of the 158 bytes is checked, so an extension that was cut short would show.
    EXPECT_EQ(static_cast<uint8_t*>(s->extension)[157], 0x5A);
    EXPECT_EQ(static_cast<int16_t*>(s->data)[299], 100) << "the data follows the extension";
    SndKitFreeSample(s);

    // A default volume past the scale and a loop end past the data are cut back.
    b = BuildAsSample(Level(7, 50, true));
    // 0x9000 lies above the top of the scale, 0x7FFF, and the loop end of 80 below lies past the
    // 50 items stored. Both are mended while the sample still loads, unlike the damage that gets a
    // sample refused.
    PutU16(b, kSampleVolume, 0x9000);
    PutU32(b, kLoopEnd, 80);
    s = Load(b);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->default_volume, 0x7FFF);
    EXPECT_EQ(s->loop_end, 50u);
    SndKitFreeSample(s);

    // The one-second buffer: looped over the length its rate field gives.
    b = BuildAsSample(Level(3, 400, false));
    b[kSampleFlags2] = kSampleBuffer;
    // 400 is also the number of items stored, so the length taken from this field stays inside the
    // data.
    PutU32(b, 76, 400);
    s = Load(b);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format & kSampleLooped, kSampleLooped);
    EXPECT_EQ(s->length, 400u);
    EXPECT_EQ(s->loop_end, 400u);
    SndKitFreeSample(s);
}

TEST_F(SoundKitModuleTest, WrittenSamplesReadBackInEveryStorage) {
    std::vector<int16_t> wave16, wave8;
    for (int i = 0; i < 101; ++i) {
        // The steps are large and wrap round, so the difference between neighbours can overflow an
        // item: from i = 8 to 9 the value falls from 30584 to -27033. Delta coding has to survive
        // that by wrapping the same way in both directions.
        wave16.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
        wave8.push_back(static_cast<int16_t>((i * 37) % 256 - 128));
    }
    for (int bits16 = 0; bits16 < 2; ++bits16)
        for (int stereo = 0; stereo < 2; ++stereo)
            for (int coding = 0; coding < 4; ++coding) {
                AsSampleSource src;
                src.values = bits16 ? wave16 : wave8;
                src.bits16 = bits16;
                src.stereo = stereo;
                // The four codings are 0 plain, 1 delta by bytes, 2 unsigned, and 3 unsigned with
                // delta by words.
                src.delta = coding & 1;
                src.word_delta = coding == 3;
                src.unsigned_data = coding & 2;
                Bytes form = BuildAsSample(src);
                SndKitSample* s = SndKitLoadAsSample(form.data(), static_cast<uint32_t>(form.size()));
                std::string what = std::to_string(bits16) + std::to_string(stereo) + std::to_string(coding);
                ASSERT_NE(s, nullptr) << what;
                // Interleaved values come back one channel after the other.
                size_t n = src.values.size(), half = stereo ? n / 2 : 0;
                for (size_t i = 0; i < n; ++i) {
                    // With 101 values each channel has 50, so item 1 is found at 50, item 2 at 1
                    // and item 99 at 99. Item 100 has no partner and stays where it was.
                    size_t at = !stereo || i == 2 * half ? i : (i % 2 ? half + i / 2 : i / 2);
                    int32_t got = bits16 ? static_cast<int16_t*>(s->data)[at] : static_cast<int8_t*>(s->data)[at];
                    ASSERT_EQ(got, src.values[i]) << what << " item " << i;
                }
                SndKitFreeSample(s);
            }
}

TEST_F(SoundKitModuleTest, DamagedSamplesAreRefused) {
    Bytes good = BuildAsSample(Level(5, 64, true));
    // Each case either shortens the good form or overwrites one 32-bit field in it; a zero in
    // either place leaves that step out.
    struct Case {
        const char* what;
        size_t cut; // keep this many bytes (0: all)
        size_t at;  // patch a u32 here (0: none)
        uint32_t value;
    } cases[] = {
        {"data cut short", good.size() - 10, 0, 0},
        {"record cut short", 40, 0, 0},
        {"only the head", 12, 0, 0},
        {"length past the data", 0, kSampleLength, 65},
        {"huge length", 0, kSampleLength, 0xFFFFFFF0u},
        {"loop start after its end", 0, kLoopStart, 40},
        {"chunk larger than its form", 0, 16, 0x100000},
        {"form size below its type", 0, kFormSize, 2},
        {"record size past the chunk", 0, 20, 0x10000},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        if (c.cut) b.resize(c.cut);
        if (c.at) PutU32(b, c.at, c.value);
        // A start of 40 and an end of 20 both lie within the 64 items, so only their order can be
        // the reason for refusal.
        if (c.at == kLoopStart) PutU32(b, kLoopEnd, 20);
        EXPECT_EQ(Load(b), nullptr) << c.what;
        // The stream reader and the memory reader must agree on what they refuse.
        EXPECT_EQ(SndKitLoadAsSample(b.data(), static_cast<uint32_t>(b.size())), nullptr) << c.what;
    }
    // A chunk of another kind before the sample is skipped with its pad byte.
    Bytes odd = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'S', ' ', ' ', 'n', 'o', 't', 'e', 3, 0, 0, 0, 1, 2, 3, 0};
    // The first 12 bytes of the good form are its own head and type, which the new form already
    // has.
    odd.insert(odd.end(), good.begin() + 12, good.end());
    // A form's size leaves out the 8 bytes of its tag and of the size itself.
    PutU32(odd, kFormSize, static_cast<uint32_t>(odd.size() - 8));
    SndKitSample* s = Load(odd);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 64u);
    SndKitFreeSample(s);
    // A sample of no items loads and is never played.
    s = Load(BuildAsSample(AsSampleSource{}));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(SndKitSampleIsPlayable(s));
    // Even a sample that cannot be played was allocated and has to be freed.
    EXPECT_EQ(SndKitFreeSample(s), kSndOk);
}

TEST_F(SoundKitModuleTest, WaveFilesBecomeSamples) {
    Bytes as;
    std::string error;
    ASSERT_TRUE(EncodeAsSampleFromWave(BuildWaveSample({-5, 6, -7, 8}, 11025, 2, 8), &as, &error)) << error;
    SndKitSample* s = SndKitLoadAsSample(as.data(), static_cast<uint32_t>(as.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rate, 11025u);
    // The mask covers both flags, so this asks for two channels and also for the 16-bit flag to be
    // clear.
    EXPECT_EQ(s->format & (kSample16Bit | kSampleStereo), kSampleStereo);
    // The first channel comes whole and then the second: -5 and -7 as the signed bytes 0xFB and
    // 0xF9, followed by 6 and 8.
    EXPECT_EQ(DataBytes(s, 4), (std::vector<uint8_t>{0xFB, 0xF9, 6, 8}));
    SndKitFreeSample(s);
    EXPECT_FALSE(EncodeAsSampleFromWave(Bytes{'R', 'I', 'F', 'F'}, &as, &error));
    EXPECT_EQ(error, "not a WAVE file");
}

// --- Instrument banks and modules ---------------------------------------------------------------

ModuleSource FullModule() {
    // Several tests patch this module by chunk position: with two patterns and one bank the bank
    // is chunk 4. Adding a pattern moves it, and those tests then have to follow.
    ModuleSource m;
    m.name = "Castle theme";
    m.mode_flags = 3;
    m.channels = 3;
    m.speed = 4;
    m.tempo = 140;
    m.period_low = 100;
    m.period_high = 20000;
    m.volume = 90;
    m.pan = {0, 128, 255};
    m.orders = {1, 0, 1};
    PatternSource p0, p1;
    p0.number = 0;
    p0.rows = 2;
    p0.cells = {{Cell(0, 49, 0, 64)}, {Cell(2, 97)}};
    p1.number = 1;
    p1.rows = 16;
    p1.cells = {{Cell(1, 37, 130, -1, 0xF, 3)}};
    m.patterns = {p0, p1};
    InstrumentSource a = OneSampleInstrument(SineCycle(), 0);
    // Number 130 is 1 << 7 | 2, that is bank 1, program 2.
    InstrumentSource b = OneSampleInstrument(Level(9, 20, false), 130);
    b.samples.push_back(Level(-9, 30, false));
    // Slot 36 points to the sample just added, index 1. The load test finds it again in the
    // instrument's parameter bytes.
    b.note_slots[36] = 1;
    b.envelope = {{0, 64}, {10, 0}};
    b.fade_out = 512;
    m.instruments = {a, b};
    return m;
}

TEST_F(SoundKitModuleTest, AModuleLoadsWhole) {
    ModuleSource src = FullModule();
    ASSERT_EQ(LoadModule(ModuleBytes(src)), kSndOk);
    const SndKitModule& m = Kit().module;
    EXPECT_STREQ(m.name, "Castle theme");
    EXPECT_EQ(m.mode_flags, 3);
    EXPECT_EQ(m.channels, 3);
    EXPECT_EQ(m.speed, 4);
    EXPECT_EQ(m.tempo, 140);
    EXPECT_EQ(m.period_low, 100);
    EXPECT_EQ(m.period_high, 20000);
    EXPECT_EQ(m.volume, 90);
    // Only three pan values are given; the fourth channel's entry has to stay zero.
    EXPECT_EQ(std::vector<uint8_t>(m.pan, m.pan + 4), (std::vector<uint8_t>{0, 128, 255, 0}));
    // This is the index of the last order and not their number, so three orders give 2.
    EXPECT_EQ(m.last_order, 2);
    EXPECT_EQ(std::vector<uint8_t>(m.orders, m.orders + 3), src.orders);
    for (const PatternSource& p : src.patterns) {
        // Patterns stay in their packed form in memory, so the stored bytes are compared with a
        // fresh encoding of the source.
        Bytes data = EncodePattern(p);
        ASSERT_EQ(m.patterns[p.number].size, data.size());
        EXPECT_EQ(memcmp(m.patterns[p.number].data, data.data(), data.size()), 0);
    }
    int32_t music;
    SndKitGetVolumes(&music, nullptr, nullptr, nullptr);
    // Loading also makes the module's own volume the kit's music volume.
    EXPECT_EQ(music, 90);

    const SndKitInstrument* a = m.instruments[0];
    const SndKitInstrument* b = m.instruments[130];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(memcmp(b->tag, "INST", 4), 0);
    EXPECT_EQ(b->record_size, 322u);
    EXPECT_EQ(b->bank, 1);
    EXPECT_EQ(b->program, 2);
    EXPECT_EQ(a->sample_count, 1);
    EXPECT_EQ(b->sample_count, 2);
    EXPECT_EQ(b->params[36], 1);
    // The fade-out is stored low byte first, so 512 is a 0 followed by a 2.
    EXPECT_EQ(b->params[150] | b->params[151] << 8, 512);
    EXPECT_EQ(b->samples[1].length, 30u);
    EXPECT_EQ(static_cast<int16_t*>(b->samples[1].data)[29], -9);
    EXPECT_TRUE(SndKitSampleIsPlayable(&a->samples[0]));
    EXPECT_EQ(SndKitFreeModule(), kSndOk);
}

TEST_F(SoundKitModuleTest, DamagedModules) {
    const Bytes good = ModuleBytes(FullModule());
    Chunks parts = Split(good);
    ASSERT_EQ(parts.list.size(), 5u) << "INIT, ORDR, two PATT, the bank";
    // Positions inside the chunks (after the 8-byte chunk head).
    const size_t kInitChannels = 8 + 65, kOrderCount = 8, kPatternSize = 8 + 1;
    // The results fall into groups: a wrong outer form or a cut file is an unsupported format, a
    // whole form with a bad size or count inside is a damaged file, and too many channels has a
    // code of its own.
    struct Case {
        const char* what;
        int chunk;     // -1: the whole file
        size_t at;     // byte to patch, or the length to keep when cut
        uint32_t value;
        bool cut;
        int32_t result;
    } cases[] = {
        {"another form type", -1, 8, 'X', false, kSndUnsupportedFormat},
        {"the file cut inside a chunk", -1, good.size() / 2, 0, true, kSndUnsupportedFormat},
        {"the file cut after a chunk head", -1, 12 + 8, 0, true, kSndUnsupportedFormat},
        {"a form size past the data", -1, 4, 0x7FFFFFFF, false, kSndUnsupportedFormat},
        {"more channels than voices", 0, kInitChannels, 65, false, kSndOutOfChannels},
        {"an order list longer than its chunk", 1, kOrderCount, 200, false, kSndFileDamaged},
        {"pattern data longer than its chunk", 2, kPatternSize, 5000, false, kSndFileDamaged},
        {"a chunk longer than its form", 2, 4, 0x100000, false, kSndFileDamaged},
    };
    for (const Case& c : cases) {
        Bytes b;
        if (c.chunk < 0) {
            b = good;
            if (c.cut) b.resize(c.at);
            else if (c.at == 8) b[8] = static_cast<uint8_t>(c.value);
            else PutU32(b, c.at, c.value);
        } else {
            Chunks d = parts;
            // Chunk sizes and pattern sizes are 32 bits wide, while the channel and order counts
            // are patched as single bytes.
            if (c.at == 4 || c.at == kPatternSize) PutU32(d.list[c.chunk], c.at, c.value);
            else d.list[c.chunk][c.at] = static_cast<uint8_t>(c.value);
            b = d.Build();
        }
        int32_t r = LoadModule(b);
        EXPECT_EQ(r, c.result) << c.what;
        // Should a damaged module load after all, it is freed here so that the next case does not
        // start with one in place.
        if (r == kSndOk) SndKitFreeModule();
    }
    // 60 channels fit the form but leave no room for the 8 sample voices.
    ModuleSource wide = FullModule();
    // 60 channels and 8 sample voices make 68, more than the 64 voices there are.
    wide.channels = 60;
    EXPECT_EQ(LoadModule(ModuleBytes(wide)), kSndOutOfChannels);
}

TEST_F(SoundKitModuleTest, OddChunksAndDamagedBanksDoNotStopAModule) {
    const Bytes good = ModuleBytes(FullModule());
    Chunks parts = Split(good);
    // An odd-sized chunk of an unknown kind first: its data and pad byte are skipped.
    Chunks odd = parts;
    // The size field says 3, low byte first, without the pad byte. A reader that went on straight
    // after the three data bytes would take every following chunk head one byte too early.
    odd.list.insert(odd.list.begin(), Bytes{'N', 'O', 'T', 'E', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    ASSERT_EQ(LoadModule(odd.Build()), kSndOk);
    EXPECT_EQ(Kit().module.channels, 3);
    SndKitFreeModule();

    // The bank chunk: "RIFF" head, "AI  ", then "INST", its size, S, bank, program.
    const size_t kBank = 24, kProgram = 25, kCount = 26 + 318;
    // Damage inside a bank costs at most the instrument, never the load. A program has seven bits,
    // so 200 is out of range; 0x40 in the high byte of the sample count asks for at least 16384
    // samples. A bad note slot is mild enough that the instrument is kept.
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        bool first_instrument;
    } cases[] = {
        {"bank past the table", kBank, 2, false},
        {"program past the bank", kProgram, 200, false},
        {"more samples than the chunk can hold", kCount + 1, 0x40, false},
        {"a sample slot past the samples", 26 + 10, 9, true},
    };
    for (const Case& c : cases) {
        Chunks d = parts;
        d.list[4][c.at] = c.value;
        ASSERT_EQ(LoadModule(d.Build()), kSndOk) << c.what;
        EXPECT_EQ(Kit().module.instruments[0] != nullptr, c.first_instrument) << c.what;
        // The pattern must be there at its full size whatever became of the bank.
        EXPECT_EQ(Kit().module.patterns[1].size, EncodePattern(FullModule().patterns[1]).size()) << c.what;
        SndKitFreeModule();
    }
    // A bank in a "LIST" chunk reads the same.
    Chunks list = parts;
    // Only the four-letter tag is replaced; the size and the "AI  " type after it stay as they
    // were.
    memcpy(list.list[4].data(), "LIST", 4);
    ASSERT_EQ(LoadModule(list.Build()), kSndOk);
    EXPECT_NE(Kit().module.instruments[130], nullptr);
    SndKitFreeModule();
}

TEST_F(SoundKitModuleTest, InstrumentBanksOnTheirOwn) {
    Bytes bank = BuildAiBank({OneSampleInstrument(SineCycle(), 3)});
    SndKitModule& m = Kit().module;
    // No module is loaded here, so the record is cleared by hand: the readers need to find empty
    // instrument places, and the checks for null below count on them.
    memset(&m, 0, sizeof m);
    Kit().module_loaded = true; // so that the shut-down frees what the readers build
    MemoryStream stream;
    EXPECT_EQ(ReadInstrumentBank(&m, -1, nullptr, kSndStreamMemory), kSndBadParameter);
    Bytes wave = BuildWaveSample({1, 2}, 22050, 1, 16);
    SndKitInitMemoryStream(&stream, wave.data(), static_cast<uint32_t>(wave.size()));
    // This is a sound RIFF file, but of another type than a bank.
    EXPECT_EQ(ReadInstrumentBank(&m, -1, &stream, kSndStreamMemory), kSndUnsupportedFormat);

    // A number given puts the instrument there: bit 7 the bank, bits 0-6 the program.
    SndKitInitMemoryStream(&stream, bank.data(), static_cast<uint32_t>(bank.size()));
    // 0x85 is 1 << 7 | 5, so bank 1 and program 5 replace the number 3 stored in the bank itself.
    ASSERT_EQ(ReadInstrumentBank(&m, 0x85, &stream, kSndStreamMemory), kSndOk);
    ASSERT_NE(m.instruments[0x85], nullptr);
    EXPECT_EQ(m.instruments[3], nullptr);
    EXPECT_EQ(m.instruments[0x85]->bank, 1);
    EXPECT_EQ(m.instruments[0x85]->program, 5);

    // A sample stored past the instrument's count grows it.
    Bytes sample = BuildAsSample(Level(4, 10, false));
    SndKitInitMemoryStream(&stream, sample.data(), static_cast<uint32_t>(sample.size()));
    // The instrument has one sample, at index 0. Storing at index 3 raises the count to 4 and
    // leaves indexes 1 and 2 as empty samples of length 0. The pointer returned leads into the
    // instrument's own array, so it is not freed separately.
    SndKitSample* slot = StoreInstrumentSample(&m, 0x85, 3, &stream, kSndStreamMemory);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(m.instruments[0x85]->sample_count, 4);
    EXPECT_EQ(slot, &m.instruments[0x85]->samples[3]);
    EXPECT_EQ(slot->length, 10u);
    EXPECT_EQ(m.instruments[0x85]->samples[1].length, 0u);
    // The stream was read to its end by the call before, so it is set up again; otherwise the null
    // result could come from having no data.
    SndKitInitMemoryStream(&stream, sample.data(), static_cast<uint32_t>(sample.size()));
    EXPECT_EQ(StoreInstrumentSample(&m, 7, 0, &stream, kSndStreamMemory), nullptr) << "no such instrument";
}

} // namespace
