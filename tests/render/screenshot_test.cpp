// Screenshots: the PCX run-length rows and header, round trips of random
// frames, the TGA of 16-bit frames, numbering, and F12 in the demo program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/render/game_display_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/test_frame.h"
#include "tests/support/work_folder.h"

namespace {

// Writes a picture one row high and drops the 128-byte header. No palette is passed, so what
// remains is the encoded row alone. A missing or short file gives an empty vector, which matches
// none of the cases.
ByteVector EncodedRow(const ByteVector& row) {
    ScopedWorkFolder folder("pcx_row");
    WritePcxScreenshot("row.pcx", row.data(), int32_t(row.size()), 1, int32_t(row.size()), nullptr);
    const ByteVector file = ReadBytes("row.pcx");
    return file.size() < 128 ? ByteVector{} : ByteVector(file.begin() + 128, file.end());
}

// The command-line reader of a standard picture tool, when one is installed.
std::string Identify(const std::filesystem::path& path) {
    // An empty result means the tool could not be used, and callers then skip their check. A tool
    // that ran but printed nothing gives "(no output)" instead, so that case fails rather than
    // being skipped.
    if (std::system("command -v identify >/dev/null 2>&1") != 0) return "";
    // %k is the number of different colours in the picture.
    std::string command = "identify -format '%w %h %k' '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    return text.empty() ? "(no output)" : text;
}

TEST(PcxScreenshot, RowEncoding) {
    struct Case {
        const char* name;
        ByteVector row;
        ByteVector encoded;
    } cases[] = {
        {"100 equal bytes", ByteVector(100, 5), {0xFF, 0x05, 0xE5, 0x05}},
        {"lone 0xC5", {0xC5}, {0xC1, 0xC5}},
        {"lone 0x3F", {0x3F}, {0x3F}},
        {"lone 0xBF", {0xBF}, {0xBF}},
        {"lone 0xC0", {0xC0}, {0xC1, 0xC0}},
        {"pair", {7, 7, 8}, {0xC2, 0x07, 0x08}},
        {"63 then 1", ByteVector(64, 9), {0xFF, 0x09, 0x09}},
        {"alternating", {1, 2, 1, 2}, {1, 2, 1, 2}},
    };
    // A byte with its top two bits set is a run length of up to 63, followed by the value: 100
    // fives become 0xC0 + 63 and 0xC0 + 37. A single value of 0xC0 or more therefore needs a
    // length of 1 in front, while 0xBF can stand alone.
    for (const Case& c : cases) EXPECT_EQ(EncodedRow(c.row), c.encoded) << c.name;
}

TEST(PcxScreenshot, HeaderAndRowsNeverJoinAcrossRows) {
    struct Case {
        int32_t width, height;
    } cases[] = {{320, 200}, {321, 200}};
    // The odd width shows that the row length in the header is not rounded up to an even number.
    for (const Case& c : cases) {
        ScopedWorkFolder folder("pcx_header");
        // Every pixel the same: runs must still stop at each row's end.
        ByteVector frame(size_t(c.width) * c.height, 0x44);
        PaletteEntry palette[256] = {};
        // Only the last entry is set, so its colours must be the last three bytes of the file. The
        // fourth value, 6, must not appear there.
        palette[255] = {9, 8, 7, 6};
        WritePcxScreenshot("shot.pcx", frame.data(), c.width, c.height, c.width, palette);
        const ByteVector file = ReadBytes("shot.pcx");
        // 769 is one byte ahead of the palette plus 256 entries of three bytes. Checking the size
        // first keeps the reads below inside the file.
        ASSERT_GE(file.size(), 128u + 769);
        EXPECT_EQ(Word16(file, 4), 0u);
        EXPECT_EQ(Word16(file, 6), 0u);
        EXPECT_EQ(Word16(file, 8), uint32_t(c.width - 1));
        EXPECT_EQ(Word16(file, 10), uint32_t(c.height - 1));
        EXPECT_EQ(Word16(file, 12), uint32_t(c.width));
        EXPECT_EQ(Word16(file, 14), uint32_t(c.height));
        EXPECT_EQ(Word16(file, 66), uint32_t(c.width));
        EXPECT_EQ(Word16(file, 68), 0u);
        for (size_t i = 16; i < 128; ++i)
            if (i != 65 && i != 66 && i != 67) {
                EXPECT_EQ(file[i], 0) << "header byte " << i;
            }
        // Per row: five full runs of 63 and the rest.
        const size_t row_bytes = 2 * (size_t(c.width) / 63 + (c.width % 63 ? 1 : 0));
        EXPECT_EQ(file.size(), 128 + row_bytes * c.height + 769);
        // The palette: red, green, blue of each entry, without its flags.
        EXPECT_EQ(file[file.size() - 3], 9);
        EXPECT_EQ(file[file.size() - 2], 8);
        EXPECT_EQ(file[file.size() - 1], 7);
    }
}

TEST(PcxScreenshot, RandomFramesRoundTrip) {
    // The fixed seed gives the same frames on every run, so a failure can be repeated.
    std::mt19937 random(12);
    struct Case {
        int32_t width, height, extra_pitch;
    } cases[] = {{640, 480, 0}, {321, 200, 11}, {1, 1, 3}, {63, 5, 1}, {64, 64, 64}, {800, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ScopedWorkFolder folder("pcx_round_trip");
        // The extra bytes at each row's end are filled like the pixels, so a writer that ignored
        // the pitch would give a wrong picture.
        const int32_t pitch = c.width + c.extra_pitch;
        ByteVector frame(size_t(pitch) * c.height);
        // Runs of random lengths, often longer than 63, with values from the whole range.
        for (size_t i = 0; i < frame.size();) {
            // About two runs in three are 1 to 4 bytes long, the others 0 to 149.
            const size_t run = std::min<size_t>(frame.size() - i, random() % 3 ? 1 + random() % 4 : random() % 150);
            const uint8_t value = uint8_t(random());
            for (size_t k = 0; k < run; ++k) frame[i + k] = value;
            // A run of length 0 still moves on by one byte, which stays 0; otherwise the step
            // would make no progress.
            i += run ? run : 1;
        }
        PaletteEntry palette[256];
        // The flags byte is given a value of its own so that it would show up if it were written
        // as a colour.
        for (PaletteEntry& p : palette) p = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0xEE};
        WritePcxScreenshot("shot.pcx", frame.data(), c.width, c.height, pitch, palette);

        Pcx pcx;
        ASSERT_TRUE(ReadPcx(ReadBytes("shot.pcx"), true, &pcx));
        ASSERT_EQ(pcx.width, uint32_t(c.width));
        ASSERT_EQ(pcx.height, uint32_t(c.height));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(pcx.pixels[size_t(y) * c.width + x], frame[size_t(y) * pitch + x]) << x << ", " << y;
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(pcx.palette[i * 3], palette[i].red);
            ASSERT_EQ(pcx.palette[i * 3 + 1], palette[i].green);
            ASSERT_EQ(pcx.palette[i * 3 + 2], palette[i].blue);
        }
    }
}

