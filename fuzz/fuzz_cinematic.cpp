// The film reader over arbitrary bytes: header, chunk groups and frame
// decoding. A damaged film ends in the fatal path, which here unwinds.
//
// The reader clears the buffers its header asks for, up to 48 MB within its
// limits, and clearing fresh memory was where most inputs' time went. A
// header within those limits whose buffers come to more than 2 MB (a
// 640 x 480 film takes under 1) is left out: it runs the same code as a
// smaller one, only slower. Headers past the limits are still read and refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/platform.h"
#include "resources/cinematics.h"

namespace {

struct FuzzFatal {};
std::string path;

constexpr uint64_t kMostBufferBytes = 2u << 20;

// The bytes of buffers the reader would make for this header, or 0 when the
// header is short or past the reader's limits.
uint64_t BufferBytes(const uint8_t* data, size_t size) {
    CinematicHeader h;
    if (size < sizeof h) return 0;
    memcpy(&h, data, sizeof h);
    if (h.width > kFilmMaxSide || h.height > kFilmMaxSide || h.chunk_size > kFilmMaxStreamSize) return 0;
    uint64_t total = 2 * uint64_t{h.width} * h.height + h.chunk_size;
    for (uint32_t s : h.stream_sizes) {
        if (s > kFilmMaxStreamSize) return 0;
        total += s;
    }
    return total;
}

bool Setup() {
    // The name CRC is of "FUZZ"; the seeds are written for that name.
    path = fuzz_scratch::MakeFolder("pell2_fuzz_cine") + "/Fuzz.w7v";
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    return true;
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (BufferBytes(data, size) > kMostBufferBytes) return 0;
    fuzz_scratch::WriteWholeFile(path, data, size);
    try {
        CinematicReader reader;
        if (!reader.Open(path.c_str())) return 0;
        // Bounded so a huge frame count cannot stall the run.
        const uint32_t frames = reader.header().frame_count < 64 ? reader.header().frame_count : 64;
        for (uint32_t i = 0; i < frames; ++i) {
            reader.DecodeFrame();
            reader.SwapFrames();
        }
    } catch (const FuzzFatal&) {
    }
    fatal_in_progress = 0;
    return 0;
}
