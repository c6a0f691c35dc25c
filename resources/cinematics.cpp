// The film reader: header, chunk groups of the four zlib streams, and the
// frame decoder (rows of literal runs and block copies from the previous frame).
#include "resources/cinematics.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

CinematicReader::~CinematicReader() {
    for (Stream& s : streams_)
        if (s.open) inflateEnd(&s.z);
    if (file_) f_fobj_destroy(file_);
}

void CinematicReader::Corrupt() const {
    f_log_msg_and_fatal_r("The animation file \"%s\" is corrupt", name_);
    // The fatal path does not come back.
    abort();
}

// crc32 of the file's base name in upper case (no folder, no extension).
static uint32_t FilmNameCrc(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    char upper[kLevelNameBufferSize];
    size_t n = 0;
    for (; base[n] && base[n] != '.' && n + 1 < sizeof upper; ++n)
        upper[n] = static_cast<char>(toupper(static_cast<unsigned char>(base[n])));
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(upper), static_cast<uInt>(n)));
}

bool CinematicReader::Open(const char* name) {
    snprintf(name_, sizeof name_, "%s", name);
    file_ = f_fobj_create(name);
    if (!file_) return false;
    fileSoftErrorsOn(file_);
    file_size_ = f_fobj_get_size(file_);
    if (file_size_ < sizeof header_ || !fileRead(file_, &header_, sizeof header_)) Corrupt();
    position_ = sizeof header_;
    if (memcmp(header_.signature, kCinematicSignature, sizeof kCinematicSignature) != 0) Corrupt();
    if (header_.name_crc != FilmNameCrc(name)) Corrupt();
    // The player copies one byte per pixel, and all sizes must fit our buffers.
    if (header_.depth != 8 || header_.width == 0 || header_.height == 0 || header_.width > kFilmMaxSide ||
        header_.height > kFilmMaxSide || header_.chunk_size > kFilmMaxStreamSize)
        Corrupt();
    for (int i = 0; i < 4; ++i) {
        if (header_.stream_sizes[i] > kFilmMaxStreamSize) Corrupt();
        Stream& s = streams_[i];
        s.buffer.assign(header_.stream_sizes[i], 0);
        if (inflateInit(&s.z) != Z_OK) Corrupt();
        s.open = true;
    }
    chunk_.assign(header_.chunk_size, 0);
    const size_t frame_size = size_t(header_.width) * header_.height;
    current_.assign(frame_size, 0);
    previous_.assign(frame_size, 0);
    for (int k = 0; k < 256; ++k) row_offsets_[k] = (k - 127) * static_cast<int32_t>(header_.width);
    return true;
}

void CinematicReader::ReadChunkGroup() {
    for (Stream& s : streams_) {
        uint32_t length = 0;
        if (file_size_ - position_ < 4 || !fileRead(file_, &length, 4)) Corrupt();
        position_ += 4;
        s.read = 0;
        s.produced = 0;
        if (length == 0) continue;
        // The chunk buffer holds the header's largest chunk; the chunk must also be in the file.
        if (length > header_.chunk_size || length > file_size_ - position_) Corrupt();
        if (!fileRead(file_, chunk_.data(), length)) Corrupt();
        position_ += length;
        s.z.next_in = chunk_.data();
        s.z.avail_in = length;
        s.z.next_out = s.buffer.data();
        s.z.avail_out = static_cast<uInt>(s.buffer.size());
        const int result = inflate(&s.z, Z_PARTIAL_FLUSH);
        // A chunk whose data does not fit the stream's buffer would lose the rest.
        if (result < 0 || result == Z_NEED_DICT || (s.z.avail_in != 0 && result != Z_STREAM_END)) Corrupt();
        s.produced = static_cast<uint32_t>(s.buffer.size()) - s.z.avail_out;
    }
}

const uint8_t* CinematicReader::Take(int stream, uint32_t count) {
    Stream& s = streams_[stream];
    if (count > s.produced - s.read) Corrupt();
    const uint8_t* p = s.buffer.data() + s.read;
    s.read += count;
    return p;
}

uint8_t CinematicReader::TakeByte(int stream) { return *Take(stream, 1); }

uint16_t CinematicReader::TakeU16(int stream) {
    const uint8_t* p = Take(stream, 2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void CinematicReader::DecodeFrame() {
    bool used_up = true;
    for (const Stream& s : streams_)
        if (s.read < s.produced) used_up = false;
    if (used_up) ReadChunkGroup();

    if (TakeByte(kCineOps) == 1) {
        memcpy(palette, Take(kCinePixels, sizeof palette), sizeof palette);
        palette_pending = true;
    }
    const uint32_t width = header_.width;
    const int32_t height = static_cast<int32_t>(header_.height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = current_.data() + size_t(y) * width;
        const uint8_t* prev_row = previous_.data() + size_t(y) * width;
        Stream& ops = streams_[kCineOps];
        if (ops.read < ops.produced && ops.buffer[ops.read] == 0x80) {
            ++ops.read;
            memcpy(row, prev_row, width);
            continue;
        }
        uint32_t x = 0;
        for (;;) {
            const uint8_t b = TakeByte(kCineOps);
            if (b == 0x80) break;
            if (b < 0x80) {
                const uint32_t length = b == 0 ? TakeU16(kCineOps) : b;
                if (length > width - x) Corrupt();
                // A run of length 0 copies nothing; the pixel stream may then
                // be empty, and memcpy must not see its null buffer.
                const uint8_t* pixels = Take(kCinePixels, length);
                if (length != 0) memcpy(row + x, pixels, length);
                x += length;
            } else {
                const uint32_t length = b == 0x81 ? TakeU16(kCineOps) : (b & 0x7Fu) + 22;
                const uint32_t column = TakeU16(kCineColumns);
                const int32_t source_y = y + row_offsets_[TakeByte(kCineRows)] / static_cast<int32_t>(width);
                // Copies stay inside the row and inside the previous frame.
                if (length > width - x || column > width || length > width - column || source_y < 0 ||
                    source_y >= height)
                    Corrupt();
                memcpy(row + x, previous_.data() + size_t(source_y) * width + column, length);
                x += length;
            }
        }
    }
}
