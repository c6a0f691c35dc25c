// w7tool music-pack: a description becomes a module or a wrapped module that
// the kit reads back as written; mistakes are reported by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "tests/support/music_fixtures.h"
#include "tests/support/work_folder.h"
#include "tests/support/run_tool.h"
#include "tests/support/sound_kit_fixture.h"
#include "tools/writer.h"

namespace {


// Each cell is written note/instrument/volume/effect. A - or an empty field is absent, so
// D-3/0//310 has no volume, and a lone . leaves the channel's cell empty. The notes ranges divide
// instrument 0's keys between its two samples.
const char kTune[] = R"(# a two-channel tune
name Little tune
channels 2
speed 4
tempo 140
volume 100
flags 1
periods 1000 20000
pan 0 64
pan 1 192
order 0 1 0
instrument 0 fadeout 256 sustain 1
envelope 0:64 4:48 20:0
sample sine 50 50 loop rate 22050 volume 20000 notes C-0 B-3
sample square 40 400 loop 0 40 relative 12 notes C-4 B-7 delta
instrument 130
sample drum.wav 8bit
pattern 0 rows 8
row 0 C-4/0/64 C#2/130
row 2 off/-/-/A02 .
row 4 -/-/-/F06
pattern 1 rows 4
row 0 D-3/0//310 off
)";

class MusicToolTest : public SoundKitFixture {
protected:
    void WriteText(const std::string& name, const std::string& text) {
        folder_.Write(name, Bytes(text.begin(), text.end()));
    }
    // The tool and ReadFileBytes are given bare file names, so the tests rely on this folder being
    // the current one for as long as the fixture lives.
    ScopedWorkFolder folder_{"music_tools"};
};

TEST_F(MusicToolTest, MusicPackWritesWhatTheKitReads) {
    WriteText("tune.txt", kTune);
    folder_.Write("drum.wav", BuildWaveSample({1000, -1000, 500, -500}, 11025, 1, 16));
    ToolRun run = RunTool({"music-pack", "tune.txt", "tune.am"});
    ASSERT_EQ(run.code, 0) << run.err;
    Bytes module;
    std::string error;
    ASSERT_TRUE(ReadFileBytes("tune.am", &module, &error));
    EXPECT_EQ(run.out, "tune.am: module \"Little tune\", 2 channels, 3 orders, 2 patterns, 2 instruments, " +
                           std::to_string(module.size()) + " bytes\n");

    // The wrapper holds the same module.
    run = RunTool({"music-pack", "tune.txt", "TUNE.W7B"});
    ASSERT_EQ(run.code, 0) << run.err;
    Bytes wrapped;
    ASSERT_TRUE(ReadFileBytes("TUNE.W7B", &wrapped, &error));
    // The suffix picks the form: .am holds the bare module, .W7B the same bytes inside the
    // wrapper, and the suffix is accepted in capitals here and in small letters below.
    EXPECT_EQ(wrapped, BuildMusicFile(module));

    MemoryStream stream;
    SndKitInitMemoryStream(&stream, module.data(), static_cast<uint32_t>(module.size()));
    ASSERT_EQ(SndKitLoadModule(&stream, kSndStreamMemory), kSndOk);
    const SndKitModule& m = Kit().module;
    EXPECT_STREQ(m.name, "Little tune");
    EXPECT_EQ(m.channels, 2);
    EXPECT_EQ(m.speed, 4);
    EXPECT_EQ(m.tempo, 140);
    EXPECT_EQ(m.volume, 100);
    EXPECT_EQ(m.mode_flags, 1);
    EXPECT_EQ(m.period_low, 1000);
    EXPECT_EQ(m.period_high, 20000);
    EXPECT_EQ(m.pan[0], 64);
    EXPECT_EQ(m.pan[1], 192);
    EXPECT_EQ(m.last_order, 2);

    // Row 0 of pattern 0: C-4 with instrument 0 at volume 64 on channel 0, C#2 of instrument 130 on channel 1.
    const Bytes row0 = {8, 0, 0x07, 0, 49, 0, 64, 0x03, 1, 26, 130, 0};
    // The size check keeps the range read below inside the pattern. Two bytes give the row count,
    // then each cell is a mask, a channel and the fields its mask names, and a 0 ends the row.
    // Notes count from 1 at C-0, so C-4 is 4 * 12 + 1 = 49 and C#2 is 2 * 12 + 2 = 26.
    ASSERT_GE(m.patterns[0].size, row0.size());
    EXPECT_EQ(Bytes(m.patterns[0].data, m.patterns[0].data + row0.size()), row0);
    // D-3 with a tone portamento and no volume; key off on channel 1.
    const Bytes p1 = {4, 0, 0x0B, 0, 39, 0, 3, 0x10, 0x01, 1, 97, 0, 0, 0, 0};
    // Mask 0x0B means note, instrument and effect, with effect 310 split into 3 and 0x10. Key off
    // is 97, one above B-7 at 96. The last four zeros each end a row, three of them empty.
    EXPECT_EQ(Bytes(m.patterns[1].data, m.patterns[1].data + m.patterns[1].size), p1);

    const SndKitInstrument* a = m.instruments[0];
    const SndKitInstrument* drum = m.instruments[130];
    // These two must stop the test, since the checks after them read through both pointers.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(a->sample_count, 2);
    // The key map counts notes from 0, one less than the pattern bytes: B-3 is 3 * 12 + 11 = 47.
    EXPECT_EQ(a->params[47], 0) << "B-3 plays the sine";
    EXPECT_EQ(a->params[48], 1) << "C-4 plays the square";
    EXPECT_EQ(a->params[96], 3) << "envelope on, with sustain";
    EXPECT_EQ(a->params[97], 3);
    EXPECT_EQ(a->params[98], 1);
    // An envelope point takes four bytes with its tick first, so point 2 yields the 20 of 20:0.
    EXPECT_EQ(a->params[102 + 4 * 2], 20);
    // The fadeout of 256 is stored low byte first, as 0 and 1.
    EXPECT_EQ(a->params[150], 0);
    EXPECT_EQ(a->params[151], 1);
    EXPECT_EQ(a->samples[0].default_volume, 20000);
    // A loop without numbers covers the whole sample, here all 50 frames.
    EXPECT_EQ(a->samples[0].loop_end, 50u);
    EXPECT_EQ(static_cast<int8_t>(a->samples[1].params[2]), 12);
    // Frame 39 is the last of the first 40-frame cycle, in the negative half of the square.
    EXPECT_EQ(static_cast<int16_t*>(a->samples[1].data)[39], -12000) << "the delta coding is undone";
    EXPECT_EQ(drum->samples[0].rate, 11025u);
    EXPECT_EQ(drum->samples[0].format & kSample16Bit, 0) << "stored in 8 bits";
    // -1000 / 256 is about -3.9, which is stored as -4 and not cut to -3.
    EXPECT_EQ(static_cast<int8_t*>(drum->samples[0].data)[1], -4);
}

