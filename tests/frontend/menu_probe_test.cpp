// menu_probe driven by input scripts on the stepped clock: what the menu
// input makes of keys, typed text, a joystick, the quit request and a pause,
// the shaded status bar in an F12 screenshot, repeatable runs, and scripts
// that do not parse.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Result of one probe run, with the text of pell2.log beside the two output streams. As long as
// exit_code is -1, no normal exit was seen.
struct ProbeRun {
    int exit_code = -1;
    std::string out, err, log;
};

// The probe in its own folder with the given script, on the stepped clock.
ProbeRun RunProbe(const fs::path& dir, const std::string& script, const std::string& args,
                  const std::string& env = "PELL2_TEST_CLOCK=step", bool sound = false) {
    // An empty script writes no file and leaves PELL2_TEST_SCRIPT out of the command. That lets a
    // caller set the variable through env, as the missing.txt case does.
    if (!script.empty()) {
        std::string error;
        EXPECT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
    }
    // env is pasted in unquoted ahead of the program, so it may hold several assignments separated
    // by spaces, or none. Passing it replaces the default, so a caller that still wants the
    // stepped clock must repeat PELL2_TEST_CLOCK=step.
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
                                dir.string() + "' " + (script.empty() ? "" : "PELL2_TEST_SCRIPT=s.txt ") + env +
                                " '" + MENU_PROBE_EXE + "' " + args + " -windowed -nonetwork -nospy" +
                                (sound ? "" : " -nosound") + " > out.txt 2> err.txt";
    ProbeRun run;
    const int status = std::system(command.c_str());
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(dir / "out.txt");
    run.err = ReadWholeFile(dir / "err.txt");
    run.log = ReadWholeFile(dir / "pell2.log");
    return run;
}

fs::path ProbeFolder(const std::string& name) {
    const fs::path dir = FreshFolder("menu_probe_" + name);
    WriteEmptyLibrary(dir);
    return dir;
}

// Builds one expected output line. The probe's whole output is compared with a chain of these, so
// an extra, absent or reordered line fails the test.
std::string Line(int frame, const char* rest) { return "frame " + std::to_string(frame) + " " + rest + "\n"; }

TEST(MenuProbe, KeysGiveTheirMenuValuesAndTheQuitRequestBackOnEveryFrame) {
    const fs::path dir = ProbeFolder("keys");
    // A key takes two frames, one down and one up, so the four keys fill frames 1 to 8 and the
    // quit request arrives on frame 9.
    const ProbeRun run = RunProbe(dir, "key Up\nkey KeypadEnter\nkey Space\nkey Esc\nquit\n", "--frames 12");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Key values are hexadecimal: 126 for Up, 10D for the keypad's Enter, 20 for Space and 1B for
    // Esc. Up moves v to -1, Enter and Space give s 1, and Esc gives s -1. The frame after each
    // press is back at zero.
    std::string expected = Line(1, "key 126 v -1 h 0 s 0 latch 0") + Line(2, "key 0 v 0 h 0 s 0 latch 0") +
                           Line(3, "key 10D v 0 h 0 s 1 latch 0") + Line(4, "key 0 v 0 h 0 s 0 latch 0") +
                           Line(5, "key 20 v 0 h 0 s 1 latch 0") + Line(6, "key 0 v 0 h 0 s 0 latch 0") +
                           Line(7, "key 1B v 0 h 0 s -1 latch 0") + Line(8, "key 0 v 0 h 0 s 0 latch 0");
    // Unlike Esc, which gives s -1 for one frame, the quit request keeps giving it while no key is
    // down.
    for (int frame = 9; frame <= 12; ++frame) expected += Line(frame, "key 0 v 0 h 0 s -1 latch 0");
    EXPECT_EQ(run.out, expected);
    EXPECT_NE(run.log.find("\r\nTEST: screen PROBE\r\n"), std::string::npos) << run.log;
}

