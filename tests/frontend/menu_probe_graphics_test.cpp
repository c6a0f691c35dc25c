// menu_probe with the demo data set: the moving background in repeatable
// screenshots, a text transition growing out of the centre to rest, and the
// title picture's fade-in and dissolve.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Result of one probe run. The exit code keeps -1 when the probe did not end by exiting, for
// example on a signal, so a crash cannot pass for a normal exit.
struct GraphicsRun {
    int exit_code = -1;
    std::string out, err;
};

// A folder with the build's data set beside a script, the probe run in it.
fs::path DataFolder(const std::string& name) {
    const fs::path dir = FreshFolder("menu_probe_graphics_" + name);
    // The data files are taken from the folder that holds the probe's executable. copy_file throws
    // if one is absent, so the test stops before the probe is started.
    const fs::path build = fs::path(MENU_PROBE_EXE).parent_path();
    for (const char* file : {"Data.w7d", "Anims.w7a"}) fs::copy_file(build / file, dir / file);
    return dir;
}

// Writes the script, runs the probe through the shell inside dir and collects what it left there.
// The paths stand in single quotes, so they must not contain one themselves. args is left unquoted
// for the shell to split, which is how --text "" arrives as an empty argument.
GraphicsRun Probe(const fs::path& dir, const std::string& script, const std::string& args) {
    std::string error;
    // The file is written even for an empty script, because the command below names s.txt in every
    // run.
    EXPECT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
                                dir.string() + "' PELL2_TEST_SCRIPT=s.txt PELL2_TEST_CLOCK=step '" + MENU_PROBE_EXE +
                                "' " + args + " -windowed -nonetwork -nospy -nosound > out.txt 2> err.txt";
    GraphicsRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked first.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(dir / "out.txt");
    run.err = ReadWholeFile(dir / "err.txt");
    return run;
}

std::string Shot(const fs::path& dir, int n) {
    char name[16];
    snprintf(name, sizeof name, "Pell%04d.pcx", n);
    return ReadWholeFile(dir / name);
}


// F12 every `every` frames from frame 1 on (a key takes two script steps).
std::string ShotsEvery(int every, int shots) {
    // ShotsEvery(139, 2) gives "key F12", "wait 137", "key F12". The first key uses frames 1 and
    // 2, the wait frames 3 to 139, and the second key falls on frame 140. As two steps are taken
    // off, every must be at least 2.
    std::string script;
    for (int k = 0; k < shots; ++k) script += (k ? "wait " + std::to_string(every - 2) + "\n" : "") + "key F12\n";
    return script;
}

TEST(MenuProbeGraphics, TheBackgroundMovesAndRepeatsRunForRun) {
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        // Each run gets its own folder, so the second cannot pick up screenshots left by the
        // first.
        const fs::path dir = DataFolder("background" + std::to_string(run));
        // The second F12 comes on frame 1 + 139 = 140, the last one run. A lower frame count would
        // lose that picture.
        const GraphicsRun r = Probe(dir, ShotsEvery(139, 2), "--background --frames 140");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string a = Shot(dir, 1), b = Shot(dir, 2);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        // Without this check a background that stands still would pass the comparison between the
        // runs.
        EXPECT_NE(a, b);
        if (run == 0) first = {a, b};
        else EXPECT_EQ(first, (std::vector<std::string>{a, b}));
    }
}

// Bounds of the differing pixels, both ends included. It starts inside out, so the first pixel
// sets all four sides, and a box that met no pixel has width 0. Columns 300 to 339 give 40.
struct Box {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int width() const { return right < left ? 0 : right - left + 1; }
};

TEST(MenuProbeGraphics, Effect8GrowsTheWordOutOfTheCentreToRest) {
    const int shots = 10;
    // Both runs use the same effect and timing and differ only in their text, so a pixel that
    // differs between their pictures belongs to the word.
    const fs::path plain = DataFolder("effect_none"), grown = DataFolder("effect_8");
    // The tenth shot falls on frame 1 + 9 * 10 = 91, which 95 frames leave room for.
    ASSERT_EQ(Probe(plain, ShotsEvery(10, shots), "--frames 95 --effect 8 --text \"\"").exit_code, 0);
    const GraphicsRun r = Probe(grown, ShotsEvery(10, shots), "--frames 95 --effect 8 --text PELL");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<Box> boxes;
    for (int n = 1; n <= shots; ++n) {
        Pcx a, b;
        char name[16];
        snprintf(name, sizeof name, "Pell%04d.pcx", n);
        ASSERT_TRUE(ReadPcx(ReadBytes(plain / name), true, &a)) << name;
        ASSERT_TRUE(ReadPcx(ReadBytes(grown / name), true, &b)) << name;
        // One index is used for both pictures below, so their sizes must agree before the loop.
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        Box box;
        for (int y = 0; y < int(a.height); ++y)
            for (int x = 0; x < int(a.width); ++x)
                if (a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * a.width + x]) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        boxes.push_back(box);
    }
    EXPECT_EQ(boxes.front().width(), 0); // too small to show on the first frame
    for (size_t k = 1; k < boxes.size(); ++k) EXPECT_GE(boxes[k].width(), boxes[k - 1].width()) << k;
    // At rest: centred on the screen's middle, the last shots alike.
    const Box& last = boxes.back();
    // Ten empty boxes would satisfy the growth check as well, so the word must be seen at the end.
    EXPECT_GT(last.width(), 0);
    EXPECT_NEAR((last.left + last.right) / 2, 320, 8);
    // The last two shots are ten frames apart, on frames 81 and 91. Identical files show that the
    // movement has ended.
    EXPECT_EQ(Shot(grown, shots), Shot(grown, shots - 1));
}

TEST(MenuProbeGraphics, TheTitleFadesInFromBlackOrWhiteAndDissolvesWithin64Frames) {
    // The fill is kept as text because it goes into both the folder name and the command line. The
    // expected line includes its newline, so the whole first line of output is compared.
    const struct {
        const char* fill;
        const char* line;
    } cases[] = {{"0", "title Picture.Title from black palette0 0 0 0\n"},
                 {"255", "title Picture.Title from white palette0 8 8 8\n"}};
    for (const auto& c : cases) {
        const fs::path dir = DataFolder(std::string("title") + c.fill);
        const GraphicsRun r = Probe(dir, "", std::string("--title Picture.Title --frames 1 --fill ") + c.fill);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // The last fade step leaves the palette at 31/32: black stays black,
        // from white it keeps 8 of the 256.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.line);
        // The newline in the pattern keeps a longer number such as 640 from matching.
        EXPECT_NE(r.out.find("dissolve ticks 64\n"), std::string::npos) << r.out;
    }
}

TEST(MenuProbeGraphics, AMissingTitlePictureEndsThroughTheDataLibrary) {
    const fs::path dir = DataFolder("title_missing");
    // The picture's name is the only thing wrong here: the data files are present and the script
    // is empty.
    const GraphicsRun r = Probe(dir, "", "--title Picture.Nothing --frames 1");
    EXPECT_NE(r.exit_code, 0);
    // The exit code alone would not tell this failure from another, so the log must name the
    // picture.
    EXPECT_NE(ReadWholeFile(dir / "pell2.log").find("Picture.Nothing"), std::string::npos);
}

} // namespace
