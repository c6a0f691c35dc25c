// A helper program run as a process of its own (the test list server, the
// network probe), and the settings store that points a process at the list
// server on this machine.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/net_fixture.h"
#include "tests/support/pell2_processes.h"

// A tool run in a folder of its own with its own settings store; its output goes to out.txt.
struct ToolProcess {
    pid_t pid = -1;
    std::filesystem::path dir;
    bool Start(const std::filesystem::path& folder, const std::string& program, const std::vector<std::string>& args) {
        dir = folder;
        std::filesystem::create_directories(dir / "config" / "pell2");
        pid = StartProgramIn(dir, program, args,
                             {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_RUNTIME_DIR=" + dir.string()},
                             "out.txt");
        return pid >= 0;
    }
    std::string Output() const { return ReadWholeFile(dir / "out.txt"); }
    bool WaitFor(const std::string& text, uint32_t ms) {
        return WaitUntil([&] { return Output().find(text) != std::string::npos; }, ms);
    }
    int Wait(uint32_t ms) {
        int status = 0;
        if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms)) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~ToolProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

inline void WriteListServerStore(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "config" / "pell2");
    std::ofstream(dir / "config" / "pell2" / "machine.reg")
        << "[HKEY_LOCAL_MACHINE\\Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23\\List Servers]\n"
        << "\"000\"=\"127.0.0.1\"\n";
}
