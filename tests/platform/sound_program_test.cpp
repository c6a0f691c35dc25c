// platform_sounddemo through the program's own start-up and shut-down, with
// SDL's disk driver writing what the mixer produced to a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct DemoRun {
    int exit_code = -1;
    std::string out;
    std::string log;
};

// env: more variables, which override the disk driver's.
DemoRun RunDemo(const fs::path& dir, const std::string& args, const std::string& env = "") {
    std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk " +
                          "SDL_DISKAUDIOFILE='" + (dir / "out.raw").string() + "' XDG_CONFIG_HOME='" +
                          (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' " + env + " '" +
                          PLATFORM_SOUNDDEMO_EXE + "' " + args + " > stdout.txt 2> stderr.txt";
    DemoRun run;
    int status = std::system(command.c_str());
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(dir / "stdout.txt");
    run.log = ReadWholeFile(dir / "pell2.log");
    return run;
}

TEST(SoundProgram, PlaysAOneSecondToneThenSilence) {
    fs::path dir = FreshFolder("sounddemo");
    DemoRun run = RunDemo(dir, "-nonetwork");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, "output open\ntone playing\n");
    for (const char* line : {"SND: Pell2 Sound Kit 1.00\r\n", "SND: Detected DirectSound driver\r\n",
                             "---- Exiting program\r\nSND: Closing sound system\r\n"})
        EXPECT_TRUE(Contains(run.log, line)) << line << "\n" << run.log;
    EXPECT_LT(run.log.find("SND: Detected"), run.log.find("---- Starting execution"));

    // A fresh settings store: 22050 Hz, stereo, 16-bit.
    std::string raw = ReadWholeFile(dir / "out.raw");
    ASSERT_EQ(raw.size() % 4, 0u);
    std::vector<int16_t> samples(raw.size() / 2);
    memcpy(samples.data(), raw.data(), raw.size());
    size_t frames = samples.size() / 2;
    size_t first = 0;
    while (first < frames && samples[2 * first] == 0) ++first;
    ASSERT_LT(first, frames) << "no tone in " << raw.size() << " bytes";
    ASSERT_GE(frames, first + 22050 + 1000) << "silence follows the tone";
    // Full volume at the centre: each side carries about half of the +-8000 square wave.
    for (size_t f = first; f < first + 22050; ++f) {
        EXPECT_NEAR(std::abs(samples[2 * f]), 4000, 2) << f;
        EXPECT_NEAR(std::abs(samples[2 * f + 1]), 4000, 2) << f;
        if (HasFailure()) break;
    }
    for (size_t f = first + 22050; f < frames; ++f) {
        EXPECT_EQ(samples[2 * f], 0) << f;
        EXPECT_EQ(samples[2 * f + 1], 0) << f;
        if (HasFailure()) break;
    }
}

TEST(SoundProgram, NoSoundLeavesNoTrace) {
    fs::path dir = FreshFolder("sounddemo_nosound");
    DemoRun run = RunDemo(dir, "-nosound -nonetwork");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "output closed\ntone not played\n");
    EXPECT_TRUE(Contains(run.log, "---- Exiting program")) << run.log;
    EXPECT_FALSE(Contains(run.log, "SND:")) << run.log;
    EXPECT_FALSE(fs::exists(dir / "out.raw"));
}

TEST(SoundProgram, BusyDeviceWithTheDialogOff) {
    fs::path dir = FreshFolder("sounddemo_busy");
    DemoRun run = RunDemo(dir, "-busy -nobusydialog -nonetwork");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "output closed\ntone not played\n");
    EXPECT_TRUE(Contains(run.log, "SND: Warning! Could not start output - Device busy\r\n")) << run.log;
    EXPECT_FALSE(Contains(ReadWholeFile(dir / "stderr.txt"), "Sound Device Busy"));
}

// A machine without a sound card or sound server: SDL's ALSA driver starts
// but finds no output (an empty ALSA configuration has none, whatever the
// machine has). The game goes on silent, with no driver and no busy dialog.
TEST(SoundProgram, NoOutputDeviceMeansNoDriverAndNoDialog) {
    fs::path dir = FreshFolder("sounddemo_nodevice");
    std::ofstream(dir / "alsa.conf").close();
    DemoRun run = RunDemo(dir, "-nonetwork", "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" + (dir / "alsa.conf").string() + "'");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "output closed\ntone not played\n");
    EXPECT_TRUE(Contains(run.log, "SND: Pell2 Sound Kit 1.00\r\n")) << run.log;
    EXPECT_FALSE(Contains(run.log, "SND: Detected")) << run.log;
    EXPECT_TRUE(Contains(run.log, "SND: Warning! Could not start output - Unsupported device\r\n")) << run.log;
    EXPECT_FALSE(Contains(ReadWholeFile(dir / "stderr.txt"), "Sound Device Busy"));
    EXPECT_FALSE(fs::exists(dir / "out.raw"));
}

} // namespace
