// The tileset file: palette, tile pictures, transparency records and collision
// masks, and what the level makes of them (mirrored copies, the caption strip).
// Offsets come from outside (servers send tilesets too), so every one is
// checked against its stream before it becomes a pointer.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/platform.h"
#include "platform/startup_hooks.h"
#include "resources/level_file_internal.h"
#include "resources/resources.h"

// Reads a tileset file in two stages, so that a bad file never reaches the drawing tables.
// ParseTilesetFile checks the header, the checksum and the offsets and fills a record, and
// InstallTilesetTables turns such a record into one pointer per tile value, then builds the
// caption strip and the mirrored copies from those tables. LoadTileset connects the stages through
// an install hook. The tables point straight into blocks of memory pool 0, so they hold only as
// long as that pool memory does.
TilesetInfo tileset;
const uint8_t* tile_images[kTileValues];
const uint8_t* tile_transparency[kTileValues];
const uint32_t* tile_masks[kTileValues];

namespace {

constexpr uint32_t kHeaderSize = sizeof(LevelFileHeader);
constexpr uint32_t kTileMaskSize = kTileMaskRows * 4;
// Room after each stream block, so a drawer reading a little ahead stays inside it.
constexpr uint32_t kBlockPadding = 32;

// What a tile value without a picture in the file shows: nothing.
alignas(4) const uint8_t kEmptyImage[kTileImageSize + kBlockPadding] = {};
// All zeros form a valid record: empty mask words, then a run count of 0 for each row.
const uint8_t kEmptyTransparency[kTransparencyMaskSize + kTileMaskRows + kBlockPadding] = {};

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 does not fit a signed int.
uint32_t LoadLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> 8 * i);
}

// Bit 0 trades places with bit 31, so 0x00000001 becomes 0x80000000. Applied to a row's mask word,
// this turns the row left to right.
uint32_t ReverseBits(uint32_t v) {
    uint32_t r = 0;
    for (int k = 0; k < 32; ++k) r |= ((v >> k) & 1u) << (31 - k);
    return r;
}

// True when a whole transparency record lies in the block and every run stays
// inside its 32-pixel row (lengths 1 to 32), as the drawers take for granted.
bool ValidTransparencyRecord(const uint8_t* block, uint32_t size, uint32_t offset) {
    // The offset is compared first because size - offset would wrap to a huge number for an offset
    // past the end.
    if (offset > size || size - offset < kTransparencyMaskSize) return false;
    uint32_t at = offset + kTransparencyMaskSize;
    for (uint32_t row = 0; row < kTileMaskRows; ++row) {
        if (at >= size) return false;
        uint32_t runs = block[at++];
        // Each run takes two bytes, a skip and a length. Here at is no greater than size, so the
        // subtraction cannot wrap.
        if (size - at < 2 * runs) return false;
        uint32_t x = 0;
        for (uint32_t k = 0; k < runs; ++k, at += 2) {
            uint32_t skip = block[at], length = block[at + 1];
            // Runs (4, 8) and (10, 10) bring x to 12 and then to exactly 32, which passes. One
            // more run would fail, since its length must be at least 1.
            if (length == 0 || x + skip + length > 32) return false;
            x += skip + length;
        }
    }
    return true;
}

// The size leaves out the padding, so an offset checked against it cannot place a picture, record
// or mask partly in the padding.
struct StreamBlock {
    uint8_t* data;
    uint32_t size;
};

// Pictures and records are checked only below tile_count, as the install step uses the empty ones
// from there on. Masks are checked for every tile value, because that step takes all of them from
// the file.
int CheckTileOffsets(const TilesetInfo& info, const StreamBlock& images, const StreamBlock& records,
                     const StreamBlock& masks) {
    if (info.tile_count > 1024) return kReadFailed;
    for (uint32_t v = 0; v < info.tile_count; ++v) {
        uint32_t image = info.image_offset[v];
        // A block smaller than one picture is refused first, or the subtraction would wrap and let
        // nearly any offset through.
        if (images.size < kTileImageSize || image > images.size - kTileImageSize) return kReadFailed;
        if (!ValidTransparencyRecord(records.data, records.size, info.transparency_offset[v])) return kReadFailed;
    }
    for (uint32_t v = 0; v < kTileValues; ++v) {
        uint32_t mask = info.mask_offset[v];
        // The mask is later read through a uint32_t pointer, hence the multiple of 4.
        if (mask % 4 != 0 || masks.size < kTileMaskSize || mask > masks.size - kTileMaskSize) return kReadFailed;
    }
    return kReadOk;
}