TEST(MenuProbe, TypedTextReachesTheCharacterQueueOneCharacterPerFrame) {
    const fs::path dir = ProbeFolder("text");
    // --echo adds the char column to the output. The screen line takes no frame of its own, so the
    // first character is already there on frame 1.
    const ProbeRun run = RunProbe(dir, "screen PROBE\ntext \"AB\"\nkey Enter\n", "--frames 4 --echo");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Each capital comes with Shift, so the key queue runs behind the characters.
    EXPECT_EQ(run.out, Line(1, "key 10 v 0 h 0 s 0 latch 0 char 41") + Line(2, "key 41 v 0 h 0 s 0 latch 0 char 42") +
                           Line(3, "key 0 v 0 h 0 s 0 latch 0 char D") + Line(4, "key 0 v 0 h 0 s 0 latch 0 char 0"));
}

TEST(MenuProbe, AScriptedJoystickIsFoundByJAndMovesTheMenu) {
    const fs::path dir = ProbeFolder("joystick");
    // Each joy line takes one frame and J takes two, so the stick is already up on frame 1 but has
    // no effect until J is read on frame 2. On frame 3 it is still up: the latch stays at -2 and v
    // falls back to 0, so holding the stick moves the menu one step only.
    const ProbeRun run = RunProbe(dir,
                                  "screen PROBE\n"
                                  "joy 0 x 0 y -20000 buttons 0\n"
                                  "key J\n"
                                  "joy 0 x 0 y 20000 buttons 0\n"
                                  "joy 0 x 0 y 0 buttons 0x100\n"
                                  "wait 2\n"
                                  "joy 0 x 0 y 0 buttons 1\n",
                                  "--frames 8");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Not present until J; held up once; straight to down again; the back
    // button held on every second frame; a fire button.
    EXPECT_EQ(run.out, Line(1, "key 0 v 0 h 0 s 0 latch 0") + Line(2, "key 4A v -1 h 0 s 0 latch -2") +
                           Line(3, "key 0 v 0 h 0 s 0 latch -2") + Line(4, "key 0 v 1 h 0 s 0 latch 2") +
                           Line(5, "key 0 v 0 h 0 s -1 latch 256") + Line(6, "key 0 v 0 h 0 s 0 latch 0") +
                           Line(7, "key 0 v 0 h 0 s -1 latch 256") + Line(8, "key 0 v 0 h 0 s 1 latch 128"));
}

