// The data library: named zlib resources found through a packed directory,
// opened and checked once on the first request and kept open for the run.
#include <zlib.h>

#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

constexpr uint8_t kDefaultTag = 1;
constexpr uint32_t kCrcStep = 32768;
// deflate never packs more than about 1032 bytes into one; a size beyond that
// can only come from damage and would ask for absurd amounts of memory.
constexpr uint64_t kMostInflatedPerPackedByte = 1032;

struct DataLibrary {
    bool loaded = false;
    FileObject* file = nullptr;
    DataLibraryHeader header{};
    LibraryDirEntry* entries = nullptr;
    uint32_t count = 0;
};
DataLibrary library;

bool PlausibleInflatedSize(uint32_t size, uint32_t packed_size) {
    return size <= uint64_t{packed_size} * kMostInflatedPerPackedByte + 64;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
        if (!*a) return true;
    }
}

// Closes the file before the fatal path runs, so nothing stays open whichever
// way that path ends.
bool ReportCorruptLibrary() {
    CloseDataLibrary();
    f_log_msg_and_fatal_r("The library file '%s' is incomplete, corrupt or of an unknown version.",
                          kDataLibraryName);
    return false;
}

bool ReadHeader(FileObject* f, DataLibraryHeader* h) {
    fileSoftErrorsOn(f);
    bool ok = fileRead(f, h, sizeof *h);
    if (fileSoftErrorsOff(f)) ok = false;
    return ok;
}

bool OpenLibrary() {
    if (library.loaded) return true;
    CloseDataLibrary();
    library.file = f_fobj_create(kDataLibraryName);
    if (!library.file) {
        f_log_msg_and_fatal_r("Could not find the library file '%s'.", kDataLibraryName);
        return false;
    }
    FileObject* f = library.file;
    DataLibraryHeader& h = library.header;
    uint32_t real_size = f_fobj_get_size(f);
    // A file too short for its header is as damaged as one with a wrong field.
    if (!ReadHeader(f, &h) || memcmp(h.signature, kDataLibrarySignature, sizeof h.signature) != 0 ||
        h.version != kDataLibraryVersion || h.file_size != real_size ||
        h.crc != FileSpanCrc(f, real_size - sizeof h))
        return ReportCorruptLibrary();

    // The directory sizes lie outside the CRC, so they get checks of their own.
    uint64_t dir_end = sizeof h + uint64_t{h.dir_packed_size};
    if (dir_end > real_size || !PlausibleInflatedSize(h.dir_size, h.dir_packed_size))
        return ReportCorruptLibrary();
    library.entries = static_cast<LibraryDirEntry*>(memAlloc(kDefaultTag, h.dir_size));
    uint32_t produced = 0;
    if (ReadZlibBlock(f, library.entries, h.dir_size, h.dir_packed_size, &produced) != kReadOk ||
        produced != h.dir_size)
        return ReportCorruptLibrary();

    library.count = h.dir_size / sizeof(LibraryDirEntry);
    for (uint32_t i = 0; i < library.count; ++i) {
        LibraryDirEntry& e = library.entries[i];
        e.name[sizeof e.name - 1] = 0;
        uint64_t start = dir_end + e.offset;
        if (start + e.packed_size > real_size || !PlausibleInflatedSize(e.size, e.packed_size))
            return ReportCorruptLibrary();
        e.offset = static_cast<uint32_t>(start);
    }
    library.loaded = true;
    return true;
}

const LibraryDirEntry* FindLibraryResource(const char* name) {
    if (!OpenLibrary()) return nullptr;
    if (!name) name = "";
    for (uint32_t i = 0; i < library.count; ++i)
        if (SameNameIgnoringCase(library.entries[i].name, name)) return &library.entries[i];
    f_log_msg_and_exit("Can't find library resource '%s'", name);
    return nullptr;
}

bool ReadLibraryResource(const LibraryDirEntry* e, void* destination) {
    f_fobj_seek(library.file, e->offset);
    uint32_t produced = 0;
    // The whole file passed its CRC, but a stream written wrongly would still
    // leave the caller's buffer half filled.
    if (ReadZlibBlock(library.file, destination, e->size, e->packed_size, &produced) != kReadOk ||
        produced != e->size) {
        f_log_msg_and_fatal_r("The library resource '%s' in '%s' is damaged.", e->name, kDataLibraryName);
        return false;
    }
    return true;
}

} // namespace

