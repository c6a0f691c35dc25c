// frontend_probe in a folder of its own: what command lines set up and what
// the settings give, as a person running the probe sees it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
    int exit_code = -1;
    std::string out;
};

// The paths stand in single quotes, so dir must not contain one; args stays bare so that the shell
// splits it into words.
ProbeRun RunProbe(const fs::path& dir, const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' XDG_RUNTIME_DIR='" + dir.string() + "' '" + FRONTEND_PROBE_EXE + "' " + args +
                                " > out.txt 2> err.txt";
    ProbeRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code itself, so it has to be unpacked; a
    // shell that did not exit normally gives -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(dir / "out.txt");
    return run;
}

// The checks are EXPECT because gtest's ASSERT works only in functions returning void; a failed
// write is reported and the folder is still returned.
fs::path ProbeFolder(const std::string& name) {
    const fs::path dir = FreshFolder("frontend_probe_" + name);
    Bytes library;
    std::string error;
    EXPECT_TRUE(BuildDataLibrary({{"Std.Palette", Bytes(1024, 0)}}, {}, &library, &error)) << error;
    EXPECT_TRUE(WriteFileBytes((dir / "Data.w7d").string(), library, &error)) << error;
    EXPECT_TRUE(WriteFileBytes((dir / "MyLevel.w7l").string(), Bytes(8, 1), &error)) << error;
    return dir;
}

// The added newline pins the end of the line, so "max players 3" does not match "max players 32".
// The start is not pinned.
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(FrontendProbe, CommandLinesShowWhatTheyStart) {
    const fs::path dir = ProbeFolder("cmdline");
    struct Case {
        const char* args;
        std::vector<std::string> lines;
    } cases[] = {
        {"cmdline -player 3 -battle",
         {"mode 2", "local players 3", "direct level 0", "level \"\"", "exit code 0"}},
        {"cmdline -player 3 -battle -server",
         {"mode 2", "local players 3", "direct level 0", "level \"BATTLE1.W7L\"", "exit code 9", "score limit 5"}},
        {"cmdline -coop mylevel", {"mode 1", "direct level 1", "cheat mode 0", "level \"MYLEVEL.W7L\""}},
        {"cmdline -connect pell2://10.0.0.5",
         {"log Server specified on command line 10.0.0.5", "server address 10.0.0.5 port 10052", "exit code 9"}},
        {"cmdline -connect pell2://10.0.0",
         {"log -CONNECT: syntax error \"10.0.0\"", "server address none", "exit code 0"}},
        {"cmdline -windowed -maxcache8 -notriple -maxplayers 40",
         {"max cache sections 8", "triple buffering 0", "max players 32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ProbeRun run = RunProbe(dir, c.args);
        // This is the probe's own status, which stays 0 even where the printed line reads "exit
        // code 9".
        EXPECT_EQ(run.exit_code, 0) << run.out;
        for (const std::string& line : c.lines) EXPECT_TRUE(Has(run.out, line)) << line << "\n" << run.out;
    }
}

TEST(FrontendProbe, SettingsShowTheDefaultsWithoutAFile) {
    const fs::path dir = ProbeFolder("settings");
    const ProbeRun run = RunProbe(dir, "settings");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    for (const char* line : {"player 3 device 4 keyboard set 0 joystick 0",
                             "bindings 1: 294 0 296 0 293 0 295 0 32 0 13 0 273 17 16 0", "music volume 64",
                             "chosen music volume 64", "mixing rate 22050", "MMX Support 1", "Low Detail 0"})
        EXPECT_TRUE(Has(run.out, line)) << line << "\n" << run.out;
    // With no command word at all the process itself ends with 2.
    EXPECT_EQ(RunProbe(dir, "").exit_code, 2);
}

} // namespace