// Starts each test with a screenshot requested and the counter at 0, so the first picture is
// number 1. The pixel format, request and counter are globals and are put back afterwards. Log
// lines are collected for the tests to read.
class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        saved_format_ = pixel_format;
        screenshot_request = 1;
        screenshot_counter = 0;
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    }
    void TearDown() override {
        // The sink is removed so that later log lines are not added to this fixture's list.
        SetSpyLineSink(nullptr);
        pixel_format = saved_format_;
        screenshot_request = 0;
        screenshot_counter = 0;
    }
    // Static, because the sink lambda captures nothing and so has no fixture object to reach.
    static inline std::vector<std::string> log_lines;

private:
    PixelFormat16 saved_format_{};
};

TEST_F(Screenshot, SixteenBitFrameBecomesATgaPicture) {
    ScopedWorkFolder folder("tga");
    // The masks and shifts of 565: five bits of red at bit 11, six of green at bit 5 and five of
    // blue at bit 0.
    pixel_format = {0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
    TestFrame frame(64, 40, 16);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) frame.Set(x, y, uint32_t(x * 1021 + y * 37));
    // White in one corner makes the row order visible in the file.
    frame.Set(0, 0, 0xFFFF);
    frame.Install();

    f_do_screenshot();
    EXPECT_EQ(screenshot_request, 0);
    EXPECT_EQ(render_target.pixels, frame.pixels()) << "a locked screen stays locked";
    ASSERT_TRUE(std::filesystem::exists("Pell0001.tga"));
    const ByteVector file = ReadBytes("Pell0001.tga");
    ASSERT_EQ(file.size(), 18u + 64 * 40 * 3);
    const ByteVector header(file.begin(), file.begin() + 18);
    // The bytes that are not 0 say uncompressed colour, width 64, height 40 and 24 bits per pixel.
    EXPECT_EQ(header, (ByteVector{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 40, 0, 24, 0}));
    // Bottom row first: the screen's top-left pixel opens the last row.
    const size_t last_row = 18 + 39 * 64 * 3;
    // The bytes run blue, green, red. Full 565 white becomes 31 << 3 = 0xF8 and 63 << 2 = 0xFC, as
    // the low bits are left at 0 and not filled from the high ones.
    EXPECT_EQ(ByteVector(file.begin() + last_row, file.begin() + last_row + 3), (ByteVector{0xF8, 0xFC, 0xF8}));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t p = frame.Get(x, y);
            // Screen row y is file row 39 - y, after 18 bytes of header.
            const size_t at = 18 + (size_t(39 - y) * 64 + x) * 3;
            ASSERT_EQ(file[at], (p & 0x1F) << 3) << x << ", " << y;
            ASSERT_EQ(file[at + 1], ((p >> 5) & 0x3F) << 2) << x << ", " << y;
            ASSERT_EQ(file[at + 2], (p >> 11) << 3) << x << ", " << y;
        }
    const std::string identified = Identify(folder.path() / "Pell0001.tga");
    if (!identified.empty()) {
        // Only the size is compared; the number of colours that follows is left open.
        EXPECT_EQ(identified.substr(0, 6), "64 40 ") << identified;
    }
}

