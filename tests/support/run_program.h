// Runs the game binary in a fresh folder, headless, and collects what it left.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tools/writer.h"

struct ProgramRun {
    int exit_code = -1;
    std::string stderr_text;
    std::string stdout_text;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A new empty folder under the test temp dir.
inline std::filesystem::path FreshFolder(const std::string& name) {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("pell2_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A data library with no resources: the program starts as on a real installation.
inline void WriteEmptyLibrary(const std::filesystem::path& dir) {
    Bytes library;
    std::string error;
    ASSERT_TRUE(BuildDataLibrary({}, {}, &library, &error)) << error;
    ASSERT_TRUE(WriteFileBytes((dir / "Data.w7d").string(), library, &error)) << error;
}

// Unless env says otherwise, the clock is stepped and the program is asked to
// quit at once (PELL2_TEST_EXIT_AFTER_MS=0): it starts up, skips the films and
// the menu, and runs its exit sequence. A test that plays sets its own time.
// The program is the build's own unless another copy is named; it writes
// what it keeps (settings, macros, scores) beside itself.
inline ProgramRun RunPell2(const std::filesystem::path& dir, const std::string& args, std::string env = "",
                           const std::filesystem::path& program = PELL2_EXE) {
    if (env.find("PELL2_TEST_CLOCK=") == std::string::npos) env += " PELL2_TEST_CLOCK=step";
    if (env.find("PELL2_TEST_EXIT_AFTER_MS=") == std::string::npos) env += " PELL2_TEST_EXIT_AFTER_MS=0";
    std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          "XDG_CONFIG_HOME='" + (dir / "config").string() + "' " +
                          "XDG_RUNTIME_DIR='" + dir.string() + "' " + env + " '" + program.string() + "' " + args +
                          " > stdout.txt 2> stderr.txt";
    ProgramRun run;
    int status = std::system(command.c_str());
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stderr_text = ReadWholeFile(dir / "stderr.txt");
    run.stdout_text = ReadWholeFile(dir / "stdout.txt");
    return run;
}
