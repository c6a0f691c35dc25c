// The single-player screens driven by input scripts through episode_probe,
// with the demo data set: the episode screen with its rule, unlock word and
// custom list, the character and difficulty screens, the continue screen and
// the end of an episode.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
    int exit_code = -1;
    std::string out, err, log;
};

// A folder with the build's data set: libraries, episodes, levels, films.
fs::path DataFolder(const std::string& name) {
    const fs::path dir = FreshFolder("episode_screens_" + name);
    const fs::path build = fs::path(EPISODE_PROBE_EXE).parent_path();
    for (const auto& entry : fs::directory_iterator(build)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".w7d" || ext == ".w7a" || ext == ".w7e" || ext == ".w7v" || ext == ".w7l" || ext == ".w7t")
            fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    return dir;
}

ProbeRun Probe(const fs::path& dir, const std::string& script, const std::string& args) {
    std::string error;
    EXPECT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
                                dir.string() + "' PELL2_TEST_SCRIPT=s.txt PELL2_TEST_CLOCK=step PELL2_TEST_EXIT_AFTER_MS=300000 '" +
                                EPISODE_PROBE_EXE + "' " + args +
                                " -windowed -nonetwork -nospy -nosound > out.txt 2> err.txt";
    ProbeRun run;
    const int status = std::system(command.c_str());
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(dir / "out.txt");
    run.err = ReadWholeFile(dir / "err.txt");
    run.log = ReadWholeFile(dir / "pell2.log");
    return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Case {
    const char* name;
    const char* args;
    const char* script;
    const char* expected;
};

void RunCases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const fs::path dir = DataFolder(c.name);
        const ProbeRun r = Probe(dir, c.script, c.args);
        EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
        EXPECT_TRUE(Has(r.out, c.expected)) << c.name << ": " << r.out << r.err;
    }
}

TEST(EpisodeScreens, TheEpisodeScreenOpensWhatTheRuleAllows) {
    const Case cases[] = {
        {"first", "--screen episodes", "screen EPISODES\nkey Enter\n", "episodes index 0 level EPMEAD.W7L code 0"},
        // The castle is shut until the meadow is completed: select does nothing, Esc backs out.
        {"shut", "--screen episodes", "screen EPISODES\nkey Down\nkey Enter\nwait 3\nkey Escape\n",
         "episodes index 0 level EPMEAD.W7L code 1"},
        // The unlock word opens it for this visit.
        {"unlocked", "--screen episodes", "screen EPISODES\ntext \"hoppy\"\nkey Down\nkey Enter\n",
         "episodes index 1 level EPCAST.W7L code 0"},
        // Up from the first entry wraps to the custom levels; backing out of
        // their list shows the episode screen again.
        {"home", "--screen episodes",
         "screen EPISODES\nkey Up\nkey Enter\nscreen CUSTOM_LEVELS\nkey Escape\nscreen EPISODES\nkey Enter\n",
         "episodes index 0 level EPMEAD.W7L code 0"},
        {"home_level", "--screen episodes", "screen EPISODES\nkey Up\nkey Enter\nscreen CUSTOM_LEVELS\nkey End\nkey Enter\n",
         "episodes index 47806 level NETTEST code 0"},
    };
    RunCases(cases, std::size(cases));
}

TEST(EpisodeScreens, CharacterAndDifficulty) {
    const Case cases[] = {
        {"rusk", "--screen character", "screen CHARACTER\nkey Right\nkey Enter\n", "character form 85 code 0"},
        {"pell", "--screen character", "screen CHARACTER\nwait 3\nkey Enter\n", "character form 54 code 0"},
        {"back", "--screen character", "screen CHARACTER\nkey Right\nkey Escape\n", "character form 85 code 1"},
        {"medium", "--screen difficulty --level castle1.w7l", "screen DIFFICULTY\nkey Enter\n",
         "difficulty 1 level castle1.w7l code 0"},
        {"easy", "--screen difficulty --level CASTLE1.W7L", "screen DIFFICULTY\nkey Up\nkey Enter\n",
         "difficulty 0 level TRAINER.W7L code 0"},
        // Two changes within the transition, wrapping both ways, as Rusk.
        {"hard", "--screen difficulty --level castle1.w7l --form 85",
         "screen DIFFICULTY\nkey Down\nkey Down\nkey Down\nwait 30\nkey Up\nkey Up\nkey Enter\n",
         "difficulty 2 level castle1.w7l code 0"},
        // Backing out with easy highlighted keeps the level.
        {"easy_back", "--screen difficulty --level castle1.w7l", "screen DIFFICULTY\nkey Up\nkey Escape\n",
         "difficulty 0 level castle1.w7l code 1"},
    };
    RunCases(cases, std::size(cases));
}

