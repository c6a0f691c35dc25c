// Music files are outside input (servers send levels that name them, players
// add their own). Input: a flags byte, then by bits 0-1:
//   0  an "AM  " module, loaded by the kit and played;
//   1  a ".w7b" wrapper file as it is, read by ReadMusicWrapper, and its
//      module loaded and played when it inflates;
//   2  a module that the target wraps itself, so that mutations reach the
//      module behind zlib (bit 2 set: a wrong module size in the header);
//   3  an "AS  " sample, loaded and mixed looped.
// The kit allocates from the C heap here, so the sanitizer sees every block.
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "fuzz/zlib_pack.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

struct FuzzFatal {};
std::string wrapper_path;
// Each render is about a fifth of a second at 11025 Hz; the four before the
// rewind play some six rows at the usual speed. Mixing is most of an input's
// time, and the fuzzer reaches later rows with jumps and breaks in early ones.
constexpr uint32_t kRenderFrames = 2048;
std::vector<uint8_t> out(kRenderFrames * 4);

// Runs once before the inputs, so the 256 MB pool is not held against the
// per-input memory limit of the fuzz runs.
void Setup() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    wrapper_path = fuzz_scratch::MakeFolder("pell2_fuzz_music") + "/fuzz.w7b";
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPoolSized(256u << 20);
    SndKitUseNullDevice(true);
    SndKitInit();
    SndKitDetectDriver(kSndDriverAuto);
    SndKitSetFormatReaders(ReadAmModule, ReadAsSample);
    SndKitOpenOutput(0, 11025, kSndStereo | kSndSixteenBit | kSndInterpolate, 40);
}

void PlayModule(const void* data, uint32_t size) {
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, data, size);
    if (SndKitLoadModule(&stream, kSndStreamMemory) != kSndOk) return;
    SndKitMusicControl(kSndMusicRepeat, 1);
    SndKitStartMusic();
    for (int i = 0; i < 4; ++i) SndKitRender(out.data(), kRenderFrames);
    SndKitRewindMusic();
    SndKitRender(out.data(), kRenderFrames);
    SndKitStopMusic();
    SndKitFreeModule();
}

void PlayWrapper(const std::vector<uint8_t>& file) {
    fuzz_scratch::WriteWholeFile(wrapper_path, file.data(), file.size());
    FileObject* fo = f_fobj_create(wrapper_path.c_str());
    if (!fo) abort();
    uint32_t size = 0;
    void* module = ReadMusicWrapper(fo, &size);
    f_fobj_destroy(fo);
    if (!module) return;
    PlayModule(module, size);
    memFree(module);
}

std::vector<uint8_t> Wrap(const uint8_t* module, size_t size, bool wrong_size) {
    std::vector<uint8_t> file(24);
    const size_t packed_size = fuzz_pack::AppendPacked(module, size, &file);
    const uint8_t signature[8] = {'M', 'U', 'S', 'E', 0xDE, 0xAD, 0xBE, 0xAF};
    uint32_t fields[4] = {static_cast<uint32_t>(file.size()), 0, static_cast<uint32_t>(packed_size),
                          static_cast<uint32_t>(size) + (wrong_size ? 7 : 0)};
    memcpy(file.data(), signature, 8);
    memcpy(file.data() + 8, fields, sizeof fields);
    return file;
}

void PlaySample(const uint8_t* data, size_t size) {
    SndKitSample* sample = SndKitLoadAsSample(data, static_cast<uint32_t>(size));
    if (!sample) return;
    if (sample->length > 0) {
        SndKitPlaySample(0, sample, 0, 30000, 32767, -1, 0);
        SndKitRender(out.data(), kRenderFrames);
    }
    SndKitFreeSample(sample);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t flags = data[0];
    ++data;
    --size;
    try {
        switch (flags & 3) {
        case 0:
            PlayModule(data, static_cast<uint32_t>(size));
            break;
        case 1:
            PlayWrapper(std::vector<uint8_t>(data, data + size));
            break;
        case 2:
            PlayWrapper(Wrap(data, size, flags & 4));
            break;
        default:
            PlaySample(data, size);
            break;
        }
    } catch (const FuzzFatal&) {
        // Nothing in these readers may end the program.
        abort();
    }
    return 0;
}
