// Films (".w7v", "CineFeed"): the reader of their four zlib streams and the
// player that shows them in their own video mode with their sound cues.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "resources/resources.h"

struct FileObject;

constexpr uint8_t kCinematicSignature[8] = {'C', 'i', 'n', 'e', 'F', 'e', 'e', 'd'};

struct CinematicHeader {
    uint8_t signature[8];    // kCinematicSignature
    uint32_t unread;
    uint32_t name_crc;       // crc32 from 0 of the upper-cased base name of the file
    uint32_t width;
    uint32_t height;
    uint16_t depth;          // 8
    uint16_t ms_per_frame;
    uint32_t frame_count;
    uint32_t stream_sizes[4]; // output buffer of each stream
    uint32_t chunk_size;      // the largest chunk
};
static_assert(sizeof(CinematicHeader) == 52);
static_assert(offsetof(CinematicHeader, name_crc) == 12);
static_assert(offsetof(CinematicHeader, width) == 16);
static_assert(offsetof(CinematicHeader, height) == 20);
static_assert(offsetof(CinematicHeader, depth) == 24);
static_assert(offsetof(CinematicHeader, ms_per_frame) == 26);
static_assert(offsetof(CinematicHeader, frame_count) == 28);
static_assert(offsetof(CinematicHeader, stream_sizes) == 32);
static_assert(offsetof(CinematicHeader, chunk_size) == 48);

// The film's sound cues, resource "SoundFXList.<name>"; ended by frame -1.
struct SoundCue {
    int32_t frame;
    uint32_t sound_id;
    uint32_t volume; // 0..64
    uint32_t pan;    // 0..64
};
static_assert(sizeof(SoundCue) == 16);

// Limits of what a film may ask for; larger values mark a damaged file.
constexpr uint32_t kFilmMaxSide = 2048;
constexpr uint32_t kFilmMaxStreamSize = 8u << 20;

// The streams of a film: 0 operations, 1 source columns, 2 source rows, 3 pixels.
enum CinematicStream { kCineOps = 0, kCineColumns = 1, kCineRows = 2, kCinePixels = 3 };

// One open film. Every way out of a damaged file is the fatal
// "The animation file ... is corrupt"; nothing is read past a buffer.
class CinematicReader {
public:
    CinematicReader() = default;
    CinematicReader(const CinematicReader&) = delete;
    CinematicReader& operator=(const CinematicReader&) = delete;
    ~CinematicReader();

    // False when the file cannot be opened; a wrong signature, name CRC or
    // size ends the program. name is the file name as the caller gave it.
    bool Open(const char* name);
    const CinematicHeader& header() const { return header_; }
    // Refills the streams when all are used up, then decodes the next frame
    // into the current buffer.
    void DecodeFrame();
    // The current frame becomes the previous one.
    void SwapFrames() { current_.swap(previous_); }
    uint8_t* current() { return current_.data(); }
    // Set by a frame that carries a palette (256 entries red, green, blue, flags).
    bool palette_pending = false;
    uint8_t palette[1024] = {};

private:
    [[noreturn]] void Corrupt() const;
    void ReadChunkGroup();
    uint8_t TakeByte(int stream);
    uint16_t TakeU16(int stream);
    const uint8_t* Take(int stream, uint32_t count);

    char name_[kLevelNameBufferSize] = {};
    FileObject* file_ = nullptr;
    uint32_t file_size_ = 0;
    uint32_t position_ = 0;
    CinematicHeader header_{};
    struct Stream {
        z_stream z{};
        bool open = false;
        std::vector<uint8_t> buffer;
        uint32_t read = 0;
        uint32_t produced = 0;
    } streams_[4];
    std::vector<uint8_t> chunk_;
    std::vector<uint8_t> current_;
    std::vector<uint8_t> previous_;
    int32_t row_offsets_[256] = {};
};
