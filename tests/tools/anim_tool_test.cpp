/*
 * Tests the animation tool from both ends: libraries it packs are loaded with the game's own code,
 * and pictures it shows are compared with the plain reference drawing. The fixture writes
 * pictures, samples, a palette and a description into a fresh working folder, and each of its
 * tests first packs them into Anims.w7a. Further tests feed the tool bad input and take the PCX
 * writer and reader through a round trip. The tests share the game's global tables and memory
 * pool, so they create, restore and destroy these in a set order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/sprite_reference.h"
#include "tests/support/test_frame.h"
#include "tests/support/work_folder.h"
#include "tests/support/run_tool.h"
#include "tools/writer.h"

namespace {

// A 9 x 6 picture: a transparent (0) border on the left and the top-right
// corner, every other pixel a different index, many of them above 127.
Image8 Walker(uint8_t base) {
    Image8 picture;
    picture.width = 9;
    picture.height = 6;
    // The three channels run differently, so mixed-up channels would show: entry 40 is 40, 215 and
    // 24, the last being 280 wrapped to a byte.
    for (int i = 0; i < 256; ++i) {
        picture.palette[i][0] = static_cast<uint8_t>(i);
        picture.palette[i][1] = static_cast<uint8_t>(255 - i);
        picture.palette[i][2] = static_cast<uint8_t>(i * 7);
    }
    // With base 120 the opaque pixels run from 121 to 173, with base 10 from 11 to 63, so none of
    // them is 0 by accident.
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            picture.pixels.push_back(x == 0 || (y == 0 && x > 6) ? 0 : static_cast<uint8_t>(base + y * 9 + x));
    return picture;
}

// A palette file of varied colours, 256 x (red, green, blue).
Bytes PaletteFile() {
    Bytes b;
    // The fixed seed gives the same bytes on every call, which lets a test call this again to
    // learn what game.pal holds. The unsigned arithmetic wraps by design.
    uint32_t seed = 777;
    for (int i = 0; i < 768; ++i) {
        seed = seed * 1103515245 + 12345;
        b.push_back(static_cast<uint8_t>(seed >> 16));
    }
    return b;
}

class AnimToolTest : public ::testing::Test {
protected:
    // folder_ has already made its folder the working one, so the tool and the tests can open
    // these files by plain name.
    void SetUp() override {
        folder_.Write("walk0.pcx", WritePcx8(Walker(120)));
        Image8 second = Walker(10);
        // Pixel 20 is column 2 of row 2 and held 30. No other pixel is 9, so it is the only
        // transparent one, while the 0 border of this frame counts as ordinary colour.
        second.pixels[20] = 9; // the transparent index of this frame
        folder_.Write("walk1.bmp", WriteBmp8(second));
        // The samples differ in length, so a swapped order shows when the loading test compares
        // them with these files.
        folder_.Write("blip.wav", BuildWaveSample({0, 1000, -1000, 0}, 11025, 1, 16));
        folder_.Write("bloop.wav", BuildWaveSample({5, -5}, 22050, 1, 8));
        folder_.Write("game.pal", PaletteFile());
        // The first animation has the value 3 and two frames with quite different options; the
        // second has neither value nor frames, to cover the empty case.
        const char* description =
            "# a test library\n"
            "set PELL\n"
            "anim 3\n"
            "frame walk0.pcx hot -4 -6 a 1 5 b 8 2 mask\n"
            "frame walk1.bmp transparent 9 translucent\n"
            "anim\n"
            "\n"
            "set common\n"
            "sample blip.wav\n"
            "sample bloop.wav\n";
        folder_.Write("anims.txt", Bytes(description, description + strlen(description)));
    }

    ScopedWorkFolder folder_{"anim_tool"};
};

// Packs the library, loads it as the game does, then checks records, frames, unpacked pixels, mask
// bits and samples against the input files.
TEST_F(AnimToolTest, PackedLibraryLoadsInTheGame) {
    ToolRun run = RunTool({"anim-pack", "anims.txt", "Anims.w7a"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("2 animations, 2 frames, 2 samples; size "), std::string::npos) << run.out;

    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes("Anims.w7a", &file, &error)) << error;
    CreateMemoryPool();
    uint8_t saved_sound = sound_enabled;
    sound_enabled = 1;
    AcceptAnimationLibrary(file.data(), file.size());
    // Static so that the hook below can reach it without a capture. It outlives the test, so it is
    // emptied first in case the test is repeated in one process.
    static std::vector<Bytes> samples;
    samples.clear();
    AnimSampleHooks saved = anim_sample_hooks;
    anim_sample_hooks = {[](const void* data, uint32_t size) -> SndKitSample* {
                             // Copies the bytes, so the comparison at the end does not depend on
                             // how long the loader keeps its own.
                             samples.emplace_back(static_cast<const uint8_t*>(data),
                                                  static_cast<const uint8_t*>(data) + size);
                             return nullptr;
                         },
                         nullptr};
    ResetGameResources();
    LoadAnimationSet(54, 1);
    LoadAnimationSet(22, 1);
    // The globals are put back before the checks, since a failing ASSERT leaves the test at once.
    anim_sample_hooks = saved;
    sound_enabled = saved_sound;

    ASSERT_EQ(anims_in_use, 3u);
    const AnimRecord& walk = anim_records[anim_set_first[54]];
    EXPECT_EQ(walk.value, 3);
    // An ASSERT, because frames 0 and 1 are looked up next and would not exist with a smaller
    // count.
    ASSERT_EQ(walk.frame_count, 2);
    EXPECT_EQ(anim_records[anim_set_first[54] + 1].frame_count, 0);
    const AnimFrame& f0 = frame_table[walk.frames[0]];
    const AnimFrame& f1 = frame_table[walk.frames[1]];
    EXPECT_EQ(f0.width, 9);
    EXPECT_EQ(f0.height, 6);
    EXPECT_EQ(f0.hot_x, -4);
    EXPECT_EQ(f0.hot_y, -6);
    EXPECT_EQ(f0.ref_a_y, 5);
    EXPECT_EQ(f0.ref_b_x, 8);
    ASSERT_NE(f0.mask, nullptr);
    EXPECT_EQ(f1.mask, nullptr);
    EXPECT_EQ(SpriteImageHeader(f0.image) & kSpriteTranslucentFlag, 0u);
    EXPECT_NE(SpriteImageHeader(f1.image) & kSpriteTranslucentFlag, 0u);

    // The images unpack to the pictures, their transparent pixels as 0; the
    // mask has a bit for each other pixel.
    Image8 pictures[2] = {Walker(120), Walker(10)};
    // Repeats the change SetUp made to the second picture; the two must stay in step.
    pictures[1].pixels[20] = 9;
    int transparent[2] = {0, 9};
    for (int i = 0; i < 2; ++i) {
        Bytes unpacked(9 * 6);
        UnpackRleImage((i ? f1 : f0).image, unpacked.data());
        for (size_t p = 0; p < unpacked.size(); ++p) {
            uint8_t want = pictures[i].pixels[p] == transparent[i] ? 0 : pictures[i].pixels[p];
            EXPECT_EQ(unpacked[p], want) << "frame " << i << " pixel " << p;
            if (i == 0) {
                // Mask bits run on from row to row without padding, lowest bit first: pixel 9, the
                // first of row 1, is bit 1 of byte 1, and pixel 20 is bit 4 of byte 2.
                EXPECT_EQ((f0.mask[p / 8] >> (p % 8)) & 1, pictures[0].pixels[p] != 0 ? 1 : 0) << p;
            }
        }
    }
    Bytes blip, bloop;
    ReadFileBytes("blip.wav", &blip, &error);
    ReadFileBytes("bloop.wav", &bloop, &error);
    // The hook must have received the whole files, headers included, in the order of the
    // description.
    EXPECT_EQ(samples, (std::vector<Bytes>{blip, bloop}));

    // The pool goes last, because the loaded tables point into it.
    ResetGameResources();
    CloseAnimationLibrary();
    DestroyMemoryPool();
}

TEST_F(AnimToolTest, ShowDrawsEveryModeMirroredAndClippedAsThePlainLoop) {
    ASSERT_EQ(RunTool({"anim-pack", "anims.txt", "Anims.w7a"}).code, 0);
    // What the tool's reader will find: the picture with index 0 transparent.
    Image8 walker = Walker(120);
    Bytes image = EncodeSpriteImage(walker.pixels.data(), 9, 6, 0, false);

    // Each name goes to the tool's --mode and each slot to the reference, so a row must name the
    // same mode twice. The offset of -48 covers a negative parameter: pixel 121 becomes 73. For
    // additive the reference leaves 8-bit targets unchanged, so the plain background is expected.
    struct Mode {
        const char* name;
        int32_t slot;
        int32_t parameter;
    } modes[] = {
        {"plain", kBlitPlain, 0},          {"offset", kBlitColourOffset, -48}, {"translucent", kBlitTranslucent, 0},
        {"solid", kBlitSolidColour, 77},   {"tinted", kBlitTinted, 20},       {"mapped", kBlitColourMapped, 40},
        {"shadow", kBlitShadow, 0},        {"ramp", kBlitBrightnessRamp, 1},  {"additive", kBlitAdditive, 0x07E0},
        {"remap", kBlitRemapped, 3},
    };
    // In the 20 x 12 frame the unmirrored 9 x 6 picture lies inside, then crosses the left, right,
    // top and bottom edges, then misses entirely. Mirroring runs the columns leftwards from x: at
    // 5 they span -3 to 5 and are cut, at 15 they span 7 to 15 and fit, and at -4 nothing shows.
    struct At {
        int x, y;
    } places[] = {{5, 3}, {-4, 3}, {15, 3}, {5, -3}, {5, 9}, {-30, 3}};
    // The tool takes the pool that is there rather than making its own.
    CreateMemoryPool();

    // Plain at every place; each other mode at two of the clipping places in
    // turn, so that every mode meets two edges in both directions (the
    // blitter tests take every mode to every edge).
    for (size_t mi = 0; mi < std::size(modes); ++mi)
        for (bool mirrored : {false, true})
            for (size_t pi = 0; pi < std::size(places); ++pi) {
                // The two picks are always different and never place 0. Mode 1 takes places 2 and
                // 4, mode 4 takes 5 and 2. That makes 6 + 9 x 2 = 24 runs for each direction.
                if (mi != 0 && pi != 1 + mi % 5 && pi != 1 + (mi + 2) % 5) continue;
                const Mode& m = modes[mi];
                const At& at = places[pi];
                // Also names the dump files of a mismatch, so it must differ for each case, as in
                // offset_mirrored_-4_3.
                std::string name = std::string(m.name) + (mirrored ? "_mirrored" : "") + "_" + std::to_string(at.x) +
                                   "_" + std::to_string(at.y);
                SCOPED_TRACE(name);
                std::vector<std::string> args = {"anim-show", "Anims.w7a", "PELL", "0", "0",
                                                 "--mode", std::string(m.name) + ":" + std::to_string(m.parameter),
                                                 "--palette", "game.pal", "--size", "20x12",
                                                 "--at", std::to_string(at.x), std::to_string(at.y),
                                                 "--background", "33", "out.pcx"};
                if (mirrored) args.push_back("--mirror");
                ToolRun run = RunTool(args);
                ASSERT_EQ(run.code, 0) << run.err;

                Bytes file;
                Image8 shown;
                std::string error;
                ASSERT_TRUE(ReadFileBytes("out.pcx", &file, &error) && ReadPcx8(file, &shown, &error)) << error;
                ASSERT_EQ(shown.width, 20u);
                ASSERT_EQ(shown.height, 12u);
                // Both frames are built after the run, because ReferenceSpriteRule reads the
                // global colour tables. expected is filled with the --background value before
                // drawing, since modes such as translucent and shadow work from the pixel beneath.
                TestFrame actual(20, 12, 8), expected(20, 12, 8);
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 20; ++x) actual.Set(x, y, shown.pixels[y * 20 + x]);
                // The tool left the colour tables of the palette it was given.
                expected.Fill(33);
                ReferenceDrawSprite(&expected, image.data(), m.slot, mirrored, at.x, at.y, m.parameter);
                ASSERT_TRUE(FramesEqual(actual, expected, "anim_show_" + name));
                // Entry 200 starts at byte 600 of the palette file, three bytes to a colour with
                // red first.
                EXPECT_EQ(shown.palette[200][0], PaletteFile()[600]);
            }
    DestroyMemoryPool();
}

// Names the set by number, 54 being PELL, and leaves out mode, size and place to test the
// defaults. The 25 x 22 frame is 16 larger each way than the picture, and frame 1 was given no hot
// spot, hence 0 0.
TEST_F(AnimToolTest, ShowDrawsSixteenBitFrames) {
    ASSERT_EQ(RunTool({"anim-pack", "anims.txt", "Anims.w7a"}).code, 0);
    ToolRun run = RunTool({"anim-show", "Anims.w7a", "54", "0", "1", "--depth", "16", "--mirror", "shown.pcx"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "PELL animation 0 frame 1: 9 x 6, hot spot 0 0; drawn plain mirrored into 25 x 22 at 16 bit\n");
    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes("shown.pcx", &file, &error));
    EXPECT_EQ(file[65], 3); // three colour planes
}

// Packs a good library first, so that the anim-show cases fail for the reason under test and not
// for want of a file.
TEST_F(AnimToolTest, BadInputIsReported) {
    ASSERT_EQ(RunTool({"anim-pack", "anims.txt", "Anims.w7a"}).code, 0);
    auto write = [&](const char* name, const std::string& text) {
        folder_.Write(name, Bytes(text.begin(), text.end()));
    };
    write("unknown_set.txt", "set NOSUCH\n");
    write("early_frame.txt", "set PELL\nframe walk0.pcx\n");
    write("too_many.txt", "set BAT\nsample blip.wav\nsample bloop.wav\n");
    write("not_a_wav.txt", "set BAT\nsample walk0.pcx\n");
    write("bad_option.txt", "set PELL\nanim\nframe walk0.pcx sideways\n");
    write("no_picture.txt", "set PELL\nanim\nframe missing.pcx\n");
    write("not_a_picture.txt", "set PELL\nanim\nframe blip.wav\n");
    // Exit code 2 goes with a command line that cannot be understood, 1 with files or library
    // contents that do not fit. So NOSUCH gives 1 inside a description but 2 as an argument.
    // Animations and frames count from 0, which makes 2 the first number past the end of two.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"anim-pack", "unknown_set.txt", "x.w7a"}, 1, "line 1: set needs a set name or number 0..108"},
        {{"anim-pack", "early_frame.txt", "x.w7a"}, 1, "line 2: frame before the set's first anim"},
        {{"anim-pack", "too_many.txt", "x.w7a"}, 1, "set BAT has 2 samples but 1 sound ids"},
        {{"anim-pack", "not_a_wav.txt", "x.w7a"}, 1, "walk0.pcx: not a WAV file"},
        {{"anim-pack", "bad_option.txt", "x.w7a"}, 1, "unknown frame option 'sideways'"},
        {{"anim-pack", "no_picture.txt", "x.w7a"}, 1, "missing.pcx"},
        {{"anim-pack", "not_a_picture.txt", "x.w7a"}, 1, "not an 8-bit PCX or BMP picture"},
        {{"anim-pack", "anims.txt"}, 2, "usage"},
        {{"anim-show", "Anims.w7a", "PELL", "0", "0"}, 2, "usage"},
        {{"anim-show", "Anims.w7a", "PELL", "0", "0", "--mode", "glow", "o.pcx"}, 2, "unknown mode 'glow'"},
        {{"anim-show", "Anims.w7a", "NOSUCH", "0", "0", "o.pcx"}, 2, "unknown set 'NOSUCH'"},
        {{"anim-show", "Anims.w7a", "PELL", "2", "0", "o.pcx"}, 1, "set PELL has 2 animations"},
        {{"anim-show", "Anims.w7a", "PELL", "0", "2", "o.pcx"}, 1, "animation 0 has 2 frames"},
        {{"anim-show", "Anims.w7a", "BAT", "0", "0", "o.pcx"}, 1, "set BAT has 0 animations"},
        {{"anim-show", "anims.txt", "PELL", "0", "0", "o.pcx"}, 1, "not an animation library"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }

    // A library changed after it was written.
    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes("Anims.w7a", &file, &error));
    // Flips one bit and keeps the length, so the damage shows in the contents alone.
    file[file.size() - 3] ^= 1;
    folder_.Write("damaged.w7a", file);
    ToolRun run = RunTool({"anim-show", "damaged.w7a", "PELL", "0", "0", "o.pcx"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("size or CRC does not match the file"), std::string::npos) << run.err;
}

TEST(PcxPicture, WritesAndReadsBack) {
    Image8 picture;
    picture.width = 70; // runs longer than one PCX run byte, an odd line length
    picture.height = 3;
    // The first 100 pixels fill row 0 and run 30 into row 1, so equal pixels cross a row end. 0xC5
    // has both top bits set and cannot be stored without a run byte.
    for (uint32_t i = 0; i < 70 * 3; ++i) picture.pixels.push_back(i < 100 ? 0xC5 : static_cast<uint8_t>(i * 13));
    for (int i = 0; i < 256; ++i) picture.palette[i][1] = static_cast<uint8_t>(i);
    Bytes file = WritePcx8(picture);
    Image8 back;
    std::string error;
    ASSERT_TRUE(ReadPcx8(file, &back, &error)) << error;
    EXPECT_EQ(back.width, 70u);
    EXPECT_EQ(back.height, 3u);
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(back.palette[77][1], 77);

    // Keeps the 128-byte header, 12 bytes of picture data and the full palette tail, so the reader
    // gets past the palette check and runs out of pixels.
    Bytes cut(140 + 769);
    std::copy_n(file.begin(), 140, cut.begin());
    std::copy(file.end() - 769, file.end(), cut.begin() + 140);
    EXPECT_FALSE(ReadPcx8(cut, &back, &error));
    EXPECT_EQ(error, "PCX picture data ends early");
    Bytes no_palette = file;
    // Clears the marker ahead of the 768 colour bytes; the picture data is whole, yet the file
    // must be refused.
    no_palette[no_palette.size() - 769] = 0;
    EXPECT_FALSE(ReadPcx8(no_palette, &back, &error));
}

} // namespace
