// File objects: one open file, read-only or write-only, moving whole byte counts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/file_objects.h"
#include "platform/log.h"
#include "platform/memory.h"

static FileObject* NewFileObject(const char* path, int fd, uint8_t mode) {
    auto* f = static_cast<FileObject*>(f_malloc(sizeof(FileObject)));
    if (!f) {
        HostClose(fd);
        return nullptr;
    }
    memcpy(f->signature, "FHND", 4);
    f->mode = mode;
    // Longer paths are cut: the record holds 260 characters and the terminator.
    strncpy(f->path, path, sizeof f->path - 1);
    f->path[sizeof f->path - 1] = 0;
    f->handle = fd;
    return f;
}

FileObject* f_fobj_create(const char* path) {
    if (!path) return nullptr;
    int fd = HostOpenRead(path);
    return fd < 0 ? nullptr : NewFileObject(path, fd, 0);
}

FileObject* f_fobj_create_1(const char* path) {
    if (!path) return nullptr;
    int fd = HostOpenWriteTruncate(path);
    return fd < 0 ? nullptr : NewFileObject(path, fd, 1);
}

FileObject* f_fobj_create_append(const char* path) {
    if (!path) return nullptr;
    int fd = HostOpenAppend(path);
    return fd < 0 ? nullptr : NewFileObject(path, fd, 1);
}

static FileObject* OpenPlain(const char* folder, const char* name, bool create) {
    if (!name) return nullptr;
    int fd = HostOpenPlainFile(folder, name, create);
    if (fd < 0) return nullptr;
    char path[300];
    snprintf(path, sizeof path, "%s%s%s", folder ? folder : "", folder && *folder ? "/" : "", name);
    return NewFileObject(path, fd, create ? 1 : 0);
}

FileObject* f_fobj_open_plain(const char* folder, const char* name) { return OpenPlain(folder, name, false); }
FileObject* f_fobj_create_plain(const char* folder, const char* name) { return OpenPlain(folder, name, true); }

// Shared failure rule of reads and writes: soft mode records the error,
// otherwise it is fatal with the reason.
static bool FileFailure(FileObject* f, const char* operation, int error, const char* short_reason) {
    if (f->soft) {
        f->error = 1;
        return false;
    }
    char reason[510];
    if (error == 0) snprintf(reason, sizeof reason, "%s", short_reason);
    else HostErrorText(error, reason, sizeof reason);
    f_log_msg_and_exit("Fatal Error in %s on file \"%s\", error: %s", operation, f->path, reason);
    return false;
}

bool fileRead(FileObject* f, void* buffer, uint32_t count) {
    if (!f || f->mode != 0 || f->error) return false;
    if (count == 0) return true;
    uint32_t moved = 0;
    int error = 0;
    if (HostRead(f->handle, buffer, count, &moved, &error) && moved == count) return true;
    return FileFailure(f, "fileRead", error, "Input past end of file");
}

bool fileWrite(FileObject* f, const void* buffer, uint32_t count) {
    if (!f || f->mode != 1 || f->error) return false;
    if (count == 0) return true;
    uint32_t moved = 0;
    int error = 0;
    if (HostWrite(f->handle, buffer, count, &moved, &error) && moved == count) return true;
    return FileFailure(f, "fileWrite", error, "Unable to write all bytes");
}

void fileSoftErrorsOn(FileObject* f) {
    if (f) f->soft = 1;
}

uint8_t fileSoftErrorsOff(FileObject* f) {
    if (!f) return 0;
    f->soft = 0;
    uint8_t error = f->error;
    f->error = 0;
    return error;
}

void f_fobj_flush(FileObject* f) {
    if (f) HostFlush(f->handle);
}

bool f_fobj_destroy(FileObject* f) {
    if (!f) return false;
    bool ok = HostClose(f->handle);
    memset(f, 0, sizeof *f);
    f_free(f);
    return ok;
}

