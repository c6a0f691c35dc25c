// The machine side of the settings store and of the single-instance lock:
// the per-user folder, whole-file reads and crash-safe replacement.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"

namespace {

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// Store files are named by the store itself, never by anything read from a file,
// but the rule is kept here too: a plain name inside the folder.
bool IsPlainName(const char* name) {
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    return strchr(name, '/') == nullptr;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int instance_lock_fd = -1;

} // namespace

int HostReadSettingsFile(const char* name, size_t max_size, std::string* bytes) {
    bytes->clear();
    std::string folder = HostSettingsFolder();
    if (folder.empty() || !IsPlainName(name)) return kStoreFailed;
    int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kStoreMissing : kStoreFailed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kStoreFailed;
    }
    if (static_cast<uint64_t>(st.st_size) > max_size) {
        close(fd);
        return kStoreTooLarge;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            bytes->clear();
            return kStoreFailed;
        }
        if (n == 0) break;
        bytes->append(chunk, static_cast<size_t>(n));
        // The file may have grown since fstat.
        if (bytes->size() > max_size) {
            close(fd);
            bytes->clear();
            return kStoreTooLarge;
        }
    }
    close(fd);
    return kStoreOk;
}

bool HostWriteSettingsFile(const char* name, const void* data, size_t size) {
    std::string folder = HostSettingsFolder();
    if (folder.empty() || !IsPlainName(name) || !HostMakeFolders(folder)) return false;
    std::string final_path = folder + "/" + name;
    std::string temp_path = final_path + ".XXXXXX";
    int fd = mkostemp(temp_path.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // The rename replaces the old file in one step, so a crash leaves either
    // the old store or the new one, never half of one.
    if (ok) ok = rename(temp_path.c_str(), final_path.c_str()) == 0;
    if (!ok) unlink(temp_path.c_str());
    return ok;
}

int HostTakeInstanceLock(const char* name) {
    if (instance_lock_fd >= 0) return 1;
    if (!IsPlainName(name)) return -1;
    std::string folder;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (IsAbsolute(runtime)) folder = runtime;
    else {
        folder = HostSettingsFolder();
        if (folder.empty() || !HostMakeFolders(folder)) return -1;
    }
    std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? 0 : -1;
    }
    // The file stays in place: removing it at exit could let two later copies
    // each lock a different file of the same name.
    instance_lock_fd = fd;
    return 1;
}

void HostReleaseInstanceLock() {
    if (instance_lock_fd < 0) return;
    close(instance_lock_fd);
    instance_lock_fd = -1;
}
