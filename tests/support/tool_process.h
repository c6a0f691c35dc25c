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
        const std::string config = "XDG_CONFIG_HOME=" + (dir / "config").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + dir.string();
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            putenv(const_cast<char*>(config.c_str()));
            putenv(const_cast<char*>(runtime.c_str()));
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return true;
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