TEST(EpisodeScreens, ContinueScreen) {
    const Case cases[] = {
        {"yes", "--screen continue", "screen CONTINUE\nwait 3\nkey Y\nwait 100\n",
         "continue code 6 session 1 local 1 score 0 counters kept"},
        {"no", "--screen continue", "screen CONTINUE\nwait 3\nkey N\nwait 100\n",
         "continue code 5 session 0 local 1 score 1234 counters kept"},
        // A held direction restarts the answer: it ends once released.
        {"right", "--screen continue", "screen CONTINUE\nwait 3\nkey Right down\nwait 20\nkey Right up\nwait 100\n",
         "continue code 6 session 1 local 1 score 0"},
        {"left", "--screen continue", "screen CONTINUE\nwait 3\nkey Left down\nwait 20\nkey Left up\nwait 100\n",
         "continue code 5 session 0 local 1 score 1234"},
        // Left held from before the screen opened is not an answer.
        {"held", "--screen continue", "key Left down\nscreen CONTINUE\nwait 40\nkey Left up\nwait 2\nkey Y\nwait 100\n",
         "continue code 6 session 1 local 1 score 0"},
    };
    RunCases(cases, std::size(cases));
}

TEST(EpisodeScreens, FinishingAnEpisode) {
    const Case cases[] = {
        {"next", "--screen finish --episode 0 --level ENDMEAD", "screen EPISODE_INTRO\nkey Enter\n",
         "finish index 1 level EPCAST.W7L code 0 flag 1"},
        {"safe", "--screen finish --episode 0 --level ENDMEAD -safe", "screen EPISODE_INTRO\nkey Enter\n",
         "finish index 1 level EPCAST.W7L code 0 flag 0"},
        {"esc", "--screen finish --episode 0 --level ENDMEAD", "screen EPISODE_INTRO\nkey Escape\n",
         "finish index 1 level EPCAST.W7L code 3 flag 1"},
        {"ending", "--screen finish --episode 1 --level ENDING", "", "finish index 1 level ENDING code 7 flag 1"},
        {"last", "--screen finish --episode 2 --level ENDX", "", "finish index 3 level ENDX code 7 flag 1"},
    };
    RunCases(cases, std::size(cases));
    const fs::path dir = DataFolder("last_log");
    const ProbeRun r = Probe(dir, "", "--screen finish --episode 2 --level ENDX");
    EXPECT_TRUE(Has(r.log, "Final episode-level doesn't have correct ending!")) << r.log;
}

// What the player sees once the screen has settled: the highlighted
// episode's large picture shows its landscape, not one flat box, and the
// list's plates show their names on a shaded plate.
TEST(EpisodeScreens, TheEpisodePicturesShowTheirContent) {
    const fs::path dir = DataFolder("shot");
    const ProbeRun r = Probe(dir, "screen EPISODES\nwait 80\nkey F12\nwait 3\nkey Escape\n", "--screen episodes");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Pcx shot;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "Pell0001.pcx"), true, &shot)) << r.log;
    const int32_t W = int32_t(shot.width), H = int32_t(shot.height);
    ASSERT_GE(W, 320);
    // Colours inside a rectangle, a margin in from its edges.
    auto colours = [&](int32_t cx, int32_t cy, int32_t w, int32_t h) {
        std::set<uint8_t> seen;
        for (int32_t y = cy - h / 2 + 2; y < cy + h / 2 - 2; ++y)
            for (int32_t x = cx - w / 2 + 2; x < cx + w / 2 - 2; ++x) seen.insert(shot.pixels[size_t(y) * W + x]);
        return seen.size();
    };
    // The large picture (256 x 192) at scale 128 around (3W/4, H/2 - 8): sky,
    // hills, the sun and the name make many colours.
    EXPECT_GE(colours(3 * W / 4, H / 2 - 8, 256 * W / 640, 192 * H / 400), 12u);
    // Every plate (160 x 40, the highlighted one at scale 128, the others at 64).
    for (int i = 0; i < 3; ++i) {
        const int32_t scale = i == 0 ? 128 : 64;
        EXPECT_GE(colours(W / 4, H / 4 + i * H / 8, scale * 160 * W / 81920, scale * 40 * H / 51200), 3u) << i;
    }
}

} // namespace
