// Shared by the fuzz targets of the level and tileset files, which have one
// container form: a scratch folder, unpacked streams packed by the target,
// and the size and CRC fields set right on request.
#pragma once
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "fuzz/zlib_pack.h"
#include "host/host.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace level_fuzz {

struct FuzzFatal {};

#define REQUIRE(condition)         \
    do {                           \
        if (!(condition)) abort(); \
    } while (0)

constexpr size_t kHeader = sizeof(LevelFileHeader);

inline uint32_t fake_ms = 0;
// The files live in a scratch folder, named by whole paths: libFuzzer reads
// its corpus folders by relative paths after the first run.
inline std::string folder;

inline std::string InFolder(const char* name) { return folder + "/" + name; }

// Makes the scratch folder and turns fatal errors into an unwind.
inline void SetupScratch(const char* prefix) {
    folder = fuzz_scratch::MakeFolder(prefix);
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    HostSetTimeSource([] { return fake_ms; });
    StartMillisecondClock();
}

inline bool TakeStream(const uint8_t*& p, const uint8_t* end, std::vector<uint8_t>* out) {
    if (end - p < 4) return false;
    uint32_t length;
    memcpy(&length, p, 4);
    p += 4;
    if (static_cast<size_t>(end - p) < length) return false;
    out->assign(p, p + length);
    p += length;
    return true;
}

// Packs one stream behind the header already in file.
inline void AppendPackedStream(std::vector<uint8_t>* file, int s, const std::vector<uint8_t>& raw, bool keep_size) {
    const size_t packed = fuzz_pack::AppendPacked(raw.data(), raw.size(), file);
    auto* h = reinterpret_cast<LevelFileHeader*>(file->data());
    h->streams[s].packed_size.set(static_cast<uint32_t>(packed));
    if (!keep_size) h->streams[s].size.set(static_cast<uint32_t>(raw.size()));
}

inline void WriteContainer(std::vector<uint8_t> file, bool fix, const char* name) {
    if (fix && file.size() >= kHeader) {
        auto* h = reinterpret_cast<LevelFileHeader*>(file.data());
        h->file_size.set(static_cast<uint32_t>(file.size()));
        h->crc.set(static_cast<uint32_t>(crc32(0, file.data() + kHeader, static_cast<uInt>(file.size() - kHeader))));
    }
    fuzz_scratch::WriteWholeFile(InFolder(name), file.data(), file.size());
}

} // namespace level_fuzz
