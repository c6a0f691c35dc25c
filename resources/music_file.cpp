// Music: a level's or screen's module, either in a "MUSE" wrapper (".w7b")
// holding one zlib-compressed "AM  " module, or as a plain module file that
// the sound layer opens itself.
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "resources/resources.h"

char current_music_name[kMusicNameSize];

namespace {

void StoreMusicName(const char* name) {
    snprintf(current_music_name, sizeof current_music_name, "%.*s", kMusicNameLength, name);
}

bool NamesWrapper(const char* name) {
    char upper[kMusicPathSize];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof upper; ++i)
        upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
    upper[i] = 0;
    return strstr(upper, ".W7B") != nullptr;
}

} // namespace

void* ReadMusicWrapper(FileObject* file, uint32_t* module_size) {
    uint32_t file_size = f_fobj_get_size(file);
    MusicFileHeader header;
    fileSoftErrorsOn(file);
    if (file_size < sizeof header || !fileRead(file, &header, sizeof header)) return nullptr;
    if (memcmp(header.signature, kMusicSignature, sizeof header.signature) != 0) return nullptr;
    if (header.file_size != file_size) return nullptr;
    // Both sizes are held against what the file can hold before any block is
    // taken: the packed bytes lie inside it, and zlib never inflates a byte
    // into more than 1032.
    if (header.packed_size > file_size - sizeof header) return nullptr;
    if (header.size == 0 || header.size > uint64_t{header.packed_size} * 1032 + 64) return nullptr;

    auto* packed = static_cast<uint8_t*>(f_memAlloc_1(header.packed_size));
    auto* module = static_cast<uint8_t*>(f_memAlloc_1(header.size));
    uLongf produced = header.size;
    bool ok = fileRead(file, packed, header.packed_size) &&
              uncompress(module, &produced, packed, header.packed_size) == Z_OK && produced == header.size;
    memFree(packed);
    if (!ok) {
        memFree(module);
        return nullptr;
    }
    *module_size = header.size;
    return module;
}

bool LoadMusic(const char* name) {
    if (!name) return false;
    char path[kMusicPathSize];
    if (strchr(name, '.')) snprintf(path, sizeof path, "%s", name);
    else snprintf(path, sizeof path, "%s.w7b", name);
    if (!NamesWrapper(path)) {
        StoreMusicName(name);
        return LoadMusicFile(path);
    }
    FileObject* file = f_fobj_create(path);
    if (!file) return false;
    uint32_t size = 0;
    void* module = ReadMusicWrapper(file, &size);
    f_fobj_destroy(file);
    if (!module) return false;
    f_msg_cb_handler1();
    bool loaded = LoadMusicFromMemory(module, size);
    // The kit keeps its own copy.
    memFree(module);
    if (loaded) StoreMusicName(name);
    return loaded;
}
