#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/host.h"
#include "platform/platform.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

struct ExitCalled : std::runtime_error {
    explicit ExitCalled(int c) : std::runtime_error("exit"), code(c) {}
    int code;
};

// Exit code of EnsureSingleInstance, or -1 when it let the program go on.
int RunEnsure() {
    HostSetExitHook([](int code) { throw ExitCalled(code); });
    int result = -1;
    try {
        EnsureSingleInstance();
    } catch (const ExitCalled& e) {
        result = e.code;
    }
    HostSetExitHook(nullptr);
    return result;
}

// Another copy of the game, as far as the lock can tell: its own open of the file.
int HoldLock(const fs::path& file) {
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
            const char* v = getenv(name);
            saved_.push_back(v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
        }
        dir_ = FreshFolder("single_instance");
    }
    void TearDown() override {
        ReleaseSingleInstanceLock();
        const char* names[] = {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"};
        for (int i = 0; i < 2; ++i) {
            if (saved_[i].first) setenv(names[i], saved_[i].second.c_str(), 1);
            else unsetenv(names[i]);
        }
    }
    fs::path dir_;
    std::vector<std::pair<bool, std::string>> saved_;
};

TEST_F(SingleInstance, ASecondCopyEndsWithCodeOne) {
    struct Case {
        const char* what;
        bool runtime_dir;
        fs::path lock_file;
    } cases[] = {
        {"runtime folder", true, dir_ / "Lock_Pell Hobblefoot 2"},
        {"config folder", false, dir_ / "config" / "pell2" / "Lock_Pell Hobblefoot 2"},
    };
    for (const Case& c : cases) {
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        if (c.runtime_dir) setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");

        // First copy: takes the lock and goes on; asking again changes nothing.
        EXPECT_EQ(RunEnsure(), -1) << c.what;
        EXPECT_EQ(RunEnsure(), -1) << c.what;
        EXPECT_TRUE(fs::exists(c.lock_file)) << c.what;
        EXPECT_EQ(HoldLock(c.lock_file), -1) << c.what; // held for the whole run
        // Shut-down lets go of it.
        ReleaseSingleInstanceLock();
        int other = HoldLock(c.lock_file);
        ASSERT_GE(other, 0) << c.what;
        // While another copy holds it, this one ends at once with code 1.
        EXPECT_EQ(RunEnsure(), 1) << c.what;
        close(other);
        EXPECT_EQ(RunEnsure(), -1) << c.what;
        ReleaseSingleInstanceLock();
    }
}

TEST_F(SingleInstance, AnotherRuntimeFolderIsAnotherLock) {
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    fs::create_directories(dir_ / "other");
    int other = HoldLock(dir_ / "other" / "Lock_Pell Hobblefoot 2");
    ASSERT_GE(other, 0);
    EXPECT_EQ(RunEnsure(), -1);
    close(other);
}

} // namespace