// A failed seek gives 0xFFFFFFFF and leaves the position where it was.
static uint32_t SeekTo(FileObject* f, int64_t offset, int origin) {
    if (!f) return 0;
    int64_t r = HostSeek(f->handle, offset, origin);
    return r < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

uint32_t fileTell(FileObject* f) { return SeekTo(f, 0, 1); }
// The distance is a signed 32-bit word whatever the origin, so positions from
// 2 GB up cannot be sought from the start.
uint32_t f_fobj_seek(FileObject* f, uint32_t position) {
    return SeekTo(f, static_cast<int32_t>(position), 0);
}
uint32_t f_fobj_seek_end(FileObject* f, int32_t distance) { return SeekTo(f, distance, 2); }
uint32_t fileSeekRelative(FileObject* f, int32_t distance) { return SeekTo(f, distance, 1); }

uint32_t f_fobj_get_size(FileObject* f) {
    if (!f) return 0;
    uint32_t here = fileTell(f);
    uint32_t size = f_fobj_seek_end(f, 0);
    f_fobj_seek(f, here);
    return size;
}

bool fileExists(const char* path) { return HostFileExists(path); }

bool fileReplace(const char* from, const char* to) { return HostReplaceFile(from, to); }

bool f_mkdir(const char* path) { return HostMakeDirectory(path); }

bool fileDelete(const char* path) { return HostDeleteFile(path); }

bool fileListPlain(const char* folder, std::vector<PlainFolderFile>* files) {
    files->clear();
    std::vector<HostPlainFile> found;
    if (!HostListPlainFiles(folder, &found)) return false;
    for (const HostPlainFile& f : found) {
        // A name the record cannot hold could not be opened by the game either.
        PlainFolderFile entry = {};
        if (f.name.size() >= sizeof entry.name) continue;
        std::memcpy(entry.name, f.name.c_str(), f.name.size() + 1);
        entry.size = f.size;
        entry.modified = f.modified_ns;
        files->push_back(entry);
    }
    return true;
}

bool fileTouchPlain(const char* folder, const char* name) { return HostTouchPlainFile(folder, name); }

bool fileDeletePlain(const char* folder, const char* name) { return HostDeletePlainFile(folder, name); }

// --- File search ------------------------------------------------------------------
// One search at a time, shared by the whole program: the matching names are
// taken when the search starts and handed out one by one.
static std::vector<std::string> found_names;
static size_t found_next = 0;
static bool search_open = false;
static char found_name[260];

// Names are compared ignoring the case of A-Z only, whatever the locale.
static char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

static bool WildcardMatch(const char* pattern, const char* name) {
    // "*.*" means every name, with or without a dot.
    if (strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr; // last '*' seen, and where its run started in name
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && LowerAscii(*pattern) == LowerAscii(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

static void CloseSearch() {
    found_names.clear();
    found_next = 0;
    search_open = false;
}

static const char* NextFound() {
    if (!search_open || found_next >= found_names.size()) {
        CloseSearch();
        return nullptr;
    }
    snprintf(found_name, sizeof found_name, "%s", found_names[found_next++].c_str());
    return found_name;
}

const char* fileFindFirst(const char* pattern) {
    CloseSearch();
    if (!pattern) return nullptr;
    const char* cut = nullptr;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p;
    std::string folder = cut ? std::string(pattern, static_cast<size_t>(cut - pattern) + 1) : std::string(".");
    const char* name_pattern = cut ? cut + 1 : pattern;
    if (!*name_pattern) return nullptr;

    std::vector<std::string> names;
    if (!HostListFiles(folder.c_str(), &names)) return nullptr;
    for (std::string& name : names) {
        // A name the search record cannot hold could not be opened by the game either.
        if (name.size() < sizeof found_name && WildcardMatch(name_pattern, name.c_str()))
            found_names.push_back(std::move(name));
    }
    // Directory order differs between machines; the game sees one stable order.
    std::sort(found_names.begin(), found_names.end(), [](const std::string& a, const std::string& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            unsigned char ca = static_cast<unsigned char>(LowerAscii(a[i]));
            unsigned char cb = static_cast<unsigned char>(LowerAscii(b[i]));
            if (ca != cb) return ca < cb;
        }
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    search_open = true;
    return NextFound();
}

const char* fileFindNext() { return NextFound(); }

// --- Stream entries of the sound kit -----------------------------------------------
// They follow fread, fwrite, fseek and ftell: a failed transfer gives 0 items
// and a failed seek -1, so the kit can see it.
uint32_t fileStreamRead(void* buffer, uint32_t size, uint32_t count, FileObject* f) {
    uint64_t bytes = uint64_t{size} * count;
    if (bytes == 0) return 0;
    if (bytes > 0xFFFFFFFFu) {
        if (f && f->mode == 0 && !f->error) FileFailure(f, "fileRead", 0, "Input past end of file");
        return 0;
    }
    return fileRead(f, buffer, static_cast<uint32_t>(bytes)) ? count : 0;
}

uint32_t fileStreamWrite(const void* buffer, uint32_t size, uint32_t count, FileObject* f) {
    uint64_t bytes = uint64_t{size} * count;
    if (bytes == 0) return 0;
    if (bytes > 0xFFFFFFFFu) {
        if (f && f->mode == 1 && !f->error) FileFailure(f, "fileWrite", 0, "Unable to write all bytes");
        return 0;
    }
    return fileWrite(f, buffer, static_cast<uint32_t>(bytes)) ? count : 0;
}

int32_t fileStreamSeek(FileObject* f, int32_t offset, int32_t origin) {
    if (!f) return -1;
    uint32_t r = origin == 0   ? f_fobj_seek(f, static_cast<uint32_t>(offset))
                 : origin == 2 ? f_fobj_seek_end(f, offset)
                               : fileSeekRelative(f, offset);
    return r == 0xFFFFFFFFu ? -1 : 0;
}

uint32_t fileStreamTell(FileObject* f) { return fileTell(f); }