TEST_F(Screenshot, ThirtyTwoBitFrameKeepsItsColours) {
    ScopedWorkFolder folder("tga32");
    pixel_format = {0x888, 16, 8, 0xFF0000, 8, 8, 0xFF00, 0, 8, 0xFF};
    const uint32_t pixels[2 * 2] = {0x00FF8040, 0x00010203, 0x00A0B0C0, 0x00FFFFFF};
    RenderTarget saved = render_target;
    const int32_t saved_bits = bits_per_pixel;
    render_target.pixels = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels));
    // The pitch is in bytes: two pixels of four bytes.
    render_target.pitch = 8;
    render_target.wSrc = render_target.hSrc = 2;
    bits_per_pixel = 32;
    f_do_screenshot();
    // Restored before the first assertion, since a failing ASSERT returns at once and would leave
    // the global target pointing at the local array.
    render_target = saved;
    bits_per_pixel = saved_bits;
    const ByteVector file = ReadBytes("Pell0001.tga");
    ASSERT_EQ(file.size(), 18u + 12);
    // The lower row comes first, and each pixel loses its top byte: 0x00A0B0C0 becomes C0 B0 A0.
    EXPECT_EQ(ByteVector(file.begin() + 18, file.end()),
              (ByteVector{0xC0, 0xB0, 0xA0, 0xFF, 0xFF, 0xFF, 0x40, 0x80, 0xFF, 0x03, 0x02, 0x01}));
}

TEST_F(Screenshot, NumberedFromOneInEveryRun) {
    ScopedWorkFolder folder("numbering");
    // A file that is no PCX picture, so reading Pell0001.pcx back below succeeds only if it was
    // overwritten. Numbering follows the counter and does not look for a free name.
    folder.Write("Pell0001.pcx", Bytes{'o', 'l', 'd'});
    TestFrame frame(8, 4, 8);
    frame.Install();
    f_do_screenshot();
    // Taking a picture clears the request, so it has to be set again for the second one.
    screenshot_request = 1;
    f_do_screenshot();
    EXPECT_EQ(screenshot_counter, 2u);
    Pcx pcx;
    // The earlier run's file is replaced.
    ASSERT_TRUE(ReadPcx(ReadBytes("Pell0001.pcx"), true, &pcx));
    ASSERT_TRUE(ReadPcx(ReadBytes("Pell0002.pcx"), true, &pcx));
    EXPECT_FALSE(std::filesystem::exists("Pell0003.pcx"));
}