bool LoadLibraryResource(const char* name, void* destination, uint32_t capacity) {
    const LibraryDirEntry* e = FindLibraryResource(name);
    if (!e || e->size > capacity) return false;
    return ReadLibraryResource(e, destination);
}

bool TryLoadLibraryResource(const char* name, void* destination, uint32_t capacity) {
    if (!OpenLibrary()) return false;
    for (uint32_t i = 0; i < library.count; ++i) {
        const LibraryDirEntry& e = library.entries[i];
        if (!SameNameIgnoringCase(e.name, name ? name : "")) continue;
        return e.size <= capacity && ReadLibraryResource(&e, destination);
    }
    return false;
}

bool LibraryHasResource(const char* name) {
    if (!OpenLibrary()) return false;
    for (uint32_t i = 0; i < library.count; ++i)
        if (SameNameIgnoringCase(library.entries[i].name, name ? name : "")) return true;
    return false;
}

void* LoadLibraryResourceAlloc(const char* name, int pool) {
    const LibraryDirEntry* e = FindLibraryResource(name);
    if (!e) return nullptr;
    void* block = memPoolAlloc(pool, e->size);
    if (!block || !ReadLibraryResource(e, block)) return nullptr;
    return block;
}

uint32_t LibraryResourceSize(const char* name) {
    const LibraryDirEntry* e = FindLibraryResource(name);
    return e ? e->size : 0;
}

void CloseDataLibrary() {
    if (library.file) f_fobj_destroy(library.file);
    if (library.entries && memPoolExists()) memFree(library.entries);
    library = DataLibrary{};
}

int ReadZlibBlock(FileObject* file, void* destination, uint32_t destination_size, uint32_t packed_size,
                  uint32_t* produced) {
    if (produced) *produced = 0;
    if (!file) return kReadFailed;
    // A length past the end of the file is damage: refuse it before taking the memory.
    uint32_t here = fileTell(file);
    uint32_t size = f_fobj_get_size(file);
    if (here > size || packed_size > size - here) return kReadFailed;

    auto* packed = static_cast<uint8_t*>(memAlloc(kDefaultTag, packed_size));
    fileSoftErrorsOn(file);
    fileRead(file, packed, packed_size);
    if (fileSoftErrorsOff(file)) {
        memFree(packed);
        return kReadFailed;
    }
    uLongf out = destination_size;
    int z = uncompress(static_cast<Bytef*>(destination), &out, packed, packed_size);
    memFree(packed);
    // Long loads keep the window alive.
    f_msg_cb_handler1();
    if (produced) *produced = static_cast<uint32_t>(out);
    if (z == Z_DATA_ERROR) return kReadDataError;
    if (z != Z_OK) return kReadZlibError;
    return kReadOk;
}

uint32_t FileSpanCrc(FileObject* file, uint32_t count) {
    uint32_t here = fileTell(file);
    auto* buffer = static_cast<uint8_t*>(memAlloc(kDefaultTag, kCrcStep));
    uLong crc = 0;
    while (count > 0) {
        uint32_t step = count < kCrcStep ? count : kCrcStep;
        if (!fileRead(file, buffer, step)) break;
        crc = crc32(crc, buffer, step);
        count -= step;
    }
    memFree(buffer);
    f_fobj_seek(file, here);
    return static_cast<uint32_t>(crc);
}

void f_set_cwd() {
    // An installed game reads its data where it was installed.
    const std::string data = FolderOf(kDataFiles);
    if (!data.empty()) {
        HostSetCurrentDirectory(data.c_str());
        return;
    }
    // Linux paths run longer than the 512 bytes a Windows module name needed.
    char path[4096];
    HostGetModuleFileName(path, sizeof path);
    char* last_separator = nullptr;
    for (char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last_separator = p;
    if (!last_separator) return;
    last_separator[1] = 0;
    HostSetCurrentDirectory(path);
}
