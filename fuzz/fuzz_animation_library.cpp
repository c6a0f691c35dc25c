// The animation library is outside input. Input: one flags byte, one set
// byte, then the library. Flag bit 0 sets the size and CRC fields right and
// makes the game expect them, so that the fuzzer reaches the sets behind the
// header checks; bits 1-2 choose the request. Every frame that loads is then
// drawn in each mode at clipping positions and unpacked, so an image the
// loader lets through must be one the blitters and decoders can take.
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

struct FuzzFatal {};

uint8_t handles[kSoundIdCount];
uint32_t sample_bytes_seen;

SndKitSample* TouchSample(const void* data, uint32_t size) {
    // Reading every byte lets ASan see a record handed over past its block.
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) sample_bytes_seen += p[i];
    return reinterpret_cast<SndKitSample*>(&handles[sample_bytes_seen % kSoundIdCount]);
}
int32_t ForgetSample(SndKitSample*) { return 0; }

bool Setup() {
    if (chdir(fuzz_scratch::MakeFolder("pell2_fuzz_anims").c_str()) != 0) abort();
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    anim_sample_hooks = {TouchSample, ForgetSample};
    sound_enabled = 1;
    return true;
}

void WriteLibrary(const uint8_t* data, size_t size, bool fix) {
    std::vector<uint8_t> file(data, data + size);
    if (fix && file.size() >= 28) {
        uint32_t length = static_cast<uint32_t>(file.size());
        uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 28, static_cast<uInt>(file.size() - 28)));
        memcpy(file.data() + 16, &length, 4);
        memcpy(file.data() + 20, &crc, 4);
    }
    AcceptAnimationLibrary(file.data(), file.size());
    fuzz_scratch::WriteWholeFile(kAnimLibraryName, file.data(), file.size());
}

void DrawLoadedFrames() {
    static uint8_t pixels[48 * 40 * 2];
    static uint8_t unpacked[1 << 16];
    for (int depth : {8, 16}) {
        render_target = RenderTarget{};
        render_target.wSrc = 40;
        render_target.hSrc = 40;
        render_target.pitch = 48 * depth / 8;
        render_target.pixels = pixels;
        SelectSpriteBlitters(depth);
        for (uint32_t f = 1; f < frames_in_use; ++f) {
            const uint8_t* image = frame_table[f].image;
            if (!image) continue;
            int32_t w = SpriteImageWidth(image), h = SpriteImageHeight(image);
            const int32_t xs[] = {-w + 1, 3, 40 - w / 2, 39 + w};
            const int32_t ys[] = {-h + 1, 5, 39};
            for (int32_t slot = 0; slot < kSpriteBlitterSlots; ++slot)
                for (int32_t x : xs)
                    for (int32_t y : ys) sprite_blitters[slot](image, x, y, slot * 37);
            if (int64_t{w} * h <= int64_t(sizeof unpacked) - 8) {
                UnpackRleImage(image, unpacked);
                UnpackRleImageMirrored(image, unpacked);
            }
        }
    }
    render_target = RenderTarget{};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    if (size < 3) return 0;
    uint8_t flags = data[0];
    int set = data[1] % kAnimSetCount;
    WriteLibrary(data + 2, size - 2, flags & 1);

    // One pool for the whole run; it is made afresh only when a run left
    // memory behind. The resources are reset once per input, at its end, so
    // the next one finds them as a fresh pool and a reset leave them.
    static uint32_t free_when_fresh = 0;
    if (!memPoolExists() || memTotalFree() != free_when_fresh) {
        if (memPoolExists()) DestroyMemoryPool();
        CreateMemoryPoolSized(16u << 20);
        ResetGameResources();
        free_when_fresh = memTotalFree();
    }
    fatal_in_progress = 0;
    try {
        switch ((flags >> 1) & 3) {
        case 0: LoadAnimationSet(set, 1); break;
        case 1: ReadAnimationSet(set, 1, true); break;
        case 2:
            LoadAnimationSet(set, 1);
            LoadAnimationSet((set + 1) % kAnimSetCount, 3);
            break;
        default:
            EnsureAnimationSet(set, 1);
            EnsureAnimationSet(set, 1);
            break;
        }
        DrawLoadedFrames();
    } catch (const FuzzFatal&) {
    }
    CloseAnimationLibrary();
    ResetGameResources();
    memset(sound_samples, 0, sizeof sound_samples);
    return 0;
}
