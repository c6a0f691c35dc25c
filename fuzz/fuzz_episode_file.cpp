// Episode files (.w7e) are outside input: anyone can drop one in the game's
// folder. Input: the file's bytes. A file the reader takes must give pictures
// of the sizes its header names (each at most 640 x 480), all readable, and a
// terminated level name; any other must be refused without ending the program.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/episodes.h"
#include "fuzz/scratch_folder.h"
#include "platform/platform.h"

namespace {

struct FuzzFatal {};
std::string path;

bool Setup() {
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPool();
    path = fuzz_scratch::MakeFolder("pell2_fuzz_episode") + "/fuzz.w7e";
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
    if (size > (2u << 20)) return 0;
    fuzz_scratch::WriteWholeFile(path, data, size);
    FreeEpisodeList();
    try {
        const int32_t result = ReadEpisodeFile(path.c_str());
        if (result != 0 && result != -2) abort();
        if (result == 0) {
            const Episode& e = *episode_list[0];
            if (e.width1 < 1 || e.width1 > 640 || e.height1 < 1 || e.height1 > 480) abort();
            if (e.width2 < 1 || e.width2 > 640 || e.height2 < 1 || e.height2 > 480) abort();
            if (strnlen(e.first_level, sizeof e.first_level) >= sizeof e.first_level) abort();
            uint32_t sum = 0;
            for (uint32_t i = 0; i < e.width1 * e.height1; ++i) sum += e.picture1[i];
            for (uint32_t i = 0; i < e.width2 * e.height2; ++i) sum += e.picture2[i] + e.picture3[i];
            if (sum == 0xFFFFFFFFu) abort();
            episode_count = 1;
            SortEpisodeList();
            (void)EpisodeCanBeChosen(0);
        }
    } catch (const FuzzFatal&) {
        abort(); // a bad file is left out, never the end of the program
    }
    FreeEpisodeList();
    return 0;
}