// The mirrored form of a transparency record, built in space reserved from pool 0.
const uint8_t* MirrorTransparencyRecord(const uint8_t* source) {
    // The final length is known only after writing, so a generous span is reserved and just the
    // used part is committed. In a checked record each run covers a pixel, so a row has at most 32
    // runs and takes at most 65 bytes.
    auto* out = static_cast<uint8_t*>(memPoolReserve(0, 4096));
    for (uint32_t row = 0; row < kTileMaskRows; ++row)
        StoreLe32(out + row * 4, ReverseBits(LoadLe32(source + row * 4)));
    const uint8_t* in = source + kTransparencyMaskSize;
    uint8_t* put = out + kTransparencyMaskSize;
    for (uint32_t row = 0; row < kTileMaskRows; ++row) {
        uint32_t runs = *in++;
        *put++ = static_cast<uint8_t>(runs);
        if (runs > 0) {
            // The runs read from the right: the first skip is what the row leaves
            // free at its right end, then the lengths and skips in reverse order.
            uint32_t total = 0;
            for (uint32_t k = 0; k < 2 * runs; ++k) total += in[k];
            *put++ = static_cast<uint8_t>(32 - total);
            // For the bytes 4, 8, 10, 6 the total is 28, so the mirrored row is 4, 6, 10, 8. The
            // old first skip of 4 is not written: it becomes the free space at the right end, and
            // the run count stays the same.
            for (uint32_t k = runs; k-- > 0;) {
                *put++ = in[2 * k + 1];
                if (k > 0) *put++ = in[2 * k];
            }
        }
        in += 2 * runs;
    }
    uint32_t used = static_cast<uint32_t>(put - out);
    memset(put, 0, kBlockPadding);
    memPoolCommit(0, used + kBlockPadding);
    return out;
}

// Entry i + 1024 of every tile the level uses mirrored gets its own copies,
// so the drawers never mirror while they draw.
void MakeMirroredCopies() {
    // Runs after the tables are filled, since it copies from them. Masks get no copy here, because
    // the file brings its own offset for the mirrored values too.
    for (uint32_t i = 0; i < 1024; ++i) {
        if (!level_info.mirrored_use[i]) continue;
        uint32_t m = i + kMirroredTile;
        tileset.opaque[m] = tileset.opaque[i];
        auto* image = static_cast<uint8_t*>(memPoolAlloc(0, kTileImageSize + kBlockPadding));
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) image[y * 32 + x] = tile_images[i][y * 32 + 31 - x];
        memset(image + kTileImageSize, 0, kBlockPadding);
        tile_images[m] = image;
        tile_transparency[m] = MirrorTransparencyRecord(tile_transparency[i]);
    }
}

} // namespace

// On failure the record may be partly filled: info is written before the later checks, the three
// block pointers only after all have passed. The streams are read in file order, which is info,
// pictures, transparency records, masks.
int ParseTilesetFile(FileObject* file, uint32_t file_size, TilesetRecord* record) {
    TilesetRecord& r = *record;
    LevelFileHeader h;
    auto* bytes = reinterpret_cast<uint8_t*>(&h);
    if (!ReadSoft(file, bytes, kDataFileNoticeSize) || memcmp(h.notice, kDataFileNotice, kDataFileNoticeSize) != 0)
        return kReadBadSignature;
    if (!ReadSoft(file, bytes + kDataFileNoticeSize, kHeaderSize - kDataFileNoticeSize) ||
        memcmp(h.signature, kTilesetSignature, sizeof kTilesetSignature) != 0)
        return kReadBadSignature;
    if (h.file_size != file_size) return kReadSizeMismatch;
    if (FileSpanCrc(file, file_size - kHeaderSize) != h.crc) return kReadDataError;

    uint32_t produced = 0;
    int code = ReadZlibBlock(file, &r.info, sizeof r.info, h.streams[0].packed_size, &produced);
    if (code != kReadOk) return code;
    if (produced != sizeof r.info) return kReadSizeMismatch;

    StreamBlock blocks[3];
    for (int s = 0; s < 3; ++s) {
        // Stream 0 was the info, so blocks 0, 1 and 2 belong to streams 1, 2 and 3.
        uint32_t size = h.streams[s + 1].size;
        if (!PlausibleStreamSize(size, h.streams[s + 1].packed_size)) return kReadFailed;
        // A size near 4 GB would wrap with the padding and the block be too small.
        if (size > UINT32_MAX - kBlockPadding) return kReadFailed;
        blocks[s] = {static_cast<uint8_t*>(memPoolAlloc(0, size + kBlockPadding)), size};
        if (!blocks[s].data) return kReadFailed;
        // The stream fills only size bytes, so the padding has to be cleared separately.
        memset(blocks[s].data + size, 0, kBlockPadding);
    }
    for (int s = 0; s < 3; ++s)
        if ((code = ReadExactStream(file, blocks[s].data, blocks[s].size, h.streams[s + 1].packed_size)) != kReadOk)
            return code;
    if ((code = CheckTileOffsets(r.info, blocks[0], blocks[1], blocks[2])) != kReadOk) return code;
    r.images = blocks[0].data;
    r.transparency = blocks[1].data;
    r.masks = blocks[2].data;
    r.crc = h.crc;
    return kReadOk;
}

