// Tileset file writer, 8-bit BMP pictures, and the tileset-pack sub-command.
#include <cstring>
#include <memory>

#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// Cuts a BMP picture into 32 x 32 tiles and packs them, with transparency records and collision
// masks, into a tileset file. ReadBmp8 delivers the pixels top row first, TilesetFromImages makes
// a description of them, and BuildTilesetFile lays that out as four streams. Pixel value 0 is
// transparent throughout, and a mask row is a 32-bit word with bit 0 for the leftmost pixel.
// WriteBmp8 goes the other way, from an image to BMP bytes, and the pack command does not use it.
constexpr uint32_t kTileSize = 32;

// Bit k goes to bit 31 - k, which mirrors a row left to right: 0x00000003 becomes 0xC0000000.
uint32_t ReverseBits(uint32_t v) {
    uint32_t r = 0;
    for (int k = 0; k < 32; ++k) r |= ((v >> k) & 1u) << (31 - k);
    return r;
}

// Assembles the value low byte first, whatever the host's byte order. The top byte is made
// unsigned before the shift, since 0x80 or more would reach the sign bit of an int. The caller
// must know that at + 3 lies inside the buffer.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The collision mask used when a description brings none: each pixel that is not transparent is
// solid.
std::vector<uint32_t> MaskFromImage(const Bytes& image) {
    std::vector<uint32_t> rows(kTileSize, 0);
    for (uint32_t y = 0; y < kTileSize; ++y)
        for (uint32_t x = 0; x < kTileSize; ++x)
            if (image[y * kTileSize + x]) rows[y] |= 1u << x;
    return rows;
}

} // namespace

// First 32 row words, then for each row a run count and its (skip, length) pairs. The length of a
// record varies: a fully transparent tile takes 128 + 32 = 160 bytes, a fully opaque one 128 + 32
// * 3 = 224. The image must hold 1024 bytes, which is not checked here.
Bytes TileTransparencyRecord(const Bytes& image) {
    ByteWriter w;
    for (uint32_t y = 0; y < kTileSize; ++y) {
        uint32_t row = 0;
        for (uint32_t x = 0; x < kTileSize; ++x)
            if (image[y * kTileSize + x]) row |= 1u << x;
        w.U32(row);
    }
    for (uint32_t y = 0; y < kTileSize; ++y) {
        std::vector<std::pair<uint8_t, uint8_t>> runs;
        uint32_t x = 0, end_of_last = 0;
        while (x < kTileSize) {
            if (!image[y * kTileSize + x]) {
                ++x;
                continue;
            }
            uint32_t start = x;
            while (x < kTileSize && image[y * kTileSize + x]) ++x;
            // The skip counts from the end of the previous run, not from the left edge. Pixels 4
            // to 7 and 10 to 11 give (4, 4) and (2, 2). No value exceeds 32, so a byte is enough.
            runs.emplace_back(static_cast<uint8_t>(start - end_of_last), static_cast<uint8_t>(x - start));
            end_of_last = x;
        }
        // The count precedes the pairs, which is why the runs are collected first. Transparent
        // pixels after the last run are not recorded.
        w.U8(static_cast<uint8_t>(runs.size()));
        for (auto [skip, length] : runs) {
            w.U8(skip);
            w.U8(length);
        }
    }
    return w.Take();
}

// *out is written only when all checks have passed.
bool BuildTilesetFile(const TilesetDescription& d, Bytes* out, std::string* error) {
    uint32_t count = static_cast<uint32_t>(d.tiles.size());
    if (count > 1024) {
        *error = "more than 1024 tiles";
        return false;
    }
    if (!d.masks.empty() && d.masks.size() != count) {
        *error = "give a mask for every tile or for none";
        return false;
    }
    // make_unique zeroes the record, so the entries beyond the last tile hold 0 unless they are
    // set below.
    auto info = std::make_unique<TilesetInfo>();
    memcpy(info->palette, d.palette, sizeof info->palette);
    info->tile_count = count;
    ByteWriter images, records, masks;
    std::vector<std::vector<uint32_t>> tile_masks;
    for (uint32_t i = 0; i < count; ++i) {
        const Bytes& image = d.tiles[i];
        // Must come before the record and the mask are made, as both index the full 32 x 32
        // pixels.
        if (image.size() != kTileImageSize) {
            *error = "tile " + std::to_string(i) + " is not 1024 bytes";
            return false;
        }
        bool opaque = true;
        // A single transparent pixel is enough to make the tile not opaque.
        for (uint8_t p : image) opaque = opaque && p != 0;
        info->opaque[i] = opaque;
        // The offset is the stream's size before the tile is added. Images all have one length, so
        // tile 3 starts at 3072; records do not, so their offsets have to be stored.
        info->image_offset[i] = static_cast<uint32_t>(images.Size());
        images.Append(image);
        info->transparency_offset[i] = static_cast<uint32_t>(records.Size());
        records.Append(TileTransparencyRecord(image));
        tile_masks.push_back(d.masks.empty() ? MaskFromImage(image) : d.masks[i]);
        if (tile_masks.back().size() != kTileMaskRows) {
            *error = "the mask of tile " + std::to_string(i) + " does not have 32 rows";
            return false;
        }
    }
    // The file carries the collision masks of the mirrored values too; values
    // without a tile share one empty mask.
    for (uint32_t i = 0; i < count; ++i) {
        // Each tile writes its mask and then the mirrored one, 128 bytes each: tile 0 at 0 and
        // 128, tile 1 at 256 and 384. With two tiles the shared empty mask follows at 512.
        info->mask_offset[i] = static_cast<uint32_t>(masks.Size());
        for (uint32_t row : tile_masks[i]) masks.U32(row);
        info->mask_offset[i + kMirroredTile] = static_cast<uint32_t>(masks.Size());
        for (uint32_t row : tile_masks[i]) masks.U32(ReverseBits(row));
    }
    uint32_t empty = static_cast<uint32_t>(masks.Size());
    for (uint32_t row = 0; row < kTileMaskRows; ++row) masks.U32(0);
    for (uint32_t v = count; v < kMirroredTile; ++v) info->mask_offset[v] = info->mask_offset[v + kMirroredTile] = empty;

    // The record goes into the file as it lies in memory, so a change to the layout of TilesetInfo
    // changes the file format.
    const auto* raw = reinterpret_cast<const uint8_t*>(info.get());
    // The order of the streams is part of the format: record, images, transparency records, masks.
    Bytes streams[4] = {Bytes(raw, raw + sizeof(TilesetInfo)), images.Take(), records.Take(), masks.Take()};
    *out = BuildLevelFormatFile(kTilesetSignature, d.title, kLevelVersion, streams);
    return true;
}

