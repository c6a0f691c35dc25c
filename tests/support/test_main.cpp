// ctest runs each test suite in its own process, several at once: each process
// gets its own temporary folder so tests never share files. The folder goes
// at the end unless a test failed or PELL2_KEEP_TEST_FOLDER is set: the logs
// and dumps of the copies a failed run started are what explains it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                ("pell2_tests." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("TEST_TMPDIR", (dir.string() + "/").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    const char* keep = std::getenv("PELL2_KEEP_TEST_FOLDER");
    if (result != 0 || (keep && *keep && *keep != '0')) {
        printf("test folder kept: %s\n", dir.c_str());
    } else {
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
