// File objects: one open file, read-only or write-only, moving whole byte counts.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/platform.h"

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

static uint32_t SeekTo(FileObject* f, int64_t offset, int origin) {
    if (!f) return 0;
    int64_t r = HostSeek(f->handle, offset, origin);
    return r < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

uint32_t fileTell(FileObject* f) { return SeekTo(f, 0, 1); }
uint32_t f_fobj_seek(FileObject* f, uint32_t position) { return SeekTo(f, position, 0); }
uint32_t f_fobj_seek_end(FileObject* f, int32_t distance) { return SeekTo(f, distance, 2); }
uint32_t fileSeekRelative(FileObject* f, int32_t distance) { return SeekTo(f, distance, 1); }

uint32_t f_fobj_get_size(FileObject* f) {
    if (!f) return 0;
    uint32_t here = fileTell(f);
    uint32_t size = f_fobj_seek_end(f, 0);
    f_fobj_seek(f, here);
    return size;
}