TEST_F(MusicToolTest, MistakesAreReportedByLine) {
    // Blank lines count towards the line number, and the ranges in the messages follow from
    // earlier values: a loop starting at 5 in 10 frames must end from 6 to 10, and a 4-row pattern
    // has rows 0 to 3.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"channels 65\n", "line 1: '65' is not a number from 1 to 64"},
        {"tempo 20\n", "line 1: '20' is not a number from 32 to 255"},
        {"\nsample sine 10 10\n", "line 2: sample before any instrument"},
        {"instrument 0\nsample wave 1 2\n", "line 2: missing.wav: "},
        {"instrument 0\nsample sine 10\n", "line 2: sample sine needs <cycle frames> <frames>"},
        {"instrument 0\nsample sine 10 10 loop 5 5\n", "line 2: '5' is not a number from 6 to 10"},
        {"instrument 0\nenvelope 0-64\n", "line 2: '0-64' is not <tick>:<level>"},
        {"pattern 0 rows 4\nrow 4 C-4\n", "line 2: '4' is not a number from 0 to 3"},
        {"pattern 0\nrow 0 H-4\n", "line 2: 'H-4' is not a note (C-0 .. B-7 or off)"},
        {"pattern 0\nrow 0 C-4/1/2/3/4\n", "line 2: 'C-4/1/2/3/4' has more than four fields"},
        {"pattern 0\nrow 0 C-4/1/2/G00\n", "line 2: 'G00' is not an effect (three hex digits)"},
        {"channels 1\npattern 0\nrow 0 . .\n", "line 3: more cells than channels"},
        {"row 0 .\n", "line 1: row before any pattern"},
        {"tune\n", "line 1: unknown item 'tune'"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The text with "wave" in it is only a marker, swapped for a sample file that does not
        // exist. A new case containing that word would be swapped too.
        if (text.find("wave") != std::string::npos) text = "instrument 0\nsample missing.wav\n";
        WriteText("bad.txt", text);
        ToolRun run = RunTool({"music-pack", "bad.txt", "bad.w7b"});
        EXPECT_EQ(run.code, 1) << c.text;
        // A search and not a comparison, because the message for the missing file goes on after
        // the part given in the table.
        EXPECT_NE(run.err.find(std::string("w7tool music-pack: bad.txt: ") + c.error), std::string::npos)
            << c.text << " gave " << run.err;
    }
    // Leaving out the output name is a usage error with code 2, while a mistake in the description
    // gives 1.
    EXPECT_EQ(RunTool({"music-pack", "bad.txt"}).code, 2);
}

} // namespace