bool ReadBmp8(const Bytes& file, Image8* out, std::string* error) {
    *out = Image8{};
    // 54 bytes are the 14-byte file header and the 40-byte picture header, which cover the fixed
    // offsets read below.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        *error = "not a BMP file";
        return false;
    }
    uint32_t pixels_at = Le32(file, 10);
    uint32_t info_size = Le32(file, 14);
    int32_t width = static_cast<int32_t>(Le32(file, 18));
    int32_t height = static_cast<int32_t>(Le32(file, 22));
    uint16_t bits = Le16(file, 28);
    uint32_t compression = Le32(file, 30);
    uint32_t colours = Le32(file, 46);
    if (bits != 8 || compression != 0 || info_size < 40) {
        *error = "only uncompressed 8-bit BMP pictures are read";
        return false;
    }
    // A negative height marks rows stored from the top down. The lower bound also makes the
    // negation below safe from overflow.
    if (width <= 0 || width > 32768 || height == 0 || height < -32768 || height > 32768) {
        *error = "the picture's size is out of range";
        return false;
    }
    // In a BMP, 0 stands for the full 256 colours of this depth; a larger count is cut to what the
    // palette holds.
    if (colours == 0 || colours > 256) colours = 256;
    bool top_down = height < 0;
    uint32_t rows = static_cast<uint32_t>(top_down ? -height : height);
    // Stored rows are padded to a multiple of 4 bytes, so a width of 30 takes 32.
    uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} + 3) & ~uint64_t{3};
    uint64_t palette_at = 14 + uint64_t{info_size};
    // Both ends are worked out in 64 bits, so large header values cannot wrap round and pass. Only
    // after this may the palette and the pixels be read.
    if (palette_at + 4 * colours > file.size() || pixels_at + stride * rows > file.size()) {
        *error = "the file is cut short";
        return false;
    }
    out->width = static_cast<uint32_t>(width);
    out->height = rows;
    for (uint32_t i = 0; i < colours; ++i) {
        // BMP colours are stored blue, green, red; the palette here holds red first.
        const uint8_t* c = &file[palette_at + 4 * i];
        out->palette[i][0] = c[2];
        out->palette[i][1] = c[1];
        out->palette[i][2] = c[0];
    }
    out->pixels.resize(uint64_t{out->width} * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        // Rows normally come bottom first: in a picture 32 rows high, row 0 is read from stored
        // row 31.
        uint32_t source_row = top_down ? y : rows - 1 - y;
        memcpy(&out->pixels[uint64_t{y} * out->width], &file[pixels_at + stride * source_row], out->width);
    }
    return true;
}

Bytes WriteBmp8(const Image8& image) {
    uint32_t stride = (image.width + 3) & ~3u;
    // File header, picture header and 256 colours of 4 bytes: 1078. A 30 x 10 picture has a stride
    // of 32 and makes a file of 1078 + 320 = 1398 bytes.
    uint32_t pixels_at = 14 + 40 + 1024;
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(pixels_at + stride * image.height);
    w.U32(0);
    w.U32(pixels_at);
    w.U32(40);
    w.S32(static_cast<int32_t>(image.width));
    // A positive height promises rows from the bottom up, which the loop at the end keeps.
    w.S32(static_cast<int32_t>(image.height));
    w.U16(1);
    w.U16(8);
    w.U32(0);
    w.U32(stride * image.height);
    w.U32(2835);
    w.U32(2835);
    w.U32(256);
    w.U32(0);
    for (const auto& c : image.palette) {
        w.U8(c[2]);
        w.U8(c[1]);
        w.U8(c[0]);
        w.U8(0);
    }
    // Testing before the decrement lets the unsigned counter reach row 0 and stop there, and an
    // image without rows writes nothing.
    for (uint32_t y = image.height; y-- > 0;) {
        w.Append(&image.pixels[uint64_t{y} * image.width], image.width);
        for (uint32_t p = image.width; p < stride; ++p) w.U8(0);
    }
    return w.Take();
}

