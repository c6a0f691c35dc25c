// The credits screen's "Tiles.Offset" and "Tiles.Order" resources are
// outside input. Input: a count n (first byte, up to 63), n offsets (4 bytes
// each), then the tile bytes. Every offset goes through the table's checks
// and every tile is drawn over a cell with guards on both sides: nothing may
// be read past the tile bytes or written outside the cell.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/high_scores.h"

namespace {

OrderTile table[kOrderTileCount];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t n = data[0] & 63;
    if (size < 1 + 4 * size_t(n)) return 0;
    std::vector<int32_t> offsets(n);
    if (n) memcpy(offsets.data(), data + 1, 4 * size_t(n));
    const size_t tiles_size = size - 1 - 4 * size_t(n);
    // Exactly the tile bytes, so a read past them is seen.
    uint8_t* tiles = static_cast<uint8_t*>(malloc(tiles_size ? tiles_size : 1));
    if (tiles_size) memcpy(tiles, data + 1 + 4 * n, tiles_size);
    BuildOrderTileTable(offsets.data(), n, tiles, uint32_t(tiles_size), table);

    uint8_t shade[kShadeLutSize];
    for (uint32_t i = 0; i < kShadeLutSize; ++i) shade[i] = uint8_t(i * 7 + (i >> 8));
    uint8_t guarded[64 + 1024 + 64];
    memset(guarded, 0xA5, sizeof guarded);
    uint8_t* cell = guarded + 64;
    for (uint32_t i = 0; i < n + 1 && i < uint32_t(kOrderTileCount); ++i) {
        const OrderTile& tile = table[i];
        if (tile.data != kBlankOrderTile && (tile.data < tiles || tile.data + tile.size != tiles + tiles_size)) abort();
        (void)OrderTileMask(tile);
        DrawOrderTile(tile, cell, i & 1 ? shade : nullptr);
    }
    for (int i = 0; i < 64; ++i)
        if (guarded[i] != 0xA5 || guarded[64 + 1024 + i] != 0xA5) abort();
    free(tiles);
    return 0;
}