void InstallTilesetTables(const TilesetRecord& record) {
    memcpy(&tileset, &record.info, sizeof tileset);
    for (uint32_t v = 0; v < kTileValues; ++v) {
        // Values from tile_count up get the empty picture and record. MakeMirroredCopies later
        // replaces those of the mirrored tiles in use.
        if (v < tileset.tile_count) {
            tile_images[v] = record.images + tileset.image_offset[v];
            tile_transparency[v] = record.transparency + tileset.transparency_offset[v];
        } else {
            tile_images[v] = kEmptyImage;
            tile_transparency[v] = kEmptyTransparency;
            tileset.opaque[v] = 0;
        }
        tile_masks[v] = reinterpret_cast<const uint32_t*>(record.masks + tileset.mask_offset[v]);
    }
    // Both calls read tile_images, so they must come after the loop.
    BuildCaptionImage();
    MakeMirroredCopies();
}

// Only the pointers are dropped. The pool memory and the contents of tileset stay as they are.
void ForgetTileset() {
    std::fill(std::begin(tile_images), std::end(tile_images), nullptr);
    std::fill(std::begin(tile_transparency), std::end(tile_transparency), nullptr);
    std::fill(std::begin(tile_masks), std::end(tile_masks), nullptr);
}

// The name is changed in place to carry the extension, so it must be a writable buffer of
// kLevelNameBufferSize bytes.
int LoadTileset(char* name) {
    if (!name || !SetNameExtension(name, kLevelNameBufferSize, ".w7t")) return kReadFileNotFound;
    FileObject* file = f_fobj_create(name);
    if (!file) return kReadFileNotFound;
    TilesetRecord record;
    int code;
    {
        // The inner scope closes the file before the install hook runs.
        FileObjectCloser closer{file};
        code = ParseTilesetFile(file, f_fobj_get_size(file), &record);
    }
    if (code == kReadOk && level_install_hooks.install_tileset) level_install_hooks.install_tileset(record);
    return code;
}

// Gives the stored checksum only when it matches the file's contents, and 0 otherwise. Nothing is
// unpacked and no table changes.
uint32_t TilesetFileCrc(char* name) {
    if (!name || !SetNameExtension(name, kLevelNameBufferSize, ".w7t")) return 0;
    FileObject* file = f_fobj_create(name);
    if (!file) return 0;
    uint32_t size = f_fobj_get_size(file);
    LevelFileHeader h;
    uint32_t crc = 0;
    // The size test comes first so that size - kHeaderSize cannot wrap.
    if (size > kHeaderSize && ReadSoft(file, &h, sizeof h) &&
        memcmp(h.signature, kTilesetSignature, sizeof kTilesetSignature) == 0 && h.file_size == size &&
        FileSpanCrc(file, size - kHeaderSize) == h.crc)
        crc = h.crc;
    f_fobj_destroy(file);
    return crc;
}

void BuildCaptionImage() {
    uint32_t tiles = tileset.tile_count < 1024 ? tileset.tile_count : 1024;
    uint32_t count = 0;
    for (uint32_t j = 0; j < tiles; ++j)
        if (tile_types[j & 1023] > 3) ++count;
    if (count == 0) {
        ClearCaptionImage();
        return;
    }
    uint32_t width = count * 32;
    // A tile takes 32 * 32 pixels of 4 bytes, which is 4096. With at most 1024 tiles the product
    // stays within 4 MB.
    auto* strip = static_cast<uint8_t*>(f_malloc(count * 4096));
    uint32_t column = 0;
    for (uint32_t j = 0; j < tiles; ++j) {
        if (tile_types[j & 1023] <= 3) continue;
        const uint8_t* image = tile_images[j];
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t* c = tileset.palette[image[y * 32 + x]]; // red, green, blue
                // The chosen tiles stand side by side in one wide picture. With three of them the
                // width is 96, so the second line of the third tile starts at (96 + 64) * 4 = 640.
                uint8_t* p = strip + (y * width + column + x) * 4;
                p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 0;
            }
        }
        column += 32;
    }
    SetCaptionImage(strip, width);
    f_free(strip);
}

void ClearCaptionImage() { SetCaptionImage(nullptr, 0); }
