// A tune written by our tools, played by platform_sounddemo through the
// program's own start-up, LoadMusic and StartMusic, with SDL's disk driver
// writing what the mixer produced to a file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/music_fixtures.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

int Crossings(const std::vector<int16_t>& left, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to && i < left.size(); ++i) n += left[i - 1] < 0 && left[i] >= 0;
    return n;
}

TEST(MusicProgram, PlaysTheNotesOfAWrappedTune) {
    fs::path dir = FreshFolder("musicdemo");
    // C-4 (441 Hz) for eight rows, then C-5 (882 Hz): 8 x 6 x 441 frames each at 22050 Hz.
    ModuleSource tune = OnePatternModule({{Cell(0, 49, 0)}, {}, {}, {}, {}, {}, {}, {}, {Cell(0, 61, 0)}}, 16,
                                         {OneSampleInstrument(SineCycle())});
    std::string error;
    ASSERT_TRUE(WriteFileBytes((dir / "tune.w7b").string(), BuildMusicFile(ModuleBytes(tune)), &error)) << error;
    std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk " +
                          "SDL_DISKAUDIOFILE='" + (dir / "out.raw").string() + "' XDG_CONFIG_HOME='" +
                          (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' '" +
                          PLATFORM_SOUNDDEMO_EXE + "' -music tune -nonetwork > stdout.txt 2> stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(dir / "stderr.txt");
    EXPECT_EQ(ReadWholeFile(dir / "stdout.txt"), "output open\nmusic playing\n");

    // A fresh settings store: 22050 Hz, stereo, 16-bit.
    std::string raw = ReadWholeFile(dir / "out.raw");
    std::vector<int16_t> left(raw.size() / 4);
    for (size_t i = 0; i < left.size(); ++i) memcpy(&left[i], raw.data() + 4 * i, 2);
    size_t first = 0;
    while (first < left.size() && left[first] == 0) ++first;
    const size_t kRow8 = 8 * 6 * 441;
    ASSERT_GE(left.size(), first + 2 * kRow8) << "two seconds of music";
    EXPECT_NEAR(Crossings(left, first + 500, first + 20500), 400, 2);
    EXPECT_NEAR(Crossings(left, first + kRow8 + 500, first + kRow8 + 20500), 800, 2);
}

} // namespace
