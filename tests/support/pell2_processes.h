// Several copies of the game at once, each a process of its own in a folder
// of its own: a hard link (or a copy) of the program and of the data set
// beside it, its own settings store (XDG_CONFIG_HOME) and single-instance
// lock (XDG_RUNTIME_DIR). The game makes its program's folder the working
// folder, so settings, "cache", ban lists, screenshots and pell2.log are per
// copy. Processes run on the real clock (network time-outs and sockets do
// not follow the stepped clock), are watched through their log with a time
// limit and are ended by their process id.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

// A data file of the set: its extension begins with ".w7" in any case.
inline bool IsDataSetFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension.rfind(".w7", 0) == 0;
}

// Links (or copies, across file systems) a file into the folder.
inline bool LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path to = folder / from.filename();
    std::filesystem::create_hard_link(from, to, error);
    if (!error) return true;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

// A fresh folder holding the program and the data set beside it.
inline std::filesystem::path PrepareProcessFolder(const std::string& name,
                                                  const std::filesystem::path& program = PELL2_EXE) {
    const std::filesystem::path dir = FreshFolder(name);
    EXPECT_TRUE(LinkOrCopy(program, dir)) << program;
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
        if (!entry.is_regular_file() || !IsDataSetFile(entry.path())) continue;
        // The game rewrites macros and high scores in place: a link would write
        // through to the build folder and to every other test's copy at once.
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::error_code error;
        if (extension == ".w7m" || extension == ".w7h") {
            EXPECT_TRUE(std::filesystem::copy_file(entry.path(), dir / entry.path().filename(), error))
                << entry.path() << ": " << error.message();
        } else {
            EXPECT_TRUE(LinkOrCopy(entry.path(), dir)) << entry.path();
        }
    }
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    return dir;
}

// Starts program in dir with the arguments and "NAME=value" variables, at the
// niceness given (0: the caller's), its standard output and errors going to
// the file output of dir; the child's id, or -1.
inline pid_t StartProgramIn(const std::filesystem::path& dir, const std::string& program,
                            const std::vector<std::string>& args, const std::vector<std::string>& variables,
                            const char* output, int nice = 0) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // A test binary killed mid-run (a hung test under timeout -s KILL) takes
    // its copies of the game with it instead of leaving them playing.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (nice != 0 && setpriority(PRIO_PROCESS, 0, nice) != 0) _exit(126);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    for (const std::string& v : variables) putenv(const_cast<char*>(v.c_str()));
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

class Pell2Process {
public:
    Pell2Process() = default;
    Pell2Process(const Pell2Process&) = delete;
    Pell2Process& operator=(const Pell2Process&) = delete;
    Pell2Process(Pell2Process&& other) noexcept { *this = std::move(other); }
    Pell2Process& operator=(Pell2Process&& other) noexcept {
        pid_ = other.pid_;
        dir_ = other.dir_;
        nice_ = other.nice_;
        other.pid_ = -1;
        return *this;
    }
    ~Pell2Process() { Stop(); }

    // Starts the program of dir (see PrepareProcessFolder) with the arguments,
    // the input script (none when empty) and extra "NAME=value" variables.
    bool Start(const std::filesystem::path& dir, const std::vector<std::string>& args, const std::string& script = "",
               const std::vector<std::string>& env = {}) {
        dir_ = dir;
        if (!script.empty()) {
            std::string error;
            if (!WriteFileBytes((dir / "script.txt").string(), Bytes(script.begin(), script.end()), &error)) return false;
        }
        const std::string program = (dir / std::filesystem::path(PELL2_EXE).filename()).string();
        std::vector<std::string> variables = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                              "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                              "XDG_RUNTIME_DIR=" + (dir / "run").string()};
        if (!script.empty()) variables.push_back("PELL2_TEST_SCRIPT=" + (dir / "script.txt").string());
        for (const std::string& v : env) variables.push_back(v);
        pid_ = StartProgramIn(dir, program, args, variables, "stderr.txt", nice_);
        if (pid_ < 0) return false;
        return true;
    }

    // The scheduling niceness of processes started from now on (0: the driver's own).
    void SetNice(int nice) { nice_ = nice; }

    pid_t pid() const { return pid_; }
    const std::filesystem::path& dir() const { return dir_; }
    std::string Log() const { return ReadWholeFile(dir_ / "pell2.log"); }
    std::string Stderr() const { return ReadWholeFile(dir_ / "stderr.txt"); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // Waits until the log holds the text; false after ms or when the process ended without it.
    bool WaitForLog(const std::string& text, uint32_t ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (LogHas(text)) return true;
            if (!Running() || std::chrono::steady_clock::now() > end) return LogHas(text);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool Running() {
        if (pid_ < 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_status_ = status;
            pid_ = -1;
            return false;
        }
        return true;
    }

    // How the process ended: its wait status, valid once Running() is false.
    int ExitStatus() const { return exit_status_; }

    // Waits for the process to end by itself; its exit code, or -1 after ms.
    int WaitExit(uint32_t ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Running()) {
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(exit_status_) ? WEXITSTATUS(exit_status_) : -1;
    }

    // Ends the process by its id: asked first, forced after a second.
    void Stop() {
        if (!Running()) return;
        kill(pid_, SIGTERM);
        if (WaitExit(1000) == -1 && Running()) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int exit_status_ = 0;
    int nice_ = 0;
    std::filesystem::path dir_;
};
