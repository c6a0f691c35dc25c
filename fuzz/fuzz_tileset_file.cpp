// Tileset files are outside input (servers send them). Input: a flags byte,
// then either the file itself (bit 1 clear) or, with bit 1 set, the 262-byte
// header followed by the four streams unpacked, each as a u32 length and its
// bytes; the target packs them. The settings stream is given short: the tile
// count, then the opaque flags and the three offsets of the first 16 tile
// values; the target adds a palette and zeros for the rest. Bit 0 sets the
// size and CRC fields right. Each run loads one fixed level first (textured
// layer, mirrored tiles, caption tiles, animated tiles), so the whole
// LoadTileset runs, and then checks what the drawers rely on.
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/level_format_fuzz.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

using namespace level_fuzz;

constexpr uint32_t kShortEntries = 16;

bool Setup() {
    SetupScratch("pell2_fuzz_tileset");
    LevelDescription level;
    std::string error;
    if (!ParseLevelDescription("tile-type 1 5\ntile-type 3 4\n"
                               "animated 10 1 0 1 1 1 2m 3\n"
                               "layer 3 4 2\nrow 1 2m 3m 1023m\nrow 4 5 6 7\n"
                               "layer 7 8 8 flags 8\nrow 1 2 3 4 5 6 7 8\nrow 9m 10 11 12m\n",
                               &level, &error))
        abort();
    Bytes file;
    if (!BuildLevelFile(level, &file, &error) || !WriteFileBytes(InFolder("fixed.w7l"), file, &error)) abort();
    return true;
}

// The short settings stream as a whole TilesetInfo.
std::vector<uint8_t> WholeInfo(const std::vector<uint8_t>& raw) {
    TilesetInfo info{};
    for (int i = 0; i < 256; ++i) info.palette[i][0] = info.palette[i][1] = info.palette[i][2] = static_cast<uint8_t>(i);
    size_t at = 0;
    auto take = [&](void* field, size_t n) {
        size_t k = raw.size() - at < n ? raw.size() - at : n;
        // An empty stream's data() may be null, which memcpy must not get even for no bytes.
        if (k) memcpy(field, raw.data() + at, k);
        at += k;
    };
    take(&info.tile_count, 4);
    take(info.opaque, kShortEntries);
    take(info.image_offset, 4 * kShortEntries);
    take(info.transparency_offset, 4 * kShortEntries);
    take(info.mask_offset, 4 * kShortEntries);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    return std::vector<uint8_t>(bytes, bytes + sizeof info);
}

bool PackedFile(const uint8_t* data, size_t size, std::vector<uint8_t>* file) {
    if (size < kHeader) return false;
    file->assign(data, data + kHeader);
    const uint8_t* p = data + kHeader;
    const uint8_t* end = data + size;
    for (int s = 0; s < 4; ++s) {
        std::vector<uint8_t> raw;
        if (!TakeStream(p, end, &raw)) return false;
        if (s == 0) raw = WholeInfo(raw);
        AppendPackedStream(file, s, raw, false);
    }
    return true;
}



// What the drawers and the collision code read of every tile value.
void WalkTileset() {
    uint32_t sum = 0;
    for (uint32_t v = 0; v < kTileValues; ++v) {
        REQUIRE(tile_images[v] && tile_transparency[v] && tile_masks[v]);
        REQUIRE(reinterpret_cast<uintptr_t>(tile_masks[v]) % 4 == 0);
        sum += tile_images[v][0] + tile_images[v][kTileImageSize - 1] + tile_masks[v][31];
        const uint8_t* p = tile_transparency[v] + 128;
        for (int row = 0; row < 32; ++row) {
            uint32_t runs = *p++, x = 0;
            for (uint32_t k = 0; k < runs; ++k, p += 2) {
                REQUIRE(p[1] >= 1 && x + p[0] + p[1] <= 32);
                x += p[0] + p[1];
            }
        }
    }
    fake_ms += 333;
    StepAnimatedTiles();
    for (uint32_t v : {0u, 1u, 2u, 1023u, 1023u + 1024u, 1025u, 2047u}) MakeTile16(v);
    DiscardTile16Copies();
    (void)sum;
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t flags = data[0];
    std::vector<uint8_t> file;
    if (flags & 2) {
        if (!PackedFile(data + 1, size - 1, &file)) return 0;
    } else {
        file.assign(data + 1, data + size);
    }
    WriteContainer(file, flags & 1, "fuzz.w7t");

    static uint32_t free_when_fresh = 0;
    if (!memPoolExists() || memTotalFree() != free_when_fresh) {
        if (memPoolExists()) DestroyMemoryPool();
        CreateMemoryPoolSized(9u << 20);
        free_when_fresh = memTotalFree();
    }
    fatal_in_progress = 0;
    try {
        if (LoadLevel(InFolder("fixed").c_str()) != kReadOk) abort();
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", InFolder("fuzz").c_str());
        int code = LoadTileset(name);
        if (getenv("PELL2_FUZZ_VERBOSE")) fprintf(stderr, "LoadTileset: %d\n", code);
        if (code == kReadOk) WalkTileset();
        snprintf(name, sizeof name, "%s", InFolder("fuzz").c_str());
        TilesetFileCrc(name);
    } catch (const FuzzFatal&) {
    }
    ClearCaptionImage();
    memPoolFree(0);
    return 0;
}
