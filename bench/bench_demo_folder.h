// The demo data set, written once per benchmark run into a temporary folder
// and removed at exit; the loaders read from the current folder, as the game
// reads from its own.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

class BenchDemoFolder {
public:
    // Makes the folder current; false with the reason when it could not be written.
    static bool Enter(std::string* error) {
        static BenchDemoFolder folder;
        *error = folder.error_;
        if (!folder.written_) return false;
        std::filesystem::current_path(folder.path_);
        // A benchmark with an animation library of its own may have accepted that one.
        AcceptAnimationLibrary(folder.library_.data(), folder.library_.size());
        return true;
    }

private:
    BenchDemoFolder() {
        namespace fs = std::filesystem;
        path_ = fs::temp_directory_path() / ("pell2_bench_" + std::to_string(getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
        written_ = WriteDemoDataSet(path_.string(), &error_);
        // The game accepts only the library its build wrote; here, the one written above.
        if (written_ && (written_ = ReadFileBytes((path_ / kAnimLibraryName).string(), &library_, &error_))) {
            written_ = AcceptAnimationLibrary(library_.data(), library_.size());
            if (!written_) error_ = "the animation library is too short";
        }
    }
    ~BenchDemoFolder() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    std::filesystem::path path_;
    Bytes library_;
    bool written_ = false;
    std::string error_;
};
