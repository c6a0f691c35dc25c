// The language file is outside input. Input: a level file name ending in NUL,
// then the language file, loaded as ENGLISH.W7S with its level texts looked up.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/scratch_folder.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

struct FuzzFatal {};

bool Setup() {
    const std::string folder = fuzz_scratch::MakeFolder("pell2_fuzz_language");
    if (chdir(folder.c_str()) != 0) abort();
    // The settings store stays inside the scratch folder; reads give defaults,
    // so the language is always the first one.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    registry_enabled = 0;
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    const auto* name_end = static_cast<const uint8_t*>(memchr(data, 0, size));
    if (!name_end) return 0;
    const char* level_name = reinterpret_cast<const char*>(data);
    fuzz_scratch::WriteWholeFile("ENGLISH.W7S", name_end + 1, size - (name_end + 1 - data));

    // One pool for the whole run; it is made afresh only when a run left memory behind.
    static uint32_t free_when_fresh = 0;
    if (!memPoolExists() || memTotalFree() != free_when_fresh) {
        if (memPoolExists()) DestroyMemoryPool();
        CreateMemoryPoolSized(4u << 20);
        free_when_fresh = memTotalFree();
    }
    fatal_in_progress = 0;
    try {
        LoadLanguageFile(-1);
        size_t total = 0;
        for (const char* text : language_strings) total += strlen(text);
        (void)total;
        LoadLevelTexts(level_name);
        for (const char* slot : level_texts) total += strlen(slot);
    } catch (const FuzzFatal&) {
    }
    UnloadLanguageFile();
    return 0;
}
