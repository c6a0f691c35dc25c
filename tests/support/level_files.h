// Small levels and tilesets for tests, written by our own writers, and a way
// to take a written file apart and put it back together with changes.
#pragma once
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resources.h"
#include "tools/writer.h"

// A tile picture whose every pixel is colour, with the pixels where hole
// returns true left at 0.
template <class Hole>
Bytes TilePicture(uint8_t colour, Hole hole) {
    Bytes image(kTileImageSize, colour);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            if (hole(x, y)) image[y * 32 + x] = 0;
    return image;
}
inline Bytes SolidTile(uint8_t colour) {
    return TilePicture(colour, [](uint32_t, uint32_t) { return false; });
}

// Eight tiles: 0 empty, 1-6 solid in colours 11..16 (colour 16 + y on
// tile 6's rows), 7 with holes. Palette entry i is (i, 2i, 3i).
inline TilesetDescription SmallTileset() {
    TilesetDescription d;
    d.title = "Test tiles";
    for (int i = 0; i < 256; ++i) {
        d.palette[i][0] = static_cast<uint8_t>(i);
        d.palette[i][1] = static_cast<uint8_t>(2 * i);
        d.palette[i][2] = static_cast<uint8_t>(3 * i);
    }
    d.tiles.push_back(Bytes(kTileImageSize, 0));
    for (uint8_t c = 11; c <= 15; ++c) d.tiles.push_back(SolidTile(c));
    Bytes rows = SolidTile(0);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) rows[y * 32 + x] = static_cast<uint8_t>(16 + y + (x == 0 ? 100 : 0));
    d.tiles.push_back(rows);
    // Row 0: pixel 0 alone; row 1: runs (3, 5) and (4, 10); other rows empty.
    d.tiles.push_back(TilePicture(40, [](uint32_t x, uint32_t y) {
        if (y == 0) return x != 0;
        if (y == 1) return !((x >= 3 && x < 8) || (x >= 12 && x < 22));
        return true;
    }));
    return d;
}

inline Bytes BuildTileset(const TilesetDescription& d) {
    Bytes file;
    std::string error;
    EXPECT_TRUE(BuildTilesetFile(d, &file, &error)) << error;
    return file;
}

inline LevelDescription ParsedLevel(const std::string& text) {
    LevelDescription d;
    std::string error;
    EXPECT_TRUE(ParseLevelDescription(text, &d, &error)) << error;
    return d;
}

inline Bytes BuildLevel(const LevelDescription& d) {
    Bytes file;
    std::string error;
    EXPECT_TRUE(BuildLevelFile(d, &file, &error)) << error;
    return file;
}

// A written level or tileset file, taken apart.
struct UnpackedFile {
    LevelFileHeader header;
    Bytes streams[4];
};

inline UnpackedFile Unpack(const Bytes& file) {
    UnpackedFile u;
    memcpy(&u.header, file.data(), sizeof u.header);
    size_t at = sizeof u.header;
    for (int s = 0; s < 4; ++s) {
        uint32_t packed = u.header.streams[s].packed_size;
        uLongf size = u.header.streams[s].size;
        u.streams[s].resize(size + 1);
        EXPECT_EQ(uncompress(u.streams[s].data(), &size, &file[at], packed), Z_OK);
        u.streams[s].resize(size);
        at += packed;
    }
    return u;
}

// Packs the streams again under the header's notice, signature, title and version.
inline Bytes Repack(const UnpackedFile& u) {
    return BuildLevelFormatFile(reinterpret_cast<const uint8_t*>(u.header.signature),
                                std::string(u.header.title, strnlen(u.header.title, sizeof u.header.title)),
                                u.header.version, u.streams);
}

// Recomputes the size and CRC fields after bytes of a file were changed.
inline void FixSizeAndCrc(Bytes* file) {
    auto* h = reinterpret_cast<LevelFileHeader*>(file->data());
    h->file_size.set(static_cast<uint32_t>(file->size()));
    h->crc.set(Crc32(file->data() + sizeof(LevelFileHeader), file->size() - sizeof(LevelFileHeader)));
}

inline LevelInfo& InfoOf(UnpackedFile& u) { return *reinterpret_cast<LevelInfo*>(u.streams[0].data()); }
