// Sample data is outside input. Input: the bytes of a sample, loaded by the
// kit from memory and, when it loads, mixed for a while in every output form.
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "host/sound_kit.h"

namespace {

bool Setup() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SndKitUseNullDevice(true);
    SndKitInit();
    SndKitDetectDriver(kSndDriverAuto);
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
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, data, static_cast<uint32_t>(size));
    SndKitSample* sample = SndKitLoadSample(&stream, kSndStreamMemory);
    if (!sample) return 0;
    static std::vector<uint8_t> out(4096 * 4);
    for (uint32_t options = 0; options < 8; ++options) {
        if (SndKitOpenOutput(0, 11025, options, 40) != kSndOk) break;
        // A loop over the whole sample, at a high pitch, reaches every boundary quickly.
        if (sample->length > 0) {
            sample->format |= kSampleLooped | (options & 1 ? kSamplePingPong : 0);
            sample->loop_start = options * 3;
            sample->loop_end = sample->length;
        }
        SndKitPlaySample(0, sample, 0, 5000 + static_cast<int32_t>(options) * 40000, 32767, 16383, 0);
        SndKitRender(out.data(), 4096);
        SndKitCloseOutput();
    }
    SndKitFreeSample(sample);
    return 0;
}
