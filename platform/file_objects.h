// File objects: files opened, read, written and sought through one handle,
// the files of peers' folders, and the file searches.
#pragma once
#include <cstdint>
#include <vector>

struct FileObject {
    char signature[4]; // "FHND"
    uint8_t mode;      // 0 read, 1 write
    uint8_t soft;
    uint8_t error;
    char path[261];
    int32_t handle;
};
static_assert(sizeof(FileObject) == 272);

FileObject* f_fobj_create(const char* path);
FileObject* f_fobj_create_1(const char* path);
// Opens a file for writing after its last byte (created when missing); null on failure.
FileObject* f_fobj_create_append(const char* path);
// Files a network peer names: name (one plain name) inside folder (null: the
// working folder), opened only as a regular file reached without a link.
// Reading, or created/emptied for writing; null on failure or refusal.
FileObject* f_fobj_open_plain(const char* folder, const char* name);
FileObject* f_fobj_create_plain(const char* folder, const char* name);
bool fileRead(FileObject* f, void* buffer, uint32_t count);
bool fileWrite(FileObject* f, const void* buffer, uint32_t count);
void fileSoftErrorsOn(FileObject* f);
uint8_t fileSoftErrorsOff(FileObject* f);
void f_fobj_flush(FileObject* f);
bool f_fobj_destroy(FileObject* f);
uint32_t fileTell(FileObject* f);
uint32_t f_fobj_seek(FileObject* f, uint32_t position);
uint32_t f_fobj_seek_end(FileObject* f, int32_t distance);
uint32_t fileSeekRelative(FileObject* f, int32_t distance);
uint32_t f_fobj_get_size(FileObject* f);
// Destroys a file object at the end of a scope, so a fatal error that a test
// or fuzz harness unwinds does not leave the file open.
struct FileObjectCloser {
    FileObject* file;
    ~FileObjectCloser() {
        if (file) f_fobj_destroy(file);
    }
};
bool fileExists(const char* path); // true for an existing file, false for a directory
// Puts the file from in the place of the file to in one step, so to is either
// the old file or the whole new one; false (nothing changed) on failure.
bool fileReplace(const char* from, const char* to);
bool f_mkdir(const char* path);
// Removes a file; false when it cannot.
bool fileDelete(const char* path);
// A regular file of a folder of files from peers (the download cache).
struct PlainFolderFile {
    char name[256];
    uint64_t size;
    int64_t modified; // ns since the epoch: when it was last written or touched
};
// The regular files of folder, as f_fobj_open_plain would reach them (the
// folder not a link; links and other kinds left out). False when the folder
// cannot be read.
bool fileListPlain(const char* folder, std::vector<PlainFolderFile>* files);
// Marks the regular file name inside folder as used now (its modification
// time); removes it. Names as f_fobj_open_plain takes them; false when there
// is no such file.
bool fileTouchPlain(const char* folder, const char* name);
bool fileDeletePlain(const char* folder, const char* name);
// One search at a time: '*' and '?' match ignoring case, "*.*" matches every
// name; directories are skipped and the names come in a stable case-insensitive
// order. The name is valid until the next search call; null ends the search.
const char* fileFindFirst(const char* pattern);
const char* fileFindNext();
// Stream entries for the sound kit, in the argument order of fread, fwrite,
// fseek (origin 0 start, 1 current, 2 end) and ftell. A failed transfer returns
// 0 items (in soft-error mode the object's error flag is set), a failed seek -1.
uint32_t fileStreamRead(void* buffer, uint32_t size, uint32_t count, FileObject* f);
uint32_t fileStreamWrite(const void* buffer, uint32_t size, uint32_t count, FileObject* f);
int32_t fileStreamSeek(FileObject* f, int32_t offset, int32_t origin);
uint32_t fileStreamTell(FileObject* f);