// Frames 2 to 4 are paused. Down is scripted for frame 3 but reported on frame 6, so input given
// during a pause is delayed and not dropped. The music lines must appear once at each change, not
// once per paused frame.
TEST(MenuProbe, WhilePausedNothingIsReadAndTheMusicStopsOnce) {
    const fs::path dir = ProbeFolder("pause");
    fs::copy_file(fs::path(MENU_PROBE_EXE).parent_path() / "Demo.w7b", dir / "Demo.w7b");
    // The last argument leaves -nosound out of the command, since this test needs the music to
    // start.
    const ProbeRun run =
        RunProbe(dir, "screen PROBE\nkey Up\nkey Down\n", "--frames 8 --music --pause 2-4", "PELL2_TEST_CLOCK=step", true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The keys pressed meanwhile wait in the queue.
    EXPECT_EQ(run.out, "music playing\n" + Line(1, "key 126 v -1 h 0 s 0 latch 0") +
                           Line(2, "key 0 v 0 h 0 s 0 latch 0") + "music stopped\n" +
                           Line(3, "key 0 v 0 h 0 s 0 latch 0") + Line(4, "key 0 v 0 h 0 s 0 latch 0") +
                           Line(5, "key 0 v 0 h 0 s 0 latch 0") + "music playing\n" +
                           Line(6, "key 128 v 1 h 0 s 0 latch 0") + Line(7, "key 0 v 0 h 0 s 0 latch 0") +
                           Line(8, "key 0 v 0 h 0 s 0 latch 0"));
}

// The probe's screen: red 0 or 1, green and blue 0..3 of the 3-3-2 palette in 8 x 8 blocks.
uint8_t ProbePixel(uint32_t x, uint32_t y) { return uint8_t(((x >> 3) & 1) << 5 | ((y >> 3) & 3) << 2 | ((x >> 4) & 3)); }

TEST(MenuProbe, F12WritesTheFrameWithItsStatusBarShaded) {
    struct Saved {
        PaletteEntry palette[256];
        uint8_t table[182][256];
    };
    // The test overwrites the global palette and brightness table to work out the expected pixels.
    // Both are copied here and put back at the end, so that later tests in this process find them
    // as they were.
    static Saved saved;
    memcpy(saved.palette, game_palette, sizeof saved.palette);
    memcpy(saved.table, brightness_table, sizeof saved.table);
    const struct {
        uint32_t width, height, rows;
    } sizes[] = {{320, 200, 16}, {640, 480, 20}};
    for (const auto& s : sizes) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        const fs::path dir = ProbeFolder("screenshot_" + size);
        const ProbeRun run = RunProbe(dir, "screen PROBE\nkey F12\n", "--frames 3 --size " + size);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        // One F12 must give one picture, even though three frames are run.
        EXPECT_FALSE(fs::exists(dir / "Pell0002.pcx"));
        Pcx pcx;
        ASSERT_TRUE(ReadPcx(ReadBytes(dir / "Pell0001.pcx"), true, &pcx)) << size;
        ASSERT_EQ(pcx.width, s.width);
        ASSERT_EQ(pcx.height, s.height);
        // The brightness rows of the shown palette, as the game builds them.
        for (int i = 0; i < 256; ++i)
            game_palette[i] = {pcx.palette[i * 3], pcx.palette[i * 3 + 1], pcx.palette[i * 3 + 2], 0};
        // The order matters: the palette is filled in first, then colour matching is prepared for
        // it, and the brightness table is built last.
        PrepareColourMatching();
        BuildBrightnessTable();
        std::vector<bool> changed(s.height, false);
        for (uint32_t y = 0; y < s.height; ++y) {
            const bool in_bar = y >= s.height - s.rows;
            // Line within the bar, counted from 0 at its top. Above the bar it is negative and
            // must not be used as an index.
            const int k = int(y) - int(s.height - s.rows);
            for (uint32_t x = 0; x < s.width; ++x) {
                const uint8_t plain = ProbePixel(x, y);
                // The brightness row falls by 4 per line, from 97 at the top of the bar. The
                // 16-line bar ends at 97 - 60 = 37 and the 20-line bar at 97 - 76 = 21, both
                // inside the table's 182 rows.
                const uint8_t want = in_bar ? brightness_table[97 - 4 * k][plain] : plain;
                ASSERT_EQ(pcx.pixels[y * s.width + x], want) << size << " at " << x << ", " << y;
                // A shaded pixel may map to its own colour, so a line counts as changed once one
                // of its pixels differs.
                if (want != plain) changed[y] = true;
            }
        }
        // The bar's top row is brightened and its bottom row darkened.
        EXPECT_FALSE(changed[s.height - s.rows - 1]) << size;
        // The pixel comparison would also hold if the brightness rows changed nothing. These
        // checks make sure that the shading shows at both ends of the bar.
        EXPECT_TRUE(changed[s.height - s.rows]) << size;
        EXPECT_TRUE(changed[s.height - 1]) << size;
    }
    memcpy(game_palette, saved.palette, sizeof saved.palette);
    memcpy(brightness_table, saved.table, sizeof saved.table);
    // Colour matching was last prepared for the screenshot's palette, so it is prepared again once
    // the old palette is back.
    PrepareColourMatching();
}

