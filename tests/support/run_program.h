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

// Unless args set a frame or tick count, the program ends right after its
// start-up instead of showing the films and playing the demo.
inline ProgramRun RunPell2(const std::filesystem::path& dir, std::string args, const std::string& env = "") {
    if (args.find("-frames=") == std::string::npos && args.find("-ticks=") == std::string::npos)
        args = "-frames=0 " + args;
    std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          "XDG_CONFIG_HOME='" + (dir / "config").string() + "' " +
                          "XDG_RUNTIME_DIR='" + dir.string() + "' " + env + " '" + PELL2_EXE + "' " + args +
                          " 2> stderr.txt";
    ProgramRun run;
    int status = std::system(command.c_str());
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stderr_text = ReadWholeFile(dir / "stderr.txt");
    return run;
}