TEST_F(Screenshot, FileThatCannotBeCreatedIsLoggedAndSkipped) {
    ScopedWorkFolder folder("no_file");
    const uint8_t pixels[4] = {1, 2, 3, 4};
    // CatchFatal returns the text of a fatal error, so the empty string expected below means that
    // both writers returned normally.
    const std::string fatal = CatchFatal([&] {
        WritePcxScreenshot("missing/Pell0001.pcx", pixels, 2, 2, 2, nullptr);
        WriteTgaScreenshot("missing/Pell0001.tga", pixels, 1, 2, 2);
    });
    EXPECT_EQ(fatal, "");
    EXPECT_FALSE(std::filesystem::exists("missing"));
    // One line for each writer, in the order of the calls.
    ASSERT_EQ(log_lines.size(), 2u);
    EXPECT_EQ(log_lines[0], "Could not create screenshot file \"missing/Pell0001.pcx\"");
}

using ScreenshotDisplay = GameDisplayTest;

// F12 between frames: the screen is locked for the picture and let go again.
TEST_F(ScreenshotDisplay, UnlockedScreenIsLockedForThePicture) {
    ScopedWorkFolder folder("unlocked");
    SelectVideoMode(-1);
    SetRampGamePalette();
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
    // Drawing needs the lock. It is released before the flip, so f_do_screenshot meets an unlocked
    // screen.
    ASSERT_TRUE(f_lock_surfaces());
    DrawPattern();
    ASSERT_TRUE(f_unlock_surfaces());
    f_do_blit_flip();

    screenshot_request = 1;
    f_do_screenshot();
    // The null pointer shows that the lock taken for the picture was released again.
    EXPECT_EQ(render_target.pixels, nullptr);
    EXPECT_EQ(screenshot_request, 0);
    Pcx pcx;
    ASSERT_TRUE(ReadPcx(ReadBytes("Pell0001.pcx"), true, &pcx));
    ASSERT_EQ(pcx.width, 320u);
    ASSERT_EQ(pcx.height, 200u);
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(pcx.pixels[y * 320 + x], Pattern(x, y)) << x << ", " << y;
    // Three bytes an entry, so this is the green of entry 10, which the ramp sets to 255 - 10.
    EXPECT_EQ(pcx.palette[3 * 10 + 1], 245);
}

// The demo program sets its mode through the game's selection; an F12
// pressed before the first frame writes that frame.
TEST(ScreenshotProgram, DemoWritesTheFrameOfTheF12Press) {
    auto dir = FreshFolder("platform_demo_screenshot");
    WriteEmptyLibrary(dir);
    // The program runs in its own folder with dummy video and audio drivers, so it needs neither a
    // screen nor a sound device, and its configuration stays in that folder too. It stops after
    // three frames, and its error output goes to a file that is shown if it fails.
    std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          "PELL2_DEMO_FRAMES=3 XDG_CONFIG_HOME='" + (dir / "config").string() +
                          "' XDG_RUNTIME_DIR='" + dir.string() + "' '" + PLATFORM_DEMO_EXE +
                          "' -windowed -nosound -nonetwork -nospy -demoscreenshot 2> stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(dir / "stderr.txt");
    // The one key press must give one picture, although three frames are drawn.
    EXPECT_FALSE(std::filesystem::exists(dir / "Pell0002.pcx"));

    Pcx pcx;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "Pell0001.pcx"), true, &pcx));
    ASSERT_EQ(pcx.width, 640u);
    ASSERT_EQ(pcx.height, 480u);
    // The grid: block (column, row) of 40 x 30 pixels shows colour row * 16 + column.
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) ASSERT_EQ(pcx.pixels[y * 640 + x], y / 30 * 16 + x / 40) << x << ", " << y;
    // The palette packs three bits of red, three of green and two of blue into the index. Entry 37
    // is binary 001 001 01, which gives 255 / 7 = 36 for red and green and 255 / 3 = 85 for blue.
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(pcx.palette[i * 3], (i >> 5) * 255 / 7);
        ASSERT_EQ(pcx.palette[i * 3 + 1], ((i >> 2) & 7) * 255 / 7);
        ASSERT_EQ(pcx.palette[i * 3 + 2], (i & 3) * 255 / 3);
    }
    const std::string identified = Identify(dir / "Pell0001.pcx");
    if (!identified.empty()) {
        // The grid of 16 x 16 blocks uses each index once, and all 256 palette colours differ, so
        // the tool must count 256.
        EXPECT_EQ(identified.substr(0, 11), "640 480 256") << identified;
    }
}

} // namespace
