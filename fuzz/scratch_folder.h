// The targets whose readers take a file name write each input to a scratch
// folder. It lives in memory (/dev/shm) where the machine has it: in a folder
// on disk, a file truncated and written again every input was flushed by the
// file system each time, and a run spent most of its time waiting for the disk.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz_scratch {

inline std::string& MadeFolder() {
    static std::string made;
    return made;
}

// A fresh folder "<root>/<prefix>_XXXXXX", removed when the run ends normally.
inline std::string MakeFolder(const char* prefix) {
    const char* tmp = getenv("TMPDIR");
    const char* root = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = std::string(root) + "/" + prefix + "_XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    if (!mkdtemp(path.data())) abort();
    MadeFolder() = path.data();
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(MadeFolder(), ignored);
    });
    return MadeFolder();
}

// The whole file in one write: no stdio buffer to allocate per input.
inline void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

} // namespace fuzz_scratch
