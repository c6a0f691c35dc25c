// Runs a test inside a fresh folder: data files are opened by plain names from
// the working folder, as the game opens them.
#pragma once
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tools/writer.h"

class ScopedWorkFolder {
public:
    explicit ScopedWorkFolder(const std::string& name)
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::path(::testing::TempDir()) / ("pell2_" + name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkFolder() { std::filesystem::current_path(previous_); }
    const std::filesystem::path& path() const { return path_; }

    // Writes a file of the folder; fails the test when it cannot.
    void Write(const std::string& name, const Bytes& bytes) const {
        std::string error;
        ASSERT_TRUE(WriteFileBytes((path_ / name).string(), bytes, &error)) << error;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
