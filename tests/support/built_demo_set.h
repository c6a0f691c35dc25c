// The demo data set that the build wrote into data/ beside the game (the
// DemoDataSet test holds it to the writers' bytes). A test that reads a part
// of the set copies that part from there rather than writing it again: the
// writers under the sanitizers take seconds a part.
#pragma once
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

inline std::filesystem::path BuiltDemoSet() { return std::filesystem::path(PELL2_EXE).parent_path() / "data"; }

// Copies the built set's files with these extensions (".w7l", any case) into
// the folder; false, saying why, when one cannot be copied or none is found.
inline bool CopyBuiltDemoFiles(const std::filesystem::path& folder, std::initializer_list<std::string> extensions,
                               std::string* error) {
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::error_code ec;
    int copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BuiltDemoSet(), ec)) {
        const std::string extension = lower(entry.path().extension().string());
        bool wanted = false;
        for (const std::string& e : extensions) wanted = wanted || extension == lower(e);
        if (!wanted || !entry.is_regular_file()) continue;
        if (!std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                        std::filesystem::copy_options::overwrite_existing, ec))
            break;
        ++copied;
    }
    if (ec) {
        *error = BuiltDemoSet().string() + ": " + ec.message();
        return false;
    }
    if (copied == 0) {
        *error = "no such file in " + BuiltDemoSet().string();
        return false;
    }
    return true;
}
