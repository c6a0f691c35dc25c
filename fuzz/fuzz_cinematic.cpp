// The film reader over arbitrary bytes: header, chunk groups and frame
// decoding. A damaged film ends in the fatal path, which here unwinds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/platform.h"
#include "resources/cinematics.h"

namespace {

struct FuzzFatal {};
std::string path;

bool Setup() {
    // The name CRC is of "FUZZ"; the seeds are written for that name.
    path = fuzz_scratch::MakeFolder("pell2_fuzz_cine") + "/Fuzz.w7v";
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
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