bool TilesetFromImages(const Image8& picture, const Image8* mask, uint32_t count, TilesetDescription* out,
                       std::string* error) {
    if (picture.width % kTileSize || picture.height % kTileSize) {
        *error = "the picture's width and height must be multiples of 32";
        return false;
    }
    if (mask && (mask->width != picture.width || mask->height != picture.height)) {
        *error = "the mask picture must have the size of the picture";
        return false;
    }
    uint32_t columns = picture.width / kTileSize;
    uint64_t cells = uint64_t{columns} * (picture.height / kTileSize);
    // 0 asks for as many tiles as fit, up to 1024: a 320 x 64 picture gives 10 * 2 = 20.
    if (count == 0) count = static_cast<uint32_t>(cells < 1024 ? cells : 1024);
    // This also guards the division by columns below: a picture of zero width has no cells, so the
    // count is 0 and the loop does not run.
    if (count > cells || count > 1024) {
        *error = "the picture holds " + std::to_string(cells) + " tiles; a tileset at most 1024";
        return false;
    }
    // Tiles and masks are replaced, but the title is left alone, so the command can set it
    // beforehand.
    out->tiles.clear();
    out->masks.clear();
    memcpy(out->palette, picture.palette, sizeof out->palette);
    for (uint32_t t = 0; t < count; ++t) {
        // Tiles are numbered along each row of the picture: with 10 columns, tile 12 has its
        // corner at x 64, y 32.
        uint64_t left = uint64_t{t % columns} * kTileSize, top = uint64_t{t / columns} * kTileSize;
        Bytes tile(kTileImageSize);
        std::vector<uint32_t> rows(kTileSize, 0);
        for (uint32_t y = 0; y < kTileSize; ++y)
            for (uint32_t x = 0; x < kTileSize; ++x) {
                uint64_t at = (top + y) * picture.width + left + x;
                tile[y * kTileSize + x] = picture.pixels[at];
                if (mask && mask->pixels[at]) rows[y] |= 1u << x;
            }
        out->tiles.push_back(std::move(tile));
        // Without a mask picture the list stays empty, which tells BuildTilesetFile to derive the
        // masks from the pixels.
        if (mask) out->masks.push_back(std::move(rows));
    }
    return true;
}

int TilesetPackCommand(const Args& args, FILE* out, FILE* err) {
    std::vector<std::string> files;
    std::string mask_path, title;
    int64_t count = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mask" && i + 1 < args.size()) mask_path = args[++i];
        else if (args[i] == "--title" && i + 1 < args.size()) title = args[++i];
        else if (args[i] == "--tiles" && i + 1 < args.size()) count = strtoll(args[++i].c_str(), nullptr, 10);
        else files.push_back(args[i]);
    }
    // A count of 0, also the default, is allowed and means as many tiles as the picture holds.
    if (files.size() != 2 || count < 0 || count > 1024) {
        fprintf(err, "usage: w7tool tileset-pack <picture.bmp> <tileset file> [--mask <mask.bmp>] [--tiles <count>] "
                     "[--title <text>]\n");
        return 2;
    }
    Bytes bytes, file;
    Image8 picture, mask;
    TilesetDescription description;
    std::string error;
    if (!ReadFileBytes(files[0], &bytes, &error) || !ReadBmp8(bytes, &picture, &error)) {
        fprintf(err, "w7tool tileset-pack: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    // The buffer can be used again, because the picture has already been decoded into its own
    // pixels.
    if (!mask_path.empty() && (!ReadFileBytes(mask_path, &bytes, &error) || !ReadBmp8(bytes, &mask, &error))) {
        fprintf(err, "w7tool tileset-pack: %s: %s\n", mask_path.c_str(), error.c_str());
        return 1;
    }
    // The steps run in this order and stop at the first failure. Writing comes last, so a bad
    // title, size or count leaves an existing output file untouched.
    if (!Utf8ToWindows1252(title, &description.title, &error) ||
        !TilesetFromImages(picture, mask_path.empty() ? nullptr : &mask, static_cast<uint32_t>(count), &description,
                           &error) ||
        !BuildTilesetFile(description, &file, &error) || !WriteFileBytes(files[1], file, &error)) {
        fprintf(err, "w7tool tileset-pack: %s\n", error.c_str());
        return 1;
    }
    fprintf(out, "%s: %zu tiles, %zu bytes\n", files[1].c_str(), description.tiles.size(), file.size());
    return 0;
}
