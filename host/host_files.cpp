// File access for game paths: '\' or '/' separators and names in any case.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"

// Finds the entry of dir whose name equals name ignoring case (first in directory order).
static bool FindCaseInsensitive(const std::string& dir, const std::string& name, std::string* found) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (struct dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            *found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

// Turns a game path into the real path of an existing file where one matches;
// components that match nothing are kept as given.
std::string HostResolvePath(const char* path) {
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string out;
    size_t pos = 0;
    if (!p.empty() && p[0] == '/') {
        out.push_back('/');
        pos = 1;
    }
    bool exists_so_far = true;
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        if (slash == std::string::npos) slash = p.size();
        std::string part = p.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty()) {
            if (slash == p.size()) break;
            continue;
        }
        std::string candidate = out + part;
        struct stat st;
        if (exists_so_far && part != "." && part != ".." && lstat(candidate.c_str(), &st) != 0) {
            std::string found;
            std::string dir = out.empty() ? "." : out;
            if (FindCaseInsensitive(dir, part, &found)) candidate = out + found;
            else exists_so_far = false;
        }
        out = candidate;
        if (slash < p.size()) out += "/";
    }
    return out;
}

int HostOpenRead(const char* path) {
    std::string real = HostResolvePath(path);
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            close(fd);
            errno = EISDIR;
            return -1;
        }
    }
    return fd;
}

int HostOpenWriteTruncate(const char* path) {
    std::string real = HostResolvePath(path);
    return open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Finds name in the open folder ignoring case when the exact entry is missing.
static std::string PlainEntryName(int dir, const char* name) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    const int copy = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return name;
    DIR* d = fdopendir(copy);
    if (!d) {
        close(copy);
        return name;
    }
    std::string found = name;
    while (struct dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

static bool IsPlainName(const char* name) {
    return name && *name && !strchr(name, '/') && !strchr(name, '\\') && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

// The folder of files from peers, opened without following a link (null or
// empty: the working folder, AT_FDCWD); -1 when it cannot be.
static int OpenPlainFolder(const char* folder) {
    if (!folder || !*folder) return AT_FDCWD;
    return open(HostResolvePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

static void ClosePlainFolder(int dir) {
    if (dir != AT_FDCWD && dir >= 0) close(dir);
}

// Opens the folder of files from peers and finds the entry of the plain name
// in it (matched ignoring case); false, with nothing left open, for a name
// that is not plain (errno EINVAL) or a folder that cannot be opened.
static bool OpenPlainEntry(const char* folder, const char* name, int* dir, std::string* entry) {
    if (!IsPlainName(name)) {
        errno = EINVAL;
        return false;
    }
    *dir = OpenPlainFolder(folder);
    if (*dir < 0 && *dir != AT_FDCWD) return false;
    *entry = PlainEntryName(*dir, name);
    return true;
}

int HostOpenPlainFile(const char* folder, const char* name, bool create) {
    int dir = AT_FDCWD;
    std::string entry;
    if (!OpenPlainEntry(folder, name, &dir, &entry)) return -1;
    // Non-blocking, so that a FIFO or device never holds the open; it is refused below.
    const int flags = (create ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = openat(dir, entry.c_str(), flags, 0644);
    ClosePlainFolder(dir);
    if (fd < 0) return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) ok = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    // Emptied only once it is known to be a regular file.
    if (ok && create) ok = ftruncate(fd, 0) == 0;
    if (!ok) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int HostOpenAppend(const char* path) {
    std::string real = HostResolvePath(path);
    return open(real.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

int HostRead(int fd, void* buffer, uint32_t count, uint32_t* moved, int* error) {
    uint32_t done = 0;
    *error = 0;
    while (done < count) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    *moved = done;
    return *error == 0;
}

int HostWrite(int fd, const void* buffer, uint32_t count, uint32_t* moved, int* error) {
    uint32_t done = 0;
    *error = 0;
    while (done < count) {
        ssize_t n = write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    *moved = done;
    return *error == 0;
}

bool HostFlush(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

bool HostClose(int fd) { return close(fd) == 0; }

int64_t HostSeek(int fd, int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
    off_t r = lseek(fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

void HostErrorText(int error, char* buffer, size_t size) {
    if (size == 0) return;
    const char* text = strerror(error);
    snprintf(buffer, size, "%s", text ? text : "Unknown error");
}

bool HostFileExists(const char* path) {
    if (!path || !*path) return false;
    struct stat st;
    return stat(HostResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HostReplaceFile(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return false;
    return rename(HostResolvePath(from).c_str(), HostResolvePath(to).c_str()) == 0;
}

bool HostMakeDirectory(const char* path) {
    if (!path || !*path) return false;
    return mkdir(HostResolvePath(path).c_str(), 0755) == 0;
}

bool HostDeleteFile(const char* path) {
    if (!path || !*path) return false;
    return unlink(HostResolvePath(path).c_str()) == 0;
}

bool HostListFiles(const char* folder, std::vector<std::string>* names) {
    names->clear();
    std::string real = HostResolvePath(folder && *folder ? folder : ".");
    if (real.empty()) real.push_back('.');
    DIR* d = opendir(real.c_str());
    if (!d) return false;
    int dir_fd = dirfd(d);
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        bool is_dir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // Links count as what they point at, as the game would see them.
            struct stat st;
            is_dir = fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!is_dir) names->push_back(e->d_name);
    }
    closedir(d);
    return true;
}

bool HostListPlainFiles(const char* folder, std::vector<HostPlainFile>* files) {
    files->clear();
    const int dir = OpenPlainFolder(folder);
    if (dir < 0 && dir != AT_FDCWD) return false;
    const int copy = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ClosePlainFolder(dir);
    if (copy < 0) return false;
    DIR* d = fdopendir(copy);
    if (!d) {
        close(copy);
        return false;
    }
    while (struct dirent* e = readdir(d)) {
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const int64_t ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files->push_back({e->d_name, static_cast<uint64_t>(st.st_size), ns});
    }
    closedir(d);
    return true;
}

// Runs act on the regular file of the plain name (matched ignoring case) in
// the folder of files from peers, never through a link; false when there is
// no such file or act fails.
static bool ActOnPlainFile(const char* folder, const char* name, bool (*act)(int dir, const char* entry)) {
    int dir = AT_FDCWD;
    std::string entry;
    if (!OpenPlainEntry(folder, name, &dir, &entry)) return false;
    struct stat st;
    bool ok = fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (ok) ok = act(dir, entry.c_str());
    ClosePlainFolder(dir);
    return ok;
}

bool HostTouchPlainFile(const char* folder, const char* name) {
    return ActOnPlainFile(folder, name, [](int dir, const char* entry) {
        const struct timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        return utimensat(dir, entry, now, AT_SYMLINK_NOFOLLOW) == 0;
    });
}

bool HostDeletePlainFile(const char* folder, const char* name) {
    return ActOnPlainFile(folder, name, [](int dir, const char* entry) { return unlinkat(dir, entry, 0) == 0; });
}

bool HostDropFileCache(const char* path) {
    const int fd = HostOpenRead(path);
    if (fd < 0) return false;
    // Dirty pages are not dropped: they go to the disk first.
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    return true;
}

void HostRawWrite(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}
