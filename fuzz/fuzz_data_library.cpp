// The data library is outside input. Input: one flags byte, a resource name
// ending in NUL, then the library. Flag bit 0 sets the size and CRC fields
// right, so that the fuzzer reaches the directory and the streams behind the
// whole-file check; bits 1-2 choose the request.
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

struct FuzzFatal {};

bool Setup() {
    if (chdir(fuzz_scratch::MakeFolder("pell2_fuzz_library").c_str()) != 0) abort();
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    return true;
}

void WriteLibrary(const uint8_t* data, size_t size, bool fix) {
    std::vector<uint8_t> file(data, data + size);
    if (fix && file.size() >= 28) {
        uint32_t length = static_cast<uint32_t>(file.size());
        uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 28, static_cast<uInt>(file.size() - 28)));
        memcpy(file.data() + 12, &length, 4);
        memcpy(file.data() + 16, &crc, 4);
    }
    fuzz_scratch::WriteWholeFile(kDataLibraryName, file.data(), file.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    if (size < 2) return 0;
    uint8_t flags = data[0];
    const auto* name_end = static_cast<const uint8_t*>(memchr(data + 1, 0, size - 1));
    if (!name_end) return 0;
    const char* name = reinterpret_cast<const char*>(data + 1);
    WriteLibrary(name_end + 1, size - (name_end + 1 - data), flags & 1);

    // One pool for the whole run; it is made afresh only when a run left memory behind.
    static uint32_t free_when_fresh = 0;
    if (!memPoolExists() || memTotalFree() != free_when_fresh) {
        if (memPoolExists()) DestroyMemoryPool();
        CreateMemoryPoolSized(8u << 20);
        free_when_fresh = memTotalFree();
    }
    fatal_in_progress = 0;
    try {
        static uint8_t buffer[65536];
        switch ((flags >> 1) & 3) {
        case 0: LibraryResourceSize(name); break;
        case 1: LoadLibraryResource(name, buffer, sizeof buffer); break;
        case 2: LoadLibraryResource(name, buffer, 1024); break;
        default: LoadLibraryResourceAlloc(name, 10); break;
        }
        // A second request runs on the directory already loaded.
        LoadLibraryResource(name, buffer, sizeof buffer);
    } catch (const FuzzFatal&) {
    }
    CloseDataLibrary();
    memPoolFree(10);
    return 0;
}