// Two runs with the same script and settings, each in its own folder, must agree in both output
// and log. The script mixes waiting, a joystick, typed text, a screenshot and a timed quit, so
// that a difference in any of these would show.
TEST(MenuProbe, TheSameScriptGivesTheSameRunByteForByte) {
    const std::string script = "screen PROBE\nwait 3\njoy 1 x 30000 y 0 buttons 0\nkey J\ntext \"go\"\nkey F12\nkey Esc\n";
    ProbeRun runs[2];
    for (int i = 0; i < 2; ++i) {
        runs[i] = RunProbe(ProbeFolder("repeat" + std::to_string(i)), script, "--frames 16 --joystick 1",
                           "PELL2_TEST_CLOCK=step PELL2_TEST_EXIT_AFTER_MS=120");
        ASSERT_EQ(runs[i].exit_code, 0) << runs[i].err;
    }
    EXPECT_EQ(runs[0].log, runs[1].log);
    EXPECT_EQ(runs[0].out, runs[1].out);
    // Joystick 1 is pushed to the right, which gives h 1 and latch 1, where up and down in the
    // joystick test above give v and a latch of -2 or 2.
    EXPECT_NE(runs[0].out.find("key 4A v 0 h 1 s 0 latch 1"), std::string::npos) << runs[0].out;
    // The timed quit comes before the script's Esc: back on every frame from then on.
    const size_t quit = runs[0].out.find("s -1");
    // Position of the first frame that reports back. It must be found before it can serve as the
    // start of the search below.
    ASSERT_NE(quit, std::string::npos) << runs[0].out;
    EXPECT_LT(quit, runs[0].out.find("key 1B")) << runs[0].out;
    // No frame after the quit may return to s 0. The spaces around the pattern make it match the
    // whole field.
    EXPECT_EQ(runs[0].out.find(" s 0 ", quit), std::string::npos) << runs[0].out;
}

// Each case must end with code 2 and exactly its own message on the error stream, before the first
// frame is printed and before a log exists.
TEST(MenuProbe, BadScriptsAndSettingsStopTheRunWithCodeTwo) {
    const std::string kBadClock = "TEST: PELL2_TEST_CLOCK must be \"step\" or \"step:<ms>\" (1 to 60000 ms)\n";
    const struct {
        std::string script;
        std::string env;
        std::string message;
    } cases[] = {
        {"key Up\nkey Nope\n", "PELL2_TEST_CLOCK=step", "TEST: script line 2: key Nope\n"},
        {"\n\ntext \"open\n", "", "TEST: script line 3: text \"open\n"},
        {"", "PELL2_TEST_SCRIPT=missing.txt", "TEST: cannot read script \"missing.txt\"\n"},
        {"", "PELL2_TEST_CLOCK=fast", kBadClock},
        {"", "PELL2_TEST_CLOCK=step:0", kBadClock},
        {"", "PELL2_TEST_CLOCK=step:60001", kBadClock},
        {"", "PELL2_TEST_CLOCK=step:15ms", kBadClock},
        {"", "PELL2_TEST_EXIT_AFTER_MS=soon", "TEST: PELL2_TEST_EXIT_AFTER_MS must be a count of milliseconds\n"},
        {"", "PELL2_TEST_DROP_DATAGRAMS=1", "TEST: PELL2_TEST_DROP_DATAGRAMS must be a number from 2 to 1000000\n"},
        {"", "PELL2_TEST_DROP_DATAGRAMS=-5", "TEST: PELL2_TEST_DROP_DATAGRAMS must be a number from 2 to 1000000\n"},
        {"", "PELL2_TEST_IGNORE_CLIENT=16", "TEST: PELL2_TEST_IGNORE_CLIENT must be a number from 1 to 15\n"},
        {"", "PELL2_TEST_IGNORE_CLIENT=0x3", "TEST: PELL2_TEST_IGNORE_CLIENT must be a number from 1 to 15\n"},
    };
    for (const auto& c : cases) {
        const fs::path dir = ProbeFolder("bad");
        const ProbeRun run = RunProbe(dir, c.script, "--frames 3", c.env);
        EXPECT_EQ(run.exit_code, 2) << c.message;
        // Compared in full and not searched, so a second message or other noise on the error
        // stream fails the case.
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(dir / "pell2.log")) << "stopped before it started";
    }
}

} // namespace
